/*
 * Shows a document's image in a scrollable window and turns input into commands, tool actions and
 * status texts. Zoom and stretch live in the document, so a command changes them there and calls
 * UpdateAllViews; for a new image or zoom, OnUpdate derives the scroll range, fits the child frame
 * and sets the bars, in that order. Painting renders the visible part from the same zoom and the
 * bars' positions and keeps the result in m_lastFrame. While the document is busy, paintEvent
 * shows that frame again and does not touch the image.
 */
#include "view/RavloView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include "app/RavloApp.h"
#include "document/Clipboard.h"
#include "document/RavloDoc.h"
#include "document/RavloEvents.h"
#include "document/core/CommandTable.h"
#include "document/core/Frames.h"
#include "frame/MainFrame.h"
#include "view/QtImage.h"
#include "view/FloatImage.h"
#include "view/ViewTools.h"
#include "view/core/RegionRenderer.h"
#include "view/core/ViewGeometry.h"

namespace ravlo {

CRavloView::CRavloView(CRavloDoc* doc, QWidget* parent) : QAbstractScrollArea(parent), m_pDocument(doc) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Qt does not erase an opaque viewport before painting, so paintEvent draws the background as
    // well.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking delivers moves with no button pressed, which the pixel readout needs.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    // The tools exist before the view joins the document, because OnUpdate calls them without a
    // null check.
    m_tools = std::make_unique<ViewTools>(*this);
    doc->addView(this);
}

CRavloView::~CRavloView() {
    m_pDocument->removeView(this);
    if (CMainFrame* f = theApp() ? theApp()->mainFrame() : nullptr) f->update();
}

QList<CRavloView*> viewsOf(const CRavloDoc* doc) {
    QList<CRavloView*> out;
    // The cast is unchecked: it relies on every view registered with the document being a
    // CRavloView.
    for (DocumentView* view : doc->views()) out << static_cast<CRavloView*>(view);
    return out;
}

bool CRavloView::hasHandler(CommandId id) const {
    switch (id) {
    case CommandId::Print: case CommandId::ZoomIn: case CommandId::ZoomOut: case CommandId::ZoomNormal:
    case CommandId::FitToWindow: case CommandId::Stretch: case CommandId::Smooth:
        return true;
    // This answer changes with the clipboard, while the commands above are handled at any time,
    // even without an image.
    case CommandId::PasteTo: return clipboardOffersPicture();
    default: return ViewTools::isToolCommand(id);
    }
}

CommandUi CRavloView::commandUi(CommandId id) const {
    if (ViewTools::isToolCommand(id)) return m_tools->commandUi(id);
    CommandUi ui;
    if (id == CommandId::Stretch) ui.checked = m_pDocument->m_bStretch;
    if (id == CommandId::Smooth) ui.checked = m_pDocument->m_bSmooth;
    return ui;
}

void CRavloView::runCommand(CommandId id) {
    CRavloDoc* doc = m_pDocument;
    switch (id) {
    case CommandId::Print: OnFilePrint(); break;
    case CommandId::PasteTo: pasteTo(); break;
    case CommandId::ZoomIn: zoomIn(); break;
    case CommandId::ZoomOut: zoomOut(); break;
    case CommandId::ZoomNormal:
        // The zoom is set before the update, because OnUpdate reads it to work out the new scroll
        // range.
        doc->m_fZoom = 1.0f;
        doc->UpdateAllViews(kNewImageHint);
        break;
    case CommandId::FitToWindow: fitToWindow(); break;
    case CommandId::Stretch:
        doc->m_bStretch = !doc->m_bStretch;
        // Hint 0 recomputes the range and the bars but leaves the child frame at its size; only
        // kNewImageHint refits the frame.
        doc->UpdateAllViews(0);
        break;
    case CommandId::Smooth:
        doc->m_bSmooth = !doc->m_bSmooth;
        doc->UpdateAllViews(0);
        break;
    default:
        if (ViewTools::isToolCommand(id)) m_tools->runCommand(id);
        break;
    }
}

void CRavloView::zoomIn() {
    CRavloDoc* doc = m_pDocument;
    // At the zoom limit the command does nothing. Otherwise the new zoom applies to the document,
    // so its other windows follow, and OnUpdate carries the scroll position over in proportion.
    if (!canZoomIn(doc->m_fZoom, doc->m_bStretch)) return;
    doc->m_fZoom = zoomInStep(doc->m_fZoom);
    if (CMainFrame* f = theApp()->mainFrame()) f->setPaneText(2, QString::fromStdString(zoomInText(doc->m_fZoom)));
    doc->UpdateAllViews(kNewImageHint);
}

