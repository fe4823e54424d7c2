// The GIF reader and writer: round trips, animations against ImageMagick's composition,
// hand-made files of every awkward kind, the real-world collection and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/Image.h"
#include "kit/codecs/Formats.h"
#include "kit/codecs/GifEncoder.h"
#include "tests/TestUtil.h"

namespace {

using kit::Image;
using kit::Rgb;
using kit::rgb;

// EXPECT is used because the function returns a value. After a failure the caller goes on with
// whatever was written, and its own decoding check then stops the test.
std::vector<uint8_t> encodeGif(Image& image) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(image.encode(out, kit::kTypeGif)) << image.lastError();
    return out;
}

bool decodeGif(const std::vector<uint8_t>& bytes, Image& image) {
    return image.decode(bytes.data(), bytes.size(), kit::kTypeGif);
}

bool isClear(const Image& image, int32_t x, int32_t y) {
    // Transparency can be held in two ways, and an alpha plane takes precedence over a transparent
    // index. Alpha counts as clear below 128, because a GIF pixel is either fully opaque or fully
    // transparent.
    if (image.hasAlpha()) return image.alpha(x, y) < 128;
    return image.bpp() <= 8 && image.transIndex() >= 0 && image.pixelIndex(x, y) == image.transIndex();
}

// Compares an image with top-down RGBA bytes: transparency must agree, colours only where opaque.
std::string differenceFromRgba(const Image& image, const uint8_t* rgba) {
    // Returns an empty text when the pictures agree. The buffer must hold w * h * 4 bytes; its
    // length is not passed, so callers compare it with the expected size first.
    const int32_t w = int32_t(image.width()), h = int32_t(image.height());
    for (int32_t row = 0; row < h; ++row)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = rgba + (size_t(row) * w + x) * 4;
            // The bytes run from the top row down while kit rows count from the bottom, so byte
            // row 0 is image row h - 1.
            const int32_t y = h - 1 - row;
            const bool clear = p[3] < 128;
            const std::string where = "at (" + std::to_string(x) + "," + std::to_string(row) + ")";
            // Transparency is compared first, since the colour stored under a clear pixel has no
            // meaning and may differ between programs.
            if (clear != isClear(image, x, y)) return "transparency differs " + where;
            const Rgb c = image.pixelColor(x, y, false);
            if (!clear && (c.red != p[0] || c.green != p[1] || c.blue != p[2]))
                return "colour differs " + where + ": " + std::to_string(c.red) + "," + std::to_string(c.green) + "," +
                       std::to_string(c.blue) + " vs " + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," +
                       std::to_string(p[2]);
        }
    return "";
}

// ImageMagick's composition of every frame, as RGBA bytes one frame after another.
std::vector<uint8_t> imageMagickFrames(const std::string& path) {
    // With -coalesce each frame is a full picture of the screen, so frame f starts at f * w * h *
    // 4. Error output is dropped; a failed command shows up as a short or empty buffer, which the
    // callers catch by its size.
    const std::string raw = testutil::capture("convert '" + path + "' -coalesce -depth 8 rgba:- 2>/dev/null");
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

bool sameTransparencyAndColours(const Image& a, const Image& b, std::string* why) {
    // The comma operator stores the reason and then yields false. On success the text is left as
    // it was, so it only means something after a false result.
    if (a.width() != b.width() || a.height() != b.height()) return *why = "sizes differ", false;
    for (int32_t y = 0; y < int32_t(a.height()); ++y)
        for (int32_t x = 0; x < int32_t(a.width()); ++x) {
            const bool ca = isClear(a, x, y), cb = isClear(b, x, y);
            if (ca != cb) return *why = "transparency differs", false;
            if (!ca && !(a.pixelColor(x, y, false) == b.pixelColor(x, y, false))) return *why = "colour differs", false;
        }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Hand-made GIF files, written with literal codes so any content and any damage is possible.

struct TestBlock {
    int left = 0, top = 0, width = 1, height = 1;
    std::vector<Rgb> local;        // empty: no local table
    std::vector<uint8_t> indices;  // top-down; interlaced blocks are reordered when written
    // Transparent index, disposal and delay reach the file only when this is set; otherwise
    // buildGif writes no control extension and those fields have no effect.
    bool control = false;
    int transIndex = -1;
    int dispose = 0;
    int delay = 0;
    bool interlaced = false;
    int codeSize = 0;  // 0: from the table size
};

int tableBits(size_t entries) {
    // The smallest number of bits that can number the entries, but at least 1: 2 entries need 1, 3
    // and 4 need 2, 16 need 4.
    int bits = 1;
    while ((size_t(1) << bits) < entries) ++bits;
    return bits;
}

void putTable(std::vector<uint8_t>& out, const std::vector<Rgb>& table) {
    // Entries are written without padding, yet the GIF header can only declare a power of two. A
    // table of 3 colours would be announced as 4, and the reader would take the next three bytes
    // of the file for a colour, so tables need 2, 4, 8 and so on entries.
    for (const Rgb& c : table) out.insert(out.end(), {c.red, c.green, c.blue});
}

// Writes LZW data that compresses nothing: each pixel is its own code, and clear codes come often
// enough that the reader keeps codes at codeSize + 1 bits. Indices have to be below 2^codeSize, or
// they would be read as control codes.
void putLiteralData(std::vector<uint8_t>& out, const std::vector<uint8_t>& indices, int codeSize) {
    std::vector<uint8_t> bytes;
    uint32_t acc = 0;
    int bits = 0;
    const int width = codeSize + 1;
    auto put = [&](uint32_t code) {
        // Codes are packed from the lowest bit up. With codeSize 2, the clear code 4 followed by
        // indices 1 and 1 gives 4 + (1 << 3) + (1 << 6) = 76 in 9 bits: byte 0x4C goes out and one
        // bit waits for the next code.
        acc |= code << bits;
        for (bits += width; bits >= 8; bits -= 8, acc >>= 8) bytes.push_back(uint8_t(acc));
    };
    const uint32_t clear = 1u << codeSize;
    put(clear);
    uint32_t count = 0;
    for (uint8_t i : indices) {
        // A reader adds a table entry for each code after the first and widens its codes once the
        // table is full at the present width. Clearing after 2^codeSize - 2 pixels stays just
        // below that point; with codeSize 2 it happens after every second pixel.
        if (count == clear - 2) put(clear), count = 0;
        put(i), ++count;
    }
    // The code after the clear code marks the end of the data. The bits still waiting are then
    // written as a last byte whose upper bits are zero.
    put(clear + 1);
    if (bits > 0) bytes.push_back(uint8_t(acc));
    out.push_back(uint8_t(codeSize));
    // GIF data travels in sub-blocks of at most 255 bytes, each preceded by its length. The zero
    // written after the loop is the empty sub-block that ends the series.
    for (size_t at = 0; at < bytes.size(); at += 255) {
        const size_t n = std::min<size_t>(255, bytes.size() - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), bytes.begin() + long(at), bytes.begin() + long(at + n));
    }
    out.push_back(0);
}

std::vector<uint8_t> interlacedOrder(const TestBlock& b) {
    std::vector<uint8_t> out;
    // The four interlace passes take rows 0, 8, 16 and so on, then 4, 12, then 2, 6, 10, then the
    // odd ones. Eleven rows are stored as 0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9. The indices must cover
    // the full width and height here, since whole rows are copied.
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int row = start[pass]; row < b.height; row += step[pass])
            out.insert(out.end(), b.indices.begin() + long(row) * b.width, b.indices.begin() + long(row + 1) * b.width);
    return out;
}

