// The icon and cursor reader and writer: every image of a file is a frame, bitmaps and PNG
// entries read as ImageMagick reads them, what the writer makes reads back the same, and a
// cursor keeps its hot spot.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/Image.h"
#include "kit/codecs/Formats.h"
#include "tests/TestUtil.h"

namespace {

using kit::Image;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// encode the caller still gets the buffer as it stands, so check its size before indexing it.
std::vector<uint8_t> encodeIco(Image& image) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(image.encode(out, kit::kTypeIco)) << image.lastError();
    return out;
}

Image withAlpha(uint32_t w, uint32_t h) {
    Image image = testutil::makeColourImage(w, h);
    image.alphaCreate();
    // The low byte of x * 9 + y * 5, so neighbours differ and the value wraps in larger pictures.
    // Pixel (7, 3), sampled below, gets 63 + 15 = 78.
    for (int32_t y = 0; y < int32_t(h); ++y)
        for (int32_t x = 0; x < int32_t(w); ++x) image.setAlpha(x, y, uint8_t((x * 9 + y * 5) & 0xff));
    return image;
}

}  // namespace

TEST(IcoCodec, WrittenImagesReadBackAsFramesWithTheirAlpha) {
    // The frames table holds every image, the shown one too.
    Image icon = withAlpha(32, 32);
    // The copy is made while the table is still empty, so frame 0 is the shown picture without
    // frames of its own.
    icon.frames().push_back(std::make_unique<Image>(icon));
    icon.frames().push_back(std::make_unique<Image>(testutil::makeIndexedImage(16, 16, 4)));
    icon.frames().push_back(std::make_unique<Image>(withAlpha(300, 260)));  // too large for a bitmap entry
    const std::vector<uint8_t> bytes = encodeIco(icon);
    for (int32_t frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        Image back;
        // The frame has to be chosen before decode, which then reads that one into the image while
        // numFrames still reports all 3.
        back.selectFrame(frame);
        ASSERT_TRUE(back.decode(bytes.data(), bytes.size())) << back.lastError();
        EXPECT_EQ(back.type(), uint32_t(kit::kTypeIco));
        EXPECT_EQ(back.numFrames(), 3);
        const Image& original = *icon.frames()[size_t(frame)];
        EXPECT_EQ(back.bpp(), original.bpp());
        EXPECT_TRUE(testutil::samePixels(original, back));
        EXPECT_EQ(back.hasAlpha(), original.hasAlpha());
        if (original.hasAlpha()) EXPECT_EQ(back.alpha(7, 3), original.alpha(7, 3));
    }
    Image all;
    all.setKeepAllFrames(true);
    ASSERT_TRUE(all.decode(bytes.data(), bytes.size(), kit::kTypeIco));
    EXPECT_EQ(all.frames().size(), 3u);
}

TEST(IcoCodec, CursorKeepsItsHotSpotAndTransparentIndex) {
    Image cursor = testutil::makeIndexedImage(32, 32, 1);
    // No alpha plane is made here: transparency exists only as a palette index, and the writer has
    // to turn it into the file's mask.
    cursor.setTransIndex(0);
    cursor.info().flags |= kit::kImageIsCursor;
    cursor.info().xOffset = 5;
    cursor.info().yOffset = 9;
    const std::vector<uint8_t> bytes = encodeIco(cursor);
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(bytes[2], 2);  // a cursor file
    Image back;
    ASSERT_TRUE(back.decode(bytes.data(), bytes.size(), kit::kTypeIco)) << back.lastError();
    EXPECT_TRUE(back.info().flags & kit::kImageIsCursor);
    EXPECT_EQ(back.info().xOffset, 5);
    EXPECT_EQ(back.info().yOffset, 9);
    ASSERT_TRUE(back.hasAlpha());  // index 0 became the mask
    // Checked in both directions along row 4: alpha must be 0 where the index is 0 and non-zero
    // everywhere else.
    for (int32_t x = 0; x < 32; ++x) EXPECT_EQ(back.alpha(x, 4) == 0, cursor.pixelIndex(x, 4) == 0) << x;
}

