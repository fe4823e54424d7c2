/*
 * Shows a painter's colour beside a palette of swatches and turns mouse events into changes of
 * either. The move, release and double-click handlers work only while a painter is bound, and use
 * swatchAt to find the row and column that index m_palette. The current colour isn't kept here: it
 * is read from and written to the painter. Edited swatches live in the pane's own copy of the
 * start palette.
 */
#include "frame/ColorPane.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>

#include "app/RavloApp.h"
#include "dialogs/DialogRun.h"
#include "frame/MainFrame.h"
#include "view/TextFont.h"
#include "view/ToolCursors.h"
#include "view/core/Painter.h"

namespace ravlo {

namespace {

// Values are 0x00BBGGRR, so 0x0000FF is red; the first sixteen fill the upper row.
constexpr std::array<uint32_t, 32> kStartPalette = {
    0x000000, 0x808080, 0x000080, 0x008080, 0x008000, 0x808000, 0x800000, 0x800080,
    0x408080, 0x404000, 0xFF8000, 0x804000, 0xFF0080, 0x004080, 0x40C0C0, 0xFF80FF,
    0xFFFFFF, 0xC0C0C0, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF,
    0x80FFFF, 0x80FF00, 0xFFFF80, 0xFF8080, 0x8000FF, 0x4080FF, 0x00FF80, 0xFF0080,
};

void setStatus(const QString& text) {
    if (CMainFrame* frame = theApp() ? theApp()->mainFrame() : nullptr) frame->setPaneText(0, text);
}

}  // namespace

ColorPane::ColorPane(QWidget* parent) : QWidget(parent), m_palette(kStartPalette) {
    setFixedSize(420, 42);
    // Without tracking, move events would come only while a button is held, and the hover frame
    // would not follow the pointer.
    setMouseTracking(true);
    setCursor(toolCursor(kCursorPipette));
}

// When the owner is destroyed the QPointer turns null but m_painter keeps its old address, so the
// painter must be reached through this method.
CPainter* ColorPane::painter() const { return m_owner ? m_painter : nullptr; }
bool ColorPane::isBound() const { return painter() != nullptr; }

void ColorPane::bind(CPainter* painter, QObject* owner) {
    m_painter = painter;
    m_owner = owner;
    update();
}

uint32_t ColorPane::colour() const { return painter() ? painter()->colour() : 0; }

void ColorPane::setColour(uint32_t colorref) {
    if (CPainter* p = painter()) {
        p->setColour(colorref);
        update();
    }
}

// QRect includes both corner points, so a swatch is 17 pixels wide and high: row 1, column 2 runs
// from (86, 22) to (102, 38).
QRect ColorPane::swatchRect(int row, int column) {
    return QRect(QPoint(46 + 20 * column, 2 + 20 * row), QPoint(62 + 20 * column, 18 + 20 * row));
}

// Cells are 20 pixels apart and include the gaps: (90, 25) gives row 1, column 2. The first test
// is needed because division rounds towards zero, so an x of 30 would otherwise land in column 0.
// Row and column are meaningful only when the result is true.
bool ColorPane::swatchAt(QPoint p, int& row, int& column) {
    if (p.x() < 44 || p.y() < 0) return false;
    row = p.y() / 20;
    column = (p.x() - 44) / 20;
    return (row == 0 || row == 1) && column >= 0 && column <= 15;
}

void ColorPane::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool bound = isBound();
    const QColor frameColour = colourOfColorref(0xE18080);
    const QColor grey(90, 90, 90);
    p.setPen(QPen(frameColour, 2));
    p.setBrush(bound ? colourOfColorref(colour()) : grey);
    p.drawRect(QRect(QPoint(2, 2), QPoint(42, 42)).adjusted(1, 1, -1, -1));
    p.setPen(QPen(frameColour, 1));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 16; ++c) {
            p.setBrush(bound ? colourOfColorref(swatch(r, c)) : grey);
            p.drawRect(swatchRect(r, c).adjusted(0, 0, -1, -1));
        }
    if (bound && m_hotRow >= 0) {
        p.setPen(QPen(colourOfColorref(0x0040FF), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(44 + 20 * m_hotColumn, 20 * m_hotRow), QPoint(64 + 20 * m_hotColumn, 20 * m_hotRow + 20))
                       .adjusted(1, 1, -1, -1));
    }
}

void ColorPane::mouseMoveEvent(QMouseEvent* event) {
    if (!isBound()) return;
    int row, column;
    if (swatchAt(event->position().toPoint(), row, column)) {
        const uint32_t c = swatch(row, column);
        setStatus(QString::asprintf(" RGBA: (%d, %d, %d, %d)", int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF), 0));
        m_hotRow = row;
        m_hotColumn = column;
    } else {
        setStatus(QString());
        m_hotRow = m_hotColumn = -1;
    }
    update();
}

void ColorPane::leaveEvent(QEvent*) {
    m_hotRow = m_hotColumn = -1;
    update();
}

void ColorPane::mouseReleaseEvent(QMouseEvent* event) {
    int row, column;
    if (!isBound() || !swatchAt(event->position().toPoint(), row, column)) return;
    uint32_t& slot = m_palette[size_t(row * 16 + column)];
    if (event->button() == Qt::LeftButton) {
        setColour(slot);
    } else if (event->button() == Qt::RightButton) {
        // The old colour is saved before setColour replaces it, then goes into the slot to
        // complete the swap.
        const uint32_t old = colour();
        setColour(slot);
        slot = old;
        update();
    }
}

// The first click's release has already made the swatch current when this runs. Accepting the
// dialog stores the new colour in the slot and passes it to setColour, which does nothing if the
// painter's owner went away meanwhile.
void ColorPane::mouseDoubleClickEvent(QMouseEvent* event) {
    int row, column;
    if (event->button() != Qt::LeftButton || !isBound() || !swatchAt(event->position().toPoint(), row, column)) return;
    uint32_t& slot = m_palette[size_t(row * 16 + column)];
    QColorDialog dialog(colourOfColorref(slot), this);
    if (runDialog(dialog) != QDialog::Accepted) return;
    slot = colorrefOf(dialog.currentColor());
    setColour(slot);
}

}  // namespace ravlo
