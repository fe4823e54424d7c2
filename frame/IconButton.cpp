/*
 * Paints a push button entirely by itself and times its own tool tips, while clicks and the
 * pressed state still come from QPushButton. Entering sets m_bHover and starts the timer, leaving
 * undoes both, and paintEvent reads the flag for the lighter face and the corner marks. Icons are
 * drawn in code the first time a number is asked for, then shared by all buttons.
 */
#include "frame/IconButton.h"

#include <QEnterEvent>
#include <QHash>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolTip>
#include <qdrawutil.h>

namespace ravlo {

namespace {

QPixmap drawIcon(int number) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    auto ball = [&p](QColor colour) {
        // The gradient is centred at (6, 6), up and left of the ball's centre at (8, 8), so the
        // light seems to come from the upper left.
        QRadialGradient shade(QPointF(6, 6), 8);
        shade.setColorAt(0, colour.lighter(170));
        shade.setColorAt(1, colour);
        p.setPen(QPen(colour.darker(160), 1));
        p.setBrush(shade);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    };
    switch (number) {
    case kIconTick:
        p.setPen(QPen(QColor(0, 150, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(2, 8), QPointF(6, 13), QPointF(14, 3)}));
        break;
    case kIconCross:
        p.setPen(QPen(QColor(210, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(3, 3, 13, 13);
        p.drawLine(13, 3, 3, 13);
        break;
    case kIconRedBall: ball(QColor(210, 30, 30)); break;
    case kIconGreenBall: ball(QColor(30, 170, 30)); break;
    case kIconBlueBall: ball(QColor(40, 80, 220)); break;
    // An unknown number gives a grey ball, so the button still has a picture.
    default: ball(QColor(140, 140, 140)); break;
    }
    return pixmap;
}

}  // namespace

QIcon buttonIcon(int number) {
    // Entries stay for the life of the program. The first call needs a running GUI application,
    // because it draws into a QPixmap.
    static QHash<int, QIcon> icons;
    auto it = icons.find(number);
    if (it == icons.end()) it = icons.insert(number, QIcon(drawIcon(number)));
    return *it;
}

IconButton::IconButton(int iconNumber, const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setIcon(buttonIcon(iconNumber));
    setIconSize(QSize(16, 16));
    setMinimumHeight(24);
    m_tipTimer.setSingleShot(true);
    m_tipTimer.setInterval(300);
    connect(&m_tipTimer, &QTimer::timeout, this, [this] {
        if (m_bHover && !toolTip().isEmpty()) QToolTip::showText(QCursor::pos(), toolTip(), this);
    });
}

void IconButton::setFaceColour(const QColor& colour) {
    m_face = colour;
    update();
}

// Until a valid face colour is set, the palette is asked each time, so the button follows palette
// changes.
QColor IconButton::faceColour() const { return m_face.isValid() ? m_face : palette().color(QPalette::Button); }

// Tool tips come from the button's own 300 ms timer rather than the style's delay.
bool IconButton::event(QEvent* e) {
    // Returning true marks the event as handled, which keeps the base class from showing a tip of
    // its own.
    if (e->type() == QEvent::ToolTip) return true;
    return QPushButton::event(e);
}

void IconButton::enterEvent(QEnterEvent* e) {
    m_bHover = true;
    m_tipTimer.start();
    update();
    QPushButton::enterEvent(e);
}

void IconButton::leaveEvent(QEvent* e) {
    m_bHover = false;
    m_tipTimer.stop();
    QToolTip::hideText();
    update();
    QPushButton::leaveEvent(e);
}

// A double click counts as a second click.
void IconButton::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

// Losing the focus ends a press in progress.
void IconButton::focusOutEvent(QFocusEvent* e) {
    setDown(false);
    QPushButton::focusOutEvent(e);
}

void IconButton::paintEvent(QPaintEvent*) {
    QPixmap buffer(size());  // drawn off screen, then copied in one go
    QPainter p(&buffer);
    const QPalette& pal = palette();
    QColor face = faceColour();
    // Only a face in the palette's Button colour lights up under the pointer; a button that
    // displays a chosen colour keeps showing it unchanged.
    if (m_bHover && isEnabled() && face == pal.color(QPalette::Button)) face = pal.color(QPalette::Light);
    // A new QPixmap holds undefined pixels, so the fill must cover all of it before anything else
    // is drawn.
    p.fillRect(rect(), face);
    const bool pressed = isDown() && isEnabled();
    qDrawShadePanel(&p, rect(), pal, pressed, 2);
    const int shift = pressed ? 1 : 0;
    const QSize iconExtent = iconSize();
    const QPoint iconAt(3 + shift, (height() - iconExtent.height()) / 2 + shift);
    if (!icon().isNull())
        p.drawPixmap(iconAt, icon().pixmap(iconExtent, isEnabled() ? QIcon::Normal : QIcon::Disabled));
    // For a width of 100 and a 16-pixel icon, the text starts at 22 and is 75 wide, which leaves 3
    // pixels at the right edge.
    const QRect textRect(iconAt.x() + iconExtent.width() + 3, shift, width() - iconExtent.width() - 9, height());
    const int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    if (isEnabled()) {
        p.setPen(pal.color(QPalette::ButtonText));
        p.drawText(textRect, flags, text());
    } else {
        // Disabled text looks etched: a light copy goes one pixel down and right, and the disabled
        // colour is drawn over it.
        p.setPen(pal.color(QPalette::Light));
        p.drawText(textRect.translated(1, 1), flags, text());
        p.setPen(pal.color(QPalette::Disabled, QPalette::ButtonText));
        p.drawText(textRect, flags, text());
    }
    if ((m_bHover || hasFocus()) && isEnabled()) {
        p.setPen(pal.color(QPalette::ButtonText));
        // The corner marks sit inside the shaded edge: on a 100 x 24 button their corners are at x
        // 3 and 95, y 3 and 19.
        const QRect in = rect().adjusted(3, 3, -4, -4);
        const int m = 4;
        p.drawLine(in.topLeft(), in.topLeft() + QPoint(m, 0));
        p.drawLine(in.topLeft(), in.topLeft() + QPoint(0, m));
        p.drawLine(in.topRight(), in.topRight() - QPoint(m, 0));
        p.drawLine(in.topRight(), in.topRight() + QPoint(0, m));
        p.drawLine(in.bottomLeft(), in.bottomLeft() + QPoint(m, 0));
        p.drawLine(in.bottomLeft(), in.bottomLeft() - QPoint(0, m));
        p.drawLine(in.bottomRight(), in.bottomRight() - QPoint(m, 0));
        p.drawLine(in.bottomRight(), in.bottomRight() - QPoint(0, m));
    }
    // Painting on the buffer has to end before the buffer is copied to the widget.
    p.end();
    QPainter(this).drawPixmap(0, 0, buffer);
}

}  // namespace ravlo
