// Every command dialog is shown through runDialog, so that tests can fill it in and answer it
// offscreen as a user would. Each control's object name is its control number ("1034"), so a
// test or a screenshot script finds it with controlOf(dialog, 1034).
#pragma once

#include <QDialog>
#include <functional>
#include <utility>

namespace ravlo {

// Drives a dialog in place of the user; returns QDialog::Accepted or QDialog::Rejected.
using DialogDriver = std::function<int(QDialog& dialog)>;

// Shows the dialog modally (or hands it to the installed driver) and returns its result.
int runDialog(QDialog& dialog);
// Replaces the user (tests); an empty driver restores the modal dialogs.
void setDialogDriver(DialogDriver driver);

// Names a control by its number.
void setControlNumber(QWidget* control, int number);
// A new control named by its number.
template <class Widget, class... Args>
Widget* numbered(int number, Args&&... args) {
    auto* control = new Widget(std::forward<Args>(args)...);
    setControlNumber(control, number);
    return control;
}
// The control with that number, or null.
QWidget* controlOf(const QWidget& dialog, int number);
template <class Widget>
Widget* controlOf(const QWidget& dialog, int number) {
    return qobject_cast<Widget*>(controlOf(dialog, number));
}

}  // namespace ravlo
