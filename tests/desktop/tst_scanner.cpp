// Scanning through SANE's test backend (devices test:0 and test:1, pages of a known pattern):
// Select Source, Acquire from the flatbed and from the feeder, the source dialog's settings,
// device errors, and the making of pictures from scanned frames.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QTest>
#include <cstring>

#include "DesktopTestSupport.h"
#include "dialogs/DialogRun.h"
#include "frame/ScanImage.h"
#include "frame/ScannerSession.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

// What answerSourceDialog enters in the source dialog each time it presses Scan. The defaults ask
// for one grey flatbed page of 80 x 100 mm at 50 dpi, so a test sets only the values it cares
// about.
struct ScanRequest {
    QString mode = QStringLiteral("Gray");
    QString source = QStringLiteral("Flatbed");
    int resolution = 50;
    double right = 80, bottom = 100;
    int scans = 1;  // Scan presses before Close
};

// Answers the source dialog `scans` times with the request, then closes it.
void answerSourceDialog(const ScanRequest& request, int* shown = nullptr) {
    // The counter is shared and on the heap because the driver is kept and runs long after this
    // function has returned; a captured reference to a local would dangle.
    auto presses = std::make_shared<int>(0);
    setDialogDriver([request, presses, shown](QDialog& dialog) {
        // Counts each time the dialog opens, including the last one that is only closed. The
        // pointer goes to a variable of the caller, which must outlive the driver.
        if (shown) ++*shown;
        // The comparison uses the count from before this opening. With scans = 1 the first opening
        // sees 0 and goes on to Scan, the second sees 1 and is rejected, which ends the Acquire
        // command.
        if ((*presses)++ >= request.scans) return int(QDialog::Rejected);
        auto* resolution = controlOf<QComboBox>(dialog, 1201);
        // The item is found by its data, not by its text. A resolution the device does not offer
        // gives -1, which deselects the entry instead of failing here.
        resolution->setCurrentIndex(resolution->findData(request.resolution));
        controlOf<QComboBox>(dialog, 1202)->setCurrentText(request.mode);
        controlOf<QComboBox>(dialog, 1203)->setCurrentText(request.source);
        controlOf<QDoubleSpinBox>(dialog, 1206)->setValue(request.right);
        controlOf<QDoubleSpinBox>(dialog, 1207)->setValue(request.bottom);
        return int(QDialog::Accepted);
    });
}

// Titles in the order the program keeps its documents. The document made at start-up is among
// them, so callers skip it or expect one more than the pages scanned.
QStringList documentTitles(Program& p) {
    QStringList titles;
    for (CRavloDoc* doc : p.app().documents()) titles.append(doc->title());
    return titles;
}

QString colourText(kit::Rgb c) { return QStringLiteral("%1 %2 %3").arg(c.red).arg(c.green).arg(c.blue); }

// Reads only the green channel, which is enough for grey pictures, where the three channels are
// equal. An image without pixels passes.
bool allGrey(const kit::Image& image, uint8_t level) {
    for (int32_t y = 0; y < int32_t(image.height()); ++y)
        for (int32_t x = 0; x < int32_t(image.width()); ++x)
            if (image.pixelColor(x, y, false).green != level) return false;
    return true;
}

}  // namespace

// Each test starts a Program of its own, installs a dialog driver and then issues the frame's
// command. The driver answers the dialogs while the command runs, so it has to be in place first;
// afterwards the test looks at the documents, the session and the collected messages. The last
// test needs no device and hands frames straight to pageImage.
class ScannerTest : public QObject {
    Q_OBJECT
private slots:
    // SANE looks in this directory for its configuration, so it must be set before the first test
    // touches the library. RAVLO_SOURCE_DIR has to be a string literal, as it is joined to the
    // path by the preprocessor's literal concatenation.
    void initTestCase() { qputenv("SANE_CONFIG_DIR", RAVLO_SOURCE_DIR "/tests/sane"); }
    // The driver outlives the test that set it and may refer to that test's locals, so it is
    // dropped after each one, also when a check has failed and left the function early.
    void cleanup() { setDialogDriver({}); }

