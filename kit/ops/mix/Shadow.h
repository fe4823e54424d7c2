// A drop shadow behind an object on a plain background.
#pragma once

#include <cstdint>

#include "kit/Image.h"

namespace kit {

struct ShadowOptions {
    int32_t dx = 5, dy = 5;          // where the shadow falls, kit coordinates
    float radius = 5;                // Gaussian softening of the shadow
    int intensity = 128;             // 0..255: how far the shadow goes towards its colour
    bool relative = false;           // light parts of the object cast a lighter shadow
    Rgb colour{0, 0, 0, 0};          // the shadow's colour
    Rgb background{255, 255, 255, 0};  // the plain background around the object
};

// The palette of the shadow mask: entry 255 - i is background + (colour - background) ×
// intensity × i / 65536 per channel, rounded down, so that mask level 255 (background) shows
// the background and level 0 (object) the shadow.
void shadowPalette(const ShadowOptions& options, Rgb palette[256]);

// Makes the image (raised to 24 bits) into the object with its shadow: the pixels of the
// background colour form a mask, softened, coloured by shadowPalette and copied at the offset
// onto the background pixels only.
bool addShadow(Image& image, const ShadowOptions& options);

}  // namespace kit
