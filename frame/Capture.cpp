/*
 * Lists the windows on an X11 display, lets the user pick one with a delay, and takes its picture
 * from the screen. captureWindows gathers titles and rectangles over xcb, chooseCaptureWindow
 * shows them, and captureWindow raises the chosen window, waits for it to redraw and grabs its
 * visible area. Window number 0 stands for the whole desktop throughout. Without an X11 connection
 * the list holds just the desktop entry, and raising is skipped.
 */
#include "frame/Capture.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <xcb/xcb.h>

#include "dialogs/DialogRun.h"
#include "dialogs/ListChoice.h"

namespace ravlo {
namespace {

constexpr int kMaxListed = 254;
constexpr int kMaxTitle = 260;
constexpr int kMaxDelaySeconds = 60;
constexpr int kSettleMs = 250;  // lets a raised window (and the closed dialog) redraw

// Gives null when Qt runs on another platform plugin, such as Wayland, or before the application
// object exists.
xcb_connection_t* xConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The 0 asks the server to create the atom if it does not exist yet, so XCB_ATOM_NONE comes back
// only when the request failed. xcb replies are allocated with malloc and belong to the caller,
// and free accepts a null reply.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

// The property's bytes, empty when the window has none of that type.
QByteArray property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    // The length is counted in 32-bit units, so up to 256 KiB are read. If the property exists
    // with another type, the server sends no bytes, and the result is empty as well.
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1 << 16), nullptr);
    QByteArray bytes;
    if (reply && reply->type != XCB_ATOM_NONE)
        bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    free(reply);
    return bytes;
}

// Splits a property into 32-bit items; it serves for atoms and state numbers too, as those have
// the same size. memcpy avoids a misaligned read, and an incomplete item at the end is ignored.
QList<xcb_window_t> windowIds(const QByteArray& bytes) {
    QList<xcb_window_t> ids;
    for (qsizetype at = 0; at + 4 <= bytes.size(); at += 4) {
        xcb_window_t id;
        std::memcpy(&id, bytes.constData() + at, 4);
        ids.append(id);
    }
    return ids;
}

// The top-level windows: the window manager's client list, or the root's children without one.
QList<xcb_window_t> topLevelWindows(xcb_connection_t* c, xcb_window_t root) {
    const QByteArray clients = property(c, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    if (!clients.isEmpty()) return windowIds(clients);
    QList<xcb_window_t> ids;
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) ids.append(children[i]);
        free(tree);
    }
    return ids;
}

// Looked up once per listing, because each lookup is a round trip to the server and would
// otherwise be repeated for every window.
struct Atoms {
    xcb_atom_t netWmName, utf8, netWmState, hidden, wmState;
};

// A window has to pass three tests: it is mapped along with its ancestors, its _NET_WM_STATE does
// not contain the hidden atom, and WM_STATE does not say iconic. A window without WM_STATE passes
// the last test, so windows not handled by a window manager can still be listed.
bool isShown(xcb_connection_t* c, xcb_window_t window, const Atoms& atoms) {
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    if (!viewable) return false;
    for (xcb_atom_t state : windowIds(property(c, window, atoms.netWmState, XCB_ATOM_ATOM)))
        if (state == atoms.hidden) return false;
    constexpr uint32_t kIconic = 3;
    const QList<xcb_window_t> wmState = windowIds(property(c, window, atoms.wmState, atoms.wmState));
    return wmState.isEmpty() || wmState.first() != kIconic;
}

