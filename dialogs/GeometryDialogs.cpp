// Rotate is a plain form of the rotation's parameters; Skew shows the slopes and angles that
// follow from the typed shifts. Both register here with the other geometry dialogs.
#include "dialogs/GeometryDialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>

#include "dialogs/CommandForm.h"
#include "dialogs/DialogRun.h"
#include "dialogs/Dialogs.h"
#include "dialogs/ParamForm.h"
#include "document/CommandDialogs.h"
#include "document/RavloDoc.h"
#include "document/core/ParameterStore.h"

namespace ravlo {
namespace {

// Leaves the fields to m_form, which ties each parameter of the "rotate" operation to a control
// number, "angle" to 1000 for instance. The constructor builds the controls, then loads them from
// the store, and storeFields reads them back through the same form.
class RotateDialog : public CommandForm {
public:
    RotateDialog(ParameterStore& store, QWidget* parent)
        : CommandForm(tr("Rotate"), store, parent),
          m_form(catalogueOperation("rotate"), {{"angle", 1000}, {"interp", 1019}, {"overflow", 1020}, {"keep", 1002}}) {
        auto* grid = new QGridLayout;
        m_form.build(this, grid);
        body()->addLayout(grid);
        m_form.load(store);
        finishLayout();
    }
    bool storeFields(ParameterStore& store, std::string&, const FieldReader& reader) override {
        return m_form.read(store, reader);
    }

private:
    ParamForm m_form;
};

// Agrees with 180/pi to nine significant digits, more than the six that showSlope prints.
constexpr double kDegreesPerRadian = 57.29577950560105;

// The user edits the pivot and the two shifts; the slopes and angles are derived from the shifts
// and are not stored. A change in either shift recomputes both pairs through showSlopes.
class SkewDialog : public CommandForm {
public:
    SkewDialog(ParameterStore& store, const kit::Image& image, QWidget* parent)
        : CommandForm(tr("Skew"), store, parent), m_width(image.width()), m_height(image.height()) {
        // The field starts as a child of the dialog. Adding it to a group's grid moves it under
        // that group, still below the dialog, so controlOf finds it by number.
        auto edit = [this](int number, bool readOnly) {
            auto* field = new QLineEdit(this);
            setControlNumber(field, number);
            field->setReadOnly(readOnly);
            field->setMinimumWidth(80);
            return field;
        };
        m_pivotX = edit(1000, false);
        m_pivotY = edit(1001, false);
        m_skewX = edit(1003, false);
        m_skewY = edit(1004, false);
        m_angleX = edit(1005, true);
        m_angleY = edit(1006, true);
        m_slopeX = edit(1007, true);
        m_slopeY = edit(1008, true);
        m_interpolate = new QCheckBox(tr("Enable interpolation"), this);
        setControlNumber(m_interpolate, 1002);

        auto* pivot = new QGroupBox(tr("Pivot"), this);
        auto* pivotGrid = new QGridLayout(pivot);
        pivotGrid->addWidget(new QLabel(tr("x :"), pivot), 0, 0);
        pivotGrid->addWidget(m_pivotX, 0, 1);
        pivotGrid->addWidget(new QLabel(tr("y :"), pivot), 1, 0);
        pivotGrid->addWidget(m_pivotY, 1, 1);

        auto* skew = new QGroupBox(tr("Skew"), this);
        auto* skewGrid = new QGridLayout(skew);
        skewGrid->addWidget(new QLabel(tr("Pixels"), skew), 0, 1);
        skewGrid->addWidget(new QLabel(tr("Angle"), skew), 0, 2);
        skewGrid->addWidget(new QLabel(tr("Slope"), skew), 0, 3);
        skewGrid->addWidget(new QLabel(tr("x :"), skew), 1, 0);
        skewGrid->addWidget(m_skewX, 1, 1);
        skewGrid->addWidget(m_angleX, 1, 2);
        skewGrid->addWidget(m_slopeX, 1, 3);
        skewGrid->addWidget(new QLabel(tr("y :"), skew), 2, 0);
        skewGrid->addWidget(m_skewY, 2, 1);
        skewGrid->addWidget(m_angleY, 2, 2);
        skewGrid->addWidget(m_slopeY, 2, 3);

        auto* row = new QHBoxLayout;
        row->addWidget(pivot);
        row->addWidget(skew);
        body()->addLayout(row);
        body()->addWidget(m_interpolate);
        // The read-only fields are skipped by Tab.
        for (QLineEdit* shown : {m_angleX, m_angleY, m_slopeX, m_slopeY}) shown->setFocusPolicy(Qt::NoFocus);

        m_pivotX->setText(fieldText(store.value("skew", "px")));
        m_pivotY->setText(fieldText(store.value("skew", "py")));
        m_skewX->setText(fieldText(store.value("skew", "x")));
        m_skewY->setText(fieldText(store.value("skew", "y")));
        m_interpolate->setChecked(store.value("skew", "interp") != 0);
        // Connected after the fields are filled, so loading them does not trigger showSlopes; the
        // explicit call below gives the first values.
        connect(m_skewX, &QLineEdit::textChanged, this, &SkewDialog::showSlopes);
        connect(m_skewY, &QLineEdit::textChanged, this, &SkewDialog::showSlopes);
        showSlopes();
        finishLayout();
    }

