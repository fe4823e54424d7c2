// The geometry dialogs driven by their control numbers: what reaches the parameter store and
// the image, the fields that follow each other, and the refused values.
#include <QTest>

#include "DesktopTestSupport.h"
#include "DialogDriving.h"
#include "document/core/ParameterStore.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

// The pixels matter little in these tests; the sizes are picked so that ratios and margins come
// out as numbers that are easy to check by hand.
CRavloDoc* openPicture(Program& p, int width, int height) { return openImage(p, testPicture(width, height)); }

// Reads what the operation itself gets, under its own parameter names. Values that belong to the
// dialog alone, such as the resample factor, are read through dialogValue instead.
double remembered(Program& p, const char* op, const char* param) { return store(p).value(op, param); }

}  // namespace

// Scripts run while the dialog is open, inside onCommand, so fields that follow each other are
// checked there. What was stored and what became of the image is checked after waitIdle.
class GeometryDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Each field is moved to a value that can be told apart in the store: the list positions 2 and
    // 3 arrive as the numbers themselves, and the cleared box arrives as 0.
    void rotateStoresItsFieldsAndTurns() {
        Program p;
        CRavloDoc* doc = openPicture(p, 200, 100);
        QVERIFY(doc);
        DialogAnswer answer([](QDialog& d) {
            QCOMPARE(textOf(d, 1000), QStringLiteral("12.345"));
            typeInto(d, 1000, QStringLiteral("10"));
            choose(d, 1019, 2);
            choose(d, 1020, 3);
            setChecked(d, 1002, false);
        });
        p.frame().onCommand(CommandId::Rotate);
        waitIdle(doc);
        QCOMPARE(answer.shown, 1);
        QCOMPARE(remembered(p, "rotate", "angle"), 10.0);
        QCOMPARE(remembered(p, "rotate", "interp"), 2.0);
        QCOMPARE(remembered(p, "rotate", "overflow"), 3.0);
        QCOMPARE(remembered(p, "rotate", "keep"), 0.0);
        // At 10 degrees the width needed is about 200 * cos 10 + 100 * sin 10 = 197 + 17 = 214.
        QVERIFY(doc->GetImage()->width() > 200);  // grown to hold the turned picture
        QCOMPARE(doc->history().undoCount(), 1);
    }

    // The false makes the dialog end without OK. The typed 45 must be dropped, so the store still
    // gives the 12.345 the dialog opens with.
    void cancelChangesNothing() {
        Program p;
        CRavloDoc* doc = openPicture(p, 64, 48);
        QVERIFY(doc);
        DialogAnswer answer([](QDialog& d) { typeInto(d, 1000, QStringLiteral("45")); }, false);
        p.frame().onCommand(CommandId::Rotate);
        waitIdle(doc);
        QCOMPARE(remembered(p, "rotate", "angle"), 12.345);
        QCOMPARE(doc->history().undoCount(), 0);
    }

    // Typing a factor fills both sizes from the image: 0.5 gives 320 x 240 for 640 x 480, and 0.25
    // gives 160 x 120, which is the size the image must end with.
    void resampleFactorFollowsTyping() {
        Program p;
        CRavloDoc* doc = openPicture(p, 640, 480);
        QVERIFY(doc);
        DialogAnswer answer([](QDialog& d) {
            typeInto(d, 1000, QStringLiteral("0.5"));
            QCOMPARE(textOf(d, 1001), QStringLiteral("320"));
            QCOMPARE(textOf(d, 1002), QStringLiteral("240"));
            // Still typing: nothing is recomputed.
            for (const char* partial : {"0.", "0.50"}) {
                // Read as a number, "0." would be zero and wipe the sizes in the middle of typing.
                // "0.50" is the same factor as before, so the width stays 320 there too.
                typeInto(d, 1000, QString::fromLatin1(partial));
                QCOMPARE(textOf(d, 1001), QStringLiteral("320"));
            }
            typeInto(d, 1000, QStringLiteral("0.25"));
            QCOMPARE(textOf(d, 1001), QStringLiteral("160"));
            QVERIFY(isChecked(d, 1003));
        });
        p.frame().onCommand(CommandId::Resample);
        waitIdle(doc);
        QCOMPARE(doc->GetImage()->width(), 160u);
        QCOMPARE(doc->GetImage()->height(), 120u);
        QCOMPARE(remembered(p, "resample", "w"), 160.0);
        QCOMPARE(store(p).dialogValue("resample", "factor", 0), 0.25);
    }

    // With the ratio box on, each size field drives the other through 640 / 480 = 1.333. The edits
    // go both ways, and the pair typed last, 40 x 30, is what the image gets.
    void resampleKeepsTheRatioWhileTypingSizes() {
        Program p;
        CRavloDoc* doc = openPicture(p, 640, 480);
        QVERIFY(doc);
        DialogAnswer answer([](QDialog& d) {
            QVERIFY(isChecked(d, 1008));
            QCOMPARE(textOf(d, 1002), QStringLiteral("75"));  // 100 / (640 / 480), truncated
            typeInto(d, 1001, QStringLiteral("10"));  // typed key by key
            // 10 / 1.333 is 7.5 and shows as 8, so a typed size is rounded where the opening value
            // is cut off.
            QCOMPARE(textOf(d, 1002), QStringLiteral("8"));
            typeInto(d, 1001, QStringLiteral("100"));
            QCOMPARE(textOf(d, 1002), QStringLiteral("75"));
            // Typing a size also moves the choice from factor to size, which is why byFactor is
            // stored as 0 at the end.
            QVERIFY(isChecked(d, 1004));
            typeInto(d, 1002, QStringLiteral("30"));
            QCOMPARE(textOf(d, 1001), QStringLiteral("40"));
            choose(d, 1019, 0);
        });
        p.frame().onCommand(CommandId::Resample);
        waitIdle(doc);
        QCOMPARE(doc->GetImage()->width(), 40u);
        QCOMPARE(doc->GetImage()->height(), 30u);
        QCOMPARE(remembered(p, "resample", "mode"), 0.0);
        QCOMPARE(store(p).dialogValue("resample", "byFactor", 1), 0.0);
    }

    // A factor of 0.001 turns 64 x 48 into less than one pixel each way. The dialog must refuse
    // this itself, with one message and no undo step.
    void resampleRefusesAnEmptySize() {
        Program p;
        CRavloDoc* doc = openPicture(p, 64, 48);
        QVERIFY(doc);
        DialogAnswer answer([](QDialog& d) { typeInto(d, 1000, QStringLiteral("0.001")); });
        p.frame().onCommand(CommandId::Resample);
        waitIdle(doc);
        QVERIFY(answer.refused);
        QCOMPARE(p.messages.size(), 1);
        QVERIFY(p.messages[0].text.contains(QStringLiteral("greater than zero")));
        QCOMPARE(doc->history().undoCount(), 0);
    }

    // The horizontal skew is measured against the width and the vertical one against the height:
    // 10 / 100 = 0.1. The angle is the arc tangent in degrees, 0.572939 for 0.01 and 5.71059 for
    // 0.1, and both follow while typing.
    void skewShowsSlopeAndAngle() {
        Program p;
        CRavloDoc* doc = openPicture(p, 550, 100);
        QVERIFY(doc);
        DialogAnswer answer([](QDialog& d) {
            QCOMPARE(textOf(d, 1007), QStringLiteral("0.01"));  // 5.5 / 550
            QCOMPARE(textOf(d, 1005), QStringLiteral("0.572939"));
            typeInto(d, 1004, QStringLiteral("10"));
            QCOMPARE(textOf(d, 1008), QStringLiteral("0.1"));
            QCOMPARE(textOf(d, 1006), QStringLiteral("5.71059"));
            typeInto(d, 1000, QStringLiteral("3"));
        });
        p.frame().onCommand(CommandId::Skew);
        waitIdle(doc);
        QCOMPARE(remembered(p, "skew", "y"), 10.0);
        QCOMPARE(remembered(p, "skew", "px"), 3.0);
        QCOMPARE(doc->history().undoCount(), 1);
    }

    // The image is larger than the dialog's usual starting size, so the fields open at 1000 x 700;
    // anything less would be refused on a plain OK.
    void canvasOpensNoSmallerThanTheImage() {
        Program p;
        CRavloDoc* doc = openPicture(p, 1000, 700);
        QVERIFY(doc);
        DialogAnswer answer([](QDialog& d) {
            QCOMPARE(textOf(d, 1000), QStringLiteral("1000"));
            QCOMPARE(textOf(d, 1001), QStringLiteral("700"));
            QVERIFY(isChecked(d, 1003));
            typeInto(d, 1000, QStringLiteral("1010"));
            typeInto(d, 1001, QStringLiteral("705"));
        });
        p.frame().onCommand(CommandId::CanvasSize);
        waitIdle(doc);
        QCOMPARE(doc->GetImage()->width(), 1010u);
        QCOMPARE(doc->GetImage()->height(), 705u);
        // Centred: 5 columns at the left, 2 rows at the top.
        QCOMPARE(remembered(p, "expand", "left"), 5.0);
        QCOMPARE(remembered(p, "expand", "top"), 2.0);
        // The height grows by 5, an odd number: 2 rows go to the top and the one left over goes to
        // the bottom.
        QCOMPARE(remembered(p, "expand", "bottom"), 3.0);
    }

    // The ratio is 400 / 200 = 2, and both size fields follow it. Typing a side then switches to
    // the side fields, so the 600 x 300 entered before no longer counts: the width is 400 + 1 + 2
    // and the height 200 + 3 + 4.
    void canvasKeepRatioAndSides() {
        Program p;
        CRavloDoc* doc = openPicture(p, 400, 200);
        QVERIFY(doc);
        DialogAnswer answer([](QDialog& d) {
            setChecked(d, 1011, true);
            QCOMPARE(textOf(d, 1001), QStringLiteral("400"));  // 800 / 2
            typeInto(d, 1001, QStringLiteral("300"));
            QCOMPARE(textOf(d, 1000), QStringLiteral("600"));
            typeInto(d, 1005, QStringLiteral("1"));
            QVERIFY(isChecked(d, 1004));
            typeInto(d, 1006, QStringLiteral("2"));
            typeInto(d, 1007, QStringLiteral("3"));
            typeInto(d, 1010, QStringLiteral("4"));
        });
        p.frame().onCommand(CommandId::CanvasSize);
        waitIdle(doc);
        QCOMPARE(doc->GetImage()->width(), 403u);
        QCOMPARE(doc->GetImage()->height(), 207u);
    }

    // One row for each way to enter a size. Both come out one column too narrow, 399 instead of
    // 400, and must end in the same message.
    void canvasRefusesAShrink_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("new width smaller") << 1000 << QStringLiteral("399");
        QTest::newRow("negative side") << 1006 << QStringLiteral("-1");
    }
    void canvasRefusesAShrink() {
        QFETCH(int, field);
        QFETCH(QString, value);
        Program p;
        CRavloDoc* doc = openPicture(p, 400, 200);
        QVERIFY(doc);
        DialogAnswer answer([&](QDialog& d) { typeInto(d, field, value); });
        p.frame().onCommand(CommandId::CanvasSize);
        waitIdle(doc);
        QCOMPARE(p.messages.size(), 1);
        QCOMPARE(p.messages[0].text, QStringLiteral("New canvas size must be greater than the original"));
        QCOMPARE(doc->GetImage()->width(), 400u);
        QCOMPARE(doc->history().undoCount(), 0);
    }

    void canvasColourFromTheColourDialog() {
        Program p;
        CRavloDoc* doc = openPicture(p, 10, 10);
        QVERIFY(doc);
        DialogAnswer answer([](QDialog& d) {
            press(d, 1036);
            // Choosing the side fields makes the canvas grow by the sides the dialog opens with,
            // so there is a new border in which the colour can be seen.
            setChecked(d, 1004, true);
        });
        answer.pickedColour = QColor(10, 20, 30);
        p.frame().onCommand(CommandId::CanvasSize);
        waitIdle(doc);
        // The store keeps the colour as one number with red on top: 10, 20, 30 is 0A, 14, 1E in
        // hex. The pixel lists blue first, so the same colour reads 30, 20, 10 there.
        QCOMPARE(remembered(p, "expand", "rrggbb"), double(0x0A141E));
        QVERIFY(doc->GetImage()->pixelColor(0, 0, false) == (kit::Rgb{30, 20, 10, 0}));
    }
};

// Each test function runs in turn under this main, and those with a _data partner run once for
// each row.
QTEST_MAIN(GeometryDialogsTest)
#include "tst_dialogs_geometry.moc"
