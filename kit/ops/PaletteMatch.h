// Finds the nearest palette entry quickly: colour space is cut into 32x32x32 cells and each
// cell keeps the few entries that can be nearest to some colour inside it. Exact: gives the
// same entry as a full search (the lowest index among equally near ones).
#pragma once

#include <cstdint>
#include <vector>

#include "kit/ImageInfo.h"

namespace kit::detail {

class PaletteMatcher {
public:
    PaletteMatcher(const Rgb* palette, uint32_t count);

    uint8_t nearest(int red, int green, int blue) const {
        const uint32_t cell = uint32_t(red >> 3) << 10 | uint32_t(green >> 3) << 5 | uint32_t(blue >> 3);
        const uint8_t* c = candidates_.data() + cellStart_[cell];
        const uint8_t* end = candidates_.data() + cellStart_[cell + 1];
        uint8_t best = *c;
        int bestDistance = distance(best, red, green, blue);
        for (++c; c < end; ++c) {
            const int d = distance(*c, red, green, blue);
            if (d < bestDistance) {
                bestDistance = d;
                best = *c;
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
    std::vector<uint32_t> cellStart_;
    std::vector<uint8_t> candidates_;
};

}  // namespace kit::detail
