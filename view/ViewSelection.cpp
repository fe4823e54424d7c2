// The selection tools of the view: the polygon drag with its turn and move, the moving outline,
// the rectangle tracker (Tracker and Float Text), and the context menu.
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "app/RavloApp.h"
#include "document/RavloDoc.h"
#include "document/core/CommandTable.h"
#include "frame/MainFrame.h"
#include "kit/ops/selection/Selection.h"
#include "view/FloatText.h"
#include "view/RavloView.h"
#include "view/ViewTools.h"
#include "view/core/SelectionOutline.h"

namespace ravlo {

namespace {

// With eight phases, one full cycle of the outline takes about 2.7 seconds.
constexpr int kAntsPeriodMs = 333;

// Calls itself for each popup, so menus may nest to any depth. The entries are the frame's own
// actions, not copies, so their checked and enabled states come from the frame.
void addMenuItems(QMenu& menu, const std::vector<MenuItem>& items, const CMainFrame& frame) {
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuItem::Separator: menu.addSeparator(); break;
        case MenuItem::Popup: addMenuItems(*menu.addMenu(QString::fromUtf8(item.title)), item.children, frame); break;
        case MenuItem::Item:
            // An id for which the frame has no action is left out of the menu.
            if (QAction* a = frame.action(item.id)) menu.addAction(a);
            break;
        default: break;
        }
    }
}

}  // namespace

// Extends the selection during a left drag. With Shift the outline is a rectangle from points[0]
// to the mouse; without it each move appends one free-hand point. leftDown has set the count to
// zero, which marks the start of a new shape.
void ViewTools::selectMove(QPoint at, Qt::KeyboardModifiers modifiers) {
    CRavloDoc& d = doc();
    std::vector<QPoint>& points = d.m_selPoints;
    if (modifiers & Qt::ShiftModifier) {
        d.m_bRectSelection = true;
        if (d.m_nSelPoints == 0) {
            points[0] = at;
            d.m_nSelPoints = 1;
        } else {
            const auto r = closedRectangle({points[0].x(), points[0].y()}, {at.x(), at.y()});
            // The anchor in points[0] stays fixed while the other four points are rewritten on
            // every move; the count of 5 is what rightDown and rightDragMove later take as a
            // rectangle.
            for (size_t i = 1; i < 5; ++i) points[i] = QPoint(r[i].x, r[i].y);
            d.m_nSelPoints = 5;
        }
    } else {
        // Once the count reaches kFreeHandPoints it stays there and each further move overwrites
        // that last slot, so the vector needs kFreeHandPoints + 1 entries.
        points[size_t(d.m_nSelPoints)] = at;
        if (d.m_nSelPoints < kFreeHandPoints) ++d.m_nSelPoints;
    }
    m_view.viewport()->repaint();
}

// Works in steps from m_last, which rightDown sets at the press and each handled move brings up to
// date. Ctrl shifts all points; without Ctrl only a five-point rectangle reacts, by turning about
// m_centre.
void ViewTools::rightDragMove(QPoint at, Qt::KeyboardModifiers modifiers) {
    CRavloDoc& d = doc();
    const PointF now{double(at.x()), double(at.y())};
    if (modifiers & Qt::ControlModifier) {
        const QPoint delta(int(now.x - m_last.x), int(now.y - m_last.y));
        for (int i = 0; i < d.m_nSelPoints; ++i) d.m_selPoints[size_t(i)] += delta;
        m_last = now;
    } else if (d.m_bRectSelection && d.m_nSelPoints == 5) {
        // The turn builds up in m_turned as doubles, and the document gets whole-number copies.
        // Turning the rounded points instead would add a rounding error at each step and slowly
        // distort the rectangle.
        rotatePoints(m_turned, m_centre, m_last, now);
        m_last = now;
        for (size_t i = 0; i < 5; ++i) d.m_selPoints[i] = QPoint(int(m_turned[i].x), int(m_turned[i].y));
    }
    m_view.viewport()->repaint();
}