    void selectSourceListsTheDevicesAndRemembersTheChoice() {
        Program p;
        QVERIFY(p.start());
        QStringList listed;
        setDialogDriver([&listed](QDialog& dialog) {
            auto* list = controlOf<QListWidget>(dialog, 1001);
            // Keeps the part before the first space, which is the device name; whatever
            // description follows it in the row is not compared.
            for (int i = 0; i < list->count(); ++i) listed.append(list->item(i)->text().section(QLatin1Char(' '), 0, 0));
            // The second row is taken so that a session which simply fell back on the first device
            // would fail the check below.
            list->setCurrentRow(1);
            return int(QDialog::Accepted);
        });
        p.frame().onCommand(CommandId::SelectSource);
        QCOMPARE(listed, (QStringList{QStringLiteral("test:0"), QStringLiteral("test:1")}));
        QCOMPARE(p.app().scanner().chosenDevice(), QStringLiteral("test:1"));
    }

    // Each Scan on the flatbed gives one page; the documents count on from the program's number.
    void flatbedScansOnePagePerScan() {
        Program p;
        QVERIFY(p.start());
        ScanRequest request;
        request.scans = 3;
        request.right = 40;
        request.bottom = 20;
        int shown = 0;
        answerSourceDialog(request, &shown);
        p.frame().onCommand(CommandId::Acquire);
        // Three openings answered with Scan and a fourth that is closed.
        QCOMPARE(shown, 4);
        const QStringList titles = documentTitles(p);
        // mid(1) skips the document made at start-up, whose title does not count among the
        // acquired ones.
        QCOMPARE(titles.mid(1), (QStringList{QStringLiteral("Acquired Image 1"), QStringLiteral("Acquired Image 2"),
                                             QStringLiteral("Acquired Image 3")}));
        const kit::Image* page = p.activeDocument()->GetImage();
        // 40 x 20 mm at 50 dpi: the backend's own rounding of 78.7 and 39.4 pixels.
        QVERIFY(std::abs(int(page->width()) - 79) <= 1);
        QVERIFY(std::abs(int(page->height()) - 39) <= 1);
        QCOMPARE(page->bpp(), 8u);
        QCOMPARE(page->xDpi(), 50);
        QVERIFY(allGrey(*page, 0));  // the backend's pattern: solid black
        QVERIFY(p.messages.isEmpty());
    }

    // The feeder is emptied in one Scan: the test backend's feeder holds ten pages.
    void feederScansEveryPage() {
        Program p;
        QVERIFY(p.start());
        ScanRequest request;
        request.source = QStringLiteral("Automatic Document Feeder");
        request.mode = QStringLiteral("Color");
        // At 25 dpi a page of 80 x 100 mm is only about 79 x 98 pixels, which keeps ten colour
        // pages small.
        request.resolution = 25;
        answerSourceDialog(request);
        p.frame().onCommand(CommandId::Acquire);
        const QStringList titles = documentTitles(p);
        // The start-up document plus ten pages, all from the single Scan that the request's
        // default allows.
        QCOMPARE(titles.size(), 11);
        QCOMPARE(titles.last(), QStringLiteral("Acquired Image 10"));
        QCOMPARE(p.activeDocument()->GetImage()->bpp(), 24u);
        QVERIFY(p.messages.isEmpty());
    }

