/*
 * Resamples an image with one weight table per axis, building each output row in two passes. The
 * vertical pass sums weighted source rows into a 32-bit accumulator and rounds it to a 16-bit
 * middle row; the margins of that row are then filled, and the horizontal pass turns it into
 * output bytes. Colours and alpha take the same path as separate plane jobs. Each band of output
 * rows has its own scratch buffers and writes only its own rows, so bands need no locking. The
 * source image is replaced only after all bands have finished.
 */
#include "kit/ops/Separable.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kit/ops/Geometry.h"
#include "kit/ops/Parallel.h"

namespace kit::geometry {

namespace {

// The vertical pass keeps kExtraBits more than 8 bits per channel for the horizontal pass.
constexpr int kExtraBits = 6;
// With weights that sum to 1 << kWeightBits, the middle row holds 64 times the channel value: 255
// becomes 16320, which leaves room in an int16_t for overshoot on both sides.
constexpr int kVerticalShift = kWeightBits - kExtraBits;
// Takes off the weight scale of the second pass and the extra bits of the first together, so 16320
// comes back as 255.
constexpr int kHorizontalShift = kWeightBits + kExtraBits;

// One plane to resample: pixels (through the colour source) or alpha.
struct PlaneJob {
    const uint8_t* bits;
    size_t stride;
    int channels;
    bool direct;                      // rows are read as stored
    uint32_t bpp;                     // storage depth when not direct
    const uint8_t* lut;               // palette look-up when not direct
    const uint8_t* fillRow;           // a row of the fill value (width pixels)
    uint8_t* out;
    size_t outStride;
};

// Expands a stored indexed row into channel bytes through the palette look-up.
template <int Bpp>
void expandRow(const uint8_t* row, uint32_t width, int channels, const uint8_t* lut, uint8_t* out) {
    // The look-up has three bytes per palette entry here and a single byte per entry in the other
    // branch.
    if (channels == 3) {
        for (uint32_t x = 0; x < width; ++x) std::memcpy(out + 3 * x, lut + 3 * indexAt<Bpp>(row, x), 3);
    } else {
        for (uint32_t x = 0; x < width; ++x) out[x] = lut[indexAt<Bpp>(row, x)];
    }
}

// Sums the channel values of `taps` pixels starting at `in` with weights `w`.
template <int C, int N>
inline void horizontalPixel(const int16_t* in, const int16_t* w, int taps, uint8_t* out) {
    // A non-zero N fixes the loop length at compile time; N = 0 falls back to the run-time tap
    // count.
    const int n = N ? N : taps;
    int32_t sum[C] = {};
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < C; ++c) sum[c] += int32_t(in[i * C + c]) * w[i];
    // Adding half the divisor rounds to nearest. Weights are signed, so a sum can land below 0 or
    // above 255 and must be clamped before it is narrowed to a byte.
    for (int c = 0; c < C; ++c)
        out[c] = static_cast<uint8_t>(std::clamp((sum[c] + (1 << (kHorizontalShift - 1))) >> kHorizontalShift, 0, 255));
}

template <int C, int N>
void horizontalRow(const int16_t* mid, const AxisWeights& columns, int32_t padBefore, uint8_t* out) {
    const int taps = columns.taps;
    const size_t count = columns.first.size();
    const int16_t* w = columns.weights.data();
    // first[x] may be as low as -padBefore; adding padBefore turns it into an index from the start
    // of the padded row. Weights lie in groups of `taps`, one group per output pixel.
    for (size_t x = 0; x < count; ++x, w += taps)
        horizontalPixel<C, N>(mid + size_t(columns.first[x] + padBefore) * C, w, taps, out + C * x);
}

template <int C>
void horizontalPass(const int16_t* mid, const AxisWeights& columns, int32_t padBefore, uint8_t* out) {
    // Each case must pass its own tap count as N, because horizontalPixel then ignores the
    // run-time value.
    switch (columns.taps) {
        case 2: horizontalRow<C, 2>(mid, columns, padBefore, out); break;
        case 4: horizontalRow<C, 4>(mid, columns, padBefore, out); break;
        case 6: horizontalRow<C, 6>(mid, columns, padBefore, out); break;
        case 8: horizontalRow<C, 8>(mid, columns, padBefore, out); break;
        default: horizontalRow<C, 0>(mid, columns, padBefore, out); break;
    }
}

// Scratch rows for one band. They are resized at the start of each run, so one object can do the
// colours and then the alpha, but it must not be shared between threads.
class Resampler {
public:
    Resampler(Image& image, const SeparableRequest& request) : image_(image), request_(request) {}

