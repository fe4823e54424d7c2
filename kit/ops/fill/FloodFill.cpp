// Scan-line flood fill.
#include "kit/ops/fill/FloodFill.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "kit/ops/PixelMap.h"

namespace kit {
namespace {

// Finds the connected area of pixels that resemble the one at the start point, then paints it or
// adds it to the selection. The search takes row positions from a stack, widens each to a full run
// and pushes new positions from the rows above and below. Runs are only recorded during the search
// and applied afterwards, so comparisons always see the original pixels and the cached row stays
// valid. Area holds what the search shares: the start colour, the visited flags and one decoded
// row.
struct Area {
    const Image& image;
    Rgb start;
    int tolerance;
    std::vector<bool> seen;
    std::vector<uint8_t> bgr;
    int32_t cachedRow = -1;

    // Compares with the start colour, not with a neighbour, so a slow gradient can't carry the
    // fill further and further away. With tolerance 10, a start level of 100 accepts 90 to 110.
    bool similar(const uint8_t* p) const {
        return std::abs(p[0] - start.blue) <= tolerance && std::abs(p[1] - start.green) <= tolerance &&
               std::abs(p[2] - start.red) <= tolerance;
    }
    // Row y as blue-green-red (indexed rows through their palette).
    const uint8_t* row(int32_t y) {
        if (y != cachedRow) {
            detail::readBgrRow(image, uint32_t(y), bgr.data());
            cachedRow = y;
        }
        // The pointer holds this row only until another row is asked for, as there is a single
        // buffer.
        return bgr.data();
    }
    // Coordinates must lie inside the image, as they are not checked here. The visited flag comes
    // first, which avoids decoding a row for pixels already claimed.
    bool takes(int32_t x, int32_t y) {
        const size_t i = size_t(y) * image.width() + size_t(x);
        return !seen[i] && image.isSelected(x, y) && similar(row(y) + size_t(x) * 3);
    }
};

}  // namespace

bool floodFill(Image& image, int32_t x, int32_t y, const FloodFillOptions& options) {
    if (!detail::requireImage(image, "FloodFill")) return false;
    if (!image.isInside(x, y)) return image.fail("FloodFill: point outside the image");
    // Painting needs 24-bit rows, and the conversion has to come before the start colour is read.
    // Selecting leaves the pixels and their depth alone.
    if (!options.select && image.bpp() != 24 && !detail::raiseTo24(image, "FloodFill")) return false;
    if (options.select && !image.hasSelection() && !image.selectionCreate())
        return image.fail("FloodFill: can't allocate memory");
    const int32_t width = int32_t(image.width()), height = int32_t(image.height());
    Area area{image, image.pixelColor(x, y, false), options.tolerance,
              std::vector<bool>(size_t(width) * size_t(height)), std::vector<uint8_t>(size_t(width) * 3)};
    // With select on, the mask being built must not limit the area.
    std::vector<uint8_t> keptMask;
    if (options.select) {
        keptMask.assign(image.selectionMask(), image.selectionMask() + size_t(width) * height);
        image.selectionDelete();
    }
    std::vector<std::pair<int32_t, int32_t>> spans;  // (start x, row) of pixels to grow from
    std::vector<int32_t> runs;  // row, left, right triples
    spans.emplace_back(x, y);
    while (!spans.empty()) {
        auto [sx, sy] = spans.back();
        spans.pop_back();
        // A position may have been covered by another run since it was pushed. A start point
        // outside the selection also ends here, and the call succeeds without changes.
        if (!area.takes(sx, sy)) continue;
        int32_t left = sx, right = sx;
        while (left > 0 && area.takes(left - 1, sy)) --left;
        while (right + 1 < width && area.takes(right + 1, sy)) ++right;
        for (int32_t i = left; i <= right; ++i) area.seen[size_t(sy) * width + i] = true;
        runs.insert(runs.end(), {sy, left, right});
        for (int32_t ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= height) continue;
            bool inRun = false;
            for (int32_t i = left; i <= right; ++i) {
                const bool take = area.takes(i, ny);
                // One position per unbroken stretch is enough, since it is widened when popped: if
                // columns 2 to 4 and 7 to 9 fit, 2 and 7 are pushed. Only columns left to right
                // are tried, so the area doesn't spread diagonally.
                if (take && !inRun) spans.emplace_back(i, ny);
                inRun = take;
            }
        }
    }
    if (options.select) {
        image.selectionCreate();
        // The earlier mask is put back first, so the new area is added to it and only the found
        // pixels change to level.
        std::copy(keptMask.begin(), keptMask.end(), image.selectionMask());
        for (size_t i = 0; i < runs.size(); i += 3)
            for (int32_t px = runs[i + 1]; px <= runs[i + 2]; ++px)
                image.selectionMask()[size_t(runs[i]) * width + px] = options.level;
        // The mask was written directly, so the box has to be brought up to date afterwards.
        image.updateSelectionBox();
        return true;
    }
    const int colour[3] = {options.colour.blue, options.colour.green, options.colour.red};
    const int opacity = options.opacity;
    for (size_t i = 0; i < runs.size(); i += 3) {
        uint8_t* row = image.row(uint32_t(runs[i]));
        for (int32_t px = runs[i + 1]; px <= runs[i + 2]; ++px)
            for (int c = 0; c < 3; ++c) {
                uint8_t& v = row[size_t(px) * 3 + c];
                // Each pixel belongs to exactly one run and is blended once. From 200 towards 100
                // at opacity 128 the step is -12800 / 255 = -50, giving 150; opacity 255 reaches
                // the colour exactly.
                v = uint8_t(v + (colour[c] - v) * opacity / 255);
            }
    }
    return true;
}

}  // namespace kit
