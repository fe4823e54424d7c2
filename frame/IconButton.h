// The dialogs' push button: an icon left of the text, an optional face colour (colour buttons
// show their colour), a lighter face and corner marks under the mouse, and a tool tip that
// shows after 300 ms.
#pragma once

#include <QColor>
#include <QPushButton>
#include <QTimer>

namespace ravlo {

// The button icons by resource number.
enum ButtonIcon { kIconTick = 152, kIconCross = 153, kIconRedBall = 154, kIconGreenBall = 155, kIconBlueBall = 156,
                  kIconGreyBall = 157 };
QIcon buttonIcon(int number);

class IconButton : public QPushButton {
    Q_OBJECT
public:
    IconButton(int iconNumber, const QString& text, QWidget* parent = nullptr);

    // An invalid colour returns to the system's button face.
    void setFaceColour(const QColor& colour);
    QColor faceColour() const;
    bool hovered() const { return m_bHover; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    QColor m_face;
    bool m_bHover = false;
    QTimer m_tipTimer;
};

}  // namespace ravlo
