// GIF through giflib. What a frame shows is the logical screen after the blocks up to it have
// been drawn and disposed of, as browsers show it; every kept frame is such a full screen.
//
// A first pass walks the file without decompressing (descriptors, colour tables, graphic
// controls, where each block's data ends); the second decompresses only the blocks it needs,
// clipped to the screen, jumping from block to block by position so a damaged block costs
// only itself.
//
// Frames stay indexed when every block draws with the same colour table and transparency
// can be kept in one index: the same transparent index everywhere, or none and nothing ever
// left uncovered. Anything else is composed in 24 bits, with an alpha plane when pixels stay
// transparent.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "kit/codecs/Formats.h"
#include "kit/codecs/GifEncoder.h"
#include "kit/codecs/GifLzw.h"

namespace kit {

namespace {

constexpr char kTruncated[] = "GIF: file is truncated";
constexpr char kDamaged[] = "GIF: image data is damaged";
constexpr int kDisposeBackground = 2;
constexpr int kDisposePrevious = 3;
constexpr int kProgressRows = 64;

struct GifInput {
    const uint8_t* data;
    size_t size;
    size_t pos;
    bool ranOut;  // a read asked for more than was left: the file is cut short
};

int readFromMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* in = static_cast<GifInput*>(gif->UserData);
    if (length <= 0) return 0;
    const size_t n = std::min(size_t(length), in->size - std::min(in->pos, in->size));
    if (n < size_t(length)) in->ranOut = true;
    if (n == 0) return 0;
    std::memcpy(out, in->data + in->pos, n);
    in->pos += n;
    return int(n);
}

struct GifReaderCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifReader = std::unique_ptr<GifFileType, GifReaderCloser>;

// giflib keeps a record of every descriptor read; dropping it each time keeps files with
// very many blocks linear.
void forgetSavedImages(GifFileType* gif) {
    GifFreeSavedImages(gif);
    gif->ImageCount = 0;
}

std::vector<Rgb> coloursOf(const ColorMapObject* map) {
    std::vector<Rgb> colours;
    if (!map || !map->Colors || map->ColorCount <= 0) return colours;
    const int n = std::min(map->ColorCount, 256);
    colours.reserve(size_t(n));
    for (int i = 0; i < n; ++i) colours.push_back(rgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue));
    return colours;
}

// Stands in for a missing colour table: a grey ramp over the block's code size.
std::vector<Rgb> greyColours(int codeSize) {
    const int n = 1 << std::clamp(codeSize, 1, 8);
    std::vector<Rgb> colours(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto v = uint8_t(i * 255 / (n - 1));
        colours[size_t(i)] = rgb(v, v, v);
    }
    return colours;
}

// One image descriptor with the graphic control that came before it.
struct GifBlock {
    size_t descriptorPos = 0;  // just after the image separator
    size_t endPos = 0;         // just after the block's data
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool interlaced = false;
    std::vector<Rgb> colours;  // the table it draws with: local, global or grey
    int transIndex = -1;
    int dispose = 0;
    int delay = 0;  // hundredths of a second
    // Set for a block of a code size giflib refuses: where its code-size byte is.
    size_t wideCodesPos = 0;
};

struct GifLayout {
    int width = 0;
    int height = 0;
    int background = 0;
    bool looping = false;
    std::vector<GifBlock> blocks;
    // Shown frames as [first, last] block ranges.
    std::vector<std::pair<size_t, size_t>> frames;
    std::string stopReason;  // why the walk ended before the trailer, if it did
};

void readGraphicControl(const GifByteType* ext, int& transIndex, int& dispose, int& delay) {
    // ext[0] is the block length, then packed flags, delay (little-endian), transparent index.
    dispose = (ext[1] >> 2) & 7;
    delay = ext[2] | ext[3] << 8;
    transIndex = (ext[1] & 1) ? ext[4] : -1;
}

bool skipSubBlocks(GifFileType* gif, GifByteType* block, bool extension) {
    while (block)
        if ((extension ? DGifGetExtensionNext(gif, &block) : DGifGetCodeNext(gif, &block)) == GIF_ERROR) return false;
    return true;
}

