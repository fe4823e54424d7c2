// Every message the program shows to the user goes through showMessage, so that tests can read
// the texts and choose the answers.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

namespace ravlo {

using MessageHandler = std::function<QMessageBox::StandardButton(const QString& text, QMessageBox::Icon icon,
                                                                  QMessageBox::StandardButtons buttons)>;

// Shows a message box (or asks the installed handler) and returns the button pressed.
QMessageBox::StandardButton showMessage(const QString& text, QMessageBox::Icon icon = QMessageBox::Warning,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);
// Shows the message later on the interface thread, without waiting; safe from any thread.
void postMessage(const QString& text, QMessageBox::Icon icon = QMessageBox::Warning);

// Replaces the message boxes (tests); an empty handler restores them.
void setMessageHandler(MessageHandler handler);

}  // namespace ravlo
