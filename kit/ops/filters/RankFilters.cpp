// Rank filters over a square window: median, minimum (erode), maximum (dilate) and the
// non-linear edge (maximum - minimum).
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "kit/ops/filters/FilterFrame.h"
#include "kit/ops/filters/Filters.h"
#include "kit/ops/filters/RowKernels.h"

namespace kit {
namespace {

// Replaces each sample by a rank statistic of the square window around it, with every channel
// handled on its own. The public functions check image and size first, then pass runFilter a
// callback that fills the result rows first..last from the source rows. Minimum, maximum and edge
// share one path that reduces the window by columns and then along the row. The median uses an
// exchange network for size 3 and a sliding histogram for the other sizes. Working buffers are
// local to each callback, so calls share no scratch state.
bool checkSize(Image& image, int size, const char* op) {
    if (!image.isValid()) return image.fail((std::string(op) + ": invalid image").c_str());
    if (size < 2 || size > 15) return image.fail((std::string(op) + ": kernel size must be 2 to 15").c_str());
    return true;
}

// Window offsets: -(k-1)/2 .. k/2.
int lowOffset(int size) { return -(size - 1) / 2; }

// The minimum and maximum of each channel over the window, for one result row.
struct Extremes {
    std::vector<uint8_t> columnMin, columnMax;  // vertical pass, padded by the window
    // low and high are the finished rows, without padding; line holds the padded source row being
    // merged.
    std::vector<uint8_t> low, high, line;

