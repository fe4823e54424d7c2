// Raster-operation mixing of two images.
#include "kit/ops/mix/Mix.h"

#include <algorithm>
#include <array>
#include <vector>

#include "kit/ops/Parallel.h"
#include "kit/ops/PixelMap.h"

namespace kit {
namespace {

// Combines two images channel by channel over the rectangle where they overlap, in bands of rows.
// The arithmetic for one pair of values stands in one function, which a table built per call
// spells out for alpha 255. Blending with partial source alpha bypasses the table and computes
// each channel directly. Format changes and the alpha plane come before the bands start, since the
// bands write straight into the image's rows.
uint8_t apply(int op, int d, int s, int alpha) {
    switch (op) {
        case kOpAdd: return uint8_t(std::min(d + s, 255));
        case kOpAnd: return uint8_t(d & s);
        case kOpXor: return uint8_t(d ^ s);
        case kOpOr: return uint8_t(d | s);
        case kOpMask: return uint8_t(d * s / 255);
        case kOpSrcCopy: return uint8_t(s);
        case kOpSub: return uint8_t(std::max(d - s, 0));
        // The division drops the fraction towards zero: d 200, s 100, alpha 128 gives 200 - 50 =
        // 150.
        case kOpSrcBlend: return uint8_t(d + (s - d) * alpha / 255);
        case kOpScreen: return uint8_t(255 - (255 - d) * (255 - s) / 255);
        case kOpAvg: return uint8_t((d + s) / 2);
        default: return uint8_t(d);
    }
}

// One 256 × 256 table per operation and alpha would be large; a table per call for fixed alpha.
struct OpTable {
    // Indexed by d × 256 + s, so the order of the operands matters for subtraction and copying.
    std::vector<uint8_t> table = std::vector<uint8_t>(256 * 256);
    OpTable(int op) {
        for (int d = 0; d < 256; ++d)
            for (int s = 0; s < 256; ++s) table[size_t(d) * 256 + size_t(s)] = apply(op, d, s, 255);
    }
    uint8_t operator()(uint8_t d, uint8_t s) const { return table[size_t(d) * 256 + s]; }
};

}  // namespace

bool mix(Image& image, const Image& source, int op, int32_t x, int32_t y, bool mixAlpha) {
    constexpr const char* name = "Mix";
    if (!detail::requireImage(image, name)) return false;
    if (!source.isValid()) return image.fail("Mix: invalid source image");
    if (op < kOpAdd || op > kOpAvg) return image.fail("Mix: unknown operation");
    if (image.bpp() != 24 && !detail::raiseTo24(image, name)) return false;
    if (mixAlpha && !image.hasAlpha() && !image.alphaCreate()) return image.fail("Mix: can't allocate memory");
    const int32_t width = int32_t(image.width()), height = int32_t(image.height());
    // With x = -10, a source 50 wide and an image 100 wide, columns 0 to 39 remain and take source
    // columns 10 to 49.
    const int32_t x0 = std::max(0, x), x1 = std::min(width, x + int32_t(source.width()));
    const int32_t y0 = std::max(0, y), y1 = std::min(height, y + int32_t(source.height()));
    // No overlap counts as success.
    if (x0 >= x1 || y0 >= y1) return true;
    const OpTable table(op);
    const bool onlyClear = image.transIndex() >= 0;
    const Rgb clear = image.transColor();
    const bool skipSource = source.transIndex() >= 0;
    const Rgb sourceClear = detail::transparentColour(source);
    const uint8_t* mask = image.selectionMask();
    const uint8_t* sourceAlpha = source.alphaPlane();
    const uint32_t sourceWidth = source.width();
    const bool done = forEachRowBand(image, uint32_t(y1 - y0), uint64_t(x1 - x0) * 8, [&](uint32_t first, uint32_t last) {
        // Each call for a band has its own buffer, so bands running together don't overwrite each
        // other's source row. It holds the full source width, although only the overlapping
        // columns are used.
        std::vector<uint8_t> bgr(size_t(sourceWidth) * 3);
        for (uint32_t r = first; r < last; ++r) {
            const int32_t row = y0 + int32_t(r);
            const uint32_t sourceRow = uint32_t(row - y);
            detail::readBgrRow(source, sourceRow, bgr.data());
            uint8_t* d = image.row(uint32_t(row));
            uint8_t* dAlpha = image.hasAlpha() ? image.alphaPlane() + size_t(row) * width : nullptr;
            const uint8_t* sAlpha = sourceAlpha ? sourceAlpha + size_t(sourceRow) * sourceWidth : nullptr;
            for (int32_t col = x0; col < x1; ++col) {
                // The mask only decides whether a pixel changes; its level doesn't weaken the
                // operation.
                if (mask && !mask[size_t(row) * width + col]) continue;
                uint8_t* p = d + size_t(col) * 3;
                const uint8_t* s = bgr.data() + size_t(col - x) * 3;
                if (onlyClear && !(p[0] == clear.blue && p[1] == clear.green && p[2] == clear.red)) continue;
                if (skipSource && s[0] == sourceClear.blue && s[1] == sourceClear.green && s[2] == sourceClear.red)
                    continue;
                const int a = sAlpha ? sAlpha[col - x] : 255;
                // The table was filled for alpha 255, where blending simply yields s, so other
                // alphas need the direct calculation.
                if (op == kOpSrcBlend && a != 255)
                    for (int c = 0; c < 3; ++c) p[c] = apply(op, p[c], s[c], a);
                else
                    for (int c = 0; c < 3; ++c) p[c] = table(p[c], s[c]);
                // The source alpha takes the part of s here. For kOpSrcBlend the fixed 255 makes
                // the result the source alpha itself.
                if (mixAlpha) dAlpha[col] = apply(op, dAlpha[col], a, 255);
            }
        }
    });
    return done || detail::failStopped(image, name);
}

}  // namespace kit
