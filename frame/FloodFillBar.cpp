/*
 * Keeps one flood-fill dialog at a time and carries its values between the parameter store and the
 * controls. toggle builds it when none exists and otherwise hides or shows it, so edits survive
 * while it is hidden. The store is read at construction and written only by readBack. The colour
 * is held in m_colour; the other values stay in their controls, which are found again by control
 * number.
 */
#include "frame/FloodFillBar.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "app/RavloApp.h"
#include "dialogs/DialogRun.h"
#include "document/core/ParameterStore.h"
#include "frame/IconButton.h"

namespace ravlo {

namespace {

constexpr const char* kOperation = "flood-fill";
enum Control { kTolerance = 1000, kOpacity = 1001, kSelect = 1002, kColour = 1030 };

// The QPointer turns null by itself when the dialog is deleted, which WA_DeleteOnClose does on
// closing. The next toggle then builds a new bar from the stored values.
QPointer<FloodFillBar>& theBar() {
    static QPointer<FloodFillBar> bar;
    return bar;
}

// The validator keeps typed numbers within 0 to 255 but still lets the field be emptied; readBack
// deals with that case.
QLineEdit* byteEdit(QWidget* parent, int number, double value) {
    auto* edit = new QLineEdit(QString::number(int(value)), parent);
    edit->setValidator(new QIntValidator(0, 255, edit));
    setControlNumber(edit, number);
    return edit;
}

}  // namespace

FloodFillBar* FloodFillBar::instance() { return theBar(); }

FloodFillBar::FloodFillBar(QWidget* parent, ParameterStore& store) : QDialog(parent) {
    setObjectName(QStringLiteral("174"));
    setWindowTitle(QStringLiteral("Flood Fill"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto* form = new QFormLayout;
    m_colourButton = new IconButton(kIconBlueBall, QStringLiteral("Fill Color"), this);
    m_colourButton->setToolTip(QStringLiteral("click to select a new color"));
    setControlNumber(m_colourButton, kColour);
    connect(m_colourButton, &QPushButton::clicked, this, &FloodFillBar::chooseColour);
    form->addRow(QStringLiteral("Fill Color"), m_colourButton);
    form->addRow(QStringLiteral("Tolerance"), byteEdit(this, kTolerance, store.value(kOperation, "tolerance")));
    form->addRow(QStringLiteral("Opacity"), byteEdit(this, kOpacity, store.value(kOperation, "opacity")));
    auto* select = new QCheckBox(QStringLiteral("select"), this);
    select->setChecked(store.value(kOperation, "select") != 0);
    setControlNumber(select, kSelect);
    form->addRow(select);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = new IconButton(kIconGreenBall, QStringLiteral("OK"), this);
    auto* cancel = new IconButton(kIconRedBall, QStringLiteral("Cancel"), this);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // This sets the face of m_colourButton, so the button must exist by now.
    setFillColour(uint32_t(store.value(kOperation, "colour")));
}

// The mask drops any alpha bits, so m_colour stays a plain 0xRRGGBB value.
void FloodFillBar::setFillColour(uint32_t rgb) {
    m_colour = rgb & 0xFFFFFF;
    m_colourButton->setFaceColour(QColor::fromRgb(QRgb(m_colour)));
}

void FloodFillBar::chooseColour() {
    QColorDialog dialog(QColor::fromRgb(QRgb(m_colour)), this);
    if (runDialog(dialog) == QDialog::Accepted) setFillColour(dialog.currentColor().rgb() & 0xFFFFFF);
}

void FloodFillBar::toggle(QWidget* mainFrame) {
    FloodFillBar* bar = theBar();
    if (!bar) {
        bar = new FloodFillBar(mainFrame, theApp()->parameters());
        theBar() = bar;
    } else if (bar->isVisible()) {
        bar->hide();
        return;
    }
    // Reached both by a newly made bar and by one that was hidden.
    bar->show();
}

void FloodFillBar::hideBar() {
    if (FloodFillBar* bar = theBar(); bar && bar->isVisible()) bar->hide();
}

bool FloodFillBar::readBack(ParameterStore& store) {
    FloodFillBar* bar = theBar();
    // No bar counts as success, and the store keeps its values.
    if (!bar) return true;
    bool ok = store.setValue(kOperation, "colour", bar->m_colour);
    // setValue stands before "&& ok" so that one bad field doesn't keep the next from being
    // stored. With an empty tolerance and an opacity of 200, the tolerance is skipped, 200 is
    // offered to the store, and the result is false.
    for (auto [number, name] : {std::pair{kTolerance, "tolerance"}, std::pair{kOpacity, "opacity"}}) {
        bool parsed = false;
        const int value = controlOf<QLineEdit>(*bar, number)->text().toInt(&parsed);
        ok = parsed && store.setValue(kOperation, name, value) && ok;
    }
    return store.setValue(kOperation, "select", controlOf<QCheckBox>(*bar, kSelect)->isChecked() ? 1 : 0) && ok;
}

}  // namespace ravlo
