// The histogram panel's arithmetic: where a count is plotted and where the grid lines go,
// for a plot whose client area ends at `bottom` (its top is 0). No window code here.
#pragma once

#include <cstdint>
#include <vector>

namespace ravlo {

inline constexpr int kHistogramLeft = 10;  // x of count 0; count i is at kHistogramLeft + i
inline constexpr int kHistogramGridColumns[] = {41, 73, 105, 137, 169, 201, 233};

// The y of a count: from the base line bottom - 10 up by lg(v + 1) * A / lg(M + 1) on the
// log scale or v * (A / M) on the linear one, A = height - 50, truncated. M is the largest count.
int histogramY(uint32_t count, uint32_t largest, int bottom, int height, bool logScale);
// The rows of the horizontal grid lines: bottom - s - 9 for s = 0, d, 2d, ... below bottom - 40,
// d = (bottom - 40) / 10; none when d is 0.
std::vector<int> histogramGridRows(int bottom);

}  // namespace ravlo