// Lays the file out in the order the format demands: signature, screen descriptor, global table,
// optional loop extension, then for each block its control extension, descriptor, local table and
// data, and finally the trailer. Sizes and offsets are not checked against each other, so
// impossible files can be built on purpose.
std::vector<uint8_t> buildGif(int width, int height, const std::vector<Rgb>& global, const std::vector<TestBlock>& blocks,
                              bool loop = false) {
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    // GIF stores 16-bit numbers with the low byte first. Values above 65535 lose their upper bits.
    auto put16 = [&out](int v) { out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8)); };
    put16(width), put16(height);
    // The top bit announces a global table and the low three bits hold its bit count minus one, so
    // four colours give 0xF1. Without a table the byte is 0x70.
    out.push_back(global.empty() ? 0x70 : uint8_t(0xF0 | (tableBits(global.size()) - 1)));
    out.push_back(0), out.push_back(0);
    putTable(out, global);
    if (loop) {
        // The application extension that makes an animation loop; the repeat count of 0 means
        // without end.
        const uint8_t ext[] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
        out.insert(out.end(), std::begin(ext), std::end(ext));
    }
    for (const TestBlock& b : blocks) {
        if (b.control) {
            // The disposal method sits from bit 2 upwards and bit 0 says whether the transparent
            // index counts: disposal 2 with a transparent index gives 0x09. The index byte below
            // is written in either case, as 0 when there is none.
            out.insert(out.end(), {0x21, 0xF9, 4, uint8_t((b.dispose << 2) | (b.transIndex >= 0 ? 1 : 0))});
            put16(b.delay);
            out.push_back(uint8_t(std::max(0, b.transIndex)));
            out.push_back(0);
        }
        out.push_back(0x2C);
        put16(b.left), put16(b.top), put16(b.width), put16(b.height);
        uint8_t flags = b.interlaced ? 0x40 : 0;
        if (!b.local.empty()) flags |= uint8_t(0x80 | (tableBits(b.local.size()) - 1));
        out.push_back(flags);
        putTable(out, b.local);
        // The data must be coded for the table that applies to the block: its own if it has one,
        // otherwise the global one, and two entries if there is neither.
        const size_t tableSize = !b.local.empty() ? b.local.size() : std::max<size_t>(global.size(), 2);
        // The format allows no minimum code size below 2, even for two colours. A size set in the
        // block is used as it stands, which lets tests write sizes above 8.
        const int codeSize = b.codeSize ? b.codeSize : std::max(2, tableBits(tableSize));
        putLiteralData(out, b.interlaced ? interlacedOrder(b) : b.indices, codeSize);
    }
    out.push_back(0x3B);
    return out;
}

// Tests refer to these by index: 0 is red, 1 green, 2 blue, 3 white. Four entries fill a 2-bit
// table completely.
const std::vector<Rgb> kFour = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(255, 255, 255)};

// The block has no control extension until a test sets control, so a delay or disposal set alone
// would not be written.
TestBlock solidBlock(int left, int top, int width, int height, uint8_t index) {
    TestBlock b;
    b.left = left, b.top = top, b.width = width, b.height = height;
    b.indices.assign(size_t(width) * height, index);
    return b;
}

// Colour of a pixel counted from the top, as the picture is seen.
Rgb seen(const Image& image, int32_t x, int32_t rowFromTop) {
    return image.pixelColor(x, int32_t(image.height()) - 1 - rowFromTop, false);
}

// ---------------------------------------------------------------------------------------------
// Round trips

TEST(GifCodec, IndexedRoundTripKeepsDepthPaletteTransparencyAndPixels) {
    struct Case {
        uint32_t bpp;
        int32_t transIndex;
        uint32_t option;
    };
    // Each depth is tried with and without a transparent index, and the three coding options are
    // spread over the cases. Index 0 is included because a test for "greater than zero" would lose
    // it.
    const Case cases[] = {{1, -1, kit::kGifLzw},         {1, 1, kit::kGifLzw},  {4, -1, kit::kGifLzw},
                          {4, 7, kit::kGifUncompressed}, {8, 200, kit::kGifLzw}, {8, -1, kit::kGifUncompressed},
                          {8, 3, kit::kGifRle},          {1, 0, kit::kGifUncompressed}};
    for (const Case& c : cases) {
        SCOPED_TRACE("bpp " + std::to_string(c.bpp) + " trans " + std::to_string(c.transIndex) + " option " +
                     std::to_string(c.option));
        Image original = testutil::makeIndexedImage(37, 23, c.bpp);
        original.setTransIndex(c.transIndex);
        original.setCodecOption(c.option, kit::kTypeGif);
        const auto bytes = encodeGif(original);
        Image back;
        ASSERT_TRUE(decodeGif(bytes, back)) << back.lastError();
        EXPECT_EQ(back.bpp(), c.bpp);
        EXPECT_EQ(back.type(), kit::kTypeGif);
        EXPECT_EQ(back.numFrames(), 1);
        EXPECT_EQ(back.transIndex(), c.transIndex);
        for (uint32_t i = 0; i < original.numColors(); ++i) EXPECT_EQ(back.paletteColor(i), original.paletteColor(i));
        std::string why;
        EXPECT_TRUE(testutil::samePixels(original, back, &why)) << why;
        // Equal colours are not enough: two palette entries may look the same, so the indices
        // themselves have to survive the round trip.
        for (int32_t y = 0; y < 23; ++y)
            for (int32_t x = 0; x < 37; ++x) ASSERT_EQ(back.pixelIndex(x, y), original.pixelIndex(x, y));
    }
}

