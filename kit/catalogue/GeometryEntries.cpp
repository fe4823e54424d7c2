// Catalogue entries of the geometry family: mirror, flip, quarter turns, rotation, resampling,
// skew, canvas expansion, crop and the ellipse mapping.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kit/catalogue/Entries.h"
#include "kit/catalogue/Families.h"
#include "kit/ops/Geometry.h"

namespace kit {
namespace {

using namespace entries;

// Adapts the geometry functions to the catalogue and lists their entries. The adapters translate
// what is typed into what the kit expects: pixel shifts become slopes, a top-down rectangle
// becomes a bottom-up one and list positions become codes. In the rotate and resample lists the
// position carries meaning besides the code, so the order of those lists, the enums and the tests
// in the adapters belong together. Sizes that depend on the image are worked out when the
// operation runs.
bool runMirror(OpIo& io, const OpArgs&) { return mirror(io.image); }
bool runFlip(OpIo& io, const OpArgs&) { return flip(io.image); }
bool runRotateLeft(OpIo& io, const OpArgs&) { return rotateLeft(io.image); }
bool runRotateRight(OpIo& io, const OpArgs&) { return rotateRight(io.image); }

// Positions of the rotate entry's parameters in OpArgs; they have to follow the order of that
// entry.
enum RotateParam { kAngle, kInterpolation, kOverflow, kKeepSize };
// These are positions in kRotateOverflows, not codes. The first three texts there share one code,
// so only the position tells their fills apart.
enum RotateFill { kFillCornerColour = 0, kFillBlack = 1 };


// Resample positions 0 and 1 are the quick resample's modes; 2 shrinks quickly when it can.
enum ResampleMode { kResampleNearest, kResampleCorner, kResampleCentre };

// The slopes as a dialog shows them: six significant digits of pixels over the extent.
double shownSlope(double pixels, uint32_t extent) {
    char text[32];
    // Going through text rounds the slope to the digits a person would read: 5.5 pixels over a
    // width of 300 is 0.018333..., and comes back as 0.0183333.
    std::snprintf(text, sizeof text, "%g", pixels / extent);
    return std::strtod(text, nullptr);
}

bool runSkew(OpIo& io, const OpArgs& a) {
    Image& image = io.image;
    // Has to come before the slopes, which are divided by the image's width and height.
    if (!image.isValid()) return image.fail("Skew: invalid image");
    return skew(image, shownSlope(a[0], image.width()), shownSlope(a[1], image.height()), int32_t(a[2]),
                int32_t(a[3]), a.flag(4));
}

bool runExpand(OpIo& io, const OpArgs& a) {
    return expand(io.image, int32_t(a[0]), int32_t(a[1]), int32_t(a[2]), int32_t(a[3]), a.colour(4));
}

// Top-down X, Y, W, H to the kit's rectangle (rows counted from the bottom).
bool runCrop(OpIo& io, const OpArgs& a) {
    Image& image = io.image;
    if (!image.isValid()) return image.fail("Crop: invalid image");
    const int64_t x = int64_t(a[0]), y = int64_t(a[1]), w = int64_t(a[2]), h = int64_t(a[3]);
    const int64_t imageHeight = image.height();
    // The sums are formed in 64 bits and only then narrowed, so an extreme value stops at the
    // 32-bit limit instead of wrapping round to the other sign.
    auto clamp32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    Rect rect;
    rect.left = clamp32(x);
    rect.right = clamp32(x + w);
    // Counted from the bottom, the top edge is the larger number: in an image 100 rows high, y =
    // 10 and h = 30 give top 90 and bottom 60, still 30 rows apart.
    rect.top = clamp32(imageHeight - y);
    rect.bottom = clamp32(imageHeight - y - h);
    return crop(image, rect);
}

bool runEllipse(OpIo& io, const OpArgs&) { return ellipseTransform(io.image); }

const std::initializer_list<ChoiceSpec> kRotateInterpolations = {
    {"Nearest neighbour", kInterpolateNearest}, {"Bilinear", kInterpolateBilinear},
    {"Bicubic (hard)", kInterpolateBicubic},    {"Bicubic 2 (soft)", kInterpolateSoftBicubic},
    {"BSpline (blur)", kInterpolateBSpline},    {"Lanzcos (sharp)", kInterpolateLanczos},
    {"Hermite", kInterpolateHermite}};

// The order matters: runRotate compares the position with kFillCornerColour and kFillBlack, so
// those two texts must stay at 0 and 1.
const std::initializer_list<ChoiceSpec> kRotateOverflows = {
    {"Background (or [0,0] color)", kOverflowBackground}, {"Background (or Black)", kOverflowBackground},
    {"Background (or White)", kOverflowBackground},       {"Wrap", kOverflowWrap},
    {"Repeat", kOverflowRepeat},                          {"Mirror", kOverflowMirror},
    {"Transparent", kOverflowTransparent}};

// The codes of the first two texts are placeholders, because runResample handles positions 0 and 1
// before it reads a code. From position 2 on the code is what resample receives.
const std::initializer_list<ChoiceSpec> kResampleModes = {
    {"Nearest neighbour", 0},        {"Bilinear (pixel corner)", 0},
    {"Bilinear 2 (pixel center)", kInterpolateBilinear}, {"Bicubic (hard)", kInterpolateBicubic},
    {"Bicubic 2 (soft)", kInterpolateSoftBicubic},      {"BSpline (blur)", kInterpolateBSpline},
    {"Lanzcos (sharp)", kInterpolateLanczos},           {"Hermite", kInterpolateHermite}};

bool runRotate(OpIo& io, const OpArgs& a) {
    Image& image = io.image;
    // Declared outside the branches because fill points to it until rotate returns.
    Rgb replacement{};
    // Stays null from position 2 on, so "Background (or White)" reaches rotate with the same
    // overflow code as the two texts before it, but without a colour.
    const Rgb* fill = nullptr;
    if (a.integer(kOverflow) == kFillCornerColour) {
        replacement = image.pixelColor(0, 0, true);  // the colour at (0, 0), with its alpha
        fill = &replacement;
    } else if (a.integer(kOverflow) == kFillBlack) {
        fill = &replacement;  // black, alpha 0
    }
    return rotate(image, a[kAngle], a.code(kInterpolation), a.code(kOverflow), fill, true,
                  a.flag(kKeepSize));
}

bool runResample(OpIo& io, const OpArgs& a) {
    Image& image = io.image;
    // isGiven comes first because the start value is a NaN, which must not be cast. Each side
    // doubles on its own: for a 640 x 480 image with only a width of 100 typed, the result is 100
    // x 960, not a proportional size.
    const uint32_t width = a.isGiven(0) ? uint32_t(a[0]) : uint32_t(2.0 * image.width());
    const uint32_t height = a.isGiven(1) ? uint32_t(a[1]) : uint32_t(2.0 * image.height());
    // Switches on the position in the list, not on the code, since the first two modes share the
    // code 0.
    switch (a.integer(2)) {
        case kResampleNearest: return quickResample(image, width, height, kQuickNearest);
        case kResampleCorner: return quickResample(image, width, height, kQuickBilinear);
        case kResampleCentre:
            // Both sides must get smaller for the quick path. Going from 640 x 480 to 320 x 480
            // leaves the height equal, so it falls through to resample with the bilinear code.
            if (width < image.width() && height < image.height()) return quickShrink(image, width, height);
            [[fallthrough]];
        default: return resample(image, width, height, a.code(2), kOverflowRepeat);
    }
}

}  // namespace

void addGeometryOperations(std::vector<Operation>& catalogue) {
    const auto push = [&](Operation op) { catalogue.push_back(std::move(op)); };
    push({"mirror", "mirror left to right (the alpha channel follows)", {}, 0, runMirror});
    push({"flip", "flip top to bottom (the alpha channel follows)", {}, 0, runFlip});
    push({"rotate-left", "turn 90 degrees counter-clockwise", {}, 0, runRotateLeft});
    push({"rotate-right", "turn 90 degrees clockwise", {}, 0, runRotateRight});
    push({"rotate",
          "turn by an angle in degrees (counter-clockwise)",
          {number("angle", "Angle [degrees]", "degrees counter-clockwise", 12.345, -kBig, kBig),
           choice("interp", "Interpolation method", "how pixels between the grid are read", 1, kRotateInterpolations),
           choice("overflow", "Overflow method", "what fills the corners", 0, kRotateOverflows),
           flag("keep", "Keep original size", "1 keeps the image's size, 0 grows to hold the turned image", true)},
          0,
          runRotate});
    // The sizes start as kFromImage, and runResample supplies the doubled size for whichever is
    // not typed. The minimum of 1 rules out an empty image.
    push({"resample",
          "resample to W x H pixels (start: twice the size)",
          {integer("w", "Width", "new width in pixels", kFromImage, 1, 1 << 20),
           integer("h", "Height", "new height in pixels", kFromImage, 1, 1 << 20),
           choice("mode", "Interpolation:", "how new pixels are computed", kResampleCentre, kResampleModes)},
          0,
          runResample});
    // The shifts are fractional numbers, while the pivot is a whole column and row. The order is
    // the one runSkew reads, with the interpolation flag at position 4.
    push({"skew",
          "shear by X pixels across the width and Y pixels down the height about the pivot",
          {number("x", "x :", "pixels of shift across the width", 5.5, -kBig, kBig),
           number("y", "y :", "pixels of shift down the height", -5.0, -kBig, kBig),
           integer("px", "x :", "pivot column", 0, -kBig, kBig), integer("py", "y :", "pivot row", 0, -kBig, kBig),
           flag("interp", "Enable interpolation", "1 interpolates between pixels", true)},
          0,
          runSkew});
    // Left, top, right, bottom is also the order in which runExpand passes the margins on, so
    // swapping two lines here would swap the sides.
    push({"expand",
          "add canvas on each side in a colour",
          {integer("left", "Left", "pixels added at the left", 20, 0, 1 << 20),
           integer("top", "Top", "pixels added at the top", 10, 0, 1 << 20),
           integer("right", "Right", "pixels added at the right", 20, 0, 1 << 20),
           integer("bottom", "Bottom", "pixels added at the bottom", 10, 0, 1 << 20),
           colour("rrggbb", "Background", "colour of the added area", 0xFFFFFF)},
          0,
          runExpand});
    // The one entry of this family with required parameters: all four must be typed. The 0 that
    // width and height start with lies below their minimum of 1, so it is no usable size.
    push({"crop",
          "keep the rectangle at X, Y (from the top left) of W x H pixels",
          {integer("x", "X", "left column", 0, -kBig, kBig), integer("y", "Y", "top row", 0, -kBig, kBig),
           integer("w", "Width", "width in pixels", 0, 1, 1 << 20), integer("h", "Height", "height in pixels", 0, 1, 1 << 20)},
          4,
          runCrop});
    push({"ellipse", "squeeze the picture into its inscribed ellipse", {}, 0, runEllipse});
}

}  // namespace kit
