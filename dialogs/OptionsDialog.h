// The Options dialog (145): how images are saved and camera raw files decoded, and the camera
// record of the image's file behind its "Exif" button.
#pragma once

#include "app/core/SaveOptions.h"

class QWidget;

namespace ravlo {

// Shows the dialog with `values`; on OK they hold what the user chose. True on OK.
bool runOptionsDialog(SaveOptions& values, QWidget* parent);

}  // namespace ravlo
