// GIF writing through giflib.
//
// An indexed image is one block with its palette. A 24-bit image is one block when it has
// at most 256 colours (255 when some pixels are transparent); with more it becomes a still
// picture made of tiles, each with a table of its own colours and no delay, which readers
// draw one over the other into the full picture. Two or more kept frames are written as an
// animation with the NETSCAPE2.0 loop extension.
#include "kit/codecs/GifEncoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <vector>

namespace kit {

namespace {

// The set top byte keeps this key apart from every colour, black included, and it also differs
// from the empty-slot mark of ColourSet.
constexpr uint32_t kClearKey = 0xff000000u;  // key of a transparent pixel; colours are 0x00RRGGBB
// Also the size of the new-colour buffer in tileBlocks. One column of a band brings at most 16
// colours, so a tile that starts at any column fits its table at first.
constexpr int kTileBand = 16;                // rows per band of tiles
// The largest value that the 16-bit width and height fields of a GIF can hold.
constexpr int kMaxSide = 65535;

// One GIF image with its own colour table. The position is relative to the picture until encodeGif
// adds the frame's offset. A transIndex of -1 means no transparent pixels, delay counts hundredths
// of a second, and dispose holds the GIF disposal code: 1 keeps the block, 2 clears it, 3 restores
// what was there before.
struct OutBlock {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<Rgb> table;        // power-of-two size, at least 2
    std::vector<uint8_t> indices;  // width * height, top-down
    int transIndex = -1;
    int delay = 0;
    int dispose = 0;
};

// GIF tables come only in powers of two, and giflib refuses to make a map of another size. Six
// entries double 2 to 4 to 8; zero or one entry still gives 2.
size_t tableSizeFor(size_t entries) {
    size_t n = 2;
    while (n < entries) n <<= 1;
    return n;
}

// The exponent of a power-of-two table size: 2 gives 1, 16 gives 4, 256 gives 8.
int bitsOf(size_t tableSize) {
    int bits = 1;
    while ((size_t(1) << bits) < tableSize) ++bits;
    return bits;
}

// Up to 256 colours by key, each with the table index it got.
class ColourSet {
public:
    ColourSet() { keys_.fill(kEmpty); }
    // Empties only the slots that were filled, so clearing costs as much as the colours held and
    // not the full 1024 slots. This matters because tiling clears a set for each tile.
    void clear() {
        for (uint16_t slot : used_) keys_[slot] = kEmpty;
        used_.clear();
        colours_.clear();
    }
    // The probe ends because at least three quarters of the slots stay empty. That holds only
    // while callers keep the set to 256 colours.
    int find(uint32_t key) const {
        for (size_t slot = hash(key);; slot = (slot + 1) % kSlots) {
            if (keys_[slot] == key) return index_[slot];
            if (keys_[slot] == kEmpty) return -1;
        }
    }
    // Indices follow the order of insertion and match positions in colours(). The set checks no
    // limit itself: a 257th colour would wrap its 8-bit index to 0, so callers test size() first.
    // A key already present is left as it is.
    void insert(uint32_t key) {
        size_t slot = hash(key);
        while (keys_[slot] != kEmpty) {
            if (keys_[slot] == key) return;
            slot = (slot + 1) % kSlots;
        }
        keys_[slot] = key;
        index_[slot] = uint8_t(colours_.size());
        used_.push_back(uint16_t(slot));
        colours_.push_back(key);
    }
    size_t size() const { return colours_.size(); }
    const std::vector<uint32_t>& colours() const { return colours_; }

private:
    static constexpr uint32_t kEmpty = 0xffffffffu;
    static constexpr size_t kSlots = 1024;  // never more than a quarter full
    // The product wraps at 32 bits and its top 10 bits are kept, giving a slot from 0 to 1023. The
    // shift has to change together with kSlots.
    static size_t hash(uint32_t key) { return (key * 2654435761u) >> 22; }
    std::array<uint32_t, kSlots> keys_{};
    std::array<uint8_t, kSlots> index_{};
    std::vector<uint16_t> used_;
    std::vector<uint32_t> colours_;
};

// Every pixel as a colour key, top-down; transparent pixels (alpha below half, the index
// or colour marked transparent) as kClearKey.
std::vector<uint32_t> pixelKeys(const Image& p) {
    const uint32_t w = p.width(), h = p.height();
    std::vector<uint32_t> keys(size_t(w) * h);
    const uint8_t* alpha = p.alphaPlane();
    const int32_t trans = p.transIndex();
    const Rgb tc = p.transColor();
    const uint32_t transKey = uint32_t(tc.red) << 16 | uint32_t(tc.green) << 8 | tc.blue;
    // Entries past the end of the palette stay 0, so a pixel with such an index reads as black.
    std::array<uint32_t, 256> paletteKeys{};
    for (uint32_t i = 0; i < p.numColors() && i < 256; ++i) {
        const Rgb c = p.paletteColor(i);
        paletteKeys[i] = int32_t(i) == trans ? kClearKey : uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
    }
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t kitRow = h - 1 - y;
        const uint8_t* src = p.row(kitRow);
        uint32_t* dst = keys.data() + size_t(y) * w;
        switch (p.bpp()) {
            case 24:
                for (uint32_t x = 0; x < w; ++x, src += 3) {
                    // Pixels are stored blue, green, red, while the key has red in its high byte.
                    dst[x] = uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | src[0];
                    if (trans >= 0 && dst[x] == transKey) dst[x] = kClearKey;
                }
                break;
            case 8:
                for (uint32_t x = 0; x < w; ++x) dst[x] = paletteKeys[src[x]];
                break;
            case 4:
                // The left pixel of each pair is in the high four bits.
                for (uint32_t x = 0; x < w; ++x) dst[x] = paletteKeys[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
                break;
            default:
                // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
                for (uint32_t x = 0; x < w; ++x) dst[x] = paletteKeys[(src[x >> 3] >> (7 - (x & 7))) & 1];
                break;
        }
        if (alpha) {
            // The alpha plane has one byte per pixel with no row padding and runs bottom-up like
            // the pixels, so it is addressed by the stored row and not by y.
            const uint8_t* a = alpha + size_t(kitRow) * w;
            for (uint32_t x = 0; x < w; ++x)
                if (a[x] < 128) dst[x] = kClearKey;
        }
    }
    return keys;
}

// A block over [x0, x1) x [y0, y1) of the key grid; false when its colours do not fit a table.
bool colourBlock(const std::vector<uint32_t>& keys, int stride, int x0, int y0, int x1, int y1, ColourSet& set,
                 OutBlock& out) {
    set.clear();
    bool clear = false;
    for (int y = y0; y < y1; ++y) {
        const uint32_t* row = keys.data() + size_t(y) * size_t(stride);
        for (int x = x0; x < x1; ++x) {
            if (row[x] == kClearKey) {
                clear = true;
            } else if (set.find(row[x]) < 0) {
                if (set.size() == 256) return false;
                set.insert(row[x]);
            }
        }
    }
    // Transparency needs an index of its own, and 256 colours leave none.
    if (clear && set.size() == 256) return false;
    const size_t n = set.size();
    out.left = x0, out.top = y0, out.width = x1 - x0, out.height = y1 - y0;
    // Five colours and transparency need 6 entries, so the table gets 8 and the spare ones stay
    // zero. A block with only transparent pixels gets 2 entries and index 0 as the transparent
    // one.
    out.table.assign(tableSizeFor(n + (clear ? 1 : 0)), Rgb{});
    for (size_t i = 0; i < n; ++i) {
        const uint32_t k = set.colours()[i];
        out.table[i] = rgb(uint8_t(k >> 16), uint8_t(k >> 8), uint8_t(k));
    }
    // The transparent index comes right after the colours. It is at most 255 here, because the
    // check above has turned away 256 colours with transparency.
    out.transIndex = clear ? int(n) : -1;
    out.indices.resize(size_t(out.width) * size_t(out.height));
    uint8_t* dst = out.indices.data();
    for (int y = y0; y < y1; ++y) {
        const uint32_t* row = keys.data() + size_t(y) * size_t(stride);
        for (int x = x0; x < x1; ++x) *dst++ = row[x] == kClearKey ? uint8_t(n) : uint8_t(set.find(row[x]));
    }
    return true;
}

// Tiles of at most 255 colours (one index kept for transparency): bands of rows, cut
// across wherever the next column would bring too many colours.
void tileBlocks(const std::vector<uint32_t>& keys, int width, int height, std::vector<OutBlock>& out) {
    ColourSet growing, scratch;
    // With one index held back, a tile can have transparent pixels without being counted again.
    constexpr size_t kTileColours = 255;
    for (int y0 = 0; y0 < height; y0 += kTileBand) {
        const int y1 = std::min(height, y0 + kTileBand);
        // Adds the tile for columns [x0, x1) of the current band, or nothing when all its pixels
        // are transparent. Leaving such a tile out shows the same picture, as it would draw
        // nothing.
        auto emit = [&](int x0, int x1) {
            bool opaque = false;
            for (int y = y0; y < y1 && !opaque; ++y)
                for (int x = x0; x < x1; ++x)
                    if (keys[size_t(y) * size_t(width) + size_t(x)] != kClearKey) {
                        opaque = true;
                        break;
                    }
            if (!opaque) return;
            OutBlock block;
            colourBlock(keys, width, x0, y0, x1, y1, scratch, block);  // fits: the tile was cut to fit
            out.push_back(std::move(block));
        };
        growing.clear();
        int start = 0;
        for (int x = 0; x < width; ++x) {
            uint32_t fresh[kTileBand];
            // Counts the colours this column would add, each once, before anything goes into the
            // set. The cut must be decided while the tile still ends at the column before.
            size_t freshCount = 0;
            for (int y = y0; y < y1; ++y) {
                const uint32_t k = keys[size_t(y) * size_t(width) + size_t(x)];
                if (k == kClearKey || growing.find(k) >= 0 || std::find(fresh, fresh + freshCount, k) != fresh + freshCount)
                    continue;
                fresh[freshCount++] = k;
            }
            // With 250 colours in the tile, a column with 6 new ones would make 256, so the tile
            // ends before x and x opens the next one. An empty set never gets here, since 16 is
            // below the limit, so the tile given to emit has at least one column.
            if (growing.size() + freshCount > kTileColours) {
                emit(start, x);
                growing.clear();
                start = x;
                // The whole column is read again, because `fresh` leaves out the colours it shared
                // with the tile just closed, and the new tile needs those too.
                for (int y = y0; y < y1; ++y) {
                    const uint32_t k = keys[size_t(y) * size_t(width) + size_t(x)];
                    if (k != kClearKey) growing.insert(k);
                }
                continue;
            }
            for (size_t i = 0; i < freshCount; ++i) growing.insert(fresh[i]);
        }
        // The last tile of the band is still open when the columns run out.
        emit(start, width);
    }
}

// An indexed picture as one block; false when an alpha plane needs a transparent index and
// all 256 are taken.
bool indexedBlock(const Image& p, OutBlock& out) {
    const uint32_t w = p.width(), h = p.height(), n = p.numColors();
    out.left = 0, out.top = 0, out.width = int(w), out.height = int(h);
    out.table.assign(p.palette(), p.palette() + n);
    // This byte is not written to the file, so a stray value in it should not count when putBlock
    // compares two tables.
    for (Rgb& c : out.table) c.reserved = 0;
    out.indices.resize(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* src = p.row(h - 1 - y);
        uint8_t* dst = out.indices.data() + size_t(y) * w;
        if (p.bpp() == 8) {
            std::copy(src, src + w, dst);
        } else if (p.bpp() == 4) {
            for (uint32_t x = 0; x < w; ++x) dst[x] = (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
        } else {
            for (uint32_t x = 0; x < w; ++x) dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
        }
    }
    // A transparent index outside the palette is treated as none.
    out.transIndex = p.transIndex() >= 0 && uint32_t(p.transIndex()) < n ? p.transIndex() : -1;
    const uint8_t* alpha = p.alphaPlane();
    if (!alpha || std::none_of(alpha, alpha + size_t(w) * h, [](uint8_t a) { return a < 128; })) return true;
    if (out.transIndex < 0) {
        // Takes the lowest index that no pixel uses, so no visible pixel turns transparent. If a
        // 16-colour picture uses all 16, index 16 is taken and the table grows to 32 entries.
        std::array<bool, 256> used{};
        for (uint8_t i : out.indices) used[i] = true;
        const auto unused = std::find(used.begin(), used.end(), false);
        if (unused == used.end()) return false;
        out.transIndex = int(unused - used.begin());
        out.table.resize(std::max(out.table.size(), tableSizeFor(size_t(out.transIndex) + 1)));
    }
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* a = alpha + size_t(h - 1 - y) * w;
        uint8_t* dst = out.indices.data() + size_t(y) * w;
        for (uint32_t x = 0; x < w; ++x)
            if (a[x] < 128) dst[x] = uint8_t(out.transIndex);
    }
    return true;
}

// Tries the cheapest form first: the picture's own palette, then one block with a table made from
// its colours, then tiles. A palette picture that has no index left for its alpha goes on to the
// colour keys, where equal palette entries become one colour. Tiling gives at least two blocks,
// since it starts only when the colours do not fit one table, and encodeGif tells tiles from a
// single block by that count.
bool pictureBlocks(const Image& p, std::vector<OutBlock>& out) {
    OutBlock block;
    if (p.bpp() <= 8 && indexedBlock(p, block)) {
        out.push_back(std::move(block));
        return true;
    }
    std::vector<uint32_t> keys;
    try {
        keys = pixelKeys(p);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int w = int(p.width()), h = int(p.height());
    ColourSet set;
    if (colourBlock(keys, w, 0, 0, w, h, set, block)) {
        out.push_back(std::move(block));
        return true;
    }
    tileBlocks(keys, w, h, out);
    return true;
}

// A transparent block over a whole frame: it carries a frame's clearing disposal when the
// frame itself had to be written as tiles.
OutBlock clearingBlock(int left, int top, int width, int height) {
    // Index 0 is transparent and fills the block, so nothing is drawn; only the block's disposal
    // and delay have an effect.
    OutBlock block;
    block.left = left, block.top = top, block.width = width, block.height = height;
    block.table.assign(2, Rgb{});
    block.indices.assign(size_t(width) * size_t(height), 0);
    block.transIndex = 0;
    block.dispose = 2;
    return block;
}

// ---------------------------------------------------------------------------------------------
// Output through giflib

int writeToSink(GifFileType* gif, const GifByteType* data, int length) {
    // giflib takes a count other than `length` as a failed write, so a refusing sink returns 0.
    // UserData is the sink that encodeGif gave to EGifOpen.
    return static_cast<ByteSink*>(gif->UserData)->write(data, size_t(length)) ? length : 0;
}

// Closes the writer on the early returns, where an error has already been reported and the result
// of closing no longer matters.
struct GifWriterCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};
using GifWriter = std::unique_ptr<GifFileType, GifWriterCloser>;

struct ColourMapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, ColourMapDeleter>;

// giflib copies the colours, so the local vector may go. The result is null when memory runs out
// or the count is not a power of two.
ColourMap makeColourMap(const std::vector<Rgb>& table) {
    std::vector<GifColorType> colours(table.size());
    for (size_t i = 0; i < table.size(); ++i) colours[i] = GifColorType{table[i].red, table[i].green, table[i].blue};
    return ColourMap(GifMakeMapObject(int(colours.size()), colours.data()));
}

// Image data of literal codes only, with a clear code before the code table would widen the
// codes: every GIF reader decodes it, and it costs no LZW work.
class LiteralCodeWriter {
public:
    explicit LiteralCodeWriter(GifFileType* gif) : gif_(gif) {}
    bool write(const std::vector<uint8_t>& indices, int codeSize) {
        // A reader adds a table entry for each code after the first and widens its codes when the
        // table reaches the next power of two. With code size 8, clear is 256 and codes have 9
        // bits. After 254 literals entries 258 to 510 exist, so the next free one is 511 and the
        // width is still 9. One literal more would reach 512.
        const uint32_t clear = 1u << codeSize, end = clear + 1, run = clear - 2;
        const int width = codeSize + 1;
        if (!put(clear, width)) return false;
        uint32_t count = 0;
        for (uint8_t index : indices) {
            if (count == run) {
                if (!put(clear, width)) return false;
                count = 0;
            }
            if (!put(index, width)) return false;
            ++count;
        }
        if (!put(end, width)) return false;
        // The bits left over go out as a last byte filled up with zeros.
        if (bits_ > 0 && !byte(uint8_t(acc_))) return false;
        if (length_ > 0 && !flush()) return false;
        // A null block makes giflib write the zero-length sub-block that ends the image data.
        return EGifPutCodeNext(gif_, nullptr) != GIF_ERROR;
    }

private:
    bool put(uint32_t code, int width) {
        // Codes are packed from the lowest bit up. Fewer than 8 bits are waiting between calls and
        // a code has at most 9, so the 32-bit accumulator cannot overflow.
        acc_ |= code << bits_;
        bits_ += width;
        for (; bits_ >= 8; bits_ -= 8, acc_ >>= 8)
            if (!byte(uint8_t(acc_))) return false;
        return true;
    }
    bool byte(uint8_t b) {
        // Position 0 is kept for the length byte. A sub-block holds at most 255 data bytes, so it
        // is flushed as soon as it has that many.
        block_[1 + length_++] = b;
        return length_ < 255 || flush();
    }
    bool flush() {
        block_[0] = uint8_t(length_);
        length_ = 0;
        return EGifPutCodeNext(gif_, block_) != GIF_ERROR;
    }

