// Graph Data Extraction in the program: the dialog's preview, Process putting the table on the
// clipboard with its message, refusals that leave the clipboard alone, and the values OK keeps.
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "DesktopTestSupport.h"
#include "dialogs/DialogRun.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

// A white 100 x 50 chart with one black pixel at column 10, 5 rows above the bottom row.
kit::Image onePointChart() {
    kit::Image image(100, 50, 24);
    std::memset(image.bits(), 255, image.imageSize());
    image.setPixelColor(10, 5, kit::Rgb{0, 0, 0, 0});
    return image;
}

void setText(QDialog& dialog, int number, const QString& text) { controlOf<QLineEdit>(dialog, number)->setText(text); }
void click(QDialog& dialog, int number) { controlOf<QPushButton>(dialog, number)->click(); }

}  // namespace

class GraphDataTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { setDialogDriver({}); }

    void processPutsTheTableOnTheClipboard() {
        Program p;
        QVERIFY(p.start());
        p.activeDocument()->ReplaceImage(std::make_unique<kit::Image>(onePointChart()));
        QImage preview;
        setDialogDriver([&preview](QDialog& dialog) {
            preview = controlOf<QLabel>(dialog, 1031)->pixmap().toImage();
            click(dialog, 3);  // Process
            return int(QDialog::Rejected);
        });
        p.frame().onCommand(CommandId::GraphDataExtraction);
        QCOMPARE(preview.size(), QSize(150, 90));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("x\tymin\tymax\tyavg\r\n10.000000\t10.000000\t10.000000\t10.000000\r\n"));
        QCOMPARE(p.messages.size(), 1);
        QCOMPARE(p.messages.first().text, QStringLiteral("1 points saved to clipboard"));
        QCOMPARE(p.activeDocument()->history().undoCount(), 0);  // the image is not changed
    }

    void refusalsLeaveTheClipboardAlone() {
        Program p;
        QVERIFY(p.start());
        p.activeDocument()->ReplaceImage(std::make_unique<kit::Image>(onePointChart()));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        setDialogDriver([](QDialog& dialog) {
            controlOf<QCheckBox>(dialog, 1008)->setChecked(true);  // log X with Xmin 0
            click(dialog, 3);
            setText(dialog, 1001, QStringLiteral("abc"));
            click(dialog, 3);
            return int(QDialog::Rejected);
        });
        p.frame().onCommand(CommandId::GraphDataExtraction);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(p.messages.size(), 2);
        QVERIFY(p.messages.at(0).text.startsWith(QLatin1String("Logarithmic X axis must have both Xmin and Xmax")));
        QCOMPARE(p.messages.at(1).text, QStringLiteral("Please enter a number."));
    }

    // OK keeps the values for the next opening; closing otherwise keeps the old ones.
    void okRemembersTheValues() {
        Program p;
        QVERIFY(p.start());
        p.activeDocument()->ReplaceImage(std::make_unique<kit::Image>(onePointChart()));
        setDialogDriver([](QDialog& dialog) {
            setText(dialog, 1000, QStringLiteral("50"));
            controlOf<QCheckBox>(dialog, 1009)->setChecked(false);
            click(dialog, 1);  // OK
            return dialog.result();
        });
        p.frame().onCommand(CommandId::GraphDataExtraction);
        QString xMax;
        bool average = true, preview = false;
        setDialogDriver([&](QDialog& dialog) {
            xMax = controlOf<QLineEdit>(dialog, 1000)->text();
            average = controlOf<QCheckBox>(dialog, 1009)->isChecked();
            preview = controlOf<QCheckBox>(dialog, 1039)->isChecked();
            setText(dialog, 1000, QStringLiteral("7"));
            click(dialog, 3);
            return int(QDialog::Rejected);
        });
        p.frame().onCommand(CommandId::GraphDataExtraction);
        QCOMPARE(xMax, QStringLiteral("50"));
        QVERIFY(!average);
        QVERIFY(preview);
        // Process works on the dialog's contents: Xmax 7 here.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("x\tymin\tymax\r\n0.700000\t10.000000\t10.000000\r\n"));
    }
};

QTEST_MAIN(GraphDataTest)
#include "tst_graphdata.moc"