    // Splitting the square into a vertical and a horizontal pass takes about 2 × size steps per
    // sample instead of size × size. Only the wanted one of low and high is valid afterwards.
    void compute(const filters::FilterRows& rows, uint32_t y, int size, bool wantLow, bool wantHigh) {
        const uint32_t ch = uint32_t(rows.channels), n = rows.lineBytes();
        const int lo = lowOffset(size);
        // Even sizes reach one pixel further right than left: size 4 gives lo = -1, left = 1 and
        // right = 2.
        const uint32_t left = uint32_t(-lo), right = uint32_t(size - 1 + lo);
        const size_t paddedBytes = size_t(rows.width + left + right) * ch;
        columnMin.resize(paddedBytes);
        line.resize(paddedBytes);
        low.resize(n);
        high.resize(n);
        // The first window row seeds both extremes, so the loop below starts at lo + 1. The row
        // number is signed because y - j can drop below zero.
        filters::padRow(rows.in(int64_t(y) - lo), rows.width, rows.channels, left, right, columnMin.data());
        columnMax = columnMin;
        for (int j = lo + 1; j < lo + size; ++j) {
            filters::padRow(rows.in(int64_t(y) - j), rows.width, rows.channels, left, right, line.data());
            if (wantLow) filters::minInto(columnMin.data(), line.data(), paddedBytes);
            if (wantHigh) filters::maxInto(columnMax.data(), line.data(), paddedBytes);
        }
        // Padding shifts the row by `left` pixels, so padded pixels x to x + size - 1 are exactly
        // the window of result pixel x.
        if (wantLow) {
            std::copy_n(columnMin.begin(), n, low.begin());
            for (int i = 1; i < size; ++i) filters::minInto(low.data(), columnMin.data() + size_t(i) * ch, n);
        }
        if (wantHigh) {
            std::copy_n(columnMax.begin(), n, high.begin());
            for (int i = 1; i < size; ++i) filters::maxInto(high.data(), columnMax.data() + size_t(i) * ch, n);
        }
    }
};

enum class Rank { Low, High, Edge };

bool extremeFilter(Image& image, int size, Rank rank, const char* op) {
    if (!checkSize(image, size, op)) return false;
    return filters::runFilter(image, op, uint64_t(image.width()) * 3 * size * 2,
                              [&](const filters::FilterRows& rows, uint32_t first, uint32_t last) {
                                  // Declared outside the row loop so that its buffers are reused
                                  // from row to row.
                                  Extremes window;
                                  for (uint32_t y = first; y < last; ++y) {
                                      window.compute(rows, y, size, rank != Rank::High, rank != Rank::Low);
                                      uint8_t* out = rows.out(y);
                                      const uint32_t n = rows.lineBytes();
                                      // The edge result is inverted: a flat window gives 255, and
                                      // one spanning 40 to 200 gives 255 - 160 = 95.
                                      if (rank == Rank::Low) std::copy_n(window.low.begin(), n, out);
                                      else if (rank == Rank::High) std::copy_n(window.high.begin(), n, out);
                                      else
                                          for (uint32_t x = 0; x < n; ++x)
                                              out[x] = uint8_t(255 - (window.high[x] - window.low[x]));
                                  }
                              });
}

// 3 × 3 median by a fixed exchange network over whole rows.
void median3Band(const filters::FilterRows& rows, uint32_t first, uint32_t last) {
    const uint32_t ch = uint32_t(rows.channels), n = rows.lineBytes();
    // One allocation holds three rows, each with a spare pixel at both ends, because median3Row
    // reads up to 2 × ch bytes past x.
    std::vector<uint8_t> lines(size_t(n + 2 * ch) * 3);
    uint8_t* l[3];
    for (int j = 0; j < 3; ++j) l[j] = lines.data() + size_t(j) * (n + 2 * ch);
    for (uint32_t y = first; y < last; ++y) {
        for (int j = 0; j < 3; ++j) filters::padRow(rows.in(int64_t(y) + 1 - j), rows.width, rows.channels, 1, 1, l[j]);
        filters::median3Row(rows.out(y), l[0], l[1], l[2], ch, n);
    }
}

// Larger medians: a histogram per channel slides along the row.
void medianBand(const filters::FilterRows& rows, int size, uint32_t first, uint32_t last) {
    const int ch = rows.channels;
    const int lo = lowOffset(size), hi = lo + size - 1;
    // Counted from zero: 12 of 25 for size 5. Even sizes take the upper of the two middle values,
    // such as index 8 of 16 for size 4.
    const int rank = size * size / 2;  // the middle of the sorted window
    std::vector<const uint8_t*> windowRows(static_cast<size_t>(size));
    for (uint32_t y = first; y < last; ++y) {
        for (int j = 0; j < size; ++j) windowRows[size_t(j)] = rows.in(int64_t(y) - (lo + j));
        uint8_t* out = rows.out(y);
        for (int c = 0; c < ch; ++c) {
            std::array<uint32_t, 256> histogram{};
            // Clamping x repeats the edge pixels, so the window always holds size × size samples.
            auto at = [&](const uint8_t* row, int x) {
                return row[size_t(std::clamp(x, 0, int(rows.width) - 1)) * ch + c];
            };
            for (const uint8_t* row : windowRows)
                for (int x = lo; x <= hi; ++x) ++histogram[at(row, x)];
            for (int x = 0; x < int(rows.width); ++x) {
                // Drops the column that left and adds the one that entered. Both go through the
                // same clamp as the initial fill, so no count falls below zero and the total stays
                // the same.
                if (x > 0)
                    for (const uint8_t* row : windowRows) {
                        --histogram[at(row, x - 1 + lo)];
                        ++histogram[at(row, x + hi)];
                    }
                // Stops at the first level whose running count exceeds rank. For 10, 10, 20, 30
                // with rank 2, the count is 2 at level 10 and 3 at 20, so the result is 20. The
                // total exceeds rank, so level never passes 255.
                int seen = 0, level = 0;
                while ((seen += int(histogram[size_t(level)])) <= rank) ++level;
                out[size_t(x) * ch + c] = uint8_t(level);
            }
        }
    }
}

}  // namespace

bool erode(Image& image, int size) { return extremeFilter(image, size, Rank::Low, "Erode"); }
bool dilate(Image& image, int size) { return extremeFilter(image, size, Rank::High, "Dilate"); }
bool edgeNonLinear(Image& image, int size) { return extremeFilter(image, size, Rank::Edge, "EdgeNonLinear"); }

bool medianFilter(Image& image, int size) {
    if (!checkSize(image, size, "Median")) return false;
    return filters::runFilter(image, "Median", uint64_t(image.width()) * 3 * size * 4,
                              [&](const filters::FilterRows& rows, uint32_t first, uint32_t last) {
                                  // Size 2 also takes the histogram path, as the network is fixed
                                  // to nine samples.
                                  if (size == 3) median3Band(rows, first, last);
                                  else medianBand(rows, size, first, last);
                              });
}

}  // namespace kit
