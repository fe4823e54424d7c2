// Capture: the windows of the X display a picture can be taken of, the "Capture" dialog that
// chooses one, and the picture of a window or of the whole screen.
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>

#include "kit/Image.h"

class QWidget;

namespace ravlo {

struct CaptureWindow {
    QString title;
    uint32_t window = 0;  // X window id; 0 is the whole screen ("Desktop")
    QRect rect;           // on the screen
};

// "Desktop" first, then the top-level windows that are shown, not minimized, larger than
// 4 x 4 pixels and titled, in the display's order (at most 254). Only "Desktop" without X11.
QList<CaptureWindow> captureWindows();
// The "Capture" dialog (138) with its list (1001) and the delay in seconds (1002, 0 to 60), which
// starts at `delaySeconds` and comes back there; false when cancelled.
bool chooseCaptureWindow(const QList<CaptureWindow>& windows, CaptureWindow& chosen, int& delaySeconds,
                         QWidget* parent);
// The part of `window` that lies on a screen of `screen`'s size; empty when none does.
QRect visiblePart(const QRect& window, const QRect& screen);
// Waits `delaySeconds` (the program keeps running), raises the window, lets it draw, and takes the
// picture of its visible part; `mainWindow` comes back on top afterwards. Null when nothing of the
// window is on the screen.
std::unique_ptr<kit::Image> captureWindow(const CaptureWindow& window, QWidget* mainWindow, int delaySeconds = 0);

}  // namespace ravlo