    GifFileType* gif_;
    uint32_t acc_ = 0;
    int bits_ = 0;
    size_t length_ = 0;
    GifByteType block_[256] = {};
};

bool putLoopExtension(GifFileType* gif) {
    static const GifByteType kName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // The first byte names the loop sub-block; the other two are a 16-bit repeat count, where 0
    // means without end.
    static const GifByteType kForever[] = {1, 0, 0};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
           EGifPutExtensionBlock(gif, sizeof kName, kName) != GIF_ERROR &&
           EGifPutExtensionBlock(gif, sizeof kForever, kForever) != GIF_ERROR &&
           EGifPutExtensionTrailer(gif) != GIF_ERROR;
}

bool putBlock(GifFileType* gif, const OutBlock& b, const std::vector<Rgb>& global, bool control, bool literal) {
    // The control extension applies to the image that follows it, so it must go out before the
    // image descriptor.
    if (control) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = b.dispose;
        gcb.UserInputFlag = false;
        gcb.DelayTime = b.delay;
        gcb.TransparentColor = b.transIndex >= 0 ? b.transIndex : NO_TRANSPARENT_COLOR;
        GifByteType ext[4];
        const size_t length = EGifGCBToExtension(&gcb, ext);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), ext) == GIF_ERROR) return false;
    }
    ColourMap local;
    // A block whose table equals the global one needs no local table, which saves up to 768 bytes
    // per block.
    if (b.table != global && !(local = makeColourMap(b.table))) return false;
    if (!local && gif->Image.ColorMap) {
        // giflib 5.2 forgets (and leaks) the previous block's local table when given none.
        GifFreeMapObject(gif->Image.ColorMap);
        gif->Image.ColorMap = nullptr;
    }
    if (EGifPutImageDesc(gif, b.left, b.top, b.width, b.height, false, local.get()) == GIF_ERROR) return false;
    // giflib has already written the code-size byte together with the image descriptor, from the
    // table in use and never below 2. The size given here has to be the same, or readers would
    // split the codes at the wrong bits.
    if (literal) return LiteralCodeWriter(gif).write(b.indices, std::max(2, bitsOf(b.table.size())));
    // EGifPutLine wants a line it may change, so each row is copied and the block stays as it was.
    std::vector<GifPixelType> line(size_t(b.width));
    for (int y = 0; y < b.height; ++y) {
        std::copy_n(b.indices.data() + size_t(y) * size_t(b.width), size_t(b.width), line.data());
        if (EGifPutLine(gif, line.data(), b.width) == GIF_ERROR) return false;
    }
    return true;
}

}  // namespace

