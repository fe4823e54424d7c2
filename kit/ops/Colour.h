// Colour and tone operations of the imaging kit.
//
// Every operation works in place on 1-, 4-, 8- and 24-bit images, returns false with the
// reason in image.lastError() on failure ("<Operation>: invalid image" for an image without
// pixels), raises image.progress() and stops, failing with "<Operation>: stopped", when the
// escape flag is set (an in-place change may then be partly done). With a selection only
// selected pixels change; the alpha plane is left alone unless an operation says otherwise.
//
// Lightness is the grey level of ColourSpace.h. A pixel is on the light side of a level when
// its lightness (or channel) is above the level, on the dark side when at or below it.
//
// Indexed images: operations that change each colour by itself change the palette and keep
// the indices. When a selection limits the change, selected pixels move to palette entries of
// their new colours, reusing entries no unselected pixel needs; when the palette has no room
// the image is raised to 24 bits first, so every pixel keeps its exact colour.
//
// Operations that give a new depth (grey scale, dither, the plain and adaptive thresholds)
// produce it only without a selection; with one, the selected pixels take the new colours
// (grey, black or white) and the image keeps its depth. Bit-depth changes and the hue palette
// concern the whole image and ignore the selection. Alpha plane and selection survive depth
// changes.
#pragma once

#include <cstdint>

#include "kit/Image.h"

