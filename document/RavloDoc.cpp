/*
 * Holds one open image and carries out what the user does with it: open, save, undo, step through
 * frames, run commands. runCommand() is the entry point; it handles the document's own commands
 * directly and sends the others through their dialog and catalogue operation, either to the worker
 * or to runOnInterfaceThread(). The image lives in the undo history, so edits call PushUndo()
 * before touching pixels, then refresh the views and status bar. The modified flag and the title's
 * suffix change together in SetModifiedFlag(). While a command is busy, the status texts and
 * histogram keep their old values.
 */
#include "document/RavloDoc.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QCursor>

#include "document/Clipboard.h"
#include "document/CommandDialogs.h"
#include "document/MadeImages.h"
#include "document/OcrRecognizer.h"
#include "document/RavloEvents.h"
#include "document/core/Frames.h"
#include "document/core/ParameterStore.h"
#include "kit/codecs/FileTypes.h"
#include "kit/ops/Histogram.h"

namespace ravlo {
namespace {

// Three characters long, and each chop(3) in this file relies on that length.
const char* const kModifiedSuffix = " * ";

// Shows the wait cursor for the lifetime of the object.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so each set needs one restore. Tying the pair to a
    // scope keeps them balanced on early returns too.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

// A name typed without an extension gets the one of the type chosen in the dialog.
QString withDefaultExtension(const QString& name, int type) {
    // Dots in folder names do not count, since just the file name is examined: with the extension
    // "png", "old.d/scan" becomes "old.d/scan.png", while "scan.v2" stays as typed.
    if (QFileInfo(name).fileName().contains(QLatin1Char('.'))) return name;
    const std::string extension = dialogSetup(DialogMode::Save, type).defaultExtension;
    return extension.empty() ? name : name + QLatin1Char('.') + QString::fromStdString(extension);
}

}  // namespace

CRavloDoc::CRavloDoc(DocumentHost* host, QObject* parent) : QObject(parent), m_host(host) {}

// The threads work on members of this object, so they must have ended before the members are
// destroyed.
CRavloDoc::~CRavloDoc() { stopCommand(); }

QMessageBox::StandardButton CRavloDoc::message(const QString& text, QMessageBox::Icon icon,
                                               QMessageBox::StandardButtons buttons) {
    return m_host->message(text, icon, buttons);
}

void CRavloDoc::setTitle(const QString& title) {
    m_title = title;
    emit titleChanged(m_title);
}

// The title is replaced by the bare file name, so a modified suffix is dropped here while the flag
// stays as it was. DoSave() clears the flag right after.
void CRavloDoc::setPathName(const QString& path) {
    m_pathName = QFileInfo(path).absoluteFilePath();
    setTitle(QFileInfo(path).fileName());
    m_host->addRecentFile(m_pathName);
}

// The suffix is added just on the change from unmodified to modified, so repeated calls with true
// do not pile it up. The signal goes out even when nothing changed.
void CRavloDoc::SetModifiedFlag(bool modified) {
    if (modified && !m_bModified) {
        // Appended to m_title directly, not through setTitle(), so the signal is sent once, after
        // the flag is set.
        m_title += QLatin1String(kModifiedSuffix);
    } else if (!modified && m_bModified && m_title.endsWith(QLatin1String(kModifiedSuffix))) {
        // The check on the ending matters because setTitle() may have replaced the text while the
        // flag was set; without it, three characters of a real name would be cut.
        m_title.chop(3);
    }
    m_bModified = modified;
    emit titleChanged(m_title);
}

void CRavloDoc::ReplaceImage(std::unique_ptr<kit::Image> image) {
    // Read before the replacement. Giving an empty document its first image is not an edit, so the
    // flag is left alone in that case.
    const bool had = GetImage() != nullptr;
    m_history.replaceImage(std::move(image));
    if (had) SetModifiedFlag(true);
}

// Unlike ReplaceImage(), leaves the modified flag alone; the callers here, which create or load a
// picture, reset it and the edit count themselves.
void CRavloDoc::setImageFresh(std::unique_ptr<kit::Image> image) { m_history.setImage(std::move(image)); }

// Call this before changing the image, so that the step holds the state to return to. The flag is
// taken from the history and not simply set, so that it follows undo and redo as well.
void CRavloDoc::PushUndo() {
    m_history.push();
    SetModifiedFlag(m_history.modified());
}

// Asks the history whether the document is still modified, so undoing can also remove the suffix
// from the title. The views get the new-image hint because the restored picture may differ in size
// or depth.
void CRavloDoc::Undo() {
    if (!m_history.canUndo()) return;
    m_history.undo();
    SetModifiedFlag(m_history.modified());
    UpdateAllViews(kNewImageHint);
    RefreshStatusBar();
}

void CRavloDoc::Redo() {
    if (!m_history.canRedo()) return;
    m_history.redo();
    SetModifiedFlag(m_history.modified());
    UpdateAllViews(kNewImageHint);
    RefreshStatusBar();
}

void CRavloDoc::RefreshStatusBar() {
    kit::Image* image = GetImage();
    // While a command runs the worker may be changing the image's size: keep the old texts.
    if (!image || isBusy()) return;
    m_host->setStatusText(4, QString::asprintf("(%dx%dx%d)", image->width(), image->height(), image->bpp()));
    m_host->setStatusText(3, QString::fromStdString(statusBarTypeName(int(image->type()))));
    m_host->setStatusText(2, QString::asprintf("Time (s): %.3f", double(m_fElapsed)));
}

void CRavloDoc::BeginTiming() { m_perfStart = std::chrono::steady_clock::now(); }

void CRavloDoc::EndTiming() {
    m_perfStop = std::chrono::steady_clock::now();
    // Kept in seconds, as the status bar prints it: 250 ms shows as 0.250.
    m_fElapsed = std::chrono::duration<float>(m_perfStop - m_perfStart).count();
}

bool CRavloDoc::OnNewDocument() {
    BeginTiming();
    auto image = std::make_unique<kit::Image>();
    // Setting every byte to 255 makes a 24-bit picture white. If create() fails the fill is
    // skipped, and the validity test below reports the error.
    if (image->create(320, 240, 24)) std::memset(image->bits(), 255, image->imageSize());
    EndTiming();
    if (!image->isValid()) {
        message(QString::fromUtf8(image->lastError()));
        return false;
    }
    setImageFresh(std::move(image));
    RefreshStatusBar();
    UpdateAllViews(kNewImageHint);
    SetModifiedFlag(false);
    m_history.setEditCount(0);
    return true;
}

// The extension chooses the decoder, and a name without one is refused with no message. The
// picture is loaded into a separate object first, so a failed load leaves the current image in
// place.
bool CRavloDoc::OnOpenDocument(const QString& path) {
    SetModifiedFlag(false);
    m_history.setEditCount(0);
    const std::string local = QFile::encodeName(path).toStdString();
    std::string extension;
    if (!extensionOfPath(local, extension)) return false;
    const int type = fileTypeOfExtension(extension);

    BeginTiming();
    auto image = std::make_unique<kit::Image>();
    image->load(local, uint32_t(type));
    EndTiming();
    if (!image->isValid()) {
        message(QString::fromUtf8(image->lastError()));
        return false;
    }
    // Read now because the next line moves the image away and leaves the pointer null.
    const int frames = image->numFrames();
    setImageFresh(std::move(image));
    RefreshStatusBar();
    UpdateAllViews(kNewImageHint);

    if (frames > 1) {
        auto answer = message(QStringLiteral("File with %1 images. Read all?").arg(frames), QMessageBox::Question,
                                  QMessageBox::Ok | QMessageBox::Cancel);
        if (answer == QMessageBox::Ok) {
            const QString name = QFileInfo(path).fileName();
            // Frame 0 is already in this document, so the loop starts at 1; titles count from one,
            // which makes frame 1 of "a.gif" appear as "a.gif (2)".
            for (int i = 1; i < frames; ++i) {
                CRavloDoc* doc = m_host->newDocument();
                if (!doc) break;
                auto frame = std::make_unique<kit::Image>();
                // The frame has to be selected before load(), which then reads that one. The file
                // is therefore decoded again for each frame.
                frame->selectFrame(i);
                frame->load(local, uint32_t(type));
                if (!frame->isValid()) {
                    message(QString::fromUtf8(frame->lastError()));
                    continue;
                }
                doc->ReplaceImage(std::move(frame));
                doc->setTitle(QStringLiteral("%1 (%2)").arg(name).arg(i + 1));
                doc->UpdateAllViews(kNewImageHint);
                doc->RefreshStatusBar();
            }
        } else if (type == kit::kTypeGif) {
            // The user declined separate documents, so the GIF is loaded again into the same image
            // with its frames kept. That fills the list that framesInMemory() tests and the frame
            // commands step through. Both settings must be made before load().
            kit::Image* current = GetImage();
            current->setKeepAllFrames(true);
            current->selectFrame(frames - 1);
            current->load(local, uint32_t(type));
            if (!current->isValid()) {
                message(QString::fromUtf8(current->lastError()));
                return false;
            }
            UpdateAllViews(kNewImageHint);
            if (message(QStringLiteral("Play animation?"), QMessageBox::Question,
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
                setPlayAnimation(true);
        }
    }

    // Goes by the type the loaded image reports, not by the extension. The EXIF data is extra: if
    // the file cannot be read a second time, opening still succeeds.
    if (GetImage()->type() == kit::kTypeJpg) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            QByteArray data = file.readAll();
            kit::readExif(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), m_exif);
        }
    }
    return true;
}

