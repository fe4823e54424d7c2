// JPEG 2000 through OpenJPEG: JP2 files (type 11) and bare code streams (type 12). Components
// of any precision come down to 8 bits; grey, grey and alpha, colour (RGB or YCC) and colour
// with alpha are read. Writing uses the image's quality as the compression ratio 100 / quality
// (100 is lossless).
#include <openjpeg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kit/PackedIndex.h"
#include "kit/codecs/Formats.h"
#include "kit/codecs/Jpeg2000Strips.h"

namespace kit {

namespace {

// Reads and writes JPEG 2000 pictures held in memory. Both directions wrap a byte buffer in a
// MemoryStream, which the library reaches through callbacks, and keep codec, stream and image in a
// Session that frees them on return. Reading goes through decodeJpeg2000 to fillImage, which takes
// 8-bit rows from Channels. Writing goes through encodeJpeg2000, which cuts a picture of several
// tile rows into strips, runs encodeRows on them in parallel and joins the results. Message
// handlers have to be installed before set-up, and set-up has to come before the header is read or
// the compression started.
constexpr uint8_t kJp2Signature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10};
// The start-of-codestream marker with the image and tile size marker straight after it, the same
// pair that joinTileStrips checks for.
constexpr uint8_t kCodestreamStart[4] = {0xFF, 0x4F, 0xFF, 0x51};

// ---------------------------------------------------------------------------------------------
// Library plumbing: memory streams, messages, owned handles

struct MemoryStream {
    // Either `data` or `out` is set, not both: skipping and seeking tell writing from reading by
    // whether `out` is null.
    const uint8_t* data = nullptr;  // reading
    std::vector<uint8_t>* out = nullptr;  // writing
    // Bytes that can be read. It stays 0 when writing, where the vector knows its own size.
    uint64_t size = 0;
    // Shared by the four callbacks. When writing it may stand past the end of `out` until the next
    // write grows the vector.
    uint64_t pos = 0;
};

OPJ_SIZE_T readStream(void* buffer, OPJ_SIZE_T bytes, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    // The library takes -1, not 0, as the end of the stream. A short read is fine: with 100 bytes
    // and `pos` at 90, a request for 64 gives 10.
    if (s->pos >= s->size) return OPJ_SIZE_T(-1);
    const uint64_t n = std::min<uint64_t>(bytes, s->size - s->pos);
    std::memcpy(buffer, s->data + s->pos, size_t(n));
    s->pos += n;
    return OPJ_SIZE_T(n);
}

OPJ_SIZE_T writeStream(void* buffer, OPJ_SIZE_T bytes, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    // Grows only when the write reaches past the end. After a seek back to fill in a length, the
    // bytes are overwritten in place and what follows them stays. A gap left by a forward seek is
    // filled with zeros.
    if (s->out->size() < s->pos + bytes) s->out->resize(size_t(s->pos + bytes));
    std::memcpy(s->out->data() + s->pos, buffer, bytes);
    s->pos += bytes;
    return bytes;
}

OPJ_OFF_T skipStream(OPJ_OFF_T bytes, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    // UINT64_MAX / 2 is the largest int64_t, so the cast below stays positive. A writer may skip
    // past the present end, a reader may not.
    const uint64_t limit = s->out ? UINT64_MAX / 2 : s->size;
    const int64_t target = std::clamp<int64_t>(int64_t(s->pos) + bytes, 0, int64_t(limit));
    // Reports the distance really moved, which the clamp may have shortened: at 90 of 100 bytes, a
    // skip of 20 returns 10.
    const OPJ_OFF_T moved = target - int64_t(s->pos);
    s->pos = uint64_t(target);
    return moved;
}

OPJ_BOOL seekStream(OPJ_OFF_T to, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    // Seeking to exactly `size` is allowed; the next read then reports the end.
    if (to < 0 || (!s->out && uint64_t(to) > s->size)) return OPJ_FALSE;
    s->pos = uint64_t(to);
    return OPJ_TRUE;
}

// The stream holds only the address of `memory`, so the caller must keep it alive for as long as
// the stream.
opj_stream_t* openStream(MemoryStream& memory, bool reading) {
    opj_stream_t* stream = opj_stream_create(64 * 1024, reading ? OPJ_TRUE : OPJ_FALSE);
    if (!stream) return nullptr;
    // No free function is given, because the MemoryStream is a local of the caller and not the
    // library's to release.
    opj_stream_set_user_data(stream, &memory, nullptr);
    if (reading) {
        // The callbacks never tell the length, and the library needs it to work out how many bytes
        // are left.
        opj_stream_set_user_data_length(stream, memory.size);
        opj_stream_set_read_function(stream, readStream);
    } else {
        opj_stream_set_write_function(stream, writeStream);
    }
    opj_stream_set_skip_function(stream, skipStream);
    opj_stream_set_seek_function(stream, seekStream);
    return stream;
}

// The first error and the first warning of a run, with the library's trailing newline dropped.
struct Messages {
    std::string error;
    std::string warning;
};

// An empty slot means nothing was kept yet. The prefix keeps the slot filled even when the message
// is only a newline, so the first message still wins.
void keepFirst(std::string& slot, const char* text) {
    if (!slot.empty() || !text) return;
    slot = std::string("JPEG 2000: ") + text;
    while (!slot.empty() && (slot.back() == '\n' || slot.back() == ' ')) slot.pop_back();
}
// `user` is the `messages` member that Session::listen registered.
void onError(const char* text, void* user) { keepFirst(static_cast<Messages*>(user)->error, text); }
void onWarning(const char* text, void* user) { keepFirst(static_cast<Messages*>(user)->warning, text); }
void onInfo(const char*, void*) {}

// Codec, stream and image of one run, freed together.
struct Session {
    // Null means not created yet, and the destructor skips it, so a function can return after any
    // step.
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    Messages messages;
    ~Session() {
        if (stream) opj_stream_destroy(stream);
        if (codec) opj_destroy_codec(codec);
        if (image) opj_image_destroy(image);
    }
    // Needs a codec that was created, and has to run before set-up so that set-up errors are
    // caught too. The library keeps the address of `messages`, so the Session must stay where it
    // is afterwards.
    void listen() {
        opj_set_error_handler(codec, onError, &messages);
        opj_set_warning_handler(codec, onWarning, &messages);
        opj_set_info_handler(codec, onInfo, &messages);
    }
    std::string describe(const char* fallback) const { return messages.error.empty() ? fallback : messages.error; }
};

// hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1. A machine
// with 16 gets 8.
int threadCount() { return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)); }