namespace kit {

// Inverts every channel. Doing it twice gives the image back.
bool negative(Image& image);

// Makes the image grey: an 8-bit image whose palette is the grey ramp (index = lightness).
// An image that already is one is left as it is.
bool greyScale(Image& image);

// Dithering methods, in the order of the dither dialog.
enum DitherMethod : int {
    kDitherFloydSteinberg = 0,
    kDitherOrdered = 1,  // 8x8 ordered matrix
    kDitherBurkes = 2,
    kDitherStucki = 3,
    kDitherJarvisJudiceNinke = 4,
    kDitherSierra = 5,
    kDitherStevensonArce = 6,
    kDitherBayer4x4 = 7,
};
// Reduces the image to black and white (1 bit, index 0 black, 1 white) keeping its mean
// lightness. Unknown methods use Floyd-Steinberg. Error diffusion runs top row first.
bool dither(Image& image, int method);

// Pixels on the light side of `level` become white, the others black (1 bit). Level 255
// makes everything black; level 0 keeps only pure black black.
bool threshold(Image& image, uint8_t level);

// Two-way threshold: with `replaceLight` the pixels on the light side of `level` take
// `colour` (the dark ones keep theirs); without it the dark side is replaced. With
// `setAlpha` the replaced pixels also get alpha 0 (an opaque alpha plane is made if needed).
bool thresholdTwoWay(Image& image, uint8_t level, bool replaceLight, Rgb colour, bool setAlpha);

// Threshold methods of optimalThreshold and adaptiveThreshold.
enum ThresholdMethod : int {
    kThresholdAverage = 0,     // mean of the four below
    kThresholdOtsu = 1,        // largest between-class variance
    kThresholdMinError = 2,    // Kittler-Illingworth minimum error
    kThresholdEntropy = 3,     // Kapur largest entropy
    kThresholdIsodata = 4,     // Ridler-Calvard iterated mean of the two classes
};

// The level that best splits the lightness histogram of an 8-bit image into a dark and a
// light class (the dark class is at or below the level). `box` limits the area (kit rows:
// left and bottom inclusive, right and top exclusive; null = whole image). A contrast mask
// (an 8-bit image of the same size) weights each pixel by its mask index, so that pixels at
// edges decide. Returns -1 on failure: "OptimalThreshold works only on 8 bit images",
// "OptimalThreshold invalid ContrastMask", "OptimalThreshold: empty rectangle".
int optimalThreshold(Image& image, int method = kThresholdAverage, const Rect* box = nullptr,
                     const Image* contrastMask = nullptr);

// Black and white by a threshold that follows the picture: the image is cut into boxes of
// `boxSize` pixels, each box gets its own level (by `method`, weighted by the contrast mask
// when given), the box levels are mixed with the whole image's level by `globalLocalBalance`
// (0 = only the box, 1 = only the whole image), moved by `bias` and interpolated between box
// centres. "AdaptiveThreshold invalid ContrastMask" when the mask is not a valid 8-bit image
// of the image's size. Box sizes below 8 count as 8.
bool adaptiveThreshold(Image& image, int method = kThresholdAverage, int boxSize = 64,
                       const Image* contrastMask = nullptr, int bias = 0, float globalLocalBalance = 0.5f);

// Gives every pixel hue and saturation (HSL, 0..255) keeping its HSL lightness, then mixes
// with the old colour: blend 1 = only the new colour, 0 = unchanged (clamped to 0..1).
bool colorize(Image& image, uint8_t hue, uint8_t saturation, float blend);

// Inverts what lies on the light side of `level`: each channel by itself, or with `linked`
// the whole pixel when its lightness is above the level.
bool solarize(Image& image, uint8_t level, bool linked);

// Adds the offsets to the channels, clamped to 0..255.
bool shiftRgb(Image& image, int red, int green, int blue);

// out = 255 * (in / 255) ^ (1 / gamma): values above 1 lighten. Gamma must be above 0
// ("Gamma: value must be greater than zero").
bool gammaCorrect(Image& image, float gamma);
bool gammaCorrectRgb(Image& image, float red, float green, float blue);

// Brightness adds `brightness` levels; contrast scales the distance from middle grey by
// (100 + contrast) / 100 (contrast -100 or below gives middle grey). light(0, 0) changes nothing.
bool light(Image& image, int brightness, int contrast);

// Colour spaces of saturate.
inline constexpr int kColourSpaceHsl = 1;
inline constexpr int kColourSpaceYuv = 2;
// Scales saturation by (100 + amount) / 100. In HSL the HSL saturation is scaled, keeping hue
// and lightness and stopping at full saturation; in YUV the U and V distances from neutral are
// scaled, keeping Y, each channel clamped. Other spaces: "Saturate: wrong colorspace".
bool saturate(Image& image, int amount, int colourSpace);

// The whole number that Full Saturation (half = false) or Half Saturation passes to saturate
// in YUV: from the U and V histograms of all pixels (selected or not), the factor that takes
// the colours furthest from neutral to the edge of the range. -1 on an invalid image.
int fullSaturationAmount(Image& image, bool half);
bool fullSaturation(Image& image);
bool halfSaturation(Image& image);

// Raises the bits per pixel to 4, 8 or 24; the palette is kept (new entries black). The same
// depth changes nothing; a lower one fails with "IncreaseBpp: target BPP less than source BPP".
bool increaseBpp(Image& image, uint32_t bpp);

// Lowers the bits per pixel to 1, 4 or 8: each pixel takes the nearest entry of `palette`
// (2^bpp entries; null = the standard palette of that depth), with Floyd-Steinberg error
// diffusion when asked. With importantColours between 1 and 2^bpp only the first that many
// entries are used. "DecreaseBpp: target BPP greater than source BPP" when the image has fewer
// bits; "DecreaseBpp: wrong target BPP" for other targets.
bool decreaseBpp(Image& image, uint32_t bpp, bool errorDiffusion, const Rgb* palette = nullptr,
                 uint32_t importantColours = 0);
// The standard palette of 1 bit (black, white), 4 bits (the 16 VGA colours) or 8 bits (a 6x6x6
// colour cube and 40 greys); fills 2^bpp entries.
void standardPalette(uint32_t bpp, Rgb* out);
// The first entry closest to `colour` (squared RGB distance); 0 for an empty palette.
uint8_t nearestPaletteIndex(const Rgb* palette, uint32_t count, Rgb colour);

// Gives an indexed image a palette of fully saturated hues from blue (index 0) through cyan,
// green and yellow to red (last index). The position t of an index (0..1) is raised to the
// power `correction` first, so 1 spaces the hues evenly. Fails on 24-bit images ("HuePalette:
// image has no palette") and for correction <= 0.
bool huePalette(Image& image, float correction);

}  // namespace kit
