// PNG through libpng. Pixels go straight into the image's rows wherever the kit's layout is
// what libpng can produce (palette, grey, blue-green-red); only alpha and 2-bit palettes pass
// through a row of scratch space.
//
// Transparency in the kit: an indexed image has transIndex; a 24-bit image is transparent by
// colour when transIndex >= 0, the colour being transColor; an alpha plane is per pixel.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "kit/PackedIndex.h"
#include "kit/codecs/Formats.h"

namespace kit {

namespace {

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
// Largest side libpng accepts; the pixel budget is Image::create's to enforce.
constexpr uint32_t kMaxSide = 1u << 20;
// Ancillary chunks nobody here looks at: skipping them keeps text and profile bombs away.
constexpr png_byte kIgnoredChunks[] = {'t', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0, 'i', 'T', 'X', 't', 0,
                                       'i', 'C', 'C', 'P', 0, 's', 'P', 'L', 'T', 0, 'e', 'X', 'I', 'f', 0,
                                       't', 'I', 'M', 'E', 0, 'h', 'I', 'S', 'T', 0, 'b', 'K', 'G', 'D', 0,
                                       'g', 'A', 'M', 'A', 0, 'c', 'H', 'R', 'M', 0, 's', 'R', 'G', 'B', 0,
                                       's', 'B', 'I', 'T', 0, 'o', 'F', 'F', 's', 0, 'p', 'C', 'A', 'L', 0,
                                       's', 'C', 'A', 'L', 0};
constexpr int kProgressRows = 64;

// Where a libpng error leaves its text before jumping back to the setjmp of the running call.
struct ErrorText {
    char text[200] = {};
};

void onError(png_structp png, png_const_charp message) {
    auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
    std::snprintf(error->text, sizeof error->text, "PNG: %s", message ? message : "error");
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}  // damaged ancillary chunks are dropped quietly

struct MemoryInput {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void readFromMemory(png_structp png, png_bytep out, size_t length) {
    auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (length > in->size - in->pos) png_error(png, "file is truncated");
    std::memcpy(out, in->data + in->pos, length);
    in->pos += length;
}

void writeToSink(png_structp png, png_bytep data, size_t length) {
    bool written = false;
    try {  // nothing may unwind through libpng
        written = static_cast<ByteSink*>(png_get_io_ptr(png))->write(data, length);
    } catch (...) {
    }
    if (!written) png_error(png, "write error");
}

void flushSink(png_structp) {}

// libpng's read or write structure with its info structure, freed together.
template <bool kWrite>
class PngHandle {
public:
    explicit PngHandle(ErrorText& error)
        : png_(kWrite ? png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onError, onWarning)
                      : png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, onError, onWarning)),
          info_(png_ ? png_create_info_struct(png_) : nullptr) {}
    ~PngHandle() {
        if (!png_) return;
        if constexpr (kWrite)
            png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
        else
            png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
    }
    PngHandle(const PngHandle&) = delete;
    PngHandle& operator=(const PngHandle&) = delete;
    bool valid() const { return png_ && info_; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_;
    png_infop info_;
};
using ReadHandle = PngHandle<false>;
using WriteHandle = PngHandle<true>;

int32_t pixelsPerMetreToDpi(png_uint_32 ppm) { return int32_t(ppm * 0.0254 + 0.5); }
png_uint_32 dpiToPixelsPerMetre(int32_t dpi) { return png_uint_32(dpi / 0.0254 + 0.5); }

// ---------------------------------------------------------------------------------------------
// Reading

// How a libpng output row becomes a kit row.
enum class RowForm {
    Direct,      // libpng writes the kit's row itself
    Widen2To4,   // 2-bit palette indices, one byte each from libpng, packed into nibbles
    RgbaSplit,   // red-green-blue-alpha: colour (swapped) into the row, alpha into the plane
    GreyAlpha,   // grey-alpha pairs: grey index into the row, alpha into the plane
};

struct ReadPlan {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bpp = 0;
    RowForm form = RowForm::Direct;
    size_t scratchBytes = 0;
    int passes = 1;
    bool readingRows = false;  // past the header: an error now keeps the rows read so far
};

// The inner loops of the alpha forms; called with a literal step 1 for whole rows so the
// compiler can specialise them.
inline void splitRgba(const uint8_t* in, uint8_t* out, uint8_t* alpha, uint32_t first, uint32_t width, uint32_t step) {
    for (uint32_t x = first; x < width; x += step) {
        const uint8_t* p = in + size_t(x) * 4;
        uint8_t* q = out + size_t(x) * 3;
        q[0] = p[2];
        q[1] = p[1];
        q[2] = p[0];
        alpha[x] = p[3];
    }
}

inline void splitGreyAlpha(const uint8_t* in, uint8_t* out, uint8_t* alpha, uint32_t first, uint32_t width,
                           uint32_t step) {
    for (uint32_t x = first; x < width; x += step) {
        out[x] = in[size_t(x) * 2];
        alpha[x] = in[size_t(x) * 2 + 1];
    }
}

// Converts the pixels x = first, first + step, ... of libpng's row (an interlace pass writes
// only those) into picture row y.
void convertRow(const ReadPlan& plan, const uint8_t* in, uint32_t y, uint32_t first, uint32_t step, Image& image) {
    const uint32_t kitRow = plan.height - 1 - y;
    uint8_t* out = image.row(kitRow);
    uint8_t* alpha = image.hasAlpha() ? image.alphaPlane() + size_t(kitRow) * plan.width : nullptr;
    switch (plan.form) {
        case RowForm::Direct: break;
        case RowForm::Widen2To4:
            if (step == 1) {
                uint32_t x = 0;
                for (; x + 1 < plan.width; x += 2) out[x >> 1] = uint8_t(in[x] << 4 | in[x + 1]);
                if (x < plan.width) out[x >> 1] = uint8_t(in[x] << 4);
            } else {
                for (uint32_t x = first; x < plan.width; x += step) {
                    const int shift = (x & 1) ? 0 : 4;
                    out[x >> 1] = uint8_t((out[x >> 1] & ~(0x0f << shift)) | (in[x] & 0x0f) << shift);
                }
            }
            break;
        case RowForm::RgbaSplit:
            // The swap to blue-green-red is done here rather than by libpng: one pass, not two.
            if (step == 1)
                splitRgba(in, out, alpha, 0, plan.width, 1);
            else
                splitRgba(in, out, alpha, first, plan.width, step);
            break;
        case RowForm::GreyAlpha:
            if (step == 1)
                splitGreyAlpha(in, out, alpha, 0, plan.width, 1);
            else
                splitGreyAlpha(in, out, alpha, first, plan.width, step);
            break;
    }
}

// Index of a grey sample of `depth` bits in the 8-bit grey palette libpng expands it to.
int greyIndex(int sample, int depth) { return depth >= 8 ? sample : sample * 255 / ((1 << depth) - 1); }

// Chooses the transformations for the file and creates the image. Runs under the caller's setjmp.
bool prepareRead(png_structp png, png_infop info, Image& image, ReadPlan& plan) {
    png_uint_32 width, height;
    int depth, colorType, interlace;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    plan.width = width;
    plan.height = height;

    png_bytep transAlpha = nullptr;
    int numTrans = 0;
    png_color_16p transValue = nullptr;
    const bool hasTrns = png_get_tRNS(png, info, &transAlpha, &numTrans, &transValue) != 0;
    png_colorp palette = nullptr;
    int numPalette = 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_get_PLTE(png, info, &palette, &numPalette);

    if (depth == 16) png_set_scale_16(png);
    int32_t transIndex = -1;
    bool transIsColour = false;
    png_color_16 transColour{};

    switch (colorType) {
        case PNG_COLOR_TYPE_PALETTE: {
            // One fully transparent entry is the kit's transparent index; any other use of
            // tRNS needs per-pixel alpha.
            int seeThrough = 0, single = -1;
            for (int i = 0; hasTrns && transAlpha && i < numTrans && i < numPalette; ++i)
                if (transAlpha[i] != 255) {
                    ++seeThrough;
                    single = transAlpha[i] == 0 ? i : -1;
                }
            if (seeThrough > 1 || (seeThrough == 1 && single < 0)) {
                png_set_palette_to_rgb(png);
                png_set_tRNS_to_alpha(png);
                plan.bpp = 24;
                plan.form = RowForm::RgbaSplit;
            } else {
                transIndex = seeThrough == 1 ? single : -1;
                plan.bpp = depth == 1 ? 1 : depth <= 4 ? 4 : 8;
                if (depth == 2) {
                    png_set_packing(png);
                    plan.form = RowForm::Widen2To4;
                }
            }
            break;
        }
        case PNG_COLOR_TYPE_GRAY:
            if (hasTrns && transValue && depth == 16) {
                // Sixteen-bit samples shrink to eight, so one transparent value would become a
                // band of them: keep the file's exact transparency as alpha instead.
                png_set_tRNS_to_alpha(png);
                plan.bpp = 8;
                plan.form = RowForm::GreyAlpha;
                break;
            }
            plan.bpp = depth == 1 ? 1 : 8;
            if (depth == 2 || depth == 4) png_set_expand_gray_1_2_4_to_8(png);
            if (hasTrns && transValue && transValue->gray < (1 << depth))
                transIndex = depth == 1 ? transValue->gray : greyIndex(transValue->gray, depth);
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            plan.bpp = 8;
            plan.form = RowForm::GreyAlpha;
            break;
        case PNG_COLOR_TYPE_RGB:
            plan.bpp = 24;
            if (hasTrns && transValue && depth == 16) {
                png_set_tRNS_to_alpha(png);
                plan.form = RowForm::RgbaSplit;
            } else {
                png_set_bgr(png);
            }
            if (hasTrns && transValue && depth < 16) {
                transIsColour = true;
                transColour = *transValue;
            }
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            plan.bpp = 24;
            plan.form = RowForm::RgbaSplit;
            break;
        default: return image.fail("PNG: unknown colour type");
    }
    // The kit's size limit comes before libpng sizes its row buffers.
    if (!image.create(width, height, plan.bpp, kTypePng)) return false;
    if (plan.form == RowForm::RgbaSplit || plan.form == RowForm::GreyAlpha) {
        if (!image.alphaCreate()) return image.fail("Image::Create can't allocate memory");
    }
    plan.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (plan.form != RowForm::Direct) plan.scratchBytes = png_get_rowbytes(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE && plan.bpp <= 8) {
        const int entries = int(image.numColors());
        for (int i = 0; i < entries; ++i)
            image.setPaletteColor(uint32_t(i), i < numPalette ? rgb(palette[i].red, palette[i].green, palette[i].blue)
                                                              : Rgb{});
    }
    if (transIndex >= 0 && transIndex < int(image.numColors())) {
        image.setTransIndex(transIndex);
        image.setTransColor(image.paletteColor(uint32_t(transIndex)));
    }
    if (transIsColour) {
        const int mask = depth >= 8 ? 0xff : (1 << depth) - 1;
        image.setTransColor(rgb(uint8_t(transColour.red & mask), uint8_t(transColour.green & mask),
                                uint8_t(transColour.blue & mask)));
        image.setTransIndex(0);
    }
    png_uint_32 xPpm, yPpm;
    int unit;
    if (png_get_pHYs(png, info, &xPpm, &yPpm, &unit) && unit == PNG_RESOLUTION_METER && xPpm && yPpm) {
        image.setXDpi(pixelsPerMetreToDpi(xPpm));
        image.setYDpi(pixelsPerMetreToDpi(yPpm));
    }
    return true;
}

// Runs libpng from the signature to the last row. Everything that must be freed lives in the
// caller, so an error's longjmp skips nothing but libpng's own frames.
bool runRead(ReadHandle& handle, const ErrorText& error, MemoryInput& input, Image& image, ReadPlan& plan,
             std::unique_ptr<uint8_t[]>& scratch) {
    png_structp png = handle.png();
    png_infop info = handle.info();
    if (setjmp(png_jmpbuf(png))) {
        if (plan.readingRows && image.isValid()) return keepDamaged(image, error.text);
        image.destroy();
        return image.fail(error.text);
    }
    png_set_read_fn(png, &input, readFromMemory);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks, int(sizeof kIgnoredChunks / 5));
    png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_WARN_DISCARD);
    png_read_info(png, info);
    if (!prepareRead(png, info, image, plan)) return false;
    if (plan.scratchBytes) {
        scratch.reset(new (std::nothrow) uint8_t[plan.scratchBytes]);
        if (!scratch) {
            image.destroy();
            return image.fail("PNG: can't allocate memory");
        }
    }
    const uint64_t totalRows = uint64_t(plan.height) * plan.passes;
    uint64_t done = 0;
    plan.readingRows = true;
    for (int pass = 0; pass < plan.passes; ++pass) {
        const bool interlaced = plan.passes > 1;
        const uint32_t first = interlaced ? PNG_PASS_START_COL(pass) : 0;
        const uint32_t step = interlaced ? 1u << PNG_PASS_COL_SHIFT(pass) : 1;
        for (uint32_t y = 0; y < plan.height; ++y, ++done) {
            if (plan.form == RowForm::Direct) {
                png_read_row(png, image.row(plan.height - 1 - y), nullptr);
            } else {
                png_read_row(png, scratch.get(), nullptr);
                if (!interlaced || PNG_ROW_IN_INTERLACE_PASS(y, pass))
                    convertRow(plan, scratch.get(), y, first, step, image);
            }
            if (done % kProgressRows == 0) {
                image.progress() = int32_t(done * 100 / totalRows);
                if (image.escaped()) {
                    image.destroy();
                    return image.fail("PNG: cancelled");
                }
            }
        }
    }
    // Chunks after the pixels (text, time, IEND) change nothing, so a file cut short after its
    // image data still loads.
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

enum class WriteForm {
    Rgb,        // 24-bit rows as they are
    Rgba,       // colour (through the palette for indexed images) plus alpha
    Palette,    // indexed rows as they are
    Grey,       // indexed rows of a grey ramp palette, as grey samples
    GreyAlpha,  // 8-bit grey ramp rows plus alpha
};

struct WritePlan {
    WriteForm form = WriteForm::Rgb;
    int colorType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    png_color palette[256] = {};
    int numPalette = 0;
    png_byte trans[256] = {};
    int numTrans = 0;
    png_color_16 transValue{};
    bool hasTransValue = false;
    size_t scratchBytes = 0;
};

// Alpha of each palette entry when every pixel of an entry has the same alpha; false otherwise.
bool alphaPerEntry(const Image& image, png_byte (&alphaOf)[256]) {
    bool seen[256] = {};
    const uint32_t w = image.width(), bpp = image.bpp();
    for (uint32_t y = 0; y < image.height(); ++y) {
        const uint8_t* row = image.row(y);
        const uint8_t* alpha = image.alphaPlane() + size_t(y) * w;
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t index = indexAt(row, bpp, x);
            if (!seen[index]) {
                seen[index] = true;
                alphaOf[index] = alpha[x];
            } else if (alphaOf[index] != alpha[x]) {
                return false;
            }
        }
    }
    for (int i = 0; i < 256; ++i)
        if (!seen[i]) alphaOf[i] = 255;
    return true;
}

