/*
 * Builds the main window in LoadFrame and runs it from one set of actions, made from the command
 * table and shared by menus, tool bars and shortcuts. A triggered action goes through onCommand to
 * the dispatcher, and updateCommandStates then brings enabled, checked and caption states up to
 * date; a timer repeats that pass to catch changes made elsewhere. For ids that hasHandler claims,
 * runCommand does the work and commandUi supplies the check mark. Menus are rebuilt when a child
 * window is created or activated. LoadFrame has to run before createView and childFrames, which
 * use m_client without a test. Closing writes the settings, and the next LoadFrame reads the
 * placement back.
 */
#include "frame/MainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QWindow>

#include "app/RavloApp.h"
#include "app/Settings.h"
#include "dialogs/HistogramPanel.h"
#include "document/RavloDoc.h"
#include "document/RavloEvents.h"
#include "document/core/CommandTable.h"
#include "frame/ChildFrame.h"
#include "frame/ClientBackground.h"
#include "frame/ColorPane.h"
#include "frame/CommandIcons.h"
#include "frame/KeyIndicators.h"
#include "frame/MenuStyle.h"
#include "view/RavloView.h"

namespace ravlo {

// Sets only what needs no child widgets. Client, bars and menus wait for LoadFrame, so m_client is
// null until then and updateTitle, activeView and rebuildMenus test for it.
CMainFrame::CMainFrame() {
    setWindowTitle(QStringLiteral("Ravlo"));
    setAcceptDrops(true);
    setWindowIcon(QIcon(QStringLiteral(":/ravlo.png")));
}

CMainFrame::~CMainFrame() {
    // Child windows go first, while this is still a main frame.
    m_idleUpdate.stop();
    // Left to the base class, the client would be deleted after this class's members are gone.
    // Disconnecting first keeps an activation signal, sent while the children go, from rebuilding
    // menus on a frame that is being destroyed.
    if (m_client) {
        disconnect(m_client, nullptr, this, nullptr);
        delete m_client;
        m_client = nullptr;
    }
}

bool CMainFrame::LoadFrame() {
    m_client = new ClientBackground(this);
    m_client->setViewMode(QMdiArea::SubWindowView);
    m_client->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_client->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_client);
    // Three things hang on activation: the menu on whether child windows exist, the title on the
    // active one, the panes on its document. The signal also comes with a null window when the
    // last active one goes, hence the test for a document.
    connect(m_client, &QMdiArea::subWindowActivated, this, [this] {
        rebuildMenus();
        updateTitle();
        if (CRavloDoc* doc = activeDocument())
            doc->RefreshStatusBar();
        else
            clearPanes();
        update();
    });

    // Actions must exist before the tool bars and menus are filled: both look ids up through
    // action() and skip those not found, so in another order they would come up empty without any
    // error.
    createActions();
    createToolBar(128, QStringLiteral("Tool Bar"), Qt::TopToolBarArea);
    createStatusBar();
    addToolBarBreak(Qt::TopToolBarArea);  // the command bar gets its own row
    createToolBar(171, QStringLiteral("Cmd Bar"), Qt::TopToolBarArea);
    // The colour pane's place at the bottom; the pane paints itself into its one wide button.
    QToolBar* pane = new QToolBar(QStringLiteral("Color Pane"), this);
    pane->setObjectName(QStringLiteral("176"));
    pane->setWindowTitle(QStringLiteral("ColorPane"));
    m_colorPane = new ColorPane(pane);
    m_colorPane->setObjectName(QString::number(commandNumber(CommandId::ColorPane)));
    pane->addWidget(m_colorPane);
    addToolBar(Qt::BottomToolBarArea, pane);
    // This bar does not go through createToolBar, so it is entered by hand. Without the entry its
    // check mark, its toggle and full screen mode would find null for 176.
    m_toolBars.insert(176, pane);
    createToolBar(178, QStringLiteral("Paint Tool"), Qt::LeftToolBarArea);

    // Taken before rebuildMenus, which applies the style to the menus it makes; 1 stands in when
    // there is no application object.
    m_nMenuStyle = theApp() ? theApp()->m_nMenuStyle : 1;
    rebuildMenus();
    restorePlacement();

    m_idleUpdate.setInterval(250);
    connect(&m_idleUpdate, &QTimer::timeout, this, &CMainFrame::updateCommandStates);
    m_idleUpdate.start();
    // Without this first call the actions would keep their initial enabled and unchecked state
    // until the timer first fires, 250 ms later.
    updateCommandStates();
    return true;
}

