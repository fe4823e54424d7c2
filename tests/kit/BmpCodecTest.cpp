// The BMP reader and writer: round trips, hand-made headers of every kind, files written by
// ImageMagick, the BMP suite, and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/Image.h"
#include "kit/codecs/Formats.h"
#include "tests/TestUtil.h"

namespace {

using kit::Image;
using kit::Rgb;
using kit::rgb;

// Uses EXPECT and not ASSERT because a fatal assertion needs a function that returns void. After a
// failure the caller still gets whatever bytes were written.
std::vector<uint8_t> encodeBmp(Image& image) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(image.encode(out, kit::kTypeBmp)) << image.lastError();
    return out;
}

// The type is passed explicitly, so damaged files reach the BMP reader even when their first bytes
// are wrong.
bool decodeBmp(const std::vector<uint8_t>& bytes, Image& image) {
    return image.decode(bytes.data(), bytes.size(), kit::kTypeBmp);
}

// Reads four bytes, lowest first, without a range check: the caller must know that at + 3 lies
// inside the file.
uint32_t readLe32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// A BMP file put together field by field, so tests can make any header the format allows.
struct BmpSpec {
    // Chooses the layout in buildBmp: 12 writes 16-bit sizes, anything below 40 leaves out
    // compression, resolution and clrUsed, and anything above 40 is filled up with masks and
    // zeros.
    uint32_t headerSize = 40;
    int32_t width = 1;
    // A negative height means that the rows are stored from the top down.
    int32_t height = 1;
    uint16_t bpp = 24;
    uint16_t planes = 1;
    uint32_t compression = 0;
    // Written as it stands and not derived from the palette, so a test can declare more or fewer
    // colours than the file holds. Zero means the full number for the depth.
    uint32_t clrUsed = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    std::vector<Rgb> palette = {};     // 3 bytes an entry after a 12-byte header, 4 otherwise
    std::vector<uint32_t> masks = {};  // after a 40-byte header, or inside a longer one
    std::vector<uint8_t> pixels = {};
    int64_t offsetShift = 0;  // moves the data offset away from where the pixels really start
};

// Writes the file in order: 14 bytes of file header, the info header, masks, palette, pixels. File
// size and data offset are known only at the end, so they start as zero and are patched. Values
// are not checked, which lets tests build broken files.
std::vector<uint8_t> buildBmp(const BmpSpec& s) {
    std::vector<uint8_t> b;
    auto put16 = [&b](uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
    auto put32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    b = {'B', 'M'};
    put32(0);  // file size, filled below
    put32(0);
    put32(0);  // data offset, filled below
    put32(s.headerSize);
    if (s.headerSize == 12) {
        // The short header has just 16 bits for each size, so larger or negative values lose their
        // upper half here.
        put16(uint32_t(s.width)), put16(uint32_t(s.height)), put16(s.planes), put16(s.bpp);
    } else {
        put32(uint32_t(s.width)), put32(uint32_t(s.height)), put16(s.planes), put16(s.bpp);
        if (s.headerSize >= 40) {
            put32(s.compression), put32(uint32_t(s.pixels.size()));
            put32(uint32_t(s.xPelsPerMeter)), put32(uint32_t(s.yPelsPerMeter));
            put32(s.clrUsed), put32(0);
        }
        size_t maskIndex = 0;
        // Fills the header to its declared size, for example to byte 138 for a 124-byte header.
        // The masks belong at bytes 54 to 69, right after the 40 common bytes; without masks,
        // zeros go there. For a size of 12 to 16 there is nothing left to fill.
        while (b.size() < 14 + s.headerSize) {
            if (s.headerSize > 40 && b.size() >= 54 && b.size() < 70 && maskIndex < s.masks.size())
                put32(s.masks[maskIndex++]);
            else
                b.push_back(0);
        }
        // A 40-byte header has no room for masks, so they follow it and push the palette and
        // pixels back.
        if (s.headerSize == 40)
            for (uint32_t m : s.masks) put32(m);
    }
    for (const Rgb& c : s.palette) {
        b.push_back(c.blue), b.push_back(c.green), b.push_back(c.red);
        if (s.headerSize != 12) b.push_back(0);
    }
    // Must be taken before the pixels are appended, since the size at this moment is where they
    // start. A shift of -20 on a plain 54-byte start gives 34, which is inside the header.
    const uint32_t offset = uint32_t(int64_t(b.size()) + s.offsetShift);
    b.insert(b.end(), s.pixels.begin(), s.pixels.end());
    // Patches both fields byte by byte, lowest first: the file size at 2, now with the pixels
    // included, and the data offset at 10.
    for (int i = 0; i < 4; ++i) b[2 + i] = uint8_t(b.size() >> (8 * i)), b[10 + i] = uint8_t(offset >> (8 * i));
    return b;
}

// Image rows count from the bottom, so row 0 from the top of a picture 2 high is y = 1. This lets
// the expected values be written as the picture looks.
Rgb colourAt(const Image& image, int x, int yFromTop) {
    return image.pixelColor(x, int(image.height()) - 1 - yFromTop, false);
}

// ---------------------------------------------------------------------------------------------
// Round trips of images made by code

TEST(BmpCodec, RoundTripKeepsDepthPaletteAndPixels) {
    struct Size {
        uint32_t width, height;
    };
    // The widths test row padding to four bytes. At 1 bit, 31 pixels fit in 4 bytes while 33 need
    // 8; at 24 bits, 5 pixels take 15 bytes and 1 byte of padding.
    for (const Size size : {Size{1, 1}, Size{5, 3}, Size{31, 7}, Size{33, 2}, Size{64, 5}})
        for (uint32_t bpp : {1u, 4u, 8u, 24u}) {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " at " << bpp << " bits");
            Image original = bpp == 24 ? testutil::makeColourImage(size.width, size.height)
                                       : testutil::makeIndexedImage(size.width, size.height, bpp);
            const std::vector<uint8_t> file = encodeBmp(original);
            // 54 is the 14-byte file header plus the 40-byte info header, so the fixed offsets
            // read below are inside the file.
            ASSERT_GE(file.size(), 54u);
            EXPECT_EQ(file[28], bpp);
            EXPECT_EQ(readLe32(file, 2), file.size());
            Image loaded;
            ASSERT_TRUE(decodeBmp(file, loaded)) << loaded.lastError();
            EXPECT_EQ(loaded.bpp(), bpp);
            EXPECT_EQ(loaded.type(), kit::kTypeBmp);
            EXPECT_FALSE(loaded.hasAlpha());
            std::string why;
            EXPECT_TRUE(testutil::samePixels(original, loaded, &why)) << why;
            // Entries that no pixel uses must come back too, which the pixel comparison cannot
            // show.
            for (uint32_t i = 0; i < original.numColors(); ++i)
                EXPECT_EQ(loaded.paletteColor(i), original.paletteColor(i)) << "palette entry " << i;
        }
}

