/*
 * Draws the tool cursors in code and keeps each one after its first use. A request goes through a
 * cache keyed by id; on a miss the cursor is built, either from a small painted pixmap with its
 * hot spot or from a stock Qt shape. Pixmaps need a running QGuiApplication, so nothing is built
 * at static start-up.
 */
#include "view/ToolCursors.h"

#include <QBitmap>
#include <functional>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ravlo {

namespace {

// Each cursor is drawn black with a white rim so that it shows on any picture.
QPixmap drawn(const std::function<void(QPainter&)>& draw) {
    // The callback runs twice on the same pixmap: first with a white pen 3 wide, then with a black
    // pen 1 wide, which leaves one white pixel on either side of each line. A callback must
    // therefore not set its own pen, or the rim is lost.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    draw(p);
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    draw(p);
    return pixmap;
}

// Each hot spot is tied to a point of its drawing, so moving a shape means moving the hot spot
// too: the pencil's is its first corner (2, 28), the magnifier's is the lens centre, 6 + 14 / 2 =
// 13.
QCursor make(int id) {
    switch (id) {
    case kCursorPencil:
        return QCursor(drawn([](QPainter& p) {
                           p.drawPolygon(QPolygon({QPoint(2, 28), QPoint(5, 20), QPoint(22, 3), QPoint(27, 8),
                                                   QPoint(10, 25)}));
                           p.drawLine(5, 20, 10, 25);
                       }),
                       2, 28);
    case kCursorBucket:
        return QCursor(drawn([](QPainter& p) {
                           p.drawPolygon(QPolygon({QPoint(6, 12), QPoint(16, 2), QPoint(26, 12), QPoint(16, 22)}));
                           p.drawLine(12, 19, 12, 26);
                       }),
                       12, 19);
    // The four arms stop at 12 and start again at 18, which leaves the pixels round the hot spot
    // (15, 15) open to view.
    case kCursorCross:
        return QCursor(drawn([](QPainter& p) {
                           p.drawLine(15, 3, 15, 12);
                           p.drawLine(15, 18, 15, 27);
                           p.drawLine(3, 15, 12, 15);
                           p.drawLine(18, 15, 27, 15);
                       }),
                       15, 15);
    case kCursorPipette:
        return QCursor(drawn([](QPainter& p) {
                           p.drawLine(4, 26, 18, 12);
                           p.drawEllipse(QRect(18, 4, 8, 8));
                           p.drawLine(15, 9, 21, 15);
                       }),
                       4, 26);
    case kCursorHand: return QCursor(Qt::PointingHandCursor);
    case kCursorGrab: return QCursor(Qt::ClosedHandCursor);
    case kCursorMagnifier:
        return QCursor(drawn([](QPainter& p) {
                           p.drawEllipse(QRect(6, 6, 14, 14));
                           p.drawLine(19, 19, 28, 28);
                       }),
                       13, 13);
    case kCursorTextHand:
        return QCursor(drawn([](QPainter& p) {
                           p.drawLine(5, 4, 5, 20);
                           p.drawLine(2, 4, 8, 4);
                           p.drawLine(2, 20, 8, 20);
                           p.drawRect(QRect(11, 10, 12, 14));
                       }),
                       5, 12);
    case kCursorPen:
        return QCursor(drawn([](QPainter& p) {
                           p.drawPolygon(QPolygon({QPoint(5, 6), QPoint(14, 10), QPoint(26, 22), QPoint(22, 26),
                                                   QPoint(10, 14)}));
                       }),
                       5, 6);
    // An unknown id still yields a usable cursor, and toolCursor caches it under that id as well.
    default: return QCursor(Qt::ArrowCursor);
    }
}

}  // namespace

const QCursor& toolCursor(int id) {
    static QHash<int, QCursor> cursors;
    auto it = cursors.find(id);
    if (it == cursors.end()) it = cursors.insert(id, make(id));
    // The reference points into the hash, and a later insertion may move the entries, so use or
    // copy it before asking for another id.
    return *it;
}

}  // namespace ravlo
