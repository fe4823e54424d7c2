// The walk through the command table: every command is reachable from the menu bar or a tool
// bar, enabled exactly when its owner handles it and its rule allows it, and runs on each kind
// of small image without a crash, recording one undo step where its run mode says so. Dialogs
// are answered with their start values; the walk covers whatever is registered.
#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "DesktopTestSupport.h"
#include "dialogs/DialogRun.h"
#include "document/CommandDialogs.h"
#include "document/OcrRecognizer.h"
#include "document/RavloEvents.h"
#include "frame/ClientBackground.h"
#include "frame/CommandDispatcher.h"
#include "tests/TestUtil.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

// The kinds of image the catalogue's own walk uses, and one with a transparent index. Each is a
// test of its own in tests/CMakeLists.txt, which names them.
std::vector<std::pair<std::string, kit::Image>> imageKinds() {
    auto kinds = testutil::imageKinds();
    kit::Image transparent = testutil::makeIndexedImage(37, 23, 8);
    transparent.setTransIndex(2);
    kinds.emplace_back("8-bit+transparent", std::move(transparent));
    return kinds;
}

void collectActions(const QList<QAction*>& actions, QSet<QAction*>& out) {
    for (QAction* a : actions) {
        out.insert(a);
        if (QMenu* menu = a->menu()) collectActions(menu->actions(), out);
    }
}

// Commands the walk does not run: they ask for files, print, end the program or close the
// document under the walk; undo and redo are what the walk itself checks.
bool walkRuns(const Command& command) {
    switch (command.id) {
    case CommandId::Save: case CommandId::SaveAs: case CommandId::Print: case CommandId::Undo: case CommandId::Redo:
        return false;
    case CommandId::NewWindow: case CommandId::Cascade: case CommandId::Tile: case CommandId::ArrangeIcons:
        return true;
    default: return command.owner == Owner::Document || command.owner == Owner::View;
    }
}

bool recordsUndo(RunMode mode) { return mode == RunMode::Worker || mode == RunMode::InPlace; }

void activate(Program& p, CRavloDoc* doc) {
    p.frame().client()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(viewsOf(doc).first()->parentWidget()));
}

}  // namespace

class CommandWalkTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { setDialogDriver({}); }

    void everyCommandIsReachable() {
        Program p;
        QVERIFY(p.start());
        QSet<QAction*> reachable;
        collectActions(p.frame().menuBar()->actions(), reachable);
        for (QToolBar* bar : p.frame().findChildren<QToolBar*>()) collectActions(bar->actions(), reachable);
        // Without a document the menu is the short one; the document's commands are in the long one.
        p.app().OnCloseAll();
        collectActions(p.frame().menuBar()->actions(), reachable);
        for (const Command& command : commandTable()) {
            QAction* a = p.frame().action(command.id);
            const QString name = QString::fromStdString(plainCaption(command.caption));
            QVERIFY2(a, qPrintable(name));
            // The colour pane is a widget of its own, not an action in a bar.
            if (command.id == CommandId::ColorPane) continue;
            QVERIFY2(reachable.contains(a), qPrintable(name + QStringLiteral(" is in no menu or bar")));
        }
    }

    void everyCommandIsEnabledByItsRuleAndRuns_data() {
        QTest::addColumn<int>("kind");
        const auto kinds = imageKinds();
        for (size_t i = 0; i < kinds.size(); ++i) QTest::newRow(kinds[i].first.c_str()) << int(i);
    }

    void everyCommandIsEnabledByItsRuleAndRuns() {
        QFETCH(int, kind);
        const kit::Image picture = imageKinds().at(size_t(kind)).second;
        Program p;
        QVERIFY(p.start());
        CRavloDoc* doc = p.activeDocument();
        CMainFrame& frame = p.frame();
        setDialogDriver([](QDialog& dialog) {
            // File and colour choices are left to the commands' own tests.
            if (qobject_cast<QFileDialog*>(&dialog) || qobject_cast<QColorDialog*>(&dialog)) return int(QDialog::Rejected);
            // OK as the user presses it, so the dialog reads and keeps its fields.
            if (auto* ok = controlOf<QAbstractButton>(dialog, 1))
                ok->click();
            else
                dialog.accept();
            return dialog.result();
        });
        // A modal window that bypasses runDialog would hold the walk: note it and close it.
        QStringList strayWindows;
        QTimer watchdog;
        connect(&watchdog, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                strayWindows << modal->windowTitle();
                modal->close();
            }
        });
        watchdog.start(250);

        QStringList unhandled;
        for (const Command& command : commandTable()) {
            if (!walkRuns(command)) continue;
            const QString name =
                QString::fromStdString(plainCaption(command.caption)) + QStringLiteral(" on ") + QTest::currentDataTag();
            activate(p, doc);
            doc->ReplaceImage(std::make_unique<kit::Image>(picture));
            doc->UpdateAllViews(kNewImageHint);
            frame.updateCommandStates();
            CommandDispatcher& dispatcher = frame.dispatcher();
            const CommandContext context = dispatcher.context();
            CommandTarget* owner = dispatcher.handler(command);
            const bool handled = owner && owner->hasHandler(command.id);
            QCOMPARE(frame.action(command.id)->isEnabled(), handled && ruleAllows(command.enable, context));
            // A command with its operation in the catalogue and its dialog registered is never greyed out.
            if (command.owner == Owner::Document && command.operation && kit::findOperation(operationName(command)) &&
                (command.dialog == 0 || findCommandDialog(command.dialog)))
                QVERIFY2(handled, qPrintable(name));
            if (!handled) {
                unhandled << QString::fromStdString(plainCaption(command.caption));
                continue;
            }
            if (!frame.action(command.id)->isEnabled()) continue;

            const QList<CRavloDoc*> before = p.app().documents();
            const int undo = doc->history().undoCount();
            p.messages.clear();
            frame.onCommand(command.id);
            waitIdle(doc);
            waitForRecognition();
            QVERIFY2(p.app().documents().contains(doc), qPrintable(name));
            QVERIFY2(doc->GetImage() && doc->GetImage()->isValid(), qPrintable(name));
            const int added = doc->history().undoCount() - undo;
            // A command that refused its values says why and records nothing.
            // The palette records a step only when a colour was edited.
            if (recordsUndo(command.run) && command.id != CommandId::Palette)
                QVERIFY2(added == 1 || (added == 0 && !p.messages.isEmpty()), qPrintable(name));
            else
                QVERIFY2(added == 0, qPrintable(name));
            // Back to the picture the step holds; the history never fills up.
            if (added == 1) {
                doc->Undo();
                QVERIFY2(doc->GetImage() && doc->GetImage()->isValid(), qPrintable(name));
            }
            const QList<CRavloDoc*> after = p.app().documents();
            for (CRavloDoc* made : after)
                if (!before.contains(made)) {
                    QVERIFY2(made->GetImage() && made->GetImage()->isValid(), qPrintable(name));
                    p.app().closeDocument(made);
                }
        }
        QVERIFY2(strayWindows.isEmpty(), qPrintable(strayWindows.join(QStringLiteral(", "))));
        if (kind == 0 && !unhandled.isEmpty()) qInfo("not handled yet: %s", qPrintable(unhandled.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(CommandWalkTest)
#include "tst_command_walk.moc"