// Makes an action for each row of the command table and files it in m_actions under its command
// number. The table caption is the action's text, its plain form the tool tip and status tip, and
// the keys come from the caption and the row's shortcut field together.
void CMainFrame::createActions() {
    for (const Command& command : commandTable()) {
        auto* action = new QAction(this);
        QString caption = QString::fromUtf8(command.caption);
        action->setText(caption);
        action->setData(commandNumber(command.id));
        action->setIcon(commandIcon(command));
        action->setToolTip(QString::fromStdString(plainCaption(command.caption)));
        action->setStatusTip(action->toolTip());
        action->setCheckable(command.checkable);
        // Keys are collected in a list because a command may have several: the accelerator "+"
        // ends up with three, the plus key, the keypad's plus and "=", which works without Shift
        // where both signs share a key.
        QList<QKeySequence> keys;
        const std::string_view accelerator = acceleratorText(command.caption);
        if (!accelerator.empty())
            keys << QKeySequence(QString::fromUtf8(accelerator.data(), qsizetype(accelerator.size())));
        // Keys named by a single character also work from the keypad.
        if (accelerator == "+") keys << QKeySequence(Qt::KeypadModifier | Qt::Key_Plus) << QKeySequence(Qt::Key_Equal);
        if (accelerator == "-") keys << QKeySequence(Qt::KeypadModifier | Qt::Key_Minus);
        if (accelerator == "/") keys << QKeySequence(Qt::KeypadModifier | Qt::Key_Slash);
        // Further keys are separated by semicolons, so "F5;Ctrl+R" would add two sequences after
        // the caption's own; null means there are none.
        if (command.shortcut)
            for (const QString& key : QString::fromUtf8(command.shortcut).split(QLatin1Char(';')))
                keys << QKeySequence(key);
        action->setShortcuts(keys);
        // The application context lets the keys work while another window of the program has the
        // focus, not just this frame.
        action->setShortcutContext(Qt::ApplicationShortcut);
        // A shortcut works only while its action belongs to some widget. Adding it to the frame
        // keeps the key alive for commands that stand in no menu or tool bar, and while the menus
        // are being rebuilt.
        addAction(action);
        const CommandId id = command.id;
        connect(action, &QAction::triggered, this, [this, id] { onCommand(id); });
        m_actions.insert(commandNumber(id), action);
    }
}

// Fills a bar from toolBarCommands, where CommandId::None marks a separator and an id without an
// action is passed over. The number becomes the object name and the key in m_toolBars, by which
// commandUi, runCommand and setFullScreenMode find the bar again.
QToolBar* CMainFrame::createToolBar(int number, const QString& title, Qt::ToolBarArea area) {
    auto* bar = new QToolBar(title, this);
    bar->setObjectName(QString::number(number));
    bar->setIconSize(QSize(24, 24));
    for (CommandId id : toolBarCommands(number)) {
        if (id == CommandId::None)
            bar->addSeparator();
        else if (QAction* a = action(id))
            bar->addAction(a);
    }
    addToolBar(area, bar);
    m_toolBars.insert(number, bar);
    return bar;
}

void CMainFrame::createStatusBar() {
    // Pane widths follow the indicator strings: " ", 28 spaces, 8 spaces, 28 spaces, CAP, NUM, SCRL.
    static const char* const indicators[] = {nullptr, " ", "                            ", "        ",
                                             "                            ", "CAP", "NUM", "SCRL"};
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("Status Bar"));
    const QFontMetrics metrics(bar->font());
    // The index is the pane number used by setPaneText: 0 is the message, 1 to 4 are the ones
    // clearPanes empties, and 5 to 7 are the lock keys.
    for (int i = 0; i < 8; ++i) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("pane%1").arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // Pane 0 takes all spare width and is an ordinary widget, so a command's status tip may
        // cover it for a while. The other panes are permanent and stay visible beside the tip.
        if (i == 0) {
            label->setText(QStringLiteral("Ready"));
            bar->addWidget(label, 1);
        } else {
            // A fixed minimum keeps the panes from shifting when a text such as "CAP" comes and
            // goes; the 8 pixels leave room for frame and margin.
            label->setMinimumWidth(metrics.horizontalAdvance(QString::fromLatin1(indicators[i])) + 8);
            bar->addPermanentWidget(label);
        }
        m_panes << label;
    }
}