// The zoom that shows the whole image in the room the frame has (all of it when maximized).
void CRavloView::fitToWindow() {
    const kit::Image* image = m_pDocument->GetImage();
    auto* child = qobject_cast<QMdiSubWindow*>(parentWidget());
    QWidget* area = child && child->mdiArea() ? child->mdiArea()->viewport() : nullptr;
    if (!image) return;
    QSize room = viewport()->size();
    if (child && area && !child->isMaximized()) {
        // The decoration is what the child frame adds around the view. With an area of 800 by 600,
        // the child at (20, 30) and a decoration of 10 by 40, the room is 766 by 526 after the 4
        // spare pixels.
        const QSize decoration = child->size() - size();
        room = area->size() - QSize(child->x(), child->y()) - decoration - QSize(4, 4);
    }
    setZoom(fitZoom({int(image->width()), int(image->height())}, {room.width(), room.height()}), QPoint(0, 0));
}

// Zooms so that the image point under `anchor` (viewport coordinates) stays under it.
void CRavloView::setZoom(float zoom, QPoint anchor) {
    CRavloDoc* doc = m_pDocument;
    // Must be read before the zoom changes, since toImage works with the document's current zoom.
    const QPoint before = toImage(anchor);
    doc->m_fZoom = zoom;
    if (CMainFrame* f = theApp()->mainFrame()) f->setPaneText(2, QString::fromStdString(zoomInText(zoom)));
    doc->UpdateAllViews(kNewImageHint);
    // Set after the update, which has given the bars their new range and moved them by its own
    // rule. Image point 100 under anchor 50 at zoom 2 scrolls to 150, so 200 - 150 = 50 again; the
    // bar clamps values outside its range.
    horizontalScrollBar()->setValue(int(before.x() * zoom) - anchor.x());
    verticalScrollBar()->setValue(int(before.y() * zoom) - anchor.y());
    viewport()->update();
}

void CRavloView::wheelEvent(QWheelEvent* event) {
    CRavloDoc* doc = m_pDocument;
    // Without Ctrl the wheel scrolls as usual; it also does so when zooming is not possible
    // because of a running command, stretch or a missing image.
    if (!(event->modifiers() & Qt::ControlModifier) || doc->isBusy() || doc->m_bStretch || !doc->GetImage())
        return QAbstractScrollArea::wheelEvent(event);
    // Only the sign counts: one wheel event is one zoom step, whatever its size.
    const int steps = event->angleDelta().y();
    if (steps > 0 && canZoomIn(doc->m_fZoom, false))
        setZoom(zoomInStep(doc->m_fZoom), event->position().toPoint());
    else if (steps < 0 && canZoomOut(doc->m_fZoom, false))
        setZoom(zoomOutStep(doc->m_fZoom), event->position().toPoint());
    // Accepted even at a zoom limit, so that the event does not travel on to the parent.
    event->accept();
}

// The pixel readout belongs to the pointer: it goes when the pointer leaves the picture.
void CRavloView::leaveEvent(QEvent* event) {
    QAbstractScrollArea::leaveEvent(event);
    if (CMainFrame* frame = theApp()->mainFrame()) frame->setPaneText(0, QStringLiteral("Ready"));
}

void CRavloView::zoomOut() {
    CRavloDoc* doc = m_pDocument;
    if (!canZoomOut(doc->m_fZoom, doc->m_bStretch)) return;
    doc->m_fZoom = zoomOutStep(doc->m_fZoom);
    if (CMainFrame* f = theApp()->mainFrame()) f->setPaneText(2, QString::fromStdString(zoomOutText(doc->m_fZoom)));
    doc->UpdateAllViews(kNewImageHint);
}

QPoint CRavloView::scrollPosition() const { return {horizontalScrollBar()->value(), verticalScrollBar()->value()}; }

QPoint CRavloView::toImage(QPoint client) const {
    const kit::Image* image = m_pDocument->GetImage();
    // Without an image the size goes in as 0 by 0. toClient passes the same zoom, stretch and
    // scroll state, so the two conversions have to be changed together.
    Size imageSize = image ? Size{int(image->width()), int(image->height())} : Size{};
    QPoint s = scrollPosition();
    Point p = windowToImage({client.x(), client.y()}, {s.x(), s.y()}, m_pDocument->m_fZoom, m_pDocument->m_bStretch,
                            imageSize, {viewport()->width(), viewport()->height()});
    return {p.x, p.y};
}