TEST(GifCodec, LiteralCodesAreReadByOtherProgramsAndSkipCompression) {
    if (!testutil::haveTool("convert")) GTEST_SKIP() << "ImageMagick convert is missing";
    testutil::TempDir dir;
    for (uint32_t bpp : {1u, 4u, 8u}) {
        SCOPED_TRACE("bpp " + std::to_string(bpp));
        // 300 × 41 is 12300 pixels; at 8 bits a clear code is due every 254 pixels, which makes
        // about 48 of them.
        Image original = testutil::makeIndexedImage(300, 41, bpp);  // long enough for many clear codes
        original.setCodecOption(kit::kGifUncompressed, kit::kTypeGif);
        const auto literal = encodeGif(original);
        original.setCodecOption(kit::kGifLzw, kit::kTypeGif);
        const auto lzw = encodeGif(original);
        EXPECT_GT(literal.size(), lzw.size());
        // A literal code takes codeSize+1 bits per pixel, plus a clear code every 2^codeSize-2 pixels.
        const int codeSize = std::max(2, int(bpp));
        // The clear codes are left out, so this is a lower bound: 1-bit images still use codeSize
        // 2 and need 12300 * 3 / 8 = 4612 bytes, 8-bit images 12300 * 9 / 8 = 13837.
        EXPECT_GE(literal.size(), size_t(300 * 41) * size_t(codeSize + 1) / 8);
        testutil::writeFile(dir.file("literal.gif"), literal);
        const auto frames = imageMagickFrames(dir.file("literal.gif"));
        ASSERT_EQ(frames.size(), size_t(300 * 41 * 4));
        EXPECT_EQ(differenceFromRgba(original, frames.data()), "");
    }
}

TEST(GifCodec, TrueColourPictureIsWrittenAsTilesAndReadAsOnePicture) {
    // One GIF block can show at most 256 colours, so the picture has to be split into several
    // blocks with tables of their own. They carry no delay, and the reader must join them into one
    // 24-bit frame.
    Image original = testutil::makeColourImage(300, 70);  // far more than 256 colours
    const auto bytes = encodeGif(original);
    Image back;
    ASSERT_TRUE(decodeGif(bytes, back)) << back.lastError();
    EXPECT_EQ(back.numFrames(), 1);
    EXPECT_EQ(back.bpp(), 24u);
    EXPECT_FALSE(back.hasAlpha());
    std::string why;
    EXPECT_TRUE(testutil::samePixels(original, back, &why)) << why;

    // Returns instead of skipping: the round trip above has already been checked, and a skip would
    // hide that.
    if (!testutil::haveTool("convert")) return;
    testutil::TempDir dir;
    testutil::writeFile(dir.file("true.gif"), bytes);
    const auto frames = imageMagickFrames(dir.file("true.gif"));
    const size_t frameBytes = size_t(300) * 70 * 4;
    ASSERT_GE(frames.size(), 2 * frameBytes) << "expected several blocks";
    // ImageMagick reports each tile as a frame of its own, with the picture filling up from one to
    // the next, so the last frame is the one to compare.
    EXPECT_EQ(differenceFromRgba(original, frames.data() + frames.size() - frameBytes), "");
}

TEST(GifCodec, ColourPicturesWithAlphaKeepTheirTransparency) {
    for (const auto& [w, h] : {std::pair{40, 30}, std::pair{300, 50}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // The small picture has a different colour in each pixel, 40 × 30 = 1200 of them, so both
        // sizes need more than one colour table.
        Image original = w == 40 ? Image(uint32_t(w), uint32_t(h), 24) : testutil::makeColourImage(uint32_t(w), uint32_t(h));
        if (w == 40)
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) original.setPixelColor(x, y, rgb(uint8_t(x * 5), 9, uint8_t(y * 3)));
        ASSERT_TRUE(original.alphaCreate());
        // One pixel in five is transparent, along diagonals, so clear and opaque pixels meet in
        // each row and a tile can hardly avoid containing both.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) original.setAlpha(x, y, (x + y) % 5 == 0 ? 0 : 255);
        const auto bytes = encodeGif(original);
        Image back;
        ASSERT_TRUE(decodeGif(bytes, back)) << back.lastError();
        EXPECT_EQ(back.numFrames(), 1);
        std::string why;
        EXPECT_TRUE(sameTransparencyAndColours(original, back, &why)) << why;
    }
}

TEST(GifCodec, FewColourTrueColourImageBecomesOneIndexedBlock) {
    Image original(50, 20, 24);
    // 10 reds times 20 greens make 200 colours, which fit into one table of 256, so the result
    // must be indexed at 8 bits rather than tiled.
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 50; ++x) original.setPixelColor(x, y, rgb(uint8_t(x % 10 * 25), uint8_t(y % 20 * 10), 77));
    const auto bytes = encodeGif(original);
    Image back;
    ASSERT_TRUE(decodeGif(bytes, back)) << back.lastError();
    EXPECT_EQ(back.bpp(), 8u);
    std::string why;
    EXPECT_TRUE(testutil::samePixels(original, back, &why)) << why;
}

TEST(GifCodec, IndexedImageWithAlphaPlaneGetsAFreeTransparentIndex) {
    Image original = testutil::makeIndexedImage(20, 10, 4);
    ASSERT_TRUE(original.alphaCreate());
    original.setAlpha(3, 4, 0);
    original.setAlpha(7, 1, 0);
    const auto bytes = encodeGif(original);
    Image back;
    ASSERT_TRUE(decodeGif(bytes, back)) << back.lastError();
    std::string why;
    EXPECT_TRUE(sameTransparencyAndColours(original, back, &why)) << why;
    // With no free entry among 0 to 15, the encoder has to enlarge the table and take an index
    // from 16 upwards; reusing an entry would make opaque pixels vanish.
    EXPECT_GE(back.transIndex(), 16);  // every one of the 16 entries is in use
}