// giflib reports every malformed field as a failed read; only running out of data is truncation.
const char* readError(const GifInput& in, const char* otherwise) { return in.ranOut ? kTruncated : otherwise; }

// A block whose code size is above giflib's 8 but within the format's 12-bit codes: its
// descriptor read here, its data left to our own decoder. The input moves past the block.
bool readWideCodeBlock(GifInput& in, const std::vector<Rgb>& global, GifBlock& block) {
    const uint8_t* d = in.data;
    size_t at = block.descriptorPos;
    if (at > in.size || in.size - at < 10) return false;
    auto word = [&](size_t i) { return int(d[at + i] | d[at + i + 1] << 8); };
    block.left = word(0);
    block.top = word(2);
    block.width = word(4);
    block.height = word(6);
    const uint8_t flags = d[at + 8];
    block.interlaced = flags & 0x40;
    at += 9;
    block.colours = global;
    if (flags & 0x80) {
        const size_t count = size_t(2) << (flags & 7);
        if (in.size - at < count * 3 + 1) return false;
        block.colours.clear();
        for (size_t i = 0; i < count; ++i) block.colours.push_back(rgb(d[at + 3 * i], d[at + 3 * i + 1], d[at + 3 * i + 2]));
        at += count * 3;
    }
    const GifLzwReader reader(d + at, in.size - at);
    if (!reader.valid() || d[at] <= 8) return false;
    if (block.colours.empty()) block.colours = greyColours(8);
    block.wideCodesPos = at;
    block.endPos = at + reader.end();
    in.pos = block.endPos;
    in.ranOut = reader.truncated();
    return true;
}

// First pass: every block's geometry, colours and controls, without decompressing.
void walkBlocks(GifFileType* gif, GifInput& in, GifLayout& layout) {
    layout.width = gif->SWidth;
    layout.height = gif->SHeight;
    layout.background = gif->SBackGroundColor;
    const std::vector<Rgb> global = coloursOf(gif->SColorMap);
    int transIndex = -1, dispose = 0, delay = 0;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) {
            layout.stopReason = readError(in, "GIF: unknown block in file");
            return;
        }
        if (record == TERMINATE_RECORD_TYPE) return;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) {
                layout.stopReason = readError(in, "GIF: bad extension block");
                return;
            }
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) readGraphicControl(ext, transIndex, dispose, delay);
            if (code == APPLICATION_EXT_FUNC_CODE && ext && ext[0] == 11 &&
                (std::memcmp(ext + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(ext + 1, "ANIMEXTS1.0", 11) == 0))
                layout.looping = true;
            if (!skipSubBlocks(gif, ext, true)) {
                layout.stopReason = readError(in, "GIF: bad extension block");
                return;
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) {
            layout.stopReason = "GIF: unknown block in file";
            return;
        }
        GifBlock block;
        block.descriptorPos = in.pos;
        if (DGifGetImageDesc(gif) == GIF_ERROR) {
            forgetSavedImages(gif);
            if (!readWideCodeBlock(in, global, block)) {
                layout.stopReason = readError(in, "GIF: bad image descriptor or code size");
                return;
            }
            block.transIndex = transIndex;
            block.dispose = dispose;
            block.delay = delay;
            transIndex = -1, dispose = 0, delay = 0;
            const bool truncated = GifLzwReader(in.data + block.wideCodesPos, in.size - block.wideCodesPos).truncated();
            layout.blocks.push_back(std::move(block));
            if (truncated) {
                layout.stopReason = kTruncated;
                return;
            }
            continue;
        }
        const GifImageDesc& desc = gif->Image;
        block.left = desc.Left;
        block.top = desc.Top;
        block.width = desc.Width;
        block.height = desc.Height;
        block.interlaced = desc.Interlace;
        block.colours = coloursOf(desc.ColorMap);
        if (block.colours.empty()) block.colours = global;
        forgetSavedImages(gif);
        int codeSize = 8;
        GifByteType* data = nullptr;
        const bool complete = DGifGetCode(gif, &codeSize, &data) != GIF_ERROR && skipSubBlocks(gif, data, false);
        if (block.colours.empty()) block.colours = greyColours(codeSize);
        block.transIndex = transIndex;
        block.dispose = dispose;
        block.delay = delay;
        transIndex = -1, dispose = 0, delay = 0;  // a graphic control covers one block
        block.endPos = in.pos;
        layout.blocks.push_back(std::move(block));
        if (!complete) {
            layout.stopReason = readError(in, "GIF: bad image data block");
            return;
        }
    }
}

