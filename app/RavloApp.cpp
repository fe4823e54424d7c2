/*
 * Holds the program together: it owns the main frame and the list of open documents, and carries
 * out the commands that need no document. InitInstance builds the frame, opens the first document
 * in it and then reads the stored settings. Opening, closing and loading failures go through
 * OpenDocumentFile and closeDocument, which keep the document list, the views and the menus in
 * step. Documents reach back through this object for messages, file names, status texts and the
 * recent file list.
 */
#include "app/RavloApp.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPageSetupDialog>
#include <QPrinter>

#include "app/FileDialogZ.h"
#include "app/MessageBox.h"
#include "app/Settings.h"
#include "dialogs/Dialogs.h"
#include "dialogs/OptionsDialog.h"
#include "document/Clipboard.h"
#include "document/RavloDoc.h"
#include "document/RavloEvents.h"
#include "frame/ClientBackground.h"
#include "frame/MainFrame.h"
#include "frame/ScannerSession.h"
#include "view/RavloView.h"

// The program's resources live in a static library; they must be pulled in by name.
static void initResources() { Q_INIT_RESOURCE(ravlo); }

namespace ravlo {
namespace {
// Set by the constructor and cleared by the destructor; it does not own the object.
CRavloApp* g_app = nullptr;
}

CRavloApp::CRavloApp() {
    initResources();
    registerDialogs();
    g_app = this;
}

CRavloApp::~CRavloApp() {
    // Documents go before the frame; running commands are stopped by the documents.
    for (CRavloDoc* doc : m_documents) doc->stopCommand();
    // The pointer is null from here on, which is why methods such as setStatusText and
    // activeDocument test it before use.
    m_pMainFrame.reset();
    qDeleteAll(m_documents);
    m_documents.clear();
    if (g_app == this) g_app = nullptr;
}

CRavloApp* CRavloApp::instance() { return g_app; }

bool CRavloApp::InitInstance(const QStringList& arguments) {
    // The frame must come first, since opening a document creates its view inside it.
    m_pMainFrame = std::make_unique<CMainFrame>();
    if (!m_pMainFrame->LoadFrame()) return false;

    // The shell command: a file name opens that file, none makes a new document.
    const QString file = arguments.size() > 1 ? arguments.at(1) : QString();
    CRavloDoc* doc = OpenDocumentFile(file);
    if (!doc) return false;

    readTextToolSettings();
    m_fJpegQuality = jpegQualityFromProfile(Settings::readInt(profile::kJpegQualityI),
                                            Settings::readInt(profile::kJpegQualityF));
    m_nJpegOptions = Settings::readInt(profile::kJpegOptions);
    m_nRawOptions = Settings::readInt(profile::kRawOptions);
    m_nDocType = Settings::readInt(profile::kDocType);
    m_nMenuStyle = Settings::readInt(profile::kMenuStyle);
    m_pMainFrame->setMenuStyle(m_nMenuStyle);
    m_params.reset();

    if (Settings::readInt(profile::kMaximized))
        m_pMainFrame->showMaximized();
    else
        m_pMainFrame->show();
    // The views were sized before the window showed; fit them again.
    doc->UpdateAllViews(kNewImageHint);
    return true;
}

void CRavloApp::readTextToolSettings() {
    // Fills in the defaults first; the profile values below then replace single fields.
    kit::textInfoDefaults(m_textInfo);
    const std::u16string face = Settings::readString(profile::kFaceName).toStdU16String();
    // Leaves one place for the closing zero, so a longer face name is cut rather than written past
    // the array.
    size_t n = std::min(face.size(), std::size(m_textInfo.font.faceName) - 1);
    std::copy_n(face.begin(), n, m_textInfo.font.faceName);
    m_textInfo.font.faceName[n] = 0;
    m_textInfo.font.charSet = uint8_t(Settings::readInt(profile::kCharSet));
    m_textInfo.font.weight = Settings::readInt(profile::kWeight);
    m_textInfo.font.italic = uint8_t(Settings::readInt(profile::kItalic));
    m_textInfo.font.underline = uint8_t(Settings::readInt(profile::kUnderline));
    m_textInfo.textColor = uint32_t(Settings::readInt(profile::kTextColor));
    m_textInfo.backgroundColor = uint32_t(Settings::readInt(profile::kBackColor));
    m_textInfo.opaque = uint8_t(Settings::readInt(profile::kOpaque));
    m_textInfo.opacity = opacityFromProfile(Settings::readInt(profile::kOpacity));
    m_textInfo.roundRadius = uint8_t(Settings::readInt(profile::kRoundRadius));
    m_textInfo.smooth = uint8_t(Settings::readInt(profile::kAntialias));
    kit::setText(m_textInfo.text, "Edit Here");
}

CRavloDoc* CRavloApp::OpenDocumentFile(const QString& path) {
    if (!path.isEmpty()) {
        // An open document of the same file is activated instead of opened twice.
        const QString full = QFileInfo(path).absoluteFilePath();
        // Paths are compared in absolute form. A document without views is passed over, as there
        // is no window to activate.
        for (CRavloDoc* doc : m_documents)
            if (doc->pathName() == full && !doc->views().isEmpty()) {
                m_pMainFrame->client()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(static_cast<CRavloView*>(doc->views().first())->parentWidget()));
                return doc;
            }
    }
    auto* doc = new CRavloDoc(this, this);
    // Listed before the image is loaded, because closeDocument, which cleans up after a failure,
    // ignores documents that are not in the list.
    m_documents.append(doc);
    // Only documents without a file use up a number here.
    if (path.isEmpty()) doc->setTitle(QStringLiteral("Ravlo%1").arg(++m_nDocumentNumber));
    // The window shows once its image is there: a file that fails to load leaves no blank window.
    CRavloView* view = m_pMainFrame->createView(doc, false);
    const bool ok = path.isEmpty() ? doc->OnNewDocument() : doc->OnOpenDocument(path);
    if (!ok) {
        closeDocument(doc);
        return nullptr;
    }
    if (!path.isEmpty()) doc->setPathName(path);
    if (QWidget* frame = view->parentWidget()) {
        frame->show();
        m_pMainFrame->client()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(frame));
    }
    doc->UpdateAllViews(kNewImageHint);
    return doc;
}

