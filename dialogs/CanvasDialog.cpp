// Canvas Size: a new dimension (optionally centred, optionally keeping the ratio) or pixels
// added per side, and the colour of the new area. The document's expand gets four sides.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>
#include <iterator>

#include "app/MessageBox.h"
#include "dialogs/ColourPick.h"
#include "dialogs/CommandForm.h"
#include "dialogs/DialogRun.h"
#include "dialogs/GeometryDialogs.h"
#include "document/CommandDialogs.h"
#include "document/RavloDoc.h"
#include "document/core/ParameterStore.h"

namespace ravlo {
namespace {

// Asks for a canvas size and turns the answer into the values of the expand operation. Two sets of
// values live in the parameter store under this one name: the dialog's own, kept as the user typed
// them, and the four sides and colour the operation reads. askCanvasSize runs the form, whose
// storeFields writes the first set; it then loads that set back, lets canvasSides compute the
// sides and writes the second set. The form itself changes neither the image nor the operation's
// values.
constexpr const char* kOp = "expand";

// The remembered values of the dialog, beside the four sides the operation gets.
struct CanvasValues {
    // Selects which half counts: the four sides when true, otherwise the width and height with the
    // centring flags. Both halves are remembered either way.
    bool bySides;
    int width, height, left, right, top, bottom;
    bool centerH, centerV, keepRatio, useImageBackground;
    uint32_t colour;  // 0xRRGGBB