// Several blocks without any delay, disposal or looping make one still picture (the way
// true-colour GIFs are built); otherwise every block is a frame of its own.
void groupFrames(GifLayout& layout) {
    const auto& blocks = layout.blocks;
    const bool still = blocks.size() > 1 && !layout.looping &&
                       std::all_of(blocks.begin(), blocks.end(), [](const GifBlock& b) { return b.delay == 0 && b.dispose <= 1; });
    layout.frames.clear();
    if (still) {
        layout.frames.emplace_back(0, blocks.size() - 1);
        return;
    }
    for (size_t i = 0; i < blocks.size(); ++i) layout.frames.emplace_back(i, i);
}

bool openAndWalk(const uint8_t* data, size_t size, GifInput& in, GifReader& gif, GifLayout& layout, std::string& error) {
    in = GifInput{data, size, 0, false};
    int code = 0;
    gif.reset(DGifOpen(&in, readFromMemory, &code));
    if (!gif) {
        error = code == D_GIF_ERR_NOT_GIF_FILE ? "GIF: not a GIF file"
                : code == D_GIF_ERR_NOT_ENOUGH_MEM ? "GIF: not enough memory"
                                                    : readError(in, "GIF: bad screen descriptor");
        return false;
    }
    walkBlocks(gif.get(), in, layout);
    if (layout.blocks.empty()) {
        error = layout.stopReason.empty() ? "GIF: file holds no image" : layout.stopReason;
        return false;
    }
    groupFrames(layout);
    return true;
}

int normalisedDispose(int dispose) {
    return dispose == kDisposeBackground || dispose == kDisposePrevious ? dispose : 0;
}

// How frames are composed and handed out.
struct ComposeMode {
    bool indexed = false;
    std::vector<Rgb> palette;
    int transIndex = -1;
    uint8_t fill = 0;  // index of uncovered pixels
    uint32_t bpp = 24;
};

ComposeMode chooseMode(const GifLayout& layout) {
    ComposeMode mode;
    const auto& blocks = layout.blocks;
    const GifBlock& first = blocks.front();
    for (const GifBlock& b : blocks)
        if (b.colours != first.colours || b.transIndex != first.transIndex) return mode;
    if (first.transIndex < 0) {
        // Without a transparent index an uncovered pixel has nothing to show.
        const bool coversScreen = first.left == 0 && first.top == 0 && first.width >= layout.width &&
                                  first.height >= layout.height && normalisedDispose(first.dispose) == 0;
        if (!coversScreen) return mode;
        for (const GifBlock& b : blocks)
            if (normalisedDispose(b.dispose) == kDisposeBackground) return mode;
    }
    mode.indexed = true;
    mode.palette = first.colours;
    mode.transIndex = first.transIndex;
    // Only a truncated first block leaves pixels uncovered here: they show the background.
    mode.fill = uint8_t(first.transIndex >= 0 ? first.transIndex
                                              : (size_t(layout.background) < first.colours.size() ? layout.background : 0));
    const size_t entries = std::max(first.colours.size(), size_t(first.transIndex + 1));
    mode.bpp = entries <= 2 ? 1 : entries <= 16 ? 4 : 8;
    return mode;
}

struct ClipRect {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    bool empty() const { return left >= right || top >= bottom; }
};

