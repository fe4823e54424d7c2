// Geometry operations of the imaging kit: mirror and flip, quarter turns, rotation by any
// angle, resampling, skew, canvas expansion, crops and the ellipse transform.
//
// Common rules:
// - Each works in place: the result is built beside the image and handed over, so a failure
//   or a stop by the escape flag leaves the image as it was. On failure the reason is in
//   image.lastError(). Progress is raised while they run.
// - Coordinates are the kit's: x to the right, y upwards, row 0 the bottom row, pixel centres
//   at whole numbers. Only cropRotated takes view coordinates (y downwards), see there.
// - Every bit depth works. Operations that only move pixels (mirror, flip, quarter turns,
//   crop, expand, and rotate, resample, skew and the rotated crop with nearest-neighbour
//   reads) keep indexed images indexed. Interpolating operations blend colours: indexed
//   images with an all-grey palette come out as 8-bit grey, other indexed images as 24-bit.
// - The alpha plane follows the pixels. Areas that appear take the fill colour and its
//   `reserved` byte as alpha; with the transparent overflow they get alpha 0 (an alpha plane
//   is added when the image has none).
// - The selection mask follows the pixels where the size and the pixels' places allow it
//   (quarter turns, crop, expand), stays as it is where the size is kept (mirror, flip,
//   rotation keeping the size, skew, ellipse) and is dropped where the size changes otherwise.
#pragma once

#include <cstdint>

#include "kit/Image.h"

namespace kit {

// Interpolation codes: how a pixel is read between source pixels.
enum InterpolationCode : int {
    kInterpolateNearest = 1,
    kInterpolateBilinear = 2,
    kInterpolateBSpline = 3,     // cubic B-spline, smooth (blurs)
    kInterpolateBicubic = 4,     // Catmull-Rom cubic ("hard")
    kInterpolateSoftBicubic = 5, // Mitchell-Netravali cubic, B = C = 1/3 ("soft")
    kInterpolateLanczos = 6,     // Lanczos, three lobes (sharp)
    kInterpolateHermite = 8,     // cubic Hermite, support one pixel
};

// Overflow codes: what a read outside the source gives.
enum OverflowCode : int {
    kOverflowBackground = 2,   // the fill colour (and its alpha)
    kOverflowTransparent = 3,  // the fill colour with alpha 0
    kOverflowWrap = 4,         // the image repeated as tiles
    kOverflowRepeat = 5,       // the nearest edge pixel
    kOverflowMirror = 6,       // the image reflected at its edges
};

// Modes of quickResample.
enum QuickResampleMode : int {
    kQuickBilinear = 0,  // bilinear, pixel corners aligned
    kQuickNearest = 1,   // nearest neighbour
    kQuickBicubic = 2,   // Catmull-Rom cubic, pixel centres aligned
};

// Left-right mirror. The alpha plane follows, the selection does not.
bool mirror(Image& image);
// Top-bottom flip. The alpha plane follows, the selection does not.
bool flip(Image& image);
// Quarter turns: 90° counter-clockwise (left) or clockwise (right) as seen on screen. Width and
// height swap; alpha and selection turn with the pixels.
bool rotateLeft(Image& image);
bool rotateRight(Image& image);

// Rotation about the image centre by `angleDegrees`, positive counter-clockwise as seen on
// screen. `replacement` is the colour of the areas that appear (its `reserved` byte their
// alpha); null means the image's transparent colour (palette entry or colour) when it has one,
// white otherwise, with alpha 0. With `optimizeRightAngles` multiples of 90° are done exactly
// by the quarter-turn and half-turn code (the size then follows the turn, keepSize or not).
// `keepSize` keeps width and height (corners filled, the rest cut off); otherwise the image
// grows to hold the whole turned picture.
bool rotate(Image& image, double angleDegrees, int interpolation = kInterpolateBilinear,
            int overflow = kOverflowBackground, const Rgb* replacement = nullptr, bool optimizeRightAngles = true,
            bool keepSize = true);

// Fast resampling to newWidth × newHeight without widening the filter when shrinking.
bool quickResample(Image& image, uint32_t newWidth, uint32_t newHeight, int mode = kQuickBilinear);
// Shrinking by averaging the source area under each new pixel; fails with
// "QIShrink can't enlarge image" when a new side is larger than the old one.
bool quickShrink(Image& image, uint32_t newWidth, uint32_t newHeight);
// Resampling with an interpolation code; when shrinking, the filter widens with the scale so
// that every source pixel counts. The overflow code decides what the filter reads beyond the
// edges (kOverflowRepeat is the usual choice).
bool resample(Image& image, uint32_t newWidth, uint32_t newHeight, int interpolation = kInterpolateBicubic,
              int overflow = kOverflowRepeat);

// Shear keeping the size: the pixel at (x, y) moves to
// (x + slopeX·(y − pivotY), y + slopeY·(x − pivotX)). Bilinear reads when `interpolate`,
// nearest neighbour otherwise; uncovered areas take the background of rotate's null
// replacement. Fails when the two slopes fold the plane (slopeX·slopeY = 1).
bool skew(Image& image, double slopeX, double slopeY, int32_t pivotX = 0, int32_t pivotY = 0,
          bool interpolate = false);

// Canvas expansion by the four sides (none negative) filled with `colour` (its `reserved`
// byte is the alpha of the new areas when the image has an alpha plane; indexed images take
// the nearest palette entry).
bool expand(Image& image, int32_t left, int32_t top, int32_t right, int32_t bottom, Rgb colour);

// Crop to `rect` in kit coordinates: columns left ≤ x < right, rows bottom ≤ y < top (the
// selection box's convention). The rectangle is clipped to the image; nothing left fails.
bool crop(Image& image, const Rect& rect);
// Crop of a turned rectangle given as the selection tool draws it, in view coordinates
// (x to the right, y downwards from the top row): (x, y) is its topmost corner, `width` runs
// from there along `angleRadians` (measured from the x axis towards y, i.e. clockwise on
// screen) and `height` along the perpendicular that points downwards (to the right when the
// width edge is upright). The result is width × height, upright. Bilinear reads for 24-bit and
// 8-bit grey images, nearest neighbour for other indexed images (they stay indexed); outside
// the image the background of rotate's null replacement.
bool cropRotated(Image& image, int32_t x, int32_t y, int32_t width, int32_t height, double angleRadians);

// Squeezes the whole picture into the image's inscribed ellipse (see EllipseTransform.cpp).
// Size, bit depth, palette and alpha plane stay; the corners get the background of rotate's
// null replacement.
bool ellipseTransform(Image& image);

}  // namespace kit