    // Every number is read into a local first, so a bad one returns false before the store is
    // touched. The unnamed string is left as it came; ImagePreview takes an empty one to mean its
    // own operation.
    bool storeFields(ParameterStore& store, std::string&, const FieldReader& reader) override {
        int px = 0, py = 0;
        double x = 0, y = 0;
        if (!reader.readInt(m_pivotX, px) || !reader.readInt(m_pivotY, py) || !reader.readDouble(m_skewX, x) ||
            !reader.readDouble(m_skewY, y))
            return false;
        // The operation divides by the extent and rounds to the digits the slope fields show.
        store.setValue("skew", "x", x);
        store.setValue("skew", "y", y);
        store.setValue("skew", "px", px);
        store.setValue("skew", "py", py);
        store.setValue("skew", "interp", m_interpolate->isChecked() ? 1 : 0);
        return true;
    }

private:
    // Runs on each change of a shift, so it uses a quiet reader. When a shift cannot be read, its
    // last slope and angle stay, and the other axis is still updated.
    void showSlopes() {
        const FieldReader quiet(true);
        double x = 0, y = 0;
        if (quiet.readDouble(m_skewX, x)) showSlope(x / m_width, m_slopeX, m_angleX);
        if (quiet.readDouble(m_skewY, y)) showSlope(y / m_height, m_slopeY, m_angleY);
    }
    // The slope is the shift over the image extent, and the angle is its arctangent in degrees. A
    // shift of 50 on a width of 200 gives slope 0.25 and angle 14.0362.
    static void showSlope(double slope, QLineEdit* slopeField, QLineEdit* angleField) {
        slopeField->setText(QString::number(slope, 'g', 6));
        angleField->setText(QString::number(std::atan(slope) * kDegreesPerRadian, 'g', 6));
    }

    // Copied from the image at construction, so the dialog keeps no pointer to it.
    double m_width, m_height;
    QLineEdit *m_pivotX, *m_pivotY, *m_skewX, *m_skewY, *m_angleX, *m_angleY, *m_slopeX, *m_slopeY;
    QCheckBox* m_interpolate;
};

}  // namespace

bool askRotate(DialogRequest& request) {
    RotateDialog dialog(request.parameters, request.parent);
    return dialog.run(request);
}

// The dialog takes its extents from the image and showSlopes divides by them, so a document with
// no valid image returns false before a dialog is made.
bool askSkew(DialogRequest& request) {
    const kit::Image* image = request.document.GetImage();
    if (!image || !image->isValid()) return false;
    SkewDialog dialog(request.parameters, *image, request.parent);
    return dialog.run(request);
}

// Ties each dialog number to the function that asks it; all four take a DialogRequest and answer
// with a bool.
void registerGeometryDialogs() {
    registerCommandDialog(132, askRotate);
    registerCommandDialog(139, askResample);
    registerCommandDialog(167, askSkew);
    registerCommandDialog(173, askCanvasSize);
}

}  // namespace ravlo