// The screen as it is being composed, held in a kit image so no second copy of it is needed:
// 8-bit indices, or blue-green-red with the alpha plane. Rows are counted from the top here.
class GifCanvas {
public:
    bool allocate(int width, int height, const ComposeMode& mode) {
        if (!image_.create(uint32_t(width), uint32_t(height), mode.indexed ? 8 : 24, kTypeGif)) return false;
        pixelBytes_ = mode.indexed ? 1 : 3;
        clearValue_ = mode.indexed ? mode.fill : 0;
        if (mode.indexed) {
            for (uint32_t i = 0; i < 256; ++i) image_.setPaletteColor(i, i < mode.palette.size() ? mode.palette[i] : Rgb{});
            image_.setTransIndex(mode.transIndex);
            std::memset(image_.bits(), clearValue_, image_.imageSize());
        } else {
            if (!image_.alphaCreate()) return image_.fail("Image::Create can't allocate memory");
            std::memset(image_.alphaPlane(), 0, size_t(width) * size_t(height));  // nothing drawn yet
        }
        return true;
    }
    Image& image() { return image_; }
    int width() const { return int(image_.width()); }
    int height() const { return int(image_.height()); }
    size_t pixelBytes() const { return pixelBytes_; }
    uint8_t* row(int y) { return image_.row(image_.height() - 1 - uint32_t(y)); }
    uint8_t* alphaRow(int y) {
        uint8_t* alpha = image_.alphaPlane();
        return alpha ? alpha + size_t(image_.height() - 1 - uint32_t(y)) * image_.width() : nullptr;
    }

    ClipRect clip(const GifBlock& b) const {
        return ClipRect{std::min(b.left, width()), std::min(b.top, height()), std::min(b.left + b.width, width()),
                        std::min(b.top + b.height, height())};
    }
    void clear(const ClipRect& r) {
        const size_t span = size_t(r.right - r.left);
        for (int y = r.top; y < r.bottom; ++y) {
            std::memset(row(y) + size_t(r.left) * pixelBytes_, clearValue_, span * pixelBytes_);
            if (uint8_t* a = alphaRow(y)) std::memset(a + r.left, 0, span);
        }
    }
    void save(const ClipRect& r, std::vector<uint8_t>& out) {
        const size_t span = size_t(r.right - r.left), rowBytes = span * (pixelBytes_ + (alphaRow(0) ? 1 : 0));
        out.resize(rowBytes * size_t(std::max(0, r.bottom - r.top)));
        uint8_t* dst = out.data();
        for (int y = r.top; y < r.bottom; ++y) {
            dst = std::copy_n(row(y) + size_t(r.left) * pixelBytes_, span * pixelBytes_, dst);
            if (const uint8_t* a = alphaRow(y)) dst = std::copy_n(a + r.left, span, dst);
        }
    }
    void restore(const ClipRect& r, const std::vector<uint8_t>& saved) {
        if (r.right <= r.left || r.bottom <= r.top) return;  // nothing was saved for an empty area
        const size_t span = size_t(r.right - r.left);
        const uint8_t* src = saved.data();
        for (int y = r.top; y < r.bottom; ++y) {
            std::memcpy(row(y) + size_t(r.left) * pixelBytes_, src, span * pixelBytes_);
            src += span * pixelBytes_;
            if (uint8_t* a = alphaRow(y)) {
                std::memcpy(a + r.left, src, span);
                src += span;
            }
        }
    }

private:
    Image image_;
    size_t pixelBytes_ = 1;
    uint8_t clearValue_ = 0;
};