TEST(GifCodec, EncoderRefusesSidesBeyondTheFormat) {
    // GIF stores a side in 16 bits, so 70000 would wrap to 4464. One row at 1 bit keeps the image
    // small, and the validity check makes sure that the refusal comes from the encoder and not
    // from a failed allocation.
    Image wide(70000, 1, 1);
    ASSERT_TRUE(wide.isValid());
    std::vector<uint8_t> out;
    EXPECT_FALSE(wide.encode(out, kit::kTypeGif));
    EXPECT_STREQ(wide.lastError(), "GIF: image is larger than 65535 pixels");
}

// ---------------------------------------------------------------------------------------------
// Animations

class GifAnimation : public ::testing::Test {
protected:
    // Runs before each test of this fixture, and a skip or failed assertion here keeps the test
    // body from running. The commands are joined with &&, so the first one that fails gives the
    // non-zero status.
    void SetUp() override {
        if (!testutil::haveTool("convert")) GTEST_SKIP() << "ImageMagick convert is missing";
        // A full opaque frame, a small frame at an offset, a transparent circle; after the
        // first, each disposed as the file name says. (A first frame that restores "the previous
        // screen" is left out here: browsers clear it, ImageMagick keeps it.)
        ASSERT_EQ(testutil::run("cd " + dir.path().string() +
                                " && convert -size 40x30 xc:red -fill blue -draw 'rectangle 5,5,20,20' a.png"
                                " && convert -size 20x10 xc:lime -page +10+5 b.png"
                                " && convert -size 40x30 xc:none -fill yellow -draw 'circle 20,15 20,5' c.png"
                                " && convert -delay 25 -dispose none a.png -dispose previous b.png c.png previous.gif"
                                " && convert -delay 7 -dispose background a.png b.png c.png background.gif"
                                " && convert -delay 12 -dispose none a.png b.png c.png none.gif"),
                  0);
    }
    // googletest makes a new fixture object for each test, so each has its own directory and
    // cannot see files written by another.
    testutil::TempDir dir;
};

TEST_F(GifAnimation, EveryFrameMatchesImageMagickComposition) {
    struct Case {
        const char* file;
        uint32_t delay;
        uint8_t dispose;
    };
    // The disposal numbers are those of the file format: 1 leaves the frame in place, 2 clears its
    // area, 3 restores what was there before.
    for (const Case& c : {Case{"previous.gif", 25, 3}, Case{"background.gif", 7, 2}, Case{"none.gif", 12, 1}}) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.file(c.file);
        const auto reference = imageMagickFrames(path);
        const size_t frameBytes = 40 * 30 * 4;
        ASSERT_EQ(reference.size(), 3 * frameBytes);
        Image all;
        // Must be set before load; without it frames() stays empty, as the single-frame checks
        // below confirm.
        all.setKeepAllFrames(true);
        ASSERT_TRUE(all.load(path)) << all.lastError();
        EXPECT_EQ(all.numFrames(), 3);
        ASSERT_EQ(all.frames().size(), 3u);
        for (int32_t f = 0; f < 3; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            const Image& frame = *all.frames()[size_t(f)];
            EXPECT_EQ(frame.width(), 40u);
            EXPECT_EQ(frame.height(), 30u);
            EXPECT_EQ(frame.info().frameDelay, c.delay);
            // In previous.gif the first frame was written with disposal 1 and only the later ones
            // with 3, so frame 0 is the exception there.
            EXPECT_EQ(frame.info().dispose, f == 0 && c.dispose == 3 ? 1 : c.dispose);
            EXPECT_EQ(differenceFromRgba(frame, reference.data() + size_t(f) * frameBytes), "");
            // Asking for one frame gives the same picture as keeping them all.
            Image single;
            // A later frame depends on what earlier ones left on the screen, so the decoder has to
            // compose frames 0 to f - 1 even though it returns just this one.
            single.selectFrame(f);
            ASSERT_TRUE(single.load(path)) << single.lastError();
            EXPECT_EQ(single.currentFrame(), f);
            EXPECT_EQ(single.numFrames(), 3);
            EXPECT_TRUE(single.frames().empty());
            EXPECT_EQ(single.info().frameDelay, c.delay);
            EXPECT_EQ(differenceFromRgba(single, reference.data() + size_t(f) * frameBytes), "");
        }
        EXPECT_EQ(all.frames()[1]->info().xOffset, 10);
        EXPECT_EQ(all.frames()[1]->info().yOffset, 5);
        EXPECT_EQ(differenceFromRgba(all, reference.data()), "");  // frame 0 is also the image itself
    }
}

TEST_F(GifAnimation, FrameOutOfRangeFails) {
    // Index 3 is the first one past the three frames, the likeliest place for a comparison that is
    // off by one; -1 tests the lower end.
    for (int32_t f : {3, -1, 1000}) {
        Image image;
        image.selectFrame(f);
        EXPECT_FALSE(image.load(dir.file("previous.gif")));
        EXPECT_STREQ(image.lastError(), "Decode: frame index out of range");
    }
}

TEST_F(GifAnimation, KeptFramesAreWrittenBackAsTheSameAnimation) {
    for (const char* file : {"previous.gif", "background.gif", "none.gif"}) {
        SCOPED_TRACE(file);
        Image all;
        all.setKeepAllFrames(true);
        ASSERT_TRUE(all.load(dir.file(file))) << all.lastError();
        // The encoder takes the frames kept by the load, which are already composed to full screen
        // size. The copy must therefore show the same pictures even though its blocks may differ
        // from the source file's.
        const auto bytes = encodeGif(all);
        const std::string copy = dir.file(std::string("copy-") + file);
        testutil::writeFile(copy, bytes);
        Image back;
        back.setKeepAllFrames(true);
        ASSERT_TRUE(back.load(copy)) << back.lastError();
        ASSERT_EQ(back.numFrames(), 3);
        for (size_t f = 0; f < 3; ++f) {
            std::string why;
            EXPECT_TRUE(sameTransparencyAndColours(*all.frames()[f], *back.frames()[f], &why)) << "frame " << f << ": " << why;
            EXPECT_EQ(back.frames()[f]->info().frameDelay, all.frames()[f]->info().frameDelay);
            EXPECT_EQ(back.frames()[f]->info().dispose, all.frames()[f]->info().dispose);
        }
        // Other programs compose our file the same way.
        const auto reference = imageMagickFrames(copy);
        ASSERT_EQ(reference.size(), 3u * 40 * 30 * 4);
        for (size_t f = 0; f < 3; ++f)
            EXPECT_EQ(differenceFromRgba(*all.frames()[f], reference.data() + f * 40 * 30 * 4), "") << "frame " << f;
    }
}