void planWrite(const Image& image, WritePlan& plan) {
    const uint32_t bpp = image.bpp();
    const int32_t transIndex = image.transIndex();
    const bool hasTransIndex = bpp <= 8 && transIndex >= 0 && uint32_t(transIndex) < image.numColors();
    if (bpp == 24) {
        if (image.hasAlpha()) {
            plan.form = WriteForm::Rgba;
        } else {
            plan.form = WriteForm::Rgb;
            if (transIndex >= 0) {
                const Rgb c = image.transColor();
                plan.transValue.red = c.red;
                plan.transValue.green = c.green;
                plan.transValue.blue = c.blue;
                plan.hasTransValue = true;
            }
        }
    } else if (image.hasGreyRamp() && !image.hasAlpha()) {
        plan.form = WriteForm::Grey;
        plan.depth = int(bpp);
        if (hasTransIndex) {
            plan.transValue.gray = png_uint_16(transIndex);
            plan.hasTransValue = true;
        }
    } else if (image.hasGreyRamp() && bpp == 8) {
        plan.form = WriteForm::GreyAlpha;
    } else {
        plan.form = WriteForm::Palette;
        plan.depth = int(bpp);
        plan.numPalette = int(image.numColors());
        for (int i = 0; i < plan.numPalette; ++i) {
            const Rgb c = image.paletteColor(uint32_t(i));
            plan.palette[i] = png_color{c.red, c.green, c.blue};
        }
        png_byte alphaOf[256];
        std::memset(alphaOf, 255, sizeof alphaOf);
        if (image.hasAlpha() && !alphaPerEntry(image, alphaOf)) {
            // Pixels of one entry differ in alpha: only a full-colour file keeps that.
            plan.form = WriteForm::Rgba;
        } else {
            if (hasTransIndex) alphaOf[transIndex] = 0;
            for (int i = 0; i < plan.numPalette; ++i)
                if (alphaOf[i] != 255) plan.numTrans = i + 1;
            std::memcpy(plan.trans, alphaOf, size_t(plan.numTrans));
        }
    }
    switch (plan.form) {
        case WriteForm::Rgb: plan.colorType = PNG_COLOR_TYPE_RGB; break;
        case WriteForm::Rgba:
            plan.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
            plan.depth = 8;
            plan.scratchBytes = size_t(image.width()) * 4;
            break;
        case WriteForm::Palette: plan.colorType = PNG_COLOR_TYPE_PALETTE; break;
        case WriteForm::Grey: plan.colorType = PNG_COLOR_TYPE_GRAY; break;
        case WriteForm::GreyAlpha:
            plan.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
            plan.depth = 8;
            plan.scratchBytes = size_t(image.width()) * 2;
            break;
    }
}

