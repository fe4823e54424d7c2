// The histogram panel: View > Histogram shows and hides it, the curves of a one-colour image,
// the channel toggles and the log box, and a panel without an image.
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include "DesktopTestSupport.h"
#include "dialogs/HistogramPanel.h"
#include "view/core/HistogramPlot.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

const QRgb kRed = qRgb(222, 0, 0), kGreen = qRgb(0, 222, 0), kBlue = qRgb(0, 0, 222), kGrey = qRgb(64, 64, 64);

QImage shot(HistogramPanel& panel) { return panel.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The rows of column x painted in `colour`.
QList<int> rowsOf(const QImage& image, int x, QRgb colour) {
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) == colour) rows.append(y);
    return rows;
}

bool anywhere(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour) return true;
    return false;
}

kit::Image oneColour(kit::Rgb colour) {
    kit::Image image(40, 30, 24);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) image.setPixelColor(x, y, colour);
    return image;
}

}  // namespace

class HistogramTest : public QObject {
    Q_OBJECT
private slots:
    void oneColourGivesOneSpikePerChannel() {
        Program p;
        QVERIFY(p.start());
        p.activeDocument()->ReplaceImage(std::make_unique<kit::Image>(oneColour(kit::Rgb{50, 100, 200, 0})));
        p.frame().onCommand(CommandId::Histogram);
        HistogramPanel* panel = p.frame().histogramPanel();
        QVERIFY(panel && panel->isVisible());
        p.frame().updateCommandStates();
        QVERIFY(p.frame().action(CommandId::Histogram)->isChecked());

        const QImage image = shot(*panel);
        const int bottom = panel->height();
        const int top = bottom - 10 - (bottom - 50);  // the log scale's largest count
        const int base = bottom - 10;
        // Red at 200, green at 100, blue at 50: each spike reaches the top of the plot.
        QVERIFY(rowsOf(image, kHistogramLeft + 200, kRed).contains(top));
        QVERIFY(rowsOf(image, kHistogramLeft + 100, kGreen).contains(top));
        QVERIFY(rowsOf(image, kHistogramLeft + 50, kBlue).contains(top));
        // Elsewhere the curves run along the base line, grey drawn last.
        QCOMPARE(rowsOf(image, kHistogramLeft + 20, kGrey), QList<int>{base});
        QVERIFY(rowsOf(image, kHistogramLeft + 20, kRed).isEmpty());
    }

    void togglesChooseTheCurves() {
        Program p;
        QVERIFY(p.start());
        p.activeDocument()->ReplaceImage(std::make_unique<kit::Image>(oneColour(kit::Rgb{50, 100, 200, 0})));
        p.frame().onCommand(CommandId::Histogram);
        HistogramPanel* panel = p.frame().histogramPanel();
        for (int c = 0; c < 3; ++c) panel->channelButton(c)->click();
        QImage image = shot(*panel);
        QVERIFY(!anywhere(image, kRed) && !anywhere(image, kGreen) && !anywhere(image, kBlue));
        QVERIFY(anywhere(image, kGrey));

        // Linear scale: the single grey level still reaches the top; the rest lies on the base line.
        panel->logBox()->setChecked(false);
        image = shot(*panel);
        const int bottom = panel->height();
        QCOMPARE(rowsOf(image, kHistogramLeft + 3, kGrey), QList<int>{bottom - 10});

        p.frame().onCommand(CommandId::Histogram);
        QVERIFY(!panel->isVisible());
    }

    void withoutAnImageOnlyTheGrid() {
        Program p;
        QVERIFY(p.start());
        p.frame().onCommand(CommandId::Histogram);
        p.app().OnCloseAll();
        const QImage image = shot(*p.frame().histogramPanel());
        QVERIFY(!anywhere(image, kRed) && !anywhere(image, kGrey));
    }
};

QTEST_MAIN(HistogramTest)
#include "tst_histogram.moc"
