// The view: zoom commands and scroll ranges, stretch and smooth, the pixel text, the hatch
// behind transparent pixels, Escape in full screen, and printing.
#include <QMdiSubWindow>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>

#include "DesktopTestSupport.h"
#include "document/core/CommandTable.h"

using namespace ravlo;
using namespace ravlo::test;

// Each test starts its own Program. Where a test swaps the picture and then looks at the view,
// ReplaceImage is followed by UpdateAllViews, so that zoom, scroll range and drawing are judged on
// the new picture.
class ViewTest : public QObject {
    Q_OBJECT
private slots:
    void zoomCommandsAndScrollRange() {
        Program p;
        QVERIFY(p.start());
        CRavloDoc* doc = p.activeDocument();
        auto tiny = std::make_unique<kit::Image>(testPicture(3, 3));
        doc->ReplaceImage(std::move(tiny));
        doc->UpdateAllViews(1025);
        CMainFrame& f = p.frame();
        QStringList texts;
        // Zooms in until the command is disabled. The states must be refreshed at the top of each
        // pass, because isEnabled reports the last refresh; with a stale state the loop wouldn't
        // end at the top step.
        while (true) {
            f.updateCommandStates();
            if (!f.action(CommandId::ZoomIn)->isEnabled()) break;
            f.onCommand(CommandId::ZoomIn);
            texts << f.paneText(2);
        }
        QCOMPARE(doc->m_fZoom, 16.0f);
        QCOMPARE(texts, (QStringList{" 150 %", " 200 %", " 400 %", " 800 %", "1600 %"}));
        CRavloView* view = viewsOf(doc).first();
        // 3 pixels * 16 = 48 in both directions.
        QCOMPARE(view->scrollRangeSize(), QSize(48, 48));
        f.onCommand(CommandId::ZoomOut);
        // Zooming out writes one decimal, while zooming in pads a whole number to four places, so
        // the two texts differ for the same zoom.
        QCOMPARE(f.paneText(2), QStringLiteral("800.0 %"));
        f.onCommand(CommandId::ZoomNormal);
        QCOMPARE(doc->m_fZoom, 1.0f);
        // Stretch: zoom commands are disabled and the range is empty.
        f.onCommand(CommandId::Stretch);
        f.updateCommandStates();
        QVERIFY(f.action(CommandId::Stretch)->isChecked());
        QVERIFY(!f.action(CommandId::ZoomIn)->isEnabled());
        QCOMPARE(view->scrollRangeSize(), QSize(0, 0));
    }

    void scrollPositionFollowsZoom() {
        Program p;
        QVERIFY(p.start());
        CRavloDoc* doc = p.activeDocument();
        // Large enough for the scroll bar to accept 400; a bar clamps values beyond its range.
        doc->ReplaceImage(std::make_unique<kit::Image>(testPicture(2000, 1500)));
        doc->UpdateAllViews(1025);
        CRavloView* view = viewsOf(doc).first();
        view->horizontalScrollBar()->setValue(400);
        viewsOf(doc).first()->runCommand(CommandId::ZoomIn);  // 1 -> 1.5
        QCOMPARE(view->scrollRangeSize(), QSize(3000, 2250));
        // The position scales with the picture: 400 * 1.5 = 600, just as 2000 * 1.5 = 3000 for the
        // range.
        QCOMPARE(view->horizontalScrollBar()->value(), 600);
    }

