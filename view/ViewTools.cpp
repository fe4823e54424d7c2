// The tool commands, the mouse events of the view by tool, the paint tools and their preview.
#include "view/ViewTools.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include "app/MessageBox.h"
#include "app/RavloApp.h"
#include "document/CommandDialogs.h"
#include "document/RavloDoc.h"
#include "document/RavloEvents.h"
#include "frame/ColorPane.h"
#include "frame/FloodFillBar.h"
#include "frame/MainFrame.h"
#include "kit/ops/text/TextDraw.h"
#include "view/FloatImage.h"
#include "view/FloatText.h"
#include "view/RavloView.h"
#include "view/ToolCursors.h"

namespace ravlo {

namespace {

// Ties a menu command to the tool it selects. The line widths are no tools and so have no entry;
// isToolCommand and runCommand test for them separately.
struct ToolCommand {
    CommandId id;
    ToolCode tool;
};
constexpr ToolCommand kToolCommands[] = {
    {CommandId::ToolMove, ToolCode::Move},           {CommandId::ToolSelect, ToolCode::Select},
    {CommandId::ToolZoom, ToolCode::Zoom},           {CommandId::ToolTracker, ToolCode::Tracker},
    {CommandId::ToolText, ToolCode::Text},           {CommandId::ToolFloatText, ToolCode::FloatText},
    {CommandId::ToolFloodFill, ToolCode::FloodFill}, {CommandId::ToolPencil, ToolCode::Pencil},
    {CommandId::ToolLine, ToolCode::Line},           {CommandId::ToolDash, ToolCode::Dash},
    {CommandId::ToolRectangle, ToolCode::Rectangle}, {CommandId::ToolFillRectangle, ToolCode::FillRectangle},
    {CommandId::ToolEllipse, ToolCode::Ellipse},     {CommandId::ToolFillEllipse, ToolCode::FillEllipse},
    {CommandId::ToolCircle, ToolCode::Circle},       {CommandId::ToolPick, ToolCode::Pick},
};

// Returns a pointer into the constant table, valid for the whole run, or null for a command that
// selects no tool.
const ToolCommand* toolCommand(CommandId id) {
    for (const ToolCommand& c : kToolCommands)
        if (c.id == id) return &c;
    return nullptr;
}

// Only Move looks at the button. Tools without a case, such as Line or Select, get the cross.
int cursorOf(ToolCode tool, bool leftDown) {
    switch (tool) {
    case ToolCode::Move: return leftDown ? kCursorGrab : kCursorHand;
    case ToolCode::Zoom: return kCursorMagnifier;
    case ToolCode::Text: return kCursorPen;
    case ToolCode::FloodFill: return kCursorBucket;
    case ToolCode::Pencil: return kCursorPencil;
    case ToolCode::FloatText: return kCursorTextHand;
    case ToolCode::Pick: return kCursorPipette;
    default: return kCursorCross;
    }
}

}  // namespace

ViewTools::ViewTools(CRavloView& view) : m_view(view) {
    CRavloDoc* document = view.GetDocument();
    // The painter asks for the image through this function instead of holding a pointer, so it
    // follows when the document changes to another image. The document itself is captured once and
    // must stay the view's document.
    m_painter.bind([document] { return document->GetImage(); });
    m_floatText = new FloatText(view.viewport(), m_painter);
    m_floatImage = new FloatImage(view.viewport());
    // Keeps the status text in step with the floating picture. Its position is a viewport point,
    // so it goes through toImage to show the pixel where leftDown would paste it.
    connect(m_floatImage, &FloatImage::moved, this, [this] {
        const QPoint at = toImage(m_floatImage->pos());
        if (CMainFrame* frame = theApp()->mainFrame())
            frame->setPaneText(0, QString::asprintf("Left x = %d,  Top y = %d", at.x(), at.y()));
        m_view.viewport()->update();
    });
}

// The colour pane holds this object by a guarded pointer and lets go of the painter by itself.
ViewTools::~ViewTools() = default;

CRavloDoc& ViewTools::doc() const { return *m_view.GetDocument(); }
QPoint ViewTools::toImage(QPoint client) const { return m_view.toImage(client); }
QPoint ViewTools::toClient(QPoint image) const { return m_view.toClient(image); }

// The pane belongs to the frame and not to a view. mousePress binds it again at each accepted
// press, so the pane follows the view last clicked.
void ViewTools::bindColorPane() {
    if (CMainFrame* frame = theApp()->mainFrame())
        if (ColorPane* pane = frame->colorPane()) pane->bind(&m_painter, this);
}

bool ViewTools::isToolCommand(CommandId id) {
    return toolCommand(id) || id == CommandId::LineWidth1 || id == CommandId::LineWidth5;
}

// Leaving Float Text closes its box without pasting; only commitFloatText puts the text into the
// image.
void ViewTools::setTool(ToolCode tool) {
    doc().m_tool.setTool(tool);
    if (tool != ToolCode::FloatText && m_floatText->isShown()) m_floatText->hideBox(true);
}

// Most commands set what the tool needs and then fall through to setTool at the end. The line
// widths, Pick and a cancelled text dialog return earlier and so skip that common end.
void ViewTools::runCommand(CommandId id) {
    if (id == CommandId::LineWidth1 || id == CommandId::LineWidth5) {
        m_painter.setWidth(id == CommandId::LineWidth1 ? 1 : 5);
        return;
    }
    const ToolCommand* command = toolCommand(id);
    if (!command) return;
    ToolState& state = doc().m_tool;
    switch (command->tool) {
    // Line and Dash are drawn by the same call in drawShape; the style set here is the whole
    // difference between them.
    case ToolCode::Line: m_painter.setLineStyle(kSolid); break;
    case ToolCode::Dash: m_painter.setLineStyle(kDashed); break;
    case ToolCode::Text: {
        // The text dialog keeps the settings; Cancel leaves the tool as it was.
        const CommandDialog* dialog = findCommandDialog(findCommand(id)->dialog);
        if (!dialog) return;
        DialogRequest request{doc(), *findCommand(id), theApp()->parameters(), theApp()->dialogParent()};
        if (!(*dialog)(request)) return;
        break;
    }
    case ToolCode::Pick: {
        // Read before the switch, because afterwards the state would name Pick itself. pick() goes
        // back to this tool once a colour has been taken.
        const ToolCode previous = state.tool();
        setTool(ToolCode::Pick);
        state.beginPick(previous);
        return;
    }
    default: break;
    }
    // Comes before the bar is toggled, since commandUi hides the bar when Flood Fill is not the
    // current tool.
    setTool(command->tool);
    if (command->tool == ToolCode::FloodFill) FloodFillBar::toggle(theApp()->mainFrame());
}

// Reports the check mark of a command. Asking about Flood Fill also has an effect: it closes the
// bar when the tool is not checked, so this is more than a plain query.
CommandUi ViewTools::commandUi(CommandId id) const {
    CommandUi ui;
    if (id == CommandId::LineWidth1 || id == CommandId::LineWidth5) {
        ui.checked = m_painter.width() == (id == CommandId::LineWidth1 ? 1u : 5u);
        return ui;
    }
    const ToolCommand* command = toolCommand(id);
    if (!command) return ui;
    const kit::Image* image = doc().GetImage();
    const bool enabled = image && image->isValid() && !doc().isBusy();
    // The paint tools and Pick also lose their check mark while disabled.
    const bool paintTool = isPaintTool(command->tool) || command->tool == ToolCode::Pick;
    // Without an image Zoom keeps its check mark if it is the current tool, while Pencil loses it.
    ui.checked = doc().m_tool.tool() == command->tool && (enabled || !paintTool);
    // The flood-fill bar is there only while its tool is.
    if (id == CommandId::ToolFloodFill && !ui.checked) FloodFillBar::hideBar();
    return ui;
}

void ViewTools::mousePress(QMouseEvent* event) {
    // A press refused here leaves the button flags unset, so the release that follows starts no
    // paint, selection or menu.
    if (!m_painter.isValid() || doc().isBusy()) return;
    const QPoint client = event->position().toPoint();
    bindColorPane();
    if (event->button() == Qt::LeftButton) {
        m_bLeftDown = true;
        leftDown(client, toImage(client), event->modifiers());
    } else if (event->button() == Qt::RightButton) {
        m_bRightDown = true;
        rightDown(client, toImage(client), event->modifiers());
    }
    updateCursor(client);
}

// Decides who gets the click: the floating picture first, then an open text box, then the current
// tool. The first two return at once, so the click that fixes them does not also draw or select.
void ViewTools::leftDown(QPoint client, QPoint at, Qt::KeyboardModifiers modifiers) {
    CRavloDoc& d = doc();
    // The floating windows take the click first.
    if (m_floatImage->isShown()) {
        // The undo step is taken before the paste, so undoing brings back the image without the
        // picture.
        d.PushUndo();
        const QPoint topLeft = toImage(m_floatImage->pos());
        m_painter.pasteImage(m_floatImage->picture(), topLeft.x(), topLeft.y());
        m_floatImage->hideImage();
        d.UpdateAllViews(0);
        return;
    }
    // Only a click that misses the box and its handles ends the text; a hit goes on to
    // trackerPress below.
    if (m_floatText->isShown() && trackerHit(m_tracker, {client.x(), client.y()}) == TrackHit::None) {
        commitFloatText();
        return;
    }
    const ToolCode tool = d.m_tool.tool();
    // The tracker rectangle belongs to Tracker and Float Text, so a press with another tool
    // removes it.
    if (tool != ToolCode::Tracker && tool != ToolCode::FloatText && !m_tracker.isEmpty()) {
        m_tracker = {};
        m_view.viewport()->update();
    }
    switch (tool) {
    case ToolCode::Move: case ToolCode::Select:
        // Both the mouse and the scroll position are kept at the press, because Move computes each
        // new position from these two and not from the last move.
        m_dragMouse = client;
        m_dragScroll = m_view.scrollPosition();
        if (tool == ToolCode::Select) d.m_bRectSelection = modifiers & Qt::ShiftModifier;
        break;
    case ToolCode::Zoom:
        // Queued so that the zoom runs after this press has been fully handled; run directly, it
        // would change the view while the lines below and mousePress still work with the old
        // coordinates.
        if (!d.m_bPickTransparency) QMetaObject::invokeMethod(&m_view, [this] { m_view.runCommand(CommandId::ZoomIn); }, Qt::QueuedConnection);
        break;
    case ToolCode::Tracker: case ToolCode::FloatText: trackerPress(client); break;
    case ToolCode::Pick: pick(at); break;
    case ToolCode::Text: placeText(at); break;
    case ToolCode::FloodFill: floodFill(at); break;
    default:
        // A paint tool only records its first point here. Nothing reaches the image for good until
        // paintRelease.
        if (isPaintTool(tool)) d.m_tool.addPoint(at.x(), at.y());
        break;
    }
    // While a transparency colour is being picked, the press leaves the selection points alone.
    // Otherwise it drops the old outline, and selectMove relies on the zero count to begin a new
    // one.
    if (d.m_bPickTransparency) {
        d.pickTransparency(at);
    } else {
        m_ants.stop();
        d.m_nSelPoints = 0;
        m_nAntsPhase = 0;
    }
}

// Prepares a drag for rightDragMove. m_bRightDrag stays false when there is nothing to drag, and
// mouseRelease then opens the context menu instead.
void ViewTools::rightDown(QPoint, QPoint at, Qt::KeyboardModifiers modifiers) {
    CRavloDoc& d = doc();
    m_bRightDrag = false;
    switch (d.m_tool.tool()) {
    case ToolCode::Select:
        if (modifiers & Qt::ControlModifier) {
            m_last = {double(at.x()), double(at.y())};
            m_bRightDrag = true;
        } else if (d.m_bRectSelection && d.m_nSelPoints == 5) {
            std::array<ToolPoint, 5> r;
            for (int i = 0; i < 5; ++i) r[size_t(i)] = {d.m_selPoints[size_t(i)].x(), d.m_selPoints[size_t(i)].y()};
            // The centre is worked out once per drag. Taking it again from the rounded points at
            // each move would let the rectangle wander while it turns.
            m_centre = rotationCentre(r);
            for (int i = 0; i < 5; ++i) m_turned[size_t(i)] = {double(r[size_t(i)].x), double(r[size_t(i)].y)};
            m_last = {double(at.x()), double(at.y())};
            m_bRightDrag = true;
        }
        break;
    case ToolCode::Zoom:
        // Queued for the same reason as the zoom in on the left button.
        if (!d.m_bPickTransparency) QMetaObject::invokeMethod(&m_view, [this] { m_view.runCommand(CommandId::ZoomOut); }, Qt::QueuedConnection);
        break;
    default: break;
    }
}

// The cursor is updated even without an image or while the document is busy; the drags below need
// both in order. Right drag, tracker and left drag are tested one after the other, and the first
// two do not need m_bLeftDown.
void ViewTools::mouseMove(QMouseEvent* event) {
    const QPoint client = event->position().toPoint();
    updateCursor(client);
    if (!m_painter.isValid() || doc().isBusy()) return;
    CRavloDoc& d = doc();
    const QPoint at = toImage(client);
    const Qt::MouseButtons buttons = event->buttons();
    const ToolCode tool = d.m_tool.tool();
    if ((buttons & Qt::RightButton) && !(buttons & Qt::LeftButton) && tool == ToolCode::Select && m_bRightDrag)
        rightDragMove(at, event->modifiers());
    if (m_trackDrag != TrackDrag::None) trackerMove(client);
    // The event's button state alone is not enough: m_bLeftDown also shows that this view accepted
    // the press.
    if (!(buttons & Qt::LeftButton) || !m_bLeftDown) return;
    switch (tool) {
    case ToolCode::Move: {
        const QSize client = m_view.viewport()->size();
        const QSize range = m_view.scrollRangeSize();
        // The picture follows the mouse: with the scroll at 100 and the press at x = 50, moving to
        // x = 30 gives 100 + 50 - 30 = 120. When the viewport is at least as wide as the range
        // there is nothing to scroll, and the value is 0.
        const int h = client.width() < range.width() ? m_dragScroll.x() + m_dragMouse.x() - event->position().toPoint().x() : 0;
        const int v = client.height() < range.height() ? m_dragScroll.y() + m_dragMouse.y() - event->position().toPoint().y() : 0;
        m_view.horizontalScrollBar()->setValue(h);
        m_view.verticalScrollBar()->setValue(v);
        m_view.viewport()->update();
        break;
    }
    case ToolCode::Select: selectMove(at, event->modifiers()); break;
    default:
        if (isPaintTool(tool)) {
            d.m_tool.addPoint(at.x(), at.y());
            m_view.viewport()->update();
        }
        break;
    }
}

// Ends whatever the press began. The flags are cleared before any test that may return early, so a
// drag cannot stay active when the image has gone or the document is busy.
void ViewTools::mouseRelease(QMouseEvent* event) {
    const QPoint client = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        const bool wasDown = m_bRightDown;
        m_bRightDown = false;
        // No menu after a turn or move of the selection, nor with Zoom, where the right button
        // zooms out.
        if (wasDown && doc().m_tool.tool() != ToolCode::Zoom && !m_bRightDrag)
            showContextMenu(m_view.viewport()->mapToGlobal(client));
        return;
    }
    if (event->button() != Qt::LeftButton || !m_bLeftDown) return;
    // Cleared before the shape is painted, so that renderWithPreview does not draw it a second
    // time as a preview; updateCursor also needs it to show the open hand again.
    m_bLeftDown = false;
    updateCursor(client);
    // Stands before the test for a busy document, so the tracker drag ends in any case.
    if (m_trackDrag != TrackDrag::None) trackerRelease();
    if (!m_painter.isValid() || doc().isBusy()) return;
    CRavloDoc& d = doc();
    // Read afresh, because a Pick press may already have gone back to the earlier tool.
    const ToolCode tool = d.m_tool.tool();
    if (tool == ToolCode::Select) selectRelease();
    if (isPaintTool(tool)) paintRelease(toImage(client));
    d.m_tool.setTool(tool);
}

