/*
 * Moves numbers between edit fields and the parameter store for the command dialogs. A derived
 * dialog fills body(), then addPreview and finishLayout append the Preview box and the buttons, in
 * that order from top to bottom. OK leads to onOk, which has the dialog's storeFields read the
 * fields through a FieldReader and closes the dialog only when that succeeds. run() then passes
 * the operation named there on to the request.
 */
#include "dialogs/CommandForm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/MessageBox.h"
#include "dialogs/DialogRun.h"
#include "dialogs/ImagePreview.h"
#include "document/CommandDialogs.h"
#include "document/core/CommandTable.h"
#include "document/core/ParameterStore.h"

namespace ravlo {

namespace {
constexpr int kPreviewControl = 1090;
}

QString fieldText(double value) {
    // Whole numbers avoid the 'g' format, which would show 1234567 as 1.23457e+06. The limit of
    // 1e15 also keeps the cast to qint64 in range.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 6);
}

void followRatio(QLineEdit* typed, QLineEdit* other, double times, double over) {
    int value = 0;
    // Quiet, because the text may be half typed or empty at this moment and a message box would
    // interrupt the typing.
    if (!FieldReader(true).readInt(typed, value)) return;
    const QSignalBlocker quiet(other);
    // Single precision, as the image's ratio is kept: 10 / (640 / 480) gives 7.5, shown as 8.
    other->setText(QString::number(std::lround(float(value) * float(times) / float(over))));
}

bool FieldReader::fail(QLineEdit* field, const QString& text) const {
    if (m_quiet) return false;
    showMessage(text, QMessageBox::Warning);
    // A null field is allowed, for a message that belongs to no single field.
    if (field) {
        field->setFocus();
        field->selectAll();
    }
    return false;
}

// Empty text, a fraction such as 2.5 and a number too large for int are refused alike; `value`
// changes only on success.
bool FieldReader::readInt(QLineEdit* field, int& value) const {
    bool ok = false;
    const int read = field->text().trimmed().toInt(&ok);
    if (!ok) return fail(field, QStringLiteral("Please enter an integer."));
    value = read;
    return true;
}

// Both limits are allowed values. Text that does not parse gets the same message as a number out
// of range.
bool FieldReader::readInt(QLineEdit* field, int minimum, int maximum, int& value) const {
    int read = 0;
    bool ok = false;
    read = field->text().trimmed().toInt(&ok);
    if (!ok || read < minimum || read > maximum)
        return fail(field, QStringLiteral("Please enter an integer between %1 and %2.").arg(minimum).arg(maximum));
    value = read;
    return true;
}

bool FieldReader::readDouble(QLineEdit* field, double& value) const {
    bool ok = false;
    const double read = field->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(read)) return fail(field, QStringLiteral("Please enter a number."));
    value = read;
    return true;
}

bool FieldReader::readDouble(QLineEdit* field, double minimum, double maximum, double& value) const {
    double read = 0;
    // Text that is no number is reported by this call; the message with the limits appears only
    // for a number outside them.
    if (!readDouble(field, read)) return false;
    if (read < minimum || read > maximum)
        return fail(field, QStringLiteral("Please enter a number between %1 and %2.").arg(fieldText(minimum), fieldText(maximum)));
    value = read;
    return true;
}

CommandForm::CommandForm(const QString& title, ParameterStore& store, QWidget* parent)
    : QDialog(parent), m_store(store), m_body(new QVBoxLayout(this)) {
    setWindowTitle(title);
    // The window follows the size its layout asks for and cannot be resized by the user.
    m_body->setSizeConstraint(QLayout::SetFixedSize);
}

// Defined here, where ImagePreview is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
CommandForm::~CommandForm() = default;

void CommandForm::addPreview(CRavloDoc& document, const char* operation) {
    auto* box = new QCheckBox(tr("Preview"), this);
    setControlNumber(box, kPreviewControl);
    box->setToolTip(tr("Show the result on the image while the dialog is open; nothing changes until OK"));
    m_body->addWidget(box);
    m_preview = std::make_unique<ImagePreview>(*this, document, box, operation ? operation : "");
}

void CommandForm::finishLayout() {
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    ok->setIcon(QIcon::fromTheme(QStringLiteral("dialog-ok")));
    cancel->setIcon(QIcon::fromTheme(QStringLiteral("dialog-cancel")));
    setControlNumber(ok, 1);
    setControlNumber(cancel, 2);
    ok->setDefault(true);
    // Goes to onOk and not straight to accept, so a refused field keeps the dialog open.
    connect(ok, &QPushButton::clicked, this, &CommandForm::onOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_body->addSpacing(4);
    m_body->addWidget(buttons);
}

void CommandForm::onOk() {
    // Values go to a copy first, so a field refused half way leaves the store as it was.
    ParameterStore copy = m_store;
    // Stays empty when storeFields names nothing, which stands for the command's own operation.
    std::string operation;
    if (!storeFields(copy, operation, FieldReader(false))) return;
    m_store = std::move(copy);
    m_operation = std::move(operation);
    accept();
}

bool CommandForm::runWithPreview(DialogRequest& request, const char* operation) {
    addPreview(request.document, request.command.operation ? request.command.operation : operation);
    finishLayout();
    return run(request);
}

bool CommandForm::run(DialogRequest& request) {
    // After Cancel the request keeps the operation it came with.
    if (runDialog(*this) != QDialog::Accepted) return false;
    request.operation = m_operation;
    return true;
}

}  // namespace ravlo