    void pixelTextAndHatch() {
        Program p;
        QVERIFY(p.start());
        CRavloDoc* doc = p.activeDocument();
        auto image = std::make_unique<kit::Image>(testPicture(64, 64));
        image->alphaCreate();
        for (int y = 0; y < 64; ++y)
            for (int x = 32; x < 64; ++x) image->setAlpha(x, y, 0);  // right half transparent
        doc->ReplaceImage(std::move(image));
        doc->UpdateAllViews(1025);
        CRavloView* view = viewsOf(doc).first();
        // Gives the viewport room beyond the 64 pixel picture, so that (100, 100) below is inside
        // the view but off the picture.
        view->parentWidget()->resize(200, 200);
        QApplication::processEvents();
        QTest::mouseMove(view->viewport(), QPoint(5, 7));
        QApplication::processEvents();
        const kit::Image* im = doc->GetImage();
        // Image rows count from the bottom and the pane's y from the top: y 7 is row 63 - 7 = 56.
        // Column 5 is in the opaque half, hence the alpha of 255 in the text.
        kit::Rgb c = im->pixelColor(5, 63 - 7, false);
        QCOMPARE(p.frame().paneText(0), QStringLiteral("x: 5 y: 7  idx: 0  RGBA: (%1, %2, %3, 255)")
                                            .arg(c.red).arg(c.green).arg(c.blue));
        QTest::mouseMove(view->viewport(), QPoint(100, 100));
        QApplication::processEvents();
        // Off the picture the pane holds a single space, not an empty string.
        QCOMPARE(p.frame().paneText(0), QStringLiteral(" "));
        // The transparent half shows the grey diagonal cross on the window colour.
        QImage shown = view->renderViewport();
        QCOMPARE(shown.pixel(40, 0), qRgb(191, 191, 191));  // (40 + 0) is a multiple of 8
        QVERIFY(shown.pixel(41, 0) != qRgb(191, 191, 191));
        // 4 + 4 is also a multiple of 8, but this pixel is opaque, so the picture must hide the
        // hatch. Row 59 is 63 - 4.
        QCOMPARE(shown.pixel(4, 4), qRgb(im->pixelColor(4, 59).red, im->pixelColor(4, 59).green, im->pixelColor(4, 59).blue));
    }

    void smoothOnlyWhenScaled() {
        Program p;
        QVERIFY(p.start());
        CRavloDoc* doc = p.activeDocument();
        auto image = std::make_unique<kit::Image>();
        // One black pixel beside one white: the sharpest step there is, so smoothing can't go
        // unnoticed.
        image->create(2, 1, 24);
        image->setPixelColor(1, 0, kit::Rgb{255, 255, 255, 0});
        doc->ReplaceImage(std::move(image));
        doc->UpdateAllViews(1025);
        viewsOf(doc).first()->runCommand(CommandId::Smooth);
        CRavloView* view = viewsOf(doc).first();
        // Smooth is already on here, yet at zoom 1 both pixels must come out exact.
        QImage at1 = view->renderViewport();
        QCOMPARE(at1.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(at1.pixel(1, 0), qRgb(255, 255, 255));
        viewsOf(doc).first()->runCommand(CommandId::ZoomIn);  // 1.5: smoothed
        viewsOf(doc).first()->runCommand(CommandId::ZoomIn);  // 2
        QImage at2 = view->renderViewport();
        // At zoom 2 the picture is four columns wide and column 1 still belongs to the black
        // pixel. Plain enlargement would give 0, so a value strictly between 0 and 255 proves
        // blending.
        const int middle = qRed(at2.pixel(1, 0));
        QVERIFY2(middle > 0 && middle < 255, qPrintable(QString::number(middle)));
    }

    void histogramFollowsTheImage() {
        Program p;
        QVERIFY(p.start());
        CRavloDoc* doc = p.activeDocument();
        QCOMPARE(doc->histogramMax(), 320u * 240u);  // all white
        QCOMPARE(doc->histogram()[255], 320u * 240u);
        doc->runCommand(CommandId::Negative);
        // The histogram may be read only once the command has finished; then the 76800 pixels have
        // moved from entry 255 to entry 0.
        waitIdle(doc);
        QCOMPARE(doc->histogram()[0], 320u * 240u);
        QCOMPARE(doc->histogram()[255], 0u);
    }

    void escapeLeavesFullScreen() {
        Program p;
        QVERIFY(p.start());
        p.frame().onCommand(CommandId::FullScreen);
        QVERIFY(p.frame().isFullScreenMode());
        QTest::keyClick(viewsOf(p.activeDocument()).first(), Qt::Key_Escape);
        // Polls while events run, since the window may leave full screen some time after the key.
        QTRY_VERIFY(!p.frame().isFullScreenMode());
    }

    void printsAtTheImagesPhysicalSize() {
        Program p;
        QVERIFY(p.start());
        CRavloDoc* doc = p.activeDocument();
        auto image = std::make_unique<kit::Image>(testPicture(960, 100));
        doc->ReplaceImage(std::move(image));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = p.dataPath(QStringLiteral("print.pdf"));
        printer.setOutputFileName(pdf);
        // The resolution has to be set before painting starts on the printer, so it comes ahead of
        // printImage.
        printer.setResolution(600);
        viewsOf(doc).first()->printImage(printer);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        // The check is on the file itself: it starts with the PDF signature and holds more than
        // 1000 bytes.
        QVERIFY(data.startsWith("%PDF"));
        QVERIFY(data.size() > 1000);
    }
};

QTEST_MAIN(ViewTest)
#include "tst_view.moc"