// Returns false for other keys, and for Delete without a floating picture, so the caller can still
// handle them.
bool ViewTools::keyPress(QKeyEvent* event) {
    if (event->key() != Qt::Key_Delete || !m_floatImage->isShown()) return false;
    m_floatImage->hideImage();
    m_view.viewport()->update();
    return true;
}

// Pencil to Circle: the last point ends the shape, painted for good after an undo step.
// A click without a drag never set a second point and draws nothing.
void ViewTools::paintRelease(QPoint at) {
    CRavloDoc& d = doc();
    ToolPoint a, b;
    ToolBox box;
    std::vector<PaintPoint> stroke;
    // Each tool keeps its points in one of three forms, so the queries are tried in turn and one
    // success is enough. The values are not used here; drawShape asks again after the last point
    // is added.
    const bool dragged = d.m_tool.linePoints(a, b) || d.m_tool.box(box) || d.m_tool.strokePoints(stroke);
    if (!dragged) return;
    d.m_tool.addPoint(at.x(), at.y());
    // The undo step must hold the image as it was, so it comes before drawShape.
    d.PushUndo();
    drawShape();
    d.UpdateAllViews(0);
}

// Serves both the preview and the final painting, so what is seen during the drag is what the
// release paints. It draws from the recorded points only and leaves undo and repainting to the
// caller.
void ViewTools::drawShape() {
    const ToolState& state = doc().m_tool;
    ToolPoint a, b;
    ToolBox box;
    std::vector<PaintPoint> stroke;
    switch (state.tool()) {
    case ToolCode::Line: case ToolCode::Dash:
        if (state.linePoints(a, b)) m_painter.line(a.x, a.y, b.x, b.y);
        break;
    case ToolCode::Circle:
        if (state.linePoints(a, b)) m_painter.circle(a.x, a.y, b.x, b.y, false);
        break;
    case ToolCode::Rectangle: case ToolCode::FillRectangle:
        if (state.box(box)) m_painter.rectangle(box.left, box.top, box.right, box.bottom, state.tool() == ToolCode::FillRectangle);
        break;
    case ToolCode::Ellipse: case ToolCode::FillEllipse:
        if (state.box(box)) m_painter.ellipse(box.left, box.top, box.right, box.bottom, state.tool() == ToolCode::FillEllipse);
        break;
    case ToolCode::Pencil:
        if (state.strokePoints(stroke)) m_painter.stroke(stroke);
        break;
    default: break;
    }
}