// Without an image the image's panes say nothing.
void CMainFrame::clearPanes() {
    setPaneText(0, QStringLiteral("Ready"));
    // Stops at 4 because panes 5 to 7 show the keyboard's state, which does not depend on an image
    // and is written by updateCommandStates.
    for (int pane = 1; pane <= 4; ++pane) setPaneText(pane, QString());
}

// A pane number out of range is ignored, so a call before createStatusBar has filled m_panes does
// nothing.
void CMainFrame::setPaneText(int pane, const QString& text) {
    if (pane >= 0 && pane < m_panes.size()) m_panes[pane]->setText(text);
}

QString CMainFrame::paneText(int pane) const {
    return pane >= 0 && pane < m_panes.size() ? m_panes[pane]->text() : QString();
}

// Appends the items to the menu and calls itself for each popup, so submenus may nest. Plain items
// reuse the shared action, which is why a state set once shows in menus and tool bars alike;
// recent files and window entries get actions of their own, owned by the menu.
void CMainFrame::addMenuItems(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuItem::Separator: menu->addSeparator(); break;
        case MenuItem::Item:
            if (QAction* a = action(item.id)) menu->addAction(a);
            break;
        case MenuItem::Popup: {
            QMenu* sub = menu->addMenu(QString::fromUtf8(item.title));
            addMenuItems(sub, item.children);
            break;
        }
        // The list is read while the menu is built, so later changes appear after the next
        // rebuildMenus. The first file gets the text "&1 path" and the number of RecentFile1, the
        // second "&2 path" and the number after it.
        case MenuItem::RecentFiles: {
            const QStringList files = Settings::recentFiles();
            for (int i = 0; i < files.size(); ++i) {
                QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(files[i]));
                a->setData(commandNumber(CommandId::RecentFile1) + i);
                const QString path = files[i];
                connect(a, &QAction::triggered, this, [path] {
                    // A file that no longer opens is taken off the list.
                    if (!theApp()->OpenDocumentFile(path)) Settings::removeRecentFile(path);
                });
            }
            if (files.isEmpty()) menu->addAction(QStringLiteral("Recent File"))->setEnabled(false);
            break;
        }
        case MenuItem::WindowList: {
            // The window entries are made anew each time the menu opens, so titles and the check
            // mark are current. The property marks them, so that only they are deleted and the
            // menu's fixed items stay. With the menu as context, the connection ends when the menu
            // is deleted.
            connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
                // actions() returns a copy of the list, so deleting an action, which also removes
                // it from the menu, does not disturb the loop.
                for (QAction* a : menu->actions())
                    if (a->property("windowEntry").toBool()) delete a;
                int n = 1;
                for (QMdiSubWindow* child : m_client->subWindowList()) {
                    QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(n++).arg(child->windowTitle()));
                    a->setProperty("windowEntry", true);
                    a->setCheckable(true);
                    a->setChecked(child == m_client->activeSubWindow());
                    connect(a, &QAction::triggered, m_client, [this, child] { m_client->setActiveSubWindow(child); });
                }
            });
            break;
        }
        }
    }
}

// Chooses the menu by the number of child windows, not by the active one, so it stays at 129 while
// no child is active. Everything is built afresh; the command actions belong to the frame and
// outlive the cleared bar.
void CMainFrame::rebuildMenus() {
    const int wanted = m_client && !m_client->subWindowList().isEmpty() ? 129 : 128;
    m_nCurrentMenu = wanted;
    QMenuBar* bar = menuBar();
    bar->clear();
    for (const MenuItem& top : menuResource(wanted)) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(top.title));
        addMenuItems(menu, top.children);
        // Refreshes the states just before a menu opens, so it does not show ones up to 250 ms
        // old.
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::updateCommandStates);
    }
    // The style sheet sits on each menu, not on the bar, so new menus need it applied again.
    applyMenuStyle(bar, m_nMenuStyle);
}

// Keeps two copies in step: the frame's, used by rebuildMenus and saved by writeSettings, and the
// application's, from which LoadFrame starts.
void CMainFrame::setMenuStyle(int style) {
    m_nMenuStyle = style;
    if (theApp()) theApp()->m_nMenuStyle = style;
    applyMenuStyle(menuBar(), style);
}

