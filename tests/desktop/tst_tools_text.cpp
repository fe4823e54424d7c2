// Text into the image: the text dialog, the Text tool, the Float Text box and the floating
// image of PasteTo, each driven as a user would and checked on the image's pixels and undo.
#include <QCheckBox>
#include <QFontDialog>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include "ToolTestSupport.h"
#include "dialogs/DialogRun.h"
#include "dialogs/TextDialog.h"
#include "view/FloatImage.h"
#include "view/FloatText.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

// Colours are compared as 0x00BBGGRR, so 0x0000FF counts pure red and a blended edge pixel counts
// as nothing. QRect's right and bottom are inclusive, hence the <= in both loops: QRect(20, 20,
// 161, 51) visits 161 * 51 pixels. The area isn't clipped here, so keep it within the picture.
int countColour(const ToolBench& b, uint32_t colour, QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += b.colour(x, y) == colour;
    return n;
}

}  // namespace

// Each slot builds its own ToolBench, so settings and undo counts start fresh. The dialog driver
// is set outside the bench, and a test that installs one resets it with {} so that it can't answer
// dialogs of a later test.
class ToolsTextTest : public QObject {
    Q_OBJECT
private slots:
    void textDialogKeepsItsSettingsOnlyOnOk() {
        ToolBench b;
        QVERIFY(b.start(whitePicture(200, 120)));
        // A copy, because the accepted dialog below writes to the same m_textInfo.
        const kit::TextInfo before = b.program.app().m_textInfo;
        setDialogDriver([](QDialog&) { return int(QDialog::Rejected); });
        b.command(CommandId::ToolText);
        QCOMPARE(b.doc->m_tool.tool(), ToolCode::Move);
        // The driver answers two nested dialogs: clicking Font inside the text dialog opens a
        // QFontDialog, which comes back to this same lambda and is told apart by the cast.
        setDialogDriver([](QDialog& dialog) {
            if (auto* fonts = qobject_cast<QFontDialog*>(&dialog)) {
                QFont font(QStringLiteral("DejaVu Sans"));
                font.setPointSize(15);  // 20 pixels at 96 dots per inch
                font.setBold(true);
                fonts->setCurrentFont(font);
                return int(QDialog::Accepted);
            }
            controlOf<QPlainTextEdit>(dialog, 1000)->setPlainText(QStringLiteral("Hi"));
            controlOf<QRadioButton>(dialog, 1004)->click();  // to left
            controlOf<QCheckBox>(dialog, 1002)->setChecked(false);
            QTest::mouseClick(controlOf<QWidget>(dialog, 3), Qt::LeftButton);  // Font
            // QVERIFY expands to a bare return and can't be used in a lambda that returns int. A
            // slider left enabled therefore rejects the dialog, and the failure shows up below as
            // a tool that isn't Text.
            const bool slidersOff = !controlOf<QSlider>(dialog, 1023)->isEnabled();
            return slidersOff ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        b.command(CommandId::ToolText);
        setDialogDriver({});
        QCOMPARE(b.doc->m_tool.tool(), ToolCode::Text);
        const kit::TextInfo& after = b.program.app().m_textInfo;
        QCOMPARE(QString::fromUtf16(after.text), QStringLiteral("Hi"));
        QCOMPARE(after.align, int(kit::kAlignLeft));
        QCOMPARE(after.opaque, uint8_t(0));
        // 15 points * 96 / 72 = 20 pixels, stored as a negative height.
        QCOMPARE(after.font.height, -20);
        QCOMPARE(after.font.weight, 700);
        QCOMPARE(QString::fromUtf16(after.font.faceName), QStringLiteral("DejaVu Sans"));
        QCOMPARE(after.textColor, before.textColor);  // the font dialog leaves the colour alone
    }

    void textToolDrawsAtTheClickAsOneUndoStep() {
        ToolBench b;
        QVERIFY(b.start(whitePicture(200, 120)));
        // A reference, so these edits change the program's own settings. They must be in place
        // before the command, whose dialog is accepted untouched.
        kit::TextInfo& settings = b.program.app().m_textInfo;
        kit::setText(settings.text, "Ravlo");
        settings.textColor = 0x0000FF;
        settings.opaque = 0;
        settings.align = kit::kAlignLeft;
        settings.font.height = -24;
        setDialogDriver([](QDialog&) { return int(QDialog::Accepted); });
        b.command(CommandId::ToolText);
        setDialogDriver({});
        click(b.viewport(), {20, 30});
        QCOMPARE(b.undoCount(), 1);
        // Glyph shapes depend on the installed font, so the test asks for a minimum of red pixels
        // rather than an exact number.
        QVERIFY(countColour(b, 0x0000FF, QRect(20, 30, 120, 40)) > 30);
        // This strip is rows 0 to 28 and the next is columns 0 to 18. With left alignment the
        // click at (20, 30) is the top left corner of the text.
        QCOMPARE(countColour(b, 0x0000FF, QRect(0, 0, 200, 29)), 0);   // nothing above the top edge
        QCOMPARE(countColour(b, 0x0000FF, QRect(0, 0, 19, 120)), 0);   // nor left of it
    }

    void floatTextShowsTheImageAndBurnsInOnlyPureBlackText() {
        ToolBench b;
        QVERIFY(b.start(whitePicture(240, 160)));
        kit::TextInfo& settings = b.program.app().m_textInfo;
        settings.textColor = 0x00FF00;
        settings.opaque = 1;
        settings.backgroundColor = 0xFF0000;  // blue
        settings.opacity = 0.5f;
        settings.font.height = -28;
        b.command(CommandId::ToolFloatText);
        drag(b.viewport(), {20, 20}, {180, 70});
        FloatText& box = b.view->tools().floatText();
        QVERIFY(box.isShown());
        // A QRect made from two points includes both, so the box is 161 by 51 pixels, the size
        // used in the counts below.
        QCOMPARE(box.geometry(), QRect(QPoint(20, 20), QPoint(180, 70)));
        // The box shows the white image tinted half way to blue.
        const QImage shown = box.grab().toImage();
        // Sampled before typing, so no glyph can cover it. Red and green are 255 * 0.5 = 127 after
        // truncation; blue is 127.5 + 127.5 = 255.
        QCOMPARE(shown.pixel(5, 5), qRgb(127, 127, 255));
        QTest::keyClicks(&box, QStringLiteral("Wow"));
        QCOMPARE(box.toPlainText(), QStringLiteral("Wow"));
        // Typing changes the box alone; the image gets its undo step at the commit.
        QCOMPARE(b.undoCount(), 0);

        click(b.viewport(), {220, 140});  // outside the box: commit
        QVERIFY(!box.isShown());
        QCOMPARE(b.undoCount(), 1);
        const int text = countColour(b, 0x00FF00, QRect(20, 20, 161, 51));
        // The same tint as qRgb(127, 127, 255) above, with blue now in the high byte.
        const int tinted = countColour(b, 0xFF7F7F, QRect(20, 20, 161, 51));
        QVERIFY2(text > 20, qPrintable(QString::number(text)));
        // Half of the box is 4105 pixels; the three short words of glyphs may cover the rest.
        QVERIFY(tinted > 161 * 51 / 2);
        QCOMPARE(text + tinted + countColour(b, 0, QRect(20, 20, 161, 51)) <= 161 * 51, true);
        QCOMPARE(countColour(b, 0x00FF00, QRect(0, 80, 240, 80)), 0);
        // An empty box only disappears.
        drag(b.viewport(), {30, 90}, {100, 130});
        QVERIFY(box.isShown());
        click(b.viewport(), {220, 150});
        QVERIFY(!box.isShown());
        QCOMPARE(b.undoCount(), 1);
    }

    // Opacity is the share of the old pixel that stays, except that 1.0 gives the plain background
    // just as 0.0 does. At 0.5, blue is 0 * 0.5 + 200 * 0.5 = 100 and green 100 * 0.5 = 50. At
    // 0.99, blue comes to just under 2 and is cut to 1, so rounding to nearest would break the
    // last row.
    void tintTable() {
        struct Case {
            float opacity;
            kit::Rgb expected;
        };
        const Case cases[] = {{0.0f, {200, 0, 0, 0}}, {1.0f, {200, 0, 0, 0}}, {0.5f, {100, 50, 50, 0}}, {0.99f, {1, 99, 99, 0}}};
        for (const Case& c : cases) {
            kit::Image image(1, 1, 24);
            image.setPixelColor(0, 0, kit::Rgb{0, 100, 100, 0});
            tintBackground(image, 0x0000C8 << 16, c.opacity);  // blue 200 as 0x00BBGGRR
            QCOMPARE(image.pixelColor(0, 0, false), c.expected);
        }
    }

    void floatingImageDragDropAndDelete() {
        ToolBench b;
        QVERIFY(b.start(whitePicture(200, 150)));
        kit::Image picture(20, 10, 24);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) picture.setPixelColor(x, y, kit::Rgb{0, 0, 255, 0});
        picture.alphaCreate();
        // The column keeps its red colour under alpha 0, so a drop that ignored alpha would show
        // red at (60, 70).
        for (int y = 0; y < 10; ++y) picture.setAlpha(0, y, 0);  // the left column is transparent
        ViewTools& tools = b.view->tools();
        tools.showFloatImage(picture, {10, 10});
        FloatImage& floating = tools.floatImage();
        QVERIFY(floating.isShown());
        // Drag it by 30, 40 and press Delete: nothing changes and no undo step.
        drag(&floating, {5, 5}, {35, 45}, Qt::NoModifier, Qt::LeftButton, 1);
        QCOMPARE(floating.pos(), QPoint(40, 50));
        QCOMPARE(b.program.frame().paneText(0), QStringLiteral("Left x = 40,  Top y = 50"));
        // The key goes to the view, not to the floating image, so the view has to pass it on.
        QTest::keyClick(b.view, Qt::Key_Delete);
        QVERIFY(!floating.isShown());
        QCOMPARE(b.undoCount(), 0);
        QCOMPARE(countColour(b, 0x0000FF, QRect(0, 0, 200, 150)), 0);
        // Shown again and dropped with a click elsewhere in the view.
        tools.showFloatImage(picture, {60, 70});
        click(b.viewport(), {150, 20});
        QVERIFY(!floating.isShown());
        QCOMPARE(b.undoCount(), 1);
        // The picture lands at its own position (60, 70), not at the click. Its first opaque
        // column is 61 and its last pixel is (60 + 19, 70 + 9) = (79, 79); column 80 is just
        // outside.
        QCOMPARE(b.colour(61, 70), 0x0000FFu);
        QCOMPARE(b.colour(79, 79), 0x0000FFu);
        QCOMPARE(b.colour(60, 70), 0xFFFFFFu);  // transparent pixels leave the image alone
        QCOMPARE(b.colour(80, 70), 0xFFFFFFu);
        QCOMPARE(b.doc->m_nSelPoints, 0);  // the drop click did nothing else
    }
};

QTEST_MAIN(ToolsTextTest)
#include "tst_tools_text.moc"
