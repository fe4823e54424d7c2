/*
 * Puts an editable text box over the image and turns what was typed into a picture. showAt stores
 * the settings, places the box and copies the image under it; paintEvent draws that copy before
 * the base class draws the text. captureText lets the same paintEvent draw black text on white,
 * then copies the black pixels in the text colour onto the stored background. Both share
 * m_settings and m_background, so captureText needs an earlier showAt.
 */
#include "view/FloatText.h"

#include <algorithm>

#include <QPainter>
#include <QScrollBar>

#include "view/QtImage.h"
#include "view/TextFont.h"
#include "view/core/Painter.h"

namespace ravlo {

namespace {

QFont fontOf(const kit::TextInfo& settings) {
    QFont font = fontOfRecord(settings.font);
    font.setStyleStrategy(settings.smooth ? QFont::PreferAntialias : QFont::NoAntialias);
    return font;
}

}  // namespace

void tintBackground(kit::Image& image, uint32_t colorref, float opacity) {
    // The low byte is red, so 0x0000FF is pure red, while kit::Rgb is filled blue first.
    const auto red = uint8_t(colorref), green = uint8_t(colorref >> 8), blue = uint8_t(colorref >> 16);
    const bool solid = opacity <= 0 || opacity >= 1;
    for (int32_t y = 0; y < int32_t(image.height()); ++y)
        for (int32_t x = 0; x < int32_t(image.width()); ++x) {
            kit::Rgb c = image.pixelColor(x, y, false);
            if (solid) {
                c = {blue, green, red, 0};
            } else {
                auto mixChannel = [opacity](uint8_t old, uint8_t background) {
                    // Opacity is the share of the old pixel that stays: at 0.25 an old 200 over a
                    // background 100 gives 50 + 75 = 125.
                    return uint8_t(old * opacity + background * (1 - opacity));
                };
                c = {mixChannel(c.blue, blue), mixChannel(c.green, green), mixChannel(c.red, red), 0};
            }
            image.setPixelColor(x, y, c, false);
        }
}

FloatText::FloatText(QWidget* parent, CPainter& painter) : QPlainTextEdit(parent), m_painter(painter) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    // Any change repaints the whole box, so the background stays whole under the text.
    connect(this, &QPlainTextEdit::textChanged, viewport(), qOverload<>(&QWidget::update));
    setCaptureColours(false);
    hide();
}

void FloatText::setCaptureColours(bool capture) {
    QPalette p = palette();
    p.setColor(QPalette::Base, capture ? QColor(Qt::white) : QColor(Qt::transparent));
    p.setColor(QPalette::Text, capture ? QColor(Qt::black) : colourOfColorref(m_settings.textColor));
    setPalette(p);
}

void FloatText::showAt(const QRect& rect, QPoint imageTopLeft, const kit::TextInfo& settings, bool clearText) {
    // Settings come first, because setCaptureColours reads the text colour from them;
    // refreshBackground waits for setGeometry, because it copies as much of the image as the box
    // is wide and high.
    m_settings = settings;
    m_imageTopLeft = imageTopLeft;
    m_bCapture = false;
    setFont(fontOf(settings));
    setCaptureColours(false);
    if (clearText) clear();
    setGeometry(rect);
    refreshBackground();
    show();
    raise();
    setFocus();
}

void FloatText::hideBox(bool clearText) {
    hide();
    if (clearText) clear();
}

// The image under the box, taken when the box is placed or moved rather than on every paint.
void FloatText::refreshBackground() {
    m_background = kit::Image();
    // copyRegion is given inclusive corners: a box 50 wide at x 10 asks for columns 10 to 59. When
    // it fails, the shown copy is emptied too, so no earlier background remains.
    if (!m_painter.isValid() ||
        !m_painter.copyRegion(m_imageTopLeft.x(), m_imageTopLeft.y(), m_imageTopLeft.x() + width() - 1,
                              m_imageTopLeft.y() + height() - 1, m_background)) {
        m_backgroundShown = QImage();
        return;
    }
    if (m_background.bpp() < 24) {
        // The tint and the text colour need true colours.
        kit::Image wide(m_background.width(), m_background.height(), 24);
        for (int32_t y = 0; y < int32_t(wide.height()); ++y)
            for (int32_t x = 0; x < int32_t(wide.width()); ++x) wide.setPixelColor(x, y, m_background.pixelColor(x, y, false));
        m_background = std::move(wide);
    }
    m_background.alphaDelete();
    if (m_settings.opaque) tintBackground(m_background, m_settings.backgroundColor, m_settings.opacity);
    m_backgroundShown = toQImage(m_background);
}

void FloatText::paintEvent(QPaintEvent* event) {
    {
        // This painter must end before the base class opens its own on the same viewport, hence
        // the inner block.
        QPainter painter(viewport());
        painter.setClipRegion(event->region());
        if (m_bCapture)
            painter.fillRect(viewport()->rect(), Qt::white);
        else if (!m_backgroundShown.isNull())
            painter.drawImage(0, 0, m_backgroundShown);
    }
    QPlainTextEdit::paintEvent(event);
}

kit::Image FloatText::captureText() {
    m_bCapture = true;
    const int caret = cursorWidth();
    // A caret drawn in black would be taken for text, so it has no width during the grab.
    setCursorWidth(0);
    setCaptureColours(true);
    const QImage shot = viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    setCursorWidth(caret);
    m_bCapture = false;
    setCaptureColours(false);
    viewport()->update();

    kit::Image result = m_background;
    if (!result.isValid()) return result;
    const kit::Rgb text{uint8_t(m_settings.textColor >> 16), uint8_t(m_settings.textColor >> 8),
                        uint8_t(m_settings.textColor), 0};
    const int w = std::min(shot.width(), int(result.width())), h = std::min(shot.height(), int(result.height()));
    for (int y = 0; y < h; ++y) {
        // Only pure black counts as text; the grey edges of smoothed letters keep the background.
        // The result is bottom-up, so y 0 of a picture 20 high goes to row 19.
        const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (qBlue(row[x]) == 0) result.setPixelColor(x, int32_t(result.height()) - 1 - y, text, false);
    }
    return result;
}

}  // namespace ravlo