    // Output rows [first, last) of one plane.
    void run(const PlaneJob& job, uint32_t first, uint32_t last) {
        const AxisWeights& rows = *request_.rows;
        const AxisWeights& columns = *request_.columns;
        const uint32_t width = image_.width(), height = image_.height();
        const size_t span = size_t(width) * job.channels;
        const int32_t padBefore = columns.padBefore;
        accumulator_.resize(span);
        mid_.resize((size_t(padBefore) + width + size_t(columns.padAfter)) * job.channels);
        if (!job.direct) expanded_.resize(span);
        // Points at pixel 0 behind the left margin, so pixel x = -1 is still inside the buffer.
        int16_t* middle = mid_.data() + size_t(padBefore) * job.channels;
        for (uint32_t y = first; y < last; ++y) {
            const int16_t* w = rows.weights.data() + size_t(y) * rows.taps;
            // The first row with a non-zero weight overwrites the accumulator instead of adding to
            // it, which saves clearing it. This needs at least one non-zero weight per output row,
            // or the sums of the row before would remain.
            bool started = false;
            for (int k = 0; k < rows.taps; ++k) {
                if (w[k] == 0) continue;
                // The returned pointer may be the shared expansion buffer, which the next call
                // overwrites, so each row is added before another is fetched.
                addRow(sourceRow(job, int64_t(rows.first[y]) + k, width, height), w[k], started, span);
                started = true;
            }
            for (size_t i = 0; i < span; ++i)
                middle[i] = static_cast<int16_t>((accumulator_[i] + (1 << (kVerticalShift - 1))) >> kVerticalShift);
            // Has to run between the two passes: folded margins copy finished middle pixels, and
            // the horizontal taps read the margins.
            padMiddle(job, width, padBefore, columns.padAfter);
            uint8_t* out = job.out + size_t(y) * job.outStride;
            if (job.channels == 3) horizontalPass<3>(mid_.data(), columns, padBefore, out);
            else horizontalPass<1>(mid_.data(), columns, padBefore, out);
        }
    }

private:
    // Channel bytes of source row r (any r: the overflow rule decides beyond the edges).
    const uint8_t* sourceRow(const PlaneJob& job, int64_t r, uint32_t width, uint32_t height) {
        if (r < 0 || r >= int64_t(height)) {
            // The fill rules return before the fold, so only the other overflow rules map r back
            // to a row of the image.
            if (request_.overflow == kOverflowBackground || request_.overflow == kOverflowTransparent) return job.fillRow;
            r = foldCoordinate(r, height, request_.overflow);
        }
        const uint8_t* row = job.bits + size_t(r) * job.stride;
        if (job.direct) return row;
        switch (job.bpp) {
            case 8: expandRow<8>(row, width, job.channels, job.lut, expanded_.data()); break;
            case 4: expandRow<4>(row, width, job.channels, job.lut, expanded_.data()); break;
            default: expandRow<1>(row, width, job.channels, job.lut, expanded_.data()); break;
        }
        return expanded_.data();
    }

    // Adds a row times its weight to the accumulator (or starts it).
    void addRow(const uint8_t* row, int16_t weight, bool started, size_t span) {
        int32_t* acc = accumulator_.data();
        const int32_t w = weight;
        if (started)
            for (size_t i = 0; i < span; ++i) acc[i] += int32_t(row[i]) * w;
        else
            for (size_t i = 0; i < span; ++i) acc[i] = int32_t(row[i]) * w;
    }

