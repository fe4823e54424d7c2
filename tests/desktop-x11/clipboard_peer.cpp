// A second Ravlo for the clipboard tests: starts, copies the rich test picture, says "ready"
// and keeps serving the clipboard until its standard input closes.
#include <QApplication>
#include <QClipboard>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

#include "tests/desktop/ClipboardPictures.h"
#include "tests/desktop/DesktopTestSupport.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ravlo::test::Program program;
    if (!program.start()) return 1;
    program.activeDocument()->ReplaceImage(std::make_unique<kit::Image>(ravlo::test::richPicture()));
    program.frame().onCommand(ravlo::CommandId::Copy);
    if (!QGuiApplication::clipboard()->ownsClipboard()) return 2;
    std::puts("ready");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char byte;
        if (read(STDIN_FILENO, &byte, 1) <= 0) application.quit();
    });
    return application.exec();
}
