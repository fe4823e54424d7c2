/*
 * Lets the user enter a text and choose its font, colours, background, alignment and smoothing.
 * The dialog works on its own copy of the settings: each control writes its change into m_settings
 * at once, while the text stays in the edit until settings() joins the two. Changes of font,
 * colour or background also go through applyLook(), which makes the edit a preview. The registered
 * command starts from the application's record and replaces it on OK, so Cancel drops the copy and
 * the next opening shows the last accepted settings.
 */
#include "dialogs/TextDialog.h"

#include <tuple>

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "app/RavloApp.h"
#include "dialogs/DialogRun.h"
#include "document/CommandDialogs.h"
#include "frame/IconButton.h"
#include "view/TextFont.h"

namespace ravlo {

namespace {

// The numbers are attached to the controls with setControlNumber(), and applyLook() finds the text
// colour button again by its number.
enum Control {
    kFont = 3, kText = 1000, kBackground = 1002, kCentred = 1003, kLeft = 1004, kRight = 1005, kTextColour = 1021,
    kBackgroundColour = 1022, kOpacity = 1023, kRound = 1024, kOpacityText = 1025, kRoundText = 1026,
    kAntialias = 1038, kOk = 1, kCancel = 2,
};
constexpr int kDialogNumber = 163;
// Counted in UTF-16 units without the closing zero, so the record's text array needs room for
// 4096.
constexpr int kMaxText = 4095;

// The range starts at 0. `line` is the step of an arrow key and `page` that of a page key.
QSlider* slider(QWidget* parent, int number, int maximum, int tick, int line, int page, int value) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setRange(0, maximum);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(tick);
    s->setSingleStep(line);
    s->setPageStep(page);
    s->setValue(value);
    setControlNumber(s, number);
    return s;
}

}  // namespace

