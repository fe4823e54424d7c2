#include "dialogs/Dialogs.h"

namespace ravlo {

// Each family of dialogs registers its own numbers.
void registerDialogs() {
    registerGeometryDialogs();
    registerToneDialogs();
    registerCustomFilterDialog();
    registerPaletteDialog();
    registerNewImageDialogs();
    registerRecognizeDialog();
    registerOptionsDialog();
    registerGraphDataDialog();
    registerTextDialogs();
}

}  // namespace ravlo
