// Selection masks made by colour, rectangle and polygon, and read out as grey images.
#include "kit/ops/selection/Selection.h"

#include <algorithm>
#include <cmath>

#include "kit/ops/PixelMap.h"

namespace kit {
namespace {

// The selecting functions write a level into the image's mask and leave other pixels alone, so
// successive calls build up one selection. They first make sure that a mask exists, and they
// refresh the selection box after writing, because they change the mask directly. Reading the mask
// out goes the other way, into a new grey image.
bool ensureMask(Image& image, const char* op) {
    if (!detail::requireImage(image, op)) return false;
    if (image.hasSelection() || image.selectionCreate()) return true;
    return image.fail((std::string(op) + ": can't allocate memory").c_str());
}

}  // namespace

bool selectColour(Image& image, Rgb colour, uint8_t level) {
    if (!ensureMask(image, "SelectColour")) return false;
    const uint32_t width = image.width();
    std::vector<uint8_t> bgr(size_t(width) * 3);
    for (uint32_t y = 0; y < image.height(); ++y) {
        detail::readBgrRow(image, y, bgr.data());
        uint8_t* m = image.selectionMask() + size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x)
            if (bgr[x * 3] == colour.blue && bgr[x * 3 + 1] == colour.green && bgr[x * 3 + 2] == colour.red)
                m[x] = level;
    }
    image.updateSelectionBox();
    return true;
}

bool selectRectangle(Image& image, const Rect& rect, uint8_t level) {
    if (!ensureMask(image, "SelectRectangle")) return false;
    const int32_t w = int32_t(image.width()), h = int32_t(image.height());
    // The limits are w and h, not one less, because right and top are exclusive. A rectangle with
    // its sides swapped selects nothing.
    const int32_t left = std::clamp(rect.left, 0, w), right = std::clamp(rect.right, 0, w);
    const int32_t bottom = std::clamp(rect.bottom, 0, h), top = std::clamp(rect.top, 0, h);
    for (int32_t y = bottom; y < top; ++y)
        std::fill_n(image.selectionMask() + size_t(y) * size_t(w) + size_t(left), std::max(0, right - left), level);
    image.updateSelectionBox();
    return true;
}

bool selectPolygon(Image& image, const std::vector<Point>& points, uint8_t level) {
    // Checked first, so that a refused polygon doesn't create a mask.
    if (points.size() < 3) return image.fail("SelectPolygon: needs three points or more");
    if (!ensureMask(image, "SelectPolygon")) return false;
    const int32_t w = int32_t(image.width()), h = int32_t(image.height());
    std::vector<double> crossings;
    for (int32_t y = 0; y < h; ++y) {
        // Where the edges cross the row through the pixel centres.
        crossings.clear();
        for (size_t i = 0; i < points.size(); ++i) {
            const Point a = points[i], b = points[(i + 1) % points.size()];
            // An edge counts only if one end is at or below the row and the other above it.
            // Horizontal edges thus drop out, a corner shared by two edges isn't counted twice on
            // the way through, crossings come in pairs, and the division below never meets zero.
            if ((a.y <= y) == (b.y <= y)) continue;
            // The edge from (0, 0) to (10, 4) crosses row 2 at x = 5.
            crossings.push_back(a.x + double(y - a.y) * (b.x - a.x) / double(b.y - a.y));
        }
        // Sorted, each pair of crossings encloses a stretch of the inside.
        std::sort(crossings.begin(), crossings.end());
        uint8_t* m = image.selectionMask() + size_t(y) * size_t(w);
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            // The left crossing is inclusive and the right one exclusive: 2.0 and 5.0 select
            // pixels 2 to 4, and 2.3 and 5.5 select 3 to 5. Polygons that share an edge therefore
            // don't both claim its pixels.
            const int32_t from = std::max(0, int32_t(std::ceil(crossings[i])));
            const int32_t to = std::min(w - 1, int32_t(std::ceil(crossings[i + 1])) - 1);
            for (int32_t x = from; x <= to; ++x) m[x] = level;
        }
    }
    image.updateSelectionBox();
    return true;
}

bool selectionToGrey(Image& image, Image& out) {
    if (!detail::requireImage(image, "SelectionToGrey")) return false;
    if (!out.create(image.width(), image.height(), 8)) return image.fail(out.lastError());
    out.setGreyPalette();
    if (!image.hasSelection()) return true;
    const uint32_t width = image.width();
    for (uint32_t y = 0; y < image.height(); ++y)
        std::copy_n(image.selectionMask() + size_t(y) * width, width, out.row(y));
    return true;
}

}  // namespace kit
