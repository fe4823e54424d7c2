// The command runner: progress and new-image messages with their timing, the busy guard, the
// status-bar texts, and closing a document while its command runs.
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QTest>

#include "DesktopTestSupport.h"
#include "document/RavloEvents.h"
#include "document/core/CommandTable.h"
#include "tests/TestUtil.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

// One message as the view got it. The time counts from the making of the Recorder, so only
// differences between two entries mean anything.
struct Received {
    int type;
    int percent;
    qint64 ms;
};

// Records the runner's messages as the view receives them.
class Recorder : public QObject {
public:
    // Must be made before the command is sent, or early messages are missed. It filters the events
    // of one view, and Qt removes the filter when the Recorder is destroyed.
    explicit Recorder(QObject* view) { view->installEventFilter(this); clock.start(); }
    QList<Received> events;
    QElapsedTimer clock;

protected:
    // The cast is made only after the type has been checked. Messages of type 1025 carry no
    // percentage and are stored with 0.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == kProgressEvent)
            events.append({1026, static_cast<RunnerEvent*>(e)->percent(), clock.elapsed()});
        else if (e->type() == kNewImageEvent)
            events.append({1025, 0, clock.elapsed()});
        // False passes the event on to the view, which still has to act on it; true would swallow
        // the message and the command would never be finished there.
        return false;
    }
};

// 40 million pixels, so that a command runs long enough for a test to find the document busy.
std::unique_ptr<kit::Image> bigPicture() { return std::make_unique<kit::Image>(testPicture(8000, 5000)); }

}  // namespace

class RunnerTest : public QObject {
    Q_OBJECT
private slots:
    void shortCommandSendsOnlyTheEnd() {
        Program p;
        QVERIFY(p.start());
        CRavloDoc* doc = p.activeDocument();
        Recorder recorder(viewsOf(doc).first());
        // A new document is 320 pixels wide, so mirroring moves column 0 to column 319. The fourth
        // member is written as 0 but read back as 255.
        doc->GetImage()->setPixelColor(0, 0, kit::Rgb{1, 2, 3, 0});
        p.frame().onCommand(CommandId::Mirror);
        // The worker may or may not be done by now. Either the document is still busy or the
        // mirrored pixel is already there.
        QVERIFY(doc->isBusy() || doc->GetImage()->pixelColor(319, 0) == (kit::Rgb{1, 2, 3, 255}));
        waitIdle(doc);
        QVERIFY(doc->GetImage()->pixelColor(319, 0) == (kit::Rgb{1, 2, 3, 255}));
        // A run that ends quickly sends no progress in between, only the 100 and then the new
        // image, at least 100 ms apart.
        QCOMPARE(recorder.events.size(), 2);
        QCOMPARE(recorder.events[0].type, 1026);
        QCOMPARE(recorder.events[0].percent, 100);
        QCOMPARE(recorder.events[1].type, 1025);
        QVERIFY(recorder.events[1].ms - recorder.events[0].ms >= 100);
        QVERIFY(p.frame().paneText(2).startsWith(QStringLiteral("Time (s): 0.")));
        QCOMPARE(doc->history().undoCount(), 1);
        QVERIFY(doc->IsModified());
    }

    void longCommandReportsProgressAndGuardsTheDocument() {
        Program p;
        QVERIFY(p.start());
        CRavloDoc* doc = p.activeDocument();
        doc->ReplaceImage(bigPicture());
        Recorder recorder(viewsOf(doc).first());
        CMainFrame& f = p.frame();
        f.onCommand(CommandId::LessSaturation);
        QVERIFY(doc->isBusy());
        // The actions have to be refreshed by hand here and again after the run, as the test reads
        // them without waiting for the program to do it.
        f.updateCommandStates();
        for (CommandId id : {CommandId::Undo, CommandId::Save, CommandId::Negative, CommandId::Duplicate})
            QVERIFY2(!f.action(id)->isEnabled(), qPrintable(QString::number(commandNumber(id))));
        // New does not touch the busy document, so it stays available.
        QVERIFY(f.action(CommandId::New)->isEnabled());
        waitIdle(doc);
        f.updateCommandStates();
        QVERIFY(f.action(CommandId::Undo)->isEnabled());
        QVERIFY(f.action(CommandId::Negative)->isEnabled());

        // Progress comes in order, at least 333 ms apart, then 100 and the new image. How many
        // progress messages a run sends depends on the machine; bench/ has the timings.
        const double seconds = doc->elapsed();
        // Must hold before the last two entries are taken below.
        QVERIFY(recorder.events.size() >= 2);
        const Received end = recorder.events.last();
        const Received hundred = recorder.events[recorder.events.size() - 2];
        QCOMPARE(end.type, 1025);
        QCOMPARE(hundred.type, 1026);
        QCOMPARE(hundred.percent, 100);
        QVERIFY(end.ms - hundred.ms >= 100);
        // What is left without the closing pair: of 5 messages, the first 3 are progress and sit
        // at positions 0 to 2.
        const int intermediate = int(recorder.events.size()) - 2;
        for (int i = 0; i < intermediate; ++i) {
            QCOMPARE(recorder.events[i].type, 1026);
            QVERIFY(recorder.events[i].percent >= 0 && recorder.events[i].percent <= 100);
            if (i > 0) {
                QVERIFY(recorder.events[i].percent >= recorder.events[i - 1].percent);
                // The times are taken on arrival and not on sending, so two messages can seem a
                // little closer than 333 ms; 300 allows for that. Equal percentages are accepted,
                // falling ones are not.
                QVERIFY(recorder.events[i].ms - recorder.events[i - 1].ms >= 300);
            }
        }
        // The status bar must show the very time the document reports, rounded to three decimals.
        QCOMPARE(p.frame().paneText(2), QString::asprintf("Time (s): %.3f", double(seconds)));
        QCOMPARE(p.frame().paneText(4), QStringLiteral("(8000x5000x24)"));
    }