// ---------------------------------------------------------------------------------------------
// Reading

// A component's samples at 8 bits, a row at a time. Precisions up to 16 bits go through a table
// made once, as the per-sample arithmetic costs more than the decoding's last steps.
class Channel {
public:
    // Signed samples are first shifted to start at 0, then scaled so that the highest value
    // becomes 255. Signed 8-bit: -128 + 128 gives 0, and 127 + 128 gives 255. Unsigned 12-bit:
    // 2048 * 255 / 4095 is 127.53, stored as 128.
    explicit Channel(const opj_image_comp_t& c) : c_(c) {
        // The clamp keeps the shifts below valid and the divisor above zero: a precision of 0
        // would give 255 / 0.
        const int prec = int(std::clamp<OPJ_UINT32>(c.prec, 1, 31));
        offset_ = c.sgnd ? int64_t(1) << (prec - 1) : 0;
        factor_ = 255.0 / double((int64_t(1) << prec) - 1);
        // At most 65536 entries of one byte. For higher precisions the table stays empty, which is
        // how at() knows to calculate.
        if (prec <= 16) {
            table_.resize(size_t(1) << prec);
            for (size_t i = 0; i < table_.size(); ++i) table_[i] = scale(int64_t(i));
        }
    }
    // The component's values under picture row `y`, one byte every `step` bytes of `out`.
    void row(uint32_t y, uint32_t width, uint8_t* out, size_t step) const {
        // A subsampling step of 0 would divide by zero below.
        const uint32_t dx = std::max<OPJ_UINT32>(c_.dx, 1), dy = std::max<OPJ_UINT32>(c_.dy, 1);
        // Rows past the component's last one repeat it: with `dy` 2 and `h` 2, picture row 4 asks
        // for row 2 and gets row 1. `h` must be at least 1, which fillImage checks, or `h - 1`
        // would wrap.
        const OPJ_INT32* src = c_.data + size_t(std::min(y / dy, c_.h - 1)) * c_.w;
        // One sample for each pixel and none missing, so the division and the limit on each pixel
        // can be left out.
        if (dx == 1 && c_.w >= width) {
            for (uint32_t x = 0; x < width; ++x) out[x * step] = at(src[x]);
        } else {
            // Subsampled values are repeated, not interpolated: with `dx` 2, pixels 0 and 1 both
            // take sample 0, and pixels 2 and 3 take sample 1.
            for (uint32_t x = 0; x < width; ++x) out[x * step] = at(src[std::min(x / dx, c_.w - 1)]);
        }
    }

private:
    // Values outside the precision's range clamp to its ends, as the arithmetic would.
    uint8_t at(OPJ_INT32 v) const {
        if (table_.empty()) return scale(int64_t(v) + offset_);
        // The index is limited before the lookup; a sample outside the declared precision would
        // otherwise read outside the table.
        return table_[size_t(std::clamp<int64_t>(int64_t(v) + offset_, 0, int64_t(table_.size()) - 1))];
    }
    uint8_t scale(int64_t shifted) const { return uint8_t(std::clamp(std::lround(double(shifted) * factor_), 0l, 255l)); }

