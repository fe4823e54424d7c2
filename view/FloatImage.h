// The floating image of PasteTo: a picture over the view that the user drags to its place; a
// click in the view outside it drops it into the image.
#pragma once

#include <QImage>
#include <QWidget>

#include "kit/Image.h"

namespace ravlo {

class FloatImage : public QWidget {
    Q_OBJECT
public:
    explicit FloatImage(QWidget* parent);

    // Shows the picture with its top-left at a client point of the parent.
    void showAt(const kit::Image& picture, QPoint topLeft);
    void hideImage();
    bool isShown() const { return isVisible() && m_picture.isValid(); }
    const kit::Image& picture() const { return m_picture; }
    bool dragging() const { return m_bDragging; }

signals:
    void moved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateCursor();

    kit::Image m_picture;
    QImage m_shown;
    bool m_bDragging = false;
    QPoint m_pressed;
};

}  // namespace ravlo
