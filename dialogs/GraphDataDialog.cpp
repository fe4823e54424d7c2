/*
 * Collects the axis ranges and the rule for recognising curve pixels, previews the curve, and
 * copies the extracted table to the clipboard. Changes to the threshold, mode, colour or preview
 * box lead to updatePreview, which shows no messages. Process and OK go through readControls,
 * which reports the first bad edit. Process works on a copy and leaves the dialog open, while OK
 * writes into the caller's parameters, which supply the values for the next opening.
 */
#include "dialogs/GraphDataDialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/MessageBox.h"
#include "dialogs/DialogRun.h"
#include "dialogs/Dialogs.h"
#include "document/CommandDialogs.h"
#include "document/RavloDoc.h"
#include "view/QtImage.h"

namespace ravlo {
namespace {

constexpr int kOkButton = 1;
constexpr int kProcessButton = 3;

// Nine significant digits let a finite float survive the trip to text and back: 0.1f shows as
// 0.100000001 and reads back as the same value.
QLineEdit* numberEdit(QWidget* parent, int number, double value) {
    auto* edit = new QLineEdit(QString::number(value, 'g', 9), parent);
    setControlNumber(edit, number);
    return edit;
}

QCheckBox* checkBox(QWidget* parent, int number, const QString& text, bool checked) {
    auto* box = new QCheckBox(text, parent);
    setControlNumber(box, number);
    box->setChecked(checked);
    return box;
}

void plainMessage(const QString& text) { showMessage(text, QMessageBox::NoIcon, QMessageBox::Ok); }

// Red is in the low byte: 0xC86432 gives red 50, green 100, blue 200. chooseColour packs in the
// same order.
QColor qtColour(uint32_t colorref) { return QColor(int(colorref & 0xFF), int((colorref >> 8) & 0xFF), int((colorref >> 16) & 0xFF)); }

// The parameters live as long as the program; they are not part of the profile.
GraphDataParams& rememberedParams() {
    static GraphDataParams params;
    return params;
}

}  // namespace

// `params` is held by reference and must outlive the dialog. The colour has no edit of its own, so
// m_colour holds the working choice until readControls copies it.
GraphDataDialog::GraphDataDialog(const kit::Image* image, GraphDataParams& params, QWidget* parent)
    : QDialog(parent), m_image(image), m_stored(params), m_colour(params.matchColour) {
    setWindowTitle(QStringLiteral("Data Extraction"));
    m_xMax = numberEdit(this, 1000, params.xMax);
    m_xMin = numberEdit(this, 1001, params.xMin);
    m_yMin = numberEdit(this, 1002, params.yMin);
    m_yMax = numberEdit(this, 1003, params.yMax);
    m_threshold = numberEdit(this, 1035, params.threshold);
    m_colourButton = new QPushButton(QStringLiteral("..."), this);
    setControlNumber(m_colourButton, 1036);
    m_colourButton->setToolTip(QStringLiteral("click to select a new color"));
    m_greyMode = new QRadioButton(QStringLiteral("Gray level less than threshold:"), this);
    setControlNumber(m_greyMode, 1037);
    m_colourMode = new QRadioButton(QStringLiteral("Match color :"), this);
    setControlNumber(m_colourMode, 1005);
    (params.greyMode ? m_greyMode : m_colourMode)->setChecked(true);
    m_minMax = checkBox(this, 1033, QStringLiteral("min max"), params.outputMinMax);
    m_average = checkBox(this, 1009, QStringLiteral("average"), params.outputAverage);
    m_logX = checkBox(this, 1008, QStringLiteral("Logarithmic X axis (Log10)"), params.logX);
    m_logY = checkBox(this, 1010, QStringLiteral("Logarithmic Y axis (Log10)"), params.logY);
    m_preview = checkBox(this, 1039, QStringLiteral("Preview"), true);
    m_picture = new QLabel(this);
    setControlNumber(m_picture, 1031);
    // The extra two pixels leave room for the one-pixel box frame on each side.
    m_picture->setFixedSize(int(kGraphPreviewWidth) + 2, int(kGraphPreviewHeight) + 2);
    m_picture->setFrameShape(QFrame::Box);
    auto* processButton = new QPushButton(QStringLiteral("Process"), this);
    setControlNumber(processButton, kProcessButton);
    // Enter in an edit runs Process, not OK, so the table can be made repeatedly without closing.
    processButton->setDefault(true);
    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    setControlNumber(okButton, kOkButton);

    auto* axes = new QGridLayout;
    axes->addWidget(new QLabel(QStringLiteral("Xmin"), this), 0, 0);
    axes->addWidget(m_xMin, 0, 1);
    axes->addWidget(new QLabel(QStringLiteral("Xmax"), this), 0, 2);
    axes->addWidget(m_xMax, 0, 3);
    axes->addWidget(new QLabel(QStringLiteral("Ymin"), this), 1, 0);
    axes->addWidget(m_yMin, 1, 1);
    axes->addWidget(new QLabel(QStringLiteral("Ymax"), this), 1, 2);
    axes->addWidget(m_yMax, 1, 3);
    axes->addWidget(m_logX, 2, 0, 1, 4);
    axes->addWidget(m_logY, 3, 0, 1, 4);
    auto* pixels = new QGridLayout;
    pixels->addWidget(m_greyMode, 0, 0);
    pixels->addWidget(m_threshold, 0, 1);
    pixels->addWidget(new QLabel(QStringLiteral("(min=0; max=255)"), this), 0, 2);
    pixels->addWidget(m_colourMode, 1, 0);
    pixels->addWidget(m_colourButton, 1, 1);
    auto* output = new QGroupBox(QStringLiteral("Output Y Data"), this);
    auto* outputLayout = new QHBoxLayout(output);
    outputLayout->addWidget(m_minMax);
    outputLayout->addWidget(m_average);
    auto* previewColumn = new QVBoxLayout;
    previewColumn->addWidget(m_picture);
    previewColumn->addWidget(m_preview);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(processButton);
    buttons->addWidget(okButton);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addLayout(axes);
    left->addLayout(pixels);
    left->addWidget(output);
    top->addLayout(left);
    top->addLayout(previewColumn);
    top->addLayout(buttons);
    setLayout(top);

    connect(processButton, &QPushButton::clicked, this, &GraphDataDialog::process);
    connect(okButton, &QPushButton::clicked, this, &GraphDataDialog::accept);
    connect(m_colourButton, &QPushButton::clicked, this, &GraphDataDialog::chooseColour);
    // textEdited fires for typing but not for setText. Typing a threshold implies grey mode; the
    // direct call is still needed because toggled is silent when that mode was already on.
    connect(m_threshold, &QLineEdit::textEdited, this, [this] {
        m_greyMode->setChecked(true);
        updatePreview();
    });
    // The two radio buttons share a parent and exclude each other, so this one signal reports a
    // switch in either direction.
    connect(m_greyMode, &QRadioButton::toggled, this, &GraphDataDialog::updatePreview);
    connect(m_preview, &QCheckBox::toggled, this, &GraphDataDialog::updatePreview);
    showColour();
    updatePreview();
}

// Works on a copy of `out` and assigns it only at the end, so a failure leaves the caller's values
// whole. The first bad edit gets the focus and ends the check, so one message appears at a time.
bool GraphDataDialog::readControls(GraphDataParams& out) {
    GraphDataParams p = out;
    struct Field {
        QLineEdit* edit;
        float* value;
    } fields[] = {{m_xMax, &p.xMax}, {m_xMin, &p.xMin}, {m_yMin, &p.yMin}, {m_yMax, &p.yMax}};
    for (const Field& f : fields) {
        bool ok = false;
        // toFloat uses the C locale, as QString::number does: "1.5" is accepted and "1,5" is not.
        // Empty text and values too large for a float also fail.
        const float value = f.edit->text().trimmed().toFloat(&ok);
        if (!ok) {
            plainMessage(QStringLiteral("Please enter a number."));
            f.edit->setFocus();
            return false;
        }
        *f.value = value;
    }
    // The threshold is checked even in colour mode, so a bad one blocks Process and OK there too;
    // 0 and 255 pass.
    bool ok = false;
    const int threshold = m_threshold->text().trimmed().toInt(&ok);
    if (!ok || threshold < 0 || threshold > 255) {
        plainMessage(QStringLiteral("Please enter an integer between 0 and 255."));
        m_threshold->setFocus();
        return false;
    }
    p.threshold = uint8_t(threshold);
    p.matchColour = m_colour;
    p.outputMinMax = m_minMax->isChecked();
    p.outputAverage = m_average->isChecked();
    p.greyMode = m_greyMode->isChecked();
    p.logX = m_logX->isChecked();
    p.logY = m_logY->isChecked();
    out = p;
    return true;
}

// Starts from the stored parameters but keeps its reading local, so processing and then closing
// without OK does not change what is remembered.
void GraphDataDialog::process() {
    if (!m_image) return plainMessage(QStringLiteral("null image pointer!!!"));
    GraphDataParams p = m_stored;
    if (!readControls(p)) return;
    const GraphDataResult result = extractGraphData(m_image, p);
    if (!result.ok) return plainMessage(QString::fromStdString(result.message));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QString::fromStdString(result.text));
    if (clipboard->supportsSelection() && !clipboard->ownsClipboard())
        plainMessage(QStringLiteral("Unable to set Clipboard data"));
    plainMessage(QString::fromStdString(result.message));
}

