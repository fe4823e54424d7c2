// What a new user meets first: saves that follow the chosen type, document windows that show the
// whole picture (no stale scroll bars, never past the workspace, never too small for their
// buttons), the zoom keys and the wheel, titles, the recent-file list and the status panes.
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "DesktopTestSupport.h"
#include "document/RavloEvents.h"
#include "app/FileDialogZ.h"
#include "app/Settings.h"
#include "frame/ChildFrame.h"
#include "frame/MenuStyle.h"
#include "kit/codecs/FileTypes.h"
#include "tests/TestUtil.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

// Ask again after opening a file, because the new window's view becomes the active one. A kept
// pointer is used below just while the same document is worked on.
CRavloView* activeView(Program& p) { return p.frame().activeView(); }

// Null if the view's parent isn't an MDI subwindow; checkFrameShowsThePicture tests for that
// before using the result.
QMdiSubWindow* frameOf(CRavloView* view) { return qobject_cast<QMdiSubWindow*>(view->parentWidget()); }

// The picture is all in sight, or the frame ends inside the workspace with bars to scroll by.
void checkFrameShowsThePicture(CRavloView* view, const char* what) {
    // A failing QVERIFY2 returns from this helper alone: the test is marked as failed but its
    // caller carries on. The text in what tells which of the several calls it was.
    QMdiSubWindow* child = frameOf(view);
    QVERIFY2(child, what);
    const QRect area = child->mdiArea()->viewport()->rect();
    // A subwindow's geometry is relative to the MDI area's viewport, so it can be compared
    // directly with that viewport's rect.
    QVERIFY2(area.contains(child->geometry()), qPrintable(QStringLiteral("%1: frame %2,%3 %4x%5 past %6x%7")
                                                              .arg(what)
                                                              .arg(child->x())
                                                              .arg(child->y())
                                                              .arg(child->width())
                                                              .arg(child->height())
                                                              .arg(area.width())
                                                              .arg(area.height())));
    // The range is the picture's size at the current zoom; shown is what is left of the frame
    // inside its borders and scroll bars.
    const QSize range = view->scrollRangeSize();
    const QSize shown = view->viewport()->size();
    const bool horizontal = view->horizontalScrollBar()->isVisible();
    const bool vertical = view->verticalScrollBar()->isVisible();
    // Equality catches both faults: a bar that is missing and a bar that is not needed. For a
    // 500x450 picture in a 500x450 viewport, 500 > 500 is false, so a visible horizontal bar
    // fails.
    QVERIFY2(horizontal == (range.width() > shown.width()), what);
    QVERIFY2(vertical == (range.height() > shown.height()), what);
    if (!horizontal && !vertical) QVERIFY2(shown.width() >= range.width() && shown.height() >= range.height(), what);
}

// Writes a BMP of exactly the given size into the program's data folder and returns its path,
// ready for OpenDocumentFile.
QString fileOf(Program& p, const QString& name, int width, int height) {
    const QString path = p.dataPath(name);
    writeImage(path, testPicture(width, height), kit::kTypeBmp);
    return path;
}

}  // namespace