// Writes the file but leaves path, title, flag and edit count to DoSave(). An image must exist,
// which DoSave() has checked.
bool CRavloDoc::OnSaveDocument(const QString& path) {
    const std::string local = QFile::encodeName(path).toStdString();
    std::string extension;
    const int type = extensionOfPath(local, extension) ? fileTypeOfExtension(extension) : 0;
    // Zero covers both a missing extension and an unknown one; the message tells them apart by
    // whether any extension was found.
    if (type == 0) {
        message(extension.empty() ? QStringLiteral("Cannot save %1: the name has no file type extension.")
                                        .arg(QFileInfo(path).fileName())
                                  : QStringLiteral("Cannot save %1: \".%2\" is not a file type Ravlo can write.")
                                        .arg(QFileInfo(path).fileName(), QString::fromStdString(extension)));
        return false;
    }
    kit::Image* image = GetImage();
    if (type == kit::kTypeGif && image->bpp() > 8)
        message(QStringLiteral("The image will be saved as a true color GIF!\nThis is ok for Ravlo, but not for "
                                   "many other programs.\nFor better compatibility, please use DecreaseBpp to 8 bits "
                                   "or less."),
                    QMessageBox::Information);
    BeginTiming();
    const bool ok = image->save(local, uint32_t(type));
    EndTiming();
    RefreshStatusBar();
    if (!ok) {
        message(QString::fromUtf8(image->lastError()));
        return false;
    }
    // PNM files take their kind from the picture: a colour picture under a grey map's name
    // is still a pixmap, and the user is told so.
    if (extension == "pgm" && !(image->bpp() <= 8 && image->isGrey()))
        message(QStringLiteral("%1 was written as a colour PNM pixmap (PPM): the image has colours. "
                               "Make it grey (Colors, Gray Scale) to write a grey map.")
                    .arg(QFileInfo(path).fileName()),
                QMessageBox::Information);
    return true;
}

