// The TGA reader and writer: every kind the writer makes round-trips, files from netpbm read as
// their sources, both origins give the same picture, and cut files keep what they hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/Image.h"
#include "kit/codecs/Formats.h"
#include "tests/TestUtil.h"

namespace {

using kit::Image;

std::vector<uint8_t> encodeTga(Image& image) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(image.encode(out, kit::kTypeTga)) << image.lastError();
    return out;
}

}  // namespace

TEST(TgaCodec, EveryKindRoundTrips) {
    Image withAlpha = testutil::makeColourImage(37, 21);
    ASSERT_TRUE(withAlpha.alphaCreate());
    for (int32_t y = 0; y < 21; ++y)
        for (int32_t x = 0; x < 37; ++x) withAlpha.setAlpha(x, y, uint8_t(x * 7 + y));
    const struct {
        const char* what;
        Image image;
        uint32_t bpp;
    } cases[] = {
        {"colour", testutil::makeColourImage(37, 21), 24},
        {"colour and alpha", withAlpha, 24},
        {"grey", testutil::makeGreyImage(37, 21), 8},
        {"palette of 256", testutil::makeIndexedImage(37, 21, 8), 8},
        {"palette of 16", testutil::makeIndexedImage(37, 21, 4), 8},
        {"two colours", testutil::makeIndexedImage(37, 21, 1), 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image original = c.image;
        const std::vector<uint8_t> bytes = encodeTga(original);
        Image back;
        ASSERT_TRUE(back.decode(bytes.data(), bytes.size())) << back.lastError();  // found by its contents
        EXPECT_EQ(back.type(), uint32_t(kit::kTypeTga));
        EXPECT_EQ(back.bpp(), c.bpp);
        EXPECT_TRUE(testutil::samePixels(original, back));
        EXPECT_EQ(back.hasAlpha(), original.hasAlpha());
        if (original.hasAlpha()) EXPECT_EQ(back.alpha(5, 3), original.alpha(5, 3));
        EXPECT_EQ(back.loadWarning(), "");
    }
}

// netpbm's writer follows the format's origin rules (ImageMagick 6 stores its rows upside down).
TEST(TgaCodec, FilesFromNetpbmReadAsTheirSources) {
    if (!testutil::haveTool("convert") || !testutil::haveTool("ppmtotga")) GTEST_SKIP() << "ImageMagick or netpbm missing";
    testutil::TempDir dir;
    ASSERT_EQ(testutil::run("cd " + dir.path().string() +
                            " && convert -seed 5 -size 40x30 plasma: -depth 8 s.ppm"
                            " && convert s.ppm -colorspace Gray -depth 8 g.pgm"
                            " && convert s.ppm -colors 50 -depth 8 q.ppm"),
              0);
    const struct {
        const char* command;
        const char* source;
    } cases[] = {
        {"ppmtotga -rgb -norle s.ppm", "s.ppm"}, {"ppmtotga -rgb s.ppm", "s.ppm"},
        {"ppmtotga -mono g.pgm", "g.pgm"},       {"ppmtotga -mono -norle g.pgm", "g.pgm"},
        {"ppmtotga -cmap q.ppm", "q.ppm"},       {"ppmtotga -cmap -norle q.ppm", "q.ppm"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string path = dir.file("t" + std::to_string(n++) + ".tga");
        ASSERT_EQ(testutil::run("cd " + dir.path().string() + " && " + c.command + " > '" + path + "' 2>/dev/null"), 0);
        Image image;
        ASSERT_TRUE(image.load(path)) << image.lastError();
        EXPECT_EQ(testutil::differenceFromRgba(image, testutil::imageMagickRgba(dir.file(c.source))), 0);
    }
}

TEST(TgaCodec, OriginsAndCutFiles) {
    Image original = testutil::makeColourImage(9, 6);
    std::vector<uint8_t> bottomUp = encodeTga(original);
    // The same picture stored top-down: descriptor bit 5 and the rows in the other order.
    std::vector<uint8_t> topDown(bottomUp.begin(), bottomUp.begin() + 18);
    topDown[17] |= 0x20;
    const size_t row = 9 * 3;
    for (int r = 5; r >= 0; --r) topDown.insert(topDown.end(), bottomUp.begin() + 18 + long(r * row), bottomUp.begin() + 18 + long((r + 1) * row));
    Image a, b;
    ASSERT_TRUE(a.decode(bottomUp.data(), bottomUp.size(), kit::kTypeTga));
    ASSERT_TRUE(b.decode(topDown.data(), topDown.size(), kit::kTypeTga)) << b.lastError();
    EXPECT_TRUE(testutil::samePixels(a, b));

    // Cut in the pixels: the first rows stored (the bottom ones) stay, with a warning.
    const std::vector<uint8_t> cut(bottomUp.begin(), bottomUp.begin() + 18 + long(2 * row));
    Image part;
    ASSERT_TRUE(part.decode(cut.data(), cut.size(), kit::kTypeTga)) << part.lastError();
    EXPECT_EQ(part.loadWarning().rfind("TGA: file is truncated", 0), 0u);
    EXPECT_EQ(part.pixelColor(4, 0, false), original.pixelColor(4, 0, false));  // kit row 0 is the bottom
    EXPECT_EQ(part.pixelColor(4, 5, false), kit::rgb(0, 0, 0));
    // A header that makes no sense is refused.
    std::vector<uint8_t> bad = bottomUp;
    bad[2] = 7;
    Image refused;
    EXPECT_FALSE(refused.decode(bad.data(), bad.size(), kit::kTypeTga));
    EXPECT_STREQ(refused.lastError(), "TGA: bad header");
}