TextDialog::TextDialog(const kit::TextInfo& settings, QWidget* parent) : QDialog(parent), m_settings(settings) {
    setObjectName(QString::number(kDialogNumber));
    setWindowTitle(QStringLiteral("Place text to image"));

    m_edit = new QPlainTextEdit(this);
    setControlNumber(m_edit, kText);
    // Reads up to the closing zero, so the record passed in must hold a terminated text.
    m_edit->setPlainText(QString::fromUtf16(settings.text));
    // The old text is selected so that typing replaces it.
    m_edit->selectAll();
    m_edit->setMinimumSize(360, 110);

    auto* font = new IconButton(kIconGreenBall, QStringLiteral("Font"), this);
    setControlNumber(font, kFont);
    auto* textColour = new IconButton(kIconBlueBall, QStringLiteral("Color..."), this);
    setControlNumber(textColour, kTextColour);
    textColour->setToolTip(QStringLiteral("click to select a new color"));
    m_backgroundColour = new IconButton(kIconBlueBall, QStringLiteral("Color..."), this);
    setControlNumber(m_backgroundColour, kBackgroundColour);
    m_backgroundColour->setToolTip(QStringLiteral("click to select a new color"));

    auto* background = new QCheckBox(QStringLiteral("Text has background"), this);
    setControlNumber(background, kBackground);
    background->setChecked(settings.opaque);
    auto* antialias = new QCheckBox(QStringLiteral("Antialias"), this);
    setControlNumber(antialias, kAntialias);
    antialias->setChecked(settings.smooth);

    // The record holds opacity as a fraction and the slider as a percentage. Adding a half rounds
    // to the nearest step: 0.128 becomes 13, where plain conversion would give 12.
    m_opacity = slider(this, kOpacity, 100, 5, 10, 20, int(settings.opacity * 100 + 0.5f));
    m_round = slider(this, kRound, 50, 5, 5, 10, settings.roundRadius);
    m_opacityText = new QLabel(this);
    setControlNumber(m_opacityText, kOpacityText);
    m_roundText = new QLabel(this);
    setControlNumber(m_roundText, kRoundText);

    auto* align = new QGroupBox(QStringLiteral("Alignment"), this);
    auto* alignLayout = new QVBoxLayout(align);
    auto* group = new QButtonGroup(this);
    for (auto [number, caption, value] : {std::tuple{kCentred, "centered", int(kit::kAlignCentre)},
                                          std::tuple{kLeft, "to left", int(kit::kAlignLeft)},
                                          std::tuple{kRight, "to right", int(kit::kAlignRight)}}) {
        auto* radio = new QRadioButton(QString::fromUtf8(caption), align);
        setControlNumber(radio, number);
        // An alignment that matches none of the three leaves all buttons unchecked, and the record
        // keeps its value until one is clicked.
        radio->setChecked(settings.align == value);
        // The alignment value serves as the button's id, so the idClicked handler can store what
        // it receives without a lookup.
        group->addButton(radio, value);
        alignLayout->addWidget(radio);
    }

    auto* ok = new IconButton(kIconTick, QStringLiteral("OK"), this);
    setControlNumber(ok, kOk);
    ok->setDefault(true);
    auto* cancel = new IconButton(kIconCross, QStringLiteral("Cancel"), this);
    setControlNumber(cancel, kCancel);

    auto* grid = new QGridLayout;
    grid->addWidget(font, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Text"), this), 0, 1);
    grid->addWidget(textColour, 0, 2);
    grid->addWidget(background, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Background"), this), 1, 1);
    grid->addWidget(m_backgroundColour, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Opacity"), this), 2, 0);
    grid->addWidget(m_opacity, 2, 1);
    grid->addWidget(m_opacityText, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Round radius"), this), 3, 0);
    grid->addWidget(m_round, 3, 1);
    grid->addWidget(m_roundText, 3, 2);
    grid->addWidget(antialias, 4, 0);
    auto* side = new QVBoxLayout;
    side->addWidget(align);
    side->addStretch();
    side->addWidget(ok);
    side->addWidget(cancel);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(m_edit);
    left->addLayout(grid);
    top->addLayout(left);
    top->addLayout(side);
    setLayout(top);

    connect(font, &QPushButton::clicked, this, &TextDialog::chooseFont);
    // Passes the field itself by reference, so chooseColour() writes the new colour straight into
    // m_settings.
    connect(textColour, &QPushButton::clicked, this, [this] { chooseColour(m_settings.textColor); });
    connect(m_backgroundColour, &QPushButton::clicked, this, [this] { chooseColour(m_settings.backgroundColor); });
    // The flag is stored first because both calls read it: one enables the background controls,
    // the other picks the edit's base colour.
    connect(background, &QCheckBox::toggled, this, [this](bool on) {
        m_settings.opaque = on;
        enableBackground();
        applyLook();
    });
    connect(antialias, &QCheckBox::toggled, this, [this](bool on) { m_settings.smooth = on; });
    connect(group, &QButtonGroup::idClicked, this, [this](int value) { m_settings.align = value; });
    connect(m_opacity, &QSlider::valueChanged, this, [this](int value) {
        // The way back from percent to fraction: 75 is stored as 0.75.
        m_settings.opacity = float(value) * 0.01f;
        m_opacityText->setText(QString::asprintf("%.0f%%", double(value)));
    });
    connect(m_round, &QSlider::valueChanged, this, [this](int value) {
        // The slider ends at 50, so the value fits the byte.
        m_settings.roundRadius = uint8_t(value);
        m_roundText->setText(QString::asprintf("%d%%", value));
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The sliders got their values before the handlers were connected, so the two labels need
    // their first text here. The two calls after them likewise bring the controls and the preview
    // in line with the record.
    m_opacityText->setText(QString::asprintf("%.0f%%", double(m_opacity->value())));
    m_roundText->setText(QString::asprintf("%d%%", m_round->value()));
    enableBackground();
    applyLook();
}

// The edit shows the text as it will look: its font, the text colour on the background colour.
void TextDialog::applyLook() {
    m_edit->setFont(fontOfRecord(m_settings.font));
    QPalette p = m_edit->palette();
    p.setColor(QPalette::Text, colourOfColorref(m_settings.textColor));
    // Without a background the edit is painted black; the stored background colour is kept and
    // comes back when the box is checked again.
    p.setColor(QPalette::Base, m_settings.opaque ? colourOfColorref(m_settings.backgroundColor) : QColor(Qt::black));
    m_edit->setPalette(p);
    // The button shows the stored colour even while the background is off.
    m_backgroundColour->setFaceColour(colourOfColorref(m_settings.backgroundColor));
    if (auto* text = controlOf<IconButton>(*this, kTextColour)) text->setFaceColour(colourOfColorref(m_settings.textColor));
}

// These five controls matter only for a text with a background, so they follow that flag. Their
// values stay in the record while they are disabled.
void TextDialog::enableBackground() {
    for (QWidget* w : std::initializer_list<QWidget*>{m_backgroundColour, m_opacity, m_round, m_opacityText, m_roundText})
        w->setEnabled(m_settings.opaque);
}

// Opens on the current font; Cancel leaves the record and the preview alone.
void TextDialog::chooseFont() {
    QFontDialog dialog(fontOfRecord(m_settings.font), this);
    if (runDialog(dialog) != QDialog::Accepted) return;
    setRecordFont(m_settings.font, dialog.currentFont());
    applyLook();
}

// `colorref` is a field of m_settings, either the text or the background colour. It has to be
// written before applyLook(), which reads the colours from the record.
void TextDialog::chooseColour(uint32_t& colorref) {
    QColorDialog dialog(colourOfColorref(colorref), this);
    if (runDialog(dialog) != QDialog::Accepted) return;
    colorref = colorrefOf(dialog.currentColor());
    applyLook();
}

// Returns the collected settings with the edit's present text in place of the one the dialog
// opened with. The dialog's own record is not changed.
kit::TextInfo TextDialog::settings() const {
    kit::TextInfo out = m_settings;
    // Longer text is cut here without a message; the loop below relies on this limit to stay
    // within the array.
    const QString text = m_edit->toPlainText().left(kMaxText);
    qsizetype i = 0;
    for (; i < text.size(); ++i) out.text[i] = text.at(i).unicode();
    // At most index 4095. Units after the zero may still be left from a longer earlier text, so
    // readers must stop at the zero.
    out.text[i] = 0;
    return out;
}

void registerTextDialogs() {
    // The handler returns true only after OK, once the new settings are stored in the
    // application's record.
    registerCommandDialog(kDialogNumber, [](DialogRequest& request) {
        TextDialog dialog(theApp()->m_textInfo, request.parent);
        if (runDialog(dialog) != QDialog::Accepted) return false;
        theApp()->m_textInfo = dialog.settings();
        return true;
    });
}

}  // namespace ravlo
