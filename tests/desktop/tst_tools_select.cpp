// The selection and mouse tools driven with synthetic mouse events: Shift rectangle, free
// hand, turning and moving the polygon, Crop and Remove Selection, the moving outline, the
// tracker, Zoom, the transparency pick and the context menu.
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include "ToolTestSupport.h"
#include "document/core/CommandTable.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

// The count m_nSelPoints says which points are valid, so only that many are copied. A closed
// outline repeats its first point at the end, which makes five points for a rectangle.
QList<QPoint> polygonOf(const CRavloDoc* doc) {
    QList<QPoint> out;
    for (int i = 0; i < doc->m_nSelPoints; ++i) out << doc->m_selPoints[size_t(i)];
    return out;
}

// The search covers the view's menus whether shown or not, so visibility is tested as well; null
// means that no context menu is open.
QMenu* shownContextMenu(CRavloView* view) {
    for (QMenu* menu : view->findChildren<QMenu*>())
        if (menu->objectName() == QLatin1String("142") && menu->isVisible()) return menu;
    return nullptr;
}

}  // namespace

// Drives the view with mouse events and checks the three places a selection lives in: the
// outline's points in the document, the mask in the image and the running outline on the screen.
// They can differ for a while, as a right drag changes the outline but not the mask, so the tests
// look at them separately. Mouse and outline points count y from the top while the image counts
// rows from the bottom, hence the height - 1 - y in the checks.
class ToolsSelectTest : public QObject {
    Q_OBJECT
private slots:
    void shiftRectangleSelectsAndCrops() {
        ToolBench b;
        QVERIFY(b.start(testPicture(200, 150)));
        const kit::Image original = b.image();
        b.command(CommandId::ToolSelect);
        QCOMPARE(b.doc->m_tool.tool(), ToolCode::Select);
        drag(b.viewport(), {10, 10}, {50, 30}, Qt::ShiftModifier);
        // The corners start at the press, go along the top edge and round, and end with the first
        // point again.
        QCOMPARE(polygonOf(b.doc), (QList<QPoint>{{10, 10}, {50, 10}, {50, 30}, {10, 30}, {10, 10}}));
        QVERIFY(b.doc->m_bRectSelection);
        QVERIFY(b.image().hasSelection());
        // Row 20 from the top is row 129 of the image.
        QVERIFY(b.image().isSelected(30, 150 - 1 - 20));
        QVERIFY(!b.image().isSelected(60, 150 - 1 - 20));
        QVERIFY(b.view->tools().antsRunning());
        // The outline is drawn over the picture, never into it.
        QVERIFY(std::memcmp(b.image().bits(), original.bits(), original.imageSize()) == 0);
        const QImage shown = b.view->grab().toImage();
        // The moving outline is made of black and white parts, and which of them covers this pixel
        // depends on the moment of the grab.
        QVERIFY(shown.pixel(30, 10) == qRgb(255, 255, 255) || shown.pixel(30, 10) == qRgb(0, 0, 0));

        const int undo = b.undoCount();
        b.command(CommandId::Crop);
        // 50 - 10 and 30 - 10: the right and bottom edges of the outline are not part of the crop.
        QCOMPARE(b.image().width(), 40u);
        QCOMPARE(b.image().height(), 20u);
        QCOMPARE(b.undoCount(), undo + 1);
        // Row 19 is the top row of the cropped image. Its first pixel must be the one that was at
        // 10, 10 from the top left of the original.
        QCOMPARE(b.image().pixelColor(0, 19, false), original.pixelColor(10, 150 - 1 - 10, false));
        // The old outline would not fit the smaller image, so Crop removes it.
        QCOMPARE(b.doc->m_nSelPoints, 0);
        b.command(CommandId::Undo);
        QCOMPARE(b.image().width(), 200u);
    }

    void clickWithoutDragRemovesTheSelection() {
        ToolBench b;
        QVERIFY(b.start(testPicture(200, 150)));
        b.command(CommandId::ToolSelect);
        drag(b.viewport(), {10, 10}, {60, 40}, Qt::ShiftModifier);
        QVERIFY(b.image().hasSelection());
        // A left click without a drag clears all three: mask, outline points and the running
        // outline.
        click(b.viewport(), {100, 100});
        QVERIFY(!b.image().hasSelection());
        QCOMPARE(b.doc->m_nSelPoints, 0);
        QVERIFY(!b.view->tools().antsRunning());
        // Remove Selection on a fresh selection empties the polygon and the mask.
        drag(b.viewport(), {10, 10}, {60, 40}, Qt::ShiftModifier);
        // The command's enabled state follows the new selection only after this refresh.
        b.program.frame().updateCommandStates();
        QVERIFY(b.program.frame().action(CommandId::RemoveSelection)->isEnabled());
        b.command(CommandId::RemoveSelection);
        QVERIFY(!b.image().hasSelection());
        QCOMPARE(b.doc->m_nSelPoints, 0);
        QVERIFY(!b.view->tools().antsRunning());
    }

