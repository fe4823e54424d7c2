// The main window: MDI client with its background, the tool bars, the 8-pane status bar, the
// two menus, bar toggles, menu style, full screen, window placement and the settings written
// on close. Menus, tool bars and key bindings come from the command table.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QTimer>

#include "document/core/CommandTable.h"
#include "document/core/CommandTarget.h"
#include "frame/CommandDispatcher.h"

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QMdiSubWindow;
class QToolBar;

namespace ravlo {

class CRavloDoc;
class CRavloView;
class ClientBackground;
class HistogramPanel;
class ColorPane;
class CMainFrame : public QMainWindow, public CommandTarget {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    bool LoadFrame();

    // A child frame with a view of the document, shown unless asked not to.
    CRavloView* createView(CRavloDoc* doc, bool show = true);
    void updateTitle();
    void clearPanes();
    CRavloDoc* activeDocument() const;
    CRavloView* activeView() const;
    QList<QMdiSubWindow*> childFrames() const;

    void setPaneText(int pane, const QString& text);
    QString paneText(int pane) const;

    QAction* action(CommandId id) const { return m_actions.value(commandNumber(id)); }
    QToolBar* toolBar(int number) const { return m_toolBars.value(number); }
    ClientBackground* client() const { return m_client; }
    ColorPane* colorPane() const { return m_colorPane; }
    // Runs a command as the menus and keys do, through the dispatcher.
    void onCommand(CommandId id);
    CommandDispatcher& dispatcher() { return m_dispatcher; }
    // Runs the command bound to a key; false when no command has it.
    bool runShortcut(const QKeySequence& key);

    // The frame's own commands: bars, full screen, menu style, window arrangement, exit.
    bool hasHandler(CommandId id) const override;
    void runCommand(CommandId id) override;
    CommandUi commandUi(CommandId id) const override;
    // Sets enabled, checked and dynamic captions of every command (the idle update).
    void updateCommandStates();

    bool isFullScreenMode() const { return m_bFullScreen; }
    int menuStyle() const { return m_nMenuStyle; }
    void setMenuStyle(int style);
    // The menu shown: 129 while a document is open, 128 without.
    int currentMenu() const { return m_nCurrentMenu; }
    void rebuildMenus();
    HistogramPanel* histogramPanel() const { return m_histogramPanel; }
    // Files dropped on the window open as documents, as by Open.
    void openDroppedFiles(const QMimeData* data);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createActions();
    QToolBar* createToolBar(int number, const QString& title, Qt::ToolBarArea area);
    void createStatusBar();
    void addMenuItems(QMenu* menu, const std::vector<MenuItem>& items);
    void toggleBar(QWidget* bar);
    void setFullScreenMode(bool on);
    void writeSettings();
    void restorePlacement();

    CommandDispatcher m_dispatcher{*this};
    ClientBackground* m_client = nullptr;
    ColorPane* m_colorPane = nullptr;
    QHash<int, QAction*> m_actions;
    QHash<int, QToolBar*> m_toolBars;
    QList<QLabel*> m_panes;
    QTimer m_idleUpdate;
    HistogramPanel* m_histogramPanel = nullptr;  // made when first shown
    bool m_bFullScreen = false;
    int m_nMenuStyle = 1;
    int m_nCurrentMenu = 0;
};

}  // namespace ravlo
