// Synthetic mouse input for the tool tests: presses, drags and clicks on a view's viewport in
// image coordinates (the view shows the image at 1:1 from its top-left corner).
#pragma once

#include <QApplication>
#include <QMdiSubWindow>
#include <QMouseEvent>

#include "DesktopTestSupport.h"
#include "view/ViewTools.h"

namespace ravlo::test {

inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

// Press at `from`, move there and then in `steps` steps to `to`, release there.
inline void drag(QWidget* widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 Qt::MouseButton button = Qt::LeftButton, int steps = 4) {
    sendMouse(widget, QEvent::MouseButtonPress, from, button, button, modifiers);
    for (int i = 0; i <= steps; ++i)
        sendMouse(widget, QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, button, modifiers);
    sendMouse(widget, QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
    QApplication::processEvents();
}

inline void click(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    sendMouse(widget, QEvent::MouseButtonPress, at, button, button, modifiers);
    sendMouse(widget, QEvent::MouseButtonRelease, at, button, Qt::NoButton, modifiers);
    QApplication::processEvents();
}

// A started program whose active document holds a 24-bit picture, shown 1:1 in a large frame.
struct ToolBench {
    Program program;
    CRavloDoc* doc = nullptr;
    CRavloView* view = nullptr;

    bool start(kit::Image picture) {
        if (!program.start()) return false;
        doc = program.activeDocument();
        doc->ReplaceImage(std::make_unique<kit::Image>(std::move(picture)));
        doc->UpdateAllViews(1025);
        view = viewsOf(doc).first();
        if (auto* child = qobject_cast<QMdiSubWindow*>(view->parentWidget())) child->showNormal();
        view->parentWidget()->resize(600, 500);
        QApplication::processEvents();
        return view->viewport()->width() > 300 && view->viewport()->height() > 200;
    }
    QWidget* viewport() const { return view->viewport(); }
    kit::Image& image() const { return *doc->GetImage(); }
    // Colour at a top-down point as 0x00BBGGRR.
    uint32_t colour(int x, int y) const {
        const kit::Rgb c = image().pixelColor(x, int(image().height()) - 1 - y, false);
        return uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16;
    }
    void command(CommandId id) { program.frame().onCommand(id); }
    int undoCount() const { return doc->history().undoCount(); }
};

// A plain white 24-bit picture.
inline kit::Image whitePicture(int width, int height) {
    kit::Image image(uint32_t(width), uint32_t(height), 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixelColor(x, y, kit::Rgb{255, 255, 255, 0});
    return image;
}

}  // namespace ravlo::test