    // A reference into the library's image, which therefore has to outlive the Channel.
    const opj_image_comp_t& c_;
    int64_t offset_ = 0;
    double factor_ = 1;
    std::vector<uint8_t> table_;
};

// Rounds before it limits, so 255.6 becomes 256 and then 255, and -3.2 becomes 0.
inline uint8_t clamp8(double v) { return uint8_t(std::clamp(std::lround(v), 0l, 255l)); }

bool fillImage(const opj_image_t& j, Image& image) {
    const uint32_t n = j.numcomps;
    const uint32_t width = j.x1 - j.x0, height = j.y1 - j.y0;
    // Channel::row relies on data being present and on sizes of at least 1. This also catches a
    // failed decode that left a component empty, since decodeJpeg2000 calls here even then.
    for (uint32_t i = 0; i < n; ++i)
        if (!j.comps[i].data || j.comps[i].w == 0 || j.comps[i].h == 0) return image.fail("JPEG 2000: component without data");
    // One component is grey, two are grey and alpha, three are colour, four or more are colour and
    // alpha; those past the fourth are not used.
    const bool colour = n >= 3;
    const bool alpha = n == 2 || n >= 4;
    const bool ycc = colour && j.color_space == OPJ_CLRSPC_SYCC;
    if (!image.create(width, height, colour ? 24 : 8, kTypeJp2)) return false;
    if (!colour) image.setGreyPalette();
    if (alpha && !image.alphaCreate()) return image.fail("Image::Create can't allocate memory");
    const Channel c0(j.comps[0]);
    // The index falls back to component 0 when there are too few, as a Channel must have some
    // component to refer to.
    const Channel c1(j.comps[n > 1 ? 1 : 0]);
    const Channel c2(j.comps[n > 2 ? 2 : 0]);
    const Channel ca(j.comps[alpha ? (colour ? 3 : 1) : 0]);
    std::vector<uint8_t> ycbcr(ycc ? size_t(width) * 3 : 0);
    uint8_t* plane = image.alphaPlane();
    for (uint32_t y = 0; y < height; ++y) {
        if (stopped(image, y, height)) return image.fail("JPEG 2000: loading stopped");
        // The image's rows run bottom-up: in a picture 100 high, decoded row 0 goes to row 99.
        uint8_t* row = image.row(height - 1 - y);
        if (!colour) {
            c0.row(y, width, row, 1);
        } else if (ycc) {
            // The three components are interleaved in the scratch row, so that the loop below
            // finds a pixel's values side by side.
            c0.row(y, width, ycbcr.data(), 3);
            c1.row(y, width, ycbcr.data() + 1, 3);
            c2.row(y, width, ycbcr.data() + 2, 3);
            for (uint32_t x = 0; x < width; ++x) {
                // Cb and Cr are centred on 128. With Y 100, Cb 128 and Cr 178, `cb` is 0 and `cr`
                // is 50: blue 100, green 100 - 35.7 = 64, red 100 + 70.1 = 170.
                const double yy = ycbcr[x * 3], cb = ycbcr[x * 3 + 1] - 128.0, cr = ycbcr[x * 3 + 2] - 128.0;
                row[size_t(x) * 3] = clamp8(yy + 1.772 * cb);
                row[size_t(x) * 3 + 1] = clamp8(yy - 0.344136 * cb - 0.714136 * cr);
                row[size_t(x) * 3 + 2] = clamp8(yy + 1.402 * cr);
            }
        } else {
            // Components come as red, green, blue but pixels are stored as blue, green, red, so
            // the third component goes to the first byte.
            c2.row(y, width, row, 3);
            c1.row(y, width, row + 1, 3);
            c0.row(y, width, row + 2, 3);
        }
        // The alpha plane is bottom-up like the rows, but has exactly `width` bytes a row, without
        // padding.
        if (plane) ca.row(y, width, plane + size_t(height - 1 - y) * width, 1);
    }
    return true;
}

