// Histogram tables and mean lightness.
#include "kit/ops/Histogram.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "kit/ops/ColourSpace.h"
#include "kit/ops/PixelMap.h"

namespace kit {

namespace {

// The three values a colour space gives a colour, in table order (red, green, blue tables).
inline void spaceValues(int space, uint8_t b, uint8_t g, uint8_t r, uint8_t out[3]) {
    // Callers pass bytes in stored order, blue first, while the output follows the tables, red
    // first; swapping either side would exchange the red and blue counts.
    if (space == 0) {
        out[0] = r;
        out[1] = g;
        out[2] = b;
    } else if (space == 1) {
        const Hsl hsl = rgbToHsl(Rgb{b, g, r, 0});
        out[0] = hsl.hue;
        out[1] = hsl.saturation;
        out[2] = hsl.lightness;
    } else {
        const Yuv yuv = rgbToYuv(Rgb{b, g, r, 0});
        out[0] = yuv.y;
        out[1] = yuv.u;
        out[2] = yuv.v;
    }
}

}  // namespace

bool histogram(Image& image, Histogram& out, int colourSpace) {
    constexpr const char* op = "Histogram";
    // Cleared before the checks, so a rejected call leaves zero counts rather than those of an
    // earlier image.
    out = Histogram{};
    if (!detail::requireImage(image, op)) return false;
    if (colourSpace < 0 || colourSpace > 2) return image.fail("Histogram: wrong colorspace");
    const uint32_t width = image.width();
    const uint8_t* mask = image.selectionMask();
    if (image.bpp() == 24) {
        std::mutex lock;
        // Each band counts into its own tables and takes the lock once at its end, which avoids
        // locking per pixel. The order in which bands finish doesn't matter, since the counts are
        // only added. After a stop, `out` may hold the counts of some bands, and `largest` is
        // still 0.
        const bool done = forEachRowBand(image, image.height(), uint64_t(width) * 3, [&](uint32_t first, uint32_t last) {
            Histogram own;
            for (uint32_t y = first; y < last; ++y) {
                const uint8_t* p = image.row(y);
                const uint8_t* m = mask ? mask + size_t(y) * width : nullptr;
                for (uint32_t x = 0; x < width; ++x, p += 3) {
                    if (m && !m[x]) continue;
                    uint8_t v[3];
                    spaceValues(colourSpace, p[0], p[1], p[2], v);
                    ++own.red[v[0]];
                    ++own.green[v[1]];
                    ++own.blue[v[2]];
                    ++own.grey[greyLevel(p[2], p[1], p[0])];
                }
            }
            std::lock_guard<std::mutex> hold(lock);
            for (int i = 0; i < 256; ++i) {
                out.red[i] += own.red[i];
                out.green[i] += own.green[i];
                out.blue[i] += own.blue[i];
                out.grey[i] += own.grey[i];
            }
        });
        if (!done) return detail::failStopped(image, op);
    } else {
        // Count the indices, then give each entry's count to its colour's bins.
        uint32_t used[256] = {};
        std::vector<uint8_t> indices(width);
        for (uint32_t y = 0; y < image.height(); ++y) {
            // The stop flag is polled once every 256 rows, starting with row 0.
            if ((y & 255) == 0 && image.escaped()) return detail::failStopped(image, op);
            detail::unpackIndices(image.row(y), image.bpp(), width, indices.data());
            const uint8_t* m = mask ? mask + size_t(y) * width : nullptr;
            for (uint32_t x = 0; x < width; ++x)
                if (!m || m[x]) ++used[indices[x]];
        }
        // The colour conversion runs once per palette entry instead of once per pixel. Entries
        // with equal colours add up in the same bins: two identical entries used 3 and 4 times
        // give 7. Pixels whose index lies past the palette are left out of the tables.
        for (uint32_t i = 0; i < image.numColors(); ++i) {
            const Rgb c = image.paletteColor(i);
            uint8_t v[3];
            spaceValues(colourSpace, c.blue, c.green, c.red, v);
            out.red[v[0]] += used[i];
            out.green[v[1]] += used[i];
            out.blue[v[2]] += used[i];
            out.grey[greyLevel(c)] += used[i];
        }
        image.progress() = 100;
    }
    for (int i = 0; i < 256; ++i) out.largest = std::max({out.largest, out.red[i], out.green[i], out.blue[i], out.grey[i]});
    return true;
}

// Averages the grey table, which is filled whatever the colour space: two pixels at 100 and one at
// 40 give 240 / 3 = 80. A selection without pixels gives 0, while -1 also reports a count that was
// stopped.
float meanLightness(Image& image) {
    Histogram h;
    if (!histogram(image, h)) return -1;
    double sum = 0, count = 0;
    for (int i = 0; i < 256; ++i) {
        sum += double(h.grey[i]) * i;
        count += h.grey[i];
    }
    return count > 0 ? float(sum / count) : 0.0f;
}

}  // namespace kit
