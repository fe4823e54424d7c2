#include "document/RavloDoc.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QCursor>

#include "app/MessageBox.h"
#include "app/RavloApp.h"
#include "app/Settings.h"
#include "kit/codecs/FileTypes.h"
#include "document/RavloEvents.h"
#include "document/core/CommandTable.h"
#include "document/core/WorkerOperations.h"
#include "frame/MainFrame.h"
#include "kit/ops/Histogram.h"
#include "view/RavloView.h"
#include "view/core/ViewGeometry.h"

namespace ravlo {
namespace {

const char* const kModifiedSuffix = " * ";

// Shows the wait cursor for the lifetime of the object.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

bool evaluateRule(EnableRule rule, const kit::Image* image, bool busy, const CRavloDoc& doc) {
    // Busy first: while a command runs the worker owns the image's contents.
    const bool standard = !busy && image && image->isValid();
    switch (rule) {
    case EnableRule::Always: return true;
    case EnableRule::Standard: return standard;
    case EnableRule::Alpha: return standard && image->hasAlpha();
    case EnableRule::AlphaPalette: return standard && image->info().alphaPaletteEnabled;
    case EnableRule::AlphaOrAlphaPalette: return standard && (image->hasAlpha() || image->info().alphaPaletteEnabled);
    case EnableRule::TransIndex: return standard && image->transIndex() >= 0;
    case EnableRule::TransIndexOrAlpha: return standard && (image->transIndex() >= 0 || image->hasAlpha());
    case EnableRule::Selection: return standard && image->hasSelection();
    case EnableRule::Frames: return standard && doc.framesInMemory();
    case EnableRule::Palette: return standard && image->numColors() > 0;
    case EnableRule::ZoomIn: return canZoomIn(doc.m_fZoom, doc.m_bStretch);
    case EnableRule::ZoomOut: return canZoomOut(doc.m_fZoom, doc.m_bStretch);
    case EnableRule::ZoomNormal: return canZoomNormal(doc.m_fZoom, doc.m_bStretch);
    case EnableRule::ViewMode: return true;
    case EnableRule::Undo: return standard && doc.history().canUndo();
    case EnableRule::Redo: return standard && doc.history().canRedo();
    case EnableRule::ActiveDocument: return true;
    }
    return false;
}

}  // namespace

CRavloDoc::CRavloDoc(QObject* parent) : QObject(parent) {}

CRavloDoc::~CRavloDoc() { stopCommand(); }

void CRavloDoc::setTitle(const QString& title) {
    m_title = title;
    emit titleChanged(m_title);
}

void CRavloDoc::setPathName(const QString& path) {
    m_pathName = QFileInfo(path).absoluteFilePath();
    setTitle(QFileInfo(path).fileName());
    Settings::addRecentFile(m_pathName);
}

void CRavloDoc::SetModifiedFlag(bool modified) {
    if (modified && !m_bModified) {
        m_title += QLatin1String(kModifiedSuffix);
    } else if (!modified && m_bModified && m_title.endsWith(QLatin1String(kModifiedSuffix))) {
        m_title.chop(3);
    }
    m_bModified = modified;
    emit titleChanged(m_title);
}

void CRavloDoc::ReplaceImage(std::unique_ptr<kit::Image> image) {
    const bool had = GetImage() != nullptr;
    m_history.replaceImage(std::move(image));
    if (had) SetModifiedFlag(true);
}

void CRavloDoc::setImageFresh(std::unique_ptr<kit::Image> image) { m_history.setImage(std::move(image)); }

void CRavloDoc::PushUndo() {
    m_history.push();
    SetModifiedFlag(m_history.modified());
}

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
    CMainFrame* frame = theApp() ? theApp()->mainFrame() : nullptr;
    kit::Image* image = GetImage();
    // While a command runs the worker may be changing the image's size: keep the old texts.
    if (!frame || !image || isBusy()) return;
    frame->setPaneText(4, QString::asprintf("(%dx%dx%d)", image->width(), image->height(), image->bpp()));
    frame->setPaneText(3, QString::fromStdString(statusBarTypeName(int(image->type()))));
    frame->setPaneText(2, QString::asprintf("Time (s): %.3f", double(m_fElapsed)));
}

void CRavloDoc::BeginTiming() { m_perfStart = std::chrono::steady_clock::now(); }

void CRavloDoc::EndTiming() {
    m_perfStop = std::chrono::steady_clock::now();
    m_fElapsed = std::chrono::duration<float>(m_perfStop - m_perfStart).count();
}

