#include "dialogs/Dialogs.h"

namespace ravlo {

// Each family of dialogs registers its own numbers.
void registerDialogs() {
    registerTextDialogs();
}

}  // namespace ravlo