void ViewTools::selectRelease() {
    CRavloDoc& d = doc();
    d.selectPolygon();
    // The count is tested after selectPolygon has run; fewer than three points enclose no area, so
    // no outline is animated.
    if (d.m_nSelPoints >= 3) m_ants.start(kAntsPeriodMs, this);
    d.UpdateAllViews(0);
}

void ViewTools::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_ants.timerId()) return QObject::timerEvent(event);
    // Runs from 0 to 7 and back to 0; paintOverlay hands the value to selectionOutline.
    m_nAntsPhase = (m_nAntsPhase + 1) % 8;
    m_view.viewport()->update();
}

// Only draws, and changes no state of the tools, so it may run at any repaint. The selection
// outline comes first and the tracker lies over it.
void ViewTools::paintOverlay(QPainter& painter) {
    const CRavloDoc& d = doc();
    if (d.m_nSelPoints >= 3 && m_painter.isValid()) {
        std::vector<Point> window;
        window.reserve(size_t(d.m_nSelPoints));
        for (int i = 0; i < d.m_nSelPoints; ++i) {
            // The points are mapped to the window before the outline is worked out, so its pattern
            // is laid in screen pixels and not in image pixels.
            const QPoint w = toClient(d.m_selPoints[size_t(i)]);
            window.push_back({w.x(), w.y()});
        }
        const OutlinePixels outline = selectionOutline(window, m_nAntsPhase);
        auto draw = [&painter](const std::vector<Point>& pixels, Qt::GlobalColor colour) {
            QPolygon polygon;
            polygon.reserve(qsizetype(pixels.size()));
            for (const Point& p : pixels) polygon << QPoint(p.x, p.y);
            painter.setPen(colour);
            painter.drawPoints(polygon);
        };
        draw(outline.white, Qt::white);
        draw(outline.black, Qt::black);
    }
    const bool band = m_trackDrag == TrackDrag::Band;
    // A band being pulled lives in m_trackStart and may run leftwards or upwards, hence
    // normalized(); m_tracker takes it over only on release.
    const TrackRect shown = band ? m_trackStart.normalized() : m_tracker;
    if (shown.isEmpty()) return;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    // QRect takes its second corner as inclusive: left 10 and right 20 become corners 10 and 19, a
    // width of 10.
    painter.drawRect(QRect(QPoint(shown.left, shown.top), QPoint(shown.right - 1, shown.bottom - 1)));
    if (band) return;
    const int midX = (shown.left + shown.right) / 2 - kHandleSize / 2, midY = (shown.top + shown.bottom) / 2 - kHandleSize / 2;
    // The handles go clockwise from the top left and lie just outside the rectangle, so they do
    // not cover its contents.
    const QPoint handles[] = {{shown.left - kHandleSize, shown.top - kHandleSize}, {midX, shown.top - kHandleSize},
                              {shown.right, shown.top - kHandleSize},            {shown.right, midY},
                              {shown.right, shown.bottom},                       {midX, shown.bottom},
                              {shown.left - kHandleSize, shown.bottom},          {shown.left - kHandleSize, midY}};
    for (const QPoint& h : handles) painter.fillRect(QRect(h, QSize(kHandleSize, kHandleSize)), Qt::black);
}

// Starts a band or a handle drag. m_trackStart has two roles: for a band it is the rectangle being
// pulled, for a handle it is the tracker as it was at the press.
void ViewTools::trackerPress(QPoint client) {
    m_trackFrom = client;
    m_trackHit = trackerHit(m_tracker, {client.x(), client.y()});
    // Inside the text box the click belongs to the edit control.
    if (m_trackHit == TrackHit::Inside && doc().m_tool.tool() == ToolCode::FloatText) return;
    if (m_trackHit == TrackHit::None) {
        m_trackDrag = TrackDrag::Band;
        m_trackStart = {client.x(), client.y(), client.x(), client.y()};
    } else {
        m_trackDrag = TrackDrag::Handle;
        m_trackStart = m_tracker;
    }
}