void CRavloApp::detachDocument(CRavloDoc* doc) { m_documents.removeAll(doc); }

void CRavloApp::closeDocument(CRavloDoc* doc) {
    // Compares pointers without following them, so a second call for a document already closed
    // does nothing.
    if (!m_documents.contains(doc)) return;
    doc->stopCommand();
    for (DocumentView* documentView : doc->views()) {
        auto* view = static_cast<CRavloView*>(documentView);
        QWidget* frame = view->parentWidget();
        if (frame) {
            // The frame is deleted right here, so Qt must not delete it on closing as well. The
            // view is its child and goes with it.
            frame->setAttribute(Qt::WA_DeleteOnClose, false);
            delete frame;
        } else {
            delete view;
        }
    }
    // Taken off the list before it is deleted, so the list never holds a dangling pointer.
    detachDocument(doc);
    delete doc;
    if (m_pMainFrame) m_pMainFrame->rebuildMenus();
}

CRavloDoc* CRavloApp::activeDocument() const { return m_pMainFrame ? m_pMainFrame->activeDocument() : nullptr; }

// fileName and type carry the suggestion in and the choice out; both stay unchanged when the
// dialog is cancelled. The type passed in also serves as the fallback when the filter names none.
bool CRavloApp::PromptImageFile(QString& fileName, bool open, int& type) {
    CFileDialogZ dialog(open, fileName, type, m_pMainFrame.get());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = dialog.selectedFiles().first();
    type = dialog.chosenType(type);
    return true;
}

// Must accept the same commands that runCommand carries out: one missing here counts as not
// handled, one missing there does nothing. Paste alone depends on the moment, namely on what the
// clipboard offers.
bool CRavloApp::hasHandler(CommandId id) const {
    switch (id) {
    case CommandId::New: case CommandId::Open: case CommandId::PrintSetup: case CommandId::About:
    case CommandId::CloseAll:
    case CommandId::Options:  // the defaults, when no document is open
        return true;
    case CommandId::Paste: return clipboardOffersPicture();
    case CommandId::Capture: case CommandId::SelectSource: case CommandId::Acquire: return true;
    default: return false;
    }
}

