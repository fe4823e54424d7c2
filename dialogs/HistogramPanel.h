// The histogram panel: a floating bar of the main window that plots the red, green, blue and
// grey histograms of the active document's image, on a linear or logarithmic scale.
#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;
class QPushButton;

namespace ravlo {

class CRavloDoc;

class HistogramPanel : public QWidget {
    Q_OBJECT
public:
    using ActiveDocument = std::function<CRavloDoc*()>;
    HistogramPanel(ActiveDocument activeDocument, QWidget* parent);

    // Repaints when the active document or its image changed since the last look.
    void refresh();

    // The channel toggles R, G, B, gray (0 to 3) and the log box (1006).
    QPushButton* channelButton(int channel) const { return m_channels[channel]; }
    QCheckBox* logBox() const { return m_log; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintGrid(class QPainter& painter, int bottom);

    ActiveDocument m_activeDocument;
    QPushButton* m_channels[4] = {};
    QCheckBox* m_log = nullptr;
    // What the panel last showed: the document, its image and its edit count.
    const void* m_shownDocument = nullptr;
    const void* m_shownImage = nullptr;
    int m_shownEdits = -1;
};

}  // namespace ravlo
