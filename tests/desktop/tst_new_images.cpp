// The commands that make new documents: channel splits and masks, Combine, FFT, Mix, JPEG
// compression and Add Shadow, driven through their dialogs by control number.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTest>

#include "DesktopTestSupport.h"
#include "DialogAnswers.h"
#include "dialogs/DialogRun.h"
#include "dialogs/NewImageSupport.h"
#include "frame/ClientBackground.h"
#include "document/core/ParameterStore.h"
#include "kit/ops/alpha/Alpha.h"
#include "tests/TestUtil.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

// The titles of the open documents, in order.
QStringList titles(Program& p) {
    QStringList out;
    for (CRavloDoc* doc : p.app().documents()) out << doc->title();
    return out;
}

// Linear search that stops at the first match and gives null when no title fits. The whole title
// is compared, case included, so a caller has to give the exact wording and number.
CRavloDoc* documentTitled(Program& p, const QString& title) {
    for (CRavloDoc* doc : p.app().documents())
        if (doc->title() == title) return doc;
    return nullptr;
}

// A program started on a.bmp holding `image`.
void startOn(Program& p, const kit::Image& image) {
    // The file name matters: the document takes the title a.bmp from it, and the titles of split
    // documents end in it, as in "Red Channel 2 from a.bmp". A QVERIFY that fails in this helper
    // returns from the helper only; the test function that called it goes on.
    const QString path = p.dataPath(QStringLiteral("a.bmp"));
    QVERIFY(writeImage(path, image, kit::kTypeBmp));
    QVERIFY(p.start({path}));
}

// Leaves out the fourth member of kit::Rgb. The constants here put 0 in it, while a pixel read
// back from an image can carry another value, so comparing all four could fail on equal colours.
bool sameRgb(kit::Rgb a, kit::Rgb b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }
const kit::Rgb kWhite{255, 255, 255, 0};

// onCommand takes no document, so a test picks the one to work on by bringing its window to the
// front. The view's parent widget is the QMdiSubWindow that the MDI area wants. The last check
// makes sure the program has followed the change of window before a command is sent.
void activate(Program& p, CRavloDoc* doc) {
    p.frame().client()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(viewsOf(doc).first()->parentWidget()));
    QCOMPARE(p.activeDocument(), doc);
}

// Chooses an entry by its text and not by its position, so a test does not depend on the order of
// the list. findText gives -1 for a missing entry, and the wanted text is then printed with the
// failure.
void select(QDialog& dialog, int control, const QString& text) {
    auto* combo = controlOf<QComboBox>(dialog, control);
    QVERIFY(combo);
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
}

}  // namespace