// Builds all blocks first and writes afterwards, because the header depends on them: the version
// and the global table come before the first image. A failure while building therefore leaves the
// sink without output.
bool encodeGif(Image& image, ByteSink& sink) {
    std::vector<const Image*> pictures;
    if (image.frames().size() >= 2) {
        for (const auto& frame : image.frames()) {
            if (!frame || !frame->isValid()) return image.fail("GIF: a frame has no pixels");
            pictures.push_back(frame.get());
        }
    } else {
        pictures.push_back(&image);
    }
    const bool animation = pictures.size() >= 2;
    int width = 0, height = 0;
    for (const Image* p : pictures) {
        // Sides are capped at 65536 before the conversion to int, so a huge unsigned width cannot
        // turn negative and still fails the limit check below.
        width = std::max(width, int(std::min<uint32_t>(p->width(), kMaxSide + 1)));
        height = std::max(height, int(std::min<uint32_t>(p->height(), kMaxSide + 1)));
    }
    if (width > kMaxSide || height > kMaxSide) return image.fail("GIF: image is larger than 65535 pixels");

    std::vector<OutBlock> blocks;
    for (const Image* p : pictures) {
        if (image.escaped()) return image.fail("GIF: cancelled");
        std::vector<OutBlock> own;
        if (!pictureBlocks(*p, own)) return image.fail("GIF: not enough memory");
        const int w = int(p->width()), h = int(p->height());
        int x = p->info().xOffset, y = p->info().yOffset;
        // The screen is as large as the largest frame, whatever the offsets. On a screen 100 wide,
        // a frame 40 wide at x = 70 would pass the edge (70 > 60), so both its offsets become 0.
        if (x < 0 || y < 0 || x > width - w || y > height - h) x = y = 0;  // kept frames fill the screen
        const int delay = animation ? int(std::min<uint32_t>(p->info().frameDelay, 65535)) : 0;
        const int dispose = animation && p->info().dispose <= 3 ? p->info().dispose : 0;
        if (own.size() == 1) {
            own[0].delay = delay;
            own[0].dispose = dispose;
        } else {
            // Tiles stay on screen together; the frame's delay comes after the last of them. A
            // clearing disposal cannot ride on one tile, so a transparent block over the whole
            // frame carries it (restoring the previous screen becomes clearing: the next frame
            // is a full screen, so it shows the same).
            for (OutBlock& b : own) b.dispose = animation ? 1 : 0;
            if (dispose >= 2) own.push_back(clearingBlock(0, 0, w, h));
            // The last block is the clearing one if it was added, otherwise the last tile. The
            // tiles before it keep a delay of 0.
            own.back().delay = delay;
        }
        for (OutBlock& b : own) {
            b.left += x;
            b.top += y;
            blocks.push_back(std::move(b));
        }
    }

    const bool literal = image.codecOption(kTypeGif) == kGifUncompressed;
    // The first block's table serves as the global one. This is a reference into `blocks`, so the
    // vector must not change from here on.
    const std::vector<Rgb>& global = blocks.front().table;
    // Control and application extensions belong to GIF89a; a single opaque picture can be marked
    // as the older version.
    const bool needs89 = animation || blocks.size() > 1 ||
                         std::any_of(blocks.begin(), blocks.end(), [](const OutBlock& b) { return b.transIndex >= 0; });
    int code = 0;
    GifWriter gif(EGifOpen(&sink, writeToSink, &code));
    if (!gif) return image.fail("GIF: not enough memory");
    // Must come before EGifPutScreenDesc, which writes the version as part of the header.
    EGifSetGifVersion(gif.get(), needs89);
    ColourMap globalMap = makeColourMap(global);
    if (!globalMap || EGifPutScreenDesc(gif.get(), width, height, 8, 0, globalMap.get()) == GIF_ERROR)
        return image.fail("GIF: write error");
    // The loop extension goes between the screen descriptor and the first image.
    if (animation && !putLoopExtension(gif.get())) return image.fail("GIF: write error");
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (image.escaped()) return image.fail("GIF: cancelled");
        const bool control = animation || blocks[i].transIndex >= 0;
        if (!putBlock(gif.get(), blocks[i], global, control, literal)) return image.fail("GIF: write error");
        image.progress().store(int32_t(100 * (i + 1) / blocks.size()), std::memory_order_relaxed);
    }
    int error = 0;
    // The release keeps the deleter from closing the file a second time. This close writes the
    // trailer, so its result still decides whether the file is complete.
    if (EGifCloseFile(gif.release(), &error) == GIF_ERROR) return image.fail("GIF: write error");
    return true;
}

}  // namespace kit
