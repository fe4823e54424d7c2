// Pieces the geometry operations share: argument checks, the fill of areas that appear, result
// images made beside the source, views of pixel planes and pixel access by bit depth.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/Image.h"

namespace kit::geometry {

// False with "<op>: invalid image" when the image has no pixels.
bool checkImage(Image& image, const char* op);
// The error text of a stop by the escape flag: "<op>: stopped".
bool failStopped(Image& image, const char* op);

// What areas that an operation uncovers receive.
struct Fill {
    Rgb colour{255, 255, 255, 0};
    uint8_t index = 0;  // palette index for indexed results
    uint8_t alpha = 0;  // alpha plane value
    uint8_t grey = 255; // value for grey results
};

// The fill for `replacement` (null: the transparent colour, else white; alpha 0). With
// `transparent` the alpha is 0 whatever the colour.
Fill backgroundFill(Image& image, const Rgb* replacement, bool transparent);
// The fill of an explicit colour.
Fill colourFill(Image& image, Rgb colour);

// Creates `result` (width × height × bpp) with the palette of `image` when the depths match
// (a grey ramp for 8-bit grey results of other depths), an alpha plane when `withAlpha`. On
// failure the reason goes into `image`'s error text.
bool makeResult(Image& image, Image& result, uint32_t width, uint32_t height, uint32_t bpp, bool withAlpha);
// Creates a selection mask on `result` (nothing selected); false with the error in `image`.
bool makeResultSelection(Image& image, Image& result);

// Hands `result` to `image` (Image::replacePixels). When an indexed image changes its palette
// or depth, its transparent entry carries over as the transparent colour and the nearest
// entry of the new palette.
void handOver(Image& image, Image& result);
// Copies the selection mask and box of `image` onto `result` (same size); false with the error
// in `image`.
bool copySelection(Image& image, Image& result);

// True when the palette maps index i to grey level i (an 8-bit grey image).
bool isGreyRamp(const Image& image);

// How interpolating operations read an image: 24-bit stays 24-bit, grey indexed images become
// 8-bit grey, other indexed images 24-bit. `lut` holds channels × 256 bytes for indexed sources.
struct ColourSource {
    uint32_t resultBpp = 24;
    int channels = 3;
    bool direct = true;  // pixels read as they are stored (no palette look-up)
    uint8_t lut[256 * 3] = {};
};
ColourSource colourSource(const Image& image);
// The fill's bytes as the colour source writes them (3: blue, green, red; 1: grey).
void fillBytes(const Fill& fill, int channels, uint8_t* out);

// A view of a plane of pixels: image pixels, alpha plane or selection mask.
struct Plane {
    uint8_t* bits = nullptr;
    size_t stride = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bpp = 8;
    uint8_t* row(uint32_t y) const { return bits + y * stride; }
};
struct ConstPlane {
    const uint8_t* bits = nullptr;
    size_t stride = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bpp = 8;
    const uint8_t* row(uint32_t y) const { return bits + y * stride; }
};
inline Plane pixelPlane(Image& im) { return {im.bits(), im.rowBytes(), im.width(), im.height(), im.bpp()}; }
inline ConstPlane pixelPlane(const Image& im) { return {im.bits(), im.rowBytes(), im.width(), im.height(), im.bpp()}; }
inline Plane alphaPlane(Image& im) { return {im.alphaPlane(), im.width(), im.width(), im.height(), 8}; }
inline ConstPlane alphaPlane(const Image& im) { return {im.alphaPlane(), im.width(), im.width(), im.height(), 8}; }
inline Plane selectionPlane(Image& im) { return {im.selectionMask(), im.width(), im.width(), im.height(), 8}; }
inline ConstPlane selectionPlane(const Image& im) {
    return {im.selectionMask(), im.width(), im.width(), im.height(), 8};
}

// Palette index of pixel x in a row of 1, 4 or 8 bits.
template <int Bpp>
inline uint32_t indexAt(const uint8_t* row, size_t x) {
    if constexpr (Bpp == 8) return row[x];
    else if constexpr (Bpp == 4) return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0f;
    else return (row[x >> 3] >> (7 - (x & 7))) & 1;
}
template <int Bpp>
inline void putIndex(uint8_t* row, size_t x, uint32_t v) {
    if constexpr (Bpp == 8) {
        row[x] = static_cast<uint8_t>(v);
    } else if constexpr (Bpp == 4) {
        const int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(0x0f << shift)) | ((v & 0x0f) << shift));
    } else {
        const int bit = 7 - int(x & 7);
        row[x >> 3] = static_cast<uint8_t>((row[x >> 3] & ~(1 << bit)) | ((v & 1) << bit));
    }
}
// Copies one pixel of any depth.
template <int Bpp>
inline void copyPixel(const uint8_t* from, size_t fx, uint8_t* to, size_t tx) {
    if constexpr (Bpp == 24) {
        to[3 * tx] = from[3 * fx];
        to[3 * tx + 1] = from[3 * fx + 1];
        to[3 * tx + 2] = from[3 * fx + 2];
    } else {
        putIndex<Bpp>(to, tx, indexAt<Bpp>(from, fx));
    }
}
// Writes the fill value of a plane of depth Bpp (`value` points at 3 bytes for 24 bits).
template <int Bpp>
inline void putValue(uint8_t* row, size_t x, const uint8_t* value) {
    if constexpr (Bpp == 24) {
        row[3 * x] = value[0];
        row[3 * x + 1] = value[1];
        row[3 * x + 2] = value[2];
    } else {
        putIndex<Bpp>(row, x, value[0]);
    }
}

// Calls fn.template operator()<Bpp>() with the plane depth as a constant.
template <class Fn>
inline void withDepth(uint32_t bpp, Fn&& fn) {
    switch (bpp) {
        case 1: fn.template operator()<1>(); break;
        case 4: fn.template operator()<4>(); break;
        case 8: fn.template operator()<8>(); break;
        default: fn.template operator()<24>(); break;
    }
}

// Mirror (horizontal), flip (vertical) or both (a half turn); the selection mask is reflected
// too when `selectionFollows`, else it stays as it is (Flip.cpp).
bool reflect(Image& image, bool horizontal, bool vertical, bool selectionFollows, const char* op);

// Index in [0, size) of coordinate v under an overflow code that maps every coordinate
// (wrap, repeat, mirror).
int64_t foldCoordinate(int64_t v, int64_t size, int overflow);

}  // namespace kit::geometry
