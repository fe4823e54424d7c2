// Recognize: the result file in each of the six formats, chosen by name and filter, equal to
// what ravlo-ocr writes for the same grey page; the run leaves the window free meanwhile.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTest>

#include "DesktopTestSupport.h"
#include "DialogAnswers.h"
#include "dialogs/DialogRun.h"
#include "document/OcrRecognizer.h"
#include "tests/TestUtil.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

// ravlo-ocr is expected in the same folder as the command-line program.
QString ocrPath() { return QFileInfo(QString::fromStdString(testutil::cliPath())).dir().filePath(QStringLiteral("ravlo-ocr")); }

// A file that cannot be opened gives an empty array, the same as an empty file. Callers therefore
// look for a word in the text before they compare two files, since two missing files would be
// equal.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A grey page of printed text, rendered by ImageMagick.
bool renderPage(const QString& path) {
    // Large black text on white in a fixed font, so that the engine can find the words the tests
    // look for. The path is put in quotes to keep blanks in it from splitting the command.
    const std::string command = "convert -size 700x160 xc:white -fill black -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "
                                "-pointsize 36 -annotate +20+70 'Hello World 2026' -annotate +20+130 'quick brown fox' "
                                "-colorspace Gray -depth 8 '" + path.toStdString() + "'";
    return testutil::run(command) == 0;
}

// Answers the save dialog with a name and the filter row.
void answerSave(const QString& path, int row) {
    // Path and row are captured by value because the dialog opens only after this function has
    // returned. The row is the position in the dialog's filter list, counted from 0. A dialog with
    // another title is rejected, so no command can go on with it.
    setDialogDriver([path, row](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        saveDialogPicture(dialog, QStringLiteral("recognize-save-result"));
        if (files.windowTitle() != QStringLiteral("Save Result")) return int(QDialog::Rejected);
        files.selectNameFilter(files.nameFilters().at(row));
        files.selectFile(path);
        return int(QDialog::Accepted);
    });
}

}  // namespace

class RecognizeTest : public QObject {
    Q_OBJECT
private slots:
    // A skip or a failure here keeps Qt Test from running the test functions, so none of them has
    // to check for the tools again.
    void initTestCase() {
        if (!testutil::haveTool("convert")) QSKIP("ImageMagick is not installed");
        QVERIFY(QFile::exists(ocrPath()));
    }
    void cleanup() { setDialogDriver({}); }

    void formatsFollowNameAndFilter() {
        QCOMPARE(resultFormats().size(), size_t(6));
        // A known extension wins over the filter: a.tex gives 20 even on row 0. For .txt the row
        // decides, since three formats share it: row 0 gives 30, row 3 gives 40 and row 5 gives
        // 60. Code 0 means no format, and a.HTML gets it because case counts.
        struct Case {
            const char* name;
            int row;
            int code;
        } cases[] = {{"a.html", 0, 10}, {"a.tex", 0, 20}, {"a.xml", 2, 50}, {"a.txt", 3, 40}, {"a.txt", 0, 30},
                     {"a.txt", 5, 60}, {"a.doc", 0, 0},  {"a.HTML", 0, 0}};
        for (const Case& c : cases) QCOMPARE(resultFormatFor(QString::fromLatin1(c.name), c.row), c.code);
    }

