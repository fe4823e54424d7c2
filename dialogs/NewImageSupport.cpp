/*
 * Gives the new-image dialogs their document lists, number fields, colour buttons and a way to run
 * catalogue operations. A list item carries a document's address, which is compared with the open
 * documents before it is used. A dialog builds its fields with these helpers and checks typed
 * numbers with readNumber in accept(); once it has closed, its values go to runNamedOperation
 * while a CommandTiming object is alive.
 */
#include "dialogs/NewImageSupport.h"

#include <QBoxLayout>
#include <QColorDialog>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include "app/MessageBox.h"
#include "app/RavloApp.h"
#include "dialogs/DialogRun.h"
#include "document/RavloDoc.h"

namespace ravlo {

void addDocuments(QComboBox* combo, bool withNone) {
    if (withNone) combo->addItem(QStringLiteral("(None)"), QVariant::fromValue<void*>(nullptr));
    if (!theApp()) return;
    // Documents without an image are left out. The address is stored as void*, the type
    // chosenDocument has to ask for.
    for (CRavloDoc* doc : theApp()->documents())
        if (doc->GetImage()) combo->addItem(doc->title(), QVariant::fromValue<void*>(doc));
}

CRavloDoc* chosenDocument(const QComboBox* combo) {
    // Null for an empty list too. The search among the open documents must come before GetImage(),
    // so that a closed document's address is not followed.
    auto* doc = static_cast<CRavloDoc*>(combo->currentData().value<void*>());
    // A document may close while the dialog is open; only the living ones count.
    return doc && theApp() && theApp()->documents().contains(doc) && doc->GetImage() ? doc : nullptr;
}

QPushButton* addOkCancel(QDialog& dialog, QBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = new QPushButton(dialog.style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"));
    auto* cancel = new QPushButton(dialog.style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"));
    setControlNumber(ok, 1);
    setControlNumber(cancel, 2);
    ok->setDefault(true);
    // accept is virtual, so a dialog's own override runs and can refuse to close.
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    return ok;
}

bool readNumber(QLineEdit* field, double minimum, double maximum, double& value) {
    bool ok = false;
    const double typed = field->text().trimmed().toDouble(&ok);
    if (ok && typed >= minimum && typed <= maximum) {
        value = typed;
        return true;
    }
    showMessage(QStringLiteral("Please enter a number between %1 and %2.").arg(minimum).arg(maximum),
                QMessageBox::Warning);
    field->setFocus();
    field->selectAll();
    return false;
}

QLineEdit* numberField(int control, double value, int width) {
    // Shows up to six significant digits: 100000 appears in full, 1234567 as 1.23457e+06.
    auto* field = new QLineEdit(QString::number(value));
    setControlNumber(field, control);
    field->setMaximumWidth(width);
    field->setAlignment(Qt::AlignRight);
    return field;
}

ColourButton::ColourButton(int control, uint32_t rgb, QWidget* parent) : QPushButton(parent), m_rgb(rgb) {
    setControlNumber(this, control);
    setMinimumWidth(60);
    setRgb(rgb);
    connect(this, &QPushButton::clicked, this, &ColourButton::choose);
}

void ColourButton::setRgb(uint32_t rgb) {
    // Drops the alpha byte that QColor::rgb() sets: 0xFF3366CC becomes 0x3366CC.
    m_rgb = rgb & 0xFFFFFF;
    QPixmap swatch(36, 14);
    swatch.fill(QColor::fromRgb(QRgb(m_rgb)));
    QPainter painter(&swatch);
    painter.setPen(palette().color(QPalette::WindowText));
    // The outline reaches one pixel past the rectangle's size, so 35 by 13 keeps it inside the 36
    // by 14 swatch.
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    setIcon(QIcon(swatch));
    setIconSize(swatch.size());
}

void ColourButton::choose() {
    QColorDialog dialog(QColor::fromRgb(QRgb(m_rgb)), window());
    if (runDialog(dialog) == QDialog::Accepted) setRgb(dialog.selectedColor().rgb());
}

bool runNamedOperation(std::string_view name, kit::OpIo& io, std::initializer_list<double> values) {
    const kit::Operation* op = kit::findOperation(name);
    if (!op) return io.image.fail("unknown operation");
    kit::OpArgs args = kit::startArgs(*op);
    size_t i = 0;
    // Surplus values are dropped. Three values for five parameters replace the first three, and
    // `given` becomes 3.
    for (double v : values)
        if (i < args.values.size()) args.values[i++] = v;
    args.given = i;
    return kit::runOperation(*op, io, args);
}

CommandTiming::CommandTiming(CRavloDoc& source) : m_source(source) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_source.BeginTiming();
}

// Qt keeps override cursors on a stack, so the one set in the constructor needs exactly one
// restore here.
CommandTiming::~CommandTiming() {
    m_source.EndTiming();
    m_source.RefreshStatusBar();
    QGuiApplication::restoreOverrideCursor();
}

}  // namespace ravlo
