// Filters of the imaging kit: convolution, blurs, rank filters, noise, edges, distortions and
// repairs.
//
// Common rules:
// - Each works in place on every bit depth: indexed images with an all-grey palette are
//   filtered as 8-bit grey, other indexed images are raised to 24 bits first. The result is
//   built beside the image and handed over, so a failure or a stop by the escape flag leaves
//   the pixels as they were ("<Filter>: stopped"); "<Filter>: invalid image" for an image
//   without pixels. Progress is raised while they run; rows are split across the cores.
// - With a selection only selected pixels change; the alpha plane is left alone.
// - Neighbourhoods reaching past the edges read the nearest edge pixel.
// - Window sizes k cover the pixels from -(k-1)/2 to k/2 around the centre.
#pragma once

#include <cstdint>

#include "kit/Image.h"

namespace kit {

// Each channel becomes (sum of kernel × neighbours) / divisor + bias, the division truncating
// toward zero, clamped to 0..255. `kernel` holds size × size values row by row, the first row
// being the upper one on screen; size is 3 or 5. A divisor of 0 counts as 1.
bool convolve(Image& image, const int* kernel, int size, int divisor, int bias);

// Gaussian blur with standard deviation `radius` pixels (taps out to 3 × radius). Radius 0
// changes nothing.
bool gaussianBlur(Image& image, float radius);

// Adds the same random amount in -level..level to every channel of a pixel (the same noise on
// every run).
bool addNoise(Image& image, int level);

// Median of the size × size window, each channel by itself (size 2 to 15).
bool medianFilter(Image& image, int size);

// Each channel becomes the mean of the channels in the window (half-size the radius rounded,
// at least 1) that differ from it by at most `threshold`.
bool selectiveBlur(Image& image, float radius, int threshold);

// Sharpens by the difference from a Gaussian blur: where |pixel - blurred| >= threshold the
// channel becomes pixel + amount × (pixel - blurred).
bool unsharpMask(Image& image, float radius, float amount, int threshold);

// Minimum (erode: dark areas grow) or maximum (dilate: light areas grow) of each channel over
// the size × size window (size 2 to 15).
bool erode(Image& image, int size);
bool dilate(Image& image, int size);

// Dark contours on white: 255 - (|Sobel x| + |Sobel y|) / 2 per channel.
bool contour(Image& image);

// Non-linear edge: 255 - (maximum - minimum) of each channel over the size × size window
// (size 2 to 15): dark edges on white, flat areas white.
bool edgeNonLinear(Image& image, int size);

// Each pixel takes the colour of a random pixel at most `radius` away in x and in y.
bool jitter(Image& image, int radius);

// Text blur: pixels whose lightness is below `threshold` are ink. Every other pixel within
// `maxDepth` steps of ink (along rows when `horizontal`, along columns when `vertical`)
// moves towards the nearest ink's colour by 1 / decay^steps (decay at least 1).
bool textBlur(Image& image, int threshold, int decay, int maxDepth, bool horizontal, bool vertical);

// Red-eye removal in the selection (the whole image without one): where red exceeds the mean
// of green and blue, red moves towards that mean by `strength` (0..1).
bool removeRedEye(Image& image, float strength);

// Circle transforms about the image centre inside `radius` pixels (0: the circle through the
// image corners). Pixels read the source with bilinear interpolation; outside the circle
// nothing changes.
enum CircleTransform : int {
    kCirclePunch = 0,     // bulges the middle out; coefficient in percent
    kCirclePinch = 1,     // pulls the middle in; coefficient in percent
    kCircleTwirl = 2,     // turns the middle by coefficient percent of half a turn, less outwards
    kCircleCylinder = 3,  // wraps the picture round a vertical cylinder; coefficient in percent
    kCircleBathroom = 4,  // ribbed glass: vertical stripes of 8 × coefficient pixels, each reversed
};
bool circleTransform(Image& image, int type, int radius, int coefficient);

// Repair of specks and scratches: `iterations` times, each channel in the colour space (codes
// of ChannelSpaces.h: RGB, HSL, YUV, YIQ, XYZ) moves `radius` (0..1) of the way to the median
// of its 3 × 3 neighbourhood.
bool repair(Image& image, float radius, int iterations, int colourSpace);

// Blurs a band along the selection's border: the non-linear edge (size 2) of the mask, made
// negative, becomes the selection for a Gaussian blur of radius 1; then the selection is put
// back. "BlurSelectionBorder: no selection" without one.
bool blurSelectionBorder(Image& image);

}  // namespace kit
