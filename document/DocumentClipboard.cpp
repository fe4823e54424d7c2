// The document's clipboard command: Copy.
#include "document/Clipboard.h"
#include "document/RavloDoc.h"

namespace ravlo {

void CRavloDoc::copyToClipboard() {
    const kit::Image* image = GetImage();
    if (!image || isBusy()) return;
    QString error;
    if (!ravlo::copyToClipboard(*image, error) && !error.isEmpty()) message(error);
}

}  // namespace ravlo