    // A worker command of the program and `ravlo-cli run` with the command's operation give the
    // same picture: both run the one catalogue entry.
    void everyWorkerCommandMatchesTheCommandLine() {
        Program p;
        QVERIFY(p.start());
        const QString source = p.dataPath(QStringLiteral("in.bmp"));
        QVERIFY(writeImage(source, testPicture(61, 37), kit::kTypeBmp));
        CRavloDoc* doc = p.app().OpenDocumentFile(source);
        QVERIFY(doc);
        int compared = 0;
        // Goes over the command table itself, so a new worker command that passes the conditions
        // below is compared without a change here.
        for (const Command& command : commandTable()) {
            // Commands that ask a dialog first are compared with their dialogs' own tests.
            if (command.run != RunMode::Worker || command.enable != EnableRule::Standard || !doc->hasHandler(command.id) ||
                command.dialog != 0)
                continue;
            p.frame().onCommand(command.id);
            waitIdle(doc);
            const QString out = p.dataPath(QStringLiteral("cli.bmp"));
            // The command line reads the file the document was opened from, so both sides start
            // from the same pixels. Its result is overwritten in each round.
            const std::string line = testutil::cliPath() + " run '" + source.toStdString() + "' '" + out.toStdString() +
                                     "' " + command.operation + " 2>/dev/null";
            QCOMPARE(testutil::run(line), 0);
            kit::Image expected;
            QVERIFY(expected.load(out.toStdString(), kit::kTypeBmp));
            std::string why;
            QVERIFY2(testutil::samePixels(*doc->GetImage(), expected, &why),
                     qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(command.operation), QString::fromStdString(why))));
            // Takes the document back to the picture in the file. Without it the next command
            // would work on the result of this one and differ from the command line.
            p.frame().onCommand(CommandId::Undo);
            ++compared;
        }
        // Keeps the test from passing with little or nothing compared, should the conditions above
        // skip too many commands.
        QVERIFY(compared >= 25);
    }

    void closingWhileRunningStopsTheCommand() {
        Program p;
        QVERIFY(p.start());
        CRavloDoc* doc = p.activeDocument();
        doc->ReplaceImage(bigPicture());
        // Replacing the picture may have marked the document. With the flag cleared, closing has
        // no changes to ask about.
        doc->SetModifiedFlag(false);
        doc->history();
        p.frame().onCommand(CommandId::LessSaturation);
        QVERIFY(doc->isBusy());
        p.messages.clear();
        // An answer is ready in case a question comes after all, so the test fails on the message
        // count below and does not hang.
        p.answers = {QMessageBox::No};
        p.app().closeDocument(doc);
        // Checked at once: closeDocument has to stop the worker and remove the document before it
        // returns.
        QCOMPARE(p.app().documents().size(), 0);
        QTest::qWait(200);  // a message posted by the stopped worker would show now
        QVERIFY(p.messages.isEmpty());
    }

    void closingTheWindowWhileRunningAsksAfterStopping() {
        Program p;
        QVERIFY(p.start());
        CRavloDoc* doc = p.activeDocument();
        doc->PushUndo();  // modified before the command
        doc->ReplaceImage(bigPicture());
        p.frame().onCommand(CommandId::LessSaturation);
        QVERIFY(doc->isBusy());
        p.answers = {QMessageBox::No};
        // Goes through the window and not through closeDocument, so the question about changes is
        // asked. close() is true only if the window agreed to close, which the answer No allows.
        QVERIFY(p.frame().childFrames().first()->close());
        QApplication::processEvents();
        QTest::qWait(50);
        QCOMPARE(p.app().documents().size(), 0);
        // Exactly one question: the stopped command adds no message of its own.
        QCOMPARE(p.messages.size(), 1);
        QVERIFY(p.messages[0].text.startsWith(QStringLiteral("Save changes to")));
    }
};

QTEST_MAIN(RunnerTest)
#include "tst_runner.moc"
