// Icons of the commands: the desktop theme's icon of the freedesktop name when there is one,
// otherwise the bundled picture.
#pragma once

#include <QIcon>

#include "document/core/CommandTable.h"

namespace ravlo {

QIcon commandIcon(const Command& command);

}  // namespace ravlo