bool CRavloDoc::OnNewDocument() {
    BeginTiming();
    auto image = std::make_unique<kit::Image>();
    if (image->create(320, 240, 24)) std::memset(image->bits(), 255, image->imageSize());
    EndTiming();
    if (!image->isValid()) {
        showMessage(QString::fromUtf8(image->lastError()));
        return false;
    }
    setImageFresh(std::move(image));
    RefreshStatusBar();
    UpdateAllViews(kNewImageHint);
    SetModifiedFlag(false);
    m_history.setEditCount(0);
    return true;
}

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
        showMessage(QString::fromUtf8(image->lastError()));
        return false;
    }
    const int frames = image->numFrames();
    setImageFresh(std::move(image));
    RefreshStatusBar();
    UpdateAllViews(kNewImageHint);

    if (frames > 1) {
        auto answer = showMessage(QStringLiteral("File with %1 images. Read all?").arg(frames), QMessageBox::Question,
                                  QMessageBox::Ok | QMessageBox::Cancel);
        if (answer == QMessageBox::Ok) {
            const QString name = QFileInfo(path).fileName();
            for (int i = 1; i < frames; ++i) {
                CRavloDoc* doc = theApp()->OpenDocumentFile();
                if (!doc) break;
                auto frame = std::make_unique<kit::Image>();
                frame->selectFrame(i);
                frame->load(local, uint32_t(type));
                if (!frame->isValid()) {
                    showMessage(QString::fromUtf8(frame->lastError()));
                    continue;
                }
                doc->ReplaceImage(std::move(frame));
                doc->setTitle(QStringLiteral("%1 (%2)").arg(name).arg(i + 1));
                doc->UpdateAllViews(kNewImageHint);
                doc->RefreshStatusBar();
            }
        } else if (type == kit::kTypeGif) {
            kit::Image* current = GetImage();
            current->setKeepAllFrames(true);
            current->selectFrame(frames - 1);
            current->load(local, uint32_t(type));
            if (!current->isValid()) {
                showMessage(QString::fromUtf8(current->lastError()));
                return false;
            }
            UpdateAllViews(kNewImageHint);
            if (showMessage(QStringLiteral("Play animation?"), QMessageBox::Question,
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
                setPlayAnimation(true);
        }
    }

    if (GetImage()->type() == kit::kTypeJpg) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            QByteArray data = file.readAll();
            kit::readExif(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), m_exif);
        }
    }
    return true;
}

bool CRavloDoc::OnSaveDocument(const QString& path) {
    const std::string local = QFile::encodeName(path).toStdString();
    std::string extension;
    if (!extensionOfPath(local, extension)) return false;
    const int type = fileTypeOfExtension(extension);
    if (type == 0) return false;
    kit::Image* image = GetImage();
    if (type == kit::kTypeGif && image->bpp() > 8)
        showMessage(QStringLiteral("The image will be saved as a true color GIF!\nThis is ok for Ravlo, but not for "
                                   "many other programs.\nFor better compatibility, please use DecreaseBpp to 8 bits "
                                   "or less."),
                    QMessageBox::Information);
    BeginTiming();
    const bool ok = image->save(local, uint32_t(type));
    EndTiming();
    RefreshStatusBar();
    if (!ok) {
        showMessage(QString::fromUtf8(image->lastError()));
        return false;
    }
    return true;
}

bool CRavloDoc::DoSave(const QString& givenPath, bool replace) {
    kit::Image* image = GetImage();
    if (!image) return false;
    QString newName = givenPath;
    if (newName.isEmpty()) {
        auto stripped = [this](QString name) {
            if (m_bModified && name.endsWith(QLatin1String(kModifiedSuffix))) name.chop(3);
            int dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0) name.truncate(dot);
            return name;
        };
        newName = stripped(m_pathName);
        if (replace && newName.isEmpty()) {
            newName = stripped(m_title);
            for (QChar c : QStringLiteral("#%;/\\"))
                if (newName.contains(c)) {
                    newName = QStringLiteral("UntitledImage");
                    break;
                }
        }
        CRavloApp* app = theApp();
        if (image->type() != 0) app->m_nDocType = int(image->type());
        if (!app->PromptImageFile(newName, false, app->m_nDocType)) return false;
    }
    const bool wasModified = m_bModified;
    bool ok;
    {
        WaitCursor wait;
        ok = OnSaveDocument(newName);
    }
    if (ok) {
        if (replace) {
            setPathName(newName);
            m_history.setEditCount(0);
            SetModifiedFlag(false);
        } else {
            SetModifiedFlag(wasModified);
        }
        return true;
    }
    if (givenPath.isEmpty()) QFile::remove(newName);
    return false;
}

bool CRavloDoc::SaveModified() {
    if (!m_bModified) return true;
    if (isBusy()) stopCommand();
    QString name = m_pathName.isEmpty() ? m_title : m_pathName;
    if (name.endsWith(QLatin1String(kModifiedSuffix))) name.chop(3);
    auto answer = showMessage(QStringLiteral("Save changes to %1?").arg(name), QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::No) return true;
    return DoSave(m_pathName, true);
}

void CRavloDoc::addView(CRavloView* view) {
    std::lock_guard lock(m_postMutex);
    m_views.append(view);
}

void CRavloDoc::removeView(CRavloView* view) {
    std::lock_guard lock(m_postMutex);
    m_views.removeAll(view);
}

QList<CRavloView*> CRavloDoc::views() const {
    std::lock_guard lock(m_postMutex);
    return m_views;
}

void CRavloDoc::UpdateAllViews(int hint) {
    for (CRavloView* view : views()) view->OnUpdate(hint);
}

bool CRavloDoc::framesInMemory() const {
    const kit::Image* image = GetImage();
    return image && image->frames().size() > 1;
}

