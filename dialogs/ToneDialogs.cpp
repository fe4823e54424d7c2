// The colour and tone dialogs that are forms of one operation's parameters (Dither,
// Threshold, Opacity, Gamma, Increase Bpp, Repair), and the registration of the family.
#include "dialogs/ToneDialogs.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/MessageBox.h"
#include "dialogs/CommandForm.h"
#include "dialogs/DialogRun.h"
#include "dialogs/Dialogs.h"
#include "dialogs/ParamForm.h"
#include "document/CommandDialogs.h"
#include "document/RavloDoc.h"
#include "document/core/ParameterStore.h"
#include "kit/ops/Colour.h"
#include "kit/ops/Histogram.h"
#include "kit/ops/filters/Filters.h"

namespace ravlo {
namespace {

// A dialog that is one ParamForm, with an optional operation of its own and extra rows.
class FormDialog : public CommandForm {
public:
    // The fields go straight to the ParamForm, which ties each parameter of the catalogue
    // operation to its control number. fromStart is passed on to load; askRepair sets it and the
    // other callers leave it false.
    FormDialog(const QString& title, DialogRequest& request, const char* operation, std::initializer_list<FormField> fields,
               bool fromStart = false)
        : CommandForm(title, request.parameters, request.parent),
          m_form(catalogueOperation(operation), fields),
          m_grid(new QGridLayout) {
        // The controls are built before load so that there is something to fill.
        m_form.build(this, m_grid);
        body()->addLayout(m_grid);
        m_form.load(request.parameters, fromStart);
        // Commands with their own operation in the table run it; the others get this one.
        if (!request.command.operation) m_operation = operation;
    }
    // Hands back m_operation along with the values: empty text leaves the command's own operation
    // in charge, a name replaces it. A false from the form's read goes straight to the caller.
    bool storeFields(ParameterStore& store, std::string& operation, const FieldReader& reader) override {
        operation = m_operation;
        return m_form.read(store, reader);
    }
    QGridLayout* grid() const { return m_grid; }
    QWidget* control(const char* param) const { return m_form.control(param); }
    const std::string& operation() const { return m_operation; }

private:
    ParamForm m_form;
    // Belongs to the body layout once added there; the pointer is kept so that callers can put
    // more rows under the form's own.
    QGridLayout* m_grid;
    // Stays empty when the command names its own operation, so the text given to runWithPreview
    // may be empty too.
    std::string m_operation;
};

// Edge contrast of a grey copy, smoothed: pixels at edges weigh more in the optimal threshold.
bool contrastMask(const kit::Image& image, kit::Image& mask) {
    // Everything below changes this copy, so the document's image stays as it is. The other frames
    // are dropped because only the shown one is measured.
    mask = image;
    if (!mask.isValid()) return false;
    mask.frames().clear();
    // The weights add up to 0, so a flat area gives nothing: with 100 everywhere, 8 * 100 - 8 *
    // 100 = 0. Only differences from the neighbours remain.
    static const int edge[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
    // Nine ones divided by 9 make a plain average, so a single edge value of 90 spreads as 10 over
    // its 3 x 3 neighbourhood.
    static const int ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The order matters: grey first, then edges, then smoothing. The chain stops at the first step
    // that fails, and the caller then gets false with a mask it must not use.
    return kit::greyScale(mask) && kit::convolve(mask, edge, 3, 1, 0) && kit::convolve(mask, ones, 3, 9, 0);
}

// Adds a label and a value that is shown but not edited; without focus the field also stays out of
// the tab order. These rows are not part of the ParamForm, so storeFields does not read them.
void addReadOnly(QGridLayout* grid, QWidget* owner, int row, const QString& label, int number, int value) {
    auto* field = new QLineEdit(QString::number(value), owner);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    setControlNumber(field, number);
    grid->addWidget(new QLabel(label, owner), row, 0);
    grid->addWidget(field, row, 1);
}

}  // namespace

// One parameter, "method", is spread over eight control numbers, 1003 to 1010, instead of having
// one field of its own.
bool askDither(DialogRequest& request) {
    FormDialog dialog(QObject::tr("Dither"), request, "dither",
                      {{"method", 0, {1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010}, "Method"}});
    return dialog.runWithPreview(request, dialog.operation().c_str());
}

// The three levels are worked out once, before the dialog opens, and do not follow the preview.
// Without a valid image, or when the mask cannot be made, the dialog does not open and the command
// counts as not confirmed.
bool askThreshold(DialogRequest& request) {
    kit::Image* image = request.document.GetImage();
    if (!image || !image->isValid()) return false;
    kit::Image mask;
    if (!contrastMask(*image, mask)) {
        showMessage(QStringLiteral("cannot create ContrastMask"), QMessageBox::Warning);
        return false;
    }
    kit::Image greyCopy;
    kit::Image* grey = image;
    // The threshold search is given an 8-bit grey image. One that already is 8-bit grey is used
    // directly, which saves a copy; otherwise a single-frame copy is converted, so that the
    // document keeps its colours.
    if (!image->isGrey() || image->bpp() != 8) {
        greyCopy = *image;
        greyCopy.frames().clear();
        kit::greyScale(greyCopy);
        grey = &greyCopy;
    }
    const int mean = int(kit::meanLightness(*image));
    const int optimal = kit::optimalThreshold(*grey, kit::kThresholdAverage);
    const int withMask = kit::optimalThreshold(*grey, kit::kThresholdAverage, nullptr, &mask);

    FormDialog dialog(QObject::tr("Threshold"), request, "threshold", {{"level", 1000}, {"preserve", 1002}});
    QGridLayout* grid = dialog.grid();
    // The two form fields take rows 0 and 1, so the read-only rows start at 2.
    addReadOnly(grid, &dialog, 2, QObject::tr("Mean lightness level = "), 1001, mean);
    addReadOnly(grid, &dialog, 3, QObject::tr("Optimal threshold level = "), 1003, optimal);
    addReadOnly(grid, &dialog, 4, QObject::tr("Optimal thresh. with mask = "), 1004, withMask);
    return dialog.runWithPreview(request, dialog.operation().c_str());
}

bool askOpacity(DialogRequest& request) {
    const kit::Image* image = request.document.GetImage();
    if (!image || !image->isValid()) return false;
    // The constructor first loads the remembered level; the setText below then replaces it. That
    // line relies on the form making a line edit for "level".
    FormDialog dialog(QObject::tr("Opacity"), request, "opacity", {{"level", 1000, {}, "Level [0 ... 255]"}});
    // The dialog opens on the image's own alpha maximum.
    qobject_cast<QLineEdit*>(dialog.control("level"))->setText(QString::number(image->info().alphaMax));
    return dialog.runWithPreview(request, dialog.operation().c_str());
}

bool askRepair(DialogRequest& request) {
    // Repair opens on its presets every time.
    FormDialog dialog(QObject::tr("Repair"), request, "repair", {{"space", 1015}, {"radius", 1001}, {"iterations", 1002}},
                      true);
    return dialog.runWithPreview(request, dialog.operation().c_str());
}

namespace {

// Gamma: one correction for all channels, or one per channel.
class GammaDialog : public CommandForm {
public:
    // Two forms share the one "gamma" operation, so the single value and the three channel values
    // are kept under separate parameters and neither set overwrites the other.
    explicit GammaDialog(DialogRequest& request)
        : CommandForm(tr("Gamma"), request.parameters, request.parent),
          m_linkedForm(catalogueOperation("gamma"), {{"g", 1000}}),
          m_channels(catalogueOperation("gamma"), {{"r", 1001}, {"gg", 1002}, {"b", 1005}}) {
        // Radio buttons with the same parent exclude each other by default in Qt, so this pair
        // needs no button group.
        m_linked = new QRadioButton(tr("Linked channels"), this);
        m_independent = new QRadioButton(tr("Independent channels"), this);
        setControlNumber(m_linked, 1003);
        setControlNumber(m_independent, 1004);
        // One grid, so the four fields line up under their radios.
        auto* grid = new QGridLayout;
        grid->addWidget(m_linked, 0, 0, 1, 2);
        // The last argument is the first grid row: the single field goes to row 1, the second
        // radio to row 2 and the three channel fields to rows 3 to 5.
        m_linkedForm.build(this, grid, 1);
        grid->addWidget(m_independent, 2, 0, 1, 2);
        m_channels.build(this, grid, 3);
        body()->addLayout(grid);
        // Tab order follows creation by default, which would go from one radio to the other before
        // any field. These calls put each radio directly before its own fields.
        setTabOrder(m_linked, m_linkedForm.control("g"));
        setTabOrder(m_linkedForm.control("g"), m_independent);
        setTabOrder(m_independent, m_channels.control("r"));
        // Both forms are filled whichever radio is on, so switching shows the remembered values of
        // the other set.
        m_linkedForm.load(request.parameters);
        m_channels.load(request.parameters);
        (request.parameters.value("gamma", "independent") != 0 ? m_independent : m_linked)->setChecked(true);
    }
    // Both sets are read, even the one whose radio is off, so a value refused in either makes the
    // whole call fail. The "independent" flag is written only after both reads succeed.
    bool storeFields(ParameterStore& store, std::string&, const FieldReader& reader) override {
        if (!m_linkedForm.read(store, reader) || !m_channels.read(store, reader)) return false;
        store.setValue("gamma", "independent", m_independent->isChecked() ? 1 : 0);
        return true;
    }

private:
    ParamForm m_linkedForm, m_channels;
    QRadioButton *m_linked, *m_independent;
};

// Increase Bpp: 4, 8 or 24 bits by three radios.
class IncreaseBppDialog : public CommandForm {
public:
    // A remembered depth other than 4 or 8 selects the 24 radio, so one radio is checked from the
    // start.
    explicit IncreaseBppDialog(DialogRequest& request) : CommandForm(tr("Increase Bpp"), request.parameters, request.parent) {
        auto* group = new QGroupBox(tr("Bpp"), this);
        auto* row = new QHBoxLayout(group);
        const int bpp = int(request.parameters.value("increase-bpp", "bpp"));
        for (int i = 0; i < 3; ++i) {
            m_radios[i] = new QRadioButton(QString::number(kDepths[i]), group);
            // Gives 1003 to the 4-bit radio, 1004 to 8 and 1005 to 24.
            setControlNumber(m_radios[i], 1003 + i);
            row->addWidget(m_radios[i]);
        }
        (bpp == 4 ? m_radios[0] : bpp == 8 ? m_radios[1] : m_radios[2])->setChecked(true);
        body()->addWidget(group);
    }
    // Uses the same fallback as the constructor: neither of the first two radios checked means 24.
    bool storeFields(ParameterStore& store, std::string&, const FieldReader&) override {
        const int bpp = m_radios[0]->isChecked() ? 4 : m_radios[1]->isChecked() ? 8 : 24;
        return store.setValue("increase-bpp", "bpp", bpp);
    }

private:
    // The constructor and storeFields refer to the radios by index, so a change of order here must
    // be made there too.
    static constexpr int kDepths[3] = {4, 8, 24};
    QRadioButton* m_radios[3];
};

}  // namespace

bool askGamma(DialogRequest& request) {
    GammaDialog dialog(request);
    return dialog.runWithPreview(request);
}

bool askIncreaseBpp(DialogRequest& request) {
    IncreaseBppDialog dialog(request);
    return dialog.runWithPreview(request);
}

// Has to run before these commands are looked up, since findCommandDialog gives null for a number
// not yet in the table. A second call only writes the same entries again.
void registerToneDialogs() {
    registerCommandDialog(143, askDecreaseBpp);
    registerCommandDialog(144, askIncreaseBpp);
    registerCommandDialog(147, askDither);
    registerCommandDialog(148, askThreshold);
    registerCommandDialog(149, askColorize);
    registerCommandDialog(150, askOpacity);
    registerCommandDialog(152, askGamma);
    registerCommandDialog(162, askRepair);
}

}  // namespace ravlo