// Creation order does not change with activation or stacking, so closeEvent closes the oldest
// window first.
QList<QMdiSubWindow*> CMainFrame::childFrames() const { return m_client->subWindowList(QMdiArea::CreationOrder); }

// Puts a new child frame for the document into the client, which takes ownership. A document may
// have several, as New Window adds one for the active document. With show false the child is in
// the window list but hidden, and the caller has to show it.
CRavloView* CMainFrame::createView(CRavloDoc* doc, bool show) {
    auto* child = new CChildFrame(doc);
    m_client->addSubWindow(child);
    CChildFrame::retitle(doc);
    connect(child, &QWidget::windowTitleChanged, this, &CMainFrame::updateTitle);
    if (show) child->show();
    // The first child makes the window list non-empty, which switches the menu from 128 to 129.
    rebuildMenus();
    return child->view();
}

// The main window names the active image, as "Ravlo - name".
void CMainFrame::updateTitle() {
    QMdiSubWindow* active = m_client ? m_client->activeSubWindow() : nullptr;
    setWindowTitle(active ? QStringLiteral("Ravlo - %1").arg(active->windowTitle()) : QStringLiteral("Ravlo"));
}

CRavloView* CMainFrame::activeView() const {
    QMdiSubWindow* active = m_client ? m_client->activeSubWindow() : nullptr;
    // activeSubWindow is null while the focus is in another top-level window; currentSubWindow
    // still names the child last active, so commands and the histogram panel keep their document.
    if (!active && m_client && !m_client->subWindowList().isEmpty()) active = m_client->currentSubWindow();
    auto* child = qobject_cast<CChildFrame*>(active);
    return child ? child->view() : nullptr;
}

CRavloDoc* CMainFrame::activeDocument() const {
    CRavloView* view = activeView();
    return view ? view->GetDocument() : nullptr;
}

// Keep this list in step with the cases of runCommand: an id claimed here without a case there
// would do nothing when chosen.
bool CMainFrame::hasHandler(CommandId id) const {
    switch (id) {
    case CommandId::ToolBar: case CommandId::CmdBar: case CommandId::PaintToolBar: case CommandId::ColorPaneBar:
    case CommandId::StatusBar: case CommandId::FullScreen: case CommandId::MenuDefault: case CommandId::MenuXP:
    case CommandId::Close: case CommandId::NewWindow: case CommandId::Cascade: case CommandId::Tile:
    case CommandId::ArrangeIcons: case CommandId::Exit: case CommandId::Histogram:
        return true;
    default: return false;
    }
}

// Check marks are read from the widgets and members themselves at every call, so a bar hidden by
// other means than its command is shown correctly. Ids without a mark get the default state.
CommandUi CMainFrame::commandUi(CommandId id) const {
    auto visible = [this](int bar) { return m_toolBars.value(bar) && m_toolBars.value(bar)->isVisible(); };
    CommandUi ui;
    switch (id) {
    case CommandId::ToolBar: ui.checked = visible(128); break;
    case CommandId::CmdBar: ui.checked = visible(171); break;
    case CommandId::PaintToolBar: ui.checked = visible(178); break;
    case CommandId::ColorPaneBar: ui.checked = visible(176); break;
    case CommandId::StatusBar: ui.checked = statusBar()->isVisible(); break;
    case CommandId::FullScreen: ui.checked = m_bFullScreen; break;
    case CommandId::MenuDefault: ui.checked = m_nMenuStyle == 0; break;
    case CommandId::MenuXP: ui.checked = m_nMenuStyle == 1; break;
    case CommandId::Histogram: ui.checked = m_histogramPanel && m_histogramPanel->isVisible(); break;
    default: break;
    }
    return ui;
}