// Each test starts its own Program and drives it through frame commands, key and wheel events or
// opened files. Commands that work on the picture are followed by waitIdle and most layout changes
// by processEvents, because sizes and scroll bars are measured right afterwards.
class WindowsTest : public QObject {
    Q_OBJECT
private slots:
    void saveAsTakesTheChosenFiltersType() {
        Program p;
        QVERIFY(p.start());
        // A name without an extension takes the first one of the chosen filter, so "newjpg" gets
        // .jpg and not .jpeg. A typed extension wins over the filter: keep.tif stays as it is
        // under PNG.
        const struct {
            const char* filter;
            const char* typed;
            const char* written;
        } cases[] = {{"BMP files (*.bmp)", "out", "out.bmp"}, {"JPG files (*.jpg *.jpeg)", "newjpg", "newjpg.jpg"},
                     {"PNG files (*.png)", "keep.tif", "keep.tif"}};
        for (const auto& c : cases) {
            // The type passed in is PNG for all three cases, so .bmp and .jpg can only come from
            // the filter chosen below.
            CFileDialogZ dialog(false, QString(), kit::kTypePng);
            dialog.setDirectory(p.dataPath(QString()));
            dialog.selectNameFilter(QString::fromLatin1(c.filter));
            // Selecting a filter from code isn't a user's choice and QFileDialog needn't signal
            // it, so the test emits the signal itself, before the name is entered.
            emit dialog.filterSelected(QString::fromLatin1(c.filter));
            dialog.selectFile(QString::fromLatin1(c.typed));
            // QFileDialog makes accept protected while QDialog has it public. The cast allows the
            // call, and being virtual it still runs the dialog's own version.
            static_cast<QDialog&>(dialog).accept();
            // value(0) yields an empty string if nothing was selected, so the test fails instead
            // of reading past the list.
            QCOMPARE(QFileInfo(dialog.selectedFiles().value(0)).fileName(), QString::fromLatin1(c.written));
        }
        // An extension Ravlo cannot write is said, not ignored; nothing is written.
        CRavloDoc* doc = p.activeDocument();
        // Emptied so that the count below is of this save's messages alone.
        p.messages.clear();
        const QString odd = p.dataPath(QStringLiteral("picture.xyz"));
        QVERIFY(!doc->OnSaveDocument(odd));
        QCOMPARE(p.messages.size(), 1);
        QVERIFY(p.messages[0].text.contains(QStringLiteral(".xyz")));
        QVERIFY(!QFile::exists(odd));
        // A grey picture saved as .pgm is a grey map; a colour one is written as a pixmap, and said so.
        const QString grey = p.dataPath(QStringLiteral("grey.pgm"));
        doc->ReplaceImage(std::make_unique<kit::Image>(testutil::makeGreyImage(8, 6)));
        p.messages.clear();
        QVERIFY(doc->OnSaveDocument(grey));
        QFile greyFile(grey);
        QVERIFY(greyFile.open(QIODevice::ReadOnly));
        // P5 is the signature of a binary grey map; a binary colour pixmap starts with P6.
        QCOMPARE(greyFile.read(2), QByteArray("P5"));
        QVERIFY(p.messages.isEmpty());
        doc->ReplaceImage(std::make_unique<kit::Image>(testPicture(8, 6)));
        QVERIFY(doc->OnSaveDocument(p.dataPath(QStringLiteral("colour.pgm"))));
        // The list was empty after the grey save, so this one message belongs to the colour save,
        // which still succeeds.
        QCOMPARE(p.messages.size(), 1);
        QVERIFY(p.messages[0].text.contains(QStringLiteral("PPM")));
    }

    void framesHugThePictureWithoutStaleScrollBars() {
        Program p;
        QVERIFY(p.start());
        QApplication::processEvents();
        checkFrameShowsThePicture(activeView(p), "blank image at start-up");
        QVERIFY(p.app().OpenDocumentFile(fileOf(p, QStringLiteral("photo.bmp"), 500, 450)));
        QApplication::processEvents();
        CRavloView* view = activeView(p);
        checkFrameShowsThePicture(view, "500x450");
        // From zoom 1 the steps are 1.5, 2 and 4, taking the picture to 750x675, 1000x900 and
        // 2000x1800. The frame has to grow with it and then stop at the workspace with bars.
        for (int i = 0; i < 3; ++i) {
            p.frame().onCommand(CommandId::ZoomIn);
            QApplication::processEvents();
            checkFrameShowsThePicture(view, "zoomed in");
        }
        p.frame().onCommand(CommandId::ZoomNormal);
        // Turns 500x450 into 450x500, so the frame has to change its shape as well. The result is
        // measured after waitIdle, when the rotated picture is in place.
        p.frame().onCommand(CommandId::RotateLeft);
        waitIdle(p.activeDocument());
        checkFrameShowsThePicture(view, "after Rotate Left");
        // A picture that fits gets no bars at all.
        QVERIFY(p.app().OpenDocumentFile(fileOf(p, QStringLiteral("hopper.bmp"), 128, 128)));
        QApplication::processEvents();
        checkFrameShowsThePicture(activeView(p), "128x128");
        // The helper also accepts a frame too small for its picture as long as it has bars; these
        // two lines demand that 128x128 fits outright.
        QVERIFY(!activeView(p)->horizontalScrollBar()->isVisible());
        QVERIFY(!activeView(p)->verticalScrollBar()->isVisible());
    }

