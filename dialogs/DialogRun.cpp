/*
 * Passes each dialog to an installed driver or runs it modally, and finds controls by number.
 */
#include "dialogs/DialogRun.h"

namespace ravlo {
namespace {

// A function-local static is built on first use, whatever the initialisation order.
DialogDriver& driver() {
    static DialogDriver installed;
    return installed;
}

}  // namespace

int runDialog(QDialog& dialog) {
    if (driver()) return driver()(dialog);
    return dialog.exec();
}

void setDialogDriver(DialogDriver newDriver) { driver() = std::move(newDriver); }

void setControlNumber(QWidget* control, int number) { control->setObjectName(QString::number(number)); }

QWidget* controlOf(const QWidget& dialog, int number) {
    return dialog.findChild<QWidget*>(QString::number(number));
}

}  // namespace ravlo