// Rows of a block in the order they are stored, interlaced or not.
class RowOrder {
public:
    RowOrder(int height, bool interlaced) : height_(height), interlaced_(interlaced) {}
    int row() const { return row_; }
    void next() {
        if (!interlaced_) {
            ++row_;
            return;
        }
        static constexpr int kStart[4] = {0, 4, 2, 1};
        static constexpr int kStep[4] = {8, 8, 4, 2};
        row_ += kStep[pass_];
        while (row_ >= height_ && pass_ < 3) row_ = kStart[++pass_];
    }
    // How many stored rows must be read to reach every row above `visibleRows`.
    static int rowsToRead(int height, bool interlaced, int visibleRows) {
        visibleRows = std::clamp(visibleRows, 0, height);
        if (!interlaced || visibleRows < 2) return visibleRows;
        // The last pass holds the odd rows, so the last visible odd row is read last.
        return (height + 7) / 8 + (height + 3) / 8 + (height + 1) / 4 + visibleRows / 2;
    }

private:
    int height_;
    bool interlaced_;
    int row_ = 0;
    int pass_ = 0;
};

struct BlockOutcome {
    int rows = 0;          // rows decompressed
    bool damaged = false;  // decompression failed partway
    bool truncated = false;
};

class FrameComposer {
public:
    FrameComposer(GifFileType* gif, GifInput& in, const GifLayout& layout, const ComposeMode& mode, Image& image)
        : gif_(gif), in_(in), layout_(layout), mode_(mode), image_(image) {}

    bool allocate() { return canvas_.allocate(layout_.width, layout_.height, mode_); }
    GifCanvas& canvas() { return canvas_; }
    bool cancelled() const { return cancelled_; }

    BlockOutcome draw(const GifBlock& block) {
        disposePrevious();
        const ClipRect rect = canvas_.clip(block);
        if (normalisedDispose(block.dispose) == kDisposePrevious) canvas_.save(rect, saved_);
        previous_ = &block;
        previousRect_ = rect;
        BlockOutcome outcome = decompress(block, rect);
        in_.pos = block.endPos;  // next block, however far this one got
        return outcome;
    }

private:
    void disposePrevious() {
        if (!previous_) return;
        const int dispose = normalisedDispose(previous_->dispose);
        if (dispose == kDisposeBackground) canvas_.clear(previousRect_);
        if (dispose == kDisposePrevious) canvas_.restore(previousRect_, saved_);
    }

    BlockOutcome decompress(const GifBlock& block, const ClipRect& rect) {
        BlockOutcome outcome;
        in_.pos = block.descriptorPos;
        in_.ranOut = false;
        std::optional<GifLzwReader> wide;
        if (block.wideCodesPos) {
            wide.emplace(in_.data + block.wideCodesPos, in_.size - block.wideCodesPos);
        } else {
            if (DGifGetImageDesc(gif_) == GIF_ERROR) {
                outcome.damaged = true;
                return outcome;
            }
            forgetSavedImages(gif_);
        }
        if (rect.empty() || block.width <= 0) return outcome;
        const int toRead = RowOrder::rowsToRead(block.height, block.interlaced, rect.bottom - block.top);
        std::vector<GifPixelType> line(size_t(block.width));
        uint8_t colours[256][3] = {};  // blue, green, red; black beyond the table
        for (int i = 0; i < 256; ++i) {
            const Rgb c = size_t(i) < block.colours.size() ? block.colours[size_t(i)] : Rgb{};
            colours[i][0] = c.blue, colours[i][1] = c.green, colours[i][2] = c.red;
        }
        const int skip = mode_.indexed ? mode_.transIndex : block.transIndex;
        const size_t from = size_t(rect.left - block.left);
        const size_t span = size_t(rect.right - rect.left);
        RowOrder order(block.height, block.interlaced);
        for (int i = 0; i < toRead; ++i, order.next()) {
            if (i % kProgressRows == kProgressRows - 1 && image_.escaped()) {
                cancelled_ = true;
                return outcome;
            }
            if (wide ? !wide->readRow(line.data(), line.size())
                     : DGifGetLine(gif_, line.data(), block.width) == GIF_ERROR) {
                outcome.damaged = true;
                outcome.truncated = wide ? wide->truncated() : in_.ranOut;
                return outcome;
            }
            ++outcome.rows;
            const int y = block.top + order.row();
            if (y >= rect.bottom) continue;
            const GifPixelType* src = line.data() + from;
            uint8_t* dst = canvas_.row(y) + size_t(rect.left) * canvas_.pixelBytes();
            if (mode_.indexed) {
                if (skip < 0) {
                    std::memcpy(dst, src, span);
                } else {
                    for (size_t x = 0; x < span; ++x)
                        if (src[x] != skip) dst[x] = src[x];
                }
            } else {
                uint8_t* alpha = canvas_.alphaRow(y) + rect.left;
                for (size_t x = 0; x < span; ++x, dst += 3)
                    if (src[x] != skip) {
                        std::memcpy(dst, colours[src[x]], 3);
                        alpha[x] = 255;
                    }
            }
        }
        if (wide && wide->sawBadIndex()) outcome.damaged = true;  // indices beyond any colour table
        return outcome;
    }

