#include "kit/ops/PaletteMatch.h"

#include <algorithm>
#include <cstdlib>

namespace kit::detail {

PaletteMatcher::PaletteMatcher(const Rgb* palette, uint32_t count) {
    count = std::clamp<uint32_t>(count, 1, 256);
    for (uint32_t i = 0; i < count; ++i) {
        const Rgb c = palette ? palette[i] : Rgb{};
        red_[i] = c.red;
        green_[i] = c.green;
        blue_[i] = c.blue;
    }
    // Nearest and farthest squared distance along one axis from a value to each cell span.
    struct Span {
        int near, far;
    };
    auto spans = [count](const int* values) {
        std::vector<Span> out(size_t(count) * 32);
        for (uint32_t e = 0; e < count; ++e)
            for (int cell = 0; cell < 32; ++cell) {
                const int low = cell * 8, high = low + 7, v = values[e];
                const int near = v < low ? low - v : v > high ? v - high : 0;
                const int far = std::max(std::abs(v - low), std::abs(v - high));
                out[size_t(e) * 32 + cell] = {near * near, far * far};
            }
        return out;
    };
    const std::vector<Span> r = spans(red_), g = spans(green_), b = spans(blue_);
    cellStart_.resize(32768 + 1);
    candidates_.reserve(32768 * 4);
    std::vector<int> near(count);
    for (uint32_t cell = 0; cell < 32768; ++cell) {
        const uint32_t cr = cell >> 10, cg = (cell >> 5) & 31, cb = cell & 31;
        // An entry can be nearest to some colour of the cell only if its nearest distance to the
        // cell is within the smallest farthest distance of any entry.
        int bound = 1 << 30;
        for (uint32_t e = 0; e < count; ++e) {
            const Span& sr = r[size_t(e) * 32 + cr];
            const Span& sg = g[size_t(e) * 32 + cg];
            const Span& sb = b[size_t(e) * 32 + cb];
            near[e] = sr.near + sg.near + sb.near;
            bound = std::min(bound, sr.far + sg.far + sb.far);
        }
        cellStart_[cell] = uint32_t(candidates_.size());
        for (uint32_t e = 0; e < count; ++e)
            if (near[e] <= bound) candidates_.push_back(uint8_t(e));
    }
    cellStart_[32768] = uint32_t(candidates_.size());
}

}  // namespace kit::detail
