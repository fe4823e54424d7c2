// JPEG 2000 through OpenJPEG: lossless round trips of every kind, quality as compression ratio,
// files and code streams from OpenJPEG's own tools read as ImageMagick reads them, cut streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/Image.h"
#include "kit/codecs/Formats.h"
#include "tests/TestUtil.h"

namespace {

using kit::Image;

// Uses EXPECT because ASSERT needs a function that returns void. After a failed encode the caller
// goes on with whatever is in out, and its own ASSERT on decoding then ends the test.
std::vector<uint8_t> encode(Image& image, uint32_t type) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(image.encode(out, type)) << image.lastError();
    return out;
}

}  // namespace

TEST(Jpeg2000Codec, LosslessRoundTripsOfEveryKind) {
    Image withAlpha = testutil::makeColourImage(41, 23);
    ASSERT_TRUE(withAlpha.alphaCreate());
    // The largest value is 40 * 5 + 22 = 222, so nothing wraps, and neighbouring pixels differ in
    // both directions.
    for (int32_t y = 0; y < 23; ++y)
        for (int32_t x = 0; x < 41; ++x) withAlpha.setAlpha(x, y, uint8_t(x * 5 + y));
    // bpp is the depth expected after decoding. The 4-bit palette picture returns as 24 bits
    // because the format is given its colours, so the comparison is by colour and not by index.
    const struct {
        const char* what;
        Image image;
        uint32_t bpp;
    } cases[] = {
        {"colour", testutil::makeColourImage(41, 23), 24},
        {"colour and alpha", withAlpha, 24},
        {"grey", testutil::makeGreyImage(41, 23), 8},
        {"palette", testutil::makeIndexedImage(41, 23, 4), 24},
    };
    for (const uint32_t type : {uint32_t(kit::kTypeJp2), uint32_t(kit::kTypeJpc)})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (type == kit::kTypeJp2 ? " file" : " code stream"));
            Image original = c.image;
            // Quality 100 selects lossless coding, without which the exact comparison below would
            // fail.
            original.setJpegQuality(100);
            const std::vector<uint8_t> bytes = encode(original, type);
            Image back;
            // No type is passed, so the decoder has to tell the boxed file from the bare code
            // stream by the bytes.
            ASSERT_TRUE(back.decode(bytes.data(), bytes.size())) << back.lastError();
            EXPECT_EQ(back.type(), type);
            EXPECT_EQ(back.bpp(), c.bpp);
            EXPECT_TRUE(testutil::samePixels(original, back));
            EXPECT_EQ(back.hasAlpha(), original.hasAlpha());
            if (original.hasAlpha()) EXPECT_EQ(back.alpha(9, 4), original.alpha(9, 4));
        }
}

// Pictures of more than one row of tiles are encoded a row of tiles per core and joined: the
// joined file must read back whole, here and in OpenJPEG's own decoder.
TEST(Jpeg2000Codec, PicturesOfSeveralTileRowsAreJoinedWhole) {
    Image picture = testutil::makeColourImage(1030, 1040);  // tiles 2 across, 2 down, the last 16 rows high
    ASSERT_TRUE(picture.alphaCreate());
    // Only every third column of every seventh row gets its own alpha. The pixel checked below is
    // on that grid, 999 = 3 * 333 and 1036 = 7 * 148, and lies in the second row of tiles, which
    // starts at row 1024.
    for (int32_t y = 0; y < 1040; y += 7)
        for (int32_t x = 0; x < 1030; x += 3) picture.setAlpha(x, y, uint8_t(x + y));
    const bool tools = testutil::haveTool("opj_decompress") && testutil::haveTool("convert");
    testutil::TempDir dir;
    const std::pair<uint32_t, float> kinds[] = {
        {kit::kTypeJp2, 100.0f}, {kit::kTypeJpc, 100.0f}, {kit::kTypeJp2, 5.0f}};
    for (const auto& [type, quality] : kinds) {
        SCOPED_TRACE(std::string(type == kit::kTypeJp2 ? "file" : "code stream") + " at quality " +
                     std::to_string(quality));
        Image original = picture;
        original.setJpegQuality(quality);
        const std::vector<uint8_t> bytes = encode(original, type);
        Image back;
        ASSERT_TRUE(back.decode(bytes.data(), bytes.size())) << back.lastError();
        ASSERT_EQ(back.height(), 1040u);
        EXPECT_EQ(back.loadWarning(), "");
        if (quality == 100.0f) {
            EXPECT_TRUE(testutil::samePixels(original, back));
            EXPECT_EQ(back.alpha(999, 1036), original.alpha(999, 1036));
        } else {
            // Quality 5 asks for 100 / 5 = 20 : 1. Four channels make 4284800 raw bytes, a
            // twentieth is 214240, and 2000 more are allowed for headers.
            EXPECT_LT(bytes.size(), size_t(1030) * 1040 * 4 / 20 + 2000);
        }
        // Without the tools the round trip above is still checked; only the comparison with other
        // decoders is left out.
        if (!tools) continue;
        const std::string name = type == kit::kTypeJp2 ? "joined.jp2" : "joined.j2c";
        testutil::writeFile(dir.file(name), bytes);
        // Only the exit status counts here, check.png is not looked at. The pixels are compared
        // through ImageMagick on the next step.
        ASSERT_EQ(
            testutil::run("opj_decompress -i " + dir.file(name) + " -o " + dir.file("check.png") + " >/dev/null 2>&1"),
            0);
        EXPECT_LE(testutil::differenceFromRgba(back, testutil::imageMagickRgba(dir.file(name))), 1);
    }
}

