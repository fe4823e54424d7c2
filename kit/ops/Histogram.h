// Histograms of the imaging kit and the tone mappings built from them. The operations follow
// the conventions of Colour.h (in place, selection honoured, alpha untouched, indexed images
// change their palette). Histograms count only selected pixels when there is a selection.
#pragma once

#include <cstdint>

#include "kit/Image.h"

namespace kit {

struct Histogram {
    uint32_t red[256] = {};
    uint32_t green[256] = {};
    uint32_t blue[256] = {};
    uint32_t grey[256] = {};  // lightness (ColourSpace.h)
    uint32_t largest = 0;     // largest count in the four tables
};

// Colour space 0 fills red, green and blue with the channels; 1 puts hue, saturation and
// lightness (HSL) and 2 puts Y, U and V in their place. Others: "Histogram: wrong colorspace".
bool histogram(Image& image, Histogram& out, int colourSpace = 0);

// Mean lightness of the (selected) pixels; -1 on an invalid image.
float meanLightness(Image& image);

// Stretches the levels so the darkest become 0 and the lightest 255, after cutting `cut`
// (fraction of the pixels, e.g. 0.005) at each end. Method 0 stretches the lightness and moves
// the three channels of a pixel by the same amount (colour differences stay); 1 measures all
// three channels together and maps each the same way; 2 stretches each channel by itself.
// Other methods: "HistogramStretch: wrong method".
bool histogramStretch(Image& image, int method, double cut = 0);
// Spreads the lightness histogram evenly; the mapping applies to every channel.
bool histogramEqualize(Image& image);
// Reshapes the lightness histogram into a normal (Gaussian) one centred on middle grey, with
// three standard deviations reaching either end; the mapping applies to every channel.
bool histogramNormalize(Image& image);
// out = 255 * log(1 + in) / log(256) on every channel: lifts the shadows.
bool histogramLog(Image& image);
// out = 255 * sqrt(in / 255) on every channel.
bool histogramRoot(Image& image);

}  // namespace kit