// Builds the interleaved row of picture row y for the alpha forms; a transparent index also
// clears alpha.
void interleaveRow(const Image& image, const WritePlan& plan, uint32_t y, uint8_t* out) {
    const uint32_t w = image.width(), kitRow = image.height() - 1 - y;
    const uint8_t* row = image.row(kitRow);
    const uint8_t* alpha = image.hasAlpha() ? image.alphaPlane() + size_t(kitRow) * w : nullptr;
    const int32_t transIndex = image.bpp() <= 8 ? image.transIndex() : -1;
    if (plan.form == WriteForm::GreyAlpha) {
        for (uint32_t x = 0; x < w; ++x) {
            out[2 * x] = row[x];
            out[2 * x + 1] = row[x] == transIndex ? 0 : alpha ? alpha[x] : 255;
        }
    } else if (image.bpp() == 24) {
        for (uint32_t x = 0; x < w; ++x) {
            out[4 * x] = row[3 * x];
            out[4 * x + 1] = row[3 * x + 1];
            out[4 * x + 2] = row[3 * x + 2];
            out[4 * x + 3] = alpha ? alpha[x] : 255;
        }
    } else {
        const Rgb* palette = image.palette();
        const uint32_t bpp = image.bpp();
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t index = indexAt(row, bpp, x);
            const Rgb c = palette[index];
            out[4 * x] = c.blue;
            out[4 * x + 1] = c.green;
            out[4 * x + 2] = c.red;
            out[4 * x + 3] = index == transIndex ? 0 : alpha ? alpha[x] : 255;
        }
    }
}

