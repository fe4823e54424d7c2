// The view's arithmetic: zoom steps, window-to-image mapping, scroll range and frame size after
// a new image, the pixel text of the status bar and the printed placement. No window code here.
#pragma once

#include <cstdint>
#include <string>

#include "document/core/Frames.h"
#include "kit/Image.h"

namespace ravlo {

constexpr float kMaxZoom = 16.0f;
constexpr float kMinZoom = 0.125f;

float zoomInStep(float zoom);
float zoomOutStep(float zoom);
bool canZoomIn(float zoom, bool stretch);
bool canZoomOut(float zoom, bool stretch);
bool canZoomNormal(float zoom, bool stretch);
std::string zoomInText(float zoom);   // "%4.0f %%" of the percentage
std::string zoomOutText(float zoom);  // "%4.1f %%"

struct Size {
    int width = 0, height = 0;
};
struct Point {
    int x = 0, y = 0;
};

// Window (client) position to top-down image coordinates, truncated toward zero.
Point windowToImage(Point window, Point scroll, float zoom, bool stretch, Size image, Size client);
// Image position to window position.
Point imageToWindow(Point image, Point scroll, float zoom, bool stretch, Size imageSize, Size client);

// Scroll range of a zoomed image: the truncated products.
Size scrollRange(Size image, float zoom);
// A scroll position kept on the same part of the image after the range changed.
int rescaleScroll(int position, int oldRange, int newRange, int clientExtent);

// Which scroll bars a view needs and how far they scroll: a bar shows only when the zoomed
// image is larger than the room left beside the other bar.
struct ScrollBars {
    bool horizontal = false, vertical = false;
    int maxX = 0, maxY = 0;  // scroll range of each bar
};
ScrollBars scrollBarsFor(Size range, Size room, Size barThickness);

// The zoom at which the whole image fits the room (never above kMaxZoom); 1 for no image.
float fitZoom(Size image, Size room);

// Outer size of a child frame that hugs the zoomed image with a 4-pixel margin without
// reaching past the main window's client area.
struct FrameFit {
    int mainClientExtent;  // main window client width (or height)
    int mainOrigin;        // main window client left (or top), screen coordinates
    int childOrigin;       // child frame left (or top), screen coordinates
    int childOuter;        // child frame outer width (or height)
    int childClient;       // child frame client width (or height)
};
int fittedFrameExtent(const FrameFit& fit, int rangeExtent);

// Origin of the hatch pattern so that it stays fixed to the image while scrolling.
int hatchOrigin(int deviceOfLogicalZero);

// "x: %d y: %d  idx: %d  RGBA: (%d, %d, %d, %d)" for a pixel inside the image, " " outside.
std::string pixelText(const kit::Image& image, Point at);

// Printed rectangle: at (100, 100), the image's physical size on the printer (96 dpi when the
// image stores no resolution).
struct PrintRect {
    int left, top, width, height;
};
PrintRect printPlacement(const kit::Image& image, int printerDpiX, int printerDpiY);

}  // namespace ravlo