QPoint CRavloView::toClient(QPoint at) const {
    const kit::Image* image = m_pDocument->GetImage();
    Size imageSize = image ? Size{int(image->width()), int(image->height())} : Size{};
    QPoint s = scrollPosition();
    Point p = imageToWindow({at.x(), at.y()}, {s.x(), s.y()}, m_pDocument->m_fZoom, m_pDocument->m_bStretch, imageSize,
                            {viewport()->width(), viewport()->height()});
    return {p.x, p.y};
}

// The bars are decided from the whole room of the view, so that bars left from an earlier,
// smaller frame never stay over a picture that now fits.
void CRavloView::updateScrollBars() {
    // The whole inside of the view; maximumViewportSize() would leave out bars now shown.
    const QSize room = size() - QSize(2 * frameWidth(), 2 * frameWidth());
    const int thickness = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The decision rests on the whole room and not on the viewport, so a resize caused by a bar
    // appearing or going leads back here to the same answer.
    const ScrollBars bars = scrollBarsFor({m_range.width(), m_range.height()}, {room.width(), room.height()},
                                          {thickness, thickness});
    // The policies are forced on or off, so Qt does not make its own choice from the ranges.
    setHorizontalScrollBarPolicy(bars.horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(bars.vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Read after the policies are set, because showing or hiding a bar changes the viewport's
    // size.
    const QSize client = viewport()->size();
    horizontalScrollBar()->setPageStep(std::max(1, client.width()));
    verticalScrollBar()->setPageStep(std::max(1, client.height()));
    horizontalScrollBar()->setSingleStep(16);
    verticalScrollBar()->setSingleStep(16);
    horizontalScrollBar()->setRange(0, bars.maxX);
    verticalScrollBar()->setRange(0, bars.maxY);
}

void CRavloView::setRangeFromImage() {
    const kit::Image* image = m_pDocument->GetImage();
    // A stretched image always fills the viewport, so there is nothing to scroll; an empty range
    // stands for this and for no image.
    if (!image || m_pDocument->m_bStretch) {
        m_range = QSize(0, 0);
        return;
    }
    const Size range = scrollRange({int(image->width()), int(image->height())}, m_pDocument->m_fZoom);
    m_range = QSize(range.width, range.height);
}

void CRavloView::OnUpdate(int hint) {
    kit::Image* image = m_pDocument->GetImage();
    CRavloApp* app = theApp();
    const float zoom = m_pDocument->m_fZoom;
    if (hint == kNewImageHint) {
        if (image) {
            // Both are saved before setRangeFromImage overwrites the range, and the bars may clamp
            // the position.
            const QPoint old = scrollPosition();
            const QSize oldRange = m_range;
            setRangeFromImage();
            // The frame is fitted to the new range first, since the bars depend on the size the
            // view ends up with.
            fitChildFrame();
            updateScrollBars();
            // An empty range on either side, as with the first image or when stretch was on, gives
            // no proportion to carry over, so the bars are left as updateScrollBars set them.
            if (oldRange.width() && oldRange.height() && m_range.width() && m_range.height()) {
                const QSize client = viewport()->size();
                horizontalScrollBar()->setValue(rescaleScroll(old.x(), oldRange.width(), m_range.width(), client.width()));
                verticalScrollBar()->setValue(rescaleScroll(old.y(), oldRange.height(), m_range.height(), client.height()));
            }
            // A later save uses the program's JPEG and camera-raw options.
            image->setJpegQuality(app->m_fJpegQuality);
            image->setCodecOption(uint32_t(app->m_nJpegOptions), kit::kTypeJpg);
            image->setCodecOption(uint32_t(app->m_nRawOptions), kit::kTypeRaw);
            CMainFrame* frame = app->mainFrame();
            if (frame && frame->isVisible()) {
                m_pDocument->invalidateHistogram();  // counted when first shown
                frame->update();
            } else {
                m_pDocument->clearHistogram();
            }
        }
    } else if (image) {
        // Other hints refresh the range and the bars only; the frame's size, the scroll proportion
        // and the histogram are left alone.
        setRangeFromImage();
        updateScrollBars();
    }
    if (m_firstUpdate) m_tools->bindColorPane();
    // The tools hear of every update, with or without an image, and only after the range and bars
    // are settled.
    m_tools->onUpdate(hint);
    m_firstUpdate = false;
    viewport()->update();
}

void CRavloView::fitChildFrame() {
    auto* child = qobject_cast<QMdiSubWindow*>(parentWidget());
    CMainFrame* frame = theApp()->mainFrame();
    // A minimized or maximized child keeps its size, and a view outside an MDI window has no frame
    // to fit.
    if (!child || !frame || child->isMinimized() || child->isMaximized()) return;
    QWidget* area = child->mdiArea() ? child->mdiArea()->viewport() : nullptr;
    if (!area) return;
    const QRect childGeometry = child->geometry();  // in the area's coordinates
    // The frame's client area is the whole view, scroll bars included.
    const QSize clientSize = size();
    // Each axis is fitted on its own from the same kind of values: the area's extent, the child's
    // position and extent, and the view's extent.
    FrameFit fitW{area->width(), 0, childGeometry.left(), childGeometry.width(), clientSize.width()};
    FrameFit fitH{area->height(), 0, childGeometry.top(), childGeometry.height(), clientSize.height()};
    // Never smaller than a frame that shows its title and buttons.
    const QSize least = child->minimumSizeHint();
    // If the fitted width comes out as 40 and the least width is 120, the frame gets 120.
    const int w = std::max(fittedFrameExtent(fitW, m_range.width()), least.width());
    const int h = std::max(fittedFrameExtent(fitH, m_range.height()), least.height());
    child->resize(w, h);
}

QImage CRavloView::renderViewport() const {
    const QSize size = viewport()->size();
    QImage out(size, QImage::Format_RGB32);
    const kit::Image* image = m_pDocument->GetImage();
    RenderRegion r;
    const QPoint s = scrollPosition();
    r.width = size.width();
    r.height = size.height();
    // The alpha byte is set to full, as the 32-bit pixels of the output expect.
    r.background = palette().color(QPalette::Window).rgb() | 0xFF000000u;
    if (image && image->isValid()) {
        const float zoom = m_pDocument->m_fZoom;
        if (m_pDocument->m_bStretch) {
            // Stretched, the scaled picture is exactly the viewport, so no scroll offset is filled
            // in.
            r.scaledWidth = size.width();
            r.scaledHeight = size.height();
            r.smooth = m_pDocument->m_bSmooth;
        } else {
            Size range = scrollRange({int(image->width()), int(image->height())}, zoom);
            r.scaledWidth = range.width;
            r.scaledHeight = range.height;
            r.x = s.x();
            r.y = s.y();
            // At zoom 1 each image pixel falls on one screen pixel, so smoothing would have
            // nothing to do.
            r.smooth = m_pDocument->m_bSmooth && zoom != 1.0f;
        }
        // The stride is given in pixels and not in bytes, hence the division by 4.
        renderRegion(*image, r, reinterpret_cast<uint32_t*>(out.bits()), int(out.bytesPerLine() / 4));
        drawPreview(out, r, *image);
    } else {
        // A new QImage starts with undefined pixels, so an empty image still goes through
        // renderRegion to get the background drawn.
        kit::Image none;
        renderRegion(none, r, reinterpret_cast<uint32_t*>(out.bits()), int(out.bytesPerLine() / 4));
    }
    return out;
}

// A dialog's preview covers its area of the image: drawn at the same scale over what
// renderRegion drew, so the preview sits exactly where its pixels would go.
void CRavloView::drawPreview(QImage& out, const RenderRegion& r, const kit::Image& image) const {
    const kit::Image* preview = m_pDocument->previewImage();
    const QRect area = m_pDocument->previewArea();
    if (!preview || !preview->isValid() || area.isEmpty() || image.width() == 0 || image.height() == 0) return;
    const double sx = double(r.scaledWidth) / image.width(), sy = double(r.scaledHeight) / image.height();
    // The area in scaled-image coordinates, then in the viewport.
    const int left = int(area.left() * sx), top = int(area.top() * sy);
    // The far edges are scaled themselves instead of the width. At scale 1.5 an area from 3 with
    // width 5 runs from 4 to 12, 8 pixels wide; scaling the width alone would give 7 and leave a
    // gap.
    const int right = int((area.left() + area.width()) * sx), bottom = int((area.top() + area.height()) * sy);
    // QRect's second corner is inclusive, hence the - 1. Cutting to the output keeps the writes
    // below inside its pixels.
    const QRect shown = QRect(QPoint(left - r.x, top - r.y), QPoint(right - r.x - 1, bottom - r.y - 1)) & out.rect();
    if (shown.isEmpty()) return;
    RenderRegion part = r;
    part.scaledWidth = right - left;
    part.scaledHeight = bottom - top;
    // Counts how much of the scaled preview is scrolled off. With left 100 and r.x 130 the visible
    // part begins at viewport column 0, and part.x is 0 + 130 - 100 = 30.
    part.x = shown.left() + r.x - left;
    part.y = shown.top() + r.y - top;
    part.width = shown.width();
    part.height = shown.height();
    const int stride = int(out.bytesPerLine() / 4);
    // Points at the first visible pixel, while the stride stays that of the whole output, so each
    // row lands below the one before.
    uint32_t* at = reinterpret_cast<uint32_t*>(out.bits()) + shown.top() * stride + shown.left();
    renderRegion(*preview, part, at, stride);
}

QRect CRavloView::visibleImageRect() const {
    const kit::Image* image = m_pDocument->GetImage();
    if (!image || !image->isValid()) return {};
    const QRect whole(0, 0, int(image->width()), int(image->height()));
    if (m_pDocument->m_bStretch) return whole;
    const QPoint first = toImage(QPoint(0, 0));
    const QPoint last = toImage(QPoint(viewport()->width() - 1, viewport()->height() - 1));
    // The margin of one pixel takes in pixels cut by the viewport's edge, and the intersection
    // keeps it inside the image: corners (10, 10) and (59, 39) become 9 to 60 and 9 to 40.
    return QRect(first, last).normalized().adjusted(-1, -1, 1, 1) & whole;
}

void CRavloView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    // While a command changes the image, show what was last drawn and never read the image.
    if (!m_pDocument->isBusy()) {
        m_lastFrame = m_tools->renderWithPreview([this] { return renderViewport(); });
    } else if (m_lastFrame.isNull()) {
        // Busy before anything was ever drawn: there is no frame to repeat, so the plain window
        // colour is shown.
        painter.fillRect(viewport()->rect(), palette().color(QPalette::Window));
        return;
    }
    painter.drawImage(0, 0, m_lastFrame);
    // The overlay is painted on the viewport and not into m_lastFrame, so repaints during a
    // command show the frame without it.
    if (!m_pDocument->isBusy()) m_tools->paintOverlay(painter);
}

void CRavloView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The range depends on image and zoom, not on the window, so a resize only has to decide the
    // bars again.
    if (m_pDocument->m_bStretch) m_range = QSize(0, 0);
    updateScrollBars();
}

