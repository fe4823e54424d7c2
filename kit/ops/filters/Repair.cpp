// Repair: channels in a colour space move towards the median of their 3 × 3 neighbourhood, a
// few times over, which removes specks and thin scratches and keeps edges.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/ops/Parallel.h"
#include "kit/ops/PixelMap.h"
#include "kit/ops/channels/ChannelSpaces.h"
#include "kit/ops/filters/FilterFrame.h"
#include "kit/ops/filters/Filters.h"

namespace kit {
namespace {

uint8_t median9(uint8_t* v) {
    std::nth_element(v, v + 4, v + 9);
    return v[4];
}

// One pass over the rows of `plane`, in place: the row below's old values are kept aside so
// every pixel sees its neighbours as they were before the pass.
void repairPass(Image& plane, int ch, int gain) {
    const uint32_t width = plane.width(), height = plane.height();
    const size_t line = size_t(width) * ch;
    std::vector<uint8_t> below(line), current(line);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = plane.row(y);
        std::copy_n(row, line, current.begin());
        const uint8_t* rowsAround[3] = {y ? below.data() : current.data(), current.data(),
                                        y + 1 < height ? plane.row(y + 1) : current.data()};
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < ch; ++c) {
                uint8_t v[9];
                int k = 0;
                for (const uint8_t* r : rowsAround)
                    for (int i = -1; i <= 1; ++i)
                        v[k++] = r[size_t(std::clamp(int(x) + i, 0, int(width) - 1)) * ch + c];
                const int p = current[x * ch + c];
                row[x * ch + c] = uint8_t(p + (int(median9(v)) - p) * gain / 256);
            }
        below.swap(current);
    }
}

// Converts every pixel of `plane` from RGB into the colour space, or back, in place. On the
// way back pixels the passes left alone take their colour from `source` again, so that the
// space's rounding changes nothing. `source` gives the escape flag and progress.
bool convertRows(Image& source, Image& plane, int space, bool toSpace) {
    return forEachRowBand(source, plane.height(), uint64_t(plane.width()) * 30, [&](uint32_t first, uint32_t last) {
        for (uint32_t y = first; y < last; ++y) {
            uint8_t* p = plane.row(y);
            const uint8_t* s = source.row(y);
            for (uint32_t x = 0; x < plane.width(); ++x, p += 3, s += 3) {
                uint8_t v[4] = {};
                toChannels(space, rgb(s[2], s[1], s[0]), v);
                if (toSpace) {
                    std::copy_n(v, 3, p);
                } else if (std::equal(v, v + 3, p)) {
                    std::copy_n(s, 3, p);
                } else {
                    std::copy_n(p, 3, v);
                    const Rgb c = fromChannels(space, v);
                    p[0] = c.blue, p[1] = c.green, p[2] = c.red;
                }
            }
        }
    });
}

}  // namespace

bool repair(Image& image, float radius, int iterations, int colourSpace) {
    constexpr const char* op = "Repair";
    if (!image.isValid()) return image.fail("Repair: invalid image");
    if (colourSpace < kSpaceRgb || colourSpace > kSpaceXyz) return image.fail("Repair: wrong colorspace");
    const int channels = filters::prepareForFilter(image, op);
    if (!channels) return false;
    const int gain = int(std::lround(std::clamp(radius, 0.0f, 1.0f) * 256));
    iterations = std::clamp(iterations, 0, 100);
    Image work;
    if (!filters::makeFilterResult(image, work, channels)) return false;
    const bool inSpace = channels == 3 && colourSpace != kSpaceRgb;
    if (!inSpace) std::copy_n(image.bits(), image.imageSize(), work.bits());
    else if (!convertRows(image, work, colourSpace, true)) return detail::failStopped(image, op);
    for (int i = 0; i < iterations; ++i) {
        if (image.escaped()) return detail::failStopped(image, op);
        repairPass(work, channels, gain);
        image.progress() = (i + 1) * 100 / (iterations + 1);
    }
    if (inSpace && !convertRows(image, work, colourSpace, false)) return detail::failStopped(image, op);
    filters::commitResult(image, std::move(work), channels);
    image.progress() = 100;
    return true;
}

}  // namespace kit
