// Catalogue entries of the colour and tone family: negative, grey, dithering, thresholds,
// colorize, solarize, channel shift, gamma, light, saturation and bit depth.
#include <algorithm>
#include <vector>

#include "kit/catalogue/Entries.h"
#include "kit/catalogue/Families.h"
#include "kit/ops/Colour.h"
#include "kit/ops/OctreeQuantizer.h"

namespace kit {
namespace {

using namespace entries;

// Adapts the colour and tone functions to the catalogue's run signature and lists their entries.
// An adapter reads its arguments by position, so the indices used in it and the parameter order in
// addColourOperations have to change together. Some adapters only convert and forward, others
// choose between two kit functions or prepare a palette first. The narrowing casts rely on the
// ranges written in the entries.
bool runNegative(OpIo& io, const OpArgs&) { return negative(io.image); }
bool runGreyScale(OpIo& io, const OpArgs&) { return greyScale(io.image); }
bool runDither(OpIo& io, const OpArgs& a) { return dither(io.image, a.code(0)); }

// Preserving colours below the level whitens only what is lighter, into the alpha too.
bool runThreshold(OpIo& io, const OpArgs& a) {
    // The entry's range of 0 to 255 is what makes this cast lossless.
    const auto level = uint8_t(a.integer(0));
    if (a.flag(1)) return thresholdTwoWay(io.image, level, true, Rgb{255, 255, 255, 0}, true);
    return threshold(io.image, level);
}

bool runAdaptiveThreshold(OpIo& io, const OpArgs& a) {
    // The balance is read as a fraction; integer() would cut its start value of 0.5 down to 0.
    return adaptiveThreshold(io.image, a.integer(0), a.integer(1), nullptr, a.integer(2), float(a[3]));
}
bool runColorize(OpIo& io, const OpArgs& a) {
    // Hue and saturation fit a byte by their ranges. The blend is typed in percent and passed on
    // as a share, so 50 becomes 0.5.
    return colorize(io.image, uint8_t(a.integer(0)), uint8_t(a.integer(1)), float(a[2] / 100.0));
}
bool runSolarize(OpIo& io, const OpArgs& a) { return solarize(io.image, uint8_t(a.integer(0)), a.flag(1)); }
bool runShift(OpIo& io, const OpArgs& a) { return shiftRgb(io.image, a.integer(0), a.integer(1), a.integer(2)); }

// One value corrects all channels alike, or red, green and blue each their own.
bool runGamma(OpIo& io, const OpArgs& a) {
    // The flag decides which values count: when it is set, the common value at position 0 is
    // ignored, otherwise the three channel values are.
    if (a.flag(1)) return gammaCorrectRgb(io.image, float(a[2]), float(a[3]), float(a[4]));
    return gammaCorrect(io.image, float(a[0]));
}
bool runLight(OpIo& io, const OpArgs& a) { return light(io.image, a.integer(0), a.integer(1)); }
bool runSaturate(OpIo& io, const OpArgs& a) { return saturate(io.image, a.integer(0), a.integer(1)); }
bool runIncreaseBpp(OpIo& io, const OpArgs& a) { return increaseBpp(io.image, uint32_t(a.integer(0))); }

// An optimized palette from the octree quantizer, the colour limit fitted to the target, the
// transparent colour kept through the new palette.
bool runDecreaseBpp(OpIo& io, const OpArgs& a) {
    Image& image = io.image;
    if (!image.isValid()) return image.fail("DecreaseBpp: invalid image");
    const auto bpp = uint32_t(a.integer(0));
    // The entry's range of 1 to 8 also lets 2, 3, 5, 6 and 7 through, so the usable depths are
    // singled out here.
    if (bpp != 1 && bpp != 4 && bpp != 8) return image.fail("DecreaseBpp: wrong target BPP");
    const uint32_t limit = 1u << bpp;
    // isGiven is asked first because the start value kFromImage is a NaN, which must not be cast
    // to an integer. A typed limit is capped at what the depth can index: 256 typed for 4 bits
    // becomes 16.
    const uint32_t maxColors = a.isGiven(3) ? std::min<uint32_t>(uint32_t(a.integer(3)), limit) : limit;
    // flag() works on the palette choice because its value is the position, 0 for Standard and 1
    // for Optimized. At 1 bit no palette is built even when Optimized is chosen, and decreaseBpp
    // gets a null palette with a count of 0.
    const bool optimized = a.flag(1) && (bpp == 4 || bpp == 8);
    // The colour is read before the conversion, while the index still refers to the old palette.
    // An image of more than 8 bits, or one without a transparent index, gives its transColor()
    // instead.
    const Rgb transparent = image.transIndex() >= 0 && image.bpp() <= 8 ? image.paletteColor(uint32_t(image.transIndex()))
                                                                        : image.transColor();
    std::vector<Rgb> palette;
    if (optimized) {
        // At 4 bits maxColors cannot exceed 16, so the second test matters for 8 bits: a limit of
        // 16 gives 8 here, a limit of 17 gives 7.
        const uint32_t colorBits = bpp == 4 || maxColors <= 16 ? 8 : 7;
        OctreeQuantizer quantizer(maxColors, colorBits);
        if (!quantizer.scan(image)) return image.fail("DecreaseBpp: invalid image");
        // The buffer covers every index the depth allows, not just the limit: at 4 bits with a
        // limit of 10 it has 16 slots, and decreaseBpp is passed 10 as the count.
        palette.assign(limit, Rgb{});
        quantizer.buildPalette(palette.data());
    }
    // Noted before decreaseBpp changes the image, so that the test below reflects the state it
    // came in with.
    const bool wasTransparent = image.transIndex() >= 0;
    if (!decreaseBpp(image, bpp, a.flag(2), optimized ? palette.data() : nullptr, optimized ? maxColors : 0))
        return false;
    // The old index need not fit the new palette, so it is replaced by the position of the entry
    // nearest to the remembered colour.
    if (wasTransparent) image.setTransIndex(image.nearestIndex(transparent));
    return true;
}

bool runPseudoColors(OpIo& io, const OpArgs&) {
    // A colour image is made grey first and a grey one skips that step. If the conversion fails,
    // the hues are not applied.
    if (!io.image.isGrey() && !greyScale(io.image)) return false;
    return huePalette(io.image, 1.0f);
}
bool runFullSaturation(OpIo& io, const OpArgs&) { return fullSaturation(io.image); }
bool runHalfSaturation(OpIo& io, const OpArgs&) { return halfSaturation(io.image); }

}  // namespace

void addColourOperations(std::vector<Operation>& catalogue) {
    // Taking the Operation by value lets each call write its entry as a braced list, and the move
    // hands the finished entry over without copying its parameters again.
    const auto push = [&](Operation op) { catalogue.push_back(std::move(op)); };
    // All entries of this family have 0 required parameters, so a bare name such as "threshold"
    // runs with the start values.
    push({"negative", "invert every channel", {}, 0, runNegative});
    push({"grayscale", "make the image grey (8 bits)", {}, 0, runGreyScale});
    push({"dither",
          "black and white by error diffusion or an ordered pattern",
          {choice("method", "Method", "the dithering method", 0,
                  {{"Floyd-Steinberg", 0}, {"Ordered dither", 1}, {"Burkes", 2}, {"Stucki", 3},
                   {"Jarvis-Judice-Ninke", 4}, {"Sierra", 5}, {"Stevenson-Arce", 6},
                   {"Bayer matrix (4x4 ordered dither)", 7}})},
          0,
          runDither});
    push({"threshold",
          "black and white at a level",
          {integer("level", "Level [0 ... 255]", "lightness that separates black from white", 128, 0, 255),
           flag("preserve", "Preserve colors less than the threshold", "1 keeps darker colours and whitens the rest",
                false)},
          0,
          runThreshold});
    push({"adaptive-threshold",
          "black and white by a level that follows the picture",
          {integer("method", "Method", "how each box's level is found (0 average)", 0, 0, 4),
           integer("box", "Box size", "side of the boxes in pixels", 64, 8, 65536),
           integer("bias", "Bias", "added to each box's level", 0, -255, 255),
           number("balance", "Balance", "0 global level, 1 local level", 0.5, 0, 1)},
          0,
          runAdaptiveThreshold});
    push({"colorize",
          "give every pixel a hue and saturation, blended with the picture",
          {integer("hue", "Hue: [0 : 255]", "hue 0 to 255", 50, 0, 255),
           integer("sat", "Saturation: [0 : 255]", "saturation 0 to 255", 12, 0, 255),
           integer("blend", "Blend: [%]", "percent of the new colour", 50, 0, 100)},
          0,
          runColorize});
    push({"solarize",
          "invert what is lighter than a level",
          {integer("level", "Lightness [0 : 255]", "lightness above which pixels invert", 128, 0, 255),
           flag("linked", "Linked colors", "1 judges whole pixels, 0 each channel", true)},
          0,
          runSolarize});
    push({"shift",
          "add an offset to each channel",
          {integer("r", "Red:    [-255 : 255]", "added to red", 50, -255, 255),
           integer("g", "Green: [-255 : 255]", "added to green", 0, -255, 255),
           integer("b", "Blue:    [-255 : 255]", "added to blue", -50, -255, 255)},
          0,
          runShift});
    // Remembered values are keyed by parameter name, so names must differ within an entry: "g" is
    // the common correction, which leaves "gg" for green.
    push({"gamma",
          "gamma correction of all channels alike, or of red, green and blue each",
          {number("g", "Correction [0...5]", "correction of all channels", 1.23, 0.001, 100),
           flag("independent", "Independent channels", "1 corrects each channel by its own value", false),
           number("r", "Red", "correction of red", 0.9, 0.001, 100),
           number("gg", "Green", "correction of green", 1.1, 0.001, 100),
           number("b", "Blue", "correction of blue", 1.2, 0.001, 100)},
          0,
          runGamma});
    push({"light",
          "brightness and contrast steps",
          {integer("brightness", "Brightness", "added lightness", 10, -255, 255),
           integer("contrast", "Contrast", "contrast step in percent", 0, -100, 1000)},
          0,
          runLight});
    push({"saturate",
          "saturation by a percentage in a colour space",
          {integer("amount", "Amount", "percent more (or less) saturation", 25, -100, 1000),
           integer("space", "Colour space", "1 HSL, 2 YUV", 1, 0, 9)},
          0,
          runSaturate});
    push({"increase-bpp",
          "raise the bits per pixel",
          {integer("bpp", "Bpp", "4, 8 or 24", 24, 1, 24)},
          0,
          runIncreaseBpp});
    // The colour limit starts as kFromImage because its real start depends on another argument, 16
    // at 4 bits and 256 at 8. It must stay at position 3, where runDecreaseBpp asks whether it was
    // given.
    push({"decrease-bpp",
          "lower the bits per pixel with a standard or an optimized palette",
          {integer("bpp", "Bpp", "1, 4 or 8", 4, 1, 8),
           choice("palette", "Palette", "where the palette comes from", 1, {{"Standard", 0}, {"Optimized", 1}}),
           flag("diffusion", " Error Diffusion", "1 diffuses the error", false),
           integer("maxcolors", "Limit max colors:", "colours in the palette (start: all of it)", kFromImage, 2, 256)},
          0,
          runDecreaseBpp});
    push({"pseudo-colors", "grey levels shown as hues", {}, 0, runPseudoColors});
    push({"full-saturation", "saturate the colours to the edge of the range", {}, 0, runFullSaturation});
    push({"half-saturation", "saturate the colours half way to the edge of the range", {}, 0, runHalfSaturation});
}

}  // namespace kit
