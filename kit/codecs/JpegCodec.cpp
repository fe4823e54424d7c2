// JPEG through libjpeg-turbo. The decoder writes blue-green-red (or grey) scanlines straight into
// the image's rows; only CMYK passes through a scratch row. Fatal library errors come back
// through the error manager's longjmp with the library's text; warnings (a file cut short,
// corrupt entropy data) leave an image, as other readers do.
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

#include "kit/Exif.h"
#include "kit/PackedIndex.h"
#include "kit/codecs/Formats.h"

namespace kit {

namespace {

// A progressive file with thousands of tiny scans would keep the decoder busy for minutes.
constexpr int kMaxScans = 1000;
constexpr size_t kOutputBufferSize = 64 * 1024;
constexpr int kRowBatch = 16;

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char text[JMSG_LENGTH_MAX + 16];
    char warning[JMSG_LENGTH_MAX + 16];  // the first warning (data cut short, corrupt data)
    bool readingRows;                    // past the header: an error now keeps the rows read so far
};

[[noreturn]] void failWith(j_common_ptr cinfo, const char* text) {
    auto* error = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(error->text, sizeof error->text, "JPEG: %s", text);
    std::longjmp(error->jump, 1);
}

[[noreturn]] void onError(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    failWith(cinfo, message);
}

// The library sends only its first warning here (it counts the rest); it is kept for the load warning.
void onMessage(j_common_ptr cinfo) {
    auto* error = reinterpret_cast<ErrorManager*>(cinfo->err);
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    std::snprintf(error->warning, sizeof error->warning, "JPEG: %s", message);
}

void installErrorManager(ErrorManager& error) {
    jpeg_std_error(&error.pub);
    error.pub.error_exit = onError;
    error.pub.output_message = onMessage;
    error.text[0] = 0;
    error.warning[0] = 0;
    error.readingRows = false;
}

// Reports progress, and stops on escape or on a scan flood.
struct ProgressMonitor {
    jpeg_progress_mgr pub;
    Image* image;
};

void onProgress(j_common_ptr cinfo) {
    auto* monitor = reinterpret_cast<ProgressMonitor*>(cinfo->progress);
    if (monitor->image->escaped()) failWith(cinfo, "cancelled");
    if (cinfo->is_decompressor) {
        const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->progressive_mode && d->input_scan_number > kMaxScans) failWith(cinfo, "too many scans");
    }
    const jpeg_progress_mgr& p = monitor->pub;
    if (p.total_passes > 0 && p.pass_limit > 0) {
        const double done = (p.completed_passes + double(p.pass_counter) / p.pass_limit) / p.total_passes;
        monitor->image->progress() = int32_t(std::clamp(done, 0.0, 1.0) * 100);
    }
}

void installProgressMonitor(ProgressMonitor& monitor, Image& image) {
    monitor.pub.progress_monitor = onProgress;
    monitor.pub.pass_counter = monitor.pub.pass_limit = 0;
    monitor.pub.completed_passes = monitor.pub.total_passes = 0;
    monitor.image = &image;
}

// The library objects of one read. The struct starts zeroed, which makes destroying it
// harmless even when creation never happened.
struct Decompressor {
    jpeg_decompress_struct cinfo;
    ErrorManager error;
    ProgressMonitor monitor;

    Decompressor() { std::memset(static_cast<void*>(&cinfo), 0, sizeof cinfo); }
    ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

struct Compressor {
    jpeg_compress_struct cinfo;
    ErrorManager error;
    ProgressMonitor monitor;

