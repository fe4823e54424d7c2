// The colour pane bound to the focused view's painter, its swatches and mouse actions, and the
// icon button of the dialogs.
#include <QColorDialog>
#include <QSignalSpy>
#include <QTest>

#include "ToolTestSupport.h"
#include "dialogs/DialogRun.h"
#include "frame/ColorPane.h"
#include "frame/IconButton.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

// Clicking the centre keeps the tests independent of the exact edges of a swatch; only
// swatchGeometry uses fixed points.
QPoint centreOf(int row, int column) { return ColorPane::swatchRect(row, column).center(); }

}  // namespace

// Sends mouse events straight to the colour pane and checks the pane, the painter of the bound
// view and the status text together. A view has to be bound first, since the pane shows and
// changes the colour of that view's painter; the tests call bindColorPane themselves and so do not
// depend on window focus. The swatches belong to the pane and stay the same when another view is
// bound. The last test covers the dialogs' button and needs no program.
class ToolsPaneTest : public QObject {
    Q_OBJECT
private slots:
    void swatchGeometry() {
        struct Case {
            QPoint at;
            bool hit;
            int row, column;
        };
        // The three misses lie left of the swatches, right of column 15 and below row 1. Their row
        // and column are only fillers and are not compared.
        const Case cases[] = {{{50, 5}, true, 0, 0},   {{63, 39}, true, 1, 0},    {{360, 10}, true, 0, 15},
                              {{30, 10}, false, 0, 0}, {{384, 10}, false, 0, 0}, {{50, 41}, false, 0, 0}};
        for (const Case& c : cases) {
            // Starting from -1, a hit that failed to set them could not pass for row 0 or column
            // 0.
            int row = -1, column = -1;
            QCOMPARE(ColorPane::swatchAt(c.at, row, column), c.hit);
            if (c.hit) {
                QCOMPARE(row, c.row);
                QCOMPARE(column, c.column);
            }
        }
    }

    void swatchesSetSwapAndEditThePaintersColour() {
        ToolBench b;
        QVERIFY(b.start(testPicture(64, 48)));
        ColorPane* pane = b.program.frame().colorPane();
        b.view->tools().bindColorPane();
        QVERIFY(pane->isBound());
        QCOMPARE(pane->colour(), 0u);  // a new view paints black
        // The click below relies on this swatch holding red in the starting palette.
        QCOMPARE(pane->swatch(1, 2), 0x0000FFu);

        click(pane, centreOf(1, 2));  // red
        QCOMPARE(b.view->tools().painter().colour(), 0x0000FFu);
        sendMouse(pane, QEvent::MouseMove, centreOf(1, 3), Qt::NoButton, Qt::NoButton);
        QCOMPARE(b.program.frame().paneText(0), QStringLiteral(" RGBA: (255, 255, 0, 0)"));
        // This point is on the square that shows the current colour and not on a swatch, so the
        // text is cleared.
        sendMouse(pane, QEvent::MouseMove, QPoint(20, 20), Qt::NoButton, Qt::NoButton);
        QCOMPARE(b.program.frame().paneText(0), QString());

        // Right click swaps; twice restores both.
        click(pane, centreOf(0, 4), Qt::RightButton);
        // The painter had red and the swatch dark green, 0x008000; after one right click they have
        // changed places.
        QCOMPARE(pane->colour(), 0x008000u);
        QCOMPARE(pane->swatch(0, 4), 0x0000FFu);
        click(pane, centreOf(0, 4), Qt::RightButton);
        QCOMPARE(pane->colour(), 0x0000FFu);
        QCOMPARE(pane->swatch(0, 4), 0x008000u);

        // A double click edits the swatch with the colour dialog.
        setDialogDriver([](QDialog& dialog) {
            qobject_cast<QColorDialog*>(&dialog)->setCurrentColor(QColor(1, 2, 3));
            return int(QDialog::Accepted);
        });
        sendMouse(pane, QEvent::MouseButtonDblClick, centreOf(0, 7), Qt::LeftButton, Qt::LeftButton);
        setDialogDriver({});
        // Red is the lowest byte, so QColor(1, 2, 3) is stored as 0x030201. The edited colour goes
        // to the swatch and also becomes the painter's.
        QCOMPARE(pane->swatch(0, 7), 0x030201u);
        QCOMPARE(b.view->tools().painter().colour(), 0x030201u);

        // The shown square is the current colour.
        const QImage shown = pane->grab().toImage();
        QCOMPARE(shown.pixel(20, 20), qRgb(1, 2, 3));
    }

    void thePaneFollowsTheFocusedViewAndGreysWithoutOne() {
        ToolBench b;
        QVERIFY(b.start(testPicture(64, 48)));
        ColorPane* pane = b.program.frame().colorPane();
        CRavloView* first = b.view;
        first->tools().bindColorPane();
        click(pane, centreOf(1, 4));  // green
        b.command(CommandId::NewWindow);
        QApplication::processEvents();
        // The new window shows the same document, and its view is the last in the document's list.
        CRavloView* second = viewsOf(b.doc).last();
        QVERIFY(second != first);
        second->tools().bindColorPane();
        QCOMPARE(pane->colour(), 0u);  // each view has its own painter
        QCOMPARE(pane->swatch(1, 4), 0x00FF00u);
        // Binding the first view again brings back its green, which the pane must take from the
        // painter and not from what it last showed.
        first->tools().bindColorPane();
        QCOMPARE(pane->colour(), 0x00FF00u);

        b.program.answers = {QMessageBox::No, QMessageBox::No};  // close without saving
        b.command(CommandId::CloseAll);
        QApplication::processEvents();
        QVERIFY(!pane->isBound());
        // With no view bound there is no painter to change, so the click must do nothing and the
        // colour stays 0.
        click(pane, centreOf(1, 6));
        QCOMPARE(pane->colour(), 0u);
        // Without a view the square is drawn in this fixed grey instead of a colour.
        QCOMPARE(pane->grab().toImage().pixel(20, 20), qRgb(90, 90, 90));
    }

    void iconButtonCountsADoubleClickAsASecondClick() {
        IconButton button(kIconGreenBall, QStringLiteral("OK"));
        button.resize(90, 28);
        button.show();
        QSignalSpy clicks(&button, &QPushButton::clicked);
        const QPoint c = button.rect().center();
        sendMouse(&button, QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
        sendMouse(&button, QEvent::MouseButtonRelease, c, Qt::LeftButton, Qt::NoButton);
        // Qt reports a double click as press, release, double click, release, without a second
        // press. The button has to treat the double click as a press, or the last release would
        // give no second click.
        sendMouse(&button, QEvent::MouseButtonDblClick, c, Qt::LeftButton, Qt::LeftButton);
        sendMouse(&button, QEvent::MouseButtonRelease, c, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(clicks.count(), 2);
        button.setFaceColour(QColor(10, 200, 30));
        // The button is 90 x 28, so this is a point near its right end at half height, where the
        // bare face must show.
        QCOMPARE(button.grab().toImage().pixel(80, 14), qRgb(10, 200, 30));
        QVERIFY(!buttonIcon(kIconTick).isNull());
        QVERIFY(buttonIcon(kIconTick).cacheKey() != buttonIcon(kIconCross).cacheKey());
    }
};

QTEST_MAIN(ToolsPaneTest)
#include "tst_tools_pane.moc"