TEST(IcoCodec, FilesFromImageMagickReadAsImageMagickReadsThem) {
    if (!testutil::haveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
    testutil::TempDir dir;
    // The steps are joined with &&, so one failing command makes the whole run non-zero. The fixed
    // seed repeats the same plasma, and alpha grows along the diagonal, for example to 64 / 128 =
    // 0.5 at (32, 32).
    ASSERT_EQ(testutil::run("cd " + dir.path().string() +
                            " && convert -seed 2 -size 64x64 plasma: -alpha on -channel A -fx '(i+j)/(w+h)' +channel a.png"
                            " && convert a.png -define icon:auto-resize=64,32,16 multi.ico"
                            " && convert a.png -resize 256x256 big.ico"
                            " && convert a.png -resize 24x24 -alpha off -colors 16 small.ico"),
              0);
    for (const char* name : {"multi.ico", "big.ico", "small.ico"}) {
        Image first;
        ASSERT_TRUE(first.load(dir.file(name))) << name << ": " << first.lastError();
        for (int32_t frame = 0; frame < first.numFrames(); ++frame) {
            SCOPED_TRACE(std::string(name) + " frame " + std::to_string(frame));
            Image image;
            image.selectFrame(frame);
            ASSERT_TRUE(image.load(dir.file(name))) << image.lastError();
            // ImageMagick picks the same frame by the index in brackets. A difference of 1 is
            // allowed.
            EXPECT_LE(testutil::differenceFromRgba(image, testutil::imageMagickRgba(dir.file(name) + "[" + std::to_string(frame) + "]")), 1);
        }
    }
}

TEST(IcoCodec, CutAndBrokenFiles) {
    Image icon = withAlpha(16, 16);
    const std::vector<uint8_t> bytes = encodeIco(icon);
    // Cut inside the colours: the rows read stay, with a warning.
    const std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 600);
    Image part;
    ASSERT_TRUE(part.decode(cut.data(), cut.size(), kit::kTypeIco)) << part.lastError();
    EXPECT_EQ(part.loadWarning().rfind("ICO: entry is truncated", 0), 0u);
    // The file has 6 bytes of header, 16 of directory entry, then the image data at 22. So 4 ends
    // inside the first, 10 inside the second, and 24 two bytes into the third.
    for (const auto& [prefix, error] : {std::pair{size_t(4), "ICO: not an icon or cursor file"},
                                        std::pair{size_t(10), "ICO: file is truncated"},
                                        std::pair{size_t(24), "ICO: entry is truncated"}}) {
        Image broken;
        EXPECT_FALSE(broken.decode(bytes.data(), prefix, kit::kTypeIco));
        EXPECT_STREQ(broken.lastError(), error) << prefix;
    }

    // A bitmap header claiming 65535 x 32767 under a directory entry of 16 x 16 (a known
    // decompression-bomb sample): the directory's size is read, with a warning.
    std::vector<uint8_t> lying = bytes;
    // 22 is where the bitmap header starts, with the width at +4 and the height at +8. Setting the
    // low two bytes gives 65535 in both; the height counts colours and mask together, so it is
    // halved to 32767.
    for (size_t at : {size_t(22 + 4), size_t(22 + 8)}) lying[at] = 0xFF, lying[at + 1] = 0xFF;
    Image sized, original;
    ASSERT_TRUE(sized.decode(lying.data(), lying.size(), kit::kTypeIco)) << sized.lastError();
    ASSERT_TRUE(original.decode(bytes.data(), bytes.size(), kit::kTypeIco)) << original.lastError();
    EXPECT_EQ(sized.loadWarning(), "ICO: the entry's bitmap header gives a wrong size");
    std::string why;
    EXPECT_TRUE(testutil::samePixels(sized, original, &why)) << why;
}