TEST(Jpeg2000Codec, QualityIsTheCompressionRatio) {
    Image image = testutil::makeColourImage(128, 96);
    image.setJpegQuality(100);
    const size_t lossless = encode(image, kit::kTypeJp2).size();
    image.setJpegQuality(10);  // 10 : 1
    const std::vector<uint8_t> tenth = encode(image, kit::kTypeJp2);
    // The raw picture has 36864 bytes, so the limit is 3686 plus 400 for headers, 4086 in all.
    EXPECT_LT(tenth.size(), size_t(128 * 96 * 3 / 10 + 400));
    EXPECT_LT(tenth.size(), lossless);
    Image back;
    ASSERT_TRUE(back.decode(tenth.data(), tenth.size(), kit::kTypeJp2));
    EXPECT_LE(testutil::maxChannelDifference(image, back), 64);
}

TEST(Jpeg2000Codec, FilesFromOpenJpegToolsReadAsImageMagickReadsThem) {
    if (!testutil::haveTool("opj_compress") || !testutil::haveTool("convert")) GTEST_SKIP() << "tools missing";
    testutil::TempDir dir;
    // The fixed seed makes the plasma picture repeatable from run to run.
    ASSERT_EQ(testutil::run("cd " + dir.path().string() +
                            " && convert -seed 4 -size 60x44 plasma: -depth 8 c.ppm && convert c.ppm -colorspace Gray g.pgm"),
              0);
    // The output name has to come last in each command, as it is cut out after the last space.
    // Between them the commands cover both containers, grey, lossy coding, 32 x 32 tiles with
    // three resolutions, and another progression order.
    const char* commands[] = {
        "opj_compress -i c.ppm -o out.jp2",      "opj_compress -i c.ppm -o out.j2k",
        "opj_compress -i g.pgm -o out.jp2",      "opj_compress -i c.ppm -r 20 -o out.jp2",
        "opj_compress -i c.ppm -t 32,32 -n 3 -o out.j2k", "opj_compress -i c.ppm -p RLCP -n 3 -o out.jp2",
    };
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        const std::string name = std::string(command).substr(std::string(command).rfind(' ') + 1);
        // Several commands write the same name, so the old file is removed first and cannot pass
        // for the result of a later command.
        ASSERT_EQ(testutil::run("cd " + dir.path().string() + " && rm -f " + name + " && " + command + " >/dev/null 2>&1"), 0);
        Image image;
        ASSERT_TRUE(image.load(dir.file(name))) << image.lastError();
        EXPECT_LE(testutil::differenceFromRgba(image, testutil::imageMagickRgba(dir.file(name))), 1);
    }
}

TEST(Jpeg2000Codec, CutStreamsGiveWhatTheyHoldAndBadHeadersAreRefused) {
    Image image = testutil::makeColourImage(96, 64);
    image.setJpegQuality(100);
    const std::vector<uint8_t> whole = encode(image, kit::kTypeJpc);
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(whole.size() * 2 / 3));
    Image part;
    // Losing a third of the data still counts as success: the picture keeps its full width, and
    // the shortage is reported in loadWarning.
    ASSERT_TRUE(part.decode(cut.data(), cut.size(), kit::kTypeJpc)) << part.lastError();
    EXPECT_EQ(part.width(), 96u);
    EXPECT_NE(part.loadWarning(), "");
    Image refused;
    // Twenty bytes end inside the segment that states the picture size, so there is nothing to
    // build an image from. The rfind with position 0 tests that the message starts with the
    // prefix.
    EXPECT_FALSE(refused.decode(whole.data(), 20, kit::kTypeJpc));
    EXPECT_EQ(std::string(refused.lastError()).rfind("JPEG 2000: ", 0), 0u) << refused.lastError();
}