TEST(GifCodec, TrueColourAnimationFramesComposeRightEverywhere) {
    if (!testutil::haveTool("convert")) GTEST_SKIP() << "ImageMagick convert is missing";
    // Frames of many colours with transparency and clearing disposal: written as tiles plus a
    // clearing block, they must still show each frame exactly.
    Image animation = testutil::makeColourImage(64, 40);
    for (int f = 0; f < 3; ++f) {
        auto frame = std::make_unique<Image>(testutil::makeColourImage(64, 40));
        ASSERT_TRUE(frame->alphaCreate());
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                // Clear 8 × 8 squares move with f, so an area that is clear in one frame was
                // opaque in the one before. Old pixels show through unless the encoder really
                // clears them.
                if ((x / 8 + y / 8 + f) % 3 == 0) frame->setAlpha(x, y, 0);
                frame->setPixelColor(x, y, rgb(uint8_t(x * 4 + f * 50), uint8_t(y * 6), uint8_t(x ^ y)));
            }
        // The delays 10, 11 and 12 identify the frames again after encoding, when one frame may
        // have become several blocks.
        frame->info().frameDelay = uint32_t(10 + f);
        frame->info().dispose = uint8_t(f == 1 ? 3 : 2);
        animation.frames().push_back(std::move(frame));
    }
    const auto bytes = encodeGif(animation);
    testutil::TempDir dir;
    testutil::writeFile(dir.file("tc.gif"), bytes);
    const auto reference = imageMagickFrames(dir.file("tc.gif"));
    const size_t frameBytes = 64 * 40 * 4;
    // The number of blocks is up to the encoder, so only whole frames are demanded here; the count
    // is compared with the kit's own reading below.
    ASSERT_EQ(reference.size() % frameBytes, 0u);
    // ImageMagick shows every block as a frame: the last block of each of our frames (the one
    // carrying its delay) must show that frame.
    Image back;
    back.setKeepAllFrames(true);
    ASSERT_TRUE(decodeGif(bytes, back)) << back.lastError();
    ASSERT_EQ(size_t(back.numFrames()), reference.size() / frameBytes);
    size_t shown = 0;
    for (size_t i = 0; i < back.frames().size(); ++i) {
        const Image& block = *back.frames()[i];
        EXPECT_EQ(differenceFromRgba(block, reference.data() + i * frameBytes), "") << "block " << i;
        // Blocks without a delay are steps on the way, tiles or clearing blocks, and need not show
        // a finished frame. The one with a delay is the last of its group and must.
        if (block.info().frameDelay == 0) continue;
        // Checked before the frames are indexed, so a block too many ends the test instead of
        // reading past the third frame.
        ASSERT_LT(shown, 3u);
        std::string why;
        EXPECT_TRUE(sameTransparencyAndColours(*animation.frames()[shown], block, &why)) << "frame " << shown << ": " << why;
        EXPECT_EQ(block.info().frameDelay, 10u + shown);
        ++shown;
    }
    // Guards against a loop that passed because no block carried a delay at all.
    EXPECT_EQ(shown, 3u);
}

// ---------------------------------------------------------------------------------------------
// Hand-made files

TEST(GifCodec, BlocksAreClippedToTheScreenAndDisposedAsBrowsersDo) {
    // Screen 6x4. Block 0 fills it with red and is left in place; block 1 is larger than the
    // screen and starts inside it; it is cleared to transparent afterwards; block 2 is a single
    // white pixel drawn over what is left.
    TestBlock b0 = solidBlock(0, 0, 6, 4, 0);
    b0.control = true, b0.dispose = 1, b0.delay = 5;
    // Placed at (3, 2) with 10 × 10 pixels, this block keeps only columns 3 to 5 and rows 2 to 3
    // on the 6 × 4 screen. Both corners of that area are checked, and the red just outside it.
    TestBlock b1 = solidBlock(3, 2, 10, 10, 2);
    b1.control = true, b1.dispose = 2, b1.delay = 5;
    TestBlock b2 = solidBlock(0, 0, 1, 1, 3);
    b2.control = true, b2.delay = 5;
    const auto bytes = buildGif(6, 4, kFour, {b0, b1, b2}, true);
    Image image;
    image.setKeepAllFrames(true);
    ASSERT_TRUE(decodeGif(bytes, image)) << image.lastError();
    ASSERT_EQ(image.frames().size(), 3u);
    const Image& f1 = *image.frames()[1];
    EXPECT_EQ(f1.width(), 6u);
    EXPECT_EQ(seen(f1, 2, 1), rgb(255, 0, 0));
    EXPECT_EQ(seen(f1, 3, 2), rgb(0, 0, 255));
    EXPECT_EQ(seen(f1, 5, 3), rgb(0, 0, 255));
    const Image& f2 = *image.frames()[2];
    EXPECT_EQ(seen(f2, 0, 0), rgb(255, 255, 255));
    EXPECT_EQ(seen(f2, 2, 1), rgb(255, 0, 0));
    // Seen row 2 of 4 is kit row 4 - 1 - 2 = 1, and kit row 0 below is the last seen row. Disposal
    // makes the area transparent; it does not bring back the red of block 0.
    EXPECT_TRUE(isClear(f2, 3, 4 - 1 - 2));  // cleared by block 1's disposal
    EXPECT_TRUE(isClear(f2, 5, 0));
}

