// Bit-depth changes: raising to 4, 8 or 24 bits and lowering to 1, 4 or 8 bits on a palette.
#include <algorithm>
#include <array>
#include <vector>

#include "kit/ops/Colour.h"
#include "kit/ops/PaletteMatch.h"
#include "kit/ops/PixelMap.h"

namespace kit {

namespace {

// Packs one index per byte into a row of 8, 4 or 1 bits, leftmost pixel in the highest bits. At 4
// bits, indices 3 and 10 become 0x3A, and an odd width leaves the last low half zero.
void packIndices(const uint8_t* indices, uint32_t bpp, uint32_t width, uint8_t* row) {
    if (bpp == 8) {
        std::copy(indices, indices + width, row);
    } else if (bpp == 4) {
        for (uint32_t x = 0; x < width; x += 2)
            row[x >> 1] = uint8_t(indices[x] << 4 | (x + 1 < width ? indices[x + 1] & 0x0f : 0));
    } else {
        // Cleared first because the loop only sets bits.
        std::fill(row, row + (width + 7) / 8, 0);
        for (uint32_t x = 0; x < width; ++x)
            if (indices[x] & 1) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
}

// Floyd-Steinberg in colour, errors kept in sixteenths; runs top row first.
bool diffuseToPalette(Image& image, Image& out, const detail::PaletteMatcher& matcher, const Rgb* palette) {
    // Rows run one after another here, not in bands as in mapToPalette, because each row needs the
    // errors left by the one above it.
    const uint32_t width = image.width(), height = image.height();
    int channel[3][256];  // palette by channel in pixel order: blue, green, red
    for (int i = 0; i < 256; ++i) {
        channel[0][i] = palette[i].blue;
        channel[1][i] = palette[i].green;
        channel[2][i] = palette[i].red;
    }
    std::vector<uint8_t> bgr(size_t(width) * 3), indices(width);
    // Two extra pixels per row let the first and last pixel pass errors diagonally without a
    // bounds check; what lands in those cells is not used.
    std::vector<int> errorsA((size_t(width) + 2) * 3, 0), errorsB((size_t(width) + 2) * 3, 0);
    int* current = errorsA.data() + 3;  // pixel -1 and pixel width are spill-over cells
    int* next = errorsB.data() + 3;
    for (uint32_t i = 0; i < height; ++i) {
        if ((i & 31) == 0) {
            // Stopping here leaves the source pixels as they were, since results go only to out.
            if (image.escaped()) return false;
            image.progress() = int32_t(uint64_t(i) * 100 / height);
        }
        // Row 0 is the bottom one, so counting down from height - 1 starts at the top.
        const uint32_t y = height - 1 - i;
        detail::readBgrRow(image, y, bgr.data());
        // After the swap next still holds the errors of the row just finished, so it is cleared,
        // spill-over cells included, before new ones are added.
        std::fill(next - 3, next + size_t(width) * 3 + 3, 0);
        int right[3] = {0, 0, 0};
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = size_t(x) * 3;
            int want[3];
            // Errors are summed in sixteenths and rounded once: a sum of 40 adds (40 + 8) >> 4 = 3
            // levels. The clamp keeps the value a valid channel and drops whatever error lies
            // beyond the range.
            for (int c = 0; c < 3; ++c)
                want[c] = std::clamp(bgr[at + c] + ((current[at + c] + right[c] + 8) >> 4), 0, 255);
            const uint8_t index = matcher.nearest(want[2], want[1], want[0]);
            indices[x] = index;
            for (int c = 0; c < 3; ++c) {
                // The shares 7, 3, 5 and 1 add up to 16, so an error of 16 levels hands on 7 to
                // the right and 3, 5 and 1 to the row below. The share to the right is assigned,
                // as it serves just the next pixel; those below accumulate from up to three
                // neighbours.
                const int error = want[c] - channel[c][index];
                right[c] = 7 * error;
                next[at + c - 3] += 3 * error;
                next[at + c] += 5 * error;
                next[at + c + 3] += error;
            }
        }
        packIndices(indices.data(), out.bpp(), width, out.row(y));
        std::swap(current, next);
    }
    image.progress() = 100;
    return true;
}

// An indexed source is matched once per palette entry and its pixels go through that table; a
// 24-bit source needs a search for every pixel. No pixel depends on another, so rows can be
// handled in bands.
bool mapToPalette(Image& image, Image& out, const detail::PaletteMatcher& matcher) {
    const uint32_t width = image.width();
    if (image.bpp() <= 8) {
        uint8_t nearest[256];
        for (uint32_t i = 0; i < 256; ++i) {
            const Rgb c = image.paletteColor(i);
            nearest[i] = matcher.nearest(c.red, c.green, c.blue);
        }
        return forEachRowBand(image, image.height(), width, [&](uint32_t first, uint32_t last) {
            std::vector<uint8_t> indices(width);
            for (uint32_t y = first; y < last; ++y) {
                detail::unpackIndices(image.row(y), image.bpp(), width, indices.data());
                for (uint32_t x = 0; x < width; ++x) indices[x] = nearest[indices[x]];
                packIndices(indices.data(), out.bpp(), width, out.row(y));
            }
        });
    }
    return forEachRowBand(image, image.height(), uint64_t(width) * 3, [&](uint32_t first, uint32_t last) {
        std::vector<uint8_t> indices(width);
        for (uint32_t y = first; y < last; ++y) {
            const uint8_t* p = image.row(y);
            // Pixels are stored blue first, while the matcher takes red first.
            for (uint32_t x = 0; x < width; ++x, p += 3) indices[x] = matcher.nearest(p[2], p[1], p[0]);
            packIndices(indices.data(), out.bpp(), width, out.row(y));
        }
    });
}

}  // namespace

// Depths other than 1, 4 and 8 leave out untouched.
void standardPalette(uint32_t bpp, Rgb* out) {
    if (bpp == 1) {
        out[0] = rgb(0, 0, 0);
        out[1] = rgb(255, 255, 255);
    } else if (bpp == 4) {
        static const Rgb vga[16] = {rgb(0, 0, 0),       rgb(128, 0, 0),   rgb(0, 128, 0),   rgb(128, 128, 0),
                                    rgb(0, 0, 128),     rgb(128, 0, 128), rgb(0, 128, 128), rgb(192, 192, 192),
                                    rgb(128, 128, 128), rgb(255, 0, 0),   rgb(0, 255, 0),   rgb(255, 255, 0),
                                    rgb(0, 0, 255),     rgb(255, 0, 255), rgb(0, 255, 255), rgb(255, 255, 255)};
        std::copy(vga, vga + 16, out);
    } else if (bpp == 8) {
        // The cube fills entries 0 to 215 in steps of 51, with blue changing fastest: pure red (r
        // = 5) is entry 180.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b) out[r * 36 + g * 6 + b] = rgb(uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51));
        // Greys between the cube's six, none equal to them.
        for (int i = 1; i <= 40; ++i) {
            // The greys fill entries 216 to 255, running from 6 (i = 1) to 249 (i = 40) in steps
            // of 6 or 7.
            const auto v = uint8_t((i * 255 + 20) / 41);
            out[215 + i] = rgb(v, v, v);
        }
    }
}

uint8_t nearestPaletteIndex(const Rgb* palette, uint32_t count, Rgb colour) {
    uint32_t best = 0;
    // Larger than any real distance, which is at most 3 * 255 * 255 = 195075, so the first entry
    // is always taken.
    int bestDistance = 1 << 30;
    for (uint32_t i = 0; i < std::min<uint32_t>(count, 256); ++i) {
        const int dr = palette[i].red - colour.red, dg = palette[i].green - colour.green,
                  db = palette[i].blue - colour.blue;
        const int d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the earlier of two equally close entries.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return uint8_t(best);
}

bool increaseBpp(Image& image, uint32_t bpp) {
    constexpr const char* op = "IncreaseBpp";
    if (!detail::requireImage(image, op)) return false;
    if (bpp != 4 && bpp != 8 && bpp != 24) return image.fail("IncreaseBpp: wrong target BPP");
    if (bpp < image.bpp()) return image.fail("IncreaseBpp: target BPP less than source BPP");
    if (bpp == image.bpp()) {
        image.progress() = 100;
        return true;
    }
    Image out;
    if (!out.create(image.width(), image.height(), bpp)) return image.fail(out.lastError());
    const uint32_t width = image.width();
    if (bpp <= 8) {
        // Indices keep their meaning because the old colours stay at the front; the rest of the
        // larger palette is filled in here.
        std::vector<Rgb> palette(out.numColors(), Rgb{});
        std::copy(image.palette(), image.palette() + image.numColors(), palette.begin());
        out.setPalette(palette.data(), out.numColors());
    }
    const bool done = forEachRowBand(image, image.height(), uint64_t(width) * bpp / 8, [&](uint32_t first, uint32_t last) {
        std::vector<uint8_t> indices(width);
        for (uint32_t y = first; y < last; ++y) {
            if (bpp == 24) {
                detail::readBgrRow(image, y, out.row(y));
            } else {
                detail::unpackIndices(image.row(y), image.bpp(), width, indices.data());
                packIndices(indices.data(), bpp, width, out.row(y));
            }
        }
    });
    // The new pixels were built in out, so a stop leaves the image at its old depth.
    if (!done) return detail::failStopped(image, op);
    // Must come before the pixels are replaced: the colour is looked up in the indexed image, and
    // a 24-bit one has no palette for the index to point into.
    if (bpp == 24 && image.transIndex() >= 0) image.setTransColor(detail::transparentColour(image));
    image.replacePixelsKeepPlanes(std::move(out));
    return true;
}

bool decreaseBpp(Image& image, uint32_t bpp, bool errorDiffusion, const Rgb* palette, uint32_t importantColours) {
    constexpr const char* op = "DecreaseBpp";
    if (!detail::requireImage(image, op)) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8) return image.fail("DecreaseBpp: wrong target BPP");
    // An equal depth passes, so an 8-bit image can be moved onto another 8-bit palette.
    if (bpp > image.bpp()) return image.fail("DecreaseBpp: target BPP greater than source BPP");
    const uint32_t count = 1u << bpp;
    // Always 256 entries, whatever the depth, because diffuseToPalette reads that many; those past
    // count stay zero.
    std::array<Rgb, 256> colours{};
    if (palette)
        std::copy(palette, palette + count, colours.begin());
    else
        standardPalette(bpp, colours.data());
    // At 4 bits, 10 limits matching to entries 0 to 9, while 0 or 20 means all 16. The full
    // palette is stored in the image either way.
    const uint32_t used = importantColours >= 1 && importantColours < count ? importantColours : count;
    Image out;
    if (!out.create(image.width(), image.height(), bpp)) return image.fail(out.lastError());
    out.setPalette(colours.data(), count);
    const detail::PaletteMatcher matcher(colours.data(), used);
    const bool done = errorDiffusion ? diffuseToPalette(image, out, matcher, colours.data())
                                    : mapToPalette(image, out, matcher);
    if (!done) return detail::failStopped(image, op);
    // The transparent colour goes through the same matcher as the pixels, so its index refers to
    // the new palette. It is read while the image still has its old pixels and palette.
    if (image.transIndex() >= 0) {
        const Rgb c = detail::transparentColour(image);
        const uint8_t index = matcher.nearest(c.red, c.green, c.blue);
        image.setTransIndex(index);
        image.setTransColor(colours[index]);
    }
    image.replacePixelsKeepPlanes(std::move(out));
    return true;
}

}  // namespace kit