// Paints the shape into the image, renders, and takes it out again. Without a paint drag, or when
// the painter cannot begin a preview, it simply renders.
QImage ViewTools::renderWithPreview(const std::function<QImage()>& render) {
    if (!m_bLeftDown || !isPaintTool(doc().m_tool.tool()) || !m_painter.beginPreview()) return render();
    drawShape();
    // Held in a local because endPreview must run after the rendering and before the return;
    // otherwise the temporary shape would stay in place.
    QImage shown = render();
    m_painter.endPreview();
    return shown;
}

// A click outside the image, or without a colour pane, returns before pickReturn, so Pick stays
// the current tool and the user can try again.
void ViewTools::pick(QPoint at) {
    const kit::Image* image = m_painter.image();
    if (!image || !image->isInside(at.x(), at.y())) return;
    CMainFrame* frame = theApp()->mainFrame();
    ColorPane* pane = frame ? frame->colorPane() : nullptr;
    if (!pane) return;
    // Bound before the colour is set, so that the colour goes to this view's painter and not to
    // one bound earlier.
    bindColorPane();
    pane->setColour(colourAt(*image, at.x(), at.y()));
    ToolCode previous;
    if (doc().m_tool.pickReturn(previous)) setTool(previous);
}

// The operation takes its arguments from the parameter store, so the store is filled first: the
// bar's values, then the clicked point. Only after that does store.args collect them.
void ViewTools::floodFill(QPoint at) {
    CRavloDoc& d = doc();
    ParameterStore& store = theApp()->parameters();
    FloodFillBar::readBack(store);
    store.setValue("flood-fill", "x", at.x());
    store.setValue("flood-fill", "y", at.y());
    const kit::Operation* op = kit::findOperation("flood-fill");
    // Tested before PushUndo, so a missing operation leaves no empty undo step.
    if (!op) return;
    d.PushUndo();
    // The image is used without a null test here; mousePress has already turned away a press
    // without a valid painter.
    kit::OpIo io{*d.GetImage()};
    kit::runOperation(*op, io, store.args(*op));
    d.UpdateAllViews(0);
}

