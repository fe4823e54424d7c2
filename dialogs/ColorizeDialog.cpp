// Colorize: one of three operations by the checked mode (HSL colorize, RGB shift, solarize),
// each a form of its own parameters, and "Colors..." that fills all three from one colour.
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialogs/ColourPick.h"
#include "dialogs/CommandForm.h"
#include "dialogs/DialogRun.h"
#include "dialogs/ParamForm.h"
#include "dialogs/ToneDialogs.h"
#include "document/CommandDialogs.h"
#include "document/RavloDoc.h"
#include "document/core/ParameterStore.h"
#include "kit/ops/ColourSpace.h"

namespace ravlo {
namespace {

// Lets the user pick one tone operation and set its parameters in a single dialog. A Mode value
// indexes m_modes, picks the operation's name from kModeOperation and is the number remembered as
// the dialog's mode, so the enum and the name table must keep the same order. The constructor
// builds the three sections and then fills them from the store; storeFields reads them back and
// names the operation of the checked one. chooseColours only rewrites fields, so its result
// reaches the store through storeFields alone.
enum Mode { kShift = 0, kHsl = 1, kSolarize = 2 };
const char* const kModeOperation[] = {"shift", "colorize", "solarize"};

class ColorizeDialog : public CommandForm {
public:
    explicit ColorizeDialog(DialogRequest& request)
        : CommandForm(tr("Colorize"), request.parameters, request.parent),
          m_hsl(catalogueOperation("colorize"), {{"hue", 1000}, {"sat", 1001}, {"blend", 1007}}),
          m_rgb(catalogueOperation("shift"), {{"r", 1002}, {"g", 1003}, {"b", 1004}}),
          m_solarize(catalogueOperation("solarize"), {{"level", 1009}, {"linked", 1032}}) {
        auto* modes = new QButtonGroup(this);
        m_modes[kHsl] = section(tr("HSL"), 1005, m_hsl, modes);
        m_modes[kShift] = section(tr("RGB"), 1006, m_rgb, modes);
        m_modes[kSolarize] = section(tr("Solarize"), 1008, m_solarize, modes);
        auto* colours = new QPushButton(tr("Colors..."), this);
        setControlNumber(colours, 3);
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(colours);
        body()->addLayout(row);
        connect(colours, &QPushButton::clicked, this, &ColorizeDialog::chooseColours);

        // Runs after the section() calls, which build the controls these values go into.
        ParameterStore& store = request.parameters;
        m_hsl.load(store);
        m_rgb.load(store);
        m_solarize.load(store);
        // A remembered number other than 1 or 2 selects the shift, so a stray 7 cannot index past
        // the end of m_modes.
        const int mode = int(store.dialogValue("colorize", "mode", kShift));
        m_modes[mode == kHsl || mode == kSolarize ? mode : kShift]->setChecked(true);
    }

    // The three forms are read whichever mode is checked. The values of the other two are thus
    // remembered as well, and a wrong field in an unchecked section also refuses OK.
    bool storeFields(ParameterStore& store, std::string& operation, const FieldReader& reader) override {
        if (!m_hsl.read(store, reader) || !m_rgb.read(store, reader) || !m_solarize.read(store, reader)) return false;
        const int mode = checkedMode();
        store.setDialogValue("colorize", "mode", mode);
        operation = kModeOperation[mode];
        return true;
    }

private:
    QRadioButton* section(const QString& title, int number, ParamForm& form, QButtonGroup* modes) {
        auto* box = new QGroupBox(this);
        auto* column = new QVBoxLayout(box);
        auto* radio = new QRadioButton(title, box);
        setControlNumber(radio, number);
        // The radios sit in different group boxes, where Qt's exclusion among siblings does not
        // reach; the shared button group makes them exclusive.
        modes->addButton(radio);
        column->addWidget(radio);
        auto* grid = new QGridLayout;
        grid->setContentsMargins(20, 0, 0, 0);
        form.build(box, grid);
        column->addLayout(grid);
        body()->addWidget(box);
        return radio;
    }
    int checkedMode() const {
        if (m_modes[kSolarize]->isChecked()) return kSolarize;
        if (m_modes[kHsl]->isChecked()) return kHsl;
        return kShift;
    }
    static void setNumber(ParamForm& form, const char* param, int value) {
        qobject_cast<QLineEdit*>(form.control(param))->setText(QString::number(value));
    }

    // One colour sets the hue and saturation, the three shifts and the solarize lightness.
    void chooseColours() {
        // A copy, so reading the fields here leaves the dialog's own store alone.
        ParameterStore fields = parameterStore();
        const FieldReader reader(false);
        if (!m_hsl.read(fields, reader) || !m_rgb.read(fields, reader) || !m_solarize.read(fields, reader)) return;
        QColor start;
        if (m_modes[kHsl]->isChecked()) {
            // The form has no lightness, so the start colour takes the middle value 128.
            const kit::Rgb rgb = kit::hslToRgb({uint8_t(fields.value("colorize", "hue")),
                                                uint8_t(fields.value("colorize", "sat")), 128});
            start = QColor(rgb.red, rgb.green, rgb.blue);
        } else {
            // The mask wraps a negative shift into QColor's range of 0 to 255: -56 starts the
            // picker at 200. Solarize mode starts from the shifts too.
            start = QColor(int(fields.value("shift", "r")) & 0xFF, int(fields.value("shift", "g")) & 0xFF,
                           int(fields.value("shift", "b")) & 0xFF);
        }
        if (!pickColour(this, start)) return;
        const int r = start.red(), g = start.green(), b = start.blue();
        // kit::Rgb is filled blue first, so red goes third.
        const kit::Hsl hsl = kit::rgbToHsl(kit::Rgb{uint8_t(b), uint8_t(g), uint8_t(r), 0});
        setNumber(m_hsl, "hue", hsl.hue);
        setNumber(m_hsl, "sat", hsl.saturation);
        setNumber(m_rgb, "r", r);
        setNumber(m_rgb, "g", g);
        setNumber(m_rgb, "b", b);
        // The weights add up to 1024, which keeps the level within 0 to 255: white gives 255, pure
        // red 255 * 306 / 1024 = 76.
        setNumber(m_solarize, "level", (g * 601 + r * 306 + b * 117) / 1024);
    }

    ParamForm m_hsl, m_rgb, m_solarize;
    QRadioButton* m_modes[3];
};

}  // namespace

bool askColorize(DialogRequest& request) {
    ColorizeDialog dialog(request);
    return dialog.runWithPreview(request);
}

}  // namespace ravlo
