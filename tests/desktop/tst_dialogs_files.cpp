// The custom filter and palette dialogs driven by their control numbers, with the kernel and
// palette files they load and save.
#include <QFile>
#include <QLabel>
#include <QTest>

#include "DesktopTestSupport.h"
#include "DialogDriving.h"
#include "document/core/ParameterStore.h"
#include "kit/formats/KernelFile.h"
#include "kit/formats/PaletteFile.h"
#include "kit/ops/filters/Filters.h"
#include "tests/TestUtil.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

// The position in this array is the grid cell, row * 5 + column. The numbers aren't in one run:
// the top left cell is 1048, and cell i from 1 on is 1004 + i, so the centre, cell 12, is 1016. A
// 3x3 kernel takes cells 6 to 8, 11 to 13 and 16 to 18; the rest form the outer ring.
constexpr int kCellControls[25] = {1048, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016,
                                   1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028};

// QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal is sent
// by hand to make the dialog fill its fields. A name that isn't in the list gives index -1, and
// the field checks that follow then fail.
void choosePreset(QDialog& d, const char* name) {
    auto* presets = controlOf<QComboBox>(d, 1041);
    const int index = presets->findText(QString::fromLatin1(name));
    presets->setCurrentIndex(index);
    emit presets->activated(index);
}