// Uses the settings the text dialog left in the application, so the same text can be placed by
// several clicks. If drawing fails, the image's own error text is shown.
void ViewTools::placeText(QPoint at) {
    CRavloDoc& d = doc();
    d.PushUndo();
    kit::Image* image = d.GetImage();
    if (!kit::drawText(*image, at.x(), at.y(), theApp()->m_textInfo)) showMessage(QString::fromUtf8(image->lastError()));
    d.UpdateAllViews(0);
}

// Called on press, move and release, since the shape depends on both the place and the button.
// Tracker handles win over the tool's cursor, but only over the image itself.
void ViewTools::updateCursor(QPoint client) {
    const kit::Image* image = m_painter.image();
    QWidget* viewport = m_view.viewport();
    // Without an image there is nothing to map, so a point outside any image stands in.
    const QPoint at = image ? toImage(client) : QPoint(-1, -1);
    if (!image || !image->isInside(at.x(), at.y())) {
        // Unsetting lets the viewport take its parent's cursor again.
        viewport->unsetCursor();
        return;
    }
    const ToolCode tool = doc().m_tool.tool();
    if (tool == ToolCode::Tracker || tool == ToolCode::FloatText) {
        const TrackHit hit = trackerHit(m_tracker, {client.x(), client.y()});
        switch (hit) {
        // Opposite corners resize along the same diagonal and so share a cursor; the same holds
        // for opposite sides.
        case TrackHit::TopLeft: case TrackHit::BottomRight: viewport->setCursor(Qt::SizeFDiagCursor); return;
        case TrackHit::TopRight: case TrackHit::BottomLeft: viewport->setCursor(Qt::SizeBDiagCursor); return;
        case TrackHit::Top: case TrackHit::Bottom: viewport->setCursor(Qt::SizeVerCursor); return;
        case TrackHit::Left: case TrackHit::Right: viewport->setCursor(Qt::SizeHorCursor); return;
        case TrackHit::Inside:
            if (tool == ToolCode::FloatText) viewport->unsetCursor();
            else viewport->setCursor(Qt::SizeAllCursor);
            return;
        // Away from the tracker the code goes on to the tool's own cursor below.
        case TrackHit::None: break;
        }
    }
    viewport->setCursor(toolCursor(cursorOf(tool, m_bLeftDown)));
}

// Brings the view's tool state into line after the document has changed. A new image drops the
// tracker, whose coordinates belonged to the old one.
void ViewTools::onUpdate(int hint) {
    if (hint == kNewImageHint) m_tracker = {};
    const kit::Image* image = doc().GetImage();
    // The outline stops moving when the image, its selection or the points are gone. The phase
    // goes back to 0 only when no points are left, so an outline still on show does not jump.
    if (!image || !image->hasSelection() || doc().m_nSelPoints == 0) {
        m_ants.stop();
        if (doc().m_nSelPoints == 0) m_nAntsPhase = 0;
    }
}

// From here the picture floats above the view without touching the image: the next left press
// pastes it through leftDown, and Delete drops it through keyPress.
void ViewTools::showFloatImage(const kit::Image& picture, QPoint clientTopLeft) {
    m_floatImage->showAt(picture, clientTopLeft);
}

}  // namespace ravlo