// `format` follows the contents while `type` follows the codec that was asked, so a bare code
// stream opened by the JP2 codec still ends up with the JP2 type.
bool decodeJpeg2000(const uint8_t* data, size_t size, Image& image, OPJ_CODEC_FORMAT format, uint32_t type) {
    if (image.currentFrame() != 0) return image.fail("Decode: frame index out of range");
    MemoryStream memory{data, nullptr, size, 0};
    Session s;
    s.codec = opj_create_decompress(format);
    s.stream = openStream(memory, true);
    if (!s.codec || !s.stream) return image.fail("JPEG 2000: can't allocate memory");
    s.listen();
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(s.codec, &parameters)) return image.fail(s.describe("JPEG 2000: decoder set-up failed").c_str());
    opj_decoder_set_strict_mode(s.codec, OPJ_FALSE);  // a cut stream gives what it holds
    // The library takes the thread count only between set-up and the reading of the header.
    opj_codec_set_threads(s.codec, threadCount());
    if (!opj_read_header(s.stream, s.codec, &s.image) || !s.image)
        return image.fail(s.describe("JPEG 2000: bad header").c_str());
    // The subtractions are done in 32 bits and wrap when x1 is below x0; the next check turns that
    // case away before the results are used.
    const uint64_t width = s.image->x1 - s.image->x0, height = s.image->y1 - s.image->y0;
    if (s.image->x1 <= s.image->x0 || s.image->y1 <= s.image->y0 || s.image->numcomps == 0)
        return image.fail("JPEG 2000: image has no pixels");
    // Tested before opj_decode, which is where the sample planes are allocated.
    if (width * height * 4 > kMaxImageBytes) return image.fail("Image::Create can't allocate memory");
    // A failure here is not final: the samples decoded so far are still turned into an image,
    // which is then marked as damaged.
    const bool decoded = opj_decode(s.codec, s.stream, s.image) && opj_end_decompress(s.codec, s.stream);
    if (!fillImage(*s.image, image)) return false;
    // fillImage creates the image as JP2, so the type is set again for the bare code stream.
    image.setType(type);
    if (!decoded) keepDamaged(image, s.describe("JPEG 2000: image data is damaged").c_str());
    else if (!s.messages.warning.empty())  // the library warns only of damage it worked around
        image.setLoadWarning(s.messages.warning);
    return finishSingleFrame(image);
}

