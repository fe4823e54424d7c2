// Reading source pixels at any point: pixel readers by storage, the overflow rule for reads
// outside the image, and the fixed-point coordinates the warps step through.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "kit/ops/Geometry.h"
#include "kit/ops/GeometrySupport.h"

namespace kit::geometry {

// Coordinates in 64-bit fixed point with 24 fraction bits; the clamp keeps every product and
// sum of the warps in range (no image is 2^38 pixels wide).
inline constexpr int kFixedBits = 24;
inline constexpr int64_t kFixedOne = int64_t(1) << kFixedBits;
inline constexpr int64_t kFixedHalf = kFixedOne / 2;
inline int64_t toFixed(double v) {
    constexpr double limit = double(int64_t(1) << 38);
    if (!(v > -limit)) v = -limit;  // also NaN
    if (v > limit) v = limit;
    return std::llround(v * double(kFixedOne));
}
// Sub-pixel step (0..255) of a fixed-point coordinate.
inline uint32_t fractionOf(int64_t v) { return uint32_t(v >> (kFixedBits - 8)) & 255; }

// Pixel readers: a pointer to the channels of pixel x in a stored row.
struct ReadBgr {
    static constexpr int C = 3;
    const uint8_t* operator()(const uint8_t* row, int64_t x) const { return row + 3 * x; }
};
struct ReadGrey {
    static constexpr int C = 1;
    const uint8_t* operator()(const uint8_t* row, int64_t x) const { return row + x; }
};
template <int Bpp, int Channels>
struct ReadPalette {
    static constexpr int C = Channels;
    const uint8_t* lut;
    const uint8_t* operator()(const uint8_t* row, int64_t x) const {
        return lut + Channels * indexAt<Bpp>(row, size_t(x));
    }
};
// The alpha of an image without an alpha plane.
struct ReadOpaque {
    static constexpr int C = 1;
    const uint8_t* value;
    const uint8_t* operator()(const uint8_t*, int64_t) const { return value; }
};
inline constexpr uint8_t kOpaque = 255;

// A source plane with its overflow rule.
template <class Reader>
struct Source {
    Reader read;
    const uint8_t* bits;
    ptrdiff_t stride;
    int64_t width;
    int64_t height;
    int overflow;
    const uint8_t* fill;  // Reader::C bytes, for background and transparent overflow

    const uint8_t* at(int64_t x, int64_t y) const { return read(bits + y * stride, x); }
    // Any point: inside, or what the overflow rule gives.
    const uint8_t* tap(int64_t x, int64_t y) const {
        if (uint64_t(x) < uint64_t(width) && uint64_t(y) < uint64_t(height)) return at(x, y);
        if (overflow == kOverflowBackground || overflow == kOverflowTransparent) return fill;
        return at(foldCoordinate(x, width, overflow), foldCoordinate(y, height, overflow));
    }
};

// Bilinear blend of four pixels with 8-bit weights. Three channels go through in one 64-bit
// word, a channel per 16-bit lane (255·256 fits a lane, so no lane spills into the next).
inline uint64_t channelLanes(const uint8_t* p) { return p[0] | uint64_t(p[1]) << 16 | uint64_t(p[2]) << 32; }

template <int C>
inline void blendBilinear(const uint8_t* p00, const uint8_t* p01, const uint8_t* p10, const uint8_t* p11, uint32_t fx,
                          uint32_t fy, uint8_t* out) {
    if constexpr (C == 3) {
        constexpr uint64_t kLow = 0x000000ff00ff00ffull, kHalf = 0x0000008000800080ull;
        const uint64_t low = ((channelLanes(p00) * (256 - fx) + channelLanes(p01) * fx + kHalf) >> 8) & kLow;
        const uint64_t high = ((channelLanes(p10) * (256 - fx) + channelLanes(p11) * fx + kHalf) >> 8) & kLow;
        const uint64_t v = (low * (256 - fy) + high * fy + kHalf) >> 8;
        out[0] = static_cast<uint8_t>(v);
        out[1] = static_cast<uint8_t>(v >> 16);
        out[2] = static_cast<uint8_t>(v >> 32);
    } else {
        const uint32_t low = p00[0] * (256 - fx) + p01[0] * fx;
        const uint32_t high = p10[0] * (256 - fx) + p11[0] * fx;
        out[0] = static_cast<uint8_t>((low * (256 - fy) + high * fy + 32768) >> 16);
    }
}

// Bilinear read at a fixed-point point anywhere, through the overflow rule.
template <class Reader>
inline void sampleBilinear(const Source<Reader>& s, int64_t vx, int64_t vy, uint8_t* out) {
    const int64_t ix = vx >> kFixedBits, iy = vy >> kFixedBits;
    blendBilinear<Reader::C>(s.tap(ix, iy), s.tap(ix + 1, iy), s.tap(ix, iy + 1), s.tap(ix + 1, iy + 1),
                             fractionOf(vx), fractionOf(vy), out);
}

// Calls fn(reader) with the reader of an image's colours as `source` describes them.
template <class Fn>
inline void withColourReader(const ColourSource& source, uint32_t bpp, Fn&& fn) {
    if (source.direct) {
        if (source.channels == 3) fn(ReadBgr{});
        else fn(ReadGrey{});
        return;
    }
    const uint8_t* lut = source.lut;
    switch (bpp * 10 + uint32_t(source.channels)) {
        case 83: fn(ReadPalette<8, 3>{lut}); break;
        case 81: fn(ReadPalette<8, 1>{lut}); break;
        case 43: fn(ReadPalette<4, 3>{lut}); break;
        case 41: fn(ReadPalette<4, 1>{lut}); break;
        case 13: fn(ReadPalette<1, 3>{lut}); break;
        default: fn(ReadPalette<1, 1>{lut}); break;
    }
}

}  // namespace kit::geometry
