/*
 * Sends messages to an installed handler or, without one, to a modal box over the active window or
 * the main frame; posted messages take the same path later.
 */
#include "app/MessageBox.h"

#include <QApplication>
#include <QMetaObject>

#include "app/RavloApp.h"
#include "frame/MainFrame.h"

namespace ravlo {
namespace {
MessageHandler& handler() {
    static MessageHandler h;
    return h;
}
}  // namespace

QMessageBox::StandardButton showMessage(const QString& text, QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons) {
    if (handler()) return handler()(text, icon, buttons);
    // Over the program's window, not in the middle of the screen.
    QWidget* parent = QApplication::activeWindow();
    if (!parent && theApp()) parent = theApp()->mainFrame();
    QMessageBox box(icon, QStringLiteral("Ravlo"), text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void postMessage(const QString& text, QMessageBox::Icon icon) {
    // Queued to the application object, so the lambda runs in that object's thread once its event
    // loop gets there; it holds its own copy of the text.
    QMetaObject::invokeMethod(qApp, [text, icon] { showMessage(text, icon); }, Qt::QueuedConnection);
}

void setMessageHandler(MessageHandler h) { handler() = std::move(h); }

}  // namespace ravlo