bool runWrite(WriteHandle& handle, const ErrorText& error, ByteSink& sink, Image& image, const WritePlan& plan,
              uint8_t* scratch) {
    png_structp png = handle.png();
    png_infop info = handle.info();
    if (setjmp(png_jmpbuf(png))) return image.fail(error.text);
    png_set_write_fn(png, &sink, writeToSink, flushSink);
    const bool interlace = (image.codecOption(kTypePng) & 1) != 0;
    png_set_IHDR(png, info, image.width(), image.height(), plan.depth, plan.colorType,
                 interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    // Palette and sub-byte rows compress best unfiltered. For the rest, trying every filter on
    // every row costs a fifth more time for a few per cent; "up" alone came out as small as the
    // adaptive choice on photos, noise and smooth scans, and is the fastest.
    if (plan.colorType == PNG_COLOR_TYPE_PALETTE || plan.depth < 8)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    else
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    if (plan.numPalette) png_set_PLTE(png, info, plan.palette, plan.numPalette);
    if (plan.numTrans) png_set_tRNS(png, info, plan.trans, plan.numTrans, nullptr);
    if (plan.hasTransValue) png_set_tRNS(png, info, nullptr, 0, &plan.transValue);
    if (image.xDpi() > 0 && image.yDpi() > 0)
        png_set_pHYs(png, info, dpiToPixelsPerMetre(image.xDpi()), dpiToPixelsPerMetre(image.yDpi()),
                     PNG_RESOLUTION_METER);
    png_write_info(png, info);
    if (plan.colorType == PNG_COLOR_TYPE_RGB || plan.colorType == PNG_COLOR_TYPE_RGB_ALPHA) png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);

    const uint32_t height = image.height();
    const uint64_t totalRows = uint64_t(height) * passes;
    uint64_t done = 0;
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t y = 0; y < height; ++y, ++done) {
            if (!scratch) {
                png_write_row(png, image.row(height - 1 - y));
            } else {
                if (passes == 1 || PNG_ROW_IN_INTERLACE_PASS(y, pass)) interleaveRow(image, plan, y, scratch);
                png_write_row(png, scratch);
            }
            if (done % kProgressRows == 0) {
                image.progress() = int32_t(done * 100 / totalRows);
                if (image.escaped()) return image.fail("PNG: cancelled");
            }
        }
    }
    png_write_end(png, nullptr);
    return true;
}

