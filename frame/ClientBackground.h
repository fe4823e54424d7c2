// The MDI client area: tiles the background texture, coloured after the workspace colour, and
// draws the engraved "Ravlo " text in the lower right corner.
#pragma once

#include <QFont>
#include <QMdiArea>
#include <QPixmap>

namespace ravlo {

class ClientBackground : public QMdiArea {
    Q_OBJECT
public:
    explicit ClientBackground(QWidget* parent = nullptr);
    bool hasTexture() const { return !m_texture.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap m_texture;
    QFont m_font;
    QString m_text = QStringLiteral("Ravlo ");
};

// Decodes a JPEG with the kit and colours it with the hue and saturation of `colour`
// (saturation capped at 100, blend 1); null when it cannot be decoded.
QImage colouredTexture(const QByteArray& jpeg, const QColor& colour);

}  // namespace ravlo
