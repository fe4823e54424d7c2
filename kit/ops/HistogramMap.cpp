// Tone mappings built from the histogram: stretch, equalize, normalize, log and root.
#include <algorithm>
#include <cmath>

#include "kit/ops/Histogram.h"
#include "kit/ops/PixelMap.h"

namespace kit {

namespace {

using Table = std::array<uint8_t, 256>;

// The levels left after cutting `cut` of the total at each end.
void cutEnds(const uint64_t* counts, double cut, int& low, int& high) {
    uint64_t total = 0;
    for (int i = 0; i < 256; ++i) total += counts[i];
    const double limit = cut * double(total);
    uint64_t sum = 0;
    for (low = 0; low < 255; ++low)
        if (double(sum += counts[low]) > limit) break;
    sum = 0;
    for (high = 255; high > 0; --high)
        if (double(sum += counts[high]) > limit) break;
}

// Linear table taking low to 0 and high to 255; the identity when there is nothing to stretch.
Table stretchTable(int low, int high) {
    Table t;
    for (int i = 0; i < 256; ++i) {
        if (high <= low)
            t[i] = uint8_t(i);
        else
            t[i] = uint8_t(std::clamp(std::lround((i - low) * 255.0 / (high - low)), 0L, 255L));
    }
    return t;
}

Table tableOf(double (*curve)(int)) {
    Table t;
    for (int i = 0; i < 256; ++i) t[i] = uint8_t(std::clamp(std::lround(curve(i)), 0L, 255L));
    return t;
}

// Standard normal cumulative distribution.
double normalBelow(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

}  // namespace

bool histogramStretch(Image& image, int method, double cut) {
    constexpr const char* op = "HistogramStretch";
    if (!detail::requireImage(image, op)) return false;
    if (method < 0 || method > 2) return image.fail("HistogramStretch: wrong method");
    if (!(cut > 0)) cut = 0;  // also NaN
    cut = std::min(cut, 0.5);
    if (method == 0) {
        // Lightness: every channel moves by the change of the pixel's lightness, which keeps
        // the colour differences (U and V) as they are.
        uint64_t grey[256];
        if (!detail::countGreyLevels(image, grey)) return detail::failStopped(image, op);
        int low, high;
        cutEnds(grey, cut, low, high);
        const Table table = stretchTable(low, high);
        return detail::mapColours(image, op, [&table](kit::Rgb c) {
            const int shift = table[greyLevel(c)] - greyLevel(c);
            const auto move = [shift](int v) { return uint8_t(std::clamp(v + shift, 0, 255)); };
            return kit::rgb(move(c.red), move(c.green), move(c.blue));
        });
    }
    Histogram h;
    if (!histogram(image, h)) return false;
    uint64_t counts[3][256];
    for (int i = 0; i < 256; ++i) {
        counts[0][i] = h.blue[i];
        counts[1][i] = h.green[i];
        counts[2][i] = h.red[i];
    }
    detail::ChannelTables tables;
    if (method == 2) {
        for (int c = 0; c < 3; ++c) {
            int low, high;
            cutEnds(counts[c], cut, low, high);
            tables[c] = stretchTable(low, high);
        }
    } else {
        uint64_t combined[256];
        for (int i = 0; i < 256; ++i) combined[i] = counts[0][i] + counts[1][i] + counts[2][i];
        int low, high;
        cutEnds(combined, cut, low, high);
        tables = detail::sameTableForAll(stretchTable(low, high));
    }
    return detail::mapChannels(image, op, tables);
}

bool histogramEqualize(Image& image) {
    constexpr const char* op = "HistogramEqualize";
    uint64_t grey[256];
    if (!detail::requireImage(image, op)) return false;
    if (!detail::countGreyLevels(image, grey)) return detail::failStopped(image, op);
    uint64_t total = 0, first = 0;
    for (int i = 0; i < 256; ++i) total += grey[i];
    for (int i = 0; i < 256 && first == 0; ++i) first = grey[i];
    Table t;
    uint64_t below = 0;
    for (int i = 0; i < 256; ++i) {
        below += grey[i];
        // (cumulative - first bin) / (total - first bin): the darkest level present goes to 0.
        t[i] = total > first ? uint8_t(std::lround(double(below > first ? below - first : 0) * 255.0 / double(total - first)))
                             : uint8_t(i);
    }
    return detail::mapChannels(image, op, detail::sameTableForAll(t));
}

bool histogramNormalize(Image& image) {
    constexpr const char* op = "HistogramNormalize";
    uint64_t grey[256];
    if (!detail::requireImage(image, op)) return false;
    if (!detail::countGreyLevels(image, grey)) return detail::failStopped(image, op);
    uint64_t total = 0;
    for (int i = 0; i < 256; ++i) total += grey[i];
    if (total == 0) return true;
    // Where each output level's share of a normal distribution ends (mean 127.5, sigma 42.5).
    double upTo[256];
    for (int k = 0; k < 256; ++k) upTo[k] = normalBelow((k + 0.5 - 127.5) / 42.5);
    Table t;
    uint64_t below = 0;
    int k = 0;
    for (int i = 0; i < 256; ++i) {
        // The middle of this level's share of the pixels.
        const double position = (double(below) + double(grey[i]) / 2) / double(total);
        below += grey[i];
        while (k < 255 && upTo[k] < position) ++k;
        t[i] = uint8_t(k);
    }
    return detail::mapChannels(image, op, detail::sameTableForAll(t));
}

bool histogramLog(Image& image) {
    return detail::mapChannels(image, "HistogramLog", detail::sameTableForAll(tableOf([](int i) {
                                   return 255.0 * std::log1p(double(i)) / std::log(256.0);
                               })));
}

bool histogramRoot(Image& image) {
    return detail::mapChannels(image, "HistogramRoot",
                               detail::sameTableForAll(tableOf([](int i) { return std::sqrt(255.0 * i); })));
}

}  // namespace kit
