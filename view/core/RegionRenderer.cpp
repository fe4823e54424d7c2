/*
 * Renders the visible window of a zoomed image by splitting it into horizontal bands and running
 * renderRows() on each, on several threads when the area is large. Each row is first filled with
 * hatch and background, then the image is laid over it by one of three paths: bilinear when
 * enlarging smoothly, averaged samples when shrinking smoothly, nearest pixel otherwise. RowReader
 * hides bit depth, palette, transparent colour and alpha plane behind one 0xAARRGGBB format. Bands
 * share only the read-only job; each has its own reader and buffers and writes its own output
 * rows, so no locking is needed.
 */
#include "view/core/RegionRenderer.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace ravlo {
namespace {

// Two families of diagonals, each repeating every 8 pixels; the mask keeps the period unbroken for
// negative coordinates too.
inline bool hatchAt(int x, int y) { return ((x + y) & 7) == 0 || ((x - y) & 7) == 0; }

// Lays a pixel over one taken as opaque, so the result is always opaque unless `under` is returned
// as it stands. Adding 127 rounds to nearest: alpha 128 with 200 over 100 gives (25600 + 12700 +
// 127) / 255 = 150.
inline uint32_t blend(uint32_t argb, uint32_t under) {
    uint32_t a = argb >> 24;
    if (a == 255) return argb;
    if (a == 0) return under;
    uint32_t na = 255 - a;
    uint32_t r = (((argb >> 16) & 255) * a + ((under >> 16) & 255) * na + 127) / 255;
    uint32_t g = (((argb >> 8) & 255) * a + ((under >> 8) & 255) * na + 127) / 255;
    uint32_t b = ((argb & 255) * a + (under & 255) * na + 127) / 255;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Converts source columns [x0, x1) of top-down row y to 0xAARRGGBB.
class RowReader {
public:
    // The palette is copied once here with its alpha merged in, while the image is held by
    // reference and must outlive the reader.
    explicit RowReader(const kit::Image& image) : image_(image) {
        const kit::ImageInfo& info = image.info();
        alphaMax_ = info.alphaMax;
        usePaletteAlpha_ = info.alphaPaletteEnabled;
        uint32_t n = image.numColors();
        // A full 256 entries, opaque black where the image defines none, so that every byte of an
        // 8-bit row is a valid index.
        palette_.resize(256, 0xFF000000u);
        for (uint32_t i = 0; i < n && i < 256; ++i) {
            kit::Rgb c = image.paletteColor(i);
            uint32_t a = usePaletteAlpha_ ? c.reserved : 255;
            palette_[i] = (a << 24) | (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
        }
        // The transparent entry keeps its colour and loses only its alpha.
        if (image.bpp() <= 8 && image.transIndex() >= 0 && image.transIndex() < 256)
            palette_[image.transIndex()] &= 0x00FFFFFFu;
        // At 24 bits the index only tells that a transparent colour is set; pixels are compared
        // with the colour itself.
        if (image.bpp() == 24 && image.transIndex() >= 0) {
            kit::Rgb t = image.transColor();
            transColour_ = (uint32_t(t.red) << 16) | (uint32_t(t.green) << 8) | t.blue;
            hasTransColour_ = true;
        }
    }

    void read(int y, int x0, int x1, uint32_t* out) const {
        // Rows are stored bottom-up, so top-down row 0 is the last one.
        const uint32_t kitRow = image_.height() - 1 - uint32_t(y);
        const uint8_t* row = image_.row(kitRow);
        const uint32_t bpp = image_.bpp();
        if (bpp == 24) {
            const uint8_t* p = row + size_t(x0) * 3;
            for (int x = x0; x < x1; ++x, p += 3) {
                uint32_t rgb = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
                out[x - x0] = (hasTransColour_ && rgb == transColour_) ? rgb : 0xFF000000u | rgb;
            }
        } else if (bpp == 8) {
            for (int x = x0; x < x1; ++x) out[x - x0] = palette_[row[x]];
        } else {
            // Packed pixels start at the high bits of each byte. At 4 bits, x = 1 begins at bit 4
            // of byte 0 and is shifted by 4 - 4 = 0, which selects the low half.
            const int shift0 = 8 - int(bpp);
            const uint32_t mask = (1u << bpp) - 1;
            for (int x = x0; x < x1; ++x) {
                size_t bit = size_t(x) * bpp;
                out[x - x0] = palette_[(row[bit >> 3] >> (shift0 - int(bit & 7))) & mask];
            }
        }
        if (const uint8_t* alpha = image_.alphaPlane()) {
            const uint8_t* a = alpha + size_t(kitRow) * image_.width();
            for (int x = x0; x < x1; ++x) {
                uint32_t v = out[x - x0];
                // Multiplies the pixel's own alpha, the plane's value and the image-wide maximum,
                // then divides by 255 twice with rounding. For 255, 128 and 255 the result is 128.
                // With factors up to 255 the product fits in 32 bits.
                uint32_t av = ((v >> 24) * a[x] * alphaMax_ + 255 * 127) / (255 * 255);
                out[x - x0] = (av << 24) | (v & 0x00FFFFFFu);
            }
        }
    }

    // Converts the listed columns of top-down row y, in list order.
    void readColumns(int y, const std::vector<int>& columns, uint32_t* out) const {
        // Must convert pixels exactly as read() does, or smooth shrinking would show other colours
        // than the remaining paths. The columns are used unchecked, so the caller keeps them
        // within the image width; repeats are fine.
        const uint32_t kitRow = image_.height() - 1 - uint32_t(y);
        const uint8_t* row = image_.row(kitRow);
        const uint32_t bpp = image_.bpp();
        const size_t n = columns.size();
        if (bpp == 24) {
            for (size_t i = 0; i < n; ++i) {
                const uint8_t* p = row + size_t(columns[i]) * 3;
                uint32_t rgb = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
                out[i] = (hasTransColour_ && rgb == transColour_) ? rgb : 0xFF000000u | rgb;
            }
        } else if (bpp == 8) {
            for (size_t i = 0; i < n; ++i) out[i] = palette_[row[columns[i]]];
        } else {
            const int shift0 = 8 - int(bpp);
            const uint32_t mask = (1u << bpp) - 1;
            for (size_t i = 0; i < n; ++i) {
                size_t bit = size_t(columns[i]) * bpp;
                out[i] = palette_[(row[bit >> 3] >> (shift0 - int(bit & 7))) & mask];
            }
        }
        if (const uint8_t* alpha = image_.alphaPlane()) {
            const uint8_t* a = alpha + size_t(kitRow) * image_.width();
            for (size_t i = 0; i < n; ++i) {
                uint32_t v = out[i];
                uint32_t av = ((v >> 24) * a[columns[i]] * alphaMax_ + 255 * 127) / (255 * 255);
                out[i] = (av << 24) | (v & 0x00FFFFFFu);
            }
        }
    }

private:
    const kit::Image& image_;
    std::vector<uint32_t> palette_;
    uint32_t transColour_ = 0;
    bool hasTransColour_ = false;
    uint32_t alphaMax_ = 255;
    bool usePaletteAlpha_ = false;
};

// Mixes all four channels separately. A weight of 0 returns a and 256 returns b exactly; 100 and
// 200 with f = 64 give (100 * 192 + 200 * 64) / 256 = 125.
inline uint32_t lerp(uint32_t a, uint32_t b, uint32_t f) {  // f in 0..256
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        uint32_t ca = (a >> s) & 255, cb = (b >> s) & 255;
        out |= ((ca * (256 - f) + cb * f) >> 8) << s;
    }
    return out;
}

// Up to this many samples per axis stand for the source box behind one device pixel: the exact
// box while it is small, evenly spread points inside larger ones.
constexpr int kMaxSamples = 3;

// Sample positions inside [a, b).
inline int samplesIn(int a, int b, int* out) {
    const int k = b - a;
    if (k <= kMaxSamples) {
        for (int j = 0; j < k; ++j) out[j] = a + j;
        return k;
    }
    // Takes the middle of each of three equal parts: for [0, 12) the samples are 2, 6 and 10. The
    // 64-bit product keeps long spans from overflowing.
    for (int j = 0; j < kMaxSamples; ++j) out[j] = a + int((int64_t(2 * j + 1) * k) / (2 * kMaxSamples));
    return kMaxSamples;
}

// Holds references, so the image and region must live until every thread has been joined. The size
// is stored separately because the blank job passes 1 by 1 for an image that has none.
struct Job {
    const kit::Image& image;
    const RenderRegion& region;
    uint32_t* out;
    int stride;
    int W, H;  // image size
};

void renderRows(const Job& job, int firstRow, int lastRow) {
    const RenderRegion& r = job.region;
    const RowReader reader(job.image);
    const int W = job.W, H = job.H;
    const double sx = double(r.scaledWidth) / W, sy = double(r.scaledHeight) / H;
    // Device columns that fall on the image, and their source columns.
    const int imageCols = std::clamp(r.scaledWidth - r.x, 0, r.width);
    std::vector<int> xmap(size_t(std::max(imageCols, 0)));
    // Starts as an empty span, which the loop widens to the source columns in use; line buffers
    // are indexed relative to srcX0.
    int srcX0 = W, srcX1 = 0;
    for (int i = 0; i < imageCols; ++i) {
        int sxI = std::min(W - 1, int(int64_t(r.x + i) * W / r.scaledWidth));
        xmap[i] = sxI;
        srcX0 = std::min(srcX0, sxI);
        srcX1 = std::max(srcX1, sxI + 1);
    }
    // When nothing can be transparent, the shrinking path may skip alpha weights and blending.
    const bool opaque = !job.image.hasAlpha() && job.image.transIndex() < 0 && !job.image.info().alphaPaletteEnabled;
    // Enlarging on either axis selects bilinear; averaging needs at least one axis shrinking and
    // none growing. At exactly 1:1 both are false and pixels are copied unsmoothed.
    const bool smoothUp = r.smooth && (sx > 1 || sy > 1);
    const bool smoothDown = r.smooth && !smoothUp && (sx < 1 || sy < 1);
    if (smoothUp || smoothDown) {
        // Bilinear taps reach past the nearest columns. At double size, device column 2 maps to
        // source column 1 but also reads column 0, so the span needs a margin on both sides.
        srcX0 = std::max(0, srcX0 - 1);
        srcX1 = std::min(W, srcX1 + int(1 / std::min(sx, 1.0)) + 2);
    }
    // Sampled source columns of each device column, for shrinking with smoothing.
    std::vector<int> sampleColumns;
    std::vector<int> sampleCount(size_t(std::max(imageCols, 0)));
    if (smoothDown) {
        int cols[kMaxSamples];
        for (int i = 0; i < imageCols; ++i) {
            int xa = xmap[i];
            // The right edge is rounded up so that a partly covered column still counts, and the
            // box is never empty. For W = 10 drawn 4 wide, device column 1 covers [2, 5), columns
            // 2, 3 and 4.
            int xb = std::clamp(int((int64_t(r.x + i + 1) * W + r.scaledWidth - 1) / r.scaledWidth), xa + 1, W);
            sampleCount[i] = samplesIn(xa, xb, cols);
            // The samples of all device columns lie in one flat list; the row loops walk it with a
            // single running pointer, taking sampleCount[i] entries per column.
            sampleColumns.insert(sampleColumns.end(), cols, cols + sampleCount[i]);
        }
    }
    std::vector<uint32_t> sampled(sampleColumns.size());
    // Source columns and weights of each device column, for enlarging with smoothing.
    struct Tap {
        int x0, x1;  // relative to srcX0
        uint32_t w;  // 0..256 towards x1
    };
    std::vector<Tap> taps;
    if (smoothUp) {
        taps.resize(size_t(std::max(imageCols, 0)));
        for (int i = 0; i < imageCols; ++i) {
            // Maps the centre of a device pixel to source pixel centres. At four times the size,
            // column 5 gives 5.5 / 4 - 0.5 = 0.875: columns 0 and 1 with weight 224 towards column
            // 1.
            double fx = (r.x + i + 0.5) / sx - 0.5;
            // Left of the first centre fx is negative; x0 then clamps to 0 and the weight to 0, so
            // the edge pixel is repeated.
            int x0 = std::clamp(int(fx < 0 ? -1 : fx), 0, W - 1), x1 = std::min(W - 1, x0 + 1);
            taps[size_t(i)] = {x0 - srcX0, x1 - srcX0, uint32_t(std::clamp(fx - x0, 0.0, 1.0) * 256)};
        }
    }
    std::vector<uint32_t> line(size_t(std::max(srcX1 - srcX0, 1))), line2(line.size());
    std::vector<uint32_t> acc;
    // Matches no source row, so the first image row is always read.
    int cachedRow = -1;

    for (int dy = firstRow; dy < lastRow; ++dy) {
        uint32_t* out = job.out + size_t(dy) * job.stride;
        const int gy = r.y + dy;  // scaled-image row
        // Hatch and background first.
        for (int dx = 0; dx < r.width; ++dx) out[dx] = hatchAt(r.x + dx, gy) ? kHatchColour : r.background;
        // Rows above or below the image keep just the hatch and background.
        if (gy < 0 || gy >= r.scaledHeight || imageCols <= 0 || srcX1 <= srcX0) continue;
        if (smoothUp) {
            // Bilinear between pixel centres; the two source rows are kept while they serve.
            double fy = (gy + 0.5) / sy - 0.5;
            int y0 = std::clamp(int(fy < 0 ? -1 : fy), 0, H - 1), y1 = std::min(H - 1, y0 + 1);
            uint32_t wy = uint32_t(std::clamp(fy - y0, 0.0, 1.0) * 256);
            // y1 follows from y0, so one cached number covers both lines.
            if (y0 != cachedRow) {
                reader.read(y0, srcX0, srcX1, line.data());
                reader.read(y1, srcX0, srcX1, line2.data());
                cachedRow = y0;
            }
            for (int i = 0; i < imageCols; ++i) {
                const Tap& t = taps[size_t(i)];
                uint32_t top = lerp(line[t.x0], line[t.x1], t.w);
                uint32_t bottom = lerp(line2[t.x0], line2[t.x1], t.w);
                out[i] = blend(lerp(top, bottom, wy), out[i]);
            }
        } else if (smoothDown) {
            int ya = std::min(H - 1, int(int64_t(gy) * H / r.scaledHeight));
            int yb = std::clamp(int((int64_t(gy + 1) * H + r.scaledHeight - 1) / r.scaledHeight), ya + 1, H);
            int rows[kMaxSamples];
            const int nRows = samplesIn(ya, yb, rows);
            // Four sums per device column: alpha, red, green, blue. At most nine samples of 255 *
            // 255 go into each, far below the 32-bit limit.
            acc.assign(size_t(imageCols) * 4, 0);
            for (int k = 0; k < nRows; ++k) {
                if (opaque && job.image.bpp() == 24) {
                    // Straight from the pixel bytes.
                    const uint8_t* row = job.image.row(uint32_t(H - 1 - rows[k]));
                    const int* c = sampleColumns.data();
                    for (int i = 0; i < imageCols; ++i) {
                        uint32_t* a = &acc[size_t(i) * 4];
                        for (int j = 0; j < sampleCount[i]; ++j, ++c) {
                            const uint8_t* px = row + size_t(*c) * 3;
                            a[3] += px[0];
                            a[2] += px[1];
                            a[1] += px[2];
                        }
                    }
                    // The raw bytes are already summed, so the conversion below must not add this
                    // row again.
                    continue;
                }
                reader.readColumns(rows[k], sampleColumns, sampled.data());
                const uint32_t* v = sampled.data();
                if (opaque) {
                    // Plain sums: every sample weighs the same.
                    for (int i = 0; i < imageCols; ++i) {
                        uint32_t* a = &acc[size_t(i) * 4];
                        uint32_t rs = 0, gs = 0, bs = 0;
                        for (int j = 0; j < sampleCount[i]; ++j, ++v) {
                            rs += (*v >> 16) & 255;
                            gs += (*v >> 8) & 255;
                            bs += *v & 255;
                        }
                        a[1] += rs;
                        a[2] += gs;
                        a[3] += bs;
                    }
                    continue;
                }
                for (int i = 0; i < imageCols; ++i) {
                    uint32_t* a = &acc[size_t(i) * 4];
                    for (int j = 0; j < sampleCount[i]; ++j, ++v) {
                        const uint32_t px = *v, al = px >> 24;
                        // Colours are weighted by alpha so that transparent samples do not tint
                        // the average.
                        a[0] += al;
                        a[1] += ((px >> 16) & 255) * al;
                        a[2] += ((px >> 8) & 255) * al;
                        a[3] += (px & 255) * al;
                    }
                }
            }
            for (int i = 0; i < imageCols; ++i) {
                const uint32_t* a = &acc[size_t(i) * 4];
                const uint32_t n = uint32_t(sampleCount[i] * nRows);
                if (!n) continue;
                if (opaque) {
                    out[i] = 0xFF000000u | ((a[1] / n) << 16) | ((a[2] / n) << 8) | (a[3] / n);
                    continue;
                }
                // Alpha is averaged over all samples, colour only over the alpha collected. One
                // opaque sample of red 200 and one fully transparent one give alpha 127 and red
                // still 200; with no alpha at all the division is skipped.
                uint32_t al = a[0] / n;
                uint32_t rr = a[0] ? a[1] / a[0] : 0, gg = a[0] ? a[2] / a[0] : 0, bb = a[0] ? a[3] / a[0] : 0;
                out[i] = blend((al << 24) | (rr << 16) | (gg << 8) | bb, out[i]);
            }
        } else {
            int srcY = std::min(H - 1, int(int64_t(gy) * H / r.scaledHeight));
            // When enlarged, several device rows share one source row, which is then converted
            // only once.
            if (srcY != cachedRow) {
                reader.read(srcY, srcX0, srcX1, line.data());
                cachedRow = srcY;
            }
            for (int i = 0; i < imageCols; ++i) out[i] = blend(line[xmap[i] - srcX0], out[i]);
        }
    }
}

}  // namespace

void renderRegion(const kit::Image& image, const RenderRegion& region, uint32_t* out, int stride) {
    if (region.width <= 0 || region.height <= 0) return;
    Job job{image, region, out, stride, int(image.width()), int(image.height())};
    if (!image.isValid() || job.W == 0 || job.H == 0 || region.scaledWidth <= 0 || region.scaledHeight <= 0) {
        RenderRegion blank = region;
        // A drawn height of 0 makes renderRows() stop after the hatch on every row, and the size
        // of 1 by 1 keeps its scale factors from dividing by zero. The invalid image's pixels are
        // never read.
        blank.scaledHeight = 0;
        kit::Image none;
        Job empty{none, blank, out, stride, 1, 1};
        renderRows(empty, 0, region.height);
        return;
    }
    const int64_t work = int64_t(region.width) * region.height;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Below 200000 pixels one thread does all the work; a 500 by 400 region is the first to be
    // split, over at most 8 threads.
    const int threads = work < 200000 ? 1 : int(std::min<unsigned>(cores, 8));
    if (threads == 1) {
        renderRows(job, 0, region.height);
        return;
    }
    std::vector<std::thread> pool;
    // Rounded up so that the bands cover every row. Nine rows on 8 threads make bands of 2, the
    // fifth holding one row; later ones would be empty and are not started.
    const int band = (region.height + threads - 1) / threads;
    for (int t = 1; t < threads; ++t) {
        int a = t * band, b = std::min(region.height, a + band);
        if (a < b) pool.emplace_back([&job, a, b] { renderRows(job, a, b); });
    }
    // The calling thread draws the first band itself, then waits for the others, whose lambdas
    // refer to the local job.
    renderRows(job, 0, std::min(band, region.height));
    for (auto& th : pool) th.join();
}

}  // namespace ravlo