    // The last argument of each call is the start value used until something has been remembered.
    // The values are listed in the order the members are declared, so moving a member means moving
    // its line here too.
    static CanvasValues load(ParameterStore& s) {
        return {s.dialogValue(kOp, "bySides", 0) != 0,
                int(s.dialogValue(kOp, "width", 800)),
                int(s.dialogValue(kOp, "height", 600)),
                int(s.dialogValue(kOp, "sideLeft", 20)),
                int(s.dialogValue(kOp, "sideRight", 20)),
                int(s.dialogValue(kOp, "sideTop", 10)),
                int(s.dialogValue(kOp, "sideBottom", 10)),
                s.dialogValue(kOp, "centerH", 1) != 0,
                s.dialogValue(kOp, "centerV", 1) != 0,
                s.dialogValue(kOp, "keepRatio", 0) != 0,
                s.dialogValue(kOp, "useImageBackground", 0) != 0,
                uint32_t(s.dialogValue(kOp, "colour", 0xFFFFFF))};
    }
    // The keys must match those in load. The sides are named sideLeft and so on, which keeps them
    // apart from the operation's own left, right, top and bottom.
    void save(ParameterStore& s) const {
        s.setDialogValue(kOp, "bySides", bySides);
        s.setDialogValue(kOp, "width", width);
        s.setDialogValue(kOp, "height", height);
        s.setDialogValue(kOp, "sideLeft", left);
        s.setDialogValue(kOp, "sideRight", right);
        s.setDialogValue(kOp, "sideTop", top);
        s.setDialogValue(kOp, "sideBottom", bottom);
        s.setDialogValue(kOp, "centerH", centerH);
        s.setDialogValue(kOp, "centerV", centerV);
        s.setDialogValue(kOp, "keepRatio", keepRatio);
        s.setDialogValue(kOp, "useImageBackground", useImageBackground);
        s.setDialogValue(kOp, "colour", colour);
    }
};

// The form with both ways of giving the size. Editing a field selects the way it belongs to, so
// the mode follows the last thing the user touched.
class CanvasDialog : public CommandForm {
public:
    CanvasDialog(ParameterStore& store, const kit::Image& image, QWidget* parent)
        : CommandForm(tr("Expand Canvas"), store, parent), m_ratio(float(image.width()) / float(image.height())) {
        CanvasValues v = CanvasValues::load(store);
        // The new dimension starts no smaller than the image.
        v.width = std::max<long long>(v.width, image.width());
        // The remembered size may come from a smaller image: a stored 800 x 600 opened on a 1000 x
        // 500 image starts as 1000 x 600. The comparison is made in long long because the stored
        // value is signed and the image's is not.
        v.height = std::max<long long>(v.height, image.height());
        m_colour = v.colour;

        m_byDimension = radio(tr("New dimension"), 1003);
        m_bySides = radio(tr("Enlarge sides"), 1004);
        // The two buttons end up in different group boxes, and Qt makes radio buttons exclusive by
        // themselves only within one parent. The group ties them together.
        auto* mode = new QButtonGroup(this);
        mode->addButton(m_byDimension);
        mode->addButton(m_bySides);
        m_width = edit(1000);
        m_height = edit(1001);
        m_centerH = check(tr("Center Horizontal"), 1002);
        m_centerV = check(tr("Center Vertical"), 1008);
        m_keepRatio = check(tr("Keep Ratio"), 1011);
        m_left = edit(1005);
        m_right = edit(1006);
        m_top = edit(1007);
        m_bottom = edit(1010);
        m_swatch = new QPushButton(this);
        m_swatch->setFixedSize(40, 22);
        m_swatch->setToolTip(tr("click to select a new color"));
        // Keeps the swatch out of the keyboard order; the "..." button opens the same colour
        // choice and can be reached with Tab.
        m_swatch->setFocusPolicy(Qt::NoFocus);
        auto* more = new QPushButton(QStringLiteral("..."), this);
        setControlNumber(more, 1036);
        more->setFixedWidth(32);
        m_useImage = check(tr("Use image background"), 1009);

        auto* dimension = new QGroupBox(this);
        auto* dimensionGrid = new QGridLayout(dimension);
        dimensionGrid->addWidget(m_byDimension, 0, 0, 1, 2);
        dimensionGrid->addWidget(label(tr("Width"), m_width), 1, 0);
        dimensionGrid->addWidget(m_width, 1, 1);
        dimensionGrid->addWidget(m_centerH, 1, 2);
        dimensionGrid->addWidget(label(tr("Height"), m_height), 2, 0);
        dimensionGrid->addWidget(m_height, 2, 1);
        dimensionGrid->addWidget(m_centerV, 2, 2);
        dimensionGrid->addWidget(m_keepRatio, 3, 1, 1, 2);

        auto* sides = new QGroupBox(this);
        auto* sidesGrid = new QGridLayout(sides);
        sidesGrid->addWidget(m_bySides, 0, 0, 1, 4);
        sidesGrid->addWidget(label(tr("Left"), m_left), 1, 0);
        sidesGrid->addWidget(m_left, 1, 1);
        sidesGrid->addWidget(label(tr("Right"), m_right), 1, 2);
        sidesGrid->addWidget(m_right, 1, 3);
        sidesGrid->addWidget(label(tr("Top"), m_top), 2, 0);
        sidesGrid->addWidget(m_top, 2, 1);
        sidesGrid->addWidget(label(tr("Bottom"), m_bottom), 2, 2);
        sidesGrid->addWidget(m_bottom, 2, 3);

        auto* background = new QHBoxLayout;
        background->addWidget(new QLabel(tr("Background"), this));
        background->addWidget(m_swatch);
        background->addWidget(more);
        background->addSpacing(12);
        background->addWidget(m_useImage);
        background->addStretch();

        body()->addWidget(dimension);
        body()->addWidget(sides);
        body()->addLayout(background);
        // Follows the layout from top to bottom, not the order in which the controls were made.
        QWidget* order[] = {m_byDimension, m_width, m_centerH, m_height, m_centerV, m_keepRatio, m_bySides,
                            m_left,        m_right, m_top,     m_bottom, more,      m_useImage};
        for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

        // The fields are filled before any signal is connected. Otherwise setting the side fields
        // would switch the mode to sides, and setting the width could overwrite the remembered
        // height.
        m_width->setText(QString::number(v.width));
        m_height->setText(QString::number(v.height));
        m_left->setText(QString::number(v.left));
        m_right->setText(QString::number(v.right));
        m_top->setText(QString::number(v.top));
        m_bottom->setText(QString::number(v.bottom));
        m_centerH->setChecked(v.centerH);
        m_centerV->setChecked(v.centerV);
        m_keepRatio->setChecked(v.keepRatio);
        m_useImage->setChecked(v.useImageBackground);
        (v.bySides ? m_bySides : m_byDimension)->setChecked(true);
        paintSwatch(m_swatch, QColor::fromRgb(m_colour));

        for (QLineEdit* side : {m_left, m_right, m_top, m_bottom})
            connect(side, &QLineEdit::textChanged, this, [this] { m_bySides->setChecked(true); });
        // Width and height each drive the other while Keep Ratio is on. Ticking the box counts as
        // typing a width, so the height is the one that adapts.
        connect(m_width, &QLineEdit::textChanged, this, &CanvasDialog::widthTyped);
        connect(m_keepRatio, &QCheckBox::clicked, this, &CanvasDialog::widthTyped);
        connect(m_height, &QLineEdit::textChanged, this, &CanvasDialog::heightTyped);
        for (QCheckBox* centre : {m_centerH, m_centerV})
            connect(centre, &QCheckBox::clicked, this, [this] { m_byDimension->setChecked(true); });
        connect(more, &QPushButton::clicked, this, &CanvasDialog::chooseColour);
        connect(m_swatch, &QPushButton::clicked, this, &CanvasDialog::chooseColour);
        finishLayout();
    }

