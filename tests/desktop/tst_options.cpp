// The Options dialog: filled from the image (or the program's defaults without one), its
// choices written back as codes, its field checks, and the EXIF summary behind "Exif".
#include <QCheckBox>
#include <functional>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "DesktopTestSupport.h"
#include "DialogAnswers.h"
#include "dialogs/DialogRun.h"
#include "tests/TestUtil.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

// Uses click() and not setChecked(), so that the button's clicked signal is sent as it is for a
// user. It fits radio buttons and push buttons alike through their common base class. Qt ignores
// click() on a disabled button.
void click(QDialog& dialog, int control) {
    auto* button = controlOf<QAbstractButton>(dialog, control);
    QVERIFY(button);
    button->click();
}

}  // namespace

class OptionsTest : public QObject {
    Q_OBJECT
private slots:
    // The lambdas given to answer() capture locals by reference, so none may stay behind when its
    // test has ended.
    void cleanup() { setDialogDriver({}); }

    void choicesBecomeTheImagesAndTheProgramsOptions() {
        Program p;
        QVERIFY(p.start());
        CRavloDoc* doc = p.activeDocument();
        // The reference is read again after the command, so the test relies on the dialog writing
        // its choices into this same image object.
        kit::Image& image = *doc->GetImage();
        image.setCodecOption(3, kit::kTypeTif);  // group 3 fax shows as "Fax"
        image.setCodecOption(2, kit::kTypeGif);
        // Two separate bits are set at the start, so that the check after the dialog can show
        // whether old bits are left over.
        image.setCodecOption(0x2000 | 0x4, kit::kTypeJpg);
        image.setJpegQuality(75.5f);
        // Starts at true, so only the callback can make it false.
        bool exifEnabled = true;
        answer([&](QDialog& dialog) {
            QCOMPARE(controlOf<QLineEdit>(dialog, 1000)->text(), QStringLiteral("75.5"));
            QVERIFY(controlOf<QRadioButton>(dialog, 1006)->isChecked());
            QVERIFY(controlOf<QRadioButton>(dialog, 1012)->isChecked());
            QVERIFY(controlOf<QRadioButton>(dialog, 1015)->isChecked());
            QVERIFY(controlOf<QRadioButton>(dialog, 1019)->isChecked());
            QVERIFY(controlOf<QRadioButton>(dialog, 1020)->isChecked());
            exifEnabled = controlOf<QPushButton>(dialog, 3)->isEnabled();
            controlOf<QLineEdit>(dialog, 1000)->setText(QStringLiteral("60"));
            controlOf<QLineEdit>(dialog, 1001)->setText(QStringLiteral("300"));
            controlOf<QLineEdit>(dialog, 1002)->setText(QStringLiteral("150"));
            // One click for each group of choices that the test changes. The radio buttons found
            // checked above are all different from these, so each click really moves a choice.
            for (int control : {1009, 1011, 1014, 1016, 1032, 1018, 1023}) click(dialog, control);
        });
        p.frame().onCommand(CommandId::Options);
        QVERIFY(!exifEnabled);  // a new image has no camera record
        QCOMPARE(image.jpegQuality(), 60.0f);
        QCOMPARE(image.xDpi(), 300);
        QCOMPARE(image.yDpi(), 150);
        QCOMPARE(image.codecOption(kit::kTypeTif), 5u);
        QCOMPARE(image.codecOption(kit::kTypeGif), 1u);
        QCOMPARE(image.codecOption(kit::kTypePng), 1u);
        // 0x1018 is 0x1000, 0x10 and 0x08 together. Neither bit of the earlier 0x2004 is left: the
        // dialog builds the code anew and does not add to the old one.
        QCOMPARE(image.codecOption(kit::kTypeJpg), 0x1018u);
        QCOMPARE(image.codecOption(kit::kTypeRaw), 3u);
        // With a document open the JPEG and raw choices go to two places, the image and the
        // program.
        QCOMPARE(p.app().m_fJpegQuality, 60.0f);
        QCOMPARE(p.app().m_nJpegOptions, 0x1018);
        QCOMPARE(p.app().m_nRawOptions, 3);
        // Options are settings and not pixels, so there is no step to undo.
        QCOMPARE(doc->history().undoCount(), 0);
    }