    void resultFilesEqualTheEngineOnTheSameGreyPage() {
        Program p;
        const QString page = p.dataPath(QStringLiteral("page.png"));
        QVERIFY(renderPage(page));
        QVERIFY(p.start({page}));
        CRavloDoc* doc = p.activeDocument();
        const QString grey = p.dataPath(QStringLiteral("page.pgm"));
        // The reference run reads the pixels of the open document and not the PNG, so both sides
        // recognize exactly the same grey values.
        QVERIFY(writeImage(grey, *doc->GetImage(), kit::kTypePnm));
        struct Case {
            const char* name;
            int row;
            const char* word;
        } cases[] = {{"out.html", 0, "HTML"}, {"out.tex", 1, "TeX"}, {"out.xml", 4, "XML"},
                     {"utf8.txt", 3, "UTF8"}, {"ascii.txt", 0, "ASCII"}, {"latin.txt", 5, "ISO8859_1"}};
        for (const Case& c : cases) {
            const QString result = p.dataPath(QString::fromLatin1(c.name));
            answerSave(result, c.row);
            // Only starts the work. The result file must not be read before waitForRecognition()
            // has returned.
            p.frame().onCommand(CommandId::Recognize);
            // The engine runs on its own thread: the command has returned, the window is free,
            // and a second recognition waits until the first has ended.
            QVERIFY(!recognitionAvailable());
            p.frame().updateCommandStates();
            QVERIFY(!p.frame().action(CommandId::Recognize)->isEnabled());
            waitForRecognition();
            QVERIFY2(p.messages.isEmpty(), qPrintable(p.messages.value(0).text));
            // The reference has no extension because the engine is told its format with -f. The
            // same file is written again in each round.
            const QString reference = p.dataPath(QStringLiteral("reference"));
            const std::string command = "'" + ocrPath().toStdString() + "' -i '" + grey.toStdString() + "' -o '" +
                                        reference.toStdString() + "' -f " + c.word;
            QCOMPARE(testutil::run(command), 0);
            const QByteArray text = readAll(result);
            // The XML result lists the glyphs one by one.
            QVERIFY2(text.contains(qstrcmp(c.word, "XML") == 0 ? "value=\"W\"" : "Hello"), text.constData());
            QCOMPARE(text, readAll(reference));
        }
        // Recognition only reads the document, so it leaves no undo step and no modified mark.
        QCOMPARE(doc->history().undoCount(), 0);
        QVERIFY(!doc->IsModified());
    }

    void anExistingFileIsReplacedAndAnUnknownExtensionDoesNothing() {
        Program p;
        const QString page = p.dataPath(QStringLiteral("page.png"));
        QVERIFY(renderPage(page));
        QVERIFY(p.start({page}));
        const QString result = p.dataPath(QStringLiteral("old.html"));
        // The old content has no "Hello" in it, so finding the word below means that the file was
        // written by this run.
        testutil::writeFile(result.toStdString(), {'o', 'l', 'd'});
        answerSave(result, 0);
        p.frame().onCommand(CommandId::Recognize);
        waitForRecognition();
        QVERIFY(readAll(result).contains("Hello"));

        const QString unknown = p.dataPath(QStringLiteral("text.doc"));
        answerSave(unknown, 0);
        p.frame().onCommand(CommandId::Recognize);
        // Tested without waiting: the extension gives format 0, so no recognition is started at
        // all and there is no message either.
        QVERIFY(recognitionAvailable());
        QVERIFY(!QFile::exists(unknown));
        QVERIFY(p.messages.isEmpty());
    }

    void failuresReportAndLeaveTheDestinationAlone() {
        const QString folder = QDir::temp().filePath(QStringLiteral("ravlo-recognize-test"));
        // Files left by an earlier run would make the checks for existing files meaningless, so
        // the folder starts empty.
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const QString destination = folder + QStringLiteral("/out.html");
        // These calls go straight to recognizeToFile, without a window or a thread, and its return
        // value is the error text.
        QCOMPARE(recognizeToFile(kit::Image(), destination, 10), QStringLiteral("Image Is Not Valid!!"));
        // A destination that cannot be written: the engine's text stays out of it.
        kit::Image page(64, 32, 8);
        page.setGreyPalette();
        // The folder "missing" is never made, so the last step, moving the finished text into
        // place, is the one that fails. endsWith leaves room for other words before that message.
        const QString blocked = folder + QStringLiteral("/missing/out.html");
        QVERIFY(recognizeToFile(page, blocked, 10).endsWith(QStringLiteral("MoveFile Failed!!")));
        QVERIFY(!QFile::exists(blocked));
        QCOMPARE(recognizeToFile(page, destination, 10), QString());
        QVERIFY(QFile::exists(destination));
        // An empty string means only that there is no error to report. It does not prove that a
        // file was written, as this format shows.
        QCOMPARE(recognizeToFile(page, destination, 99), QString());  // no such format: nothing
        QDir(folder).removeRecursively();
    }
};

QTEST_MAIN(RecognizeTest)
#include "tst_recognize.moc"
