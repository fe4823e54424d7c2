// The Float Text box: an edit control over the image in which the user types; it shows the
// image under it (tinted by the background colour when the text has a background) and, when
// committed, turns its text into a picture of the text colour over that background.
#pragma once

#include <QImage>
#include <QPlainTextEdit>

#include "kit/Image.h"
#include "kit/TextInfo.h"

namespace ravlo {

class CPainter;

class FloatText : public QPlainTextEdit {
    Q_OBJECT
public:
    FloatText(QWidget* parent, CPainter& painter);

    // Shows the box exactly over the rectangle (right and bottom inclusive, client coordinates)
    // with the settings' font and colour; `imageTopLeft` is where its top-left falls on the image.
    void showAt(const QRect& rect, QPoint imageTopLeft, const kit::TextInfo& settings, bool clearText);
    void hideBox(bool clearText);
    bool isShown() const { return isVisible(); }
    // The text as a picture: the background under the box, and the text colour wherever the
    // text, drawn black on white, is pure black.
    kit::Image captureText();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshBackground();
    void setCaptureColours(bool capture);

    CPainter& m_painter;
    kit::TextInfo m_settings;
    QPoint m_imageTopLeft;
    kit::Image m_background;  // the image under the box, tinted
    QImage m_backgroundShown;
    bool m_bCapture = false;
};

// The background of a text box: each pixel mixed with the background colour by the opacity
// (0, or 1 and above, is the plain colour), as the text tool's box does.
void tintBackground(kit::Image& image, uint32_t colorref, float opacity);

}  // namespace ravlo