    void fieldsOutOfRangeAreRefused() {
        Program p;
        QVERIFY(p.start());
        kit::Image& image = *p.activeDocument()->GetImage();
        // Kept from before the first case and compared after each one: a refused dialog must leave
        // the quality alone, also when the wrong field is another one.
        const float quality = image.jpegQuality();
        struct Case {
            int control;
            const char* text;
            const char* message;
        } cases[] = {{1000, "101", "Please enter a number between 0 and 100."},
                     {1001, "10001", "Please enter a number between 0 and 10000."},
                     {1002, "-1", "Please enter a number between 0 and 10000."},
                     {1000, "abc", "Please enter a number between 0 and 100."}};
        // Each round spoils a single field and leaves the others at their valid start values, so
        // exactly one message is due. Text that is no number, like "abc", gets the same message as
        // a number out of range.
        for (const Case& c : cases) {
            // Without this the count below would include the messages of earlier rounds.
            p.messages.clear();
            answer([&](QDialog& dialog) { controlOf<QLineEdit>(dialog, c.control)->setText(QString::fromLatin1(c.text)); });
            p.frame().onCommand(CommandId::Options);
            QCOMPARE(p.messages.size(), 1);
            QCOMPARE(p.messages[0].text, QString::fromLatin1(c.message));
            QCOMPARE(image.jpegQuality(), quality);
        }
    }

    void exifButtonShowsTheCameraRecord() {
        const std::string file = testutil::realFilesDir() + "/hopper_orientation_6.jpg";
        // An empty folder name would leave a path at the root of the file system, so it is tested
        // on its own before the file is looked for.
        if (testutil::realFilesDir().empty() || !QFile::exists(QString::fromStdString(file))) QSKIP("real files missing");
        Program p;
        QVERIFY(p.start({QString::fromStdString(file)}));
        answer(
            [&](QDialog& dialog) {
                saveDialogPicture(dialog, QStringLiteral("145-options"));
                QVERIFY(controlOf<QPushButton>(dialog, 3)->isEnabled());
                click(dialog, 3);
            },
            false);
        p.frame().onCommand(CommandId::Options);
        // The summary is a message box, which the Program object records in messages, so its text
        // can be read after the dialog has closed.
        QCOMPARE(p.messages.size(), 1);
        // The blanks before the colon are part of the expected layout. The line end after 6 makes
        // sure that this is the whole value and not its first digit.
        QVERIFY2(p.messages[0].text.contains(QStringLiteral("Orientation  : 6\n")), qPrintable(p.messages[0].text));
        QVERIFY(p.messages[0].text.contains(QStringLiteral("Encoding      : Baseline\n")));
        QCOMPARE(p.messages[0].icon, QMessageBox::Question);
    }

    void withoutADocumentOnlyTheProgramsOptionsChange() {
        Program p;
        QVERIFY(p.start());
        p.app().OnCloseAll();
        // The actions keep their last state until this call, so it has to come between closing the
        // documents and the check.
        p.frame().updateCommandStates();
        QVERIFY(p.frame().action(CommandId::Options)->isEnabled());
        answer([&](QDialog& dialog) {
            // No image is there to fill the field, so 90 is the program's own quality. The Exif
            // button is off for the same reason: there is no record to show.
            QCOMPARE(controlOf<QLineEdit>(dialog, 1000)->text(), QStringLiteral("90"));
            QVERIFY(!controlOf<QPushButton>(dialog, 3)->isEnabled());
            // 42.25 has an exact binary form, so it comes back from the text field as the same
            // float.
            controlOf<QLineEdit>(dialog, 1000)->setText(QStringLiteral("42.25"));
            click(dialog, 1016);
            click(dialog, 1021);
        });
        p.frame().onCommand(CommandId::Options);
        QCOMPARE(p.app().m_fJpegQuality, 42.25f);
        // Only 1016 was clicked among the JPEG choices, which gives the single bit 0x10. The
        // 0x1018 of the first test has this bit too, with two more from the other clicks.
        QCOMPARE(p.app().m_nJpegOptions, 0x10);
        QCOMPARE(p.app().m_nRawOptions, 1);
    }
};

QTEST_MAIN(OptionsTest)
#include "tst_options.moc"