void ViewTools::trackerMove(QPoint client) {
    if (m_trackDrag == TrackDrag::Band) {
        m_trackStart.right = client.x();
        m_trackStart.bottom = client.y();
    } else {
        // The offset is taken from the press point and applied to the starting rectangle, not to
        // the last result, so errors cannot add up over the moves.
        m_tracker = trackerDrag(m_trackStart, m_trackHit, client.x() - m_trackFrom.x(), client.y() - m_trackFrom.y());
        if (m_floatText->isShown()) {
            const TrackRect r = m_tracker.normalized();
            m_floatText->setGeometry(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)));
        }
    }
    m_view.viewport()->update();
}

void ViewTools::trackerRelease() {
    const TrackDrag drag = m_trackDrag;
    // Cleared first so that later moves no longer drag; the copy in drag still tells which
    // rectangle to use.
    m_trackDrag = TrackDrag::None;
    const TrackRect result = (drag == TrackDrag::Band ? m_trackStart : m_tracker).normalized();
    const bool floatText = doc().m_tool.tool() == ToolCode::FloatText;
    // A press and release at one point leaves a band without width or height, which removes the
    // tracker.
    if (result.isEmpty()) {
        m_tracker = {};
        if (floatText) m_floatText->hideBox(true);
    } else {
        m_tracker = result;
        if (floatText) {
            const QRect box(QPoint(result.left, result.top), QPoint(result.right, result.bottom));
            // The last argument tells a newly pulled band from a box that was moved or resized.
            m_floatText->showAt(box, toImage(box.topLeft()), theApp()->m_textInfo, drag == TrackDrag::Band);
        } else {
            selectFromTracker();
        }
    }
    m_view.viewport()->update();
}

void ViewTools::selectFromTracker() {
    kit::Image* image = doc().GetImage();
    if (!image) return;
    const QPoint a = toImage({m_tracker.left, m_tracker.top});
    const QPoint b = toImage({m_tracker.right, m_tracker.bottom});
    const int h = int(image->height());
    image->selectionDelete();
    // The y axis is flipped because the selection counts rows from the other end: in an image 100
    // high, y = 0 becomes 99 and y = 99 becomes 0.
    kit::selectRectangle(*image, kit::Rect{a.x(), h - 1 - a.y(), b.x(), h - 1 - b.y()}, 255);
}

// Ends the text box in either case, but pastes and adds an undo step only when there is text, a
// tracker and a valid captured picture. The tracker is copied first because it is cleared before
// its corner is needed.
void ViewTools::commitFloatText() {
    const TrackRect r = m_tracker;
    m_tracker = {};
    if (!m_floatText->toPlainText().isEmpty() && !r.isEmpty()) {
        const QPoint at = toImage({r.left, r.top});
        // Captured while the box is still up; hideBox comes last.
        const kit::Image text = m_floatText->captureText();
        if (text.isValid()) {
            doc().PushUndo();
            m_painter.pasteImage(text, at.x(), at.y());
        }
    }
    m_floatText->hideBox(true);
    doc().UpdateAllViews(0);
}

void ViewTools::showContextMenu(QPoint globalPos) {
    CMainFrame* frame = theApp()->mainFrame();
    const std::vector<MenuItem>& menu = menuResource(142);
    if (!frame || menu.empty() || menu.front().kind != MenuItem::Popup) return;
    // The popup shows the frame's actions, so their states must be fresh before it opens.
    frame->updateCommandStates();
    auto* popup = new QMenu(&m_view);
    popup->setObjectName(QStringLiteral("142"));
    // popup() returns at once, so the menu has to outlive this function and deletes itself when
    // closed.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    addMenuItems(*popup, menu.front().children, *frame);
    popup->popup(globalPos);
}

}  // namespace ravlo
