// Resample: a size factor or a pixel size; the fields follow each other as the user types
// (the factor gives both sizes, one size gives the other while the aspect ratio is kept).
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "dialogs/CommandForm.h"
#include "dialogs/DialogRun.h"
#include "dialogs/GeometryDialogs.h"
#include "dialogs/ParamForm.h"
#include "document/CommandDialogs.h"
#include "document/RavloDoc.h"
#include "document/core/ParameterStore.h"

namespace ravlo {
namespace {

constexpr const char* kOp = "resample";
// 1048576 pixels, checked for the width and the height separately.
constexpr int kLargestSide = 1 << 20;

// The operation receives a width and a height in either mode; the factor is just another way to
// enter them. It is remembered, along with the mode and the ratio flag, among the dialog's own
// values, apart from the operation's parameters.
class ResampleDialog : public CommandForm {
public:
    ResampleDialog(ParameterStore& store, const kit::Image& image, QWidget* parent)
        : CommandForm(tr("Resample"), store, parent),
          m_width(image.width()),
          m_height(image.height()),
          m_ratio(float(m_width) / float(m_height)),
          m_form(catalogueOperation(kOp), {{"mode", 1019}}) {
        m_byFactor = radio(tr("Size factor"), 1003);
        m_byPixels = radio(tr("Pixel Width x Height"), 1004);
        auto* choice = new QButtonGroup(this);  // the two radios sit in different boxes
        choice->addButton(m_byFactor);
        choice->addButton(m_byPixels);
        m_factor = edit(1000);
        m_widthField = edit(1001);
        m_heightField = edit(1002);
        m_keepRatio = new QCheckBox(tr("Maintain original aspect ratio"), this);
        setControlNumber(m_keepRatio, 1008);

        auto* factorGroup = new QGroupBox(this);
        auto* factorRow = new QHBoxLayout(factorGroup);
        factorRow->addWidget(m_byFactor);
        factorRow->addWidget(m_factor);
        factorRow->addStretch();

        auto* pixelGroup = new QGroupBox(this);
        auto* pixelGrid = new QGridLayout(pixelGroup);
        pixelGrid->addWidget(m_byPixels, 0, 0, 1, 3);
        pixelGrid->addWidget(m_widthField, 1, 0);
        pixelGrid->addWidget(new QLabel(QStringLiteral("x"), pixelGroup), 1, 1, Qt::AlignCenter);
        pixelGrid->addWidget(m_heightField, 1, 2);
        pixelGrid->addWidget(m_keepRatio, 2, 0, 1, 3);

        body()->addWidget(factorGroup);
        body()->addWidget(pixelGroup);
        auto* grid = new QGridLayout;
        m_form.build(this, grid);
        body()->addLayout(grid);
        setTabOrder(m_byFactor, m_factor);
        setTabOrder(m_factor, m_byPixels);
        setTabOrder(m_byPixels, m_widthField);
        setTabOrder(m_widthField, m_heightField);
        setTabOrder(m_heightField, m_keepRatio);

        const bool keep = store.dialogValue(kOp, "keepRatio", 1) != 0;
        int width = remembered(store, "w", 100), height = remembered(store, "h", 100);
        // With the ratio kept, the remembered height gives way to one that fits this image. For
        // 1920 x 1080 the ratio is about 1.78, so a width of 100 gives 56.
        if (keep) height = int(float(width) / m_ratio);
        m_updating = true;
        m_factor->setText(fieldText(float(store.dialogValue(kOp, "factor", 2.0))));
        m_widthField->setText(QString::number(width));
        m_heightField->setText(QString::number(height));
        m_keepRatio->setChecked(keep);
        (store.dialogValue(kOp, "byFactor", 1) != 0 ? m_byFactor : m_byPixels)->setChecked(true);
        m_updating = false;
        m_form.load(store);

        // Connected after the fields are filled; otherwise filling them would run these slots,
        // which select a radio button and could override the remembered mode.
        connect(m_factor, &QLineEdit::textChanged, this, &ResampleDialog::factorTyped);
        connect(m_widthField, &QLineEdit::textChanged, this, &ResampleDialog::widthTyped);
        // Uses clicked, which a setChecked() call does not emit. The height is worked out anew
        // from the width when the user switches the ratio on, and a click in either direction
        // selects the pixel mode.
        connect(m_keepRatio, &QCheckBox::clicked, this, &ResampleDialog::widthTyped);
        connect(m_heightField, &QLineEdit::textChanged, this, &ResampleDialog::heightTyped);
        finishLayout();
    }