// Nothing is shifted on screen; the whole viewport is drawn anew from the bars' values.
void CRavloView::scrollContentsBy(int, int) { viewport()->update(); }

void CRavloView::mouseMoveEvent(QMouseEvent* event) {
    QAbstractScrollArea::mouseMoveEvent(event);
    const kit::Image* image = m_pDocument->GetImage();
    CMainFrame* frame = theApp()->mainFrame();
    // The readout below reads the image's pixels, which must not happen while a command is
    // changing them.
    if (!image || m_pDocument->isBusy() || !frame) return;
    QPoint p = toImage(event->position().toPoint());
    frame->setPaneText(0, QString::fromStdString(pixelText(*image, {p.x(), p.y()})));
    m_tools->mouseMove(event);
}

void CRavloView::mousePressEvent(QMouseEvent* event) {
    QAbstractScrollArea::mousePressEvent(event);
    m_tools->mousePress(event);
}

void CRavloView::mouseReleaseEvent(QMouseEvent* event) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    m_tools->mouseRelease(event);
}

void CRavloView::keyPressEvent(QKeyEvent* event) {
    CMainFrame* frame = theApp()->mainFrame();
    if (event->key() == Qt::Key_Escape && frame && frame->isFullScreenMode()) {
        // Queued, so this handler has returned before the frame leaves full screen; with the frame
        // as context, the call is dropped if the frame is gone by then.
        QMetaObject::invokeMethod(frame, [frame] { frame->onCommand(CommandId::FullScreen); }, Qt::QueuedConnection);
        return;
    }
    // The order decides who gets a key: first the tools, then the frame's shortcuts, and last the
    // scroll area with its own scrolling keys.
    if (m_tools->keyPress(event)) return;
    // A command key that reached the view (no shortcut took it) still runs its command.
    if (frame && frame->runShortcut(QKeySequence(event->keyCombination()))) return;
    QAbstractScrollArea::keyPressEvent(event);
}

