// The alpha plane and transparency: creating, removing and inverting the plane, its maximum,
// the palette's alpha, stripping the plane onto the transparent colour and reading the plane
// or the transparency out as grey images.
#pragma once

#include <cstdint>

#include "kit/Image.h"

namespace kit {

// An opaque alpha plane when there is none.
bool alphaCreate(Image& image);
// Drops the alpha plane and sets the alpha maximum back to 255.
bool alphaDelete(Image& image);
// 255 - alpha ("AlphaInvert: no alpha channel" without a plane).
bool alphaInvert(Image& image);
// Creates the plane when missing and sets the alpha maximum (the opacity the plane is shown at).
bool alphaSetMaximum(Image& image, uint8_t level);
// Switches the use of the palette's reserved bytes as alpha on or off (indexed images only:
// "AlphaPaletteToggle: no palette").
bool alphaPaletteToggle(Image& image);
// Blends every pixel over the transparent colour by its alpha (the plane, or the palette's
// alpha when that is in use) and drops the alpha: the image becomes 24-bit and opaque.
// "AlphaStrip: no alpha channel" when there is nothing to strip.
bool alphaStrip(Image& image);
// The alpha plane as an 8-bit grey image ("AlphaSplit: no alpha channel").
bool alphaSplit(Image& image, Image& out);
// A grey mask of what shows: the alpha (255 without a plane), 0 on pixels of the transparent
// index or colour. "TransparencyMask: image is not transparent" without either.
bool transparencyMask(Image& image, Image& out);
// Light areas become transparent: the alpha plane becomes 255 - lightness.
bool alphaFromLightness(Image& image);

}  // namespace kit
