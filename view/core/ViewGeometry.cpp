/*
 * Stateless arithmetic that links the zoomed image, its window and the printer. Unless the view is
 * stretched, positions are image coordinates times zoom, less the scroll offset; a stretched view
 * scales by the client size and ignores zoom and scroll. Scroll ranges, bars and frame sizes build
 * on the same zoomed extent. Results are mostly cut to whole pixels, so mapping a point there and
 * back can lose a pixel.
 */
#include "view/core/ViewGeometry.h"

#include <algorithm>
#include <cstdio>

namespace ravlo {

float zoomInStep(float zoom) {
    // Exact float comparison works because these steps are exact binary fractions. Any other zoom
    // is doubled, so 0.3 becomes 0.6. The limit is not applied here but tested by canZoomIn.
    if (zoom == 0.5f) return 0.75f;
    if (zoom == 0.75f) return 1.0f;
    if (zoom == 1.0f) return 1.5f;
    if (zoom == 1.5f) return 2.0f;
    return zoom * 2;
}

float zoomOutStep(float zoom) {
    if (zoom == 2.0f) return 1.5f;
    if (zoom == 1.5f) return 1.0f;
    if (zoom == 1.0f) return 0.75f;
    if (zoom == 0.75f) return 0.5f;
    return zoom / 2;
}

bool canZoomIn(float zoom, bool stretch) { return !stretch && zoom < kMaxZoom; }
bool canZoomOut(float zoom, bool stretch) { return !stretch && zoom > kMinZoom; }
bool canZoomNormal(float zoom, bool stretch) { return !stretch && zoom != 1.0f; }

// The pattern must take exactly one double. Its width of 4 pads short numbers on the left, so zoom
// 0.5 gives two spaces before 50 in zoomInText.
static std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}
std::string zoomInText(float zoom) { return format("%4.0f %%", zoom * 100.0); }
std::string zoomOutText(float zoom) { return format("%4.1f %%", zoom * 100.0); }

Point windowToImage(Point window, Point scroll, float zoom, bool stretch, Size image, Size client) {
    double fx, fy;
    if (stretch) {
        fx = client.width > 0 ? double(window.x) * image.width / client.width : 0;
        fy = client.height > 0 ? double(window.y) * image.height / client.height : 0;
    } else {
        // With scroll 5 and zoom 2, window x 10 gives 7.5 and so image x 7. Zoom must not be zero.
        fx = (window.x + scroll.x) / double(zoom);
        fy = (window.y + scroll.y) / double(zoom);
    }
    return {static_cast<int>(fx), static_cast<int>(fy)};
}

Point imageToWindow(Point image, Point scroll, float zoom, bool stretch, Size imageSize, Size client) {
    if (stretch) {
        // The product is formed in 64 bits, since image position times client width can exceed an
        // int.
        int x = imageSize.width > 0 ? int(int64_t(image.x) * client.width / imageSize.width) : 0;
        int y = imageSize.height > 0 ? int(int64_t(image.y) * client.height / imageSize.height) : 0;
        return {x, y};
    }
    return {static_cast<int>(image.x * zoom - scroll.x), static_cast<int>(image.y * zoom - scroll.y)};
}

Size scrollRange(Size image, float zoom) {
    return {static_cast<int>(image.width * zoom), static_cast<int>(image.height * zoom)};
}

int rescaleScroll(int position, int oldRange, int newRange, int clientExtent) {
    // An old range of zero would divide by zero below.
    if (oldRange == 0 || newRange == 0) return position;
    // The whole range fits in the client area, leaving nothing to scroll.
    if (clientExtent >= newRange) return 0;
    return static_cast<int>(int64_t(newRange) * position / oldRange);
}

// The frame's borders and title bar are counted inside the room, so that a frame for an image
// larger than the room ends at the client area's edge with its scroll bars in sight.
int fittedFrameExtent(const FrameFit& fit, int rangeExtent) {
    // Space from the child's origin to the main client's far edge: extent 800, main origin 100 and
    // child origin 150 leave 750.
    const int room = fit.mainClientExtent + (fit.mainOrigin - fit.childOrigin);
    const int hugging = rangeExtent + (fit.childOuter - fit.childClient) + 4;
    return std::max(1, std::min(room, hugging));
}

ScrollBars scrollBarsFor(Size range, Size room, Size bar) {
    ScrollBars out;
    out.horizontal = range.width > room.width;
    out.vertical = range.height > room.height;
    // A bar takes room from the other direction, which may then need its own bar.
    if (out.horizontal && !out.vertical) out.vertical = range.height > room.height - bar.height;
    // The order of these two checks is enough: if the line above added the vertical bar, the
    // horizontal one is already there. Range 110 x 95 in room 100 x 100 with 10-pixel bars needs
    // both, giving maxX 20 and maxY 5.
    if (out.vertical && !out.horizontal) out.horizontal = range.width > room.width - bar.width;
    const int width = room.width - (out.vertical ? bar.width : 0);
    const int height = room.height - (out.horizontal ? bar.height : 0);
    out.maxX = out.horizontal ? std::max(0, range.width - width) : 0;
    out.maxY = out.vertical ? std::max(0, range.height - height) : 0;
    return out;
}

float fitZoom(Size image, Size room) {
    if (image.width <= 0 || image.height <= 0 || room.width <= 0 || room.height <= 0) return 1.0f;
    // The tighter direction decides: a 400 x 200 image in a 200 x 200 room gets 0.5. Small images
    // are enlarged, and the lower bound lies below kMinZoom.
    const double zoom = std::min(double(room.width) / image.width, double(room.height) / image.height);
    return float(std::clamp(zoom, 1.0 / 1024, double(kMaxZoom)));
}

// The remainder keeps the sign of its operand, so -13 gives -5.
int hatchOrigin(int deviceOfLogicalZero) { return deviceOfLogicalZero % 8; }

std::string pixelText(const kit::Image& image, Point at) {
    int w = int(image.width()), h = int(image.height());
    if (at.x < 0 || at.y < 0 || at.x >= w || at.y >= h) return " ";
    // Image rows count from the bottom: in an image 10 high, y 0 reads row 9.
    int row = h - 1 - at.y;
    int index = image.numColors() ? image.pixelIndex(at.x, row) : 0;
    kit::Rgb c = image.pixelColor(at.x, row, false);
    // Without an alpha channel, a palette image shows the reserved byte of its colour entry, and
    // others show 0.
    int a = image.hasAlpha() ? image.alpha(at.x, row) : (image.numColors() ? image.paletteColor(index).reserved : 0);
    char text[128];
    std::snprintf(text, sizeof text, "x: %d y: %d  idx: %d  RGBA: (%d, %d, %d, %d)", at.x, at.y, index, c.red,
                  c.green, c.blue, a);
    return text;
}

PrintRect printPlacement(const kit::Image& image, int printerDpiX, int printerDpiY) {
    int64_t xres = image.xDpi() ? image.xDpi() : 96;
    int64_t yres = image.yDpi() ? image.yDpi() : 96;
    // Pixels divided by image dpi give inches, times printer dpi give dots: 960 pixels at 96 dpi
    // on a 600 dpi printer take 6000.
    return {100, 100, int(int64_t(printerDpiX) * image.width() / xres),
            int(int64_t(printerDpiY) * image.height() / yres)};
}


}  // namespace ravlo
