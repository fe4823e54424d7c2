// Catalogue entries of the filters family: convolutions, blurs, rank filters, noise, edges,
// circle transforms and repair.
#include <array>
#include <vector>

#include "kit/catalogue/Entries.h"
#include "kit/catalogue/Families.h"
#include "kit/ops/filters/Filters.h"
#include "kit/ops/filters/KernelPresets.h"

namespace kit {
namespace {

using namespace entries;

// Adapts the filter functions to the catalogue and lists their entries. An adapter takes its
// values from OpArgs by position and hands io.image to one kit filter, whose result it returns, so
// these indices and the parameter order in addFilterOperations must stay in step. The fixed 3 x 3
// kernels share runPreset, which looks the numbers up by name, and the circle effects share one
// template. In the convolve positions kFirstCell has to remain last, because the cells are counted
// on from it.
enum ConvolveParam { kSize, kDivisor, kBias, kFirstCell };

// The cells typed after size, divisor and bias: 9 for a 3 × 3 kernel, 25 for 5 × 5.
bool runConvolve(OpIo& io, const OpArgs& a) {
    // The choice's code is the side length itself, 3 or 5, whereas the typed value is the position
    // 0 or 1.
    const int size = a.code(kSize);
    // Room for the larger kernel, zeroed. With size 3 only the first 9 cells are filled, and
    // anything typed for k10 or later is ignored.
    std::array<int, 25> cells{};
    // Cell i is argument 3 + i, so a 5 x 5 kernel reads up to argument 27. That needs a value for
    // each of the 28 parameters, typed or filled in from the start values.
    for (int i = 0; i < size * size; ++i) cells[size_t(i)] = a.integer(kFirstCell + size_t(i));
    return convolve(io.image, cells.data(), size, a.integer(kDivisor), a.integer(kBias));
}

bool runPreset(Image& image, const char* name) {
    // The pointer is used straight away, so a name passed in must match a preset to the letter,
    // size suffix included.
    const KernelPreset* preset = findKernelPreset(name);
    return convolve(image, preset->cells.data(), preset->size, preset->divisor, preset->bias);
}
bool runBlur(OpIo& io, const OpArgs&) { return runPreset(io.image, "Blur 3x3"); }
bool runSoften(OpIo& io, const OpArgs&) { return runPreset(io.image, "Soften 3x3"); }
bool runSharpen(OpIo& io, const OpArgs&) { return runPreset(io.image, "Sharpen 3x3"); }
bool runEdgeKernel(OpIo& io, const OpArgs&) { return runPreset(io.image, "Edge 3x3"); }
bool runEmboss(OpIo& io, const OpArgs&) { return runPreset(io.image, "Emboss 3x3"); }

bool runGaussian(OpIo& io, const OpArgs& a) { return gaussianBlur(io.image, float(a[0])); }
bool runNoise(OpIo& io, const OpArgs& a) { return addNoise(io.image, a.integer(0)); }
bool runMedian(OpIo& io, const OpArgs& a) { return medianFilter(io.image, a.integer(0)); }
bool runSelectiveBlur(OpIo& io, const OpArgs& a) { return selectiveBlur(io.image, float(a[0]), a.integer(1)); }
bool runUnsharp(OpIo& io, const OpArgs& a) { return unsharpMask(io.image, float(a[0]), float(a[1]), a.integer(2)); }
bool runErode(OpIo& io, const OpArgs& a) { return erode(io.image, a.integer(0)); }
bool runDilate(OpIo& io, const OpArgs& a) { return dilate(io.image, a.integer(0)); }
bool runContour(OpIo& io, const OpArgs&) { return contour(io.image); }
bool runEdge(OpIo& io, const OpArgs& a) { return edgeNonLinear(io.image, a.integer(0)); }
bool runJitter(OpIo& io, const OpArgs& a) { return jitter(io.image, a.integer(0)); }
bool runTextBlur(OpIo& io, const OpArgs& a) {
    return textBlur(io.image, a.integer(0), a.integer(1), a.integer(2), a.flag(3), a.flag(4));
}
bool runBlurBorder(OpIo& io, const OpArgs&) { return blurSelectionBorder(io.image); }
bool runRedEye(OpIo& io, const OpArgs& a) { return removeRedEye(io.image, float(a[0])); }
// The effect is a template argument because Operation::run is a plain function pointer and cannot
// carry a value. Each runCircle<...> is a function of its own with the type built in.
template <int Type>
bool runCircle(OpIo& io, const OpArgs& a) {
    return circleTransform(io.image, Type, a.integer(0), a.integer(1));
}
bool runRepair(OpIo& io, const OpArgs& a) { return repair(io.image, float(a[0]), a.integer(1), a.code(2)); }

std::vector<ParamSpec> convolveParams() {
    // ParamSpec keeps bare pointers to its name and label. Literals last as long as the program; a
    // name put together at run time in a local string would dangle.
    static const char* const names[25] = {"k1",  "k2",  "k3",  "k4",  "k5",  "k6",  "k7",  "k8",  "k9",
                                          "k10", "k11", "k12", "k13", "k14", "k15", "k16", "k17", "k18",
                                          "k19", "k20", "k21", "k22", "k23", "k24", "k25"};
    std::vector<ParamSpec> params = {
        choice("size", "Size", "kernel size: 0 for 3 x 3 (cells K1 to K9), 1 for 5 x 5 (K1 to K25)", 0,
               {{"&3 x 3", 3}, {"&5 x 5", 5}}),
        integer("divisor", "Divisor:", "the weighted sum is divided by it (0 counts as 1)", 9, -kBig, kBig),
        integer("bias", "Bias:", "added after the division", 0, -kBig, kBig)};
    // Nine ones and the start divisor of 9 make the untouched 3 x 3 kernel a plain average. If
    // only the size is changed to 5 x 5, the same nine ones fill the first row and four cells of
    // the second, since cells are numbered row by row.
    for (int i = 0; i < 25; ++i)
        params.push_back(integer(names[i], names[i], "a kernel cell, row by row from the top left",
                                 i < 9 ? 1 : 0, -kBig, kBig));
    return params;
}

// Shared by the median, erode, dilate and edge entries, which differ only in the start value: 3
// for the first three, 2 for edge.
ParamSpec kernelSize(double start) {
    return integer("size", "Kernel size", "side of the square window in pixels", start, 2, 15);
}

// One parameter list for the five circle effects, in the order runCircle reads it. Only the start
// of the coefficient varies, 1 for "bathroom" and 100 for the others.
std::vector<ParamSpec> circleParams(double coefficient) {
    return {integer("radius", "Radius", "radius of the circle in pixels, 0 for the whole image", 0, 0, kBig),
            integer("coefficient", "Coefficient", "strength of the effect", coefficient, 0, 1000)};
}

}  // namespace

void addFilterOperations(std::vector<Operation>& catalogue) {
    const auto push = [&](Operation op) { catalogue.push_back(std::move(op)); };
    // The parameter list comes from a function because 25 of its 28 entries are made in a loop.
    push({"convolve", "convolution with a 3 x 3 or 5 x 5 kernel, divisor and bias", convolveParams(), 0, runConvolve});
    push({"blur", "3 x 3 box blur", {}, 0, runBlur});
    push({"soften", "3 x 3 soft blur", {}, 0, runSoften});
    push({"sharpen", "3 x 3 sharpening kernel", {}, 0, runSharpen});
    push({"edge-kernel", "3 x 3 edge kernel: dark edges on white", {}, 0, runEdgeKernel});
    push({"emboss", "3 x 3 emboss kernel on middle grey", {}, 0, runEmboss});
    push({"gaussian",
          "Gaussian blur",
          {number("radius", "Radius", "standard deviation in pixels (Gaussian 3x3: 1, 5x5: 2)", 1, 0, 100)},
          0,
          runGaussian});
    push({"noise", "add random noise", {integer("level", "Level", "largest change of a pixel", 25, 0, 255)}, 0, runNoise});
    push({"median", "median filter", {kernelSize(3)}, 0, runMedian});
    push({"selective-blur",
          "blur that keeps edges: only similar neighbours are averaged",
          {number("radius", "Radius", "half-size of the window in pixels", 1, 0, 20),
           integer("threshold", "Threshold", "largest difference of a neighbour that is averaged", 25, 0, 255)},
          0,
          runSelectiveBlur});
    // Radius and amount are declared as numbers and read as fractions, so an amount of 0.5
    // survives. The threshold is a whole number and goes through integer().
    push({"unsharp",
          "unsharp mask",
          {number("radius", "Radius", "radius of the blur that is subtracted", 5, 0.1, 100),
           number("amount", "Amount", "strength of the sharpening", 0.5, 0, 10),
           integer("threshold", "Threshold", "smallest difference that is sharpened", 0, 0, 255)},
          0,
          runUnsharp});
    push({"erode", "minimum of the window: dark areas grow", {kernelSize(3)}, 0, runErode});
    push({"dilate", "maximum of the window: light areas grow", {kernelSize(3)}, 0, runDilate});
    push({"contour", "dark contours on white", {}, 0, runContour});
    push({"edge", "non-linear edge: dark edges on white", {kernelSize(2)}, 0, runEdge});
    push({"jitter",
          "scatter pixels at random",
          {integer("radius", "Radius", "largest move of a pixel", 2, 0, 1000)},
          0,
          runJitter});
    // The threshold reaches 256 rather than 255 because ink is what lies below it: only 256 takes
    // in a lightness of 255 as well. The decay starts at 1, which keeps 0 from being passed on as
    // a factor.
    push({"text-blur",
          "let dark text bleed into its surroundings",
          {integer("threshold", "Threshold", "lightness below which a pixel is ink", 100, 0, 256),
           integer("decay", "Decay", "the ink's share falls by this factor per step", 2, 1, 255),
           integer("depth", "Maximum depth", "how many steps the ink reaches", 3, 0, 64),
           flag("horizontal", "Horizontal", "1 spreads along rows", true),
           flag("vertical", "Vertical", "1 spreads along columns", true)},
          0,
          runTextBlur});
    push({"blur-border", "blur a band along the selection's border", {}, 0, runBlurBorder});
    push({"red-eye",
          "red-eye removal in the selection",
          {number("strength", "Strength", "0 keeps the red, 1 takes it all out", 0.8, 0, 1)},
          0,
          runRedEye});
    // Each of these five entries names a different instance of runCircle, so a further effect
    // needs only its type constant and one more line.
    push({"punch", "bulge the middle of the image out", circleParams(100), 0, runCircle<kCirclePunch>});
    push({"pinch", "pull the middle of the image in", circleParams(100), 0, runCircle<kCirclePinch>});
    push({"twirl", "turn the middle of the image", circleParams(100), 0, runCircle<kCircleTwirl>});
    push({"cylinder", "wrap the image round a cylinder", circleParams(100), 0, runCircle<kCircleCylinder>});
    push({"bathroom", "ribbed glass", circleParams(1), 0, runCircle<kCircleBathroom>});
    // The codes of the colour spaces are written as plain numbers that equal their positions. If
    // the texts are reordered, each must keep its number, since runRepair passes on the code.
    push({"repair",
          "remove specks and scratches",
          {number("radius", "Radius", "share of the way to the neighbourhood's median per pass (0 to 1)", 0.25, 0, 1),
           integer("iterations", "Iterations", "number of passes", 2, 1, 50),
           choice("space", "Color Space", "colour space the channels are repaired in", 0,
                  {{"RGB", 0}, {"HSL", 1}, {"YUV", 2}, {"YIQ", 3}, {"XYZ", 4}})},
          0,
          runRepair});
}

}  // namespace kit