    Compressor() { std::memset(static_cast<void*>(&cinfo), 0, sizeof cinfo); }
    ~Compressor() { jpeg_destroy_compress(&cinfo); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
};

// ---------------------------------------------------------------------------------------------
// Quality estimate

// The example tables of the JPEG standard (natural order), which encoders scale by quality.
constexpr uint16_t kLuminanceTable[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24,  40, 57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87,  103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr uint16_t kChrominanceTable[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Distance between a file's table and the standard table scaled the usual way for `quality`.
long tableDistance(const JQUANT_TBL* table, const uint16_t (&base)[64], int quality) {
    const long scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    bool baseline = true;
    for (int i = 0; i < 64; ++i) baseline = baseline && table->quantval[i] <= 255;
    long distance = 0;
    for (int i = 0; i < 64; ++i) {
        const long value = std::clamp((base[i] * scale + 50) / 100, 1L, baseline ? 255L : 32767L);
        distance += std::labs(value - long(table->quantval[i]));
    }
    return distance;
}

// The quality 1..100 whose scaled standard tables come closest to the file's luminance and
// chrominance tables: exact for files from the common encoders, a near guess for the rest.
float estimateQuality(const jpeg_decompress_struct& cinfo) {
    const JQUANT_TBL* luminance = cinfo.quant_tbl_ptrs[0];
    const JQUANT_TBL* chrominance = cinfo.num_components > 1 ? cinfo.quant_tbl_ptrs[1] : nullptr;
    if (!luminance) return 0;
    int best = 0;
    long bestDistance = -1;
    for (int quality = 1; quality <= 100; ++quality) {
        long distance = tableDistance(luminance, kLuminanceTable, quality);
        if (chrominance) distance += tableDistance(chrominance, kChrominanceTable, quality);
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = quality;
        }
    }
    return float(best);
}

// ---------------------------------------------------------------------------------------------
// Reading

struct JfifDensity {
    int unit = 0;  // 0 none, 1 dots per inch, 2 dots per cm
    int x = 0;
    int y = 0;
};

// Adobe CMYK files store inverted inks, so colour = C * K; plain CMYK stores real inks.
void cmykToBgr(const uint8_t* in, uint8_t* out, uint32_t width, bool inverted) {
    auto mul = [](unsigned a, unsigned b) {
        const unsigned t = a * b + 128;
        return uint8_t((t + (t >> 8)) >> 8);
    };
    for (uint32_t x = 0; x < width; ++x, in += 4, out += 3) {
        unsigned c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[0] = mul(y, k);
        out[1] = mul(m, k);
        out[2] = mul(c, k);
    }
}

// Runs the library from the header to the last scanline. Objects that need freeing live in the
// caller, so the error manager's longjmp skips only library frames.
bool runDecode(Decompressor& d, const uint8_t* data, size_t size, Image& image, std::unique_ptr<uint8_t[]>& scratch,
               JfifDensity& density) {
    jpeg_decompress_struct& cinfo = d.cinfo;
    cinfo.err = &d.error.pub;
    installErrorManager(d.error);
    if (setjmp(d.error.jump)) {
        if (d.error.readingRows && image.isValid() && !image.escaped()) return keepDamaged(image, d.error.text);
        image.destroy();
        return image.fail(d.error.text);
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = long(std::min<uint64_t>(kMaxImageBytes, LONG_MAX));
    installProgressMonitor(d.monitor, image);
    cinfo.progress = &d.monitor.pub;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);

    bool cmyk = false;
    uint32_t bpp = 24;
    switch (cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE:
            cinfo.out_color_space = JCS_GRAYSCALE;
            bpp = 8;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            cinfo.out_color_space = JCS_CMYK;
            cmyk = true;
            break;
        default: cinfo.out_color_space = JCS_EXT_BGR; break;
    }
    const unsigned scale = image.info().jpegScale;
    cinfo.scale_num = 1;
    cinfo.scale_denom = scale == 2 || scale == 4 || scale == 8 ? scale : 1;
    jpeg_calc_output_dimensions(&cinfo);
    if (!image.create(cinfo.output_width, cinfo.output_height, bpp, kTypeJpg)) return false;
    if (cmyk) {
        scratch.reset(new (std::nothrow) uint8_t[size_t(cinfo.output_width) * 4]);
        if (!scratch) {
            image.destroy();
            return image.fail("JPEG: can't allocate memory");
        }
    }
    image.setJpegQuality(estimateQuality(cinfo));
    if (cinfo.saw_JFIF_marker) density = JfifDensity{cinfo.density_unit, cinfo.X_density, cinfo.Y_density};

    d.error.readingRows = true;
    jpeg_start_decompress(&cinfo);
    const uint32_t height = cinfo.output_height;
    JSAMPROW rows[kRowBatch];
    while (cinfo.output_scanline < height) {
        const uint32_t first = cinfo.output_scanline;
        JDIMENSION got;
        if (cmyk) {
            rows[0] = scratch.get();
            got = jpeg_read_scanlines(&cinfo, rows, 1);
            if (got) cmykToBgr(scratch.get(), image.row(height - 1 - first), cinfo.output_width, cinfo.saw_Adobe_marker);
        } else {
            const uint32_t batch = std::min<uint32_t>(kRowBatch, height - first);
            for (uint32_t i = 0; i < batch; ++i) rows[i] = image.row(height - 1 - (first + i));
            got = jpeg_read_scanlines(&cinfo, rows, batch);
        }
        if (got == 0) failWith(reinterpret_cast<j_common_ptr>(&cinfo), "no scanlines decoded");
    }
    // Whatever follows the last scanline cannot change the picture; the file is not read further.
    // A warning on the way (data cut short, corrupt entropy data) means part of it is guessed.
    if (d.error.warning[0]) image.setLoadWarning(d.error.warning);
    return true;
}

// Resolution from the JFIF density, else from EXIF.
void applyResolution(const JfifDensity& density, const uint8_t* data, size_t size, Image& image) {
    if (density.x > 0 && density.y > 0 && (density.unit == 1 || density.unit == 2)) {
        const double factor = density.unit == 2 ? 2.54 : 1.0;
        image.setXDpi(int32_t(std::lround(density.x * factor)));
        image.setYDpi(int32_t(std::lround(density.y * factor)));
        return;
    }
    ExifInfo exif;
    if (!readExif(data, size, exif)) return;
    const double x = exif.xResolution / exif.resolutionUnit, y = exif.yResolution / exif.resolutionUnit;
    if (x >= 1 && y >= 1 && x < 1e6 && y < 1e6) {
        image.setXDpi(int32_t(std::lround(x)));
        image.setYDpi(int32_t(std::lround(y)));
    }
}

bool runReadHeader(Decompressor& d, const uint8_t* data, size_t size, HeaderInfo& out) {
    jpeg_decompress_struct& cinfo = d.cinfo;
    cinfo.err = &d.error.pub;
    installErrorManager(d.error);
    if (setjmp(d.error.jump)) return false;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    out.width = cinfo.image_width;
    out.height = cinfo.image_height;
    out.bpp = cinfo.jpeg_color_space == JCS_GRAYSCALE ? 8 : 24;
    out.frames = 1;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

struct SinkDestination {
    jpeg_destination_mgr pub;
    ByteSink* sink;
    JOCTET buffer[kOutputBufferSize];
};

bool writeToSink(ByteSink* sink, const void* data, size_t size) {
    try {  // nothing may unwind through the library
        return sink->write(data, size);
    } catch (...) {
        return false;
    }
}

void initDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<SinkDestination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kOutputBufferSize;
}

boolean emptyOutputBuffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<SinkDestination*>(cinfo->dest);
    if (!writeToSink(dest->sink, dest->buffer, kOutputBufferSize))
        failWith(reinterpret_cast<j_common_ptr>(cinfo), "write error");
    initDestination(cinfo);
    return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<SinkDestination*>(cinfo->dest);
    const size_t used = kOutputBufferSize - dest->pub.free_in_buffer;
    if (used && !writeToSink(dest->sink, dest->buffer, used))
        failWith(reinterpret_cast<j_common_ptr>(cinfo), "write error");
}

// How the image's rows reach the library.
enum class Feed {
    Direct,        // 24-bit or 8-bit grey ramp rows as they are
    GreyPalette,   // grey palette: the grey level of each index
    ColourPalette  // colour palette: blue-green-red of each index
};

void feedRow(const Image& image, Feed feed, uint32_t kitRow, uint8_t* out) {
    const uint8_t* row = image.row(kitRow);
    const Rgb* palette = image.palette();
    const uint32_t width = image.width(), bpp = image.bpp();
    if (feed == Feed::GreyPalette) {
        for (uint32_t x = 0; x < width; ++x) out[x] = palette[indexAt(row, bpp, x)].green;
    } else {
        for (uint32_t x = 0; x < width; ++x, out += 3) {
            const Rgb c = palette[indexAt(row, bpp, x)];
            out[0] = c.blue;
            out[1] = c.green;
            out[2] = c.red;
        }
    }
}

int qualitySetting(float quality) {
    if (!(quality > 0)) return 0;
    if (quality > 100) return 100;
    return int(std::lround(quality));
}

bool runEncode(Compressor& c, SinkDestination& dest, Image& image, Feed feed, uint8_t* scratch) {
    jpeg_compress_struct& cinfo = c.cinfo;
    cinfo.err = &c.error.pub;
    installErrorManager(c.error);
    if (setjmp(c.error.jump)) return image.fail(c.error.text);
    jpeg_create_compress(&cinfo);
    installProgressMonitor(c.monitor, image);
    cinfo.progress = &c.monitor.pub;
    dest.pub.init_destination = initDestination;
    dest.pub.empty_output_buffer = emptyOutputBuffer;
    dest.pub.term_destination = termDestination;
    cinfo.dest = &dest.pub;

    const bool grey = feed == Feed::GreyPalette || (feed == Feed::Direct && image.bpp() == 8);
    cinfo.image_width = image.width();
    cinfo.image_height = image.height();
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, qualitySetting(image.jpegQuality()), TRUE);
    const uint32_t options = image.codecOption(kTypeJpg);
    if (!grey) {
        // 4:2:0 unless asked otherwise; 4:4:4 wins when both bits are set.
        const int h = (options & kJpegSubsample444) ? 1 : 2;
        const int v = (options & (kJpegSubsample444 | kJpegSubsample422)) ? 1 : 2;
        cinfo.comp_info[0].h_samp_factor = h;
        cinfo.comp_info[0].v_samp_factor = v;
    }
    if (options & kJpegProgressive) jpeg_simple_progression(&cinfo);
    cinfo.optimize_coding = (options & kJpegOptimize) ? TRUE : FALSE;
    cinfo.write_JFIF_header = TRUE;
    cinfo.density_unit = 1;
    cinfo.X_density = UINT16(std::clamp(image.xDpi(), 1, 65535));
    cinfo.Y_density = UINT16(std::clamp(image.yDpi(), 1, 65535));