// An empty path means the name must be asked for, which is how Save As works and also Save on a
// document that has no file yet. With `replace` the document takes over the new name and counts as
// unmodified; without it the file is just a copy.
bool CRavloDoc::DoSave(const QString& givenPath, bool replace) {
    kit::Image* image = GetImage();
    if (!image) return false;
    QString newName = givenPath;
    if (newName.isEmpty()) {
        // Turns a title or path into a suggestion for the dialog: a modified "scan.bmp * " first
        // loses its suffix and then its extension, giving "scan".
        auto stripped = [this](QString name) {
            if (m_bModified && name.endsWith(QLatin1String(kModifiedSuffix))) name.chop(3);
            int dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0) name.truncate(dot);
            return name;
        };
        newName = stripped(m_pathName);
        if (replace && newName.isEmpty()) {
            // Without a path the title is the next best suggestion, unless it holds a character
            // that is awkward in file names.
            newName = stripped(m_title);
            for (QChar c : QStringLiteral("#%;/\\"))
                if (newName.contains(c)) {
                    newName = QStringLiteral("UntitledImage");
                    break;
                }
        }
        int type = int(image->type());
        if (!m_host->promptSaveName(newName, type)) return false;
        // Needed because OnSaveDocument() refuses a name that has no extension.
        newName = withDefaultExtension(newName, type);
    }
    const bool wasModified = m_bModified;
    bool ok;
    {
        WaitCursor wait;
        ok = OnSaveDocument(newName);
    }
    if (ok) {
        if (replace) {
            // setPathName() sets a title without the suffix, so SetModifiedFlag(false) then finds
            // nothing to cut and just clears the flag.
            setPathName(newName);
            m_history.setEditCount(0);
            SetModifiedFlag(false);
        } else {
            // Writing a copy does not save the document's own file, so unsaved edits stay marked.
            SetModifiedFlag(wasModified);
        }
        return true;
    }
    if (givenPath.isEmpty()) QFile::remove(newName);
    return false;
}