// Stops after the header, so no samples are decoded. Failures give only false, without a text.
bool readJpeg2000Header(const uint8_t* data, size_t size, HeaderInfo& out, OPJ_CODEC_FORMAT format) {
    MemoryStream memory{data, nullptr, size, 0};
    Session s;
    s.codec = opj_create_decompress(format);
    s.stream = openStream(memory, true);
    if (!s.codec || !s.stream) return false;
    s.listen();
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(s.codec, &parameters) || !opj_read_header(s.stream, s.codec, &s.image) || !s.image) return false;
    // The same rule as in fillImage: three or more components make 24 bits, fewer make 8, and
    // alpha is not counted.
    out = HeaderInfo{s.image->x1 - s.image->x0, s.image->y1 - s.image->y0, s.image->numcomps >= 3 ? 24u : 8u, 1};
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

// The samples of the tile at (x0, y0), w × h pixels, one plane after another (red, green, blue
// or grey, then alpha), rows top-down.
void fillTile(const Image& image, bool grey, bool alpha, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h,
              uint8_t* out) {
    // Planes follow each other without gaps. A tile of 100 × 50 has 5000 bytes a plane: red at 0,
    // green at 5000, blue at 10000, alpha at 15000.
    const size_t planeSize = size_t(w) * h;
    const uint32_t colours = grey ? 1 : 3;
    const uint8_t* plane = image.alphaPlane();
    for (uint32_t y = 0; y < h; ++y) {
        // Tiles count rows from the top, the image from the bottom: in a picture 2500 high, row 0
        // of a tile at `y0` 1024 is image row 1475.
        const uint32_t kitRow = image.height() - 1 - (y0 + y);
        const uint8_t* row = image.row(kitRow);
        uint8_t* at = out + size_t(y) * w;
        if (image.bpp() == 24 && !grey) {
            const uint8_t* bgr = row + size_t(x0) * 3;
            for (uint32_t x = 0; x < w; ++x) {
                at[x] = bgr[x * 3 + 2];
                at[planeSize + x] = bgr[x * 3 + 1];
                at[2 * planeSize + x] = bgr[x * 3];
            }
        } else {
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t px = x0 + x;
                const Rgb c = image.bpp() == 24 ? Rgb{row[px * 3], row[px * 3 + 1], row[px * 3 + 2], 0}
                                                : image.paletteColor(indexAt(row, image.bpp(), px));
                if (grey) {
                    // Red, green and blue are equal in a grey, so one of them is enough.
                    at[x] = c.green;
                } else {
                    at[x] = c.red;
                    at[planeSize + x] = c.green;
                    at[2 * planeSize + x] = c.blue;
                }
            }
        }
        // Alpha comes after the colour planes, as plane 1 for grey and plane 3 for colour.
        if (alpha) std::memcpy(at + colours * planeSize, plane + size_t(kitRow) * image.width() + x0, w);
    }
}

// What every strip of one picture is encoded with.
struct EncodeJob {
    // One job is shared by the strip threads. It is filled in before they start; from then on only
    // `tilesDone` and the image's progress change.
    Image& image;
    uint32_t width, height, components;
    bool grey, alpha;
    // The whole picture's size when it isn't tiled, so the same tile arithmetic then gives a
    // single tile.
    uint32_t tileWidth, tileHeight;
    opj_cparameters_t parameters;
    // Atomic because strips on several threads count their tiles here.
    std::atomic<uint32_t> tilesDone{0};
    uint32_t tilesTotal;
};

