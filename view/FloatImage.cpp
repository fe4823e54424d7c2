/*
 * Shows a picture in a widget that the left mouse button drags about its parent. showAt converts
 * the picture once and painting reuses that result. A press records the grab point, moves shift
 * the widget and emit moved, and release ends the drag.
 */
#include "view/FloatImage.h"

#include <QMouseEvent>
#include <QPainter>

#include "view/QtImage.h"
#include "view/ToolCursors.h"

namespace ravlo {

FloatImage::FloatImage(QWidget* parent) : QWidget(parent) {
    // Qt does not clear the background with this attribute, so paintEvent has to cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void FloatImage::showAt(const kit::Image& picture, QPoint topLeft) {
    m_picture = picture;
    m_picture.frames().clear();
    m_shown = m_picture.isValid() ? toQImage(m_picture) : QImage();
    m_bDragging = false;
    setGeometry(QRect(topLeft, m_shown.isNull() ? QSize(16, 16) : m_shown.size()));
    updateCursor();
    show();
    raise();
    emit moved();
}

void FloatImage::hideImage() {
    hide();
    m_bDragging = false;
}

void FloatImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_shown.isNull()) {
        painter.fillRect(rect(), Qt::blue);
        return;
    }
    if (size() != m_shown.size()) resize(m_shown.size());
    painter.drawImage(0, 0, m_shown);
    if (!m_bDragging) {
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void FloatImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_pressed = event->position().toPoint();
    m_bDragging = true;
    update();
    updateCursor();
}

void FloatImage::mouseMoveEvent(QMouseEvent* event) {
    if (!m_bDragging) return;
    const QPoint delta = event->position().toPoint() - m_pressed;
    if (delta.isNull()) return;
    // Positions are relative to the widget, so moving it brings the grab point back under the
    // cursor and m_pressed stays valid.
    move(pos() + delta);
    emit moved();
}

void FloatImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    m_bDragging = false;
    update();
    updateCursor();
    emit moved();
}

void FloatImage::updateCursor() { setCursor(toolCursor(m_bDragging ? kCursorGrab : kCursorHand)); }

}  // namespace ravlo