// True lets the caller go on, after No as well as after a successful save. False also comes back
// when the save fails or its name dialog is cancelled, so the edits are not lost by closing.
bool CRavloDoc::SaveModified() {
    if (!m_bModified) return true;
    // The worker may still be writing to the image, so it is stopped before the question and
    // before any save reads the pixels.
    if (isBusy()) stopCommand();
    QString name = m_pathName.isEmpty() ? m_title : m_pathName;
    if (name.endsWith(QLatin1String(kModifiedSuffix))) name.chop(3);
    auto answer = message(QStringLiteral("Save changes to %1?").arg(name), QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::No) return true;
    return DoSave(m_pathName, true);
}

void CRavloDoc::addView(DocumentView* view) {
    std::lock_guard lock(m_postMutex);
    m_views.append(view);
}

void CRavloDoc::removeView(DocumentView* view) {
    std::lock_guard lock(m_postMutex);
    m_views.removeAll(view);
}

// Returns a copy taken under the lock, so callers can walk it without holding the mutex.
QList<DocumentView*> CRavloDoc::views() const {
    std::lock_guard lock(m_postMutex);
    return m_views;
}

void CRavloDoc::UpdateAllViews(int hint) {
    // The lock is free during the callbacks, so a view may add or remove views from OnUpdate()
    // without deadlocking on the mutex, which is not recursive.
    for (DocumentView* view : views()) view->OnUpdate(hint);
}

bool CRavloDoc::framesInMemory() const {
    const kit::Image* image = GetImage();
    return image && image->frames().size() > 1;
}

// Callers make sure there is an image. If the frame is not held in memory, the index is still
// selected and the pixels stay as they are.
void CRavloDoc::showFrame(int index) {
    kit::Image* image = GetImage();
    if (kit::Image* frame = image->frameImage(index)) {
        // Copy the frame's pixels, selection and alpha; the frame list itself stays.
        kit::Image copy(*frame);
        // The copy's own list is emptied and the image's list is set aside during the assignment,
        // which would otherwise overwrite it; the frame pointer leads into that list, hence the
        // copy first.
        copy.frames().clear();
        auto frames = std::move(image->frames());
        *image = std::move(copy);
        image->frames() = std::move(frames);
        image->setKeepAllFrames(true);
    }
    // Done after the assignment, which replaces the image's state with that of the frame.
    image->selectFrame(index);
    UpdateAllViews(0);
}

void CRavloDoc::previousFrame() {
    if (!framesInMemory()) return;
    kit::Image* image = GetImage();
    showFrame(previousFrameIndex(image->currentFrame(), int(image->frames().size())));
}

void CRavloDoc::nextFrame() {
    if (!framesInMemory()) return;
    kit::Image* image = GetImage();
    showFrame(nextFrameIndex(image->currentFrame(), int(image->frames().size())));
}

void CRavloDoc::setPlayAnimation(bool on) {
    m_bPlayAnimation = on;
    QList<DocumentView*> v = views();
    // One view's timer is enough, because the current frame belongs to the document and the other
    // views are updated with it. Without a view just the flag changes.
    if (!v.isEmpty()) v.first()->setAnimationTimer(on ? 200 : -1);
}

