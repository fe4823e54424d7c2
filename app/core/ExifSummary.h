// The text the Options dialog's "Exif" button shows: the camera record of a JPEG file, one line
// for each thing the record tells.
#pragma once

#include <string>

#include "kit/Exif.h"

namespace ravlo {

std::string exifSummary(const kit::ExifInfo& exif);

}  // namespace ravlo