// Opening with WriteOnly empties an existing file first, and the QFile closes as it goes out of
// scope, so the bytes are all on disk before a dialog is asked to load them.
void writeFile(const QString& path, const std::vector<uint8_t>& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

// A file that was never written reads as an empty array, so callers check the size before they
// index into the bytes.
QByteArray readFile(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The middle of palette cell i in the grid.
QPoint cellCentre(int i) { return QPoint((i % 16) * 12 + 14 + 5, (i / 16) * 12 + 14 + 5); }

}  // namespace

// In these tests the DialogAnswer with its script has to exist before onCommand, because the
// dialog opens and the script runs inside that call. The checks on the store, the image and the
// history come afterwards.
class FileDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // The preset must give the same pixels as a direct call to convolve with the kernel written
    // out here. Its cells add up to 15 - 8 = 7, which is also the divisor, so an area of one
    // colour keeps its brightness.
    void sharpenPresetReachesTheConvolution() {
        Program p;
        CRavloDoc* doc = openImage(p, testPicture(24, 16));
        QVERIFY(doc);
        // This has to be a copy taken before the command runs, since the command changes the
        // document's own image.
        kit::Image expected = *doc->GetImage();
        const int sharpen[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1};
        QVERIFY(kit::convolve(expected, sharpen, 3, 7, 0));
        DialogAnswer answer([](QDialog& d) {
            QVERIFY(isChecked(d, 1003));
            choosePreset(d, "Sharpen 3x3");
            QCOMPARE(textOf(d, 1049), QStringLiteral("7"));
            QCOMPARE(textOf(d, 1016), QStringLiteral("15"));  // the centre
        });
        p.frame().onCommand(CommandId::CustomFilter);
        waitIdle(doc);
        ParameterStore& s = store(p);
        // The last argument differs from the expected value in these checks, so a default handed
        // back for a missing entry can't pass for a stored one.
        QCOMPARE(s.dialogValue("convolve", "kernelSize", 0), 3.0);
        QCOMPARE(s.dialogValue("convolve", "kernelDivisor", 0), 7.0);
        QCOMPARE(s.dialogValue("convolve", "kernelBias", 1), 0.0);
        // The operation's parameters count from one, row by row: i = 4, the centre, is k5 and
        // holds 15.
        for (int i = 0; i < 9; ++i)
            QCOMPARE(s.value("convolve", ("k" + std::to_string(i + 1)).c_str()), double(sharpen[i]));
        // The remembered grid: the kernel in the centre, zeros around it.
        QCOMPARE(s.dialogValue("convolve", "cell12", 0), 15.0);
        // Cell 6 is row 1, column 1 of the 5x5 grid, the top left corner of the centred 3x3
        // kernel.
        QCOMPARE(s.dialogValue("convolve", "cell6", 0), -1.0);
        // Cells 0 and 24 are opposite corners of the outer ring. The zeros must really be stored,
        // or a ring left from an earlier 5x5 kernel could come back with the next one.
        QCOMPARE(s.dialogValue("convolve", "cell0", 1), 0.0);
        QCOMPARE(s.dialogValue("convolve", "cell24", 1), 0.0);
        QVERIFY(testutil::samePixels(*doc->GetImage(), expected));
        QCOMPARE(doc->history().undoCount(), 1);
    }

    // With 3x3 chosen, cell 0 (1048) and cell 9 (1013, the end of row 1) are in the ring and
    // disabled, while cell 8 (1012) beside it belongs to the kernel. Choosing 5x5 through 1004
    // enables all 25.
    void sizeEnablesTheOuterRing() {
        Program p;
        CRavloDoc* doc = openImage(p, testPicture(8, 8));
        QVERIFY(doc);
        DialogAnswer answer([](QDialog& d) {
            QVERIFY(!controlOf<QLineEdit>(d, 1048)->isEnabled());
            QVERIFY(!controlOf<QLineEdit>(d, 1013)->isEnabled());
            QVERIFY(controlOf<QLineEdit>(d, 1012)->isEnabled());
            setChecked(d, 1004, true);
            for (int number : kCellControls) QVERIFY(controlOf<QLineEdit>(d, number)->isEnabled());
            typeInto(d, 1048, QStringLiteral("x"));
        });
        p.frame().onCommand(CommandId::CustomFilter);
        waitIdle(doc);
        QVERIFY(answer.refused);
        // Calling value(0) on an empty list gives a default entry, so a missing message fails the
        // comparison instead of stopping the program on a bad index.
        QCOMPARE(p.messages.value(0).text, QStringLiteral("Please enter an integer."));
        QCOMPARE(doc->history().undoCount(), 0);
    }

    // Save and load are tested in two separate runs of the dialog, both cancelled, so the second
    // run gets the kernel from the file and not from values kept by the first.
    void savedGaussianFileLoadsBack() {
        Program p;
        CRavloDoc* doc = openImage(p, testPicture(8, 8));
        QVERIFY(doc);
        const QString path = p.dataPath(QStringLiteral("gauss.dat"));
        {
            // The inner block ends this answer before the one that loads is made, so the two
            // scripts don't exist side by side.
            DialogAnswer answer([](QDialog& d) {
                choosePreset(d, "Gaussian 5x5");
                press(d, 1030);
            }, false);
            answer.chosenFile = path;
            p.frame().onCommand(CommandId::CustomFilter);
        }
        const QByteArray file = readFile(path);
        QCOMPARE(file.size(), 131);
        QCOMPARE(int(file[19]), 5);
        QCOMPARE(int(file[27]), 52);
        // Together with byte 27 these make a little-endian 32-bit 52, the same number the divisor
        // field shows after loading.
        QCOMPARE(int(file[28]) | int(file[29]) | int(file[30]), 0);

        DialogAnswer load([](QDialog& d) {
            press(d, 1029);
            QVERIFY(isChecked(d, 1004));
            QCOMPARE(textOf(d, 1016), QStringLiteral("8"));
            QCOMPARE(textOf(d, 1049), QStringLiteral("52"));
            // A loaded kernel belongs to no preset, so the list must end with nothing selected.
            QCOMPARE(controlOf<QComboBox>(d, 1041)->currentIndex(), -1);
        }, false);
        load.chosenFile = path;
        p.frame().onCommand(CommandId::CustomFilter);
        QCOMPARE(load.shown, 1);
    }

    // The dialog offers 3x3 and 5x5, so a file with size 7 falls back to 3x3. All 25 cells are
    // still filled from the file: the corner shows 100 although it is disabled.
    void loadingAnOddSizeShowsThreeByThreeFilledFromTheFile() {
        Program p;
        CRavloDoc* doc = openImage(p, testPicture(8, 8));
        QVERIFY(doc);
        kit::Kernel k;
        k.size = 7;
        for (int i = 0; i < 25; ++i) k.cells[size_t(i)] = 100 + i;
        const QString path = p.dataPath(QStringLiteral("seven.dat"));
        writeFile(path, kit::encodeKernel(k));
        const QString junk = p.dataPath(QStringLiteral("junk.dat"));
        writeFile(junk, {'n', 'o', 't', ' ', 'a', ' ', 'k', 'e', 'r', 'n', 'e', 'l'});
        // The script needs the answer object that is built from it, so it goes through this
        // pointer, which must be set before onCommand runs the script.
        DialogAnswer* self = nullptr;
        auto fill = [&](QDialog& d) {
            press(d, 1029);
            QVERIFY(isChecked(d, 1003));
            QVERIFY(!controlOf<QLineEdit>(d, 1048)->isEnabled());
            QCOMPARE(textOf(d, 1048), QStringLiteral("100"));
            // Swapping the file while the dialog is open makes the second press of the load button
            // meet contents that aren't a kernel.
            self->chosenFile = junk;
            press(d, 1029);
            QCOMPARE(p.messages.value(0).text, QStringLiteral("Unknown contents!"));
            QCOMPARE(textOf(d, 1048), QStringLiteral("100"));  // unchanged
        };
        DialogAnswer driven(fill, false);
        self = &driven;
        driven.chosenFile = path;
        p.frame().onCommand(CommandId::CustomFilter);
        // One showing covers both loads, and the count also proves that the checks inside the
        // script were reached.
        QCOMPARE(driven.shown, 1);
    }

    // A palette file shorter than the image's palette gives a warning but is applied as far as it
    // goes: entries 0 to 15 change, and entry 16, the first one past the file, must stay as it
    // was.
    void jascFileChangesTheFirstEntriesOnly() {
        Program p;
        CRavloDoc* doc = openImage(p, testutil::makeIndexedImage(8, 8, 8));
        QVERIFY(doc);
        const kit::Rgb entry16 = doc->GetImage()->paletteColor(16);
        std::string text = "JASC-PAL\r\n0100\r\n16\r\n";
        // Red and green are fixed and blue is the index, so an entry in the wrong place or with
        // swapped channels shows up: entry 15 must be red 10, blue 15.
        for (int i = 0; i < 16; ++i) text += "10 20 " + std::to_string(i) + "\r\n";
        const QString path = p.dataPath(QStringLiteral("sixteen.pal"));
        writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
        DialogAnswer answer([](QDialog& d) { press(d, 1006); });
        answer.chosenFile = path;
        p.frame().onCommand(CommandId::Palette);
        QCOMPARE(p.messages.value(0).text, QStringLiteral("Warning: numcolors doesn't match"));
        const kit::Image& image = *doc->GetImage();
        QCOMPARE(int(image.paletteColor(15).blue), 15);
        QCOMPARE(int(image.paletteColor(15).red), 10);
        QVERIFY(image.paletteColor(16) == entry16);
        QCOMPARE(doc->history().undoCount(), 1);
    }

    // The opposite case to the short file: of 256 entries the first 16 are used, and the image
    // keeps its 16 colours.
    void riffFileIntoSixteenColours() {
        Program p;
        CRavloDoc* doc = openImage(p, testutil::makeIndexedImage(8, 8, 4));
        QVERIFY(doc);
        std::vector<kit::Rgb> big(256);
        // Rgb lists blue first, then green, red and reserved, so here the index goes into blue.
        for (int i = 0; i < 256; ++i) big[size_t(i)] = kit::Rgb{uint8_t(i), 1, 2, 0};
        const QString path = p.dataPath(QStringLiteral("big.pal"));
        writeFile(path, kit::encodeRiffPalette(big));
        DialogAnswer answer([](QDialog& d) { press(d, 1006); });
        answer.chosenFile = path;
        p.frame().onCommand(CommandId::Palette);
        QCOMPARE(p.messages.value(0).text, QStringLiteral("Warning: numcolors doesn't match"));
        QCOMPARE(doc->GetImage()->numColors(), 16u);
        QCOMPARE(int(doc->GetImage()->paletteColor(15).blue), 15);
    }

    void savingATwoColourPalette() {
        Program p;
        CRavloDoc* doc = openImage(p, testutil::makeIndexedImage(8, 8, 1));
        QVERIFY(doc);
        const QString path = p.dataPath(QStringLiteral("two.pal"));
        DialogAnswer answer([](QDialog& d) { press(d, 1007); });
        answer.chosenFile = path;
        p.frame().onCommand(CommandId::Palette);
        const QByteArray file = readFile(path);
        QCOMPARE(file.size(), 36);
        // A RIFF size leaves out the first 8 bytes: 36 - 8 = 28. The data size at byte 16 likewise
        // counts what follows its own field: 36 - 20 = 16, which takes in the four zero bytes at
        // the end.
        QCOMPARE(int(file[4]), 28);
        QCOMPARE(int(file[16]), 16);
        QCOMPARE(file.right(4), QByteArray(4, '\0'));
        QCOMPARE(doc->history().undoCount(), 0);  // nothing changed, nothing applied
    }

    // The box 1008 decides what a double click edits. The same picked colour serves both clicks:
    // entry 3 takes its red, 200, as alpha and keeps its own colour, while entry 4 takes the
    // colour itself. Both edits make one undo step.
    void doubleClickEditsAlphaOrColour() {
        Program p;
        CRavloDoc* doc = openImage(p, testutil::makeIndexedImage(8, 8, 4));
        QVERIFY(doc);
        DialogAnswer answer([](QDialog& d) {
            QCOMPARE(controlOf<QLabel>(d, 1009)->text(), QStringLiteral(" I = 0, RGBA = (0,0,0,0)"));
            QWidget* grid = controlOf(d, 1000);
            // The label has to follow the mouse without a click. Cell 3 has its middle at x = 3 *
            // 12 + 14 + 5 = 55.
            QTest::mouseMove(grid, cellCentre(3));
            QVERIFY(controlOf<QLabel>(d, 1009)->text().startsWith(QStringLiteral(" I : 3, RGBA : ")));
            setChecked(d, 1008, true);
            QTest::mouseDClick(grid, Qt::LeftButton, {}, cellCentre(3));
            setChecked(d, 1008, false);
            QTest::mouseDClick(grid, Qt::LeftButton, {}, cellCentre(4));
        });
        answer.pickedColour = QColor(200, 10, 10);
        const kit::Rgb before3 = doc->GetImage()->paletteColor(3);
        p.frame().onCommand(CommandId::Palette);
        const kit::Image& image = *doc->GetImage();
        QCOMPARE(int(image.paletteColor(3).reserved), 200);
        QCOMPARE(int(image.paletteColor(3).red), int(before3.red));
        QVERIFY(image.paletteColor(4) == (kit::Rgb{10, 10, 200, image.paletteColor(4).reserved}));
        QCOMPARE(doc->history().undoCount(), 1);
    }

    void nearestColourMatchingRemapsThePixels() {
        Program p;
        CRavloDoc* doc = openImage(p, testutil::makeIndexedImage(8, 8, 1));
        QVERIFY(doc);
        // Both entries white: every pixel stays an index into the new palette, all white.
        std::vector<kit::Rgb> white(2, kit::Rgb{255, 255, 255, 0});
        const QString path = p.dataPath(QStringLiteral("white.pal"));
        writeFile(path, kit::encodeRiffPalette(white));
        DialogAnswer answer([](QDialog& d) {
            press(d, 1006);
            setChecked(d, 1004, true);
        });
        answer.chosenFile = path;
        p.frame().onCommand(CommandId::Palette);
        const kit::Image& image = *doc->GetImage();
        QCOMPARE(image.bpp(), 1u);
        // With both entries white, either index a pixel may get reads as white, so the test
        // doesn't depend on which of two equal entries the matching picks.
        for (int x = 0; x < 8; ++x) QVERIFY(image.pixelColor(x, 3, false) == (kit::Rgb{255, 255, 255, 0}));
    }
};

// The macro supplies main with the application object that widgets need. The moc include below it
// is required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(FileDialogsTest)
#include "tst_dialogs_files.moc"