TEST(GifCodec, FirstFrameRestoringThePreviousScreenLeavesItEmpty) {
    // Before the first frame the screen is empty; restoring it clears, as in browsers.
    TestBlock b0 = solidBlock(0, 0, 2, 1, 0);
    b0.control = true, b0.dispose = 3, b0.delay = 10;
    TestBlock b1 = solidBlock(1, 0, 1, 1, 2);
    b1.control = true, b1.delay = 10;
    Image second;
    second.selectFrame(1);
    // Asking for frame 1 runs the disposal of frame 0. The left pixel must then be clear instead
    // of red, while the right one shows the blue of the second block.
    ASSERT_TRUE(decodeGif(buildGif(2, 1, kFour, {b0, b1}, true), second)) << second.lastError();
    EXPECT_TRUE(isClear(second, 0, 0));
    EXPECT_EQ(seen(second, 1, 0), rgb(0, 0, 255));
}

TEST(GifCodec, IndexedWhenEveryBlockSharesTheTableOtherwiseColour) {
    // Same table and no transparency, first block covering the screen: indexed, 2-bit table
    // read as 4 bits per pixel.
    TestBlock full = solidBlock(0, 0, 4, 4, 1);
    // Index 5 in a block 4 wide is column 1 of row 1, the pixel that must be white below.
    full.indices[5] = 3;
    Image indexed;
    ASSERT_TRUE(decodeGif(buildGif(4, 4, kFour, {full}), indexed)) << indexed.lastError();
    // The kit's indexed depths are 1, 4 and 8 bits here, so a 2-bit table moves up to the next
    // one.
    EXPECT_EQ(indexed.bpp(), 4u);
    EXPECT_EQ(indexed.transIndex(), -1);
    EXPECT_EQ(seen(indexed, 1, 1), rgb(255, 255, 255));
    EXPECT_EQ(seen(indexed, 0, 0), rgb(0, 255, 0));

    // A block that does not cover the screen, without transparency: uncovered pixels need alpha.
    Image partial;
    ASSERT_TRUE(decodeGif(buildGif(4, 4, kFour, {solidBlock(1, 1, 2, 2, 2)}), partial)) << partial.lastError();
    EXPECT_EQ(partial.bpp(), 24u);
    ASSERT_TRUE(partial.hasAlpha());
    EXPECT_TRUE(isClear(partial, 0, 0));
    EXPECT_EQ(seen(partial, 1, 1), rgb(0, 0, 255));

    // A transparent index shared by every block keeps the image indexed with that index.
    TestBlock clearBlock = solidBlock(1, 1, 2, 2, 2);
    clearBlock.control = true, clearBlock.transIndex = 3;
    // The first pixel of the block lies at screen column 1, row 1 from the top, which is kit pixel
    // (1, 2). It is clear through its own index, whereas (0, 3) is clear because no block covers
    // it.
    clearBlock.indices[0] = 3;
    Image shared;
    ASSERT_TRUE(decodeGif(buildGif(4, 4, kFour, {clearBlock}), shared)) << shared.lastError();
    EXPECT_EQ(shared.bpp(), 4u);
    EXPECT_EQ(shared.transIndex(), 3);
    EXPECT_TRUE(isClear(shared, 0, 3));
    EXPECT_TRUE(isClear(shared, 1, 2));
    EXPECT_EQ(seen(shared, 2, 1), rgb(0, 0, 255));

    // A local table of its own: composed in colour.
    TestBlock local = solidBlock(0, 0, 4, 4, 1);
    local.local = {rgb(1, 2, 3), rgb(4, 5, 6)};
    Image colour;
    ASSERT_TRUE(decodeGif(buildGif(4, 4, kFour, {solidBlock(0, 0, 4, 4, 0), local}, true), colour))
        << colour.lastError();
    EXPECT_EQ(colour.bpp(), 24u);
    EXPECT_FALSE(colour.hasAlpha());
    // The image is frame 0, whose block uses only the global table, yet it is 24-bit: the local
    // table of a later block decides the depth for the whole file.
    EXPECT_EQ(seen(colour, 0, 0), rgb(255, 0, 0));
}

TEST(GifCodec, InterlacedMissingTablesAndStrayIndices) {
    // Interlaced rows come back in picture order.
    TestBlock inter;
    // Eleven rows give each of the four interlace passes at least one row. The indices are stored
    // in picture order, and buildGif rearranges them when writing.
    inter.width = 3, inter.height = 11, inter.interlaced = true;
    for (int row = 0; row < 11; ++row)
        for (int x = 0; x < 3; ++x) inter.indices.push_back(uint8_t((row + x) % 4));
    Image image;
    ASSERT_TRUE(decodeGif(buildGif(3, 11, kFour, {inter}), image)) << image.lastError();
    for (int row = 0; row < 11; ++row)
        for (int x = 0; x < 3; ++x) ASSERT_EQ(seen(image, x, row), kFour[size_t((row + x) % 4)]) << row << "," << x;

    // No table anywhere: a grey ramp over the code size.
    TestBlock grey = solidBlock(0, 0, 4, 1, 0);
    // Without a table the code size alone fixes the number of levels: 2 bits give four greys, 255
    // / 3 = 85 apart.
    grey.codeSize = 2;
    grey.indices = {0, 1, 2, 3};
    Image greyImage;
    ASSERT_TRUE(decodeGif(buildGif(4, 1, {}, {grey}), greyImage)) << greyImage.lastError();
    EXPECT_EQ(seen(greyImage, 0, 0), rgb(0, 0, 0));
    EXPECT_EQ(seen(greyImage, 1, 0), rgb(85, 85, 85));
    EXPECT_EQ(seen(greyImage, 3, 0), rgb(255, 255, 255));

    // Indices beyond a 2-entry local table show black in colour.
    TestBlock stray = solidBlock(0, 0, 2, 1, 0);
    stray.local = {rgb(10, 20, 30), rgb(40, 50, 60)};
    // The local table has entries 0 and 1 only, but codes are 2 bits wide at the least, so index 3
    // can be written and the reader must not look it up beyond the table.
    stray.indices = {1, 3};
    Image second;
    second.selectFrame(1);
    ASSERT_TRUE(decodeGif(buildGif(2, 1, kFour, {solidBlock(0, 0, 2, 1, 0), stray}, true), second))
        << second.lastError();
    ASSERT_EQ(second.bpp(), 24u);
    EXPECT_EQ(seen(second, 0, 0), rgb(40, 50, 60));
    EXPECT_EQ(seen(second, 1, 0), rgb(0, 0, 0));
}

