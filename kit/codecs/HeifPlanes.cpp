/*
 * Turns the separate colour planes of a decoded picture into bottom-up rows of blue, green and red
 * bytes. convertsPlanes must have returned true first, because imageFromPlanes repeats none of its
 * checks. Samples deeper than 8 bits, and grey of limited range, go through a lookup table that is
 * built once and then just read by the row bands. Each band has its own row buffers; what the
 * bands report to each other is one atomic flag saying whether the alpha was 255 everywhere.
 */
#include "kit/codecs/HeifPlanes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "kit/ops/Parallel.h"

namespace kit {

namespace {

using Nclx = std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx*)>;

Nclx nclxOf(const heif_image* picture) {
    heif_color_profile_nclx* nclx = nullptr;
    // A picture without a readable profile gives an empty pointer, which convertsPlanes takes as
    // an unknown range.
    if (heif_image_get_nclx_color_profile(picture, &nclx).code != heif_error_Ok) nclx = nullptr;
    return Nclx(nclx, heif_nclx_color_profile_free);
}

// A plane's samples, 8 bits in one byte or more in two.
struct Plane {
    const uint8_t* data = nullptr;
    int stride = 0;
    int bits = 0;
    const uint8_t* row(uint32_t y) const { return data + size_t(y) * size_t(stride); }
};

Plane planeOf(const heif_image* picture, heif_channel channel) {
    Plane p;
    p.bits = heif_image_get_bits_per_pixel_range(picture, channel);
    p.data = heif_image_get_plane_readonly(picture, channel, &p.stride);
    return p;
}

// At least 8 bits keeps the shift by `bits - 8` in levelsOf from going negative; at most 16 lets a
// sample fit the two bytes readRow loads.
bool usable(const Plane& p) {
    return p.data && p.bits >= 8 && p.bits <= 16;
}

// 8-bit levels of every sample value: full range scales the top value to 255; the limited
// range of luma maps 16..235 (times the extra depth) to 0..255.
std::vector<uint8_t> levelsOf(int bits, bool limited) {
    const int count = 1 << bits;
    const double scale = double(1 << (bits - 8));
    std::vector<uint8_t> levels(static_cast<size_t>(count));
    for (int s = 0; s < count; ++s) {
        // With 10 bits the scale is 4, so limited luma 64 gives 0, 502 gives 127.5 (rounded to
        // 128) and 940 gives 255. Codes outside 64..940 land below 0 or above 255, hence the clamp
        // before narrowing to a byte.
        const double v = limited ? (s - 16 * scale) * 255.0 / (219 * scale) : s * 255.0 / (count - 1);
        levels[size_t(s)] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
    }
    return levels;
}

// The row's samples as 8-bit levels, through the table when deeper than 8 bits.
void readRow(const Plane& p, uint32_t y, uint32_t width, const std::vector<uint8_t>& levels, uint8_t* out) {
    // An empty table means the samples are already the wanted levels. An 8-bit plane has a table
    // just when it is grey of limited range.
    if (p.bits == 8) {
        if (levels.empty()) std::copy_n(p.row(y), width, out);
        else
            for (uint32_t x = 0; x < width; ++x) out[x] = levels[p.row(y)[x]];
        return;
    }
    const auto* s = reinterpret_cast<const uint16_t*>(p.row(y));
    // The table has `1 << bits` entries, so masking keeps stray high bits from indexing past its
    // end.
    const uint32_t mask = (1u << p.bits) - 1;
    for (uint32_t x = 0; x < width; ++x) out[x] = levels[s[x] & mask];
}

}  // namespace

bool convertsPlanes(const heif_image* picture) {
    const heif_colorspace space = heif_image_get_colorspace(picture);
    const heif_chroma chroma = heif_image_get_chroma_format(picture);
    if (heif_image_has_channel(picture, heif_channel_Alpha) && !usable(planeOf(picture, heif_channel_Alpha)))
        return false;
    // Grey needs a profile because imageFromPlanes reads its range flag without testing the
    // pointer.
    if (space == heif_colorspace_monochrome)
        return chroma == heif_chroma_monochrome && usable(planeOf(picture, heif_channel_Y)) && nclxOf(picture);
    if (space != heif_colorspace_RGB || chroma != heif_chroma_444) return false;
    // One table made from the red depth serves all three colours, so their depths must agree.
    const int bits = planeOf(picture, heif_channel_R).bits;
    for (heif_channel c : {heif_channel_R, heif_channel_G, heif_channel_B}) {
        const Plane p = planeOf(picture, c);
        if (!usable(p) || p.bits != bits) return false;
    }
    return true;
}

bool imageFromPlanes(const heif_image* picture, uint32_t type, Image& image) {
    const bool mono = heif_image_get_colorspace(picture) == heif_colorspace_monochrome;
    const heif_channel first = mono ? heif_channel_Y : heif_channel_R;
    const uint32_t width = uint32_t(heif_image_get_width(picture, first));
    const uint32_t height = uint32_t(heif_image_get_height(picture, first));
    const Plane red = planeOf(picture, first);
    const Plane green = mono ? red : planeOf(picture, heif_channel_G);
    const Plane blue = mono ? red : planeOf(picture, heif_channel_B);
    const bool limited = mono && !nclxOf(picture)->full_range_flag;
    const std::vector<uint8_t> levels =
        red.bits == 8 && !limited ? std::vector<uint8_t>{} : levelsOf(red.bits, limited);
    const bool hasAlpha = heif_image_has_channel(picture, heif_channel_Alpha);
    const Plane alpha = hasAlpha ? planeOf(picture, heif_channel_Alpha) : Plane{};
    const std::vector<uint8_t> alphaLevels =
        !hasAlpha || alpha.bits == 8 ? std::vector<uint8_t>{} : levelsOf(alpha.bits, false);

    if (!image.create(width, height, 24, type)) return false;
    if (hasAlpha && !image.alphaCreate()) return image.fail("Image::Create can't allocate memory");
    std::atomic<bool> opaque{true};
    const bool finished = forEachRowBand(image, height, uint64_t(width) * 3, [&](uint32_t top, uint32_t end) {
        std::vector<uint8_t> r(width), g(width), b(width);
        bool bandOpaque = true;
        for (uint32_t y = top; y < end; ++y) {
            readRow(red, y, width, levels, r.data());
            if (!mono) readRow(green, y, width, levels, g.data()), readRow(blue, y, width, levels, b.data());
            const uint8_t *gs = mono ? r.data() : g.data(), *bs = mono ? r.data() : b.data();
            // The picture's row 0 is the top one and becomes the image's last row; the alpha row
            // below is flipped the same way to stay aligned.
            uint8_t* d = image.row(height - 1 - y);
            for (uint32_t x = 0; x < width; ++x, d += 3) d[0] = bs[x], d[1] = gs[x], d[2] = r[x];
            if (!hasAlpha) continue;
            uint8_t* a = image.alphaPlane() + size_t(height - 1 - y) * width;
            readRow(alpha, y, width, alphaLevels, a);
            for (uint32_t x = 0; x < width; ++x) bandOpaque &= a[x] == 255;
        }
        // Bands only ever store false, so the order in which they finish does not matter.
        if (!bandOpaque) opaque = false;
    });
    if (!finished) return image.fail("HEIF: loading stopped");
    // This can be decided only after every band has run, since one transparent pixel anywhere
    // keeps the plane.
    if (hasAlpha && opaque) image.alphaDelete();
    image.progress() = 100;
    return true;
}

}  // namespace kit