TEST(BmpCodec, AlphaIsWrittenAs32BitsAndComesBack) {
    for (uint32_t bpp : {24u, 8u}) {
        SCOPED_TRACE(bpp);
        Image original = bpp == 24 ? testutil::makeColourImage(7, 5) : testutil::makeIndexedImage(7, 5, 8);
        ASSERT_TRUE(original.alphaCreate());
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) original.setAlpha(x, y, uint8_t(x * 40 + y));  // 0 and >= 255 both present
        // The formula ends at 6 * 40 + 4 = 244, so full opacity has to be set by hand. Together
        // with the 0 at the origin both ends of the range are covered.
        original.setAlpha(6, 4, 255);
        const std::vector<uint8_t> file = encodeBmp(original);
        // An image with alpha is written at 32 bits whatever its own depth, so the 8-bit source
        // loses its palette in the file. It is read back as 24-bit colour with a separate alpha
        // channel, and therefore colours are compared and not indexes.
        EXPECT_EQ(file[28], 32);
        EXPECT_EQ(readLe32(file, 30), 0u) << "written as BI_RGB";
        Image loaded;
        ASSERT_TRUE(decodeBmp(file, loaded)) << loaded.lastError();
        EXPECT_EQ(loaded.bpp(), 24u);
        ASSERT_TRUE(loaded.hasAlpha());
        std::string why;
        EXPECT_TRUE(testutil::samePixels(original, loaded, &why)) << why;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) EXPECT_EQ(loaded.alpha(x, y), original.alpha(x, y)) << x << "," << y;
    }
}

TEST(BmpCodec, ResolutionTravelsAsPelsPerMetre) {
    Image image = testutil::makeColourImage(3, 3);
    image.setXDpi(300);
    image.setYDpi(72);
    const std::vector<uint8_t> file = encodeBmp(image);
    EXPECT_EQ(readLe32(file, 38), 11811u);
    EXPECT_EQ(readLe32(file, 42), 2835u);
    Image loaded;
    ASSERT_TRUE(decodeBmp(file, loaded));
    EXPECT_EQ(loaded.xDpi(), 300);
    EXPECT_EQ(loaded.yDpi(), 72);
}

TEST(BmpCodec, SingleFrameRequests) {
    Image image = testutil::makeIndexedImage(4, 4, 4);
    const std::vector<uint8_t> file = encodeBmp(image);

    // A format with a single picture still has to fill the frame list when all frames are asked
    // for, so that callers need no special case.
    Image all;
    all.setKeepAllFrames(true);
    ASSERT_TRUE(decodeBmp(file, all));
    EXPECT_EQ(all.numFrames(), 1);
    ASSERT_EQ(all.frames().size(), 1u);
    EXPECT_TRUE(testutil::samePixels(*all.frames()[0], image));

    Image second;
    // Frames count from 0, so frame 1 does not exist here and the request must fail instead of
    // falling back to the only picture.
    second.selectFrame(1);
    EXPECT_FALSE(second.decode(file.data(), file.size(), kit::kTypeBmp));
    EXPECT_STREQ(second.lastError(), "Decode: frame index out of range");
}