void CRavloDoc::duplicate() {
    kit::Image* image = GetImage();
    if (!image) return;
    CRavloDoc* doc = m_host->newDocument();
    // When no document could be opened, no number is used up, since it is taken further down.
    if (!doc) return;
    auto copy = std::make_unique<kit::Image>(*image);
    doc->ReplaceImage(std::move(copy));
    doc->setTitle(QStringLiteral("Copy %1 of %2").arg(m_host->takeNewDocumentNumber()).arg(m_title));
    doc->UpdateAllViews(kNewImageHint);
    doc->RefreshStatusBar();
}

// Clears the stale mark too, so the next request does not count again. The table keeps its
// numbers; the largest count of zero is what marks it as empty.
void CRavloDoc::clearHistogram() {
    m_histogramStale = false;
    m_histogramMax = 0;
}

// While a command is busy or there is no image, the old table is returned and the stale mark
// stays, so a later call does the counting. A failed count clears the mark and keeps the old
// numbers, which avoids a retry on every request.
const std::vector<uint32_t>& CRavloDoc::histogram() {
    kit::Image* image = GetImage();
    if (m_histogramStale && image && !isBusy()) {
        kit::Histogram h;
        if (kit::histogram(*image, h)) {
            for (int i = 0; i < 256; ++i) {
                // The four tables lie one after another, 256 entries each: level 10 is at 10 for
                // red, 266 for green, 522 for blue and 778 for grey.
                m_histogram[i] = h.red[i];
                m_histogram[256 + i] = h.green[i];
                m_histogram[512 + i] = h.blue[i];
                m_histogram[768 + i] = h.grey[i];
            }
            m_histogramMax = h.largest;
        }
        m_histogramStale = false;
    }
    return m_histogram;
}

uint32_t CRavloDoc::histogramMax() {
    // Brings the table up to date first, since the largest count is set along with it.
    histogram();
    return m_histogramMax;
}

bool CRavloDoc::hasHandler(CommandId id) const {
    switch (id) {
    case CommandId::Save: case CommandId::SaveAs: case CommandId::Duplicate: case CommandId::Undo:
    case CommandId::Redo: case CommandId::PreviousFrame: case CommandId::NextFrame: case CommandId::PlayAnimation:
    case CommandId::Copy:
    case CommandId::Crop: case CommandId::RemoveSelection: case CommandId::SetTransparency:
    case CommandId::RemoveTransparency:
        return true;
    // Depends on an installed file chooser and on no other recognition running, in this document
    // or another.
    case CommandId::Recognize: return recognitionAvailable();
    default: {
        // An image command runs once its operation is in the catalogue and its dialog exists;
        // a command without an operation is its dialog's work.
        const Command* command = findCommand(id);
        if (!command || (command->dialog != 0 && !findCommandDialog(command->dialog))) return false;
        if (command->operation) return kit::findOperation(operationName(*command)) != nullptr;
        return command->dialog != 0;
    }
    }
}

CommandUi CRavloDoc::commandUi(CommandId id) const {
    CommandUi ui;
    switch (id) {
    case CommandId::Undo:
        // The tab separates the text from the shortcut, as menus expect: three steps show as "Undo
        // (3)" with Ctrl+Z beside it.
        ui.caption = "Undo (" + std::to_string(m_history.undoCount()) + ")\tCtrl+Z";
        break;
    case CommandId::PlayAnimation: ui.checked = m_bPlayAnimation; break;
    default: break;
    }
    return ui;
}

// Commands reach the table lookup only when neither the switch nor runSelectionCommand() has taken
// them.
void CRavloDoc::runCommand(CommandId id) {
    switch (id) {
    case CommandId::Save: DoSave(m_pathName, true); return;
    case CommandId::SaveAs: DoSave(QString(), true); return;
    case CommandId::Duplicate: duplicate(); return;
    case CommandId::Undo: Undo(); return;
    case CommandId::Redo: Redo(); return;
    case CommandId::PreviousFrame: previousFrame(); return;
    case CommandId::NextFrame: nextFrame(); return;
    case CommandId::PlayAnimation: setPlayAnimation(!m_bPlayAnimation); return;
    case CommandId::Recognize: recognize(*this); return;
    case CommandId::Copy: copyToClipboard(); return;
    default:
        if (runSelectionCommand(id)) return;
        break;
    }
    const Command* command = findCommand(id);
    // Forgets what an earlier dialog chose; otherwise running the same command again could pick up
    // the old operation.
    m_dialogCommand = CommandId::None;
    m_dialogOperation.clear();
    if (!command || (command->dialog != 0 && !askDialog(*command))) return;
    const kit::Operation* op = nullptr;
    kit::OpArgs args;
    // A command whose dialog did all the work has no operation text and ends here. For worker
    // commands this is just a check that the operation resolves, as StartCommand() gets the id
    // alone.
    if (!operationText(*command) || !operationArgs(*command, op, args)) return;
    if (command->run == RunMode::Worker)
        StartCommand(id);
    else
        runOnInterfaceThread(*command, *op, args);
}