void CMainFrame::updateCommandStates() {
    const KeyIndicators keys = readKeyIndicators();
    setPaneText(5, keys.caps ? QStringLiteral("CAP") : QString());
    setPaneText(6, keys.num ? QStringLiteral("NUM") : QString());
    setPaneText(7, keys.scroll ? QStringLiteral("SCRL") : QString());
    if (m_histogramPanel) m_histogramPanel->refresh();
    // The context is taken once, so all commands in this pass are judged by the same state.
    const CommandContext context = m_dispatcher.context();
    for (const Command& command : commandTable()) {
        QAction* a = action(command.id);
        if (!a) continue;
        const bool enabled = m_dispatcher.enabled(command, context);
        CommandTarget* owner = m_dispatcher.target(command.owner);
        // A command without an owner gets the default state and keeps its table caption; an owner
        // replaces the caption only by giving one that is not empty.
        const CommandUi ui = owner ? owner->commandUi(command.id) : CommandUi{};
        QString caption = ui.caption.empty() ? QString::fromUtf8(command.caption) : QString::fromStdString(ui.caption);
        if (command.id == CommandId::Undo && !context.hasDocument) caption = QStringLiteral("Undo (0)\tCtrl+Z");
        if (a->isEnabled() != enabled) a->setEnabled(enabled);
        // setChecked emits toggled but not triggered, so bringing the mark into line does not run
        // the command again.
        if (a->isCheckable() && a->isChecked() != ui.checked) a->setChecked(ui.checked);
        if (a->text() != caption) a->setText(caption);
    }
}

// Searches in table order, so the first row wins if two share a key. True means that a command has
// the key, not that it could run.
bool CMainFrame::runShortcut(const QKeySequence& key) {
    for (const Command& command : commandTable()) {
        QAction* a = action(command.id);
        if (a && a->shortcuts().contains(key)) {
            onCommand(command.id);
            return true;
        }
    }
    return false;
}

// A click on a checkable action flips its mark before the command runs; the refresh sets it to the
// real state, even if the command changed nothing.
void CMainFrame::onCommand(CommandId id) {
    m_dispatcher.run(id);
    updateCommandStates();
}

void CMainFrame::runCommand(CommandId id) {
    CRavloDoc* doc = activeDocument();
    switch (id) {
    case CommandId::ToolBar: toggleBar(m_toolBars.value(128)); break;
    case CommandId::CmdBar: toggleBar(m_toolBars.value(171)); break;
    case CommandId::PaintToolBar: toggleBar(m_toolBars.value(178)); break;
    case CommandId::ColorPaneBar: toggleBar(m_toolBars.value(176)); break;
    case CommandId::StatusBar: toggleBar(statusBar()); break;
    case CommandId::FullScreen: setFullScreenMode(!m_bFullScreen); break;
    case CommandId::MenuDefault: setMenuStyle(0); break;
    case CommandId::MenuXP: setMenuStyle(1); break;
    case CommandId::Close:
        if (QMdiSubWindow* w = m_client->activeSubWindow()) w->close();
        break;
    case CommandId::NewWindow:
        if (doc) createView(doc)->OnUpdate(kNewImageHint);
        break;
    case CommandId::Cascade: m_client->cascadeSubWindows(); break;
    case CommandId::Tile: m_client->tileSubWindows(); break;
    case CommandId::ArrangeIcons: m_client->tileSubWindows(); break;
    // Goes through closeEvent, so Exit also writes the settings and can be cancelled by a
    // document.
    case CommandId::Exit: close(); break;
    case CommandId::Histogram:
        // The panel gets a function instead of a document, so it can ask for the active one each
        // time and holds no pointer to a closed one. A new panel is still hidden, so the next line
        // shows it.
        if (!m_histogramPanel) m_histogramPanel = new HistogramPanel([this] { return activeDocument(); }, this);
        m_histogramPanel->setVisible(!m_histogramPanel->isVisible());
        break;
    default: break;
    }
}

void CMainFrame::toggleBar(QWidget* bar) {
    if (bar) bar->setVisible(!bar->isVisible());
}

void CMainFrame::setFullScreenMode(bool on) {
    m_bFullScreen = on;
    const QList<QWidget*> bars = {m_toolBars.value(128), m_toolBars.value(171), statusBar(), m_toolBars.value(176),
                                  m_toolBars.value(178)};
    if (on) {
        // Changing a window flag hides the window, so the show call must come after it, here and
        // when leaving full screen.
        setWindowFlag(Qt::FramelessWindowHint, true);
        showMaximized();
        if (QMdiSubWindow* w = m_client->activeSubWindow()) w->showMaximized();
        for (QWidget* b : bars) b->hide();
    } else {
        setWindowFlag(Qt::FramelessWindowHint, false);
        showNormal();
        for (QWidget* b : bars) b->show();
    }
}