TEST(GifCodec, CodeSizesAboveEightAreReadAsOtherReadersDo) {
    // giflib refuses a minimum code size above 8; ImageMagick reads such blocks with codes of
    // up to 12 bits, and so do we.
    for (int codeSize : {9, 11}) {
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(std::to_string(codeSize) + (interlaced ? " interlaced" : ""));
            TestBlock block;
            block.width = 30, block.height = 20, block.codeSize = codeSize, block.interlaced = interlaced;
            // The codes are 10 or 12 bits wide while the indices stay between 0 and 3, so the
            // pixels are still found in the four-colour table.
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 30; ++x) block.indices.push_back(uint8_t((x / 3 + y) % 4));
            const auto file = buildGif(30, 20, kFour, {block});
            Image image;
            ASSERT_TRUE(decodeGif(file, image)) << image.lastError();
            EXPECT_EQ(image.loadWarning(), "");
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 30; ++x) ASSERT_EQ(seen(image, x, y), kFour[size_t((x / 3 + y) % 4)]) << x << "," << y;

            // Cut inside the data: the rows read stay, with a warning.
            if (interlaced) continue;
            // The 600 pixels take at least 750 bytes at these code sizes, so half of the file ends
            // well inside the pixel data. Interlaced files are not cut, since their first rows are
            // spread over the picture.
            const std::vector<uint8_t> cut(file.begin(), file.begin() + long(file.size() / 2));
            Image part;
            ASSERT_TRUE(decodeGif(cut, part)) << part.lastError();
            EXPECT_NE(part.loadWarning().find("GIF: file is truncated"), std::string::npos) << part.loadWarning();
            EXPECT_EQ(seen(part, 0, 0), kFour[0]);
        }
    }
}

TEST(GifCodec, TruncatedFilesShowWhatWasDecodedOrFail) {
    TestBlock first = solidBlock(0, 0, 60, 40, 1);
    first.control = true, first.delay = 3;
    TestBlock second = solidBlock(0, 0, 60, 40, 2);
    second.control = true, second.delay = 3;
    const auto whole = buildGif(60, 40, kFour, {first, second}, true);
    Image image;
    ASSERT_TRUE(decodeGif(whole, image)) << image.lastError();
    EXPECT_EQ(image.numFrames(), 2);

    // Cut inside the second block's data: two frames, the complete data sub-blocks of the
    // second drawn (a sub-block cut short is lost, as with giflib's own tools).
    const auto cut = std::vector<uint8_t>(whole.begin(), whole.end() - 500);
    Image last;
    last.selectFrame(1);
    ASSERT_TRUE(decodeGif(cut, last)) << last.lastError();
    EXPECT_EQ(last.numFrames(), 2);
    EXPECT_EQ(seen(last, 0, 0), rgb(0, 0, 255));    // top rows of frame 1 were decoded
    EXPECT_EQ(seen(last, 59, 39), rgb(0, 255, 0));  // the rest still shows frame 0

    // Cut inside the first block before a single row: nothing to show.
    const size_t dataStart = 6 + 7 + 12 + 19 + 8 + 10 + 1;  // header, screen, table, loop, control, descriptor, code size
    const auto early = std::vector<uint8_t>(whole.begin(), whole.begin() + long(dataStart + 3));
    Image none;
    EXPECT_FALSE(decodeGif(early, none));
    EXPECT_STREQ(none.lastError(), "GIF: file is truncated");

    // Every prefix loads or fails with a reason.
    for (size_t n = 0; n < whole.size(); ++n) {
        const std::vector<uint8_t> prefix(whole.begin(), whole.begin() + long(n));
        Image any;
        any.setKeepAllFrames(true);
        if (!decodeGif(prefix, any)) {
            EXPECT_NE(any.lastError()[0], 0) << n;
        } else {
            EXPECT_EQ(size_t(any.numFrames()), any.frames().size()) << n;
        }
    }
}

TEST(GifCodec, DamagedBlockKeepsLaterFrames) {
    // The first block's data ends early (block structure intact); the second is whole.
    TestBlock shortBlock = solidBlock(0, 0, 8, 8, 1);
    shortBlock.control = true, shortBlock.delay = 2;
    TestBlock good = solidBlock(0, 0, 8, 8, 2);
    good.control = true, good.delay = 2;
    // The end code now follows two full rows and four pixels. The sub-blocks still end properly,
    // so the reader can find the second block and must go on to it.
    shortBlock.indices.resize(20);  // declares 64 pixels, holds 20
    const auto bytes = buildGif(8, 8, kFour, {shortBlock, good}, true);
    Image image;
    image.setKeepAllFrames(true);
    ASSERT_TRUE(decodeGif(bytes, image)) << image.lastError();
    ASSERT_EQ(image.frames().size(), 2u);
    EXPECT_EQ(seen(*image.frames()[0], 0, 0), rgb(0, 255, 0));
    EXPECT_EQ(seen(*image.frames()[1], 7, 7), rgb(0, 0, 255));
}

TEST(GifCodec, HugeDeclaredSizesFailOrLoadQuickly) {
    // A screen beyond the pixel budget.
    Image big;
    // 65535 × 65535 is over four billion pixels, which must be refused from the header alone
    // although the file itself is tiny.
    EXPECT_FALSE(decodeGif(buildGif(65535, 65535, kFour, {solidBlock(0, 0, 1, 1, 0)}), big));
    EXPECT_STREQ(big.lastError(), "Image::Create can't allocate memory");

    // A tiny screen with an enormous block and hardly any data: clipped, quick.
    TestBlock bomb = solidBlock(0, 0, 1, 1, 1);
    // The size is raised after solidBlock has made a single index, so about four billion pixels
    // are declared and one is present. The time limit below catches work in proportion to the
    // declared size.
    bomb.width = 65535, bomb.height = 65535;
    const auto start = std::chrono::steady_clock::now();
    Image small;
    const bool loaded = decodeGif(buildGif(16, 16, kFour, {bomb}), small);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Both outcomes are accepted, loading or refusing, but a loaded image must have the size of
    // the screen and not that of the block.
    if (loaded) EXPECT_EQ(small.width(), 16u);
    else EXPECT_NE(small.lastError()[0], 0);

    Image zero;
    EXPECT_FALSE(decodeGif(buildGif(0, 5, kFour, {solidBlock(0, 0, 1, 1, 0)}), zero));
    EXPECT_STREQ(zero.lastError(), "Image::Create : width and height must be greater than zero");
}

