// Finds the nearest palette entry quickly: colour space is cut into 32x32x32 cells and each
// cell keeps the few entries that can be nearest to some colour inside it, closest to the cell
// first, so a search can stop as soon as no further entry can be nearer. Exact: gives the same
// entry as a full search (the lowest index among equally near ones).
#pragma once

#include <cstdint>
#include <vector>

#include "kit/ImageInfo.h"

namespace kit::detail {

class PaletteMatcher {
public:
    PaletteMatcher(const Rgb* palette, uint32_t count);

    uint8_t nearest(int red, int green, int blue) const {
        const uint32_t cr = uint32_t(red) >> 3, cg = uint32_t(green) >> 3, cb = uint32_t(blue) >> 3;
        const uint32_t cell = cr << 10 | cg << 5 | cb;
        const uint8_t* c = candidates_.data() + cellStart_[cell];
        const uint8_t* end = candidates_.data() + cellStart_[cell + 1];
        uint8_t best = *c;
        int bestDistance = distance(best, red, green, blue);
        for (++c; c < end; ++c) {
            const uint8_t e = *c;
            // Candidates come by their nearest distance to the cell: none further on can beat this.
            if (axisNear_[0][e][cr] + axisNear_[1][e][cg] + axisNear_[2][e][cb] > bestDistance) break;
            const int d = distance(e, red, green, blue);
            if (d < bestDistance || (d == bestDistance && e < best)) {
                bestDistance = d;
                best = e;
            }
        }
        return best;
    }

private:
    int distance(uint8_t entry, int red, int green, int blue) const {
        const int dr = red_[entry] - red, dg = green_[entry] - green, db = blue_[entry] - blue;
        return dr * dr + dg * dg + db * db;
    }

    int red_[256] = {}, green_[256] = {}, blue_[256] = {};
    // Squared distance from an entry's red, green or blue to the nearest level of a cell's span.
    uint16_t axisNear_[3][256][32] = {};
    std::vector<uint32_t> cellStart_;
    std::vector<uint8_t> candidates_;
};

}  // namespace kit::detail
