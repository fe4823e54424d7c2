// Interpolation kernels of the geometry operations and the weight tables built from them:
// per sub-pixel position for warps (rotation, skew), per output row or column for resampling.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/Image.h"

namespace kit::geometry {

struct Kernel {
    double support;          // the kernel is zero at and beyond ±support
    double (*weight)(double);
};

// The kernel of an interpolation code, null for an unknown code.
const Kernel* kernelFor(int interpolation);
bool isOverflowCode(int overflow);
// False with "<op>: unknown interpolation method" or "<op>: unknown overflow method".
bool checkCodes(Image& image, const char* op, int interpolation, int overflow);

// Sub-pixel positions of the warp tables: 256 steps between two pixels.
inline constexpr int kFractionSteps = 256;

// Weights of `taps` neighbours for each sub-pixel position f: tap i sits at
// floor(s) - (taps/2 - 1) + i for a source point s, and the weights of one position sum to 1.
struct FractionTable {
    int taps = 0;
    std::vector<float> weights;  // kFractionSteps × taps
    const float* at(uint32_t fraction) const { return weights.data() + size_t(fraction) * taps; }
};
FractionTable fractionTable(const Kernel& kernel);

// Weight scale of the resampling tables: the weights of one output position sum to this.
inline constexpr int kWeightBits = 14;

// One axis of a separable resampling: output position o reads source positions
// first[o] .. first[o] + taps - 1 (which may lie outside [0, inSize): padBefore and padAfter
// tell how far) with weights[o·taps + i].
struct AxisWeights {
    int taps = 0;
    std::vector<int32_t> first;
    std::vector<int16_t> weights;
    int32_t padBefore = 0;
    int32_t padAfter = 0;
};

enum class AxisMapping {
    Centres,  // pixel centres line up: source = (o + 0.5)·in/out − 0.5
    Corners,  // pixel corners line up: source = o·in/out
};
// Weights of `kernel`, widened by the scale when shrinking if `widen`.
AxisWeights axisWeights(uint32_t inSize, uint32_t outSize, const Kernel& kernel, AxisMapping mapping, bool widen);
// Area averaging: each output position averages the source span it covers.
AxisWeights boxWeights(uint32_t inSize, uint32_t outSize);

}  // namespace kit::geometry