    void freeHandPolygonIsClosedAndCtrlRightDragMovesOnlyTheOutline() {
        ToolBench b;
        QVERIFY(b.start(testPicture(200, 150)));
        b.command(CommandId::ToolSelect);
        QWidget* vp = b.viewport();
        sendMouse(vp, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
        // The first move repeats the press point and the release repeats the last move, yet the
        // outline below has only the four corners and the closing point: repeated points are
        // dropped.
        for (QPoint p : {QPoint(20, 20), QPoint(80, 20), QPoint(80, 80), QPoint(20, 80)})
            sendMouse(vp, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
        sendMouse(vp, QEvent::MouseButtonRelease, {20, 80}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(polygonOf(b.doc), (QList<QPoint>{{20, 20}, {80, 20}, {80, 80}, {20, 80}, {20, 20}}));
        QVERIFY(!b.doc->m_bRectSelection);
        QVERIFY(b.image().isSelected(50, 150 - 1 - 50));
        // Kept for the comparison after the right drag, which must leave the mask where it is.
        const kit::Rect box = b.image().selectionBox();

        drag(vp, {50, 50}, {60, 55}, Qt::ControlModifier, Qt::RightButton, 2);
        // The drag goes 10 to the right and 5 down, so the first point moves from 20, 20 to 30,
        // 25.
        QCOMPARE(polygonOf(b.doc).first(), QPoint(30, 25));
        QCOMPARE(b.image().selectionBox(), box);  // the mask stays until the next selection drag
        QVERIFY(b.view->tools().rightDrag());
        QVERIFY(!shownContextMenu(b.view));  // a selection drag opens no menu
    }

    void quarterTurnSwapsTheCropsWidthAndHeight() {
        ToolBench b;
        QVERIFY(b.start(testPicture(200, 150)));
        b.command(CommandId::ToolSelect);
        drag(b.viewport(), {60, 60}, {100, 80}, Qt::ShiftModifier);  // 40 × 20, centre (80, 70)
        // From the right of the centre to below it: a quarter turn.
        drag(b.viewport(), {120, 70}, {80, 110}, Qt::NoModifier, Qt::RightButton, 8);
        const QList<QPoint> turned = polygonOf(b.doc);
        QCOMPARE(turned.size(), 5);
        for (const QPoint& p : turned) {
            // After the turn the rectangle reaches 10 to each side of the centre and 20 up and
            // down; one more pixel is allowed for rounding.
            QVERIFY2(std::abs(p.x() - 80) <= 11 && std::abs(p.y() - 70) <= 21, qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        }
        // A new selection mask comes only from a left drag; Crop cuts the turned rectangle.
        b.command(CommandId::Crop);
        // The 40 x 20 rectangle now stands upright, so the crop is 20 x 40, again within one
        // pixel.
        QVERIFY2(std::abs(int(b.image().width()) - 20) <= 1 && std::abs(int(b.image().height()) - 40) <= 1,
                 qPrintable(QStringLiteral("%1x%2").arg(b.image().width()).arg(b.image().height())));
    }

    void trackerBandSelectsARectangle() {
        ToolBench b;
        QVERIFY(b.start(testPicture(200, 150)));
        b.command(CommandId::ToolTracker);
        // No modifier key is needed with this tool: a drag on free ground draws the band and sets
        // the mask as well.
        drag(b.viewport(), {30, 20}, {90, 60});
        QCOMPARE(b.view->tools().tracker(), (TrackRect{30, 20, 90, 60}));
        QVERIFY(b.image().hasSelection());
        QVERIFY(b.image().isSelected(60, 150 - 1 - 40));
        QVERIFY(!b.image().isSelected(100, 150 - 1 - 40));
        // Dragging the bottom-right handle grows it; a band of no size empties it.
        drag(b.viewport(), {92, 62}, {112, 72});
        // The press is two pixels outside the corner, and the edges move by the drag's distance
        // and do not jump to the pointer: 90 + 20 = 110 and 60 + 10 = 70.
        QCOMPARE(b.view->tools().tracker(), (TrackRect{30, 20, 110, 70}));
        QVERIFY(b.image().isSelected(100, 150 - 1 - 40));
        // The point lies outside the band, so the click starts a new one of no size.
        click(b.viewport(), {150, 120});
        QVERIFY(b.view->tools().tracker().isEmpty());
    }

    void zoomToolZoomsWithoutAContextMenuUnlessAPickIsPending() {
        ToolBench b;
        QVERIFY(b.start(testPicture(200, 150)));
        b.command(CommandId::ToolZoom);
        click(b.viewport(), {10, 10});
        // QTRY_COMPARE keeps handling events until the value fits or time runs out, since the zoom
        // need not have changed when the click returns. Left goes from 1 to 1.5, right goes back.
        QTRY_COMPARE(b.doc->m_fZoom, 1.5f);
        click(b.viewport(), {10, 10}, Qt::RightButton);
        QTRY_COMPARE(b.doc->m_fZoom, 1.0f);
        QVERIFY(!shownContextMenu(b.view));

        // With "Set Transparency... (click)" pending the click picks instead of zooming.
        b.command(CommandId::SetTransparency);
        QVERIFY(b.doc->m_bPickTransparency);
        // Read after the command, so that only the pick itself adds a step.
        const int undo = b.undoCount();
        click(b.viewport(), {5, 7});
        QApplication::processEvents();
        QCOMPARE(b.doc->m_fZoom, 1.0f);
        QVERIFY(!b.doc->m_bPickTransparency);
        QCOMPARE(b.undoCount(), undo + 1);
        // 0 marks that a transparent colour is set and -1 that there is none.
        QCOMPARE(b.image().transIndex(), 0);
        QCOMPARE(b.image().transColor(), b.image().pixelColor(5, 150 - 1 - 7, false));
        // Outside the image the pending pick is only cleared.
        b.command(CommandId::SetTransparency);
        click(b.viewport(), {400, 300});
        QVERIFY(!b.doc->m_bPickTransparency);
        QCOMPARE(b.undoCount(), undo + 1);
        // "Remove Transparency" takes the picked index away again, as one undo step.
        b.command(CommandId::RemoveTransparency);
        QCOMPARE(b.image().transIndex(), -1);
        QCOMPARE(b.undoCount(), undo + 2);
        b.doc->Undo();
        QCOMPARE(b.image().transIndex(), 0);
    }

    void moveToolScrollsAndRightClickOpensTheContextMenu() {
        ToolBench b;
        // Much larger than the viewport, so there is room to scroll by the whole drag.
        QVERIFY(b.start(testPicture(1500, 1200)));
        QCOMPARE(b.doc->m_tool.tool(), ToolCode::Move);
        drag(b.viewport(), {200, 200}, {150, 120});
        // The picture follows the pointer: dragging 50 to the left and 80 up raises the scroll
        // bars by the same amounts.
        QCOMPARE(b.view->horizontalScrollBar()->value(), 50);
        QCOMPARE(b.view->verticalScrollBar()->value(), 80);
        click(b.viewport(), {20, 20}, Qt::RightButton);
        QMenu* menu = shownContextMenu(b.view);
        QVERIFY(menu);
        QStringList texts;
        for (QAction* a : menu->actions()) texts << a->text();
        QVERIFY(texts.contains(QStringLiteral("Select")));
        QVERIFY(texts.contains(QStringLiteral("Crop")));
        // The menu opened without blocking the click, so it is still up and has to be closed here.
        menu->close();
    }

    void toolCommandsAreCheckedAndDisabledWhileBusyOrEmpty() {
        ToolBench b;
        QVERIFY(b.start(testPicture(50, 40)));
        CMainFrame& f = b.program.frame();
        b.command(CommandId::ToolPencil);
        f.updateCommandStates();
        QVERIFY(f.action(CommandId::ToolPencil)->isChecked());
        QVERIFY(!f.action(CommandId::ToolMove)->isChecked());
        QVERIFY(f.action(CommandId::LineWidth1)->isChecked());
        b.command(CommandId::LineWidth5);
        f.updateCommandStates();
        QVERIFY(f.action(CommandId::LineWidth5)->isChecked());
        QVERIFY(!f.action(CommandId::LineWidth1)->isChecked());
        QCOMPARE(b.view->tools().painter().width(), 5u);
        // Switching tools leaves the kit selection alone.
        b.command(CommandId::ToolSelect);
        drag(b.viewport(), {5, 5}, {30, 30}, Qt::ShiftModifier);
        b.command(CommandId::ToolMove);
        QVERIFY(b.image().hasSelection());
        // Without an image the tools are disabled, the paint tools unchecked; the widths stay usable.
        b.command(CommandId::ToolPencil);
        // An image without pixels stands for a document that has none; the view and its painter
        // stay, and with them the width chosen above.
        b.doc->ReplaceImage(std::make_unique<kit::Image>());
        f.updateCommandStates();
        QVERIFY(!f.action(CommandId::ToolPencil)->isEnabled());
        QVERIFY(!f.action(CommandId::ToolPencil)->isChecked());
        QVERIFY(f.action(CommandId::LineWidth1)->isEnabled());
        QVERIFY(f.action(CommandId::LineWidth5)->isEnabled());
        QVERIFY(f.action(CommandId::LineWidth5)->isChecked());
    }
};

QTEST_MAIN(ToolsSelectTest)
#include "tst_tools_select.moc"