    // Fills the margins of the middle row that the horizontal taps read beyond the edges.
    void padMiddle(const PlaneJob& job, uint32_t width, int32_t before, int32_t after) {
        const int c = job.channels;
        int16_t* middle = mid_.data() + size_t(before) * c;
        auto pad = [&](int64_t x) {
            int16_t* to = middle + x * c;
            if (request_.overflow == kOverflowBackground || request_.overflow == kOverflowTransparent) {
                // The fill skips the vertical pass, so it is raised to the middle row's scale
                // here: 200 becomes 12800.
                for (int k = 0; k < c; ++k) to[k] = int16_t(job.fillRow[k] << kExtraBits);
            } else {
                const int16_t* from = middle + foldCoordinate(x, width, request_.overflow) * c;
                std::copy(from, from + c, to);
            }
        };
        for (int64_t x = -before; x < 0; ++x) pad(x);
        for (int64_t x = width; x < int64_t(width) + after; ++x) pad(x);
    }

    Image& image_;
    const SeparableRequest& request_;
    std::vector<int32_t> accumulator_;
    std::vector<int16_t> mid_;
    std::vector<uint8_t> expanded_;
};

}  // namespace

bool resampleSeparable(Image& image, const SeparableRequest& request) {
    // Each table has one `first` entry per output pixel, so the tables alone set the new size.
    const uint32_t newWidth = uint32_t(request.columns->first.size());
    const uint32_t newHeight = uint32_t(request.rows->first.size());
    const ColourSource colours = colourSource(image);
    // Transparent overflow needs an alpha plane in the result even if the source has none, to hold
    // the fill's alpha beyond the edges.
    const bool alpha = image.hasAlpha() || request.overflow == kOverflowTransparent;
    Image result;
    if (!makeResult(image, result, newWidth, newHeight, colours.resultBpp, alpha)) return false;
    if (colours.resultBpp == 8) result.setGreyPalette();

    // Rows of the fill value for taps beyond the top and bottom edges.
    const uint32_t width = image.width();
    uint8_t fill[3];
    fillBytes(request.fill, colours.channels, fill);
    std::vector<uint8_t> fillRow(size_t(width) * colours.channels);
    // Repeats the channel bytes pixel by pixel, so the row can stand in for a source row that is
    // already expanded.
    for (size_t i = 0; i < fillRow.size(); ++i) fillRow[i] = fill[i % colours.channels];
    std::vector<uint8_t> alphaFillRow(alpha ? width : 0, request.fill.alpha);
    std::vector<uint8_t> opaqueRow(alpha && !image.hasAlpha() ? width : 0, 255);

    const PlaneJob pixels{image.bits(), image.rowBytes(), colours.channels, colours.direct, image.bpp(),
                          colours.lut, fillRow.data(), result.bits(), result.rowBytes()};
    PlaneJob alphaJob{image.alphaPlane(), width, 1, true, 8, nullptr, alphaFillRow.data(), result.alphaPlane(), newWidth};
    if (alpha && !image.hasAlpha()) {
        // Without an alpha plane every source pixel is opaque: read the row of 255s.
        alphaJob.bits = opaqueRow.data();
        // A stride of 0 makes every row number lead to the same 255s, so one row is enough for the
        // whole height.
        alphaJob.stride = 0;
    }
    // Work for one output row, source width times vertical taps plus new width times horizontal
    // taps: 1000 to 500 pixels with 3 channels and 4 taps each way gives 12000 + 6000 = 18000.
    const uint64_t cost = uint64_t(width) * colours.channels * request.rows->taps +
                          uint64_t(newWidth) * colours.channels * request.columns->taps;
    const bool finished = forEachRowBand(image, newHeight, cost, [&](uint32_t first, uint32_t last) {
        Resampler resampler(image, request);
        resampler.run(pixels, first, last);
        if (alpha) resampler.run(alphaJob, first, last);
    });
    if (!finished) return failStopped(image, request.op);
    if (newWidth == image.width() && newHeight == image.height() && !copySelection(image, result)) return false;
    handOver(image, result);
    return true;
}

}  // namespace kit::geometry
