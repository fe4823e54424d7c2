/*
 * Precomputes what nearest() reads. Squared distances from each entry to the 32 spans of each axis
 * come first; summed over three axes they bound the distance to a whole cell. The candidates of
 * all cells then go into one flat array, with cellStart_ marking where each cell's run begins.
 */
#include "kit/ops/PaletteMatch.h"

#include <algorithm>
#include <cstdlib>

namespace kit::detail {

PaletteMatcher::PaletteMatcher(const Rgb* palette, uint32_t count) {
    // At least one entry, so that no cell's run is empty: nearest() reads the first candidate
    // unchecked.
    count = std::clamp<uint32_t>(count, 1, 256);
    for (uint32_t i = 0; i < count; ++i) {
        const Rgb c = palette ? palette[i] : Rgb{};
        red_[i] = c.red;
        green_[i] = c.green;
        blue_[i] = c.blue;
    }
    const int* values[3] = {red_, green_, blue_};
    // Farthest squared distance along one axis from each entry to each cell span.
    std::vector<int> axisFar(size_t(3) * count * 32);
    for (int axis = 0; axis < 3; ++axis)
        for (uint32_t e = 0; e < count; ++e)
            for (int cell = 0; cell < 32; ++cell) {
                // Cell 3 spans 24 to 31: a value of 40 is 9 from its near end and 16 from its far
                // end, giving 81 and 256. The largest near distance is 248, whose square 61504
                // still fits 16 bits.
                const int low = cell * 8, high = low + 7, v = values[axis][e];
                const int near = v < low ? low - v : v > high ? v - high : 0;
                const int far = std::max(std::abs(v - low), std::abs(v - high));
                axisNear_[axis][e][cell] = uint16_t(near * near);
                axisFar[(size_t(axis) * count + e) * 32 + cell] = far * far;
            }
    const int* farRed = axisFar.data();
    const int* farGreen = farRed + size_t(count) * 32;
    const int* farBlue = farGreen + size_t(count) * 32;
    cellStart_.resize(32768 + 1);
    candidates_.reserve(32768 * 8);
    struct Candidate {
        int near;
        uint8_t entry;
    };
    std::vector<Candidate> list;
    list.reserve(count);
    for (uint32_t cell = 0; cell < 32768; ++cell) {
        const uint32_t cr = cell >> 10, cg = (cell >> 5) & 31, cb = cell & 31;
        // An entry can be nearest to some colour of the cell only if its nearest distance to the
        // cell is within the smallest farthest distance of any entry.
        int bound = 1 << 30;
        for (uint32_t e = 0; e < count; ++e)
            bound = std::min(bound, farRed[e * 32 + cr] + farGreen[e * 32 + cg] + farBlue[e * 32 + cb]);
        list.clear();
        for (uint32_t e = 0; e < count; ++e) {
            const int near = axisNear_[0][e][cr] + axisNear_[1][e][cg] + axisNear_[2][e][cb];
            if (near <= bound) list.push_back({near, uint8_t(e)});
        }
        // nearest() stops at the first candidate whose cell distance is too large, which is right
        // only in this order.
        std::sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
            return a.near != b.near ? a.near < b.near : a.entry < b.entry;
        });
        cellStart_[cell] = uint32_t(candidates_.size());
        for (const Candidate& c : list) candidates_.push_back(c.entry);
    }
    // One extra start, so that the last cell has an end too.
    cellStart_[32768] = uint32_t(candidates_.size());
}

}  // namespace kit::detail
