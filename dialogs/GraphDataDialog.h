// Graph Data Extraction (dialog 169): the chart's axes, how curve pixels are recognised, the
// preview of the curve, and Process, which puts the curve's table on the clipboard.
#pragma once

#include <QDialog>

#include "document/core/GraphData.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ravlo {

class GraphDataDialog : public QDialog {
    Q_OBJECT
public:
    // Starts from `params`; OK writes the accepted values back into it.
    GraphDataDialog(const kit::Image* image, GraphDataParams& params, QWidget* parent);

    // Reads the controls; false (with the message shown) when an edit holds no valid value.
    bool readControls(GraphDataParams& out);
    void process();
    void updatePreview();
    void accept() override;

private:
    void chooseColour();
    void showColour();

    const kit::Image* m_image;
    GraphDataParams& m_stored;
    uint32_t m_colour;
    QLineEdit* m_xMax;
    QLineEdit* m_xMin;
    QLineEdit* m_yMin;
    QLineEdit* m_yMax;
    QLineEdit* m_threshold;
    QPushButton* m_colourButton;
    QCheckBox* m_minMax;
    QCheckBox* m_average;
    QRadioButton* m_greyMode;
    QRadioButton* m_colourMode;
    QCheckBox* m_logX;
    QCheckBox* m_logY;
    QCheckBox* m_preview;
    QLabel* m_picture;
};

}  // namespace ravlo