void CRavloDoc::showFrame(int index) {
    kit::Image* image = GetImage();
    if (kit::Image* frame = image->frameImage(index)) {
        // Copy the frame's pixels, selection and alpha; the frame list itself stays.
        kit::Image copy(*frame);
        copy.frames().clear();
        auto frames = std::move(image->frames());
        *image = std::move(copy);
        image->frames() = std::move(frames);
        image->setKeepAllFrames(true);
    }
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
    QList<CRavloView*> v = views();
    if (!v.isEmpty()) v.first()->setAnimationTimer(on ? 200 : -1);
}

void CRavloDoc::zoomIn() {
    if (!canZoomIn(m_fZoom, m_bStretch)) return;
    m_fZoom = zoomInStep(m_fZoom);
    if (CMainFrame* f = theApp()->mainFrame()) f->setPaneText(2, QString::fromStdString(zoomInText(m_fZoom)));
    UpdateAllViews(kNewImageHint);
}

void CRavloDoc::zoomOut() {
    if (!canZoomOut(m_fZoom, m_bStretch)) return;
    m_fZoom = zoomOutStep(m_fZoom);
    if (CMainFrame* f = theApp()->mainFrame()) f->setPaneText(2, QString::fromStdString(zoomOutText(m_fZoom)));
    UpdateAllViews(kNewImageHint);
}

void CRavloDoc::duplicate() {
    kit::Image* image = GetImage();
    if (!image) return;
    CRavloApp* app = theApp();
    CRavloDoc* doc = app->OpenDocumentFile();
    if (!doc) return;
    auto copy = std::make_unique<kit::Image>(*image);
    doc->ReplaceImage(std::move(copy));
    doc->setTitle(QStringLiteral("Copy %1 of %2").arg(app->m_nNewDocCounter).arg(m_title));
    app->m_nNewDocCounter++;
    doc->UpdateAllViews(kNewImageHint);
    doc->RefreshStatusBar();
}

void CRavloDoc::clearHistogram() {
    m_histogramStale = false;
    m_histogramMax = 0;
}

const std::vector<uint32_t>& CRavloDoc::histogram() {
    kit::Image* image = GetImage();
    if (m_histogramStale && image && !isBusy()) {
        kit::Histogram h;
        if (kit::histogram(*image, h)) {
            for (int i = 0; i < 256; ++i) {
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
    histogram();
    return m_histogramMax;
}

bool CRavloDoc::handlesCommand(int id) const {
    switch (id) {
    case cmd::Save: case cmd::SaveAs: case cmd::Print: case cmd::Duplicate: case cmd::Undo: case cmd::Redo:
    case cmd::ZoomIn: case cmd::ZoomOut: case cmd::ZoomNormal: case cmd::Stretch: case cmd::Smooth:
    case cmd::PreviousFrame: case cmd::NextFrame: case cmd::PlayAnimation:
        return true;
    default:
        return hasWorkerOperation(id);
    }
}

CommandUiState CRavloDoc::commandState(int id) const {
    CommandUiState state;
    const Command* command = findCommand(id);
    if (!command || !handlesCommand(id)) return state;
    state.enabled = evaluateRule(command->enable, GetImage(), isBusy(), *this);
    switch (id) {
    case cmd::Undo:
        state.caption = QStringLiteral("Undo (%1)\tCtrl+Z").arg(m_history.undoCount());
        break;
    case cmd::Stretch: state.checked = m_bStretch; break;
    case cmd::Smooth: state.checked = m_bSmooth; break;
    case cmd::PlayAnimation: state.checked = m_bPlayAnimation; break;
    case cmd::ZoomIn: case cmd::ZoomOut: case cmd::ZoomNormal:
        state.enabled = state.enabled && GetImage() && !isBusy();
        break;
    default: break;
    }
    return state;
}

void CRavloDoc::onCommand(int id) {
    if (!commandState(id).enabled) return;
    switch (id) {
    case cmd::Save: DoSave(m_pathName, true); return;
    case cmd::SaveAs: DoSave(QString(), true); return;
    case cmd::Print: {
        QList<CRavloView*> v = views();
        if (!v.isEmpty()) v.first()->OnFilePrint();
        return;
    }
    case cmd::Duplicate: duplicate(); return;
    case cmd::Undo: Undo(); return;
    case cmd::Redo: Redo(); return;
    case cmd::ZoomIn: zoomIn(); return;
    case cmd::ZoomOut: zoomOut(); return;
    case cmd::ZoomNormal: m_fZoom = 1.0f; UpdateAllViews(kNewImageHint); return;
    case cmd::Stretch: m_bStretch = !m_bStretch; UpdateAllViews(0); return;
    case cmd::Smooth: m_bSmooth = !m_bSmooth; UpdateAllViews(0); return;
    case cmd::PreviousFrame: previousFrame(); return;
    case cmd::NextFrame: nextFrame(); return;
    case cmd::PlayAnimation: setPlayAnimation(!m_bPlayAnimation); return;
    default:
        if (hasWorkerOperation(id)) StartCommand(id);
        return;
    }
}

}  // namespace ravlo
