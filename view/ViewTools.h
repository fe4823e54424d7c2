// The mouse tools of one view: the selection (free hand, Shift rectangle, right-drag turn and
// Ctrl move, the moving outline), Move, Zoom, Tracker, Pick and the transparency pick, the
// paint tools with their preview, Flood Fill, Text and Float Text, the floating image, the
// tool cursors and the context menu. The current tool is the document's (ToolState); the
// painter, the tracker and the floating windows belong to the view.
#pragma once

#include <QBasicTimer>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <array>
#include <functional>

#include "document/core/CommandTarget.h"
#include "document/core/SelectionGeometry.h"
#include "view/core/Painter.h"
#include "view/core/Tracker.h"

class QMouseEvent;
class QKeyEvent;
class QPainter;

namespace ravlo {

class CRavloDoc;
class CRavloView;
class FloatText;
class FloatImage;

class ViewTools : public QObject {
    Q_OBJECT
public:
    explicit ViewTools(CRavloView& view);
    ~ViewTools() override;

    CPainter& painter() { return m_painter; }
    const CPainter& painter() const { return m_painter; }
    TrackRect tracker() const { return m_tracker; }
    int antsPhase() const { return m_nAntsPhase; }
    bool antsRunning() const { return m_ants.isActive(); }
    bool rightDrag() const { return m_bRightDrag; }
    FloatText& floatText() { return *m_floatText; }
    FloatImage& floatImage() { return *m_floatImage; }

    // The tool commands (Move to Pick, the two line widths).
    static bool isToolCommand(CommandId id);
    void runCommand(CommandId id);
    CommandUi commandUi(CommandId id) const;

    void mousePress(QMouseEvent* event);
    void mouseMove(QMouseEvent* event);
    void mouseRelease(QMouseEvent* event);
    // Delete drops a floating image; true when the key was used.
    bool keyPress(QKeyEvent* event);

    // Renders the view with the shape being dragged painted in for the moment.
    QImage renderWithPreview(const std::function<QImage()>& render);
    // The selection outline and the tracker over the drawn picture.
    void paintOverlay(QPainter& painter);
    void onUpdate(int hint);
    // Makes the colour pane show and change this view's painter.
    void bindColorPane();

    // Shows a picture as the floating image with its top-left at a view client point (PasteTo).
    void showFloatImage(const kit::Image& picture, QPoint clientTopLeft);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    CRavloDoc& doc() const;
    QPoint toImage(QPoint client) const;
    QPoint toClient(QPoint image) const;
    void setTool(ToolCode tool);

    void leftDown(QPoint client, QPoint at, Qt::KeyboardModifiers modifiers);
    void rightDown(QPoint client, QPoint at, Qt::KeyboardModifiers modifiers);
    void selectMove(QPoint at, Qt::KeyboardModifiers modifiers);
    void rightDragMove(QPoint at, Qt::KeyboardModifiers modifiers);
    void selectRelease();
    void paintRelease(QPoint at);
    void drawShape();
    void pick(QPoint at);
    void floodFill(QPoint at);
    void placeText(QPoint at);
    void showContextMenu(QPoint globalPos);
    void updateCursor(QPoint client);

    // The tracker's drag: a new band, or moving/resizing the rectangle.
    void trackerPress(QPoint client);
    void trackerMove(QPoint client);
    void trackerRelease();
    void selectFromTracker();
    void commitFloatText();

    CRavloView& m_view;
    CPainter m_painter;
    TrackRect m_tracker;
    QBasicTimer m_ants;
    int m_nAntsPhase = 0;
    bool m_bLeftDown = false;
    bool m_bRightDown = false;
    QPoint m_dragMouse, m_dragScroll;  // Move: where the drag began (client) and the scroll then
    bool m_bRightDrag = false;
    PointF m_last, m_centre;
    std::array<PointF, 5> m_turned{};

    enum class TrackDrag { None, Band, Handle };
    TrackDrag m_trackDrag = TrackDrag::None;
    TrackHit m_trackHit = TrackHit::None;
    TrackRect m_trackStart;
    QPoint m_trackFrom;

    FloatText* m_floatText = nullptr;
    FloatImage* m_floatImage = nullptr;
};

}  // namespace ravlo