    jpeg_start_compress(&cinfo, TRUE);
    const uint32_t height = image.height();
    JSAMPROW rows[kRowBatch];
    while (cinfo.next_scanline < height) {
        const uint32_t first = cinfo.next_scanline;
        uint32_t batch;
        if (feed == Feed::Direct) {
            batch = std::min<uint32_t>(kRowBatch, height - first);
            for (uint32_t i = 0; i < batch; ++i) rows[i] = image.row(height - 1 - (first + i));
        } else {
            batch = 1;
            feedRow(image, feed, height - 1 - first, scratch);
            rows[0] = scratch;
        }
        jpeg_write_scanlines(&cinfo, rows, batch);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

constexpr FormatDeclaration kJpegDeclaration = {
    .type = kTypeJpg,
    .rowOrder = 3,
    .rowName = "JPG files",
    .patterns = "*.jpg;*.jpeg",
    .suffixes = "jpg;jpe;jfi",
    .supportedOrder = 3,
    .supportedPatterns = "*.jpg;*.jpeg",
    .opens = true,
    .saves = true,
};

class JpegCodec final : public Codec {
public:
    uint32_t type() const override { return kTypeJpg; }
    const FormatDeclaration& declaration() const override { return kJpegDeclaration; }
    const char* name() const override { return "JPG"; }

    bool detect(const uint8_t* data, size_t size) const override {
        return data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
    }

    bool readHeader(const uint8_t* data, size_t size, HeaderInfo& out) const override {
        if (!detect(data, size)) return false;
        Decompressor d;
        return runReadHeader(d, data, size, out);
    }

    bool decode(const uint8_t* data, size_t size, Image& image) const override {
        if (!detect(data, size)) return image.fail("JPEG: not a JPEG file");
        if (image.currentFrame() != 0) return image.fail("Decode: frame index out of range");
        JfifDensity density;
        {
            Decompressor d;
            std::unique_ptr<uint8_t[]> scratch;
            if (!runDecode(d, data, size, image, scratch, density)) return false;
        }
        applyResolution(density, data, size, image);
        return finishSingleFrame(image);
    }

    bool encode(Image& image, ByteSink& out) const override {
        if (!image.isValid()) return image.fail("JPEG: no image");
        Feed feed = Feed::Direct;
        if (image.bpp() <= 8) {
            if (!image.isGrey())
                feed = Feed::ColourPalette;
            else if (image.bpp() != 8 || !image.hasGreyRamp())
                feed = Feed::GreyPalette;
        }
        std::unique_ptr<uint8_t[]> scratch;
        if (feed != Feed::Direct) {
            scratch.reset(new (std::nothrow) uint8_t[size_t(image.width()) * 3]);
            if (!scratch) return image.fail("JPEG: can't allocate memory");
        }
        std::unique_ptr<SinkDestination> dest(new (std::nothrow) SinkDestination);
        if (!dest) return image.fail("JPEG: can't allocate memory");
        dest->sink = &out;
        Compressor c;
        if (!runEncode(c, *dest, image, feed, scratch.get())) return false;
        image.progress() = 100;
        return true;
    }
};

}  // namespace

const Codec& jpegCodec() {
    static const JpegCodec codec;
    return codec;
}

}  // namespace kit
