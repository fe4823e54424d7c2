// Documents whose images come from outside the program: the clipboard, the screen, a scanner.
#include "app/RavloApp.h"
#include "app/Settings.h"
#include "app/core/ProfileValues.h"
#include "document/Clipboard.h"
#include "document/RavloDoc.h"
#include "document/RavloEvents.h"
#include "frame/Capture.h"
#include "frame/MainFrame.h"
#include "frame/ScannerSession.h"

namespace ravlo {

// Takes over the image. With none, or an invalid one, the document stays as newDocument made it.
// The title must contain %1 for the number, which is taken only once the document exists, so a
// failure uses up none.
CRavloDoc* CRavloApp::newDocumentWith(std::unique_ptr<kit::Image> image, const QString& title) {
    CRavloDoc* doc = newDocument();
    if (!doc) return nullptr;
    if (image && image->isValid()) doc->ReplaceImage(std::move(image));
    doc->setTitle(title.arg(takeNewDocumentNumber()));
    doc->UpdateAllViews(kNewImageHint);
    doc->RefreshStatusBar();
    return doc;
}

void CRavloApp::OnEditPaste() {
    auto picture = std::make_unique<kit::Image>();
    // An unreadable clipboard still leads to a new document, only without a replaced image.
    if (!readClipboard(*picture)) picture.reset();
    newDocumentWith(std::move(picture), QStringLiteral("Clipboard Image %1"));
}

void CRavloApp::OnCapture() {
    CaptureWindow chosen;
    int delay = Settings::readInt(profile::kCaptureDelay);
    if (!chooseCaptureWindow(captureWindows(), chosen, delay, mainFrame())) return;
    // Reached only when the choice was accepted, so cancelling leaves the stored delay alone.
    Settings::writeInt(profile::kCaptureDelay, delay);
    std::unique_ptr<kit::Image> picture = captureWindow(chosen, mainFrame(), delay);
    if (picture) newDocumentWith(std::move(picture), QStringLiteral("Captured Image %1"));
}

ScannerSession& CRavloApp::scanner() {
    // Made at first use and then kept, so that choosing a source and acquiring work on the same
    // session.
    if (!m_scanner) m_scanner = std::make_unique<ScannerSession>();
    return *m_scanner;
}

void CRavloApp::OnSelectSource() { selectScannerSource(scanner(), mainFrame()); }

void CRavloApp::OnAcquire() {
    // Each call of the callback opens a document of its own.
    acquireFromScanner(scanner(), mainFrame(), [this](std::unique_ptr<kit::Image> page) {
        newDocumentWith(std::move(page), QStringLiteral("Acquired Image %1"));
    });
}

}  // namespace ravlo
