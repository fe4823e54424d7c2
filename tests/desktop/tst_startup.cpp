// Start-up, the profile round trip, Close All, the main frame's bars and a rendered screenshot.
#include <QGuiApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include "DesktopTestSupport.h"
#include "document/core/CommandTable.h"
#include "frame/ClientBackground.h"

using namespace ravlo;
using namespace ravlo::test;

// Runs the whole program once per test, with a profile text or a command line where one is needed,
// and compares what the frame, the documents and the settings show afterwards. The profile tests
// follow a fixed order: start, change values, close the main window, and only then open the ini
// file, because closing is what writes it. Two tests also save pictures of the window and the
// menus in the current directory.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void withoutArgumentMakesOneNewDocument() {
        Program p;
        QVERIFY(p.start());
        QCOMPARE(p.app().documents().size(), 1);
        CRavloDoc* doc = p.app().documents().first();
        QCOMPARE(doc->title(), QStringLiteral("Ravlo1"));
        kit::Image* image = doc->GetImage();
        QVERIFY(image);
        QCOMPARE(int(image->width()), 320);
        QCOMPARE(int(image->height()), 240);
        QCOMPARE(int(image->bpp()), 24);
        // The last column and row of a 320 x 240 picture, so the white reaches the far corner.
        QVERIFY(image->pixelColor(319, 239) == (kit::Rgb{255, 255, 255, 255}));
        QVERIFY(!doc->IsModified());
        // Menu 129 is the one shown while a document is open; with none left the frame goes back
        // to 128, as the Close All test checks.
        QCOMPARE(p.frame().currentMenu(), 129);
        QCOMPARE(p.frame().paneText(4), QStringLiteral("(320x240x24)"));
        QVERIFY(p.messages.isEmpty());
    }

    void withImageFileOpensIt() {
        Program p;
        // RAVLO_SAMPLE must be set in the environment to the path of sample.png. When it is unset
        // the program gets an empty argument and the checks below fail.
        QVERIFY(p.start({qEnvironmentVariable("RAVLO_SAMPLE")}));
        CRavloDoc* doc = p.activeDocument();
        QVERIFY(doc);
        QCOMPARE(doc->title(), QStringLiteral("sample.png"));
        QCOMPARE(int(doc->GetImage()->width()), 640);
        QCOMPARE(p.frame().paneText(3), QStringLiteral("PNG"));
        // The range equals the picture's size in pixels, as nothing has been zoomed yet.
        QCOMPARE(viewsOf(doc).first()->scrollRangeSize(), QSize(640, 420));
    }

    void unreadableFileEndsStartUp() {
        Program p;
        // A file that cannot be read makes start return false after one message, instead of going
        // on with an empty window.
        QVERIFY(!p.start({p.dataPath(QStringLiteral("missing.png"))}));
        QCOMPARE(p.messages.size(), 1);
    }

    void profileValuesAreReadAndWrittenBack() {
        Program p(QStringLiteral("[Options]\nJpegQualityI=90\nJpegQualityF=500\n"
                                 "[TextTool]\nopacity=50\nroundradius=33\nlfFaceName=DejaVu Serif\n"
                                 "[General]\nDocType=19\nMenuStyle=0\n"));
        QVERIFY(p.start());
        // The quality is stored as two integers, the whole part and the thousandths: 90 + 500 /
        // 1000 = 90.5.
        QCOMPARE(p.app().m_fJpegQuality, 90.5f);
        // The profile holds opacity in percent, the program as a fraction: 50 becomes 0.5.
        QCOMPARE(p.app().m_textInfo.opacity, 0.5f);
        QCOMPARE(int(p.app().m_textInfo.roundRadius), 33);
        QCOMPARE(std::u16string(p.app().m_textInfo.font.faceName), std::u16string(u"DejaVu Serif"));
        // The profile has no text for the tool, so the built-in one stays.
        QCOMPARE(std::u16string(p.app().m_textInfo.text), std::u16string(u"Edit Here"));
        QCOMPARE(p.app().m_nDocType, 19);
        QCOMPARE(p.frame().menuStyle(), 0);
        QCOMPARE(p.app().m_params.value("rotate", "angle"), 12.345);
        // Splits awkwardly on purpose: the whole part is cut to 75, while the 999.6 thousandths
        // round up to 1000. Read back as a sum, 75 + 1000 / 1000 gives 76, so the rounding is not
        // lost.
        p.app().m_fJpegQuality = 75.9996f;
        QVERIFY(p.app().m_params.setValue("rotate", "angle", 30));
        p.closeMainWindow();
        // Opened only after the window has closed; before that the file still holds the text given
        // above.
        QSettings ini(p.iniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value("Options/JpegQualityI").toInt(), 75);
        QCOMPARE(ini.value("Options/JpegQualityF").toInt(), 1000);
        QCOMPARE(ini.value("TextTool/opacity").toInt(), 50);
        QCOMPARE(ini.value("TextTool/roundradius").toInt(), 33);
        // QSettings maps the [General] section of an ini file to keys without a group, so the name
        // here is DocType and not General/DocType.
        QCOMPARE(ini.value("DocType").toInt(), 19);
        QCOMPARE(ini.value("MenuStyle").toInt(), 0);
        // A value missing from the profile is not added for this setting, whereas the window
        // rectangle below is written although the profile had none.
        QVERIFY(!ini.contains("TextTool/opaque"));
        QVERIFY(ini.contains("Screen/right"));
    }

    void secondStartBeginsWithTheStartValues() {
        Program p(QStringLiteral("[TextTool]\nroundradius=40\n"));
        QVERIFY(p.start());
        QVERIFY(p.app().m_params.setValue("rotate", "angle", 45));
        p.closeMainWindow();
        // A second application object in the same process reads the profile that the first has
        // just written.
        CRavloApp again;
        QVERIFY(again.InitInstance({QStringLiteral("ravlo")}));
        // The angle of 45 is gone: command parameters last for one run only, while the text tool's
        // radius comes back from the profile.
        QCOMPARE(again.m_params.value("rotate", "angle"), 12.345);
        QCOMPARE(int(again.m_textInfo.roundRadius), 40);
    }

    void windowPlacement() {
        const QSize screen = QGuiApplication::primaryScreen()->size();
        // The rectangle is 600 wide and starts 50 pixels beyond the right edge of the screen,
        // whatever size the screen has.
        Program p(QStringLiteral("[Screen]\nleft=%1\ntop=50\nright=%2\nbottom=450\n")
                      .arg(screen.width() + 50)
                      .arg(screen.width() + 650));
        QVERIFY(p.start());
        // Moved there explicitly, so the result does not depend on where the start placed the
        // window.
        p.frame().move(screen.width() + 50, 50);
        p.closeMainWindow();
        QSettings ini(p.iniPath(), QSettings::IniFormat);
        // The stored left edge is held to 100 pixels inside the screen. On a screen 800 wide, 850
        // is saved as 700, so part of the window can be seen at the next start.
        QCOMPARE(ini.value("Screen/left").toInt(), screen.width() - 100);
        QCOMPARE(ini.value("Screen/maximized").toInt(), 0);
    }

    void closingMaximizedKeepsTheStoredRectangle() {
        Program p(QStringLiteral("[Screen]\nleft=10\ntop=20\nright=610\nbottom=420\nmaximized=1\n"));
        QVERIFY(p.start());
        QVERIFY(p.frame().isMaximized());
        p.closeMainWindow();
        QSettings ini(p.iniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value("Screen/maximized").toInt(), 1);
        // The rectangle from before maximizing is kept. Had the maximized geometry been stored,
        // restoring the window later would leave it at full size.
        QCOMPARE(ini.value("Screen/left").toInt(), 10);
        QCOMPARE(ini.value("Screen/right").toInt(), 610);
    }

    void closeAllClosesModifiedDocumentsWithoutAsking() {
        Program p;
        QVERIFY(p.start());
        p.app().OnFileNew();
        // An undo step in each document stands for an edit, so that closing has a reason to ask.
        for (CRavloDoc* doc : p.app().documents()) doc->PushUndo();
        QCOMPARE(p.app().documents().size(), 2);
        p.frame().onCommand(CommandId::CloseAll);
        // Lets queued events run, so that closing which finishes in the event loop is done before
        // the documents are counted.
        QApplication::processEvents();
        QCOMPARE(p.app().documents().size(), 0);
        QVERIFY(p.messages.isEmpty());
        QCOMPARE(p.frame().currentMenu(), 128);
    }

    void barsMenusAndFullScreen() {
        Program p;
        QVERIFY(p.start());
        CMainFrame& f = p.frame();
        // The bars are looked up by number. A QToolBar's action list holds its separators too, so
        // adding one changes these counts just as a button does.
        QCOMPARE(f.toolBar(128)->actions().size(), 36);
        QCOMPARE(f.toolBar(171)->actions().size(), 32);
        QCOMPARE(f.toolBar(178)->actions().size(), 12);
        QCOMPARE(f.toolBarArea(f.toolBar(178)), Qt::LeftToolBarArea);
        QCOMPARE(f.toolBarArea(f.toolBar(176)), Qt::BottomToolBarArea);
        // The search goes through all descendants, so a label put anywhere inside the status bar
        // changes this count.
        QCOMPARE(f.statusBar()->findChildren<QLabel*>().size(), 8);
        QCOMPARE(f.paneText(0), QStringLiteral("Ready"));
        // A command that asks its dialog first is enabled once the dialog is registered.
        f.updateCommandStates();
        QVERIFY(f.action(CommandId::Rotate));
        QVERIFY(f.action(CommandId::Rotate)->isEnabled());
        QVERIFY(f.action(CommandId::Mirror)->isEnabled());
        // Hidden by hand before full screen is entered. Leaving full screen shows this bar as
        // well: the check below expects it visible, not restored to hidden.
        f.toolBar(171)->hide();
        f.onCommand(CommandId::FullScreen);
        QVERIFY(f.isFullScreenMode());
        QVERIFY(!f.toolBar(128)->isVisible() && !f.statusBar()->isVisible() && !f.toolBar(178)->isVisible());
        f.onCommand(CommandId::FullScreen);
        QVERIFY(f.toolBar(128)->isVisible() && f.toolBar(171)->isVisible() && f.statusBar()->isVisible());
        f.onCommand(CommandId::ToolBar);
        QVERIFY(!f.toolBar(128)->isVisible());
        // The check marks are brought up to date by this call, so it must come before the action
        // is read.
        f.updateCommandStates();
        QVERIFY(!f.action(CommandId::ToolBar)->isChecked());
        f.onCommand(CommandId::MenuDefault);
        QCOMPARE(f.menuStyle(), 0);
        QVERIFY(f.action(CommandId::MenuDefault)->isChecked());
    }

    void menusInBothStyles() {
        Program p;
        QVERIFY(p.start());
        CMainFrame& f = p.frame();
        QMenu* colors = nullptr;
        // The menu is found by its text, mnemonic sign included; a changed caption leaves the
        // pointer null and stops the test at the next check.
        for (QAction* a : f.menuBar()->actions())
            if (a->text() == QStringLiteral("&Colors")) colors = a->menu();
        QVERIFY(colors);
        f.updateCommandStates();
        QVERIFY(!f.action(CommandId::Negative)->icon().isNull());  // tool-bar icons show in the menus
        // The order matters: the loop ends with style 1, and the check after it relies on that
        // style's sheet still being set before style 0 clears it.
        for (int style : {0, 1}) {
            f.setMenuStyle(style);
            // popup returns at once, unlike exec, so the open menu can be drawn and grabbed here
            // once the events have run.
            colors->popup(QPoint(0, 0));
            QApplication::processEvents();
            QImage shot = colors->grab().toImage();
            QVERIFY(!shot.isNull());
            QVERIFY(shot.save(QDir::current().filePath(QStringLiteral("ravlo-menu-style-%1.png").arg(style))));
            colors->hide();
        }
        QVERIFY(!colors->styleSheet().isEmpty());
        f.setMenuStyle(0);
        QVERIFY(colors->styleSheet().isEmpty());
    }

    void screenshotShowsTitleImageAndBars() {
        Program p;
        QVERIFY(p.start({qEnvironmentVariable("RAVLO_SAMPLE")}));
        p.frame().resize(1000, 760);
        // The new size takes effect in layout and painting only when the events have been handled,
        // so the grab waits for them.
        QApplication::processEvents();
        QImage shot = p.frame().grab().toImage();
        const QString path = QDir::current().filePath(QStringLiteral("ravlo-main-window.png"));
        QVERIFY(shot.save(path));
        QCOMPARE(p.frame().client()->subWindowList().first()->windowTitle(), QStringLiteral("sample.png"));
        // The sample's red disc is visible somewhere in the window.
        bool red = false;
        // Every fourth pixel in both directions is enough for a disc much wider than that. Both
        // loops test the flag, so the search stops at the first hit.
        for (int y = 0; y < shot.height() && !red; y += 4)
            for (int x = 0; x < shot.width() && !red; x += 4) {
                QRgb c = shot.pixel(x, y);
                // Limits instead of an exact colour, so that small differences in drawing do not
                // matter.
                red = qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 90;
            }
        QVERIFY(red);
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
