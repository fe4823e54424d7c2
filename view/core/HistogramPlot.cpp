/*
 * Turns histogram counts and panel sizes into pixel rows.
 */
#include "view/core/HistogramPlot.h"

#include <cmath>

namespace ravlo {

int histogramY(uint32_t count, uint32_t largest, int bottom, int height, bool logScale) {
    const int base = bottom - 10;
    const int available = height - 50;
    if (largest == 0) return base;
    // Adding 1 keeps the logarithm defined for a count of 0, which then lands on the base line.
    // With bottom and height 200 and largest 99, a count of 9 gives 190 - 1 * 150 / 2 = 115.
    if (logScale)
        return int(base - std::log10(double(count) + 1) * available / std::log10(double(largest) + 1));
    const float factor = float(available) / float(largest);  // the product is a float too
    return int(float(base) - float(count) * factor);
}

std::vector<int> histogramGridRows(int bottom) {
    std::vector<int> rows;
    const int step = (bottom - 40) / 10;
    if (step <= 0) return rows;
    for (int s = 0; s < bottom - 40; s += step) rows.push_back(bottom - s - 9);
    return rows;
}

}  // namespace ravlo
