// Decrease Bpp: the target depth, a standard or optimized palette, error diffusion and a
// colour limit that is fitted to the target on OK.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "dialogs/CommandForm.h"
#include "dialogs/DialogRun.h"
#include "dialogs/ToneDialogs.h"
#include "document/CommandDialogs.h"
#include "document/RavloDoc.h"
#include "document/core/ParameterStore.h"

namespace ravlo {
namespace {

// Collects the settings for reducing an image's colour depth. The constructor shows the stored
// parameters, and storeFields turns the radios, boxes and colour field back into them. The colour
// count given to the operation is always a definite number, so whether the user asked for a limit
// is remembered separately as the dialog value "limitColors". The same storeFields serves OK and
// the preview, told apart by the reader's quiet flag.
constexpr const char* kOp = "decrease-bpp";

class DecreaseBppDialog : public CommandForm {
public:
    explicit DecreaseBppDialog(DialogRequest& request) : CommandForm(tr("Decrease Bpp"), request.parameters, request.parent) {
        ParameterStore& store = request.parameters;
        auto* palette = new QGroupBox(tr("Palette"), this);
        auto* paletteColumn = new QVBoxLayout(palette);
        m_standard = radio(tr("Standard"), 1006, palette);
        m_optimized = radio(tr("Optimized"), 1007, palette);
        paletteColumn->addWidget(m_standard);
        paletteColumn->addWidget(m_optimized);

        auto* depth = new QGroupBox(tr("Bpp"), this);
        auto* depthColumn = new QVBoxLayout(depth);
        for (int i = 0; i < 3; ++i) {
            // The control numbers follow the table: 1003 for 1 bit, 1004 for 4 and 1005 for 8.
            m_depths[i] = radio(QString::number(kDepths[i]), 1003 + i, depth);
            depthColumn->addWidget(m_depths[i]);
        }

        m_diffusion = new QCheckBox(tr(" Error Diffusion"), this);
        setControlNumber(m_diffusion, 1002);
        m_limit = new QCheckBox(tr("Limit max colors:"), this);
        setControlNumber(m_limit, 1008);
        m_maxColors = new QLineEdit(this);
        setControlNumber(m_maxColors, 1000);
        m_maxColors->setMaximumWidth(60);

        auto* groups = new QHBoxLayout;
        groups->addWidget(palette);
        groups->addWidget(depth);
        body()->addLayout(groups);
        body()->addWidget(m_diffusion);
        auto* limitRow = new QHBoxLayout;
        limitRow->addWidget(m_limit);
        limitRow->addWidget(m_maxColors);
        limitRow->addStretch();
        body()->addLayout(limitRow);

        const int bpp = int(store.value(kOp, "bpp"));
        // A stored depth other than 4 or 8 selects 1 bit.
        m_depths[bpp == 8 ? 2 : bpp == 4 ? 1 : 0]->setChecked(true);
        (store.value(kOp, "palette") != 0 ? m_optimized : m_standard)->setChecked(true);
        m_diffusion->setChecked(store.value(kOp, "diffusion") != 0);
        // This cannot be worked out from "maxcolors": at 4 bits an unlimited choice stores 16,
        // just as a limit of 16 does.
        const bool limited = store.dialogValue(kOp, "limitColors", 0) != 0;
        m_limit->setChecked(limited);
        const double maxColors = store.value(kOp, "maxcolors");
        // Without a limit, or with no number stored (NaN), the field shows 256, the highest count
        // it accepts.
        m_maxColors->setText(QString::number(limited && !std::isnan(maxColors) ? int(maxColors) : 256));
    }

    // The operation parameter is left unnamed and untouched, so the command's own operation runs.
    bool storeFields(ParameterStore& store, std::string&, const FieldReader& reader) override {
        const int target = m_depths[2]->isChecked() ? 8 : m_depths[1]->isChecked() ? 4 : 1;
        int maxColors = 0;
        // The field must hold 2 to 256 even while the limit box is clear, because it is read
        // before the box is looked at.
        if (!reader.readInt(m_maxColors, 2, 256, maxColors)) return false;
        const int depthColours = 1 << target;
        // The count cannot exceed what the depth can hold. At 4 bits, 1 << 4 = 16: a limit of 200
        // becomes 16, a limit of 10 stays 10, and no limit gives 16.
        maxColors = m_limit->isChecked() ? std::min(maxColors, depthColours) : depthColours;
        // On OK the field shows the fitted number. The preview's quiet reader leaves it alone, so
        // the text does not change under the user's typing.
        if (!reader.quiet()) m_maxColors->setText(QString::number(maxColors));
        store.setValue(kOp, "bpp", target);
        store.setValue(kOp, "palette", m_optimized->isChecked() ? 1 : 0);
        store.setValue(kOp, "diffusion", m_diffusion->isChecked() ? 1 : 0);
        store.setValue(kOp, "maxcolors", maxColors);
        store.setDialogValue(kOp, "limitColors", m_limit->isChecked());
        return true;
    }

private:
    // Qt makes radios with the same parent exclude each other, so `parent` decides the group:
    // palette and depth are chosen independently.
    static QRadioButton* radio(const QString& text, int number, QWidget* parent) {
        auto* button = new QRadioButton(text, parent);
        setControlNumber(button, number);
        return button;
    }

    static constexpr int kDepths[3] = {1, 4, 8};
    QRadioButton *m_standard, *m_optimized;
    QRadioButton* m_depths[3];
    QCheckBox *m_diffusion, *m_limit;
    QLineEdit* m_maxColors;
};

}  // namespace

bool askDecreaseBpp(DialogRequest& request) {
    DecreaseBppDialog dialog(request);
    return dialog.runWithPreview(request);
}

}  // namespace ravlo