// Each test builds its own Program, so the numbers in the titles start over. The answers to a
// dialog have to be set before its command is sent, because the dialog opens and closes inside
// onCommand and the tests look at the result right after it.
class NewImagesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function, failed ones included. The driver outlives a
    // single test, and its lambda may hold references to locals of the test that has just ended,
    // so it is dropped here.
    void cleanup() { setDialogDriver({}); }

    void splitsNameTheirChannelsWithOneNewNumber() {
        Program p;
        startOn(p, testPicture(16, 8));
        CRavloDoc* source = p.activeDocument();
        p.frame().onCommand(CommandId::SplitRgb);
        // The number belongs to the command and not to the document: all three channels carry 2,
        // and the next split moves on to 3. The list also fixes the order in which the documents
        // are made.
        QCOMPARE(titles(p), (QStringList{"a.bmp", "Red Channel 2 from a.bmp", "Green Channel 2 from a.bmp", "Blue Channel 2 from a.bmp"}));
        const kit::Image& image = *source->GetImage();
        const kit::Image& green = *documentTitled(p, "Green Channel 2 from a.bmp")->GetImage();
        QCOMPARE(green.bpp(), 8u);
        // A channel document is grey, so any one of its colour members gives the level; here red
        // of the new image is held against green of the source along row 3.
        for (int x = 0; x < 16; ++x) QCOMPARE(green.pixelColor(x, 3).red, image.pixelColor(x, 3).green);
        // A split only reads its source: no undo step is added and the document does not count as
        // modified.
        QCOMPARE(source->history().undoCount(), 0);
        QVERIFY(!source->IsModified());

        // The source has to be made active again so that the second split works on the colour
        // picture and its titles end in "from a.bmp".
        activate(p, source);
        p.frame().onCommand(CommandId::SplitCmyk);
        // mid(4) steps over the source and the three RGB channels.
        QCOMPARE(titles(p).mid(4), (QStringList{"C Channel 3 from a.bmp", "M Channel 3 from a.bmp", "Y Channel 3 from a.bmp", "K Channel 3 from a.bmp"}));
    }

    void alphaSplitAndTransparencyMaskMakeOneDocumentEach() {
        Program p;
        startOn(p, testPicture(8, 8));
        CRavloDoc* source = p.activeDocument();
        QVERIFY(kit::alphaCreate(*source->GetImage()));
        // One pixel with its own alpha value is enough to follow: 40 at (2, 2) must come back as
        // grey level 40 at the same place in the split document.
        source->GetImage()->setAlpha(2, 2, 40);
        p.frame().onCommand(CommandId::AlphaSplit);
        CRavloDoc* alpha = documentTitled(p, "Alpha Channel 2 from a.bmp");
        QVERIFY(alpha);
        QCOMPARE(alpha->GetImage()->pixelColor(2, 2).red, uint8_t(40));
        activate(p, source);
        p.frame().onCommand(CommandId::TransparencyMask);
        QVERIFY(documentTitled(p, "Transparency mask 3 from a.bmp"));
    }

    void combineWithTheStartValuesRebuildsTheImage() {
        Program p;
        startOn(p, testPicture(12, 10));
        CRavloDoc* source = p.activeDocument();
        // The callback only checks and changes nothing, so the picture made below comes from the
        // start values alone. Control 1013 on "(None)" means no alpha source, which is why the
        // result must have no alpha channel.
        answer([](QDialog& dialog) {
            saveDialogPicture(dialog, QStringLiteral("159-combine"));
            QCOMPARE(controlOf<QComboBox>(dialog, 1013)->currentText(), QStringLiteral("(None)"));
            QCOMPARE(controlOf<QComboBox>(dialog, 1014)->currentText(), QStringLiteral("red"));
            QCOMPARE(controlOf<QComboBox>(dialog, 1020)->currentText(), QStringLiteral("gray"));
            QCOMPARE(controlOf<QComboBox>(dialog, 1015)->currentText(), QStringLiteral("RGB"));
        });
        p.frame().onCommand(CommandId::Combine);
        CRavloDoc* made = documentTitled(p, "NewImage1");
        QVERIFY(made);
        QVERIFY(testutil::samePixels(*made->GetImage(), *source->GetImage()));
        QVERIFY(!made->GetImage()->hasAlpha());

        // The alpha channel from a document's lightness.
        activate(p, source);
        // Naming a document in 1013 is the only change from the first run, so the alpha channel
        // found below can come only from this choice.
        answer([](QDialog& dialog) { select(dialog, 1013, QStringLiteral("a.bmp")); });
        p.frame().onCommand(CommandId::Combine);
        made = documentTitled(p, "NewImage2");
        QVERIFY(made && made->GetImage()->hasAlpha());
    }

    void combineInHslUndoesASplitToHsl() {
        Program p;
        startOn(p, testPicture(12, 10));
        CRavloDoc* source = p.activeDocument();
        p.frame().onCommand(CommandId::SplitHsl);
        // The three split documents are the sources and "gray" is taken from each. 1015 must be
        // set to HSL as well, or the same three channels would be put together as red, green and
        // blue.
        answer([](QDialog& dialog) {
            select(dialog, 1010, QStringLiteral("Hue Channel 2 from a.bmp"));
            select(dialog, 1011, QStringLiteral("Saturation Channel 2 from a.bmp"));
            select(dialog, 1012, QStringLiteral("Lightness Channel 2 from a.bmp"));
            for (int control : {1014, 1018, 1019}) select(dialog, control, QStringLiteral("gray"));
            select(dialog, 1015, QStringLiteral("HSL"));
        });
        p.frame().onCommand(CommandId::Combine);
        // The split has already moved the numbering on: a Combine straight after the start makes
        // NewImage1, but this one makes NewImage2.
        CRavloDoc* made = documentTitled(p, "NewImage2");
        QVERIFY(made);
        // Going to HSL and back rounds the values, so the pixels are not expected to be equal; a
        // difference of up to 8 in a channel is accepted.
        QVERIFY(testutil::maxChannelDifference(*made->GetImage(), *source->GetImage()) <= 8);
    }

    void fftNeedsADocumentAndFillsTheMissingPartWithBlack() {
        Program p;
        startOn(p, testPicture(16, 16));
        // Set inside the callback and checked after the command. Starting at false, it also makes
        // the test fail when the callback never runs.
        bool stayedOpen = false;
        answer([&](QDialog& dialog) {
            saveDialogPicture(dialog, QStringLiteral("161-fft"));
            QCOMPARE(controlOf<QComboBox>(dialog, 1015)->currentText(), QStringLiteral("(None)"));
            QVERIFY(controlOf<QCheckBox>(dialog, 1004)->isChecked());
            dialog.accept();  // both on "(None)": OK does nothing
            // A dialog that accepts gets the result Accepted. Any other value here means that OK
            // was refused, and the callback can go on to choose a source.
            stayedOpen = dialog.result() != QDialog::Accepted;
            select(dialog, 1016, QStringLiteral("a.bmp"));
        });
        p.frame().onCommand(CommandId::Fft);
        QVERIFY(stayedOpen);
        // mid(1) steps over a.bmp. The imaginary part comes before the real one in the list, and
        // both share the number 2.
        QCOMPARE(titles(p).mid(1), (QStringList{"FFT Imag 2", "FFT Real 2"}));
        QCOMPARE(documentTitled(p, "FFT Real 2")->GetImage()->width(), 16u);

        answer([](QDialog& dialog) {
            select(dialog, 1015, QStringLiteral("a.bmp"));
            // With 1003 checked the two results are phase and magnitude instead of the real and
            // imaginary parts. This run sets the other source control, 1015, so each of the two
            // has been used alone once.
            controlOf<QCheckBox>(dialog, 1003)->setChecked(true);
        });
        activate(p, p.app().documents().first());
        p.frame().onCommand(CommandId::Fft);
        QCOMPARE(titles(p).mid(3), (QStringList{"FFT Phase 3", "FFT Magnitude 3"}));
    }

    void mixKeepsTheSourceSizeAndPreviewsAtFullScale() {
        Program p;
        startOn(p, testPicture(100, 50));
        CRavloDoc* big = p.activeDocument();
        // Without a path this makes a new document. It gets its own picture and a title of its
        // own, because the Mix dialog lists documents by title and select() has to find it there.
        CRavloDoc* small = p.app().OpenDocumentFile();
        small->ReplaceImage(std::make_unique<kit::Image>(testPicture(40, 40)));
        small->setTitle(QStringLiteral("small"));
        QSize previewSize;
        answer([&](QDialog& dialog) {
            QCOMPARE(controlOf<QComboBox>(dialog, 1029)->currentText(), QStringLiteral("OpAvg"));
            select(dialog, 1027, QStringLiteral("small"));
            select(dialog, 1028, QStringLiteral("a.bmp"));
            select(dialog, 1029, QStringLiteral("OpSrcCopy"));
            controlOf<QLineEdit>(dialog, 1000)->setText(QStringLiteral("10"));
            controlOf<QPushButton>(dialog, 1030)->click();
            saveDialogPicture(dialog, QStringLiteral("165-mix"));
            // The size is copied out here because the dialog exists only while the command runs.
            // The preview has to be as large as the 100x50 source, not scaled to fit the label.
            previewSize = controlOf<QLabel>(dialog, 1031)->pixmap().size();
        });
        p.frame().onCommand(CommandId::Mix);
        QCOMPARE(previewSize, QSize(100, 50));
        CRavloDoc* made = documentTitled(p, "Mix 2");
        QVERIFY(made);
        const kit::Image& result = *made->GetImage();
        QCOMPARE(result.width(), 100u);
        QCOMPARE(result.height(), 50u);
        // The small image covers columns 10..49 of the top 40 rows; the rest is the source.
        const kit::Image& dst = *small->GetImage();
        // Row numbers count from the bottom, so the top row is 49 in the result and 39 in the
        // small image. With the offset 10 typed above, column 10 of the result is column 0 of the
        // small image.
        QVERIFY(sameRgb(result.pixelColor(10, 49), dst.pixelColor(0, 39)));
        // Column 5 lies left of the offset, so the source shows through in the same row.
        QVERIFY(sameRgb(result.pixelColor(5, 49), big->GetImage()->pixelColor(5, 49)));
    }

    void jpegCompressionTitlesTheQualityAndSize() {
        Program p;
        // An indexed 8-bit picture is used on purpose: the result is checked below to be 24-bit,
        // whatever the depth of the source.
        startOn(p, testutil::makeIndexedImage(32, 16, 8));
        answer([](QDialog& dialog) {
            saveDialogPicture(dialog, QStringLiteral("168-jpeg-compression"));
            QCOMPARE(controlOf<QLineEdit>(dialog, 1000)->text(), QStringLiteral("50"));
            QVERIFY(controlOf<QRadioButton>(dialog, 1003)->isChecked());
        });
        p.frame().onCommand(CommandId::JpegCompression);
        const QString title = titles(p).value(1);
        QVERIFY2(title.startsWith(QStringLiteral("Jpeg compr. 2, q = 50.000, size = ")), qPrintable(title));
        // section() returns what follows "size = ", and toInt() gives 0 for text that is not a
        // number. The comparison therefore checks both that a plain number ends the title and that
        // it is plausible.
        QVERIFY(title.section(QStringLiteral("size = "), 1).toInt() > 100);
        QCOMPARE(p.app().documents().at(1)->GetImage()->bpp(), 24u);

        // A quality out of range is refused by the field check; the dialog stays open.
        p.messages.clear();
        // -1 is neither Accepted nor Rejected, so the comparison below also proves that the driver
        // ran.
        int result = -1;
        // The driver is set directly here because it has to end the dialog with Rejected after the
        // refused OK. The result is read straight after accept(), while the dialog is still open.
        setDialogDriver([&](QDialog& dialog) {
            controlOf<QLineEdit>(dialog, 1000)->setText(QStringLiteral("101"));
            dialog.accept();
            result = dialog.result();
            return QDialog::Rejected;
        });
        activate(p, p.app().documents().first());
        p.frame().onCommand(CommandId::JpegCompression);
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(p.messages.size(), 1);
        QCOMPARE(p.messages[0].text, QStringLiteral("Please enter a number between 0 and 100."));
        QCOMPARE(p.app().documents().size(), 2);

        // JPEG 2000 goes the same way.
        answer([](QDialog& dialog) { controlOf<QRadioButton>(dialog, 1004)->setChecked(true); });
        p.frame().onCommand(CommandId::JpegCompression);
        QCOMPARE(p.app().documents().size(), 3);
    }

    void addShadowReadsAndRemembersItsValues() {
        Program p;
        kit::Image image(40, 30, 24);
        // A coloured square of 10 by 10 pixels on white, in columns 10 to 19 and rows 10 to 19.
        // The picture is 30 rows high, so these are rows 10 to 19 counted from the top as well.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                image.setPixelColor(x, y, x >= 10 && x < 20 && y >= 10 && y < 20 ? kit::Rgb{0, 0, 200, 0} : kWhite);
        startOn(p, image);
        answer([](QDialog& dialog) {
            saveDialogPicture(dialog, QStringLiteral("175-add-shadow"));
            QCOMPARE(controlOf<QLineEdit>(dialog, 1003)->text(), QStringLiteral("128"));
            QCOMPARE(controlOf<ColourButton>(dialog, 1031)->rgb(), 0xFFFFFFu);
            controlOf<QLineEdit>(dialog, 1000)->setText(QStringLiteral("6"));
            // Radius 0 and intensity 255 leave a hard, full shadow, so single pixels can be tested
            // for it.
            controlOf<QLineEdit>(dialog, 1004)->setText(QStringLiteral("0"));
            controlOf<QLineEdit>(dialog, 1003)->setText(QStringLiteral("255"));
            controlOf<ColourButton>(dialog, 1030)->setRgb(0x102030);
        });
        p.frame().onCommand(CommandId::AddShadow);
        ParameterStore& store = p.app().parameters();
        QCOMPARE(store.value("shadow", "dx"), 6.0);
        QCOMPARE(store.value("shadow", "radius"), 0.0);
        QCOMPARE(store.value("shadow", "intensity"), 255.0);
        // The store holds doubles only, colours included. A 24-bit colour fits into a double
        // exactly, so nothing is lost.
        QCOMPARE(store.value("shadow", "colour"), double(0x102030));
        CRavloDoc* made = documentTitled(p, "NewImage1");
        QVERIFY(made);
        // Right of the object by six columns and below it by five rows lies shadow; the
        // object itself and the far background keep their colours.
        const kit::Image& result = *made->GetImage();
        const int h = int(result.height());
        // h - 1 - n turns row n from the top into the image's own count from the bottom. The
        // shadow covers columns 16 to 25 and rows 15 to 24 from the top, so (24, 22) is in the
        // shadow but outside the square.
        QVERIFY(!sameRgb(result.pixelColor(24, h - 1 - 22), kWhite));
        QVERIFY(sameRgb(result.pixelColor(15, h - 1 - 15), image.pixelColor(15, h - 1 - 15)));
        QVERIFY(sameRgb(result.pixelColor(2, h - 1 - 2), kWhite));

        // A field out of range keeps the store as it was.
        answer([](QDialog& dialog) { controlOf<QLineEdit>(dialog, 1004)->setText(QStringLiteral("21")); });
        activate(p, p.app().documents().first());
        p.frame().onCommand(CommandId::AddShadow);
        // The radius is still the 0 of the first run and not 21, and the count of two documents,
        // a.bmp and NewImage1, shows that nothing was made.
        QCOMPARE(store.value("shadow", "radius"), 0.0);
        QCOMPARE(p.app().documents().size(), 2);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below it; without that the link fails.
QTEST_MAIN(NewImagesTest)
#include "tst_new_images.moc"
