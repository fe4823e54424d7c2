// The paint tools driven with synthetic mouse events: each shape painted for good on release
// as one undo step, previews that leave no mark, Pick, the colour pane's colour and width, and
// Flood Fill with its bar.
#include <QCheckBox>
#include <QColorDialog>
#include <QLineEdit>
#include <QTest>

#include "ToolTestSupport.h"
#include "dialogs/DialogRun.h"
#include "frame/ColorPane.h"
#include "frame/FloodFillBar.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

// Colours are 0x00BBGGRR, with red in the lowest byte.
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kWhite = 0xFFFFFF;

}  // namespace

// Each test opens a picture in a ToolBench, chooses a tool through its command and sends mouse
// events to the viewport, then reads pixels and the undo count back. At the zoom and scroll
// position of a fresh view, a viewport point and the pixel it hits have the same coordinates, so
// the tests use one set of numbers for both. The painter's colour, width and dash belong to the
// view and last across a change of tool, which several tests build on.
class ToolsPaintTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a tool, a drag and two lists of pixels: those that must have the colour and
    // those that must still be white. The second list holds the nearest misses, which show the
    // width and the ends of the shape.
    void shapesArePaintedOnReleaseAsOneUndoStep_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QList<QPoint>>("painted");
        QTest::addColumn<QList<QPoint>>("untouched");
        // Both end points belong to the line; the pixel after the end and the row two below stay
        // white.
        QTest::newRow("line") << int(CommandId::ToolLine) << QPoint(10, 10) << QPoint(60, 10)
                              << QList<QPoint>{{10, 10}, {35, 10}, {60, 10}} << QList<QPoint>{{35, 12}, {61, 10}};
        // Four pixels on, four off: 10 to 13 are painted, 14 to 17 are left out and 18 begins the
        // next dash.
        QTest::newRow("dash") << int(CommandId::ToolDash) << QPoint(10, 20) << QPoint(30, 20)
                              << QList<QPoint>{{10, 20}, {13, 20}, {18, 20}} << QList<QPoint>{{14, 20}, {17, 20}};
        // Dragged from the bottom right to the top left, so the corners have to be put in order
        // before painting.
        QTest::newRow("rectangle") << int(CommandId::ToolRectangle) << QPoint(60, 50) << QPoint(20, 30)
                                   << QList<QPoint>{{20, 30}, {60, 50}, {40, 30}, {20, 40}} << QList<QPoint>{{40, 40}};
        QTest::newRow("fill rectangle") << int(CommandId::ToolFillRectangle) << QPoint(20, 30) << QPoint(60, 50)
                                        << QList<QPoint>{{40, 40}, {20, 30}} << QList<QPoint>{{61, 40}};
        // The ellipse fills the box of the drag and touches it at the middle of each side, so the
        // box's corner at 21,21 stays white.
        QTest::newRow("ellipse") << int(CommandId::ToolEllipse) << QPoint(20, 20) << QPoint(60, 60)
                                 << QList<QPoint>{{20, 40}, {40, 20}} << QList<QPoint>{{40, 40}, {21, 21}};
        QTest::newRow("fill ellipse") << int(CommandId::ToolFillEllipse) << QPoint(20, 20) << QPoint(60, 60)
                                      << QList<QPoint>{{40, 40}, {20, 40}} << QList<QPoint>{{21, 21}};
        // The press sets the centre and the drag the radius. The offset 3, 4 gives a radius of 5,
        // so 45 and 55 lie on the circle and 44 is outside it.
        QTest::newRow("circle") << int(CommandId::ToolCircle) << QPoint(50, 50) << QPoint(53, 54)
                                << QList<QPoint>{{45, 50}, {55, 50}, {50, 45}} << QList<QPoint>{{50, 50}, {44, 50}};
        QTest::newRow("pencil") << int(CommandId::ToolPencil) << QPoint(10, 70) << QPoint(50, 90)
                                << QList<QPoint>{{10, 70}, {50, 90}} << QList<QPoint>{{10, 90}};
    }

    void shapesArePaintedOnReleaseAsOneUndoStep() {
        QFETCH(int, command);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QList<QPoint>, painted);
        QFETCH(QList<QPoint>, untouched);
        ToolBench b;
        QVERIFY(b.start(whitePicture(120, 100)));
        b.view->tools().painter().setColour(kRed);
        b.command(CommandId(command));
        // Read after the tool has been chosen, so that only the drag is counted.
        const int undo = b.undoCount();
        drag(b.viewport(), from, to);
        QCOMPARE(b.undoCount(), undo + 1);
        for (const QPoint& p : painted) QVERIFY2(b.colour(p.x(), p.y()) == kRed, qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        for (const QPoint& p : untouched) QVERIFY2(b.colour(p.x(), p.y()) == kWhite, qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        QCOMPARE(b.doc->m_tool.phase(), 0);  // the tool is reset for the next shape
        // A single Undo must bring back every painted pixel, which shows that the shape was one
        // step and not several.
        b.command(CommandId::Undo);
        for (const QPoint& p : painted) QCOMPARE(b.colour(p.x(), p.y()), kWhite);
    }

    void thePreviewNeverLeavesMarks() {
        ToolBench b;
        QVERIFY(b.start(testPicture(120, 100)));
        const kit::Image original = b.image();
        b.view->tools().painter().setColour(kRed);
        b.command(CommandId::ToolFillEllipse);
        QWidget* vp = b.viewport();
        sendMouse(vp, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
        // The pixel 25, 30 checked below lies inside all three ellipses. For the last one, the box
        // 10, 10 to 30, 60 has its centre at 20, 35 and radii 10 and 25, and 0.25 + 0.04 is below
        // 1.
        for (QPoint p : {QPoint(40, 40), QPoint(90, 70), QPoint(30, 60)}) {
            // A move has no button of its own, but the left one is reported as held; without that
            // it would be no drag.
            sendMouse(vp, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
            const QImage shown = b.view->grab().toImage();
            QCOMPARE(shown.pixel(25, 30), qRgb(255, 0, 0));  // the preview is on screen ...
            QVERIFY(std::memcmp(b.image().bits(), original.bits(), original.imageSize()) == 0);  // ... not in the image
        }
        QCOMPARE(b.undoCount(), 0);
        sendMouse(vp, QEvent::MouseButtonRelease, {30, 60}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(b.undoCount(), 1);
        // The centre of the final ellipse, now painted in the image itself.
        QCOMPARE(b.colour(20, 35), kRed);
    }

    void aClickWithoutADragDrawsNothing() {
        ToolBench b;
        QVERIFY(b.start(whitePicture(80, 60)));
        for (CommandId id : {CommandId::ToolLine, CommandId::ToolRectangle, CommandId::ToolPencil}) {
            b.command(id);
            // Press and release fall on the same point. None of the three tools may paint a dot or
            // push an undo step.
            click(b.viewport(), {30, 30});
        }
        QCOMPARE(b.undoCount(), 0);
        QCOMPARE(b.colour(30, 30), kWhite);
    }

    void widthFiveAndDashApplyToTheShapes() {
        ToolBench b;
        QVERIFY(b.start(whitePicture(120, 100)));
        b.view->tools().painter().setColour(0);
        b.command(CommandId::LineWidth5);
        b.command(CommandId::ToolRectangle);
        // The frame grows inwards from the drag's edge: with width 5 it covers columns 10 to 14,
        // and 15 is the first white one.
        drag(b.viewport(), {10, 10}, {29, 29});
        QCOMPARE(b.colour(14, 20), 0u);  // five pixels of frame inside the rectangle
        QCOMPARE(b.colour(15, 20), kWhite);
        b.command(CommandId::LineWidth1);
        b.command(CommandId::ToolDash);  // dashed from now on, also for rectangles
        b.command(CommandId::ToolRectangle);
        drag(b.viewport(), {40, 40}, {70, 60});
        // The dashes start at the corner: 40 to 43 are black and 44 is the first pixel of the gap.
        QCOMPARE(b.colour(43, 40), 0u);
        QCOMPARE(b.colour(44, 40), kWhite);
        b.command(CommandId::ToolLine);  // Line makes it solid again
        drag(b.viewport(), {40, 80}, {70, 80});
        // The fifth pixel from the start would be a gap if the line were still dashed.
        QCOMPARE(b.colour(44, 80), 0u);
    }

    void pickFromThePencilSetsTheColourAndReturns() {
        ToolBench b;
        QVERIFY(b.start(testPicture(120, 100)));
        ColorPane* pane = b.program.frame().colorPane();
        QVERIFY(pane);
        // Pencil is chosen before Pick because Pick goes back to the tool that was active before
        // it.
        b.command(CommandId::ToolPencil);
        b.command(CommandId::ToolPick);
        QCOMPARE(b.doc->m_tool.tool(), ToolCode::Pick);
        click(b.viewport(), {33, 44});
        QCOMPARE(b.doc->m_tool.tool(), ToolCode::Pencil);
        // The picked colour reaches the painter, which draws with it, and the pane, which shows
        // it.
        QCOMPARE(b.view->tools().painter().colour(), b.colour(33, 44));
        QCOMPARE(pane->colour(), b.colour(33, 44));
        // Outside the image nothing is picked and Pick stays.
        b.command(CommandId::ToolPick);
        click(b.viewport(), {400, 400});
        QCOMPARE(b.doc->m_tool.tool(), ToolCode::Pick);
    }

    void floodFillUsesTheBarsValues() {
        ToolBench b;
        kit::Image picture = whitePicture(100, 80);
        // The wall runs over the full height, so a fill on one side cannot get round it.
        for (int y = 0; y < 80; ++y) picture.setPixelColor(50, y, kit::Rgb{0, 0, 0, 0});  // a black wall at x = 50
        QVERIFY(b.start(std::move(picture)));
        b.command(CommandId::ToolFloodFill);
        FloodFillBar* bar = FloodFillBar::instance();
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->objectName(), QStringLiteral("174"));
        // Any dialog is accepted, but a colour is set only if it is the colour dialog.
        setDialogDriver([](QDialog& dialog) {
            auto* colours = qobject_cast<QColorDialog*>(&dialog);
            if (colours) colours->setCurrentColor(QColor(0, 0, 255));
            return int(QDialog::Accepted);
        });
        // The click opens the colour dialog, which the driver answers before the call returns.
        QTest::mouseClick(controlOf<QWidget>(*bar, 1030), Qt::LeftButton);
        setDialogDriver({});
        // The bar keeps its colour as 0x00RRGGBB, the reverse of the painter's order, so blue is
        // 0x0000FF here and 0xFF0000 in the picture below.
        QCOMPARE(bar->fillColour(), 0x0000FFu);
        controlOf<QLineEdit>(*bar, 1000)->setText(QStringLiteral("10"));
        // Right of the wall, so a fill that started anywhere but the click would show.
        click(b.viewport(), {70, 20});
        QCOMPARE(b.undoCount(), 1);
        QCOMPARE(b.colour(70, 20), 0xFF0000u);  // blue as 0x00BBGGRR
        QCOMPARE(b.colour(20, 20), kWhite);     // beyond the wall
        // The tolerance typed in the bar has been stored with the program's parameters by the
        // click.
        QCOMPARE(b.program.app().parameters().value("flood-fill", "tolerance"), 10.0);
        // Another tool hides the bar.
        b.command(CommandId::ToolMove);
        QVERIFY(!bar->isVisible());
    }
};

QTEST_MAIN(ToolsPaintTest)
#include "tst_tools_paint.moc"
