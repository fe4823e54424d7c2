#include "frame/KeyIndicators.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/XKBlib.h>

namespace ravlo {

KeyIndicators readKeyIndicators() {
    KeyIndicators out;
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    unsigned state = 0;
    if (!display || XkbGetIndicatorState(display, XkbUseCoreKbd, &state) != Success) return out;
    // The core keyboard's usual indicator order: Caps Lock, Num Lock, Scroll Lock.
    out.caps = state & 1;
    out.num = state & 2;
    out.scroll = state & 4;
    return out;
}

}  // namespace ravlo
