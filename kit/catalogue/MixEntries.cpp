// Catalogue entries that mix images, fill areas and transform into the frequency domain.
#include <memory>
#include <vector>

#include "kit/catalogue/Entries.h"
#include "kit/catalogue/Families.h"
#include "kit/ops/fft/Fft.h"
#include "kit/ops/fill/FloodFill.h"
#include "kit/ops/mix/Mix.h"

namespace kit {
namespace {

using namespace entries;

// The other image is mixed into this one at (X, Y) counted from the top-left corners.
bool runMix(OpIo& io, const OpArgs& a) {
    Image& image = io.image;
    const Image& other = *io.inputs[0];
    // Checked before the heights are read for the offset below.
    if (!image.isValid()) return image.fail("Mix: invalid image");
    // Turns the distance between the top edges into the row of the other image's bottom edge,
    // counted upwards. With heights 100 and 30 and Y = 10 this gives 60: the other image covers
    // rows 60 to 89, which leaves 10 rows above it. A negative result is possible and is passed
    // on.
    const int32_t y = int32_t(image.height()) - int32_t(other.height()) - a.integer(2);
    return mix(image, other, a.code(0), a.integer(1), y, a.flag(3));
}

// X, Y from the top-left corner.
bool runFloodFill(OpIo& io, const OpArgs& a) {
    Image& image = io.image;
    if (!image.isValid()) return image.fail("FloodFill: invalid image");
    FloodFillOptions options;
    options.colour = a.colour(2);
    // The entry declares 0 to 255 for tolerance and opacity, exactly what a uint8_t holds; a wider
    // range there would wrap here.
    options.tolerance = uint8_t(a.integer(3));
    options.opacity = uint8_t(a.integer(4));
    options.select = a.flag(5);
    // Rows are counted from the bottom in the kit, so Y = 0 in an image 100 rows high becomes row
    // 99.
    return floodFill(image, a.integer(0), int32_t(image.height()) - 1 - a.integer(1), options);
}

// Outputs in the desktop's order: imaginary part (or phase), then real part (or magnitude). The
// image itself stays as it is.
bool transform(OpIo& io, const OpArgs& a, const Image* imaginaryInput) {
    // The results are built in images of their own and handed to io.outputs after success, so a
    // failed transform adds no output.
    auto real = std::make_unique<Image>(), imaginary = std::make_unique<Image>();
    // The direction is -1 for inverse and 1 for forward. Mind the order of the last two: force (2)
    // goes before magnitude (1), the reverse of their order in fftParams.
    if (!fftInto(io.image, imaginaryInput, *real, *imaginary, a.flag(0) ? -1 : 1, a.flag(2), a.flag(1)))
        return false;
    io.outputs.push_back(std::move(imaginary));
    io.outputs.push_back(std::move(real));
    return true;
}
// A null imaginary input stands for an imaginary part of zero.
bool runFft(OpIo& io, const OpArgs& a) { return transform(io, a, nullptr); }
bool runFftComplex(OpIo& io, const OpArgs& a) { return transform(io, a, io.inputs[0]); }

// Shared by both Fourier entries, since both handlers end in transform, which reads these flags by
// position: 0 inverse, 1 magnitude, 2 force.
std::vector<ParamSpec> fftParams() {
    return {flag("inverse", "Inverse", "1 transforms a centred spectrum back", false),
            flag("magnitude", "Compute magnitude", "1 gives magnitude and phase instead of real and imaginary parts",
                 false),
            flag("force", "Force FFT", "1 transforms sizes that are not powers of two", true)};
}

}  // namespace

// Entries that need more than the basic fields are built as a named Operation first, get those
// fields set, and are then moved into the catalogue.
void addMixOperations(std::vector<Operation>& catalogue) {
    Operation mixing{"mix",
                     "mix another image into this one with a raster operation at an offset",
                     {choice("op", "OpType :", "the raster operation", 0,
                             {{"OpAvg", kOpAvg}, {"OpAdd", kOpAdd}, {"OpAnd", kOpAnd}, {"OpXor", kOpXor},
                              {"OpOr", kOpOr}, {"OpScreen", kOpScreen}, {"OpMask", kOpMask}, {"OpSrcCopy", kOpSrcCopy},
                              {"OpDstCopy", kOpDstCopy}, {"OpSub", kOpSub}, {"OpSrcBlend", kOpSrcBlend}}),
                      integer("x", "X offset :", "columns from the left edge", 0, -kBig, kBig),
                      integer("y", "Y offset :", "rows from the top edge", 0, -kBig, kBig),
                      flag("alpha", "Mix alpha channel", "1 mixes the alpha channels too", false)},
                     0,
                     runMix};
    // Declares the one further image that runMix reads as io.inputs[0].
    mixing.extraInputs = 1;
    catalogue.push_back(std::move(mixing));
    catalogue.push_back({"flood-fill",
                         "fill the area of similar colour around a point",
                         {integer("x", "X", "column of the start point", 0, -kBig, kBig),
                          integer("y", "Y", "row of the start point, from the top", 0, -kBig, kBig),
                          colour("colour", "Fill Color", "the fill colour", 0xFFFFFF),
                          integer("tolerance", "Tolerance", "largest channel difference from the start colour", 0, 0, 255),
                          integer("opacity", "Opacity", "255 paints the colour, less mixes it in", 255, 0, 255),
                          flag("select", "select", "1 selects the area instead of painting it", false)},
                         2,
                         runFloodFill});
    Operation fft{"fft", "Fourier transform of the image (imaginary part zero)", fftParams(), 0, runFft};
    // Matches transform, which puts its results into io.outputs instead of changing io.image.
    fft.makesImages = true;
    catalogue.push_back(std::move(fft));
    Operation complex{"fft-complex", "Fourier transform with another image as the imaginary part", fftParams(), 0,
                      runFftComplex};
    complex.makesImages = true;
    // The second image becomes the imaginary part, read by runFftComplex as io.inputs[0].
    complex.extraInputs = 1;
    catalogue.push_back(std::move(complex));
}

}  // namespace kit
