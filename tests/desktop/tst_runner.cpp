// The command runner: progress and new-image messages with their timing, the busy guard, the
// status-bar texts, and closing a document while its command runs.
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QTest>

#include "DesktopTestSupport.h"
#include "document/RavloEvents.h"
#include "document/core/CommandTable.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

struct Received {
    int type;
    int percent;
    qint64 ms;
};

// Records the runner's messages as the view receives them.
class Recorder : public QObject {
public:
    explicit Recorder(QObject* view) { view->installEventFilter(this); clock.start(); }
    QList<Received> events;
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == kProgressEvent)
            events.append({1026, static_cast<RunnerEvent*>(e)->percent(), clock.elapsed()});
        else if (e->type() == kNewImageEvent)
            events.append({1025, 0, clock.elapsed()});
        return false;
    }
};

std::unique_ptr<kit::Image> bigPicture() { return std::make_unique<kit::Image>(testPicture(8000, 5000)); }

}  // namespace

class RunnerTest : public QObject {
    Q_OBJECT
private slots:
    void shortCommandSendsOnlyTheEnd() {
        Program p;
        QVERIFY(p.start());
        CRavloDoc* doc = p.activeDocument();
        Recorder recorder(doc->views().first());
        doc->GetImage()->setPixelColor(0, 0, kit::Rgb{1, 2, 3, 0});
        p.frame().onCommand(cmd::Mirror);
        QVERIFY(doc->isBusy() || doc->GetImage()->pixelColor(319, 0) == (kit::Rgb{1, 2, 3, 255}));
        waitIdle(doc);
        QVERIFY(doc->GetImage()->pixelColor(319, 0) == (kit::Rgb{1, 2, 3, 255}));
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
        Recorder recorder(doc->views().first());
        CMainFrame& f = p.frame();
        f.onCommand(33001);
        QVERIFY(doc->isBusy());
        f.updateCommandStates();
        for (int id : {int(cmd::Undo), int(cmd::Save), int(cmd::Negative), int(cmd::Duplicate)})
            QVERIFY2(!f.action(id)->isEnabled(), qPrintable(QString::number(id)));
        QVERIFY(f.action(cmd::New)->isEnabled());
        waitIdle(doc);
        f.updateCommandStates();
        QVERIFY(f.action(cmd::Undo)->isEnabled());
        QVERIFY(f.action(cmd::Negative)->isEnabled());

        const double seconds = doc->elapsed();
        QVERIFY2(seconds > 0.34, qPrintable(QString::number(seconds)));  // long enough to see progress
        QVERIFY(recorder.events.size() >= 3);
        const Received end = recorder.events.last();
        const Received hundred = recorder.events[recorder.events.size() - 2];
        QCOMPARE(end.type, 1025);
        QCOMPARE(hundred.type, 1026);
        QCOMPARE(hundred.percent, 100);
        QVERIFY(end.ms - hundred.ms >= 100);
        const int intermediate = int(recorder.events.size()) - 2;
        const int expected = int(seconds / 0.333);
        QVERIFY2(intermediate >= expected - 1 && intermediate <= expected + 1,
                 qPrintable(QStringLiteral("%1 messages in %2 s").arg(intermediate).arg(seconds)));
        for (int i = 1; i < intermediate; ++i) QVERIFY(recorder.events[i].ms - recorder.events[i - 1].ms >= 300);
        QCOMPARE(p.frame().paneText(2), QString::asprintf("Time (s): %.3f", double(seconds)));
        QCOMPARE(p.frame().paneText(4), QStringLiteral("(8000x5000x24)"));
    }

    void closingWhileRunningStopsTheCommand() {
        Program p;
        QVERIFY(p.start());
        CRavloDoc* doc = p.activeDocument();
        doc->ReplaceImage(bigPicture());
        doc->SetModifiedFlag(false);
        doc->history();
        p.frame().onCommand(33001);
        QVERIFY(doc->isBusy());
        p.messages.clear();
        p.answers = {QMessageBox::No};
        QElapsedTimer clock;
        clock.start();
        p.app().closeDocument(doc);
        QVERIFY(clock.elapsed() < 3000);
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
        p.frame().onCommand(33001);
        QVERIFY(doc->isBusy());
        p.answers = {QMessageBox::No};
        QVERIFY(p.frame().childFrames().first()->close());
        QApplication::processEvents();
        QTest::qWait(50);
        QCOMPARE(p.app().documents().size(), 0);
        QCOMPARE(p.messages.size(), 1);
        QVERIFY(p.messages[0].text.startsWith(QStringLiteral("Save changes to")));
    }
};

QTEST_MAIN(RunnerTest)
#include "tst_runner.moc"
