// The operations of the catalogue: arguments with the parameter set's start values, and the
// kit calls the document's commands make with them.
#include "document/core/OperationCatalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "document/core/OctreeQuantizer.h"
#include "kit/ops/Colour.h"
#include "kit/ops/Geometry.h"
#include "kit/ops/Histogram.h"

namespace ravlo {

namespace {

using kit::Image;

// Bound for arguments without a natural range; it fits easily in int32_t, to which several run
// functions cast.
constexpr double kBig = 1000000;

// Reads 0xRRGGBB, red in the high byte: 0xFF8000 becomes red 255, green 128, blue 0. The graph
// dialog's colours use the opposite byte order, so the two conversions can't be swapped.
kit::Rgb colourFromValue(double value) {
    const auto v = static_cast<uint32_t>(value);
    return kit::rgb(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
}

// ---- geometry

bool runMirror(Image& image, const OpValues&, std::string&) { return kit::mirror(image); }
// The run functions all share one signature so that a catalogue row can hold any of them. Those
// that take no values or print nothing leave these parameters unnamed.
bool runFlip(Image& image, const OpValues&, std::string&) { return kit::flip(image); }
bool runRotateLeft(Image& image, const OpValues&, std::string&) { return kit::rotateLeft(image); }
bool runRotateRight(Image& image, const OpValues&, std::string&) { return kit::rotateRight(image); }

// The rotate dialog's list positions and what the kit gets for them.
constexpr int kRotateInterpolation[] = {kit::kInterpolateNearest,     kit::kInterpolateBilinear,
                                        kit::kInterpolateBicubic,     kit::kInterpolateSoftBicubic,
                                        kit::kInterpolateBSpline,     kit::kInterpolateLanczos,
                                        kit::kInterpolateHermite};
// The first three positions pass the same kit code and differ only in the fill colour runRotate
// hands over: the corner pixel's, black, or none.
constexpr int kRotateOverflow[] = {kit::kOverflowBackground, kit::kOverflowBackground, kit::kOverflowBackground,
                                   kit::kOverflowWrap,       kit::kOverflowRepeat,     kit::kOverflowMirror,
                                   kit::kOverflowTransparent};

// Both list values index the tables directly, without a check here, so they must lie within 0 to
// 6, the limits the catalogue row declares.
bool runRotate(Image& image, const OpValues& v, std::string&) {
    const int overflowIndex = int(v[2]);
    kit::Rgb replacement{};
    const kit::Rgb* fill = nullptr;
    if (overflowIndex == 0) {
        // Copied before the call, because the rotation changes the image the colour is read from.
        replacement = image.pixelColor(0, 0, true);  // the colour at (0, 0), with its alpha
        fill = &replacement;
    } else if (overflowIndex == 1) {
        fill = &replacement;  // black, alpha 0
    }
    return kit::rotate(image, v[0], kRotateInterpolation[int(v[1])], kRotateOverflow[overflowIndex], fill, true,
                       v[3] != 0);
}

// The resample dialog's list: 0 nearest, 1 bilinear (pixel corner), 2 bilinear (pixel centre),
// 3 bicubic, 4 soft bicubic, 5 B-spline, 6 Lanczos, 7 Hermite.
bool runResample(Image& image, const OpValues& v, std::string&) {
    // A size left out depends on the image, so it can't be a constant in the catalogue: a width of
    // 640 becomes 1280. Width and height are decided separately, so giving just one still doubles
    // the other.
    uint32_t width = v.isGiven(0) ? uint32_t(v[0]) : uint32_t(2.0 * image.width());
    uint32_t height = v.isGiven(1) ? uint32_t(v[1]) : uint32_t(2.0 * image.height());
    // Indexed by the list position. The first two entries are fillers, since modes 0 and 1 return
    // before the table is read.
    static constexpr int codes[] = {0, 0, kit::kInterpolateBilinear, kit::kInterpolateBicubic,
                                    kit::kInterpolateSoftBicubic, kit::kInterpolateBSpline,
                                    kit::kInterpolateLanczos, kit::kInterpolateHermite};
    switch (int(v[2])) {
        case 0: return kit::quickResample(image, width, height, kit::kQuickNearest);
        case 1: return kit::quickResample(image, width, height, kit::kQuickBilinear);
        case 2:
            // Only a reduction in both directions takes this path: 800 x 600 to 400 x 300 does,
            // while 400 x 600 keeps its height and falls through to resample with the bilinear
            // code.
            if (width < image.width() && height < image.height()) return kit::quickShrink(image, width, height);
            [[fallthrough]];
        default: return kit::resample(image, width, height, codes[int(v[2])], kit::kOverflowRepeat);
    }
}

bool runSkew(Image& image, const OpValues& v, std::string&) {
    // Must come before the start values below, which divide by the image's width and height.
    if (!image.isValid()) return image.fail("Skew: invalid image");
    // Start values: a skew of 5.5 pixels across the width and -5 down the height.
    const double slopeX = v.isGiven(0) ? v[0] : 5.5 / image.width();
    // The slope is a shift per pixel, so the start value shrinks as the image grows: at a height
    // of 500 it is -0.01, which adds up to -5 over all rows.
    const double slopeY = v.isGiven(1) ? v[1] : -5.0 / image.height();
    return kit::skew(image, slopeX, slopeY, int32_t(v[2]), int32_t(v[3]), v[4] != 0);
}

// The values go through in catalogue order: left, top, right, bottom, then the colour as 0xRRGGBB.
bool runExpand(Image& image, const OpValues& v, std::string&) {
    return kit::expand(image, int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), int32_t(v[3]), colourFromValue(v[4]));
}

// Top-down X, Y, W, H to the kit's rectangle (rows counted from the bottom).
bool runCrop(Image& image, const OpValues& v, std::string&) {
    if (!image.isValid()) return image.fail("Crop: invalid image");
    // The sums below are done in 64 bits so that adding the size to the position can't overflow
    // before the result is clamped to the rectangle's 32-bit fields.
    const int64_t x = int64_t(v[0]), y = int64_t(v[1]), w = int64_t(v[2]), h = int64_t(v[3]);
    const int64_t imageHeight = image.height();
    kit::Rect rect;
    rect.left = int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
    rect.right = int32_t(std::clamp<int64_t>(x + w, INT32_MIN, INT32_MAX));
    // Turns the rows over: in an image 100 high, Y 10 and H 30 give top 90 and bottom 60, so top
    // is the larger number.
    rect.top = int32_t(std::clamp<int64_t>(imageHeight - y, INT32_MIN, INT32_MAX));
    rect.bottom = int32_t(std::clamp<int64_t>(imageHeight - y - h, INT32_MIN, INT32_MAX));
    return kit::crop(image, rect);
}

bool runEllipse(Image& image, const OpValues&, std::string&) { return kit::ellipseTransform(image); }

// ---- colour and tone

bool runNegative(Image& image, const OpValues&, std::string&) { return kit::negative(image); }
bool runGreyScale(Image& image, const OpValues&, std::string&) { return kit::greyScale(image); }
bool runDither(Image& image, const OpValues& v, std::string&) { return kit::dither(image, int(v[0])); }
bool runThreshold(Image& image, const OpValues& v, std::string&) {
    return kit::threshold(image, uint8_t(v[0]));
}
bool runAdaptiveThreshold(Image& image, const OpValues& v, std::string&) {
    return kit::adaptiveThreshold(image, int(v[0]), int(v[1]), nullptr, int(v[2]), float(v[3]));
}
bool runColorize(Image& image, const OpValues& v, std::string&) {
    // BLEND arrives as a percentage and is passed on as a fraction, 50 as 0.5.
    return kit::colorize(image, uint8_t(v[0]), uint8_t(v[1]), float(v[2] / 100.0));
}
bool runSolarize(Image& image, const OpValues& v, std::string&) {
    return kit::solarize(image, uint8_t(v[0]), v[1] != 0);
}
bool runShift(Image& image, const OpValues& v, std::string&) {
    return kit::shiftRgb(image, int(v[0]), int(v[1]), int(v[2]));
}
bool runGamma(Image& image, const OpValues& v, std::string&) {
    // The number of values given picks the call, not the values themselves. Three set the channels
    // one by one; with one, or with none, the first value serves all channels, starting at 1.23.
    // Two are refused, as they would leave a channel undecided.
    if (v.given == 3) return kit::gammaCorrectRgb(image, float(v[0]), float(v[1]), float(v[2]));
    if (v.given == 2) return image.fail("gamma: give one value for all channels or three");
    return kit::gammaCorrect(image, float(v[0]));
}
bool runLight(Image& image, const OpValues& v, std::string&) { return kit::light(image, int(v[0]), int(v[1])); }
bool runSaturate(Image& image, const OpValues& v, std::string&) {
    return kit::saturate(image, int(v[0]), int(v[1]));
}
bool runIncreaseBpp(Image& image, const OpValues& v, std::string&) {
    return kit::increaseBpp(image, uint32_t(v[0]));
}

// Decrease Bpp as the command does it: an optimized palette from the octree quantizer, the
// colour limit fitted to the target, the transparent colour kept through the new palette.
bool runDecreaseBpp(Image& image, const OpValues& v, std::string&) {
    if (!image.isValid()) return image.fail("DecreaseBpp: invalid image");
    const uint32_t bpp = uint32_t(v[0]);
    if (bpp != 1 && bpp != 4 && bpp != 8) return image.fail("DecreaseBpp: wrong target BPP");
    // The palette size of the target depth: 2, 16 or 256. A larger MAXCOLORS is cut to it, so 200
    // at 4 bits becomes 16.
    const uint32_t limit = 1u << bpp;
    const uint32_t maxColors = v.isGiven(3) ? std::min<uint32_t>(uint32_t(v[3]), limit) : limit;
    // A 1-bit target ignores OPTIMIZED and is converted without a palette from here.
    const bool optimized = v[1] != 0 && (bpp == 4 || bpp == 8);
    // Has to be read before the conversion, which replaces the palette the transparent index
    // points into. An image without a usable index into a palette supplies its separate
    // transparent colour instead.
    const kit::Rgb transparent = image.transIndex() >= 0 && image.bpp() <= 8
                                     ? image.paletteColor(uint32_t(image.transIndex()))
                                     : image.transColor();
    std::vector<kit::Rgb> palette;
    if (optimized) {
        // The condition covers both tests: a 4-bit target or at most 16 colours gives 8, anything
        // larger 7. So 256 colours at 8 bits are scanned with 7, and 12 colours at 8 bits with 8.
        const uint32_t colorBits = bpp == 4 || maxColors <= 16 ? 8 : 7;
        OctreeQuantizer quantizer(maxColors, colorBits);
        if (!quantizer.scan(image)) return image.fail("DecreaseBpp: invalid image");
        // Sized to the full depth rather than to maxColors, with every entry set to zero first.
        // With 100 colours at 8 bits the table still has 256 defined entries.
        palette.assign(limit, kit::Rgb{});
        quantizer.buildPalette(palette.data());
    }
    // Remembered before the conversion, so that the decision below rests on the source image and
    // not on whatever index the converted one holds.
    const bool wasTransparent = image.transIndex() >= 0;
    // Without an optimized palette the kit gets null and a count of 0. On failure the transparent
    // index is left alone.
    if (!kit::decreaseBpp(image, bpp, v[2] != 0, optimized ? palette.data() : nullptr, optimized ? maxColors : 0))
        return false;
    // The old index means nothing in the new palette, and the exact colour may be gone from it, so
    // the entry closest to the old transparent colour takes over.
    if (wasTransparent) image.setTransIndex(image.nearestIndex(transparent));
    return true;
}

bool runPseudoColors(Image& image, const OpValues&, std::string&) {
    // Converts only when the image isn't grey yet; if that conversion fails, the hue palette is
    // not applied.
    if (!image.isGrey() && !kit::greyScale(image)) return false;
    return kit::huePalette(image, 1.0f);
}
bool runFullSaturation(Image& image, const OpValues&, std::string&) { return kit::fullSaturation(image); }
bool runHalfSaturation(Image& image, const OpValues&, std::string&) { return kit::halfSaturation(image); }

// ---- histogram

bool runStretch(Image& image, const OpValues& v, std::string&) {
    // The threshold stays a double because it is a fraction, declared from 0 to 0.5, and would be
    // lost in a cast to int.
    return kit::histogramStretch(image, int(v[0]), v[1]);
}
bool runEqualize(Image& image, const OpValues&, std::string&) { return kit::histogramEqualize(image); }
bool runNormalize(Image& image, const OpValues&, std::string&) { return kit::histogramNormalize(image); }
bool runLog(Image& image, const OpValues&, std::string&) { return kit::histogramLog(image); }
bool runRoot(Image& image, const OpValues&, std::string&) { return kit::histogramRoot(image); }

bool runCountColors(Image& image, const OpValues&, std::string& printed) {
    // 16777216 is 2 to the power 24, the number of different colours with 8 bits per channel, so
    // the limit leaves room for every one. The image is only scanned; the answer leaves through
    // `printed`.
    OctreeQuantizer quantizer(16777216, 8);
    if (!quantizer.scan(image)) return image.fail("Count Colors: invalid image");
    printed = "The number of colors in the active image is: " + std::to_string(quantizer.colorCount());
    return true;
}

using A = OpArgument;
constexpr ArgType Int = ArgType::Int;
constexpr ArgType Float = ArgType::Float;
constexpr ArgType Bool = ArgType::Bool;
constexpr ArgType Colour = ArgType::Colour;

}  // namespace

// The table is built once, on the first call, and the reference stays valid until the program
// ends. Run functions read values by position, so an argument can't be moved or inserted in a row
// without changing its function. The declared limits also guard the lookup tables: INTERP and
// OVERFLOW stop at 6 for seven entries, MODE at 7 for eight. Arguments marked kFromImage have no
// fixed start value, and their functions must test isGiven before reading them. Command table
// entries refer to rows by name, as in "light=10,0", so a renamed row needs its commands changed
// too.
const std::vector<Operation>& operationCatalogue() {
    static const std::vector<Operation> catalogue = {
        {"mirror", "mirror left to right (the alpha channel follows)", {}, 0, runMirror},
        {"flip", "flip top to bottom (the alpha channel follows)", {}, 0, runFlip},
        {"rotate-left", "turn 90 degrees counter-clockwise", {}, 0, runRotateLeft},
        {"rotate-right", "turn 90 degrees clockwise", {}, 0, runRotateRight},
        {"rotate",
         "turn by ANGLE degrees (counter-clockwise); INTERP 0 nearest, 1 bilinear, 2 bicubic, 3 soft bicubic, "
         "4 B-spline, 5 Lanczos, 6 Hermite; OVERFLOW 0 colour at (0,0), 1 black, 2 background, 3 wrap, "
         "4 repeat, 5 mirror, 6 transparent; KEEP 1 keeps the size",
         {A{"ANGLE", Float, 12.345, -kBig, kBig}, A{"INTERP", Int, 1, 0, 6}, A{"OVERFLOW", Int, 0, 0, 6},
          A{"KEEP", Bool, 1, 0, 1}},
         0, runRotate},
        {"resample",
         "resample to W x H (start: twice the size); MODE 0 nearest, 1 bilinear (pixel corner), 2 bilinear "
         "(pixel centre), 3 bicubic, 4 soft bicubic, 5 B-spline, 6 Lanczos, 7 Hermite",
         {A{"W", Int, kFromImage, 1, 1 << 20}, A{"H", Int, kFromImage, 1, 1 << 20}, A{"MODE", Int, 2, 0, 7}},
         0, runResample},
        {"skew",
         "shear by slopes SX, SY about the pivot (PX, PY) (start: 5.5 pixels across the width, -5 down the "
         "height); INTERP 1 interpolates",
         {A{"SX", Float, kFromImage, -kBig, kBig}, A{"SY", Float, kFromImage, -kBig, kBig},
          A{"PX", Int, 0, -kBig, kBig}, A{"PY", Int, 0, -kBig, kBig}, A{"INTERP", Bool, 1, 0, 1}},
         0, runSkew},
        {"expand", "add LEFT, TOP, RIGHT, BOTTOM pixels of canvas in colour RRGGBB",
         {A{"LEFT", Int, 20, 0, 1 << 20}, A{"TOP", Int, 10, 0, 1 << 20}, A{"RIGHT", Int, 20, 0, 1 << 20},
          A{"BOTTOM", Int, 10, 0, 1 << 20}, A{"RRGGBB", Colour, 0xFFFFFF, 0, 0xFFFFFF}},
         0, runExpand},
        {"crop", "keep the rectangle at X, Y (from the top left) of W x H pixels",
         {A{"X", Int, 0, -kBig, kBig}, A{"Y", Int, 0, -kBig, kBig}, A{"W", Int, 0, 1, 1 << 20},
          A{"H", Int, 0, 1, 1 << 20}},
         4, runCrop},
        {"ellipse", "squeeze the picture into its inscribed ellipse", {}, 0, runEllipse},
        {"negative", "invert every channel", {}, 0, runNegative},
        {"grayscale", "make the image grey (8 bits)", {}, 0, runGreyScale},
        {"dither",
         "black and white by METHOD: 0 Floyd-Steinberg, 1 ordered, 2 Burkes, 3 Stucki, 4 Jarvis-Judice-Ninke, "
         "5 Sierra, 6 Stevenson-Arce, 7 Bayer 4x4",
         {A{"METHOD", Int, 0, 0, 7}}, 0, runDither},
        {"threshold", "black and white at LEVEL", {A{"LEVEL", Int, 128, 0, 255}}, 0, runThreshold},
        {"adaptive-threshold", "black and white by a level that follows the picture",
         {A{"METHOD", Int, 0, 0, 4}, A{"BOX", Int, 64, 8, 65536}, A{"BIAS", Int, 0, -255, 255},
          A{"BALANCE", Float, 0.5, 0, 1}},
         0, runAdaptiveThreshold},
        {"colorize", "give every pixel HUE and SAT (0..255), blended by BLEND percent",
         {A{"HUE", Int, 50, 0, 255}, A{"SAT", Int, 12, 0, 255}, A{"BLEND", Int, 50, 0, 100}}, 0, runColorize},
        {"solarize", "invert what is lighter than LEVEL; LINKED 1 judges whole pixels",
         {A{"LEVEL", Int, 128, 0, 255}, A{"LINKED", Bool, 1, 0, 1}}, 0, runSolarize},
        {"shift", "add R, G, B to the channels",
         {A{"R", Int, 50, -255, 255}, A{"G", Int, 0, -255, 255}, A{"B", Int, -50, -255, 255}}, 0, runShift},
        {"gamma", "gamma correction, G for all channels or R,G,B for each",
         {A{"G", Float, 1.23, 0.001, 100}, A{"G2", Float, 1.1, 0.001, 100}, A{"B", Float, 1.2, 0.001, 100}}, 0,
         runGamma},
        {"light", "BRIGHTNESS and CONTRAST steps (Lighten is 10,0; Less Contrast 0,-10)",
         {A{"BRIGHTNESS", Int, 10, -255, 255}, A{"CONTRAST", Int, 0, -100, 1000}}, 0, runLight},
        {"saturate", "saturation by AMOUNT percent in SPACE 1 HSL or 2 YUV",
         {A{"AMOUNT", Int, 25, -100, 1000}, A{"SPACE", Int, 1, 0, 9}}, 0, runSaturate},
        {"increase-bpp", "raise the bits per pixel to BPP (4, 8 or 24)", {A{"BPP", Int, 24, 1, 24}}, 0,
         runIncreaseBpp},
        {"decrease-bpp",
         "lower the bits per pixel to BPP (1, 4 or 8); OPTIMIZED 1 builds the palette from the image; "
         "DIFFUSION 1 diffuses the error; MAXCOLORS limits the palette (start: all of it)",
         {A{"BPP", Int, 4, 1, 8}, A{"OPTIMIZED", Bool, 1, 0, 1}, A{"DIFFUSION", Bool, 0, 0, 1},
          A{"MAXCOLORS", Int, kFromImage, 2, 256}},
         0, runDecreaseBpp},
        {"pseudo-colors", "grey levels shown as hues", {}, 0, runPseudoColors},
        {"full-saturation", "saturate the colours to the edge of the range", {}, 0, runFullSaturation},
        {"half-saturation", "saturate the colours half way to the edge of the range", {}, 0, runHalfSaturation},
        {"stretch", "histogram stretch: METHOD 0 luminance, 1 linked, 2 independent; THRESHOLD cut at each end",
         {A{"METHOD", Int, 0, 0, 2}, A{"THRESHOLD", Float, 0, 0, 0.5}}, 0, runStretch},
        {"equalize", "histogram equalisation", {}, 0, runEqualize},
        {"normalize", "histogram normalisation", {}, 0, runNormalize},
        {"log", "logarithmic mapping", {}, 0, runLog},
        {"root", "square-root mapping", {}, 0, runRoot},
        {"count-colors", "print the number of distinct colours", {}, 0, runCountColors},
    };
    return catalogue;
}

}  // namespace ravlo