    // Reads all six numbers whichever mode is chosen, so an unreadable entry in the unused half
    // also stops the dialog from being accepted. Nothing is saved until every read has succeeded,
    // which keeps the remembered set whole.
    bool storeFields(ParameterStore& store, std::string&, const FieldReader& reader) override {
        CanvasValues v{};
        if (!reader.readInt(m_width, v.width) || !reader.readInt(m_height, v.height) ||
            !reader.readInt(m_left, v.left) || !reader.readInt(m_right, v.right) || !reader.readInt(m_top, v.top) ||
            !reader.readInt(m_bottom, v.bottom))
            return false;
        v.bySides = m_bySides->isChecked();
        v.centerH = m_centerH->isChecked();
        v.centerV = m_centerV->isChecked();
        v.keepRatio = m_keepRatio->isChecked();
        v.useImageBackground = m_useImage->isChecked();
        v.colour = m_colour;
        v.save(store);
        return true;
    }

private:
    // These helpers create a control as a child of the dialog, which therefore owns it, and give
    // it its number.
    QRadioButton* radio(const QString& text, int number) { return numbered<QRadioButton>(number, text, this); }
    QCheckBox* check(const QString& text, int number) { return numbered<QCheckBox>(number, text, this); }
    QLineEdit* edit(int number) {
        auto* field = numbered<QLineEdit>(number, this);
        field->setMinimumWidth(60);
        return field;
    }
    QLabel* label(const QString& text, QWidget* buddy) {
        auto* caption = new QLabel(text, this);
        caption->setBuddy(buddy);
        return caption;
    }
    void widthTyped() {
        // The last two arguments carry the ratio as a pair, 1 and width/height here, and the
        // reverse in heightTyped. For an 800 x 400 image the ratio is 2, so the pairs are 1, 2 and
        // 2, 1.
        if (m_keepRatio->isChecked()) followRatio(m_width, m_height, 1.0, double(m_ratio));
        m_byDimension->setChecked(true);
    }
    void heightTyped() {
        if (m_keepRatio->isChecked()) followRatio(m_height, m_width, double(m_ratio), 1.0);
        m_byDimension->setChecked(true);
    }
    void chooseColour() {
        QColor colour = QColor::fromRgb(m_colour);
        // When no colour is picked, both the stored colour and the swatch stay as they were.
        if (!pickColour(this, colour)) return;
        // QColor::rgb() carries the alpha in its top byte, so 0xFF336699 is cut to 0x336699, the
        // form in which the colour is stored.
        m_colour = colour.rgb() & 0xFFFFFF;
        paintSwatch(m_swatch, colour);
    }

    // Width divided by height of the image the dialog was opened on; it does not change with the
    // fields.
    float m_ratio;
    // The colour that gets saved, as 0xRRGGBB; the swatch only shows it.
    uint32_t m_colour;
    QRadioButton *m_byDimension, *m_bySides;
    QLineEdit *m_width, *m_height, *m_left, *m_right, *m_top, *m_bottom;
    QCheckBox *m_centerH, *m_centerV, *m_keepRatio, *m_useImage;
    QPushButton* m_swatch;
};

// The four sides of the expansion, or false when the canvas would not grow.
bool canvasSides(const CanvasValues& v, const kit::Image& image, int sides[4]) {
    if (v.bySides) {
        // One negative side refuses the whole set, even if the others would enlarge the canvas.
        if (v.left < 0 || v.top < 0 || v.right < 0 || v.bottom < 0) return false;
        // The array runs left, top, right, bottom, unlike the member order of CanvasValues;
        // askCanvasSize relies on these positions.
        sides[0] = v.left, sides[1] = v.top, sides[2] = v.right, sides[3] = v.bottom;
        return true;
    }
    // Signed 64-bit copies keep the comparison right for negative input: against an unsigned
    // width, -1 would turn into a huge number and pass.
    const long long w = image.width(), h = image.height();
    if (v.width < w || v.height < h) return false;
    const int extraW = int(v.width - w), extraH = int(v.height - h);
    // Without centring the image stays at the left and top, and all the new area goes to the right
    // and bottom.
    sides[0] = v.centerH ? extraW / 2 : 0;
    // Taking the remainder instead of a second half keeps the sum exact: 5 extra columns become 2
    // on the left and 3 on the right.
    sides[2] = extraW - sides[0];
    sides[1] = v.centerV ? extraH / 2 : 0;
    sides[3] = extraH - sides[1];
    return true;
}

}  // namespace

// Returns true only when the operation's values are all set; a missing image, a cancelled dialog
// and a refused size each return false.
bool askCanvasSize(DialogRequest& request) {
    const kit::Image* image = request.document.GetImage();
    if (!image || !image->isValid()) return false;
    CanvasDialog dialog(request.parameters, *image, request.parent);
    // After a successful run the values are in the store, written by storeFields, and are read
    // from there and not from the dialog.
    if (!dialog.run(request)) return false;
    // The values stay remembered even when the size is refused.
    const CanvasValues v = CanvasValues::load(request.parameters);
    int sides[4];
    if (!canvasSides(v, *image, sides)) {
        showMessage(QStringLiteral("New canvas size must be greater than the original"), QMessageBox::Warning);
        return false;
    }
    const kit::Rgb background = image->transColor();
    // Packs the three channels in the order the dialog's colour uses: red 255, green 128, blue 0
    // gives 0xFF8000.
    const uint32_t colour = v.useImageBackground
                                ? (uint32_t(background.red) << 16 | uint32_t(background.green) << 8 | background.blue)
                                : v.colour;
    ParameterStore& store = request.parameters;
    // The chain stops at the first value the store does not take, and the result is then false.
    return store.setValue(kOp, "left", sides[0]) && store.setValue(kOp, "top", sides[1]) &&
           store.setValue(kOp, "right", sides[2]) && store.setValue(kOp, "bottom", sides[3]) &&
           store.setValue(kOp, "rrggbb", colour);
}

}  // namespace ravlo
