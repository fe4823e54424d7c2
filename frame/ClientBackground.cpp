/*
 * Prepares the background once and paints it many times: the constructor decodes and colours the
 * JPEG resource into a pixmap, and each paint tiles it and draws the text on top. If the resource
 * can't be opened or decoded, the pixmap stays null and the palette's Dark colour fills the area.
 * The texture takes its colour at construction, so a later palette change reaches only the plain
 * fill and the text.
 */
#include "frame/ClientBackground.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>

#include "kit/Image.h"
#include "kit/ops/Colour.h"
#include "view/QtImage.h"

namespace ravlo {

QImage colouredTexture(const QByteArray& jpeg, const QColor& colour) {
    kit::Image image;
    if (jpeg.isEmpty() || !image.decode(reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()),
                                        kit::kTypeJpg))
        return {};
    if (image.bpp() != 24) kit::increaseBpp(image, 24);
    // QColor gives a hue of 0 to 359, or -1 for a grey. It is scaled to 0 to 255, so 120 becomes
    // 85, and a grey takes 0.
    const int hue = colour.hslHue() < 0 ? 0 : colour.hslHue() * 255 / 359;
    const int saturation = std::min(colour.hslSaturation(), 100);
    kit::colorize(image, uint8_t(hue), uint8_t(saturation), 1.0f);
    const QImage out = toQImage(image);
    return out;
}

ClientBackground::ClientBackground(QWidget* parent) : QMdiArea(parent) {
    m_font = QFont(QStringLiteral("Times New Roman"));
    m_font.setPixelSize(36);
    m_font.setBold(true);
    m_font.setItalic(true);
    m_font.setStyleHint(QFont::Serif);
    QFile file(QStringLiteral(":/background.jpg"));
    if (file.open(QIODevice::ReadOnly)) {
        QImage texture = colouredTexture(file.readAll(), palette().color(QPalette::Dark));
        if (!texture.isNull()) m_texture = QPixmap::fromImage(texture);
    }
}

void ClientBackground::paintEvent(QPaintEvent*) {
    // A QMdiArea is a scroll area, so the painter must be opened on its viewport, not on the
    // widget itself.
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    if (m_texture.isNull())
        painter.fillRect(area, palette().color(QPalette::Dark));
    else
        painter.drawTiledPixmap(area, m_texture);
    painter.setFont(m_font);
    const QFontMetrics metrics(m_font);
    const int average = metrics.averageCharWidth();
    const int textWidth = metrics.horizontalAdvance(m_text);
    const int textHeight = metrics.height();
    QRect box(area.right() - average / 2 - textWidth, area.bottom() - textHeight / 5 - textHeight, textWidth,
              textHeight);
    // Engraved: black, then white shifted left, then the face colour shifted right.
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, m_text);
    painter.setPen(Qt::white);
    // With an average width of 20, the white copy lies 12 pixels left of the black one and the
    // face copy 8 pixels left.
    painter.drawText(box.translated(-average * 3 / 5, 0), Qt::AlignCenter | Qt::TextSingleLine, m_text);
    painter.setPen(palette().color(QPalette::Button));
    painter.drawText(box.translated(-average * 3 / 5 + average / 5, 0), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

void ClientBackground::resizeEvent(QResizeEvent* event) {
    QMdiArea::resizeEvent(event);
    viewport()->update();  // the text follows the corner
}

}  // namespace ravlo