    void largeAndTinyImagesGetUsableFrames() {
        Program p;
        QVERIFY(p.start());
        QVERIFY(p.app().OpenDocumentFile(fileOf(p, QStringLiteral("large.bmp"), 3000, 2400)));
        QApplication::processEvents();
        checkFrameShowsThePicture(activeView(p), "3000x2400");
        QVERIFY(activeView(p)->verticalScrollBar()->isVisible());
        // Negative keeps the size, so the frame and its bars must be just as right after the
        // command as before it.
        p.frame().onCommand(CommandId::Negative);
        waitIdle(p.activeDocument());
        checkFrameShowsThePicture(activeView(p), "3000x2400 after a command");

        QVERIFY(p.app().OpenDocumentFile(fileOf(p, QStringLiteral("tiny.bmp"), 10, 10)));
        QApplication::processEvents();
        QMdiSubWindow* tiny = frameOf(activeView(p));
        // A frame cut to 10x10 would have no room for its title bar buttons; the minimum size hint
        // is the lower limit, and the viewport may then be larger than the picture.
        QVERIFY(tiny->width() >= tiny->minimumSizeHint().width());
        QVERIFY(tiny->height() >= tiny->minimumSizeHint().height());
        checkFrameShowsThePicture(activeView(p), "10x10");
    }

    void zoomKeysWheelAndFit() {
        Program p;
        QVERIFY(p.start());
        CRavloDoc* doc = p.activeDocument();
        CRavloView* view = activeView(p);
        p.frame().activateWindow();
        view->setFocus();
        // The rows are one sequence, each starting from the zoom the row before it left: 1, 1.5,
        // 2, 1.5, 1, 1.5, 1. Adding or moving a row changes what the later ones should expect.
        const struct {
            int key;
            Qt::KeyboardModifiers modifiers;
            float zoom;
        } keys[] = {{Qt::Key_Plus, Qt::NoModifier, 1.5f},  {Qt::Key_Plus, Qt::KeypadModifier, 2.0f},
                    {Qt::Key_Minus, Qt::NoModifier, 1.5f}, {Qt::Key_Minus, Qt::KeypadModifier, 1.0f},
                    {Qt::Key_Equal, Qt::NoModifier, 1.5f}, {Qt::Key_Slash, Qt::NoModifier, 1.0f}};
        for (const auto& k : keys) {
            QTest::keyClick(view, Qt::Key(k.key), k.modifiers);
            QApplication::processEvents();
            QCOMPARE(doc->m_fZoom, k.zoom);
        }
        // Ctrl and the wheel zoom about the pointer: the pixel under it stays under it.
        doc->ReplaceImage(std::make_unique<kit::Image>(testPicture(3000, 2400)));
        doc->UpdateAllViews(kNewImageHint);
        QApplication::processEvents();
        view->horizontalScrollBar()->setValue(700);
        view->verticalScrollBar()->setValue(500);
        const QPoint at(40, 30);
        // At zoom 1 the pointer is over column 40 + 700 = 740. To keep it there at 1.5, the
        // horizontal bar has to move to about 740 * 1.5 - 40 = 1070.
        const QPoint before = view->toImage(at);
        // An angle delta of 120 is one notch of a common wheel, turned away from the user. The
        // event goes to the viewport, which is where a scroll area receives its wheel events.
        QWheelEvent up(QPointF(at), view->viewport()->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &up);
        QCOMPARE(doc->m_fZoom, 1.5f);
        // One pixel of difference is allowed for rounding between view and image coordinates.
        QVERIFY((view->toImage(at) - before).manhattanLength() <= 1);
        // Fit to window shows all of a picture larger than the workspace.
        p.frame().onCommand(CommandId::FitToWindow);
        QApplication::processEvents();
        // A zoom below 1 shows that the picture was really shrunk; without it, hidden bars alone
        // would prove little.
        QVERIFY(doc->m_fZoom < 1.0f);
        QVERIFY(!view->horizontalScrollBar()->isVisible() && !view->verticalScrollBar()->isVisible());
        checkFrameShowsThePicture(view, "fitted");
    }

