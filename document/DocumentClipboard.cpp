// The document's clipboard commands: Copy and PasteTo.
#include "document/Clipboard.h"
#include "document/RavloDoc.h"
#include "document/RavloEvents.h"
#include "kit/ops/mix/Mix.h"

namespace ravlo {

void CRavloDoc::copyToClipboard() {
    const kit::Image* image = GetImage();
    if (!image || isBusy()) return;
    QString error;
    if (!ravlo::copyToClipboard(*image, error) && !error.isEmpty()) message(error);
}

void CRavloDoc::pasteFromClipboard() {
    auto picture = std::make_unique<kit::Image>();
    if (readClipboard(*picture)) pasteTo(std::move(picture));
}

void CRavloDoc::pasteTo(std::unique_ptr<kit::Image> picture) {
    kit::Image* image = GetImage();
    if (!image || !picture || !picture->isValid() || isBusy()) return;
    // The picture's top row meets the image's top row (kit rows count from the bottom).
    kit::Image result(*image);
    const int32_t y = int32_t(image->height()) - int32_t(picture->height());
    if (!kit::mix(result, *picture, kit::kOpSrcCopy, 0, y, picture->hasAlpha())) {
        message(QString::fromUtf8(result.lastError()));
        return;
    }
    PushUndo();
    *image = std::move(result);
    UpdateAllViews(kNewImageHint);
    RefreshStatusBar();
}

}  // namespace ravlo