    GifFileType* gif_;
    GifInput& in_;
    const GifLayout& layout_;
    const ComposeMode& mode_;
    Image& image_;
    GifCanvas canvas_;
    const GifBlock* previous_ = nullptr;
    ClipRect previousRect_;
    std::vector<uint8_t> saved_;
    bool cancelled_ = false;
};

// The composed screen as a frame of the file: 1 or 4 bits where the table is that small,
// without the alpha plane when nothing is transparent. `take` hands over the canvas itself.
bool frameFromCanvas(GifCanvas& canvas, const ComposeMode& mode, const GifBlock& last, bool take, Image& out) {
    Image& screen = canvas.image();
    if (!mode.indexed || mode.bpp == 8) {
        if (take) {
            out = std::move(screen);
        } else {
            out = screen;
            if (!out.isValid()) return out.fail("Image::Create can't allocate memory");
        }
        const uint8_t* alpha = out.alphaPlane();
        if (alpha && std::all_of(alpha, alpha + size_t(out.width()) * out.height(), [](uint8_t a) { return a == 255; }))
            out.alphaDelete();
    } else {
        const uint32_t width = screen.width(), height = screen.height();
        if (!out.create(width, height, mode.bpp, kTypeGif)) return false;
        out.setPalette(screen.palette(), out.numColors());
        out.setTransIndex(mode.transIndex);
        // Indices beyond a 1- or 4-bit table come only from damaged data; they show entry 0.
        const uint8_t limit = uint8_t(out.numColors() - 1);
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* src = screen.row(y);
            uint8_t* dst = out.row(y);
            if (mode.bpp == 4) {
                for (uint32_t x = 0; x < width; ++x) {
                    const uint8_t v = src[x] > limit ? 0 : src[x];
                    dst[x >> 1] |= uint8_t((x & 1) ? v : v << 4);
                }
            } else {
                for (uint32_t x = 0; x < width; ++x)
                    if (src[x] == 1) dst[x >> 3] |= uint8_t(0x80 >> (x & 7));
            }
        }
    }
    ImageInfo& info = out.info();
    info.frameDelay = uint32_t(last.delay);
    info.dispose = uint8_t(last.dispose);
    info.xOffset = last.left;
    info.yOffset = last.top;
    return true;
}

void setFrameFields(ImageInfo& info, const ImageInfo& from, int32_t frame, int32_t numFrames) {
    info.transIndex = from.transIndex;
    info.frameDelay = from.frameDelay;
    info.dispose = from.dispose;
    info.xOffset = from.xOffset;
    info.yOffset = from.yOffset;
    info.frame = frame;
    info.numFrames = numFrames;
}

