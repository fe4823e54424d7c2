// Capture on a real X server: the list of windows, the whole screen, a window, and a window
// partly off the screen.
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QSpinBox>
#include <QTest>

#include "app/Settings.h"
#include "app/core/ProfileValues.h"
#include "dialogs/DialogRun.h"
#include "frame/Capture.h"
#include "tests/desktop/DesktopTestSupport.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

// A plain window of one colour.
struct Target {
    explicit Target(const QString& title, QRect rect) {
        widget.setWindowTitle(title);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(200, 30, 40));
        widget.setPalette(palette);
        // Without this the widget need not paint its palette colour, and the capture would not be
        // one flat colour.
        widget.setAutoFillBackground(true);
        // Sets the area inside the window frame, so the given size is the one a capture without
        // the frame must have.
        widget.setGeometry(rect);
        widget.show();
    }
    QWidget widget;
};

// Answers the Capture dialog with the entry titled `title`; records the titles listed.
void chooseInDialog(const QString& title, QStringList* listed = nullptr) {
    // The driver answers a dialog opened later by a command, so it has to be installed before that
    // command runs. `title` is copied into it, but `listed` is only a pointer and must live until
    // the command returns.
    setDialogDriver([title, listed](QDialog& dialog) {
        auto* list = controlOf<QListWidget>(dialog, 1001);
        if (!list) return int(QDialog::Rejected);
        // The loop goes on after the match so that `listed` receives the complete list.
        for (int i = 0; i < list->count(); ++i) {
            if (listed) listed->append(list->item(i)->text());
            if (list->item(i)->text() == title) list->setCurrentRow(i);
        }
        // A missing title leaves another row current, and the dialog is then cancelled instead of
        // capturing the wrong window.
        return list->currentItem()->text() == title ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
}

// Compares the three colour channels and ignores the fourth byte.
bool allPixels(const kit::Image& image, kit::Rgb colour) {
    for (int32_t y = 0; y < int32_t(image.height()); ++y)
        for (int32_t x = 0; x < int32_t(image.width()); ++x) {
            const kit::Rgb c = image.pixelColor(x, y, false);
            if (c.red != colour.red || c.green != colour.green || c.blue != colour.blue) return false;
        }
    return true;
}

}  // namespace

// Each test that captures starts its own Program, installs a dialog driver and then runs the
// Capture command, whose result is the active document.
class CaptureTest : public QObject {
    Q_OBJECT
private slots:
    // Listing and capturing windows needs a real X server, so a run on another Qt platform stops
    // here instead of failing in each test.
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }
    // Runs after each test, even a failed one, so a driver holding references to that test's local
    // variables is not called later.
    void cleanup() { setDialogDriver({}); }

    void desktopIsTheWholeScreen() {
        Program p;
        QVERIFY(p.start());
        QStringList listed;
        chooseInDialog(QStringLiteral("Desktop"), &listed);
        p.frame().onCommand(CommandId::Capture);
        QCOMPARE(listed.value(0), QStringLiteral("Desktop"));
        CRavloDoc* doc = p.activeDocument();
        QCOMPARE(doc->title(), QStringLiteral("Captured Image 1"));
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        QCOMPARE(int(doc->GetImage()->width()), screen.width());
        QCOMPARE(int(doc->GetImage()->height()), screen.height());
    }

    // The delay chosen in the dialog is waited out, kept in the profile and offered next time.
    void delayIsKeptForTheNextCapture() {
        Program p;
        QVERIFY(p.start());
        // -1 shows that the dialog has not been seen yet.
        int offered = -1;
        setDialogDriver([&offered](QDialog& dialog) {
            auto* delay = controlOf<QSpinBox>(dialog, 1002);
            if (!delay) return int(QDialog::Rejected);
            offered = delay->value();
            delay->setValue(1);
            return int(QDialog::Accepted);
        });
        p.frame().onCommand(CommandId::Capture);
        QCOMPARE(p.activeDocument()->title(), QStringLiteral("Captured Image 1"));
        QCOMPARE(Settings::readInt(profile::kCaptureDelay), 1);
        // The same driver answers again and overwrites `offered`, so the value checked next is the
        // one the second dialog started with.
        p.frame().onCommand(CommandId::Capture);
        QCOMPARE(offered, 1);
        QCOMPARE(p.activeDocument()->title(), QStringLiteral("Captured Image 2"));
        // The delay is reset so that later captures do not wait a second.
        Settings::writeInt(profile::kCaptureDelay, 0);
    }

    void windowIsListedAndCaptured() {
        Program p;
        QVERIFY(p.start());
        Target target(QStringLiteral("Capture target"), QRect(300, 200, 160, 90));
        // Capture reads what is on the screen, so the window must be exposed before the command
        // runs.
        QVERIFY(QTest::qWaitForWindowExposed(&target.widget));
        // This window has a title but is never shown, so it must not appear among the entries.
        QWidget hidden;
        hidden.setWindowTitle(QStringLiteral("Never shown"));
        QStringList listed;
        chooseInDialog(QStringLiteral("Capture target"), &listed);
        p.frame().onCommand(CommandId::Capture);
        QVERIFY(!listed.contains(QStringLiteral("Never shown")));
        const kit::Image* image = p.activeDocument()->GetImage();
        QCOMPARE(p.activeDocument()->title(), QStringLiteral("Captured Image 1"));
        QCOMPARE(image->width(), 160u);
        QCOMPARE(image->height(), 90u);
        // The members of Rgb are given as blue, green, red and reserved, so this is the window's
        // QColor(200, 30, 40).
        QVERIFY(allPixels(*image, kit::Rgb{40, 30, 200, 0}));
    }

    // Only the part on the screen is taken; the picture starts at the screen's left edge.
    void windowPartlyOffTheScreen() {
        Program p;
        QVERIFY(p.start());
        // 70 of the 160 columns lie left of the screen, which leaves 160 - 70 = 90. The height is
        // not cut.
        Target target(QStringLiteral("Half off"), QRect(-70, 150, 160, 90));
        QVERIFY(QTest::qWaitForWindowExposed(&target.widget));
        chooseInDialog(QStringLiteral("Half off"));
        p.frame().onCommand(CommandId::Capture);
        const kit::Image* image = p.activeDocument()->GetImage();
        QCOMPARE(image->width(), 90u);
        QCOMPARE(image->height(), 90u);
        QVERIFY(allPixels(*image, kit::Rgb{40, 30, 200, 0}));
    }

    void visiblePartIsClippedToTheScreen() {
        const QRect screen(0, 0, 800, 600);
        // Cutting 10 columns and 20 rows off a 100 x 100 window leaves 90 x 80. The next case
        // keeps 800 - 750 = 50 columns and 600 - 550 = 50 rows, and the last lies wholly to the
        // right of the screen.
        QCOMPARE(visiblePart(QRect(-10, -20, 100, 100), screen), QRect(0, 0, 90, 80));
        QCOMPARE(visiblePart(QRect(750, 550, 100, 100), screen), QRect(750, 550, 50, 50));
        QVERIFY(visiblePart(QRect(900, 10, 50, 50), screen).isEmpty());
    }
};

QTEST_MAIN(CaptureTest)
#include "tst_capture.moc"