    // All three fields must read as numbers, whichever mode is chosen. The form's read() comes
    // last in the chain, so a bad factor or size stops before the mode is stored, and the dialog's
    // own values wait for the size check below.
    bool storeFields(ParameterStore& store, std::string&, const FieldReader& reader) override {
        double factor = 0;
        int width = 0, height = 0;
        if (!reader.readDouble(m_factor, factor) || !reader.readInt(m_widthField, 0, INT32_MAX, width) ||
            !reader.readInt(m_heightField, 0, INT32_MAX, height) || !m_form.read(store, reader))
            return false;
        const bool byFactor = m_byFactor->isChecked();
        if (byFactor) {
            // The sign of the factor is ignored and fractions of a pixel are dropped: 0.5 of 101
            // gives 50. The cap comes before the conversion, as a double beyond int cannot be
            // converted; a size that large is then refused by the limit below.
            width = int(std::min(std::fabs(factor) * m_width, double(INT32_MAX)));
            height = int(std::min(std::fabs(factor) * m_height, double(INT32_MAX)));
        }
        // The kit cannot make an empty image; say so here rather than run the last good size.
        if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide)
            return reader.fail(byFactor ? m_factor : m_widthField,
                               width < 1 || height < 1
                                   ? QStringLiteral("Image::Create : width and height must be greater than zero")
                                   : QStringLiteral("The new size must be at most %1 pixels on each side.").arg(kLargestSide));
        store.setDialogValue(kOp, "factor", float(factor));
        store.setDialogValue(kOp, "byFactor", byFactor);
        store.setDialogValue(kOp, "keepRatio", m_keepRatio->isChecked());
        // In factor mode these are the computed sizes, not the text of the two size fields.
        store.setValue(kOp, "w", width);
        store.setValue(kOp, "h", height);
        return true;
    }

private:
    QRadioButton* radio(const QString& text, int number) { return numbered<QRadioButton>(number, text, this); }
    QLineEdit* edit(int number) {
        auto* field = numbered<QLineEdit>(number, this);
        field->setMinimumWidth(70);
        return field;
    }
    // NaN means that the store holds no value for the parameter, and `otherwise` takes its place.
    static int remembered(const ParameterStore& store, const char* param, int otherwise) {
        const double v = store.value(kOp, param);
        return std::isnan(v) ? otherwise : int(v);
    }
    // setText() emits textChanged at once, so the flag has to be up during the call. Without it,
    // filling in the width would run widthTyped(), which switches to pixel mode and may rewrite
    // the height. The value is a long long because a factor being typed can give sizes beyond int.
    void setField(QLineEdit* field, long long value) {
        m_updating = true;
        field->setText(QString::number(value));
        m_updating = false;
    }

    // A factor still being typed ("0." or "0.50") is left alone until it is complete.
    void factorTyped(const QString& text) {
        if (m_updating) return;
        // Whole numbers pass even with a final zero, since "10" has no point. On the way to "1.05"
        // the sizes wait through "1." and "1.0".
        if (text.endsWith('.') || (text.contains('.') && text.endsWith('0'))) return;
        double factor = 0;
        // Text that does not read as a number leaves both sizes as they were.
        if (!FieldReader(true).readDouble(m_factor, factor)) return;
        // Both sizes come from the image's own size, not from the fields, so rounding does not
        // build up while typing: 640 x 480 with 1.5 gives 960 x 720.
        setField(m_widthField, static_cast<long long>(std::fabs(factor) * m_width));
        setField(m_heightField, static_cast<long long>(std::fabs(factor) * m_height));
        m_byFactor->setChecked(true);
    }
    void widthTyped() {
        if (m_updating) return;
        // The last two arguments carry the ratio, width over height: 1 and the ratio here, since
        // the height is the width divided by it, and the ratio and 1 in heightTyped() for the way
        // back.
        if (m_keepRatio->isChecked()) followRatio(m_widthField, m_heightField, 1.0, double(m_ratio));
        m_byPixels->setChecked(true);
    }
    void heightTyped() {
        if (m_updating) return;
        if (m_keepRatio->isChecked()) followRatio(m_heightField, m_widthField, double(m_ratio), 1.0);
        m_byPixels->setChecked(true);
    }

    // Declared before m_ratio because members are initialised in declaration order and the ratio
    // is computed from these two.
    uint32_t m_width, m_height;
    float m_ratio;
    ParamForm m_form;
    QRadioButton *m_byFactor, *m_byPixels;
    QLineEdit *m_factor, *m_widthField, *m_heightField;
    QCheckBox* m_keepRatio;
    // True while the dialog itself writes to the fields; the three slots return at once then, so
    // that one field's update does not set off another's.
    bool m_updating = false;
};

}  // namespace

// An image must be there and valid before the dialog is built, since its constructor divides the
// width by the height.
bool askResample(DialogRequest& request) {
    const kit::Image* image = request.document.GetImage();
    if (!image || !image->isValid()) return false;
    ResampleDialog dialog(request.parameters, *image, request.parent);
    return dialog.run(request);
}

}  // namespace ravlo
