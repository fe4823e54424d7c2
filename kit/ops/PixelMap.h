// Helpers the colour, tone and histogram operations share: argument checks, rows of any depth
// read as colours, grey levels or indices, and colour changes that honour the selection.
//
// How a colour change reaches the pixels:
// - 24 bits: each selected pixel is changed (rows split across cores).
// - indexed, no selection: the palette is changed, the indices stay.
// - indexed with a selection: the selected pixels move to palette entries holding their new
//   colours, reusing entries that no unselected pixel needs. When the palette has no room the
//   image is raised to 24 bits first, so selected and unselected pixels keep exact colours.
#pragma once

#include <array>
#include <cstdint>

#include "kit/Image.h"
#include "kit/PackedIndex.h"
#include "kit/ops/ColourSpace.h"
#include "kit/ops/Parallel.h"

namespace kit::detail {

// Fails with "<op>: invalid image" when the image has no pixels.
bool requireImage(Image& image, const char* op);
// Fails with "<op>: stopped" (the escape flag was set).
bool failStopped(Image& image, const char* op);

// One channel table per colour channel, in pixel order: blue, green, red.
using ChannelTables = std::array<std::array<uint8_t, 256>, 3>;
inline ChannelTables sameTableForAll(const std::array<uint8_t, 256>& table) { return {table, table, table}; }

// Packed-row index access, shared with the rest of the kit.
using kit::indexAt;
using kit::setIndexAt;

// The transparent colour: for indexed images the entry of the transparent index.
Rgb transparentColour(const Image& image);

// Unpacks a row of an indexed image into one index per byte.
void unpackIndices(const uint8_t* row, uint32_t bpp, uint32_t width, uint8_t* out);
// Grey level of every palette entry (256 entries; unused ones 0).
std::array<uint8_t, 256> paletteGreyLevels(const Image& image);
// Grey levels of row y; `paletteGrey` from paletteGreyLevels for indexed images.
void readGreyRow(const Image& image, uint32_t y, const std::array<uint8_t, 256>& paletteGrey, uint8_t* out);
// Row y as blue, green, red triplets (indexed rows through the palette).
void readBgrRow(const Image& image, uint32_t y, uint8_t* out);

// Counts the lightness of the (selected) pixels; false when the escape flag stopped it.
bool countGreyLevels(Image& image, uint64_t counts[256]);

// Calls fn(bgr) for every selected pixel of a 24-bit image, rows split across cores.
// Returns false when the escape flag stopped it.
template <class PixelFn>
bool forEachSelectedPixel24(Image& image, PixelFn fn) {
    const uint32_t width = image.width();
    const uint8_t* mask = image.selectionMask();
    return forEachRowBand(image, image.height(), uint64_t(width) * 3, [&](uint32_t first, uint32_t last) {
        for (uint32_t y = first; y < last; ++y) {
            uint8_t* p = image.row(y);
            if (mask) {
                const uint8_t* m = mask + size_t(y) * width;
                for (uint32_t x = 0; x < width; ++x, p += 3)
                    if (m[x]) fn(p);
            } else {
                for (uint32_t x = 0; x < width; ++x, p += 3) fn(p);
            }
        }
    });
}

// Gives the selected pixels of an indexed image the colours newColour[index]; false when the
// palette has no room for them (nothing is changed then).
bool recolourSelectedIndices(Image& image, const std::array<Rgb, 256>& newColour);

// Raises an indexed image to 24 bits, keeping alpha plane and selection.
bool raiseTo24(Image& image, const char* op);

// Applies a colour change (Rgb -> Rgb, alpha untouched) as described at the top of this file.
// Without a selection the transparent colour follows the change.
template <class ColourFn>
bool mapColours(Image& image, const char* op, ColourFn fn) {
    if (!requireImage(image, op)) return false;
    if (!image.hasSelection() && image.transIndex() >= 0) {
        Rgb colour = fn(transparentColour(image));
        colour.reserved = 0;
        image.setTransColor(colour);
    }
    if (image.bpp() <= 8) {
        std::array<Rgb, 256> changed{};
        for (uint32_t i = 0; i < image.numColors(); ++i) {
            const Rgb old = image.paletteColor(i);
            changed[i] = fn(old);
            changed[i].reserved = old.reserved;
        }
        if (!image.hasSelection()) {
            image.setPalette(changed.data(), image.numColors());
            image.progress() = 100;
            return true;
        }
        if (recolourSelectedIndices(image, changed)) {
            image.progress() = 100;
            return true;
        }
        if (!raiseTo24(image, op)) return false;
    }
    const bool done = forEachSelectedPixel24(image, [&fn](uint8_t* p) {
        const Rgb c = fn(Rgb{p[0], p[1], p[2], 0});
        p[0] = c.blue;
        p[1] = c.green;
        p[2] = c.red;
    });
    return done || failStopped(image, op);
}

// Applies one table per channel.
bool mapChannels(Image& image, const char* op, const ChannelTables& tables);

// Puts a black-and-white result (1 bit, index 0 black, 1 white, same size) into the image:
// it becomes the image (without transparent index) when there is no selection; otherwise selected pixels turn black or
// white and the others keep their colours.
bool applyBlackWhite(Image& image, Image&& blackWhite, const char* op);
// A 1-bit image of the given size with palette black, white.
bool makeBlackWhite(Image& image, Image& blackWhite);

}  // namespace kit::detail