void CRavloView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The frame's status bar serves all the windows, so the view that gains the focus writes its
    // own state there and takes over the colour pane.
    m_tools->bindColorPane();
    m_pDocument->RefreshStatusBar();
}

void CRavloView::customEvent(QEvent* event) {
    CMainFrame* frame = theApp()->mainFrame();
    if (event->type() == kProgressEvent) {
        // The cast is valid only because the event type was checked first.
        auto* e = static_cast<RunnerEvent*>(event);
        if (frame) {
            frame->setPaneText(2, QStringLiteral("%1 %").arg(e->percent()));
            frame->update();
        }
    } else if (event->type() == kNewImageEvent) {
        // The views are brought up to date before commandFinished is emitted, so whoever waits for
        // it finds them showing the new image.
        m_pDocument->UpdateAllViews(kNewImageHint);
        m_pDocument->RefreshStatusBar();
        emit m_pDocument->commandFinished();
    }
}

void CRavloView::setAnimationTimer(int periodMs) {
    if (periodMs < 0)
        m_animation.stop();
    else
        m_animation.start(periodMs, this);
}

void CRavloView::timerEvent(QTimerEvent* event) {
    // The scroll area may run timers of its own, and those go to the base class.
    if (event->timerId() != m_animation.timerId()) return QAbstractScrollArea::timerEvent(event);
    m_animation.stop();
    kit::Image* image = m_pDocument->GetImage();
    int delay = 0;
    if (image) delay = image->info().frameDelay;
    // The period is taken anew at each tick, since frames can differ in delay. The restart comes
    // before NextFrame, so if that command stops the timer, it stays stopped.
    m_animation.start(animationPeriodMs(delay), this);
    // While a command runs, this tick shows no new frame, but the timer keeps going.
    if (!m_pDocument->isBusy()) m_pDocument->runCommand(CommandId::NextFrame);
}