void CMainFrame::restorePlacement() {
    const int left = Settings::readInt(profile::kLeft), top = Settings::readInt(profile::kTop);
    const int right = Settings::readInt(profile::kRight), bottom = Settings::readInt(profile::kBottom);
    if (left && top && right && bottom) {
        move(left, top);
        resize(right - left, bottom - top);
    } else if (const QScreen* screen = this->screen()) {
        // First start: most of the screen, wide enough for both tool bars.
        const QRect room = screen->availableGeometry();
        // On a screen with 1920 x 1080 available this gives 1728 x 972 at offset 96, 54. The width
        // grows to what the tool bars need but not beyond the screen, which is why LoadFrame calls
        // this after making the bars.
        const int width = std::min(room.width(), std::max(room.width() * 9 / 10, minimumSizeHint().width()));
        const int height = room.height() * 9 / 10;
        resize(width, height);
        move(room.left() + (room.width() - width) / 2, room.top() + (room.height() - height) / 2);
    } else {
        resize(850, 650);
    }
}

void CMainFrame::writeSettings() {
    CRavloApp* app = theApp();
    const bool maximized = isMaximized();
    Settings::writeInt(profile::kMaximized, maximized ? 1 : 0);
    // A maximized or minimized window has no useful rectangle of its own, so the one saved earlier
    // stays.
    if (!maximized && !isMinimized()) {
        const QRect r = frameGeometry();
        const QSize screen = this->screen() ? this->screen()->size() : QSize(1920, 1080);
        const int left = clampWindowEdge(r.left(), screen.width());
        const int top = clampWindowEdge(r.top(), screen.height());
        Settings::writeInt(profile::kLeft, left);
        Settings::writeInt(profile::kTop, top);
        // QRect's right() is the last pixel inside, so 1 is added: left 100 and width 800 give
        // 899, stored as 900, and restorePlacement gets 800 back by subtraction.
        Settings::writeInt(profile::kRight, r.right() + 1);
        Settings::writeInt(profile::kBottom, r.bottom() + 1);
    }
    // The placement is saved even without an application object; the values below are read from
    // it.
    if (!app) return;
    const kit::TextInfo& t = app->m_textInfo;
    Settings::writeString(profile::kFaceName, QString::fromStdU16String(std::u16string(t.font.faceName)));
    Settings::writeInt(profile::kCharSet, t.font.charSet);
    Settings::writeInt(profile::kWeight, t.font.weight);
    Settings::writeInt(profile::kItalic, t.font.italic);
    Settings::writeInt(profile::kUnderline, t.font.underline);
    Settings::writeInt(profile::kTextColor, int(t.textColor));
    Settings::writeInt(profile::kBackColor, int(t.backgroundColor));
    Settings::writeInt(profile::kOpacity, opacityToProfile(t.opacity));
    Settings::writeInt(profile::kRoundRadius, t.roundRadius);
    Settings::writeInt(profile::kAntialias, t.smooth);
    // The quality is a fraction but is stored as integers, so it takes two entries that belong
    // together.
    const SplitQuality q = jpegQualityToProfile(app->m_fJpegQuality);
    Settings::writeInt(profile::kJpegQualityI, q.whole);
    Settings::writeInt(profile::kJpegQualityF, q.thousandths);
    Settings::writeInt(profile::kJpegOptions, app->m_nJpegOptions);
    Settings::writeInt(profile::kRawOptions, app->m_nRawOptions);
    Settings::writeInt(profile::kDocType, app->m_nDocType);
    Settings::writeInt(profile::kMenuStyle, m_nMenuStyle);
}

// Settings are written first, while the window still has its state, and so also when the closing
// is then cancelled. The first child that refuses ends the loop; those closed before it stay
// closed. The timer stops only when all have agreed, so a cancelled close leaves the idle update
// running.
void CMainFrame::closeEvent(QCloseEvent* event) {
    writeSettings();
    // Documents may ask to be saved; a cancel keeps the program running.
    for (QMdiSubWindow* child : childFrames()) {
        if (!child->close()) {
            event->ignore();
            return;
        }
    }
    m_idleUpdate.stop();
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    openDroppedFiles(event->mimeData());
    event->acceptProposedAction();
}

void CMainFrame::openDroppedFiles(const QMimeData* data) {
    // Links that are not local files are passed over, though dragEnterEvent accepts them; each
    // file is opened by itself, so one that fails does not keep the rest from opening.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) theApp()->OpenDocumentFile(url.toLocalFile());
}

}  // namespace ravlo
