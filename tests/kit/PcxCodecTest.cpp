// The PCX reader and writer: what the writer makes reads back the same, files from ImageMagick
// and netpbm read as ImageMagick reads them, and cut files keep their first rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/Image.h"
#include "kit/codecs/Formats.h"
#include "tests/TestUtil.h"

namespace {

using kit::Image;

std::vector<uint8_t> encodePcx(Image& image) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(image.encode(out, kit::kTypePcx)) << image.lastError();
    return out;
}

}  // namespace

TEST(PcxCodec, WrittenImagesReadBackTheSame) {
    const struct {
        const char* what;
        Image image;
        uint32_t bpp;
    } cases[] = {
        {"colour", testutil::makeColourImage(45, 19), 24},
        {"grey", testutil::makeGreyImage(45, 19), 8},
        {"palette of 256", testutil::makeIndexedImage(45, 19, 8), 8},
        {"palette of 16", testutil::makeIndexedImage(45, 19, 4), 8},
        {"two colours", testutil::makeIndexedImage(45, 19, 1), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image original = c.image;
        const std::vector<uint8_t> bytes = encodePcx(original);
        Image back;
        ASSERT_TRUE(back.decode(bytes.data(), bytes.size())) << back.lastError();
        EXPECT_EQ(back.type(), uint32_t(kit::kTypePcx));
        EXPECT_EQ(back.bpp(), c.bpp);
        if (c.bpp > 1) EXPECT_TRUE(testutil::samePixels(original, back));
        else EXPECT_EQ(back.pixelIndex(3, 2), original.pixelIndex(3, 2));  // one bit: black and white
        EXPECT_EQ(back.loadWarning(), "");
    }
}

TEST(PcxCodec, FilesFromOtherWritersReadAsImageMagickReadsThem) {
    if (!testutil::haveTool("convert") || !testutil::haveTool("ppmtopcx")) GTEST_SKIP() << "ImageMagick or netpbm missing";
    testutil::TempDir dir;
    ASSERT_EQ(testutil::run("cd " + dir.path().string() +
                            " && convert -seed 6 -size 50x31 plasma: -depth 8 c.ppm && convert c.ppm -colors 14 q.ppm"),
              0);
    const char* commands[] = {
        "convert c.ppm out.pcx",
        "convert c.ppm -colors 200 -type Palette out.pcx",
        "ppmtopcx -24bit c.ppm > out.pcx",
        "ppmtopcx -8bit q.ppm > out.pcx",
        "ppmtopcx q.ppm > out.pcx",  // sixteen colours or fewer: bit planes
    };
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        ASSERT_EQ(testutil::run("cd " + dir.path().string() + " && " + command + " 2>/dev/null"), 0);
        Image image;
        ASSERT_TRUE(image.load(dir.file("out.pcx"))) << image.lastError();
        EXPECT_EQ(testutil::differenceFromRgba(image, testutil::imageMagickRgba(dir.file("out.pcx"))), 0);
    }
}

TEST(PcxCodec, CutFilesKeepTheirFirstRows) {
    Image original = testutil::makeColourImage(40, 30);
    const std::vector<uint8_t> bytes = encodePcx(original);
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(bytes.size() / 2));
    Image part;
    ASSERT_TRUE(part.decode(cut.data(), cut.size(), kit::kTypePcx)) << part.lastError();
    EXPECT_EQ(part.loadWarning().rfind("PCX: file is truncated", 0), 0u);
    EXPECT_EQ(part.pixelColor(5, 29, false), original.pixelColor(5, 29, false));  // the top row, stored first
    Image refused;
    EXPECT_FALSE(refused.decode(bytes.data(), 100, kit::kTypePcx));
    EXPECT_STREQ(refused.lastError(), "PCX: not a PCX file");
}

// A line size far beyond the width (23130 bytes in three planes for one pixel, 65497 rows) is
// read as the few bytes the file holds: the rows past its data stay black.
TEST(PcxCodec, HugeLineSizeReadsWhatTheDataHolds) {
    std::vector<uint8_t> bytes(128, 0);
    const uint8_t header[] = {0x0A, 5, 1, 8, 0, 0, 39, 0, 0, 0, 0xFF, 0xFF};
    std::copy(std::begin(header), std::end(header), bytes.begin());
    bytes[65] = 3;
    bytes[66] = 0x5A, bytes[67] = 0x5A;
    for (int i = 0; i < 1200; ++i) bytes.insert(bytes.end(), {0xFF, 0x80});  // runs of 63 bytes: a row and a bit
    Image image;
    ASSERT_TRUE(image.decode(bytes.data(), bytes.size(), kit::kTypePcx)) << image.lastError();
    EXPECT_EQ(image.width(), 1u);
    EXPECT_EQ(image.height(), 65497u);
    EXPECT_EQ(image.loadWarning().rfind("PCX: file is truncated", 0), 0u);
    EXPECT_EQ(image.pixelColor(0, 65496, false), kit::rgb(0x80, 0x80, 0x80));  // the top row, stored first
    EXPECT_EQ(image.pixelColor(0, 0, false), kit::rgb(0, 0, 0));
}

// The header holds the line size in 16 bits: the widest lines either read back whole or are
// refused, never written with a wrapped size.
TEST(PcxCodec, WidestLinesReadBackOrAreRefused) {
    const struct {
        uint32_t width, bpp;
        bool fits;
    } cases[] = {
        {65534, 8, true}, {65535, 8, false}, {65536, 8, false}, {65536, 1, true}, {65537, 1, false}, {21845, 24, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " pixels at " + std::to_string(c.bpp) + " bits");
        Image original = c.bpp == 24 ? testutil::makeColourImage(c.width, 2)
                                     : testutil::makeIndexedImage(c.width, 2, c.bpp);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(original.encode(bytes, kit::kTypePcx), c.fits) << original.lastError();
        if (!c.fits) {
            EXPECT_STREQ(original.lastError(), "PCX: image too large for the format");
            continue;
        }
        Image back;
        ASSERT_TRUE(back.decode(bytes.data(), bytes.size())) << back.lastError();
        EXPECT_EQ(back.width(), c.width);
        if (c.bpp > 1) EXPECT_TRUE(testutil::samePixels(original, back));
    }
}
