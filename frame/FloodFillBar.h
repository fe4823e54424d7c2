// The flood-fill bar: a small modeless window of the main frame with the fill colour, the
// tolerance, the opacity and "select". It shows while the Flood Fill tool is current; a click
// with the tool reads its values back into the remembered flood-fill parameters.
#pragma once

#include <QDialog>

namespace ravlo {

class IconButton;
class ParameterStore;

class FloodFillBar : public QDialog {
    Q_OBJECT
public:
    // The bar if it exists.
    static FloodFillBar* instance();
    // Shows the bar (made the first time from the remembered values) or hides it when shown.
    static void toggle(QWidget* mainFrame);
    static void hideBar();
    // The bar's values into the store (nothing when there is no bar); false when a value is
    // out of its range.
    static bool readBack(ParameterStore& store);

    uint32_t fillColour() const { return m_colour; }  // 0xRRGGBB
    void setFillColour(uint32_t rgb);

private:
    FloodFillBar(QWidget* parent, ParameterStore& store);
    void chooseColour();

    IconButton* m_colourButton = nullptr;
    uint32_t m_colour = 0xFFFFFF;
};

}  // namespace ravlo