void CRavloApp::runCommand(CommandId id) {
    switch (id) {
    case CommandId::New: OnFileNew(); break;
    case CommandId::Open: OnFileOpen(); break;
    case CommandId::PrintSetup: OnFilePrintSetup(); break;
    case CommandId::About: OnAppAbout(); break;
    case CommandId::CloseAll: OnCloseAll(); break;
    case CommandId::Options: OnOptions(); break;
    case CommandId::Paste: OnEditPaste(); break;
    case CommandId::Capture: OnCapture(); break;
    case CommandId::SelectSource: OnSelectSource(); break;
    case CommandId::Acquire: OnAcquire(); break;
    default: break;
    }
}

QMessageBox::StandardButton CRavloApp::message(const QString& text, QMessageBox::Icon icon,
                                               QMessageBox::StandardButtons buttons) {
    return showMessage(text, icon, buttons);
}

QWidget* CRavloApp::dialogParent() { return m_pMainFrame.get(); }

// Without ravlo:: the name would find this method itself and call it without end.
void CRavloApp::postMessage(const QString& text) { ravlo::postMessage(text); }

bool CRavloApp::promptSaveName(QString& name, int& type) {
    // Type 0 means no wish, so the type used last is suggested. A given type replaces the
    // remembered one even if the user then cancels; a type picked in the dialog does so only when
    // accepted.
    if (type != 0) m_nDocType = type;
    if (!PromptImageFile(name, false, m_nDocType)) return false;
    type = m_nDocType;
    return true;
}

// The File menu shows the list at once, not at the next rebuild.
void CRavloApp::addRecentFile(const QString& path) {
    Settings::addRecentFile(path);
    if (m_pMainFrame) m_pMainFrame->rebuildMenus();
}

void CRavloApp::setStatusText(int pane, const QString& text) {
    if (m_pMainFrame) m_pMainFrame->setPaneText(pane, text);
}

void CRavloApp::OnFileNew() { OpenDocumentFile(); }

void CRavloApp::OnFileOpen() {
    QString name;
    // Not 0, which the dialog would turn into type 1.
    int type = -1;
    if (PromptImageFile(name, true, type)) OpenDocumentFile(name);
}

void CRavloApp::OnCloseAll() {
    // Every document closes at once, without a save prompt.
    const QList<CRavloDoc*> docs = m_documents;
    for (CRavloDoc* doc : docs) closeDocument(doc);
    if (m_pMainFrame) {
        m_pMainFrame->clearPanes();
        m_pMainFrame->updateTitle();
    }
}

// Without a document only the program's own JPEG and RAW options are kept.
void CRavloApp::OnOptions() {
    // The dialog edits this copy, so cancelling leaves the members untouched.
    SaveOptions values;
    values.jpegQuality = m_fJpegQuality;
    values.jpeg = uint32_t(m_nJpegOptions);
    values.raw = uint32_t(m_nRawOptions);
    if (!runOptionsDialog(values, m_pMainFrame.get())) return;
    m_fJpegQuality = values.jpegQuality;
    m_nJpegOptions = int(values.jpeg);
    m_nRawOptions = int(values.raw);
}

void CRavloApp::OnAppAbout() {
    showMessage(QStringLiteral("Ravlo %1\nImage viewer and editor with text recognition.\n\nBuilt with Qt %2.")
                    .arg(QStringLiteral(RAVLO_VERSION), QString::fromLatin1(qVersion())),
                QMessageBox::Information);
}

QPrinter* CRavloApp::printer() {
    // Created on first use and kept, so later callers get the printer that the page setup dialog
    // has changed.
    if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_printer.get();
}

void CRavloApp::OnFilePrintSetup() {
    QPageSetupDialog dialog(printer(), m_pMainFrame.get());
    dialog.exec();
}

}  // namespace ravlo
