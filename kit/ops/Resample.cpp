// Resampling to a new size: the interpolating resample, the quick modes, the area-averaging
// shrink and the nearest-neighbour scaling they share.

#include "kit/ops/Geometry.h"
#include "kit/ops/GeometrySupport.h"
#include "kit/ops/Interpolation.h"
#include "kit/ops/Parallel.h"
#include "kit/ops/Separable.h"

namespace kit {

namespace {

using namespace geometry;

// Source positions of output positions o = 0, 1, ... with pixel centres lined up,
// floor((2o + 1)·in / (2·out)), stepped without division.
class NearestStep {
public:
    // Each step adds in/out as a whole part plus a remainder over 2·out, so outSize must not be
    // zero. With inSize 5 and outSize 3 the denominator is 6, the start is 0 rest 5 and the step
    // is 1 rest 4, which gives positions 0, 2, 4.
    NearestStep(uint32_t inSize, uint32_t outSize)
        : denominator_(2 * uint64_t(outSize)),
          wholeStep_(2 * uint64_t(inSize) / denominator_),
          restStep_(2 * uint64_t(inSize) % denominator_),
          position_(inSize / denominator_),
          rest_(inSize % denominator_) {}
    // The same position computed directly for one index. For o below outSize the result stays
    // below inSize: from 5 to 3, o = 2 gives 25 / 6 = 4.
    static uint32_t at(uint32_t inSize, uint32_t outSize, uint32_t o) {
        return uint32_t(((2 * uint64_t(o) + 1) * inSize) / (2 * uint64_t(outSize)));
    }
    uint64_t position() const { return position_; }
    void next() {
        position_ += wholeStep_;
        rest_ += restStep_;
        // Both remainders are below the denominator, so their sum holds at most one extra whole
        // and a single subtraction is enough.
        if (rest_ >= denominator_) {
            rest_ -= denominator_;
            ++position_;
        }
    }

private:
    // denominator_ has to stay first: members are initialised in declaration order and the others
    // divide by it.
    uint64_t denominator_, wholeStep_, restStep_, position_, rest_;
};

template <int Bpp>
void scaleRows(const ConstPlane& from, const Plane& to, uint32_t first, uint32_t last) {
    for (uint32_t y = first; y < last; ++y) {
        // A band may begin at any row, so the source row is computed directly, while columns start
        // at 0 in every row and can be stepped.
        const uint8_t* in = from.row(NearestStep::at(from.height, to.height, y));
        uint8_t* out = to.row(y);
        NearestStep column(from.width, to.width);
        for (uint32_t x = 0; x < to.width; ++x, column.next()) copyPixel<Bpp>(in, column.position(), out, x);
    }
}

// Nearest-neighbour scaling: every depth stays as it is.
bool scaleNearest(Image& image, uint32_t newWidth, uint32_t newHeight, const char* op) {
    Image result;
    if (!makeResult(image, result, newWidth, newHeight, image.bpp(), image.hasAlpha())) return false;
    const Image& source = image;
    bool finished = true;
    withDepth(image.bpp(), [&]<int Bpp>() {
        finished = forEachRowBand(image, newHeight, result.rowBytes(), [&](uint32_t first, uint32_t last) {
            scaleRows<Bpp>(pixelPlane(source), pixelPlane(result), first, last);
            if (source.hasAlpha()) scaleRows<8>(alphaPlane(source), alphaPlane(result), first, last);
        });
    });
    if (!finished) return failStopped(image, op);
    // The selection mask has one byte per pixel, so it only fits the result when the size is
    // unchanged.
    if (newWidth == image.width() && newHeight == image.height() && !copySelection(image, result)) return false;
    handOver(image, result);
    return true;
}

// Checks the new size as creating the result will, before any table is built.
bool checkSize(Image& image, uint32_t newWidth, uint32_t newHeight, uint32_t bpp) {
    // The upper limit also keeps the product below within 64 bits: at 24 bpp the longest row is
    // about 6.4e9 bytes, times 2^31 rows about 1.4e19.
    if (newWidth == 0 || newHeight == 0 || newWidth > 0x7fffffffu || newHeight > 0x7fffffffu)
        return image.fail("Image::Create : width and height must be greater than zero");
    // Rows are padded to whole 32-bit words: 5 pixels at 24 bpp are 120 bits and take 16 bytes.
    const uint64_t rowBytes = ((uint64_t(newWidth) * bpp + 31) / 32) * 4;
    if (rowBytes * newHeight > kMaxImageBytes) return image.fail("Image::Create can't allocate memory");
    return true;
}

// The request only points to the two weight tables, so the caller must keep them alive until this
// returns.
bool separable(Image& image, const AxisWeights& columns, const AxisWeights& rows, int overflow, const char* op) {
    SeparableRequest request;
    request.op = op;
    request.columns = &columns;
    request.rows = &rows;
    request.overflow = overflow;
    request.fill = backgroundFill(image, nullptr, overflow == kOverflowTransparent);
    return resampleSeparable(image, request);
}

}  // namespace

bool resample(Image& image, uint32_t newWidth, uint32_t newHeight, int interpolation, int overflow) {
    const char* op = "Resample";
    if (!checkImage(image, op) || !checkCodes(image, op, interpolation, overflow)) return false;
    // Nearest copies stored pixels and keeps the depth, so the size is checked at the image's own
    // bpp; the blending modes use the result depth that colourSource gives.
    if (interpolation == kInterpolateNearest)
        return checkSize(image, newWidth, newHeight, image.bpp()) && scaleNearest(image, newWidth, newHeight, op);
    if (!checkSize(image, newWidth, newHeight, colourSource(image).resultBpp)) return false;
    const Kernel& kernel = *kernelFor(interpolation);
    const AxisWeights columns = axisWeights(image.width(), newWidth, kernel, AxisMapping::Centres, true);
    const AxisWeights rows = axisWeights(image.height(), newHeight, kernel, AxisMapping::Centres, true);
    return separable(image, columns, rows, overflow, op);
}

bool quickResample(Image& image, uint32_t newWidth, uint32_t newHeight, int mode) {
    const char* op = "QuickResample";
    if (!checkImage(image, op)) return false;
    // The range test relies on bilinear being the lowest code and bicubic the highest; past it,
    // whatever is neither nearest nor bilinear runs as bicubic.
    if (mode < kQuickBilinear || mode > kQuickBicubic) return image.fail("QuickResample: unknown mode");
    if (mode == kQuickNearest)
        return checkSize(image, newWidth, newHeight, image.bpp()) && scaleNearest(image, newWidth, newHeight, op);
    if (!checkSize(image, newWidth, newHeight, colourSource(image).resultBpp)) return false;
    const bool bilinear = mode == kQuickBilinear;
    const Kernel& kernel = *kernelFor(bilinear ? kInterpolateBilinear : kInterpolateBicubic);
    const AxisMapping mapping = bilinear ? AxisMapping::Corners : AxisMapping::Centres;
    const AxisWeights columns = axisWeights(image.width(), newWidth, kernel, mapping, false);
    const AxisWeights rows = axisWeights(image.height(), newHeight, kernel, mapping, false);
    return separable(image, columns, rows, kOverflowRepeat, op);
}

bool quickShrink(Image& image, uint32_t newWidth, uint32_t newHeight) {
    const char* op = "QIShrink";
    if (!checkImage(image, op)) return false;
    // Equal sizes pass, and so does zero, which checkSize then refuses before any weights are
    // built.
    if (newWidth > image.width() || newHeight > image.height()) return image.fail("QIShrink can't enlarge image");
    if (!checkSize(image, newWidth, newHeight, colourSource(image).resultBpp)) return false;
    const AxisWeights columns = boxWeights(image.width(), newWidth);
    const AxisWeights rows = boxWeights(image.height(), newHeight);
    return separable(image, columns, rows, kOverflowRepeat, op);
}

}  // namespace kit