constexpr FormatDeclaration kPngDeclaration = {
    .type = kTypePng,
    .rowOrder = 4,
    .rowName = "PNG files",
    .patterns = "*.png",
    .suffixes = "png",
    .supportedOrder = 4,
    .supportedPatterns = "*.png",
    .opens = true,
    .saves = true,
};

class PngCodec final : public Codec {
public:
    uint32_t type() const override { return kTypePng; }
    const FormatDeclaration& declaration() const override { return kPngDeclaration; }
    const char* name() const override { return "PNG"; }

    bool detect(const uint8_t* data, size_t size) const override {
        return data && size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
    }

    // From IHDR alone: a palette file whose tRNS needs per-pixel alpha reports its palette depth
    // here, though decoding gives 24 bits plus alpha.
    bool readHeader(const uint8_t* data, size_t size, HeaderInfo& out) const override {
        if (!detect(data, size) || size < 33 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
        auto be32 = [data](size_t at) {
            return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
        };
        const uint32_t width = be32(16), height = be32(20);
        const uint8_t depth = data[24], colorType = data[25];
        if (width == 0 || height == 0) return false;
        out.width = width;
        out.height = height;
        out.frames = 1;
        switch (colorType) {
            case PNG_COLOR_TYPE_PALETTE: out.bpp = depth == 1 ? 1 : depth <= 4 ? 4 : 8; break;
            case PNG_COLOR_TYPE_GRAY: out.bpp = depth == 1 ? 1 : 8; break;
            case PNG_COLOR_TYPE_GRAY_ALPHA: out.bpp = 8; break;
            case PNG_COLOR_TYPE_RGB:
            case PNG_COLOR_TYPE_RGB_ALPHA: out.bpp = 24; break;
            default: return false;
        }
        return true;
    }

    bool decode(const uint8_t* data, size_t size, Image& image) const override {
        if (!detect(data, size)) return image.fail("PNG: not a PNG file");
        if (image.currentFrame() != 0) return image.fail("Decode: frame index out of range");
        ErrorText error;
        ReadHandle handle(error);
        if (!handle.valid()) return image.fail("PNG: can't allocate memory");
        MemoryInput input{data, size, 0};
        ReadPlan plan;
        std::unique_ptr<uint8_t[]> scratch;
        if (!runRead(handle, error, input, image, plan, scratch)) return false;
        return finishSingleFrame(image);
    }

    bool encode(Image& image, ByteSink& out) const override {
        if (!image.isValid()) return image.fail("PNG: no image");
        WritePlan plan;
        planWrite(image, plan);
        std::unique_ptr<uint8_t[]> scratch;
        if (plan.scratchBytes) {
            scratch.reset(new (std::nothrow) uint8_t[plan.scratchBytes]);
            if (!scratch) return image.fail("PNG: can't allocate memory");
        }
        ErrorText error;
        WriteHandle handle(error);
        if (!handle.valid()) return image.fail("PNG: can't allocate memory");
        if (!runWrite(handle, error, out, image, plan, scratch.get())) return false;
        image.progress() = 100;
        return true;
    }
};

}  // namespace

const Codec& pngCodec() {
    static const PngCodec codec;
    return codec;
}

}  // namespace kit