// Prefers the UTF-8 title and falls back to the older WM_NAME, whose STRING type is Latin-1.
QString titleOf(xcb_connection_t* c, xcb_window_t window, const Atoms& atoms) {
    QString title = QString::fromUtf8(property(c, window, atoms.netWmName, atoms.utf8));
    if (title.isEmpty()) title = QString::fromLatin1(property(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
    return title.left(kMaxTitle);
}

// A window's own x and y are relative to its parent, often a frame of the window manager, so its
// corner (0,0) is translated to root coordinates. If either request fails the rectangle stays
// empty, and captureWindows skips the window.
QRect screenRectOf(xcb_connection_t* c, xcb_window_t window, xcb_window_t root) {
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    xcb_translate_coordinates_reply_t* origin =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    QRect rect;
    if (geometry && origin) rect = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    free(geometry);
    free(origin);
    return rect;
}

// Processes events for `ms` milliseconds, so windows can redraw before their picture is taken.
void settle(int ms = kSettleMs) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

std::unique_ptr<kit::Image> toKitImage(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    auto image = std::make_unique<kit::Image>();
    if (rgb.isNull() || !image->create(uint32_t(rgb.width()), uint32_t(rgb.height()), 24)) return nullptr;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* in = rgb.constScanLine(y);
        uint8_t* out = image->row(uint32_t(rgb.height() - 1 - y));
        for (int x = 0; x < rgb.width(); ++x) {
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
    return image;
}

}  // namespace

QList<CaptureWindow> captureWindows() {
    // The desktop entry is always first; its empty rectangle is not used, because captureWindow
    // takes the screen's size for window 0.
    QList<CaptureWindow> windows{{QStringLiteral("Desktop"), 0, QRect()}};
    xcb_connection_t* c = xConnection();
    if (!c) return windows;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const Atoms atoms{atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), atom(c, "_NET_WM_STATE"),
                      atom(c, "_NET_WM_STATE_HIDDEN"), atom(c, "WM_STATE")};
    for (xcb_window_t window : topLevelWindows(c, root)) {
        // The desktop entry is left out of the count, so up to 254 real windows follow it.
        if (windows.size() - 1 >= kMaxListed) break;
        if (!isShown(c, window, atoms)) continue;
        const QRect rect = screenRectOf(c, window, root);
        if (rect.width() <= 4 || rect.height() <= 4) continue;
        const QString title = titleOf(c, window, atoms);
        if (title.isEmpty()) continue;
        windows.append({title, window, rect});
    }
    return windows;
}

bool chooseCaptureWindow(const QList<CaptureWindow>& windows, CaptureWindow& chosen, int& delaySeconds,
                         QWidget* parent) {
    QStringList titles;
    for (const CaptureWindow& window : windows) titles.append(window.title);
    auto* delayRow = new QWidget;
    auto* layout = new QHBoxLayout(delayRow);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* delay = new QSpinBox;
    setControlNumber(delay, 1002);
    delay->setRange(0, kMaxDelaySeconds);
    delay->setSuffix(QStringLiteral(" s"));
    delay->setValue(std::clamp(delaySeconds, 0, kMaxDelaySeconds));
    // The dialog and its controls are gone once the list returns: keep the value as it changes.
    int chosenDelay = delay->value();
    QObject::connect(delay, &QSpinBox::valueChanged, [&chosenDelay](int value) { chosenDelay = value; });
    auto* label = new QLabel(QStringLiteral("&Delay:"));
    label->setBuddy(delay);
    layout->addWidget(label);
    layout->addWidget(delay);
    layout->addStretch();
    const int row = chooseFromList(QStringLiteral("Capture"), titles, 0, parent, delayRow);
    // On this path `chosen` and `delaySeconds` keep the caller's values.
    if (row < 0 || row >= windows.size()) return false;
    chosen = windows.at(row);
    delaySeconds = chosenDelay;
    return true;
}

// Cuts off what lies beyond the screen: a window at x = -50 with width 200 gives x = 0 and width
// 150. A window wholly outside gives an empty rectangle, which captureWindow refuses.
QRect visiblePart(const QRect& window, const QRect& screen) { return window.intersected(screen); }

std::unique_ptr<kit::Image> captureWindow(const CaptureWindow& window, QWidget* mainWindow, int delaySeconds) {
    // The wait runs an event loop instead of sleeping, so the program's own windows keep working
    // and the user can arrange the screen meanwhile.
    if (delaySeconds > 0) settle(std::min(delaySeconds, kMaxDelaySeconds) * 1000);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return nullptr;
    // grabWindow takes coordinates relative to the screen, so the rectangle starts at (0,0)
    // whatever the screen's place in the desktop.
    const QRect screenRect(QPoint(0, 0), screen->geometry().size());
    const QRect area = window.window == 0 ? screenRect : visiblePart(window.rect, screenRect);
    if (area.width() < 1 || area.height() < 1) return nullptr;
    xcb_connection_t* c = xConnection();
    if (c && window.window != 0) {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, window.window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        // xcb buffers requests; without the flush the raise might not reach the server before the
        // wait below has passed.
        xcb_flush(c);
    }
    // Needed for the desktop too, so that the area under the closed dialog is redrawn before the
    // grab.
    settle();
    const QPixmap pixels = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    // The main window comes back to the front only after the grab; earlier it could cover the
    // captured window.
    if (mainWindow) {
        mainWindow->raise();
        mainWindow->activateWindow();
    }
    return toKitImage(pixels.toImage());
}

}  // namespace ravlo
