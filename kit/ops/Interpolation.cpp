/*
 * Turns an interpolation code into a kernel and a kernel into weight tables for resampling.
 * fractionTable samples a kernel at fixed sub-pixel steps, for positions that vary freely.
 * axisWeights and boxWeights instead compute weights per output position along one axis, and both
 * go through layOut, which trims, pads and quantizes them to integers. Source positions may lie
 * outside the image; layOut reports how far as padding, which the user of the weights has to
 * provide.
 */
#include "kit/ops/Interpolation.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>

#include "kit/ops/Geometry.h"

namespace kit::geometry {

namespace {

// The half-open range lets exactly one of two equally near pixels count, so the weights of
// neighbouring pixels add up to 1 at a halfway point too.
double nearestWeight(double x) { return (x >= -0.5 && x < 0.5) ? 1.0 : 0.0; }

double triangle(double x) {
    x = std::fabs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}

// The Mitchell-Netravali family of cubics, B and C given in sixths: (B, C) = (1, 0) is the
// B-spline, (0, 1/2) Catmull-Rom and (1/3, 1/3) Mitchell's own choice.
template <int B6, int C6>
double cubic(double x) {
    // At distances 0 and 1 the B-spline weighs 4/6 and 1/6, so it smooths even on a pixel's own
    // position; Catmull-Rom gives 1 and 0 there and keeps the pixel.
    constexpr double B = B6 / 6.0, C = C6 / 6.0;
    x = std::fabs(x);
    if (x < 1.0) return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
    if (x < 2.0)
        return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6;
    return 0.0;
}

double sinc(double x) {
    if (x == 0.0) return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double lanczos3(double x) { return std::fabs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0; }

double hermite(double x) {
    x = std::fabs(x);
    return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
}

// The first number is the distance beyond which the function is zero. Tap counts and windows are
// derived from it, so too small a value would cut off part of the kernel.
const Kernel kNearest{0.5, nearestWeight};
const Kernel kBilinear{1.0, triangle};
const Kernel kBSpline{2.0, cubic<6, 0>};
const Kernel kCatmullRom{2.0, cubic<0, 3>};
const Kernel kMitchell{2.0, cubic<2, 2>};
const Kernel kLanczos{3.0, lanczos3};
const Kernel kHermite{1.0, hermite};

// Turns real weights into integers summing exactly to 1 << kWeightBits; rounding the running
// sum keeps the error of a long row of tiny weights from adding up.
void quantize(const std::vector<double>& real, int16_t* out) {
    double sum = 0;
    for (double w : real) sum += w;
    const double scale = double(1 << kWeightBits) / sum;
    double running = 0;
    long previous = 0;
    for (size_t i = 0; i < real.size(); ++i) {
        running += real[i] * scale;
        const long now = i + 1 == real.size() ? (1L << kWeightBits) : std::lround(running);
        out[i] = static_cast<int16_t>(now - previous);
        previous = now;
    }
}

// Weights of one output position: fills `w` (source positions first, first + 1, ...) and
// returns first.
using WeightFn = std::function<int64_t(uint32_t o, std::vector<double>& w)>;

// Lays out the weights of every output position with one tap count, dropping zero weights at
// both ends; shorter lists get zero weights at their end. Two passes so that no per-position
// lists are kept.
AxisWeights layOut(uint32_t inSize, uint32_t outSize, const WeightFn& weightsOf) {
    AxisWeights axis;
    std::vector<double> w;
    // At least one weight is kept, even if all are zero, and `first` moves up by the number
    // dropped in front so that it still names the source position of the first weight kept.
    auto trimmed = [&](uint32_t o, int64_t& first) {
        first = weightsOf(o, w);
        size_t lo = 0, hi = w.size();
        while (hi > lo + 1 && w[hi - 1] == 0.0) --hi;
        while (lo + 1 < hi && w[lo] == 0.0) ++lo;
        first += int64_t(lo);
        return std::pair<size_t, size_t>(lo, hi);
    };
    int64_t first = 0;
    for (uint32_t o = 0; o < outSize; ++o) {
        const auto [lo, hi] = trimmed(o, first);
        axis.taps = std::max(axis.taps, int(hi - lo));
    }
    axis.first.resize(outSize);
    axis.weights.assign(size_t(outSize) * size_t(axis.taps), 0);
    std::vector<double> padded(size_t(axis.taps));
    int64_t lowest = 0, highest = inSize;
    for (uint32_t o = 0; o < outSize; ++o) {
        const auto [lo, hi] = trimmed(o, first);
        std::fill(padded.begin(), padded.end(), 0.0);
        std::copy(w.begin() + long(lo), w.begin() + long(hi), padded.begin());
        quantize(padded, &axis.weights[size_t(o) * size_t(axis.taps)]);
        axis.first[o] = static_cast<int32_t>(first);
        // The full tap count enters the range, padding zeros included, because a loop over all
        // taps reads those pixels too. Starting from 0 and inSize keeps both paddings from going
        // negative.
        lowest = std::min(lowest, first);
        highest = std::max(highest, first + axis.taps);
    }
    axis.padBefore = static_cast<int32_t>(-lowest);
    axis.padAfter = static_cast<int32_t>(highest - inSize);
    return axis;
}

}  // namespace

const Kernel* kernelFor(int interpolation) {
    switch (interpolation) {
        case kInterpolateNearest: return &kNearest;
        case kInterpolateBilinear: return &kBilinear;
        case kInterpolateBSpline: return &kBSpline;
        case kInterpolateBicubic: return &kCatmullRom;
        case kInterpolateSoftBicubic: return &kMitchell;
        case kInterpolateLanczos: return &kLanczos;
        case kInterpolateHermite: return &kHermite;
        default: return nullptr;
    }
}

bool isOverflowCode(int overflow) { return overflow >= kOverflowBackground && overflow <= kOverflowMirror; }

bool checkCodes(Image& image, const char* op, int interpolation, int overflow) {
    if (!kernelFor(interpolation)) return image.fail((std::string(op) + ": unknown interpolation method").c_str());
    if (!isOverflowCode(overflow)) return image.fail((std::string(op) + ": unknown overflow method").c_str());
    return true;
}

FractionTable fractionTable(const Kernel& kernel) {
    FractionTable table;
    // The count is even, with `before` taps left of the base pixel: support 2 gives 4 taps at
    // offsets -1, 0, 1 and 2. The minimum of 2 covers both neighbours of a fraction.
    table.taps = std::max(2, 2 * int(std::ceil(kernel.support)));
    table.weights.resize(size_t(kFractionSteps) * table.taps);
    const int before = table.taps / 2 - 1;
    for (int f = 0; f < kFractionSteps; ++f) {
        const double fraction = double(f) / kFractionSteps;
        float* w = table.weights.data() + size_t(f) * table.taps;
        double sum = 0;
        // Sampled kernels need not sum to 1, as with Lanczos, so each row is divided by its sum to
        // keep flat areas at their level.
        for (int i = 0; i < table.taps; ++i) sum += kernel.weight(double(i - before) - fraction);
        for (int i = 0; i < table.taps; ++i)
            w[i] = static_cast<float>(kernel.weight(double(i - before) - fraction) / (sum != 0.0 ? sum : 1.0));
    }
    return table;
}

AxisWeights axisWeights(uint32_t inSize, uint32_t outSize, const Kernel& kernel, AxisMapping mapping, bool widen) {
    const double scale = double(inSize) / outSize;
    // When shrinking, the kernel is stretched to cover all the source pixels that fall to one
    // output pixel. From 100 to 25 the scale is 4, so the bilinear support becomes 4 and the
    // window 9. When enlarging, the kernel keeps its own width.
    const double stretch = widen ? std::max(1.0, scale) : 1.0;
    const double support = kernel.support * stretch;
    const int window = int(std::ceil(2 * support)) + 1;
    return layOut(inSize, outSize, [&](uint32_t o, std::vector<double>& w) {
        // Centres lines up pixel middles: at scale 4, output 0 lies at 0.5 * 4 - 0.5 = 1.5,
        // between source pixels 1 and 2. The other mapping puts it on source pixel 0.
        const double centre = mapping == AxisMapping::Centres ? (o + 0.5) * scale - 0.5 : o * scale;
        const int64_t first = int64_t(std::floor(centre - support)) + 1;
        w.assign(size_t(window), 0.0);
        double sum = 0;
        for (int i = 0; i < window; ++i) sum += (w[size_t(i)] = kernel.weight((double(first + i) - centre) / stretch));
        // This also keeps quantize from dividing by zero. The nearest kernel at centre 1.5 starts
        // its window at 2, where distance 0.5 weighs 0, so pixel 2 is taken here.
        if (sum == 0.0)  // a window that misses every tap: take the nearest pixel
            w[size_t(std::clamp<int64_t>(std::llround(centre) - first, 0, window - 1))] = 1.0;
        return first;
    });
}

AxisWeights boxWeights(uint32_t inSize, uint32_t outSize) {
    const double scale = double(inSize) / outSize;
    return layOut(inSize, outSize, [&](uint32_t o, std::vector<double>& w) {
        // Each weight is the length of a source pixel covered by the output pixel's span. From 10
        // to 4 pixels, output 1 spans 2.5 to 5 and gets 0.5, 1 and 1 from pixels 2, 3 and 4.
        const double lo = o * scale, hi = (o + 1) * scale;
        const int64_t first = int64_t(std::floor(lo));
        const int64_t last = std::max(first, int64_t(std::ceil(hi)) - 1);
        w.clear();
        for (int64_t i = first; i <= last; ++i)
            w.push_back(std::max(0.0, std::min(hi, double(i + 1)) - std::max(lo, double(i))));
        // Should rounding leave a span without any length, the first pixel takes all the weight,
        // so that quantize has a sum to divide by.
        if (std::all_of(w.begin(), w.end(), [](double v) { return v == 0.0; })) w[0] = 1.0;
        return first;
    });
}

}  // namespace kit::geometry