TEST(BmpCodec, DetectAndHeader) {
    const kit::Codec& codec = kit::bmpCodec();
    // Nine pixels of 2 bits need 18 bits, padded to 4 bytes a row, hence 16 bytes for 4 rows. The
    // negative height must be reported as 4.
    const std::vector<uint8_t> file = buildBmp({.width = 9, .height = -4, .bpp = 2, .palette = {}, .pixels =
                                                std::vector<uint8_t>(16)});
    EXPECT_TRUE(codec.detect(file.data(), file.size()));
    const uint8_t notBmp[] = {'B', 'A', 0, 0};
    EXPECT_FALSE(codec.detect(notBmp, sizeof notBmp));

    kit::HeaderInfo info;
    ASSERT_TRUE(codec.readHeader(file.data(), file.size(), info));
    EXPECT_EQ(info.width, 9u);
    EXPECT_EQ(info.height, 4u);
    EXPECT_EQ(info.bpp, 4u) << "2-bit samples widen to 4";
    EXPECT_EQ(info.frames, 1);

    // The header read stays cheap for a file that declares a huge picture.
    const std::vector<uint8_t> huge = buildBmp({.width = 3000000, .height = 2000000, .bpp = 24, .pixels = {1, 2, 3}});
    // Three pixel bytes stand for a picture of terabytes. The header read must succeed from the
    // header fields alone, without allocating the picture or asking for its pixel data.
    ASSERT_TRUE(codec.readHeader(huge.data(), huge.size(), info));
    EXPECT_EQ(info.width, 3000000u);
}

// ---------------------------------------------------------------------------------------------
// Hand-made files of every header and pixel kind

