#include "app/MessageBox.h"

#include <QApplication>
#include <QMetaObject>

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
    QMessageBox box(icon, QStringLiteral("Ravlo"), text, buttons, QApplication::activeWindow());
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void postMessage(const QString& text, QMessageBox::Icon icon) {
    QMetaObject::invokeMethod(qApp, [text, icon] { showMessage(text, icon); }, Qt::QueuedConnection);
}

void setMessageHandler(MessageHandler h) { handler() = std::move(h); }

}  // namespace ravlo