    void titlesRecentFilesAndPanes() {
        Program p;
        QVERIFY(p.start());
        QVERIFY(p.frame().windowTitle().contains(p.activeDocument()->title()));
        // The File menu lists a file as soon as it is open.
        const QString path = fileOf(p, QStringLiteral("listed.bmp"), 20, 20);
        QVERIFY(p.app().OpenDocumentFile(path));
        QVERIFY(p.frame().windowTitle().contains(QStringLiteral("listed.bmp")));
        bool listed = false;
        // Looks through the entries of each top-level menu. The match is on the number of the
        // first recent-file command, so the file just opened must head the list; endsWith leaves
        // room for a number or folder before the name.
        for (QAction* menu : p.frame().menuBar()->actions())
            if (menu->menu())
                for (QAction* a : menu->menu()->actions())
                    if (a->data().toInt() == commandNumber(CommandId::RecentFile1) && a->text().endsWith(QStringLiteral("listed.bmp")))
                        listed = true;
        QVERIFY(listed);
        // Two windows on one image are numbered.
        p.frame().onCommand(CommandId::NewWindow);
        QStringList titles;
        for (QMdiSubWindow* child : p.frame().childFrames()) titles << child->windowTitle();
        // The first window must be renamed too: it was plain listed.bmp until the second one
        // opened.
        QVERIFY(titles.contains(QStringLiteral("listed.bmp:1")));
        QVERIFY(titles.contains(QStringLiteral("listed.bmp:2")));
        // A file that cannot be read leaves no blank window behind its message.
        const QString junk = p.dataPath(QStringLiteral("junk.png"));
        QFile file(junk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        // Closing flushes the text to disk before the program tries to read it as a picture.
        file.close();
        // Counted before the attempt, so a window opened and left behind by the failed load would
        // show as one too many.
        const int windows = int(p.frame().childFrames().size());
        QVERIFY(!p.app().OpenDocumentFile(junk));
        QCOMPARE(int(p.frame().childFrames().size()), windows);
        // Close All leaves no stale texts.
        p.frame().setPaneText(0, QStringLiteral("x: 1 y: 2"));
        p.frame().onCommand(CommandId::CloseAll);
        QCOMPARE(p.frame().paneText(0), QStringLiteral("Ready"));
        QVERIFY(p.frame().paneText(4).isEmpty());
        QCOMPARE(p.frame().windowTitle(), QStringLiteral("Ravlo"));
    }

    void firstStartFitsTheBarsAndTheXpStyleShowsChecks() {
        Program p;
        QVERIFY(p.start());
        QMainWindow& f = p.frame();
        QVERIFY(f.width() >= f.minimumSizeHint().width());
        const QSize room = f.screen()->availableGeometry().size();
        // At least 80 percent of the usable screen width. Multiplying first keeps the integer
        // division accurate: 1920 * 8 / 10 = 1536.
        QVERIFY(f.width() >= room.width() * 8 / 10);
        // A checked item with an icon looks different from an unchecked one in both styles.
        QAction* play = p.frame().action(CommandId::Stretch);
        // The menu bar is new for each style, but the action is shared, so its state is set anew
        // in both passes; the first pass leaves it checked.
        for (int style : {0, 1}) {
            QMenuBar bar;
            QMenu* menu = bar.addMenu(QStringLiteral("View"));
            menu->addAction(play);
            applyMenuStyle(&bar, style);
            play->setEnabled(true);
            play->setChecked(false);
            // grab renders the menu without showing it. Nothing but the check state changes
            // between the two pictures, so a difference must come from how the style draws it.
            const QImage off = menu->grab().toImage();
            play->setChecked(true);
            const QImage on = menu->grab().toImage();
            QVERIFY2(off != on, qPrintable(QStringLiteral("style %1").arg(style)));
        }
    }
};

QTEST_MAIN(WindowsTest)
#include "tst_windows.moc"