// The command's dialog; false when the user cancelled or a command runs already.
bool CRavloDoc::askDialog(const Command& command) {
    const CommandDialog* dialog = findCommandDialog(command.dialog);
    // Refused while busy, so a dialog cannot work on an image that the worker is changing.
    if (!dialog || isBusy()) return false;
    DialogRequest request{*this, command, m_host->parameters(), m_host->dialogParent()};
    if (!(*dialog)(request)) return false;
    // A dialog that leaves the operation empty accepts the one in the command table, with its
    // stored parameters.
    if (!request.operation.empty()) {
        m_dialogCommand = command.id;
        m_dialogOperation = request.operation;
    }
    return true;
}

// The operation a dialog chose for this command, else the table's; null when there is none.
const char* CRavloDoc::operationText(const Command& command) const {
    // The id is compared so that a dialog's choice applies to its own command and not to another
    // one asked about later. The returned pointer is valid until m_dialogOperation changes.
    if (command.id == m_dialogCommand && !m_dialogOperation.empty()) return m_dialogOperation.c_str();
    return command.operation;
}

bool CRavloDoc::operationArgs(const Command& command, const kit::Operation*& op, kit::OpArgs& args) const {
    std::string error;
    const char* text = operationText(command);
    if (!text) return false;
    // An equals sign means the text carries its own values and is parsed as a whole. A bare name
    // is looked up in the catalogue and takes its values from the host's parameter store. The
    // parser's error text is not passed on; callers see just false.
    if (std::string_view(text).find('=') != std::string_view::npos) return kit::parseOperation(text, op, args, error);
    op = kit::findOperation(text);
    if (op) args = m_host->parameters().args(*op);
    return op != nullptr;
}

// Commands that change the image on the interface thread record their undo step first; those
// that only show something (Count Colors) leave the image alone and show what it reports.
void CRavloDoc::runOnInterfaceThread(const Command& command, const kit::Operation& op, const kit::OpArgs& args) {
    kit::Image* image = GetImage();
    if (!image) return;
    // InPlaceNoUndo changes the picture too, so its views are refreshed, but it records no step.
    // Other modes that arrive here count as showing something.
    const bool changes = command.run == RunMode::InPlace || command.run == RunMode::InPlaceNoUndo;
    if (command.run == RunMode::InPlace) PushUndo();
    kit::OpIo io{*image};
    bool ok;
    {
        // The inner scope restores the normal cursor before any message or new document appears.
        WaitCursor wait;
        BeginTiming();
        ok = kit::runOperation(op, io, args);
        EndTiming();
    }
    RefreshStatusBar();
    if (ok && !io.outputs.empty()) openCommandOutputs(*this, command.id, io.outputs);
    if (changes) {
        UpdateAllViews(kNewImageHint);
    } else if (ok && !io.report.empty()) {
        message(QString::fromStdString(io.report), QMessageBox::Information);
    } else if (!ok) {
        message(QString::fromUtf8(image->lastError()));
    }
}

// The shared pointer keeps the preview alive for as long as views may draw it, even if the dialog
// lets go of its own reference. Hint 0 asks for an update without announcing a new image.
void CRavloDoc::setPreview(std::shared_ptr<const kit::Image> image, QRect area) {
    m_preview = std::move(image);
    m_previewArea = area;
    UpdateAllViews(0);
}

void CRavloDoc::clearPreview() {
    // Returning early spares the views an update when no preview was set, so it can be called at
    // any time.
    if (!m_preview) return;
    m_preview.reset();
    m_previewArea = QRect();
    UpdateAllViews(0);
}

}  // namespace ravlo