bool decodeGif(const uint8_t* data, size_t size, Image& image) {
    GifInput in{};
    GifReader gif;
    GifLayout layout;
    std::string error;
    if (!openAndWalk(data, size, in, gif, layout, error)) return image.fail(error.c_str());
    const int32_t numFrames = int32_t(layout.frames.size());
    const int32_t target = image.currentFrame();
    if (target < 0 || target >= numFrames) return image.fail("Decode: frame index out of range");
    const bool keepAll = image.keepAllFrames();
    const ComposeMode mode = chooseMode(layout);

    FrameComposer composer(gif.get(), in, layout, mode, image);
    if (!composer.allocate()) return image.fail(composer.canvas().image().lastError());

    const int32_t lastFrame = keepAll ? numFrames - 1 : target;
    const size_t blocksToDraw = layout.frames[size_t(lastFrame)].second + 1;
    std::vector<std::unique_ptr<Image>> kept;
    Image shown;
    uint64_t keptBytes = 0;
    int64_t rowsBeforeShown = 0;
    const char* firstFailure = nullptr;
    for (int32_t f = 0; f <= lastFrame; ++f) {
        const auto [first, last] = layout.frames[size_t(f)];
        for (size_t b = first; b <= last; ++b) {
            const BlockOutcome outcome = composer.draw(layout.blocks[b]);
            if (composer.cancelled() || image.escaped()) return image.fail("GIF: cancelled");
            if (f <= target) rowsBeforeShown += outcome.rows;
            if (outcome.damaged && !firstFailure) firstFailure = outcome.truncated ? kTruncated : kDamaged;
            image.progress().store(int32_t(100 * (b + 1) / blocksToDraw), std::memory_order_relaxed);
        }
        // A frame whose decoding never produced a row has nothing to show.
        if (f == target && firstFailure && rowsBeforeShown == 0) return image.fail(firstFailure);
        auto frame = std::make_unique<Image>();
        if (!frameFromCanvas(composer.canvas(), mode, layout.blocks[last], f == lastFrame, *frame))
            return image.fail(frame->lastError());
        if (f == target) {
            shown = keepAll ? Image(*frame) : std::move(*frame);
            if (!shown.isValid()) return image.fail("Image::Create can't allocate memory");
        }
        if (keepAll) {
            keptBytes += frame->imageSize() + (frame->hasAlpha() ? uint64_t(frame->width()) * frame->height() : 0);
            if (keptBytes > kMaxImageBytes) return image.fail("Image::Create can't allocate memory");
            frame->info().frame = f;
            frame->info().numFrames = numFrames;
            kept.push_back(std::move(frame));
        }
    }
    if (!shown.isValid()) return image.fail(firstFailure ? firstFailure : kTruncated);
    const ImageInfo shownInfo = shown.info();
    image.replacePixels(std::move(shown));
    setFrameFields(image.info(), shownInfo, target, numFrames);
    image.frames() = std::move(kept);
    image.setType(kTypeGif);
    // A block whose data broke off shows what was decoded; the rest keeps the background.
    if (firstFailure) image.setLoadWarning(std::string(firstFailure) + " (the rest of the image is missing)");
    image.progress().store(100, std::memory_order_relaxed);
    return true;
}

constexpr FormatDeclaration kGifDeclaration = {
    .type = kTypeGif,
    .rowOrder = 2,
    .rowName = "GIF files",
    .patterns = "*.gif",
    .suffixes = "gif",
    .supportedOrder = 2,
    .supportedPatterns = "*.gif",
    .opens = true,
    .saves = true,
};

class GifCodec final : public Codec {
public:
    uint32_t type() const override { return kTypeGif; }
    const FormatDeclaration& declaration() const override { return kGifDeclaration; }
    const char* name() const override { return "GIF"; }
    bool detect(const uint8_t* data, size_t size) const override {
        return size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
    }
    bool readHeader(const uint8_t* data, size_t size, HeaderInfo& out) const override {
        GifInput in{};
        GifReader gif;
        GifLayout layout;
        std::string error;
        if (!openAndWalk(data, size, in, gif, layout, error)) return false;
        const ComposeMode mode = chooseMode(layout);
        out.width = uint32_t(layout.width);
        out.height = uint32_t(layout.height);
        out.bpp = mode.bpp;
        out.frames = int32_t(layout.frames.size());
        return true;
    }
    bool decode(const uint8_t* data, size_t size, Image& image) const override {
        return decodeGif(data, size, image);
    }
    bool encode(Image& image, ByteSink& out) const override { return encodeGif(image, out); }
};

}  // namespace

const Codec& gifCodec() {
    static const GifCodec codec;
    return codec;
}

}  // namespace kit
