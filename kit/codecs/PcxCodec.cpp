// ZSoft PCX, read and written by our own code: 1, 2, 4 and 8 bits per plane in one to four
// planes (bilevel, CGA, EGA 16 colours in bit planes, 256-colour palette, 24-bit colour, colour
// and alpha), run-length encoded or not. Writing gives 1-bit, 8-bit palette or 24-bit files.
#include <algorithm>
#include <cstring>
#include <vector>

#include "kit/PackedIndex.h"
#include "kit/codecs/Formats.h"

namespace kit {

namespace {

constexpr size_t kHeaderSize = 128;
constexpr uint8_t kPaletteMark = 0x0C;

// Filled by parseHeader. The palette pointer aims into the caller's file data, so the struct must
// not outlive that buffer.
struct PcxHeader {
    uint8_t version = 0, encoding = 0, bits = 0, planes = 0;
    uint16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0, xDpi = 0, yDpi = 0, lineBytes = 0;
    const uint8_t* egaPalette = nullptr;  // 16 entries of red, green, blue

    // The maximum corner is inclusive: xMin 0 and xMax 639 give 640. Both size methods rely on
    // parseHeader having refused a maximum below its minimum, since a negative difference would
    // wrap to a huge size.
    uint32_t width() const { return uint32_t(xMax - xMin) + 1; }
    uint32_t height() const { return uint32_t(yMax - yMin) + 1; }
    // Maps the file's layout to a depth the kit stores. Three or four 8-bit planes give 24, the
    // fourth going to the separate alpha plane; 2-bit pixels and two to four 1-bit planes are
    // widened to 4, so three planes (depth 3) give a 4-bit image.
    uint32_t kitBpp() const {
        const uint32_t depth = uint32_t(bits) * planes;
        return bits == 8 && planes >= 3 ? 24 : depth == 1 ? 1 : depth <= 4 ? 4 : 8;
    }
};


bool parseHeader(const uint8_t* data, size_t size, PcxHeader& h, const char*& error) {
    // Preset for the first test and replaced by the later ones. It still holds this text after
    // success, so callers must go by the return value alone.
    error = "PCX: not a PCX file";
    // The size test comes first so that the fixed header offsets read below stay inside the data.
    if (size < kHeaderSize || data[0] != 0x0A || data[2] > 1) return false;
    h.version = data[1];
    h.encoding = data[2];
    h.bits = data[3];
    h.xMin = le16(data + 4), h.yMin = le16(data + 6), h.xMax = le16(data + 8), h.yMax = le16(data + 10);
    h.xDpi = le16(data + 12), h.yDpi = le16(data + 14);
    h.egaPalette = data + 16;
    h.planes = data[65];
    h.lineBytes = le16(data + 66);
    if (h.version > 5 || h.xMax < h.xMin || h.yMax < h.yMin) return (error = "PCX: bad header"), false;
    const bool supported = (h.bits == 1 && h.planes <= 4) || ((h.bits == 2 || h.bits == 4) && h.planes == 1) ||
                           (h.bits == 8 && (h.planes == 1 || h.planes == 3 || h.planes == 4));
    // The 1-bit case above sets no lower bound on planes, so zero planes has to be refused here.
    if (!supported || h.planes == 0) return (error = "PCX: unsupported depth"), false;
    // Lines shorter than the width happen in files other readers show: the rest stays black.
    if (h.lineBytes == 0) return (error = "PCX: bad line size"), false;
    return true;
}

// Hands out the scan lines a row (every plane one after another) at a time; runs may cross rows.
// One row is held at a time, so a huge declared line size costs no more memory than the file's
// data can fill.
class LineReader {
public:
    LineReader(const uint8_t* data, size_t size, bool encoded) : data_(data), size_(size), encoded_(encoded) {}
    // Fills `row` with the next `count` bytes; false when the data ends first (the rest is zero).
    bool next(uint8_t* row, size_t count) {
        // Copies out of the current run or raw stretch and refills when it is used up. What is
        // left in pending_ survives the call: with a run of 10 and 4 bytes still wanted, 4 are
        // written and 6 start the next row.
        size_t done = 0;
        while (done < count) {
            if (pending_ == 0 && !refill()) {
                std::memset(row + done, 0, count - done);
                return false;
            }
            const size_t n = std::min(pending_, count - done);
            // For raw data refill has already moved pos_ to the end, so the next unread byte lies
            // pending_ bytes before it.
            if (encoded_) std::memset(row + done, value_, n);
            else std::memcpy(row + done, data_ + pos_ - pending_, n);
            done += n;
            pending_ -= n;
        }
        return true;
    }

private:
    bool refill() {
        if (pos_ >= size_) return false;
        // Raw data is one single stretch; the next refill then finds pos_ at the end and reports
        // that the data is over.
        if (!encoded_) {
            pending_ = size_ - pos_;
            pos_ = size_;
            return true;
        }
        value_ = data_[pos_++];
        pending_ = 1;
        // A byte with both top bits set is a count in its low six bits, followed by the value:
        // 0xC5 0x07 stands for five bytes of 7. Other bytes stand for themselves. A count of zero
        // leaves pending_ at 0, and next() simply refills again.
        if ((value_ & 0xC0) == 0xC0) {
            // A count with no value byte after it yields nothing and counts as the end of the
            // data.
            if (pos_ >= size_) return pending_ = 0, false;
            pending_ = value_ & 0x3F;
            value_ = data_[pos_++];
        }
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = kHeaderSize;
    bool encoded_;
    size_t pending_ = 0;  // bytes of the current run (or raw stretch) not handed out yet
    uint8_t value_ = 0;
};

// Called only for images of up to 8 bits. The total depth, not the plane count, picks the source
// of the colours: fixed black and white, the table at the file's end, or the 16 entries in the
// header.
void setPalette(const uint8_t* data, size_t size, const PcxHeader& h, Image& image) {
    const uint32_t depth = uint32_t(h.bits) * h.planes;
    if (depth == 1) {
        image.setPaletteColor(0, rgb(0, 0, 0));
        image.setPaletteColor(1, rgb(255, 255, 255));
        return;
    }
    if (depth == 8) {
        // The 256 colours follow the pixels after a marker; without them the picture is grey.
        const uint8_t* p = size >= kHeaderSize + 769 ? data + size - 769 : nullptr;
        if (!p || p[0] != kPaletteMark) return image.setGreyPalette();
        for (uint32_t i = 0; i < 256; ++i) image.setPaletteColor(i, rgb(p[1 + i * 3], p[2 + i * 3], p[3 + i * 3]));
        return;
    }
    for (uint32_t i = 0; i < 16; ++i) {
        const uint8_t* c = h.egaPalette + i * 3;
        image.setPaletteColor(i, rgb(c[0], c[1], c[2]));
    }
}

bool decodePcx(const uint8_t* data, size_t size, Image& image) {
    PcxHeader h;
    const char* error = nullptr;
    if (!parseHeader(data, size, h, error)) return image.fail(error);
    if (image.currentFrame() != 0) return image.fail("Decode: frame index out of range");
    const uint32_t width = h.width(), height = h.height();
    if (!image.create(width, height, h.kitBpp(), kTypePcx)) return false;
    if (h.kitBpp() <= 8) setPalette(data, size, h, image);
    if (h.planes == 4 && h.bits == 8 && !image.alphaCreate()) return image.fail("Image::Create can't allocate memory");
    if (h.xDpi > 0 && h.yDpi > 0) image.setXDpi(h.xDpi), image.setYDpi(h.yDpi);

    std::vector<uint8_t> line;
    try {
        // Holds one row of all planes, plane c starting at c * lineBytes. The 16-bit line size and
        // at most four planes bound it to 262140 bytes.
        line.assign(size_t(h.lineBytes) * h.planes, 0);
    } catch (...) {
        image.destroy();
        return image.fail("Image::Create can't allocate memory");
    }
    LineReader reader(data, size, h.encoding != 0);
    // The row in which the data ends keeps what was read, with zeros after it. The following row
    // clears the buffer once, and later rows reuse it without calling the reader again.
    bool complete = true, cleared = false;
    uint8_t* alpha = image.alphaPlane();
    for (uint32_t y = 0; y < height; ++y) {
        if (stopped(image, y, height)) return image.fail("PCX: loading stopped");
        if (complete) {
            complete = reader.next(line.data(), line.size());
        } else if (!cleared) {  // every row past the end of the data is a zero line
            std::fill(line.begin(), line.end(), 0);
            cleared = true;
        }
        // The file runs from the top down while the kit's row 0 is the bottom one, so y = 0 fills
        // row height - 1.
        const uint32_t kitRow = height - 1 - y;
        uint8_t* out = image.row(kitRow);
        // With one plane of 1, 4 or 8 bits the packed bytes are copied as they are. The smaller of
        // the two row sizes is the limit, because file lines may be padded or too short.
        if (h.planes == 1 && h.bits != 2) {
            std::memcpy(out, line.data(), std::min<size_t>(image.rowBytes(), h.lineBytes));
        } else if (h.bits == 8) {
            for (uint32_t x = 0; x < std::min<uint32_t>(width, h.lineBytes); ++x) {
                // Plane 0 is red and the kit stores blue first, so c = 0 lands at byte offset 2 of
                // the pixel.
                for (uint32_t c = 0; c < 3; ++c) out[size_t(x) * 3 + 2 - c] = line[size_t(c) * h.lineBytes + x];
                if (alpha) alpha[size_t(kitRow) * width + x] = line[size_t(3) * h.lineBytes + x];
            }
        } else {
            // Bit planes (or 2-bit pixels): gather each pixel's index.
            for (uint32_t x = 0; x < std::min<uint32_t>(width, uint32_t(h.lineBytes) * 8 / h.bits); ++x) {
                uint32_t index = 0;
                // Two-bit pixels sit four to a byte, leftmost in the top bits: x = 5 is in byte 1,
                // shifted down by 4. With bit planes, plane p supplies bit p of the index: for x =
                // 10 bit 5 of byte 1 is taken from each plane, and bits 1, 0, 1, 0 from planes 0
                // to 3 make index 5.
                if (h.bits == 2)
                    index = (line[x / 4] >> (6 - 2 * (x % 4))) & 3;
                else
                    for (uint32_t p = 0; p < h.planes; ++p) index |= ((line[p * h.lineBytes + x / 8] >> (7 - x % 8)) & 1u) << p;
                // The depth is fixed at 4 because kitBpp gives 4 for each layout that reaches this
                // branch.
                setIndexAt(out, 4, x, index);
            }
        }
    }
    if (!complete) keepDamaged(image, "PCX: file is truncated");
    return finishSingleFrame(image);
}

// ---------------------------------------------------------------------------------------------
// Writing

class RunWriter {
public:
    explicit RunWriter(ByteSink& out) : out_(out) {}
    // One plane line, runs never crossing its end.
    bool line(const uint8_t* bytes, size_t count) {
        for (size_t i = 0; i < count;) {
            size_t run = 1;
            while (i + run < count && run < 63 && bytes[i + run] == bytes[i]) ++run;
            // A lone byte with both top bits set would be read back as a count, so it is written
            // as a run of one: 0xC5 becomes 0xC1 0xC5. The count has six bits, hence the limit of
            // 63: 100 equal bytes become runs of 63 and 37.
            if (run > 1 || (bytes[i] & 0xC0) == 0xC0) {
                if (!out_.put8(uint8_t(0xC0 | run)) || !out_.put8(bytes[i])) return false;
            } else if (!out_.put8(bytes[i])) {
                return false;
            }
            i += run;
        }
        return true;
    }

private:
    ByteSink& out_;
};

// Keeps 1-bit images as they are, splits 24-bit ones into three planes and widens other depths to
// 8-bit indices with a palette. No alpha plane is written.
bool encodePcx(Image& image, ByteSink& out) {
    if (!image.isValid()) return image.fail("PCX: no image");
    const uint32_t width = image.width(), height = image.height(), bpp = image.bpp();
    const uint8_t bits = bpp == 1 ? 1 : 8, planes = bpp == 24 ? 3 : 1;
    // A 1-bit row of 17 pixels takes 4 bytes, and a 24-bit row of 5 pixels takes 6 bytes in each
    // plane.
    const uint32_t lineBytes = ((uint64_t(width) * bits + 15) / 16) * 2;  // even, as the format wants
    // The header keeps the last column and row and the line size in 16 bits each.
    if (width > 65536 || height > 65536 || lineBytes > 65535) return image.fail("PCX: image too large for the format");
    uint8_t header[kHeaderSize] = {0x0A, 5, 1, bits};
    auto put16 = [&](size_t at, uint32_t v) { header[at] = uint8_t(v), header[at + 1] = uint8_t(v >> 8); };
    // The minimum corner stays zero from the initialiser, so the last column and row are the size
    // minus one.
    put16(8, width - 1), put16(10, height - 1), put16(12, uint32_t(image.xDpi())), put16(14, uint32_t(image.yDpi()));
    if (bpp == 1)
        for (uint32_t i = 0; i < 2; ++i) {
            const Rgb c = image.paletteColor(i);
            header[16 + i * 3] = c.red, header[17 + i * 3] = c.green, header[18 + i * 3] = c.blue;
        }
    header[65] = planes;
    put16(66, lineBytes);
    put16(68, 1);
    bool ok = out.write(header, sizeof header);
    RunWriter runs(out);
    std::vector<uint8_t> line(lineBytes);
    for (uint32_t y = 0; y < height && ok; ++y) {
        if (stopped(image, y, height)) return image.fail("PCX: saving stopped");
        const uint8_t* src = image.row(height - 1 - y);
        for (uint32_t p = 0; p < planes && ok; ++p) {
            // Clearing first makes the padding bytes at the line's end zero instead of leftovers
            // from the previous line.
            std::fill(line.begin(), line.end(), 0);
            if (bpp == 1) std::memcpy(line.data(), src, (width + 7) / 8);
            else if (bpp == 24) for (uint32_t x = 0; x < width; ++x) line[x] = src[size_t(x) * 3 + 2 - p];
            else for (uint32_t x = 0; x < width; ++x) line[x] = uint8_t(indexAt(src, bpp, x));
            ok = runs.line(line.data(), lineBytes);
        }
    }
    // Must be the last thing written, since setPalette looks for the marker exactly 769 bytes
    // before the end. Entries beyond the image's colours stay black, keeping the block at full
    // length.
    if (ok && bits == 8 && planes == 1) {
        uint8_t palette[769] = {kPaletteMark};
        for (uint32_t i = 0; i < image.numColors() && i < 256; ++i) {
            const Rgb c = image.paletteColor(i);
            palette[1 + i * 3] = c.red, palette[2 + i * 3] = c.green, palette[3 + i * 3] = c.blue;
        }
        ok = out.write(palette, sizeof palette);
    }
    if (!ok) return image.fail("Encode: write error");
    image.progress() = 100;
    return true;
}

constexpr FormatDeclaration kPcxDeclaration = {
    .type = kTypePcx,
    .rowOrder = 9,
    .rowName = "PCX files",
    .patterns = "*.pcx",
    .suffixes = "pcx",
    .supportedOrder = 8,
    .supportedPatterns = "*.pcx",
    .opens = true,
    .saves = true,
};

class PcxCodec final : public Codec {
public:
    uint32_t type() const override { return kTypePcx; }
    const FormatDeclaration& declaration() const override { return kPcxDeclaration; }
    const char* name() const override { return "PCX"; }
    // Runs the full header check rather than testing the first byte alone, so a file with an
    // unsupported depth is not claimed either.
    bool detect(const uint8_t* data, size_t size) const override {
        PcxHeader h;
        const char* error = nullptr;
        return parseHeader(data, size, h, error);
    }
    bool readHeader(const uint8_t* data, size_t size, HeaderInfo& out) const override {
        PcxHeader h;
        const char* error = nullptr;
        if (!parseHeader(data, size, h, error)) return false;
        // Reports the depth the decoded image will have, not the file's own: a 2-bit file is given
        // as 4.
        out = HeaderInfo{h.width(), h.height(), h.kitBpp(), 1};
        return true;
    }
    bool decode(const uint8_t* data, size_t size, Image& image) const override { return decodePcx(data, size, image); }
    bool encode(Image& image, ByteSink& out) const override { return encodePcx(image, out); }
};

}  // namespace

const Codec& pcxCodec() {
    static const PcxCodec codec;
    return codec;
}

}  // namespace kit