// Encodes the rows [top, bottom), whole rows of tiles, as a picture placed at `top` on the tile
// grid. The samples go to the encoder a tile at a time: no planes of the whole picture in
// 32-bit samples (four times its size in fresh memory).
std::string encodeRows(EncodeJob& job, uint32_t top, uint32_t bottom, OPJ_CODEC_FORMAT format, int threads,
                       std::vector<uint8_t>& bytes) {
    opj_image_cmptparm_t parts[4] = {};
    for (uint32_t i = 0; i < job.components; ++i) {
        parts[i].dx = parts[i].dy = 1;
        parts[i].w = job.width;
        parts[i].h = bottom - top;
        parts[i].y0 = top;
        parts[i].prec = 8;
        parts[i].sgnd = 0;
    }
    Session s;
    // Unlike opj_image_create, this allocates no sample planes; the samples arrive through
    // opj_write_tile.
    s.image = opj_image_tile_create(job.components, parts, job.grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    if (!s.image) return "JPEG 2000: can't allocate memory";
    // The extent has to be set by hand, since the call above fills in only the components.
    s.image->x1 = job.width;
    s.image->y0 = top;
    s.image->y1 = bottom;
    if (job.alpha) s.image->comps[job.components - 1].alpha = 1;
    // A copy, because strips running at the same time each need their own grid origin.
    opj_cparameters_t parameters = job.parameters;
    // Moves the origin of the tile grid down to the strip, so that its tiles count from 0. The
    // strip at 2048 has its tile 0 there; joinTileStrips later gives the tiles their numbers in
    // the whole picture.
    parameters.cp_ty0 = int(top);

    MemoryStream memory{nullptr, &bytes, 0, 0};
    s.codec = opj_create_compress(format);
    s.stream = openStream(memory, false);
    if (!s.codec || !s.stream) return "JPEG 2000: can't allocate memory";
    s.listen();
    opj_codec_set_threads(s.codec, threads);
    if (!opj_setup_encoder(s.codec, &parameters, s.image) || !opj_start_compress(s.codec, s.image, s.stream))
        return s.describe("JPEG 2000: encoding failed");
    // Rounded up, so a partial tile at the edge counts: a width of 2500 with tiles of 1024 gives
    // 3.
    const uint32_t across = (job.width + job.tileWidth - 1) / job.tileWidth;
    const uint32_t down = (bottom - top + job.tileHeight - 1) / job.tileHeight;
    std::vector<uint8_t> tile;
    for (uint32_t index = 0; index < across * down; ++index) {
        // Tiles go left to right, then down. With 3 across, index 4 is column 1 of row 1: x0 =
        // 1024, y0 = top + 1024.
        const uint32_t x0 = index % across * job.tileWidth, y0 = top + index / across * job.tileHeight;
        // Tiles at the right and bottom edges are cut to the picture: at x0 2048 in a width of
        // 2500, `w` is 452.
        const uint32_t w = std::min(job.tileWidth, job.width - x0), h = std::min(job.tileHeight, bottom - y0);
        tile.resize(size_t(w) * h * job.components);
        fillTile(job.image, job.grey, job.alpha, x0, y0, w, h, tile.data());
        if (!opj_write_tile(s.codec, index, tile.data(), OPJ_UINT32(tile.size()), s.stream))
            return s.describe("JPEG 2000: encoding failed");
        // Stops at 99, as 100 is set only once the output is written. The product is taken in 64
        // bits so that it can't overflow; 3 tiles of 12 give 24.
        job.image.progress() = int32_t(uint64_t(++job.tilesDone) * 99 / job.tilesTotal);
    }
    // Finishes the code stream and flushes what the library still buffers, so `bytes` is complete
    // only after this.
    if (!opj_end_compress(s.codec, s.stream)) return s.describe("JPEG 2000: encoding failed");
    return {};
}

bool encodeJpeg2000(Image& image, ByteSink& out, OPJ_CODEC_FORMAT format) {
    if (!image.isValid()) return image.fail("JPEG 2000: no image");
    const uint32_t width = image.width(), height = image.height();
    const bool grey = image.bpp() <= 8 && image.isGrey();
    const bool alpha = image.hasAlpha();
    // Large pictures go in tiles of 1024 pixels square: each tile's wavelets and rate allocation
    // stay in the caches, which saves a tenth of the time on photos.
    constexpr uint32_t kTile = 1024;
    const bool tiled = width > kTile || height > kTile;
    // `tilesTotal` starts at 0 because it is worked out from the job's own tile sizes just below.
    EncodeJob job{image,
                  width,
                  height,
                  (grey ? 1u : 3u) + (alpha ? 1u : 0u),
                  grey,
                  alpha,
                  tiled ? kTile : width,
                  tiled ? kTile : height,
                  {},
                  {},
                  0};
    const uint32_t across = (width + job.tileWidth - 1) / job.tileWidth;
    const uint32_t down = (height + job.tileHeight - 1) / job.tileHeight;
    job.tilesTotal = across * down;

    opj_cparameters_t& parameters = job.parameters;
    opj_set_default_encoder_parameters(&parameters);
    const float quality = image.jpegQuality();
    parameters.tcp_numlayers = 1;
    // Makes the encoder allocate by compression ratio, so that the rate set below takes effect on
    // the single layer.
    parameters.cp_disto_alloc = 1;
    // A quality of 25 gives a ratio of 4 with the irreversible wavelet. Zero, negative values and
    // 100 or more fall through to lossless.
    if (quality > 0 && quality < 100) {
        parameters.tcp_rates[0] = 100.0f / quality;
        parameters.irreversible = 1;
    } else {
        parameters.tcp_rates[0] = 0;  // lossless
    }
    if (tiled) {
        parameters.tile_size_on = OPJ_TRUE;
        parameters.cp_tdx = parameters.cp_tdy = int(kTile);
    }
    // Each resolution level halves the picture; the smallest side limits their number.
    int levels = 1;
    while (levels < 6 && (std::min({width, height, kTile}) >> levels) >= 1) ++levels;
    parameters.numresolution = levels;
    // The colour transform mixes the first three components, so it can't be used for grey.
    parameters.tcp_mct = grey ? 0 : 1;

    // The encoder runs a tile's rate allocation on one core, so rows of tiles are encoded side by
    // side, one encoder per core, and joined. Each encoder may still share its code blocks out:
    // the last strip then has the cores the others have left.
    const int threads = threadCount();
    std::vector<uint8_t> bytes;
    // A single row of tiles, or a single core, needs no joining: one encoder writes the whole
    // picture.
    if (down < 2 || threads < 2) {
        const std::string error = encodeRows(job, 0, height, format, threads, bytes);
        if (!error.empty()) return image.fail(error.c_str());
    } else {
        // Sized before the threads start and not resized after, and a strip's thread writes only
        // to its own entries, so no lock is needed.
        std::vector<std::vector<uint8_t>> strips(down);
        std::vector<std::string> errors(down);
        std::atomic<uint32_t> next{0};
        // Threads take the next free strip until none is left; `next++` gives a strip to one
        // thread only. At a height of 2500, strip 2 covers rows 2048 to 2499. Only strip 0 is
        // written in the wanted format, because joinTileStrips takes a JP2 file's boxes from it
        // and expects bare code streams from the others.
        const auto worker = [&] {
            for (uint32_t k; (k = next++) < down;)
                errors[k] = encodeRows(job, k * kTile, std::min(height, (k + 1) * kTile),
                                       k == 0 ? format : OPJ_CODEC_J2K, threads, strips[k]);
        };
        std::vector<std::thread> pool;
        // Counts from 1 because the calling thread works as well: 8 cores and 3 strips start 2
        // more threads.
        for (int t = 1; t < std::min(threads, int(down)); ++t) pool.emplace_back(worker);
        worker();
        // Strips and errors may be read only after all threads have ended.
        for (std::thread& t : pool) t.join();
        // The topmost failed strip gives the text, whichever failed first in time.
        for (const std::string& error : errors)
            if (!error.empty()) return image.fail(error.c_str());
        const std::string error = jpeg2000::joinTileStrips(strips, height, across, bytes);
        if (!error.empty()) return image.fail(error.c_str());
    }
    // The sink receives the code stream in one write at the very end, so a failed encoding leaves
    // it untouched.
    if (!out.write(bytes.data(), bytes.size())) return image.fail("Encode: write error");
    image.progress() = 100;
    return true;
}

// ---------------------------------------------------------------------------------------------

constexpr FormatDeclaration kJp2Declaration = {
    .type = kTypeJp2,
    .rowOrder = 12,
    .rowName = "JP2 files",
    .patterns = "*.j2k;*.jp2",
    .suffixes = "jp2;j2k",
    .supportedOrder = 11,
    .supportedPatterns = "*.j2k;*.jp2",
    .opens = true,
    .saves = true,
};

constexpr FormatDeclaration kJpcDeclaration = {
    .type = kTypeJpc,
    .rowOrder = 13,
    .rowName = "JPC files",
    .patterns = "*.j2c;*.jpc",
    .suffixes = "jpc;j2c",
    .supportedOrder = 13,
    .supportedPatterns = "*.j2c;*.jpc",
    .opens = true,
    .saves = true,
};

// One class for both: the file (JP2 boxes) and the bare code stream.
class Jpeg2000Codec final : public Codec {
public:
    explicit Jpeg2000Codec(bool file) : file_(file) {}
    uint32_t type() const override { return file_ ? kTypeJp2 : kTypeJpc; }
    const FormatDeclaration& declaration() const override { return file_ ? kJp2Declaration : kJpcDeclaration; }
    const char* name() const override { return file_ ? "JP2" : "JPC"; }
    // Accepts only this codec's own form, unlike readHeader and decode, which take both.
    bool detect(const uint8_t* data, size_t size) const override {
        return file_ ? isFile(data, size) : isCodestream(data, size);
    }
    bool readHeader(const uint8_t* data, size_t size, HeaderInfo& out) const override {
        const bool file = isFile(data, size);
        return (file || isCodestream(data, size)) && readJpeg2000Header(data, size, out, file ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    }
    bool decode(const uint8_t* data, size_t size, Image& image) const override {
        // ".j2k" names a code stream as often as a file: the contents decide between the two.
        const bool file = isFile(data, size);
        if (!file && !isCodestream(data, size)) return image.fail("JPEG 2000: not a JPEG 2000 file");
        return decodeJpeg2000(data, size, image, file ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K, type());
    }
    // The format follows the codec here, as there are no contents to judge by.
    bool encode(Image& image, ByteSink& out) const override { return encodeJpeg2000(image, out, format()); }

private:
    // The size is tested first, so that memcmp never reads past a short buffer.
    static bool isFile(const uint8_t* data, size_t size) { return size >= 12 && std::memcmp(data, kJp2Signature, 12) == 0; }
    static bool isCodestream(const uint8_t* data, size_t size) {
        return size >= 4 && std::memcmp(data, kCodestreamStart, 4) == 0;
    }
    OPJ_CODEC_FORMAT format() const { return file_ ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K; }
    bool file_;
};

}  // namespace

// Created on the first call and kept until the program ends, so callers may hold on to the
// reference.
const Codec& jp2Codec() {
    static const Jpeg2000Codec codec(true);
    return codec;
}

const Codec& jpcCodec() {
    static const Jpeg2000Codec codec(false);
    return codec;
}

}  // namespace kit
