// Dithering to black and white: two ordered matrices and six error-diffusion kernels.
#include <vector>

#include "kit/ops/Colour.h"
#include "kit/ops/PixelMap.h"

namespace kit {

namespace {

constexpr const char* kOp = "Dither";

struct Spread {
    // One share of a pixel's error: dx columns to the right (negative to the left), dy rows down
    // the picture, and weight as a fraction of the kernel's divisor.
    int dx, dy, weight;
};

struct Kernel {
    int divisor;
    std::vector<Spread> spreads;  // to the right on this row (dy 0) and onto the rows below
};

// The kernels are built once, on first use, and the returned reference stays valid afterwards. In
// each of them the weights add up to the divisor (Burkes: 8 + 4 + 2 + 4 + 8 + 4 + 2 = 32), so a
// pixel passes on its whole error. diffuse() has room for dx from -3 to 3 and dy from 0 to 3, and
// an entry with dy 0 must point to the right, since pixels to the left are already decided.
const Kernel& kernelOf(int method) {
    static const Kernel burkes{32, {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}}};
    static const Kernel stucki{42,
                               {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2},
                                {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4}, {1, 2, 2}, {2, 2, 1}}};
    static const Kernel jarvis{48,
                               {{1, 0, 7}, {2, 0, 5}, {-2, 1, 3}, {-1, 1, 5}, {0, 1, 7}, {1, 1, 5}, {2, 1, 3},
                                {-2, 2, 1}, {-1, 2, 3}, {0, 2, 5}, {1, 2, 3}, {2, 2, 1}}};
    static const Kernel sierra{32,
                               {{1, 0, 5}, {2, 0, 3}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 5}, {1, 1, 4}, {2, 1, 2},
                                {-1, 2, 2}, {0, 2, 3}, {1, 2, 2}}};
    static const Kernel stevensonArce{200,
                                      {{2, 0, 32}, {-3, 1, 12}, {-1, 1, 26}, {1, 1, 30}, {3, 1, 16}, {-2, 2, 12},
                                       {0, 2, 26}, {2, 2, 12}, {-3, 3, 5}, {-1, 3, 12}, {1, 3, 12}, {3, 3, 5}}};
    switch (method) {
        case kDitherBurkes: return burkes;
        case kDitherStucki: return stucki;
        case kDitherJarvisJudiceNinke: return jarvis;
        case kDitherSierra: return sierra;
        default: return stevensonArce;
    }
}

