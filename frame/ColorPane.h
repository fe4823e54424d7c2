// The colour pane: the paint colour of the focused view's painter and 32 swatches to choose
// from. A left click takes a swatch, a right click swaps it with the current colour, a double
// click edits it with the colour dialog; the Pick tool sets the colour through the pane.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>

namespace ravlo {

class CPainter;

class ColorPane : public QWidget {
    Q_OBJECT
public:
    explicit ColorPane(QWidget* parent = nullptr);

    // Shows and changes `painter`; `owner` is the object the painter lives with (the pane lets
    // go of the painter when the owner is destroyed).
    void bind(CPainter* painter, QObject* owner);
    bool isBound() const;
    // Sets the bound painter's colour and the current colour (0x00BBGGRR); nothing when unbound.
    void setColour(uint32_t colorref);
    uint32_t colour() const;
    uint32_t swatch(int row, int column) const { return m_palette[size_t(row * 16 + column)]; }

    // The swatch under a pane point, or false.
    static bool swatchAt(QPoint p, int& row, int& column);
    static QRect swatchRect(int row, int column);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    CPainter* painter() const;

    CPainter* m_painter = nullptr;
    QPointer<QObject> m_owner;
    std::array<uint32_t, 32> m_palette;
    int m_hotRow = -1, m_hotColumn = -1;
};

}  // namespace ravlo