TEST(GifCodec, NotGifAndEmptyInput) {
    // The four inputs end ever later: nothing at all, half a signature, a signature without a
    // screen, and a complete 1 × 1 file that goes straight from the screen to the trailer with no
    // picture in it.
    for (const std::vector<uint8_t>& bytes :
         {std::vector<uint8_t>{}, std::vector<uint8_t>{'G', 'I', 'F'}, std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a'},
          std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}}) {
        Image image;
        EXPECT_FALSE(decodeGif(bytes, image));
        EXPECT_NE(image.lastError()[0], 0);
    }
}

TEST(GifCodec, DetectAndHeader) {
    const kit::Codec& codec = kit::gifCodec();
    const uint8_t gif87[] = {'G', 'I', 'F', '8', '7', 'a'};
    const uint8_t gif89[] = {'G', 'I', 'F', '8', '9', 'a'};
    const uint8_t other[] = {'G', 'I', 'F', '8', '8', 'a'};
    EXPECT_TRUE(codec.detect(gif87, 6));
    EXPECT_TRUE(codec.detect(gif89, 6));
    EXPECT_FALSE(codec.detect(other, 6));
    // The signature is six bytes long, so with five available the codec must say no instead of
    // reading the sixth.
    EXPECT_FALSE(codec.detect(gif89, 5));

    TestBlock b0 = solidBlock(0, 0, 7, 5, 0), b1 = solidBlock(1, 1, 2, 2, 1);
    b0.control = b1.control = true, b0.delay = b1.delay = 4;
    const auto bytes = buildGif(7, 5, kFour, {b0, b1}, true);
    kit::HeaderInfo header;
    // The header has to agree with what a full decode would give: the four-colour table counts as
    // 4 bits per pixel, and the two blocks count as frames because they have delays and the file
    // loops.
    ASSERT_TRUE(codec.readHeader(bytes.data(), bytes.size(), header));
    EXPECT_EQ(header.width, 7u);
    EXPECT_EQ(header.height, 5u);
    EXPECT_EQ(header.bpp, 4u);
    EXPECT_EQ(header.frames, 2);
    // Without delays or looping the two blocks are one still picture.
    const auto still = buildGif(7, 5, kFour, {solidBlock(0, 0, 7, 5, 0), solidBlock(1, 1, 2, 2, 1)});
    ASSERT_TRUE(codec.readHeader(still.data(), still.size(), header));
    EXPECT_EQ(header.frames, 1);
}

// ---------------------------------------------------------------------------------------------
// Real files

std::vector<std::string> realGifs() {
    std::vector<std::string> files;
    const std::string dir = testutil::realFilesDir();
    // An empty list means that the collection is not on this machine; the caller turns that into a
    // skip.
    if (dir.empty()) return files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".gif") files.push_back(entry.path().string());
    // Directory order is not defined, so the paths are sorted to make runs comparable.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(GifRealFiles, EveryFileLoadsOrFailsQuickly) {
    const auto files = realGifs();
    if (files.empty()) GTEST_SKIP() << "real files not on this machine";
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        // Both modes are run because they make different promises: frames() holds the full count
        // when frames are kept and nothing otherwise.
        for (bool keepAll : {false, true}) {
            const auto start = std::chrono::steady_clock::now();
            Image image;
            image.setKeepAllFrames(keepAll);
            if (image.load(path)) {
                EXPECT_GT(image.numFrames(), 0);
                EXPECT_EQ(image.frames().size(), keepAll ? size_t(image.numFrames()) : 0u);
            } else {
                EXPECT_NE(image.lastError()[0], 0);
            }
            // The limit applies to failures as well, so a damaged file may be refused but must not
            // keep the decoder busy.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        }
    }
}

TEST(GifRealFiles, AnimationsMatchImageMagick) {
    if (!testutil::haveTool("convert")) GTEST_SKIP() << "ImageMagick convert is missing";
    const std::string dir = testutil::realFilesDir();
    if (dir.empty()) GTEST_SKIP() << "real files not on this machine";
    // Files whose every frame ImageMagick composes the way browsers do.
    for (const char* name : {"hopper.gif", "iss634.gif", "dispose_bgnd.gif", "dispose_none.gif", "dispose_prev.gif",
                             "transparent.gif", "chi.gif", "first_frame_transparency.gif",
                             "different_transparency.gif", "issue_2811.gif"}) {
        SCOPED_TRACE(name);
        const std::string path = dir + "/" + name;
        Image image;
        image.setKeepAllFrames(true);
        ASSERT_TRUE(image.load(path)) << image.lastError();
        const auto reference = imageMagickFrames(path);
        const size_t frameBytes = size_t(image.width()) * image.height() * 4;
        // The frame count of both programs must agree before any pixel is compared, because the
        // pointer arithmetic below relies on the reference holding that many whole frames.
        ASSERT_EQ(reference.size(), frameBytes * image.frames().size());
        for (size_t f = 0; f < image.frames().size(); ++f)
            ASSERT_EQ(differenceFromRgba(*image.frames()[f], reference.data() + f * frameBytes), "") << "frame " << f;
    }
}

TEST(GifRealFiles, DecompressionBombsAreRefusedOrClipped) {
    const std::string dir = testutil::realFilesDir();
    if (dir.empty()) GTEST_SKIP() << "real files not on this machine";
    for (const char* name : {"decompression_bomb.gif", "decompression_bomb_extents.gif"}) {
        SCOPED_TRACE(name);
        const auto start = std::chrono::steady_clock::now();
        Image image;
        image.setKeepAllFrames(true);
        if (image.load(dir + "/" + name)) {
            // A file that loads must have stayed within 1 << 20 = 1048576 pixels, whatever its
            // blocks declare; the product is formed in 64 bits so that it cannot wrap.
            EXPECT_LE(uint64_t(image.width()) * image.height(), uint64_t(1) << 20);
        } else {
            EXPECT_NE(image.lastError()[0], 0);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
}

}  // namespace
