/*
 * Turns a plotted chart into numbers and shows which pixels count as its curve. The extraction
 * refuses unusable input first, then walks the columns from left to right, finds the lowest and
 * highest curve pixel of each, and converts pixel positions to axis values as it appends the text.
 * The preview works apart from it on a copy of the image, with the same two ways of picking curve
 * pixels: grey level against a threshold, or an exact colour. The two share no state beyond the
 * parameters passed in.
 */
#include "document/core/GraphData.h"

#include <cmath>
#include <cstdio>

#include "kit/ops/Colour.h"
#include "kit/ops/ColourSpace.h"
#include "kit/ops/Geometry.h"

namespace ravlo {
namespace {

const char* const kLogXMessage =
    "Logarithmic X axis must have both Xmin and Xmax greater than zero\n"
    "(values are real, not logarithimic. Example: use '0.01', not '-2')";
const char* const kLogYMessage =
    "Logarithmic Y axis must have both Ymin and Ymax greater than zero\n"
    "(values are real, not logarithimic. Example: use '0.01', not '-2')";

// The bytes go in from the high one down, so 0x000000FF, pure red, is stored as 0, 0, 255.
kit::Rgb colourOf(uint32_t colorref) {
    return kit::Rgb{uint8_t(colorref >> 16), uint8_t(colorref >> 8), uint8_t(colorref), 0};
}

// The value at `position` of `count` steps along an axis from `low` to `high`.
double axisValue(double low, double high, double position, double count, bool logarithmic) {
    // Positions run from 0 to count - 1, so on a 0 to 100 axis over 200 columns, column 50 gives
    // 25 and the last one 99.5.
    if (!logarithmic) return low + (high - low) * position / count;
    // Interpolates the exponents: halfway from 0.01 to 100 is 1. Both ends must be above zero,
    // which extractGraphData checks before it gets here.
    const double lgLow = std::log10(low), lgHigh = std::log10(high);
    return std::pow(10.0, lgLow + (lgHigh - lgLow) * position / count);
}

void append(std::string& text, const char* format, double value) {
    char number[64];
    std::snprintf(number, sizeof number, format, value);
    text += number;
}

}  // namespace

GraphDataResult extractGraphData(const kit::Image* image, const GraphDataParams& p) {
    GraphDataResult result;
    if (!image) {
        result.message = "null image pointer!!!";
        return result;
    }
    const int32_t width = int32_t(image->width()), height = int32_t(image->height());
    if (!image->isValid() || width == 0 || height == 0) {
        result.message = "empty image!!!";
        return result;
    }
    if (p.logX && (p.xMin <= 0 || p.xMax <= 0)) {
        result.message = kLogXMessage;
        return result;
    }
    if (p.logY && (p.yMin <= 0 || p.yMax <= 0)) {
        result.message = kLogYMessage;
        return result;
    }
    const kit::Rgb match = colourOf(p.matchColour);
    auto isCurve = [&](int32_t x, int32_t y) {
        const kit::Rgb c = image->pixelColor(x, y, false);
        if (p.greyMode) return kit::greyLevel(c) < p.threshold;
        return c.red == match.red && c.green == match.green && c.blue == match.blue;
    };
    auto yValue = [&](double row) { return axisValue(p.yMin, p.yMax, row, height, p.logY); };

    std::string& text = result.text;
    text = "x";
    if (p.outputMinMax) text += "\tymin\tymax";
    if (p.outputAverage) text += "\tyavg";
    text += "\r\n";
    for (int32_t x = 0; x < width; ++x) {
        int32_t bottom = 0;  // kit rows count from the bottom row
        while (bottom < height && !isCurve(x, bottom)) ++bottom;
        // A column without curve pixels gets no line, so x values in the text can skip. Past this
        // point row `bottom` matches, which is why the downward search can stop there.
        if (bottom == height) continue;
        int32_t top = height - 1;
        while (top > bottom && !isCurve(x, top)) --top;
        ++result.points;
        append(text, "%f", axisValue(p.xMin, p.xMax, x, width, p.logX));
        if (p.outputMinMax) {
            append(text, "\t%f", yValue(bottom));
            append(text, "\t%f", yValue(top));
        }
        // Converts the middle row, not the mean of the two values: on a logarithmic axis, rows
        // standing for 1 and 100 give 10, not 50.5.
        if (p.outputAverage) append(text, "\t%f", yValue((bottom + top) * 0.5));
        text += "\r\n";
    }
    result.ok = true;
    result.message = std::to_string(result.points) + " points saved to clipboard";
    return result;
}

bool graphPreview(const kit::Image& image, const GraphDataParams& p, bool show, kit::Image& out) {
    kit::Image copy(image);
    copy.alphaDelete();
    copy.selectionDelete();
    copy.frames().clear();
    if (!copy.isValid()) return false;
    if (show && p.greyMode) {
        if (!kit::threshold(copy, p.threshold)) return false;
    } else if (show) {
        // Matching pixels black, the rest white.
        const kit::Rgb match = colourOf(p.matchColour);
        kit::Image marked(copy.width(), copy.height(), 1);
        marked.setPaletteColor(0, kit::Rgb{0, 0, 0, 0});
        marked.setPaletteColor(1, kit::Rgb{255, 255, 255, 0});
        for (int32_t y = 0; y < int32_t(copy.height()); ++y)
            for (int32_t x = 0; x < int32_t(copy.width()); ++x) {
                const kit::Rgb c = copy.pixelColor(x, y, false);
                const bool matches = c.red == match.red && c.green == match.green && c.blue == match.blue;
                marked.setPixelIndex(x, y, matches ? 0 : 1);
            }
        copy = std::move(marked);
    }
    if (copy.bpp() < 24 && !kit::increaseBpp(copy, 24)) return false;
    if (!kit::quickResample(copy, kGraphPreviewWidth, kGraphPreviewHeight, kit::kQuickNearest)) return false;
    // `out` is assigned only here, so a failed preview leaves the caller's image as it was.
    out = std::move(copy);
    return true;
}

}  // namespace ravlo