void CRavloView::pasteTo() {
    if (m_tools->floatImage().isShown() || m_pDocument->isBusy()) return;
    kit::Image picture;
    // If the clipboard cannot be read as a picture, nothing is shown.
    if (readClipboard(picture)) m_tools->showFloatImage(picture, QPoint(0, 0));
}

void CRavloView::OnFilePrint() {
    QPrinter* printer = theApp()->printer();
    QPrintDialog dialog(printer, this);
    // The image goes onto one page, so the dialog offers only page 1.
    dialog.setMinMax(1, 1);
    if (dialog.exec() == QDialog::Accepted) printImage(*printer);
}

void CRavloView::printImage(QPrinter& printer) {
    const kit::Image* source = m_pDocument->GetImage();
    if (!source) return;
    // The changes below are made to a copy, so the open image keeps its transparency and its
    // frames.
    kit::Image copy(*source);
    copy.frames().clear();
    // Transparent colour and entry become white, and the alpha channel is blended away.
    if (copy.transIndex() >= 0) {
        // Only images of 8 bits or fewer have a palette entry to whiten, and the index is checked
        // against the number of colours before it is used.
        if (copy.bpp() <= 8 && copy.transIndex() < int(copy.numColors()))
            copy.setPaletteColor(uint32_t(copy.transIndex()), kit::Rgb{255, 255, 255, 0});
        copy.setTransColor(kit::Rgb{255, 255, 255, 0});
    }
    const QImage argb = toQImage(copy);
    const int w = argb.width(), h = argb.height();
    QImage picture(w, h, QImage::Format_RGB32);
    // White goes in first, so that drawing the ARGB picture over it mixes by alpha: black at alpha
    // 128 becomes a grey of about 127.
    picture.fill(Qt::white);
    {
        QPainter flatten(&picture);
        flatten.drawImage(0, 0, argb);
    }
    // The placement is computed from the printer's resolution, the same for both directions, and
    // drawImage scales the picture into that rectangle.
    PrintRect place = printPlacement(copy, printer.resolution(), printer.resolution());
    QPainter painter(&printer);
    painter.drawImage(QRect(place.left, place.top, place.width, place.height), picture);
}

}  // namespace ravlo
