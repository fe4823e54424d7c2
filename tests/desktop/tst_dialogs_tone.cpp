// The colour and tone dialogs driven by their control numbers: what reaches the parameter
// store and the image, the refused fields, the presets, and the Preview box.
#include <QTest>

#include "DesktopTestSupport.h"
#include "DialogDriving.h"
#include "document/core/ParameterStore.h"
#include "kit/ops/Colour.h"
#include "tests/TestUtil.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

// Compares the colours the pixels show and not the stored bytes, so two images with different
// palettes or depths count as equal when they look the same. Different sizes are settled first,
// which keeps the loops inside both images.
bool samePixels(const kit::Image& a, const kit::Image& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < int(a.height()); ++y)
        for (int x = 0; x < int(a.width()); ++x)
            if (!(a.pixelColor(x, y, false) == b.pixelColor(x, y, false))) return false;
    return true;
}

}  // namespace

// Where a result can be computed directly, a copy of the picture goes through the kit function
// before the command runs, and the command must then give the same pixels. This ties the dialog's
// fields to the right arguments.
class ToneDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // The method is put into the store before the dialog opens. Both radio buttons used here are
    // 1003 plus the method: 7 is 1010 on opening, and choosing 1005 must store 2.
    void ditherOpensOnTheRememberedMethod() {
        Program p;
        CRavloDoc* doc = openImage(p, testPicture(32, 24));
        QVERIFY(doc);
        store(p).setValue("dither", "method", 7);
        DialogAnswer answer([](QDialog& d) {
            QVERIFY(isChecked(d, 1010));  // "Bayer matrix (4x4 ordered dither)"
            setChecked(d, 1005, true);
        });
        p.frame().onCommand(CommandId::Dither);
        waitIdle(doc);
        QCOMPARE(store(p).value("dither", "method"), 2.0);
        QCOMPARE(doc->GetImage()->bpp(), 1u);
        QCOMPARE(doc->history().undoCount(), 1);
    }

    void thresholdShowsItsMeasuresAndStores() {
        Program p;
        CRavloDoc* doc = openImage(p, testPicture(40, 30));
        QVERIFY(doc);
        DialogAnswer answer([](QDialog& d) {
            // The measures depend on the picture, so the test asks just for a whole number from 0
            // to 255. An empty or unfinished label fails because toInt then clears ok.
            for (int shown : {1001, 1003, 1004}) {
                bool ok = false;
                const int value = textOf(d, shown).toInt(&ok);
                QVERIFY(ok && value >= 0 && value <= 255);
            }
            typeInto(d, 1000, QStringLiteral("100"));
            setChecked(d, 1002, true);
        });
        p.frame().onCommand(CommandId::Threshold);
        waitIdle(doc);
        QCOMPARE(store(p).value("threshold", "level"), 100.0);
        QCOMPARE(store(p).value("threshold", "preserve"), 1.0);
        QCOMPARE(doc->history().undoCount(), 1);
    }

    // One picked colour must fill the fields of all the modes, whichever is active. Pure red gives
    // 255, 0, 0 for RGB, full saturation, and the level 76, its brightness: 0.299 * 255 = 76.2.
    void colorizeColoursFillEveryMode() {
        Program p;
        CRavloDoc* doc = openImage(p, testPicture(16, 16));
        QVERIFY(doc);
        DialogAnswer answer([](QDialog& d) {
            QVERIFY(isChecked(d, 1006));  // RGB, mode 0 at start
            press(d, 3);
            QCOMPARE(textOf(d, 1002), QStringLiteral("255"));
            QCOMPARE(textOf(d, 1003), QStringLiteral("0"));
            QCOMPARE(textOf(d, 1004), QStringLiteral("0"));
            QCOMPARE(textOf(d, 1009), QStringLiteral("76"));
            QCOMPARE(textOf(d, 1001), QStringLiteral("255"));  // full saturation
            setChecked(d, 1008, true);
        });
        answer.pickedColour = QColor(255, 0, 0);
        kit::Image expected = *doc->GetImage();
        // The level is the 76 that the dialog derives from red, so the pixels match only if that
        // field reached the operation.
        QVERIFY(kit::solarize(expected, 76, true));
        p.frame().onCommand(CommandId::Colorize);
        waitIdle(doc);
        QCOMPARE(store(p).dialogValue("colorize", "mode", -1), 2.0);
        // The RGB shift is stored as well, although the solarize mode was the one that ran.
        QCOMPARE(store(p).value("shift", "r"), 255.0);
        QCOMPARE(store(p).value("solarize", "level"), 76.0);
        QVERIFY(samePixels(*doc->GetImage(), expected));  // the solarize ran, not the colorize
    }

    // The field must open at 255, the full value. After OK the image has to carry an alpha channel
    // and report 100 as its alpha maximum, so the typed value changes the scale and is one
    // undoable step.
    void opacityStartsFromTheAlphaMaximum() {
        Program p;
        CRavloDoc* doc = openImage(p, testPicture(8, 8));
        QVERIFY(doc);
        DialogAnswer answer([](QDialog& d) {
            QCOMPARE(textOf(d, 1000), QStringLiteral("255"));
            typeInto(d, 1000, QStringLiteral("100"));
        });
        p.frame().onCommand(CommandId::Opacity);
        waitIdle(doc);
        QVERIFY(doc->GetImage()->hasAlpha());
        QCOMPARE(int(doc->GetImage()->info().alphaMax), 100);
        QCOMPARE(doc->history().undoCount(), 1);
    }

    // Red is the one channel typed; 1.1 and 1.2 are what green and blue hold when the dialog
    // opens. The direct call needs all three, because switching to independent channels applies
    // the untouched fields too.
    void gammaIndependentChannels() {
        Program p;
        CRavloDoc* doc = openImage(p, testPicture(16, 16));
        QVERIFY(doc);
        kit::Image expected = *doc->GetImage();
        QVERIFY(kit::gammaCorrectRgb(expected, 2.0f, 1.1f, 1.2f));
        DialogAnswer answer([](QDialog& d) {
            QVERIFY(isChecked(d, 1003));
            setChecked(d, 1004, true);
            typeInto(d, 1001, QStringLiteral("2"));
        });
        p.frame().onCommand(CommandId::Gamma);
        waitIdle(doc);
        QCOMPARE(store(p).value("gamma", "independent"), 1.0);
        QCOMPARE(store(p).value("gamma", "r"), 2.0);
        QVERIFY(samePixels(*doc->GetImage(), expected));
    }

    // The number of colours is capped by the depth: 4 bits hold 16, so a limit of 200 becomes 16,
    // while 8 bits leave 200 alone. With the limit off, the typed number is ignored and the
    // depth's full count is used, 256 or 2.
    void decreaseBppFitsTheColourLimit_data() {
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("limit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("4 bits, limited 200") << 1004 << true << QStringLiteral("200") << 16;
        QTest::newRow("8 bits, not limited") << 1005 << false << QStringLiteral("20") << 256;
        QTest::newRow("8 bits, limited 200") << 1005 << true << QStringLiteral("200") << 200;
        QTest::newRow("1 bit, not limited") << 1003 << false << QStringLiteral("256") << 2;
    }
    void decreaseBppFitsTheColourLimit() {
        QFETCH(int, target);
        QFETCH(bool, limit);
        QFETCH(QString, typed);
        QFETCH(int, stored);
        Program p;
        CRavloDoc* doc = openImage(p, testPicture(32, 32));
        QVERIFY(doc);
        QString shown;
        DialogAnswer answer([&](QDialog& d) {
            setChecked(d, target, true);
            setChecked(d, 1008, limit);
            setChecked(d, 1007, true);
            typeInto(d, 1000, typed);
            // OK may correct the number in the field, so the text is read when accepted is
            // emitted: after the correction, and while the dialog still exists. Reading it right
            // after typing would give the uncorrected value.
            connect(&d, &QDialog::accepted, [&] { shown = textOf(d, 1000); });
        });
        p.frame().onCommand(CommandId::DecreaseBpp);
        waitIdle(doc);
        QCOMPARE(store(p).value("decrease-bpp", "maxcolors"), double(stored));
        QCOMPARE(shown, QString::number(stored));
        QCOMPARE(doc->GetImage()->bpp(), uint32_t(target == 1005 ? 8 : target == 1004 ? 4 : 1));
        // A limit too high for the depth is lowered silently; a message here would mean it was
        // treated as an error.
        QVERIFY(p.messages.isEmpty());
    }

    // One colour is below the smallest limit, so unlike a limit that is too high it is refused and
    // not adjusted. The picture must still have its 24 bits.
    void decreaseBppRefusesALimitBelowTwo() {
        Program p;
        CRavloDoc* doc = openImage(p, testPicture(8, 8));
        QVERIFY(doc);
        DialogAnswer answer([](QDialog& d) {
            setChecked(d, 1008, true);
            typeInto(d, 1000, QStringLiteral("1"));
        });
        p.frame().onCommand(CommandId::DecreaseBpp);
        waitIdle(doc);
        QVERIFY(answer.refused);
        QCOMPARE(p.messages.size(), 1);
        QCOMPARE(p.messages[0].text, QStringLiteral("Please enter an integer between 2 and 256."));
        QCOMPARE(doc->GetImage()->bpp(), 24u);
    }

    // The dialog opens on 24 bits, so 8 has to be chosen explicitly to show that the radio button,
    // and not the opening choice, decides the new depth of the 4-bit image.
    void increaseBppByRadio() {
        Program p;
        CRavloDoc* doc = openImage(p, testutil::makeIndexedImage(8, 8, 4));
        QVERIFY(doc);
        DialogAnswer answer([](QDialog& d) {
            QVERIFY(isChecked(d, 1005));  // 24 at start
            setChecked(d, 1004, true);
        });
        p.frame().onCommand(CommandId::IncreaseBpp);
        waitIdle(doc);
        QCOMPARE(store(p).value("increase-bpp", "bpp"), 8.0);
        QCOMPARE(doc->GetImage()->bpp(), 8u);
    }

    // The 9 put into the store must not show up: this dialog opens on its presets, here 2
    // iterations, and not on what was remembered.
    void repairOpensOnItsPresetsAndRefusesSixtyIterations() {
        Program p;
        CRavloDoc* doc = openImage(p, testPicture(16, 16));
        QVERIFY(doc);
        store(p).setValue("repair", "iterations", 9);
        DialogAnswer answer([](QDialog& d) {
            QCOMPARE(textOf(d, 1001), QStringLiteral("0.25"));
            QCOMPARE(textOf(d, 1002), QStringLiteral("2"));
            QCOMPARE(controlOf<QComboBox>(d, 1015)->currentText(), QStringLiteral("RGB"));
            typeInto(d, 1002, QStringLiteral("60"));
        });
        answer.afterRefusal = [](QDialog&) {};
        p.frame().onCommand(CommandId::Repair);
        waitIdle(doc);
        QVERIFY(answer.refused);
        QCOMPARE(p.messages.value(0).text, QStringLiteral("Please enter an integer between 1 and 50."));
        QCOMPARE(doc->history().undoCount(), 0);

        // The second run leaves the iterations at their preset and changes just the colour space.
        // It must go through with one undo step, so the refused 60 has left nothing behind.
        DialogAnswer again([](QDialog& d) { choose(d, 1015, 2); });
        p.frame().onCommand(CommandId::Repair);
        waitIdle(doc);
        QCOMPARE(doc->history().undoCount(), 1);
        QCOMPARE(store(p).value("repair", "space"), 2.0);
    }

    // The preview is a separate image beside the document's own. It must come and go with the box
    // 1090, leave the document's pixels alone, and be gone after the dialog is cancelled.
    void previewShowsTheVisiblePartUntilCancel() {
        Program p;
        CRavloDoc* doc = openImage(p, testPicture(64, 48));
        QVERIFY(doc);
        const kit::Image before = *doc->GetImage();
        kit::Image expected = before;
        QVERIFY(kit::gammaCorrect(expected, 2.5f));
        bool previewed = false;
        DialogAnswer answer(
            [&](QDialog& d) {
                typeInto(d, 1000, QStringLiteral("2.5"));
                setChecked(d, 1090, true);
                // The preview may arrive some time after the box is ticked, so the check repeats
                // while events are processed instead of looking once.
                QTRY_VERIFY(doc->previewImage() != nullptr);
                const QRect area = doc->previewArea();
                QVERIFY(!area.isEmpty());
                const kit::Image& shown = *doc->previewImage();
                // Top-down (x, y) of the image is kit row H - 1 - y.
                const int x = area.left(), y = area.top();
                // The preview holds just the visible area, so its top left pixel is compared with
                // the pixel of the full result at the area's corner. In a picture 48 rows high, y
                // = 0 is kit row 47.
                QVERIFY(shown.pixelColor(0, int(shown.height()) - 1, false) ==
                        expected.pixelColor(x, int(expected.height()) - 1 - y, false));
                QVERIFY(samePixels(*doc->GetImage(), before));
                // The view draws it.
                const QImage drawn = viewsOf(doc).first()->renderViewport();
                QVERIFY(!drawn.isNull());
                // A failed QVERIFY leaves only this function, not the test around it. The flag
                // tells the outer test that the dialog appeared and the checks above were passed.
                previewed = true;
                setChecked(d, 1090, false);
                QTRY_VERIFY(doc->previewImage() == nullptr);
                // Switched on once more so that the cancel finds a preview to remove; with the box
                // off, the check after the dialog would prove nothing.
                setChecked(d, 1090, true);
                QTRY_VERIFY(doc->previewImage() != nullptr);
            },
            false);
        p.frame().onCommand(CommandId::Gamma);
        waitIdle(doc);
        QVERIFY(previewed);
        QVERIFY(doc->previewImage() == nullptr);
        QVERIFY(samePixels(*doc->GetImage(), before));
        // The typed 2.5 was used for the preview but must not be remembered, so the store still
        // answers 1.23.
        QCOMPARE(store(p).value("gamma", "g"), 1.23);
        QCOMPARE(doc->history().undoCount(), 0);
    }

    // Six pixels repeat three colours, so counting pixels would give 6 and counting distinct
    // colours gives 3. The command shows no dialog, hence no DialogAnswer; its result is the one
    // message, and the history stays empty.
    void countColorsReportsDistinctColours() {
        Program p;
        kit::Image three(6, 1, 24);
        const kit::Rgb colours[3] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
        for (int x = 0; x < 6; ++x) three.setPixelColor(x, 0, colours[x % 3]);
        CRavloDoc* doc = openImage(p, three);
        QVERIFY(doc);
        p.frame().onCommand(CommandId::CountColors);
        waitIdle(doc);
        QCOMPARE(p.messages.size(), 1);
        QCOMPARE(p.messages[0].text, QStringLiteral("The number of colors in the active image is: 3"));
        QCOMPARE(doc->history().undoCount(), 0);
    }
};

QTEST_MAIN(ToneDialogsTest)
#include "tst_dialogs_tone.moc"
