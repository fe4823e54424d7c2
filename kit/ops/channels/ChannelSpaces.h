// Colour spaces whose channels the kit splits into grey images and combines again, every
// channel 0..255. Signed channels are stored around 128; channels whose range exceeds 255 are
// scaled to fit, so white is (255, 255, 255) in XYZ.
#pragma once

#include <cstdint>

#include "kit/ImageInfo.h"

namespace kit {

enum ChannelSpace : int {
    kSpaceRgb = 0,
    kSpaceHsl = 1,  // the kit's HSL of ColourSpace.h
    kSpaceYuv = 2,  // the kit's YUV of ColourSpace.h
    kSpaceYiq = 3,  // Y, I, Q (NTSC); I and Q scaled to fit and centred on 128
    kSpaceXyz = 4,  // CIE XYZ of linear RGB (D65 white), X and Z scaled so white is 255
    kSpaceCmyk = 5, // cyan, magenta, yellow, black (four channels)
};

// Channels a space has: 3, or 4 for CMYK; 0 for an unknown code.
int channelCount(int space);

// The channels of a colour in a space, in the order the splits hand them out.
void toChannels(int space, Rgb colour, uint8_t out[4]);
// The colour of channels in a space.
Rgb fromChannels(int space, const uint8_t in[4]);

}  // namespace kit