// Threshold matrices: a pixel is white when its level reaches (entry + 0.5) * 256 / cells.
constexpr uint8_t kBayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
constexpr uint8_t kBayer8[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                   {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
                                   {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
                                   {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};

// Packs white flags (non-zero bytes) into a 1-bit row.
void packBits(const uint8_t* white, uint32_t width, uint8_t* out) {
    // The leftmost pixel takes the highest bit. With width 10 the first loop writes one byte, then
    // pixels 8 and 9 go to bits 7 and 6 of a second byte whose other bits stay 0.
    uint32_t x = 0;
    for (; x + 8 <= width; x += 8, ++out)
        *out = uint8_t((white[x] ? 0x80 : 0) | (white[x + 1] ? 0x40 : 0) | (white[x + 2] ? 0x20 : 0) |
                       (white[x + 3] ? 0x10 : 0) | (white[x + 4] ? 0x08 : 0) | (white[x + 5] ? 0x04 : 0) |
                       (white[x + 6] ? 0x02 : 0) | (white[x + 7] ? 0x01 : 0));
    if (x < width) {
        uint8_t bits = 0;
        for (int bit = 7; x < width; ++x, --bit)
            if (white[x]) bits |= uint8_t(1 << bit);
        *out = bits;
    }
}

bool orderedDither(Image& image, Image& out, int method) {
    const uint32_t width = image.width(), height = image.height();
    const auto paletteGrey = detail::paletteGreyLevels(image);
    // Per matrix cell the lowest level that turns white.
    const int size = method == kDitherBayer4x4 ? 4 : 8;
    // For the 4x4 matrix only the top-left quarter is filled; the modulo by size below keeps reads
    // inside it.
    uint8_t level[8][8];
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) {
            const int entry = size == 4 ? kBayer4[r][c] : kBayer8[r][c];
            // The threshold is rounded up to a whole level. The 4x4 levels run from 8 (entry 0:
            // 143 / 16) to 248 (entry 15: 3983 / 16), the 8x8 levels from 2 to 254, so grey 0
            // always turns black and grey 255 always white.
            level[r][c] = uint8_t(((2 * entry + 1) * 128 + size * size - 1) / (size * size));
        }
    return forEachRowBand(image, height, uint64_t(width) * 3, [&](uint32_t first, uint32_t last) {
        // The buffers belong to the band; bands share only the thresholds and palette levels,
        // which they just read. No row depends on another here.
        std::vector<uint8_t> grey(width), white(width);
        for (uint32_t y = first; y < last; ++y) {
            detail::readGreyRow(image, y, paletteGrey, grey.data());
            const uint8_t* cells = level[(height - 1 - y) % size];  // matrix anchored at the top row
            for (uint32_t x = 0; x < width; ++x) white[x] = grey[x] >= cells[x % size];
            packBits(white.data(), width, out.row(y));
        }
    });
}

// Floyd-Steinberg with errors kept in sixteenths; the hot path of this file.
bool floydSteinberg(Image& image, Image& out) {
    const uint32_t width = image.width(), height = image.height();
    const auto paletteGrey = detail::paletteGreyLevels(image);
    std::vector<uint8_t> grey(width), white(width);
    std::vector<int> errorsA(width + 2, 0), errorsB(width + 2, 0);
    int* current = errorsA.data() + 1;  // index -1 and width are spill-over cells
    int* next = errorsB.data() + 1;
    // Rows are taken one after another from the top of the picture down, because each needs the
    // errors of the row above. That is why the work is not split into bands as in orderedDither.
    for (uint32_t i = 0; i < height; ++i) {
        if ((i & 63) == 0) {
            if (image.escaped()) return false;
            image.progress() = int32_t(uint64_t(i) * 100 / height);
        }
        const uint32_t y = height - 1 - i;
        detail::readGreyRow(image, y, paletteGrey, grey.data());
        // After the swap this buffer still holds the errors the previous row has used up; left in
        // place, they would be counted again.
        std::fill(next - 1, next + width + 1, 0);
        int right = 0;  // sixteenths carried to the next pixel of this row
        for (uint32_t x = 0; x < width; ++x) {
            // Adding 8 before the shift rounds to the nearest level. Example with two pixels of
            // grey 100 and no error from above: the first stays 100, turns black and carries 7 *
            // 100 = 700; the second becomes 100 + (708 >> 4) = 144, turns white and carries 7 *
            // (144 - 255) = -777.
            const int value = grey[x] + ((current[x] + right + 8) >> 4);
            const bool isWhite = value >= 128;
            white[x] = isWhite;
            const int error = value - (isWhite ? 255 : 0);
            right = 7 * error;
            // The signed cast matters at x = 0: an unsigned x - 1 would wrap instead of reaching
            // the spill-over cell at -1.
            next[int(x) - 1] += 3 * error;
            next[x] += 5 * error;
            next[x + 1] += error;
        }
        packBits(white.data(), width, out.row(y));
        std::swap(current, next);
    }
    image.progress() = 100;
    return true;
}

bool diffuse(Image& image, Image& out, const Kernel& kernel) {
    const uint32_t width = image.width(), height = image.height();
    const auto paletteGrey = detail::paletteGreyLevels(image);
    constexpr int kRows = 4, kPad = 3;
    const size_t stride = width + 2 * kPad;
    std::vector<float> errors(stride * kRows, 0.0f);
    std::vector<Spread> spreads = kernel.spreads;
    std::vector<float> weights;
    for (const Spread& s : spreads) weights.push_back(float(s.weight) / float(kernel.divisor));
    std::vector<uint8_t> grey(width), white(width);
    for (uint32_t i = 0; i < height; ++i) {
        if ((i & 63) == 0) {
            if (image.escaped()) return false;
            image.progress() = int32_t(uint64_t(i) * 100 / height);
        }
        const uint32_t y = height - 1 - i;
        detail::readGreyRow(image, y, paletteGrey, grey.data());
        float* rows[kRows];
        // The error rows form a ring: rows[0] belongs to the current row, rows[r] to the one r
        // further down. At i = 5 they are slots 1, 2, 3 and 0.
        for (int r = 0; r < kRows; ++r) rows[r] = errors.data() + ((i + r) % kRows) * stride + kPad;
        for (uint32_t x = 0; x < width; ++x) {
            const float value = float(grey[x]) + rows[0][x];
            const bool isWhite = value >= 127.5f;
            white[x] = isWhite;
            const float error = value - (isWhite ? 255.0f : 0.0f);
            // Shares that fall off the left or right edge land in the padding and are not read
            // back, so that part of the error is dropped. Shares with dy 0 go into rows[0] ahead
            // of x and count once the loop gets there.
            for (size_t k = 0; k < spreads.size(); ++k) rows[spreads[k].dy][int(x) + spreads[k].dx] += error * weights[k];
        }
        packBits(white.data(), width, out.row(y));
        std::fill(rows[0] - kPad, rows[0] - kPad + stride, 0.0f);  // becomes the last row below
    }
    image.progress() = 100;
    return true;
}

}  // namespace

// The result is built in blackWhite and applied to the image only in the last step, so a stop
// midway leaves the pixels as they were.
bool dither(Image& image, int method) {
    if (!detail::requireImage(image, kOp)) return false;
    Image blackWhite;
    if (!detail::makeBlackWhite(image, blackWhite)) return false;
    bool done;
    // No code is rejected: whatever is neither ordered nor in the range from Burkes to
    // Stevenson-Arce ends up at Floyd-Steinberg. A code inside that range without its own case in
    // kernelOf would get the Stevenson-Arce kernel.
    if (method == kDitherOrdered || method == kDitherBayer4x4)
        done = orderedDither(image, blackWhite, method);
    else if (method >= kDitherBurkes && method <= kDitherStevensonArce)
        done = diffuse(image, blackWhite, kernelOf(method));
    else
        done = floydSteinberg(image, blackWhite);
    if (!done) return detail::failStopped(image, kOp);
    return detail::applyBlackWhite(image, std::move(blackWhite), kOp);
}

}  // namespace kit