// Runs while the user types, so bad input is passed over: with 300 or empty text as the threshold,
// the stored one is used. The axis edits are not read here.
void GraphDataDialog::updatePreview() {
    if (!m_image || !m_image->isValid()) return;
    GraphDataParams p = m_stored;
    bool ok = false;
    const int threshold = m_threshold->text().trimmed().toInt(&ok);
    if (ok && threshold >= 0 && threshold <= 255) p.threshold = uint8_t(threshold);
    p.greyMode = m_greyMode->isChecked();
    p.matchColour = m_colour;
    kit::Image preview;
    if (graphPreview(*m_image, p, m_preview->isChecked(), preview))
        m_picture->setPixmap(QPixmap::fromImage(toQImage(preview)));
}

// When a value is bad the base accept is not reached, so the dialog stays open with m_stored
// unchanged.
void GraphDataDialog::accept() {
    if (!readControls(m_stored)) return;
    QDialog::accept();
}

void GraphDataDialog::chooseColour() {
    const QColor chosen = QColorDialog::getColor(qtColour(m_colour), this, QString());
    // A cancelled colour dialog returns an invalid colour, and nothing changes.
    if (!chosen.isValid()) return;
    m_colour = uint32_t(chosen.red()) | uint32_t(chosen.green()) << 8 | uint32_t(chosen.blue()) << 16;
    // Picking a colour implies colour mode. If that mode was already on, no toggle fires, so the
    // preview is refreshed explicitly below.
    m_colourMode->setChecked(true);
    showColour();
    updatePreview();
}

void GraphDataDialog::showColour() {
    m_colourButton->setStyleSheet(QStringLiteral("background-color: %1").arg(qtColour(m_colour).name()));
}

// With a null image the dialog still opens; process reports it and updatePreview does nothing.
void registerGraphDataDialog() {
    registerCommandDialog(169, [](DialogRequest& request) {
        GraphDataDialog dialog(request.document.GetImage(), rememberedParams(), request.parent);
        return runDialog(dialog) == QDialog::Accepted;
    });
}

}  // namespace ravlo
