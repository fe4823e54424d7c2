// FFT, JPEG compression and Add Shadow: each asks for its values, runs its catalogue
// operation on copies and shows the result in a new document.
#include "dialogs/Dialogs.h"
#include "dialogs/NewImageDialogs.h"

#include <cmath>

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialogs/DialogRun.h"
#include "dialogs/NewImageSupport.h"
#include "document/CommandDialogs.h"
#include "document/MadeImages.h"
#include "document/RavloDoc.h"
#include "document/core/ParameterStore.h"

namespace ravlo {
namespace {

// FFT: OK needs at least one of the two documents.
class FftDialog : public QDialog {
public:
    explicit FftDialog(QWidget* parent) : QDialog(parent) {
        setWindowTitle(QStringLiteral("FFT"));
        auto* layout = new QVBoxLayout(this);
        auto* form = new QFormLayout;
        real = new QComboBox;
        imaginary = new QComboBox;
        setControlNumber(real, 1015);
        setControlNumber(imaginary, 1016);
        addDocuments(real, true);
        addDocuments(imaginary, true);
        real->setMinimumWidth(220);
        form->addRow(QStringLiteral("Real"), real);
        form->addRow(QStringLiteral("Imaginary"), imaginary);
        layout->addLayout(form);
        inverse = check(1002, QStringLiteral("Inverse"), false, layout);
        magnitude = check(1003, QStringLiteral("Compute magnitude"), false, layout);
        force = check(1004, QStringLiteral("Force FFT"), true, layout);
        addOkCancel(*this, layout);
    }
    // With (None) in both lists a click on OK does nothing and the dialog stays open. A document
    // closed in the meantime counts as (None).
    void accept() override {
        if (chosenDocument(real) || chosenDocument(imaginary)) QDialog::accept();
    }
    // Public, since runFft reads the choices from the dialog after it has closed.
    QComboBox *real, *imaginary;
    QCheckBox *inverse, *magnitude, *force;

private:
    // Appends a numbered check box to `layout`, through which the dialog becomes its parent and
    // owner.
    static QCheckBox* check(int control, const QString& text, bool on, QVBoxLayout* layout) {
        auto* box = new QCheckBox(text);
        setControlNumber(box, control);
        box->setChecked(on);
        layout->addWidget(box);
        return box;
    }
};

// A real part alone runs "fft"; as soon as there is an imaginary part, "fft-complex" runs with it
// as a further input. The two results come back in io.outputs and become two new documents, so the
// chosen documents stay as they are.
bool runFft(DialogRequest& request) {
    FftDialog dialog(request.parent);
    if (runDialog(dialog) != QDialog::Accepted) return false;
    CRavloDoc* real = chosenDocument(dialog.real);
    CRavloDoc* imaginary = chosenDocument(dialog.imaginary);
    if (!real && !imaginary) return false;
    // A missing part is black, of the other part's size.
    const kit::Image& sized = *(real ? real : imaginary)->GetImage();
    // The operation's main image is the real part, so one is made even when just an imaginary
    // document was chosen: a 640 by 480 imaginary part gets an 8-bit real part of 640 by 480.
    auto realInput = real ? std::make_unique<kit::Image>(*real->GetImage())
                          : std::make_unique<kit::Image>(sized.width(), sized.height(), 8);
    if (!real) realInput->setGreyPalette();
    std::unique_ptr<kit::Image> imaginaryInput;
    // Stays null without an imaginary document, and that null selects the plain "fft" below.
    if (imaginary) imaginaryInput = std::make_unique<kit::Image>(*imaginary->GetImage());
    const bool magnitude = dialog.magnitude->isChecked();
    // io refers to the images and does not own them, so realInput and imaginaryInput must outlive
    // it.
    kit::OpIo io{*realInput};
    if (imaginaryInput) io.inputs.push_back(imaginaryInput.get());
    bool ok;
    {
        CommandTiming timing(request.document);
        // The values are matched by position: inverse, magnitude, force. Their order must follow
        // the parameters in the catalogue.
        ok = runNamedOperation(imaginaryInput ? "fft-complex" : "fft", io,
                               {double(dialog.inverse->isChecked()), double(magnitude), double(dialog.force->isChecked())});
    }
    // Both outputs are needed below, so a run that leaves any other number counts as failed.
    if (!ok || io.outputs.size() != 2) {
        request.document.host()->message(QString::fromUtf8(realInput->lastError()), QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    DocumentHost& host = *request.document.host();
    // Taken once, so that the two documents of one run share a number: if 4 comes back, they are
    // "FFT Imag 5" and "FFT Real 5".
    const int number = host.takeNewDocumentNumber() + 1;
    // Output 0 is the imaginary part or the phase, output 1 the real part or the magnitude. The
    // titles depend on this order.
    openMadeImage(host, std::move(io.outputs[0]), (magnitude ? QStringLiteral("FFT Phase %1") : QStringLiteral("FFT Imag %1")).arg(number));
    openMadeImage(host, std::move(io.outputs[1]), (magnitude ? QStringLiteral("FFT Magnitude %1") : QStringLiteral("FFT Real %1")).arg(number));
    return true;
}

// JPEG compression: the quality is checked on OK.
class CompressionDialog : public QDialog {
public:
    explicit CompressionDialog(QWidget* parent) : QDialog(parent) {
        setWindowTitle(QStringLiteral("JPEG compression"));
        auto* layout = new QVBoxLayout(this);
        auto* form = new QFormLayout;
        level = numberField(1000, 50);
        form->addRow(QStringLiteral("Level [0 ... 255]"), level);
        layout->addLayout(form);
        auto* group = new QGroupBox(QStringLiteral("Format"));
        auto* radios = new QVBoxLayout(group);
        standard = new QRadioButton(QStringLiteral("Jpeg standard (JPG)"));
        jpeg2000 = new QRadioButton(QStringLiteral("Jpeg 2000 (JPC, JP2)"));
        setControlNumber(standard, 1003);
        setControlNumber(jpeg2000, 1004);
        // Radio buttons with the same parent exclude each other, so with one on from the start,
        // testing jpeg2000 alone tells the format.
        standard->setChecked(true);
        radios->addWidget(standard);
        radios->addWidget(jpeg2000);
        layout->addWidget(group);
        addOkCancel(*this, layout);
    }
    // readNumber tells the user about a bad value itself and writes `quality` on success alone, so
    // a failure needs no more than staying open. Decimals are kept: 62.5 stays 62.5.
    void accept() override {
        if (readNumber(level, 0, 100, quality)) QDialog::accept();
    }
    QLineEdit* level;
    QRadioButton *standard, *jpeg2000;
    double quality = 50;
};

bool runCompression(DialogRequest& request) {
    CompressionDialog dialog(request.parent);
    if (runDialog(dialog) != QDialog::Accepted) return false;
    // The operation changes its image in place. Working on a copy leaves the document's pixels
    // alone, and the copy then becomes the new document.
    auto copy = std::make_unique<kit::Image>(*request.document.GetImage());
    kit::OpIo io{*copy};
    bool ok;
    {
        CommandTiming timing(request.document);
        // The second value picks the format: 1 for Jpeg 2000, 0 for the standard one.
        ok = runNamedOperation("jpeg-compress", io, {dialog.quality, dialog.jpeg2000->isChecked() ? 1.0 : 0.0});
    }
    DocumentHost& host = *request.document.host();
    if (!ok) {
        host.message(QString::fromUtf8(copy->lastError()), QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    // The operation reports "q = %.3f, size = %d": the quality and the compressed bytes.
    const int number = host.takeNewDocumentNumber() + 1;
    // The report is inserted last, so a percent sign in it cannot be taken for a placeholder. A
    // title may read "Jpeg compr. 5, q = 50.000, size = 12345".
    openMadeImage(host, std::move(copy), QStringLiteral("Jpeg compr. %1, %2").arg(number).arg(QString::fromStdString(io.report)));
    return true;
}

// Add Shadow: the values of the catalogue's "shadow", remembered between uses.
class ShadowDialog : public QDialog {
public:
    // The store is both source and target: the fields start from its "shadow" values, accept()
    // writes them back, and runShadow takes the operation's arguments from there. It is held by
    // reference and must outlive the dialog.
    ShadowDialog(QWidget* parent, ParameterStore& store) : QDialog(parent), m_store(store) {
        setWindowTitle(QStringLiteral("Add Shadow"));
        auto value = [&](const char* name) { return store.value("shadow", name); };
        auto* layout = new QVBoxLayout(this);
        auto* form = new QFormLayout;
        dx = numberField(1000, value("dx"));
        dy = numberField(1001, value("dy"));
        radius = numberField(1004, value("radius"));
        intensity = numberField(1003, value("intensity"));
        form->addRow(QStringLiteral("X displacement"), dx);
        form->addRow(QStringLiteral("Y displacement"), dy);
        form->addRow(QStringLiteral("Smoothing radius"), radius);
        auto* intensityRow = new QHBoxLayout;
        intensityRow->addWidget(intensity);
        intensityRow->addWidget(new QLabel(QStringLiteral("range: 0 to 255")));
        form->addRow(QStringLiteral("Shadow intensity"), intensityRow);
        relative = new QCheckBox(QStringLiteral("Relative to lightness"));
        setControlNumber(relative, 1002);
        relative->setChecked(value("relative") != 0);
        form->addRow(QString(), relative);
        shadowColour = new ColourButton(1030, uint32_t(value("colour")));
        background = new ColourButton(1031, uint32_t(value("background")));
        form->addRow(QStringLiteral("Shadow Color"), shadowColour);
        form->addRow(QStringLiteral("Background Color"), background);
        layout->addLayout(form);
        addOkCancel(*this, layout);
    }
    // The fields go back to the store only when all of them are in range.
    void accept() override {
        double x, y, r, level;
        // The values land in local variables and the chain stops at the first failure, so a bad
        // field brings one message and the store is untouched.
        if (!readNumber(dx, -kLimit, kLimit, x) || !readNumber(dy, -kLimit, kLimit, y) || !readNumber(radius, 0, 20, r) ||
            !readNumber(intensity, 0, 255, level))
            return;
        // Displacements and intensity are cut toward zero, 5.8 to 5 and -2.5 to -2, while the
        // radius keeps its decimals, so 1.5 stays 1.5.
        m_store.setValue("shadow", "dx", std::trunc(x));
        m_store.setValue("shadow", "dy", std::trunc(y));
        m_store.setValue("shadow", "radius", r);
        m_store.setValue("shadow", "intensity", std::trunc(level));
        m_store.setValue("shadow", "relative", relative->isChecked());
        m_store.setValue("shadow", "colour", shadowColour->rgb());
        m_store.setValue("shadow", "background", background->rgb());
        QDialog::accept();
    }
    QLineEdit *dx, *dy, *radius, *intensity;
    QCheckBox* relative;
    ColourButton *shadowColour, *background;

private:
    static constexpr double kLimit = 100000;
    ParameterStore& m_store;
};

// Cancel leaves both the store and the document as they were.
bool runShadow(DialogRequest& request) {
    ShadowDialog dialog(request.parent, request.parameters);
    if (runDialog(dialog) != QDialog::Accepted) return false;
    const kit::Operation* op = kit::findOperation("shadow");
    auto result = std::make_unique<kit::Image>(*request.document.GetImage());
    kit::OpIo io{*result};
    bool ok;
    {
        CommandTiming timing(request.document);
        // The arguments come from the store, not from the dialog, so this relies on accept()
        // having written them. `op` is tested first because args() needs the operation itself.
        ok = op && kit::runOperation(*op, io, request.parameters.args(*op));
    }
    DocumentHost& host = *request.document.host();
    if (!ok) {
        host.message(QString::fromUtf8(result->lastError()), QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    openMadeImage(host, std::move(result), QStringLiteral("NewImage%1").arg(host.takeNewDocumentNumber()));
    return true;
}

}  // namespace

// Ties command numbers to the functions that run them. Mix's run function is local to its own
// file, so it is registered through a function that file offers; Combine is reached in the same
// way.
void registerNewImageDialogs() {
    registerCommandDialog(161, runFft);
    registerCommandDialog(168, runCompression);
    registerCommandDialog(175, runShadow);
    registerCombineDialog();
    registerMixDialog();
}

}  // namespace ravlo