    // What the device reports reaches the user; nothing is made of a failed page.
    void deviceErrorsAreShown() {
        const std::pair<const char*, const char*> cases[] = {{"SANE_STATUS_JAMMED", "jammed"},
                                                             {"SANE_STATUS_NO_DOCS", "out of documents"},
                                                             {"SANE_STATUS_IO_ERROR", "I/O"}};
        // A new Program for each status, so that neither messages nor the state of the session
        // carry over.
        for (auto [status, text] : cases) {
            Program p;
            QVERIFY(p.start());
            ScannerSession& session = p.app().scanner();
            QString error;
            // The option can be set only on an open device, so the session is opened here, ahead
            // of the command that will scan with it.
            QVERIFY(session.open(error));
            // This option of the test backend makes its read call return the given status, so the
            // error comes in the middle of a scan and not when the device is opened.
            QVERIFY(session.setOption("read-return-value", QString::fromLatin1(status), error));
            answerSourceDialog(ScanRequest{});
            p.frame().onCommand(CommandId::Acquire);
            // Only the start-up document is there: the failed page has left none behind.
            QCOMPARE(documentTitles(p).size(), 1);
            QCOMPARE(p.messages.size(), 1);
            QVERIFY2(p.messages.first().text.contains(QLatin1String(text)), qPrintable(p.messages.first().text));
        }

        Program p;
        QVERIFY(p.start());
        // The test configuration offers test:0 and test:1 only, as the first test checks, so
        // opening this name fails.
        p.app().scanner().chooseDevice(QStringLiteral("test:7"));
        answerSourceDialog(ScanRequest{});
        p.frame().onCommand(CommandId::Acquire);
        QCOMPARE(documentTitles(p).size(), 1);
        QCOMPARE(p.messages.size(), 1);
        QVERIFY(p.messages.first().text.contains(QLatin1String("cannot be opened")));
    }

    // Frames as scanners send them: lineart, 16-bit grey, interleaved and three-pass colour.
    void framesBecomePictures() {
        ScanFrame lineart{ScanFormat::Grey, 1, 2, 10, {0x80, 0x40, 0x00, 0xC0}};
        auto image = pageImage({lineart}, 300);
        QVERIFY(image);
        QCOMPARE(image->bpp(), 1u);
        QCOMPARE(image->height(), 2u);
        QCOMPARE(image->pixelColor(0, 1).red, uint8_t(0));    // top line, first pixel set: black
        QCOMPARE(image->pixelColor(1, 1).red, uint8_t(255));
        // Row 0 of the picture is the bottom line, so this is the second bit of 0xC0.
        QCOMPARE(image->pixelColor(9, 0).red, uint8_t(0));
        QCOMPARE(image->xDpi(), 300);

        const uint16_t samples[] = {0x1234, 0xFF00};
        ScanFrame deep{ScanFormat::Grey, 16, 4, 2, {}};
        deep.data.resize(4);
        // The samples are copied as they lie in memory, in the byte order of the machine, so the
        // test holds on little and big endian alike.
        std::memcpy(deep.data.data(), samples, 4);
        image = pageImage({deep}, 0);
        // A 16-bit sample keeps its high byte: 0x1234 becomes 0x12.
        QCOMPARE(image->pixelColor(0, 0).green, uint8_t(0x12));
        QCOMPARE(image->pixelColor(1, 0).green, uint8_t(0xFF));

        ScanFrame rgb{ScanFormat::Rgb, 8, 6, 2, {10, 20, 30, 40, 50, 60}};
        image = pageImage({rgb}, 0);
        QCOMPARE(colourText(image->pixelColor(1, 0)), QStringLiteral("40 50 60"));
        // The passes come as blue, red, green, so they must be put together by their format and
        // not by their order. The second pixel takes the second byte of each: red 4, green 5, blue
        // 6.
        const std::vector<ScanFrame> threePass{{ScanFormat::Blue, 8, 2, 2, {3, 6}}, {ScanFormat::Red, 8, 2, 2, {1, 4}},
                                               {ScanFormat::Green, 8, 2, 2, {2, 5}}};
        image = pageImage(threePass, 0);
        QCOMPARE(colourText(image->pixelColor(1, 0)), QStringLiteral("4 5 6"));

        ScanFrame shortLine{ScanFormat::Rgb, 8, 5, 2, {1, 2, 3, 4, 5}};  // fewer bytes than two pixels need
        QVERIFY(!pageImage({shortLine}, 0));
        // Blue and red without green make no picture.
        QVERIFY(!pageImage({threePass[0], threePass[1]}, 0));
    }
};

QTEST_MAIN(ScannerTest)
#include "tst_scanner.moc"