TEST(BmpCodec, PaletteVariantsAndHeaderKinds) {
    // The four colours differ from each other, so a wrong index or swapped channels shows up in
    // any of the cases.
    const std::vector<Rgb> four = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(10, 20, 30)};
    // 3x2, 8 bits, bottom-up: bottom row 0 1 2, top row 3 2 1.
    const std::vector<uint8_t> rows8 = {0, 1, 2, 0, 3, 2, 1, 0};
    struct Case {
        const char* name;
        BmpSpec spec;
    };
    // All cases describe the same picture. Packed from the high bits down, 0x01 0x20 holds the
    // 4-bit indexes 0 1 2, and 0x18 is 00 01 10 00, the 2-bit indexes 0 1 2; 0xe4 gives 3 2 1. The
    // two short headers cannot state a colour count, so 256 is implied while just four entries
    // stand before the pixels.
    const Case cases[] = {
        {"info header", {.width = 3, .height = 2, .bpp = 8, .clrUsed = 4, .palette = four, .pixels = rows8}},
        {"core header", {.headerSize = 12, .width = 3, .height = 2, .bpp = 8, .palette = four, .pixels = rows8}},
        {"OS/2 2.x short header", {.headerSize = 16, .width = 3, .height = 2, .bpp = 8, .palette = four, .pixels = rows8}},
        {"OS/2 2.x header", {.headerSize = 64, .width = 3, .height = 2, .bpp = 8, .clrUsed = 4, .palette = four, .pixels = rows8}},
        {"version 4 header", {.headerSize = 108, .width = 3, .height = 2, .bpp = 8, .clrUsed = 4, .palette = four, .pixels = rows8}},
        {"version 5 header", {.headerSize = 124, .width = 3, .height = 2, .bpp = 8, .clrUsed = 4, .palette = four, .pixels = rows8}},
        {"top-down", {.width = 3, .height = -2, .bpp = 8, .clrUsed = 4, .palette = four, .pixels = {3, 2, 1, 0, 0, 1, 2, 0}}},
        {"4 bits", {.width = 3, .height = 2, .bpp = 4, .clrUsed = 4, .palette = four, .pixels = {0x01, 0x20, 0, 0, 0x32, 0x10, 0, 0}}},
        {"2 bits", {.width = 3, .height = 2, .bpp = 2, .clrUsed = 4, .palette = four, .pixels = {0x18, 0, 0, 0, 0xe4, 0, 0, 0}}},
        {"clrUsed larger than the depth allows",
         {.width = 3, .height = 2, .bpp = 2, .clrUsed = 300, .palette = four, .pixels = {0x18, 0, 0, 0, 0xe4, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        ASSERT_TRUE(decodeBmp(buildBmp(c.spec), image)) << image.lastError();
        ASSERT_EQ(image.width(), 3u);
        ASSERT_EQ(image.height(), 2u);
        // The first three checks read the bottom row, 0 1 2, and the next three the top row, 3 2
        // 1. The rows differ, so a picture loaded upside down fails.
        EXPECT_EQ(colourAt(image, 0, 1), four[0]);
        EXPECT_EQ(colourAt(image, 1, 1), four[1]);
        EXPECT_EQ(colourAt(image, 2, 1), four[2]);
        EXPECT_EQ(colourAt(image, 0, 0), four[3]);
        EXPECT_EQ(colourAt(image, 1, 0), four[2]);
        EXPECT_EQ(colourAt(image, 2, 0), four[1]);
    }
}

TEST(BmpCodec, ShortPaletteLeavesTheRestBlack) {
    // Two colours declared for 8 bits; index 7 is outside the palette.
    Image image;
    ASSERT_TRUE(decodeBmp(buildBmp({.width = 2, .height = 1, .bpp = 8, .clrUsed = 2,
                                    .palette = {rgb(200, 100, 50), rgb(1, 2, 3)}, .pixels = {1, 7, 0, 0}}),
                          image))
        << image.lastError();
    EXPECT_EQ(image.bpp(), 8u);
    // Pixel 0 has index 1, the last declared colour. Index 7 must be a black entry of a palette
    // filled up for the full depth, not a read past the two colours or a failure.
    EXPECT_EQ(colourAt(image, 0, 0), rgb(1, 2, 3));
    EXPECT_EQ(colourAt(image, 1, 0), rgb(0, 0, 0));
    EXPECT_EQ(image.paletteColor(0), rgb(200, 100, 50));
}

TEST(BmpCodec, DirectColourAndBitFields) {
    struct Case {
        const char* name;
        BmpSpec spec;
        Rgb expected[2];
    };
    // Pixel values are stored lowest byte first: 0x00 0x7c is 0x7c00, red 31 of 31, so 255. In the
    // 565 cases 0x8410 holds red 16, green 32 and blue 16; 16 * 255 / 31 = 131.6 gives 132 and 32
    // * 255 / 63 = 129.5 gives 130. A 10-bit field of 1023 is scaled down to 255.
    const Case cases[] = {
        {"16 bits 555", {.width = 2, .height = 1, .bpp = 16, .pixels = {0x00, 0x7c, 0xff, 0x03}},
         {rgb(255, 0, 0), rgb(0, 255, 255)}},
        {"16 bits 565", {.width = 2, .height = 1, .bpp = 16, .compression = 3, .masks = {0xf800, 0x07e0, 0x001f},
                         .pixels = {0xe0, 0x07, 0x10, 0x84}},
         {rgb(0, 255, 0), rgb(132, 130, 132)}},
        {"16 bits 565 in a version 5 header",
         {.headerSize = 124, .width = 2, .height = 1, .bpp = 16, .compression = 3, .masks = {0xf800, 0x07e0, 0x001f},
          .pixels = {0xe0, 0x07, 0x10, 0x84}},
         {rgb(0, 255, 0), rgb(132, 130, 132)}},
        {"24 bits", {.width = 2, .height = 1, .bpp = 24, .pixels = {1, 2, 3, 4, 5, 6, 0, 0}},
         {rgb(3, 2, 1), rgb(6, 5, 4)}},
        {"32 bits, zero alpha", {.width = 2, .height = 1, .bpp = 32, .pixels = {1, 2, 3, 0, 4, 5, 6, 0}},
         {rgb(3, 2, 1), rgb(6, 5, 4)}},
        {"32 bits, 10-bit fields", {.width = 2, .height = 1, .bpp = 32, .compression = 3,
                                   .masks = {0x3ff00000, 0x000ffc00, 0x000003ff},
                                   .pixels = {0xff, 0x03, 0x00, 0x00, 0x00, 0x00, 0xf0, 0x3f}},
         {rgb(0, 0, 255), rgb(255, 0, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        ASSERT_TRUE(decodeBmp(buildBmp(c.spec), image)) << image.lastError();
        EXPECT_EQ(image.bpp(), 24u);
        // Fourth bytes that are all zero count as unused. Taken as alpha they would make the whole
        // picture invisible.
        EXPECT_FALSE(image.hasAlpha());
        EXPECT_EQ(colourAt(image, 0, 0), c.expected[0]);
        EXPECT_EQ(colourAt(image, 1, 0), c.expected[1]);
    }
}

TEST(BmpCodec, AlphaChannelKinds) {
    // Four pixels as blue, green, red, alpha, with alpha 0, 128, 255 and 0. Mixed values matter,
    // because alpha that is zero or opaque throughout does not lead to a channel.
    const std::vector<uint8_t> bgra = {10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255, 0, 0, 0, 0};
    struct Case {
        const char* name;
        BmpSpec spec;
    };
    // The same pixels must give the same alpha however the file announces it: by the fourth byte
    // alone, by masks after a 40-byte header, or by masks inside a longer one.
    const Case cases[] = {
        {"BI_RGB", {.width = 4, .height = 1, .bpp = 32, .pixels = bgra}},
        {"ALPHABITFIELDS", {.width = 4, .height = 1, .bpp = 32, .compression = 6,
                            .masks = {0xff0000, 0xff00, 0xff, 0xff000000}, .pixels = bgra}},
        {"version 4 header with an alpha mask",
         {.headerSize = 108, .width = 4, .height = 1, .bpp = 32, .compression = 3,
          .masks = {0xff0000, 0xff00, 0xff, 0xff000000}, .pixels = bgra}},
        {"56-byte header", {.headerSize = 56, .width = 4, .height = 1, .bpp = 32, .compression = 3,
                            .masks = {0xff0000, 0xff00, 0xff, 0xff000000}, .pixels = bgra}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        ASSERT_TRUE(decodeBmp(buildBmp(c.spec), image)) << image.lastError();
        ASSERT_TRUE(image.hasAlpha());
        EXPECT_EQ(image.alpha(0, 0), 0);
        EXPECT_EQ(image.alpha(1, 0), 128);
        EXPECT_EQ(image.alpha(2, 0), 255);
        EXPECT_EQ(colourAt(image, 1, 0), rgb(60, 50, 40));
    }

    // A 16-bit 4444 layout carries alpha too; 32 bits with the alpha mask all opaque carry none.
    Image argb16;
    // The first pixel is 0x800f: alpha 8 of 15 scales to 8 * 17 = 136 and blue 15 to 255. The
    // second is 0xfff0, opaque with red and green full, so yellow.
    ASSERT_TRUE(decodeBmp(buildBmp({.headerSize = 124, .width = 2, .height = 1, .bpp = 16, .compression = 3,
                                    .masks = {0x0f00, 0x00f0, 0x000f, 0xf000}, .pixels = {0x0f, 0x80, 0xf0, 0xff}}),
                          argb16));
    ASSERT_TRUE(argb16.hasAlpha());
    EXPECT_EQ(argb16.alpha(0, 0), 136);
    EXPECT_EQ(colourAt(argb16, 0, 0), rgb(0, 0, 255));
    EXPECT_EQ(colourAt(argb16, 1, 0), rgb(255, 255, 0));

    Image opaque;
    // Alpha of 255 in every pixel says nothing about the picture, so no channel is kept.
    ASSERT_TRUE(decodeBmp(buildBmp({.width = 2, .height = 1, .bpp = 32, .pixels = {1, 2, 3, 255, 4, 5, 6, 255}}), opaque));
    EXPECT_FALSE(opaque.hasAlpha());
}

TEST(BmpCodec, RunLengthEncoding) {
    // RLE8, 5x4: a run, an absolute run with padding, a delta and a run overflowing the row.
    const std::vector<uint8_t> rle8 = {
        3, 1, 0, 3, 2, 3, 4, 0,  // row 0: 1 1 1, then 2 3 4 clipped to 2 3 at the edge
        0, 0,                    // end of line
        0, 2, 2, 1,              // delta: x 2, row 2
        9, 5,                    // row 2 from x 2: 5 5 5, rest clipped
        0, 1,                    // end of bitmap
    };
    std::vector<Rgb> palette;
    for (int i = 0; i < 6; ++i) palette.push_back(rgb(uint8_t(i * 40), uint8_t(i), 0));
    Image image;
    ASSERT_TRUE(decodeBmp(buildBmp({.width = 5, .height = 4, .bpp = 8, .compression = 1, .clrUsed = 6,
                                    .palette = palette, .pixels = rle8}),
                          image))
        << image.lastError();
    // Row 0 is the bottom row. Pixels skipped by the end of line, the delta or the end marker stay
    // at index 0. The clipped 4 of the absolute run and its padding byte must still be consumed,
    // or the codes after them would be read out of step.
    const uint8_t expected[4][5] = {{1, 1, 1, 2, 3}, {0, 0, 0, 0, 0}, {0, 0, 5, 5, 5}, {0, 0, 0, 0, 0}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(image.pixelIndex(x, y), expected[y][x]) << x << "," << y;

    // RLE4, 5x2: a run of alternating nibbles, an absolute run, a top-down file.
    const std::vector<uint8_t> rle4 = {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1};
    Image four;
    // The run 5, 0x12 repeats its two nibbles as 1 2 1 2 1. The absolute run of 3 takes two bytes,
    // 0x34 and 0x50, and needs no padding because that count is even. The last nibble is unused.
    ASSERT_TRUE(decodeBmp(buildBmp({.width = 5, .height = -2, .bpp = 4, .compression = 2, .clrUsed = 6,
                                    .palette = palette, .pixels = rle4}),
                          four))
        << four.lastError();
    const uint8_t expected4[2][5] = {{1, 2, 1, 2, 1}, {3, 4, 5, 0, 0}};  // first file row is the top
    // The negative height puts the first decoded row at the top, which is y = 1 here, hence 1 - y.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(four.pixelIndex(x, 1 - y), expected4[y][x]) << x << "," << y;
}

TEST(BmpCodec, HostileRunLengthDataStaysInside) {
    // Deltas far past the edges, runs past the last row, data that stops without an end marker.
    const std::vector<std::vector<uint8_t>> streams = {
        {0, 2, 255, 0, 255, 7, 0, 0, 255, 7},
        {0, 2, 0, 255, 3, 7},
        {255, 7, 255, 7, 0, 0, 0, 0, 0, 0, 0, 0, 255, 7, 0, 0, 255, 7},
        {0, 255, 1, 2, 3},  // absolute run cut short by the end of the data
        {0, 3},
        {0},
    };
    // Each stream goes through both the 8-bit and the 4-bit decoder, on a picture of just 3 by 2
    // pixels, so nearly any count or delta reaches past an edge.
    for (uint32_t compression : {1u, 2u})
        for (const auto& stream : streams) {
            Image image;
            const bool ok = decodeBmp(buildBmp({.width = 3, .height = 2, .bpp = uint16_t(compression == 1 ? 8 : 4),
                                                .compression = compression, .pixels = stream}),
                                      image);
            // Broken run data is not an error: whatever was decoded up to that point is kept and
            // the load succeeds.
            EXPECT_TRUE(ok) << image.lastError();
        }
}

// ---------------------------------------------------------------------------------------------
// Files written by ImageMagick, compared with the same picture read from a PPM

class BmpFromImageMagick : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests need no check of
        // their own.
        if (!testutil::haveTool("convert")) GTEST_SKIP() << "ImageMagick convert is missing";
    }
    // Makes `source` with convert and writes it as `format`:out.bmp with `options`, then reads
    // that file back with ImageMagick into a PPM for reference.
    void make(const std::string& source, const std::string& options, const std::string& format, Image& bmp,
              Image& reference) {
        // The source is rendered once into a lossless file and the BMP is made from that, which
        // keeps rendering options apart from the options for writing.
        const std::string src = dir.file("src.miff");
        ASSERT_EQ(testutil::run("convert " + source + " " + src), 0);
        ASSERT_EQ(testutil::run("convert " + src + " " + options + " " + format + ":" + dir.file("out.bmp")), 0);
        // PPM has no alpha, so alpha is switched off and only colours are compared. The reference
        // is read from the BMP and not from the source, so losses from writing 16-bit colours do
        // not count as reading errors.
        ASSERT_EQ(testutil::run("convert " + dir.file("out.bmp") + " -alpha off -depth 8 " + dir.file("ref.ppm")), 0);
        ASSERT_TRUE(bmp.load(dir.file("out.bmp"))) << bmp.lastError();
        ASSERT_TRUE(reference.load(dir.file("ref.ppm"))) << reference.lastError();
    }
    // Each test gets its own fixture and so its own folder. Within one test the file names are
    // reused, and a later make() overwrites the earlier files.
    testutil::TempDir dir;
};

TEST_F(BmpFromImageMagick, VariantsMatchPixelForPixel) {
    struct Case {
        const char* source;
        const char* options;
        const char* format;
        uint32_t headerSize, bitCount, compression;
        int tolerance;  // ImageMagick widens 5- and 6-bit fields by shifting, we scale exactly
    };
    // The tolerance is about one step of the narrowest field. A full 5-bit value shifted up gives
    // 31 * 8 = 248 against our 255, and a full 4-bit value gives 15 * 16 = 240, so 8 and 17 are
    // enough. Palette and 24-bit files must match exactly.
    const Case cases[] = {
        {"-size 37x23 gradient:red-blue", "", "BMP3", 40, 24, 0, 0},
        {"-size 37x23 gradient:red-blue", "", "BMP2", 12, 24, 0, 0},
        {"-size 37x23 plasma:fractal -seed 3 -colors 200", "-compress RLE -type Palette", "BMP3", 40, 8, 1, 0},
        {"-size 33x17 plasma:fractal -seed 5 -colors 12", "-type Palette", "BMP3", 40, 4, 0, 0},
        {"-size 33x17 plasma:fractal -seed 5 -colors 12", "-type Palette", "BMP2", 12, 4, 0, 0},
        {"-size 33x17 pattern:checkerboard -monochrome", "-type Bilevel", "BMP3", 40, 1, 0, 0},
        {"-size 35x9 gradient:yellow-navy", "-define bmp:subtype=RGB565", "BMP", 124, 16, 3, 8},
        {"-size 35x9 gradient:yellow-navy", "-define bmp:subtype=RGB555", "BMP", 124, 16, 3, 8},
        {"-size 35x9 gradient:yellow-navy -alpha set -channel A -fx 0.5", "-define bmp:subtype=ARGB4444", "BMP", 124,
         16, 3, 17},
        {"-size 29x13 gradient:green-white", "", "BMP", 124, 24, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.options + " " + c.format);
        Image bmp, reference;
        make(c.source, c.options, c.format, bmp, reference);
        // A fatal assertion inside make() returns from make() only. Without this check the loop
        // would go on with files or images that were never made.
        if (HasFatalFailure()) return;
        const std::vector<uint8_t> file = testutil::readFile(dir.file("out.bmp"));
        ASSERT_GT(file.size(), 34u);
        // Makes sure that convert really wrote the wanted variant. Otherwise the case could pass
        // while testing another layout.
        EXPECT_EQ(readLe32(file, 14), c.headerSize);
        // The bit count follows the sizes and the planes field: with 16-bit sizes it is at 14 + 4
        // + 2 + 2 + 2 = 24, with 32-bit sizes at 28. The short header has no compression field, so
        // that check is left out for it.
        EXPECT_EQ(file[c.headerSize == 12 ? 24 : 28], c.bitCount);
        if (c.headerSize > 12) {
            EXPECT_EQ(readLe32(file, 30), c.compression);
        }
        EXPECT_EQ(bmp.bpp(), c.bitCount <= 8 ? c.bitCount : 24u);
        EXPECT_LE(testutil::maxChannelDifference(bmp, reference), c.tolerance);
    }
}

TEST_F(BmpFromImageMagick, AlphaMatchesTheSource) {
    const std::string src = dir.file("src.png");
    ASSERT_EQ(testutil::run("convert -size 19x11 gradient:red-blue \\( -size 19x11 gradient:white-black \\) "
                            "-alpha off -compose CopyOpacity -composite " + src),
              0);
    ASSERT_EQ(testutil::run("convert " + src + " BMP:" + dir.file("a.bmp")), 0);
    // The reference is the alpha of the PNG written out as a grey picture, so any one colour
    // channel of it holds the alpha value.
    ASSERT_EQ(testutil::run("convert " + src + " -alpha extract " + dir.file("alpha.pgm")), 0);
    Image bmp, alpha;
    ASSERT_TRUE(bmp.load(dir.file("a.bmp"))) << bmp.lastError();
    ASSERT_TRUE(alpha.load(dir.file("alpha.pgm"))) << alpha.lastError();
    ASSERT_TRUE(bmp.hasAlpha());
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 19; ++x) ASSERT_EQ(bmp.alpha(x, y), alpha.pixelColor(x, y).red) << x << "," << y;
}

TEST_F(BmpFromImageMagick, EmbeddedPngIsReadByThePngReader) {
    ASSERT_EQ(testutil::run("convert -size 13x6 gradient:orange-purple " + dir.file("in.png")), 0);
    const std::vector<uint8_t> png = testutil::readFile(dir.file("in.png"));
    Image direct;
    // The PNG is first decoded directly, both to get the expected picture and to find out whether
    // PNG can be read here at all.
    if (!direct.decode(png.data(), png.size(), kit::kTypePng)) GTEST_SKIP() << "no PNG reader: " << direct.lastError();
    const std::vector<uint8_t> file =
        buildBmp({.headerSize = 124, .width = 13, .height = 6, .bpp = 0, .compression = 5, .pixels = png});
    Image image;
    ASSERT_TRUE(decodeBmp(file, image)) << image.lastError();
    EXPECT_EQ(image.type(), kit::kTypeBmp);
    EXPECT_TRUE(testutil::samePixels(image, direct));
}

// ---------------------------------------------------------------------------------------------
// The BMP suite

std::vector<std::string> suiteFiles(const std::string& folder) {
    // An absent folder gives an empty list, which callers take as the sign to skip. The list is
    // sorted because a directory is read in no fixed order, and failures should come in the same
    // order each time.
    std::vector<std::string> files;
    const std::string dir = testutil::realFilesDir();
    if (dir.empty() || !std::filesystem::is_directory(dir + "/bmp/" + folder)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/bmp/" + folder))
        if (entry.path().extension() == ".bmp") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(BmpSuite, GoodFilesLoadAndMatchImageMagick) {
    const std::vector<std::string> files = suiteFiles("g");
    if (files.empty()) GTEST_SKIP() << "BMP suite not on this machine";
    const bool compare = testutil::haveTool("convert");
    testutil::TempDir dir;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        Image image;
        ASSERT_TRUE(image.load(path)) << image.lastError();
        EXPECT_EQ(image.type(), kit::kTypeBmp);
        // Without ImageMagick the test still proves that each file loads, but not that its pixels
        // are right.
        if (!compare) continue;
        const std::string ref = dir.file("ref.ppm");
        ASSERT_EQ(testutil::run("convert '" + path + "' -alpha off -depth 8 " + ref), 0);
        Image reference;
        ASSERT_TRUE(reference.load(ref)) << reference.lastError();
        // ImageMagick widens 5- and 6-bit fields by shifting, we scale exactly: one step apart.
        EXPECT_LE(testutil::maxChannelDifference(image, reference), path.find("rgb16") != std::string::npos ? 7 : 0);
    }
}

TEST(BmpSuite, DetailsOfGoodFiles) {
    const std::string dir = testutil::realFilesDir();
    if (dir.empty()) GTEST_SKIP() << "BMP suite not on this machine";
    Image topDown, bottomUp, os2, nonSquare;
    ASSERT_TRUE(topDown.load(dir + "/bmp/g/pal8topdown.bmp"));
    ASSERT_TRUE(bottomUp.load(dir + "/bmp/g/pal8.bmp"));
    ASSERT_TRUE(os2.load(dir + "/bmp/g/pal8os2.bmp"));
    // The same picture stored top-down, bottom-up and with the OS/2 header must come out alike,
    // which needs no outside tool to check.
    EXPECT_TRUE(testutil::samePixels(topDown, bottomUp));
    EXPECT_TRUE(testutil::samePixels(os2, bottomUp));
    ASSERT_TRUE(nonSquare.load(dir + "/bmp/g/pal8nonsquare.bmp"));
    EXPECT_NE(nonSquare.xDpi(), nonSquare.yDpi());
    Image rgb32;
    ASSERT_TRUE(rgb32.load(dir + "/bmp/g/rgb32.bmp"));
    EXPECT_FALSE(rgb32.hasAlpha()) << "unused fourth bytes do not make an alpha channel";
}

TEST(BmpSuite, QuestionableAndBadFilesLoadOrFailQuickly) {
    std::vector<std::string> files = suiteFiles("q");
    const std::vector<std::string> bad = suiteFiles("b");
    files.insert(files.end(), bad.begin(), bad.end());
    if (files.empty()) GTEST_SKIP() << "BMP suite not on this machine";
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const auto start = std::chrono::steady_clock::now();
        Image image;
        // Either outcome is accepted for these files, but a failure must leave a message. The time
        // limit is for each file, so a header that declares a huge picture must not lead to long
        // work.
        EXPECT_TRUE(image.load(path) || image.lastError()[0] != 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    const std::string dir = testutil::realFilesDir() + "/bmp/";
    const struct {
        const char* file;
        const char* error;
    } refused[] = {
        {"b/badbitcount.bmp", "BMP: bad bit count"},
        {"b/badplanes.bmp", "BMP: bad number of planes"},
        {"b/badwidth.bmp", "BMP: bad image width"},
        {"b/reallybig.bmp", "Image::Create can't allocate memory"},
    };
    // These files must be refused, and with the reason that applies: the exact text shows which
    // check stopped the load.
    for (const auto& r : refused) {
        Image image;
        EXPECT_FALSE(image.load(dir + r.file)) << r.file;
        EXPECT_STREQ(image.lastError(), r.error) << r.file;
    }
    // A header of 66 bytes is read as the info header it holds, as other readers show it.
    Image oddHeader;
    ASSERT_TRUE(oddHeader.load(dir + "b/badheadersize.bmp")) << oddHeader.lastError();
    EXPECT_EQ(oddHeader.width(), 127u);
    EXPECT_EQ(oddHeader.height(), 64u);
    // A warning goes with a successful load, so it is kept apart from lastError().
    EXPECT_EQ(oddHeader.loadWarning(), "BMP: unusual header size, read as a known header");
    Image alpha;
    ASSERT_TRUE(alpha.load(dir + "q/rgba32.bmp")) << alpha.lastError();
    EXPECT_TRUE(alpha.hasAlpha());
    Image twoBits;
    ASSERT_TRUE(twoBits.load(dir + "q/pal2.bmp")) << twoBits.lastError();
    EXPECT_EQ(twoBits.bpp(), 4u);
}

// ---------------------------------------------------------------------------------------------
// Damaged input

TEST(BmpCodec, DamagedHeadersGiveClearErrors) {
    const std::vector<uint8_t> rows = {1, 2, 3, 0};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* error;
    };
    // Most cases change one field of a valid 1 by 1 file of 58 bytes, so the named check is the
    // one that must fire. A shift of 100 puts the data at 154, past the end. In the huge top-down
    // case 70000 * 70000 is 4900000000, which would wrap to 605032704 in 32 bits, so the size must
    // be worked out in a wider type.
    std::vector<Case> cases = {
        {"empty", {}, "BMP: not a BMP file (bad magic)"},
        {"magic only", {'B', 'M'}, "BMP: file is truncated"},
        {"header shorter than the info header", buildBmp({.headerSize = 20, .pixels = rows}), "BMP: bad header size"},
        {"header size beyond reason", buildBmp({.headerSize = 5000, .pixels = rows}), "BMP: bad header size"},
        {"bad bit count", buildBmp({.bpp = 7, .pixels = rows}), "BMP: bad bit count"},
        {"zero width", buildBmp({.width = 0, .pixels = rows}), "BMP: bad image width"},
        {"zero height", buildBmp({.height = 0, .pixels = rows}), "BMP: bad image height"},
        {"planes", buildBmp({.planes = 2, .pixels = rows}), "BMP: bad number of planes"},
        {"offset past the end", buildBmp({.pixels = rows, .offsetShift = 100}), "BMP: pixel data offset is outside the file"},
        {"offset inside the header", buildBmp({.pixels = rows, .offsetShift = -20}),
         "BMP: pixel data offset is outside the file"},
        {"RLE8 at 24 bits", buildBmp({.compression = 1, .pixels = rows}), "BMP: RLE8 compression needs 8 bits per pixel"},
        {"unknown compression", buildBmp({.compression = 9, .pixels = rows}), "BMP: unsupported compression"},
        {"empty bit masks", buildBmp({.bpp = 32, .compression = 3, .masks = {0, 0, 0}, .pixels = rows}),
         "BMP: bad bit masks"},
        {"huge", buildBmp({.width = 100000, .height = 100000, .pixels = rows}), "Image::Create can't allocate memory"},
        {"huge top-down", buildBmp({.width = 70000, .height = -70000, .bpp = 8, .pixels = rows}),
         "Image::Create can't allocate memory"},
        {"no pixel row", buildBmp({.width = 4, .height = 2, .pixels = {1, 2, 3}}), "BMP: file is truncated"},
    };
    std::vector<uint8_t> masksCut = buildBmp({.bpp = 16, .compression = 3});
    // The header ends at byte 54, so 58 bytes leave room for one of the three masks. Here resize()
    // lengthens the file, with zeros.
    masksCut.resize(58);
    cases.push_back({"bit masks cut off", masksCut, "BMP: file is truncated"});
    for (const Case& c : cases) {
        Image image;
        EXPECT_FALSE(image.decode(c.file.data(), c.file.size(), kit::kTypeBmp)) << c.name;
        // Compares the whole text, so rewording an error message means changing it here too.
        EXPECT_STREQ(image.lastError(), c.error) << c.name;
    }
}

TEST(BmpCodec, ShortPixelDataLoadsWithTheRestZero) {
    Image original = testutil::makeColourImage(6, 5);
    std::vector<uint8_t> file = encodeBmp(original);
    // A row is 6 * 3 = 18 bytes, padded to 20. Of the 100 pixel bytes 45 are cut, which leaves 55:
    // two full rows and 15 bytes of the third.
    file.erase(file.end() - (2 * 20 + 5), file.end());  // two full rows and part of a third missing
    Image image;
    ASSERT_TRUE(decodeBmp(file, image)) << image.lastError();
    // Rows are stored from the bottom up, so y 0 and 1 survive. The third row is expected to be
    // zero as a whole although five of its pixels were still in the file: an incomplete row is
    // dropped.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(image.pixelColor(x, y, false), y < 2 ? original.pixelColor(x, y, false) : Rgb{}) << x << "," << y;
}

TEST(BmpCodec, EveryTruncationIsHandled) {
    for (uint32_t bpp : {1u, 8u, 24u}) {
        Image original = bpp == 24 ? testutil::makeColourImage(9, 7) : testutil::makeIndexedImage(9, 7, bpp);
        // The alpha values 0 and 100 differ from the opaque rest, so the channel has a reason to
        // be written.
        if (bpp == 24) {  // with alpha, so the 32-bit path is cut too
            ASSERT_TRUE(original.alphaCreate());
            original.setAlpha(1, 1, 0);
            original.setAlpha(2, 2, 100);
        }
        const std::vector<uint8_t> file = encodeBmp(original);
        // Lengths go up in steps of 3 from an empty file. As 3 does not divide the 2-byte and
        // 4-byte fields, cuts fall inside fields as well as between them.
        for (size_t cut = 0; cut < file.size(); cut += 3) {
            std::vector<uint8_t> part(file.begin(), file.begin() + cut);
            Image image;
            // A cut file may load in part or fail, but a failure without a message counts as an
            // error.
            EXPECT_TRUE(decodeBmp(part, image) || image.lastError()[0] != 0) << "cut at " << cut;
        }
    }
}

}  // namespace
