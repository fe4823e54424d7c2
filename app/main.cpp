// Ravlo, the desktop program.
#include <QApplication>

#include "app/RavloApp.h"

// Sets the application and organisation names before InitInstance runs, then enters the Qt event
// loop; a failed start exits with 1 without reaching the loop.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ravlo"));
    QApplication::setOrganizationName(QStringLiteral("Ravlo"));
    QApplication::setAttribute(Qt::AA_DontShowIconsInMenus, false);
    ravlo::CRavloApp app;
    if (!app.InitInstance(QApplication::arguments())) return 1;
    return application.exec();
}
