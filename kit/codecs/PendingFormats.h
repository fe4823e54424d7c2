// Declarations of the table's formats that have no codec yet.
#pragma once

#include <vector>

#include "kit/codecs/Codec.h"

namespace kit {

const std::vector<FormatDeclaration>& pendingDeclarations();

}  // namespace kit
