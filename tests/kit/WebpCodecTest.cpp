// WebP through libwebp: lossless round trips with and without alpha, quality, files and
// animations from libwebp's own tools.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/Image.h"
#include "kit/codecs/Formats.h"
#include "tests/TestUtil.h"

namespace {

using kit::Image;

// EXPECT_TRUE records a failure without stopping, so the caller still gets whatever is in the
// buffer; ASSERT_TRUE would not compile in a function that returns a value.
std::vector<uint8_t> encodeWebp(Image& image) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(image.encode(out, kit::kTypeWebp)) << image.lastError();
    return out;
}

}  // namespace

TEST(WebpCodec, LosslessRoundTripsAndQuality) {
    Image withAlpha = testutil::makeColourImage(33, 17);
    ASSERT_TRUE(withAlpha.alphaCreate());
    // The alpha ramp peaks at 32 * 7 + 16 = 240, so it fits a byte without wrapping and differs
    // between neighbouring pixels.
    for (int32_t y = 0; y < 17; ++y)
        for (int32_t x = 0; x < 33; ++x) withAlpha.setAlpha(x, y, uint8_t(x * 7 + y));
    // Each image is copied, so setting the quality below leaves withAlpha untouched.
    for (Image original : {testutil::makeColourImage(33, 17), withAlpha, testutil::makeIndexedImage(33, 17, 4)}) {
        SCOPED_TRACE(original.hasAlpha() ? "alpha" : std::to_string(original.bpp()) + " bits");
        // The WebP encoder takes its quality from the JPEG setting; at 100 the pixels must come
        // back exactly.
        original.setJpegQuality(100);
        const std::vector<uint8_t> bytes = encodeWebp(original);
        Image back;
        // No type is passed, so decode has to recognise WebP from the bytes; the quality check
        // further down names the type instead.
        ASSERT_TRUE(back.decode(bytes.data(), bytes.size())) << back.lastError();
        EXPECT_EQ(back.type(), uint32_t(kit::kTypeWebp));
        EXPECT_TRUE(testutil::samePixels(original, back));
        EXPECT_EQ(back.hasAlpha(), original.hasAlpha());
        // The ramp gives 4 * 7 + 6 = 34 at this pixel.
        if (original.hasAlpha()) EXPECT_EQ(back.alpha(4, 6), original.alpha(4, 6));
    }
    Image photo = testutil::makeColourImage(160, 120);
    photo.setJpegQuality(90);
    const size_t good = encodeWebp(photo).size();
    photo.setJpegQuality(10);
    const std::vector<uint8_t> poor = encodeWebp(photo);
    EXPECT_LT(poor.size(), good);
    Image back;
    ASSERT_TRUE(back.decode(poor.data(), poor.size(), kit::kTypeWebp));
    EXPECT_EQ(back.width(), 160u);
}

TEST(WebpCodec, FilesAndAnimationsFromLibwebpTools) {
    if (!testutil::haveTool("cwebp") || !testutil::haveTool("img2webp") || !testutil::haveTool("convert"))
        GTEST_SKIP() << "tools missing";
    testutil::TempDir dir;
    // The && chain makes any failing step return non-zero. The fixed seed keeps the plasma
    // repeatable, and -exact keeps the colours under fully transparent pixels, such as column 0 of
    // t.png, which cwebp may otherwise alter.
    ASSERT_EQ(testutil::run("cd " + dir.path().string() +
                            " && convert -seed 3 -size 48x32 plasma: a.png && convert a.png -negate b.png"
                            " && convert a.png -alpha on -channel A -fx 'i/w' +channel t.png"
                            " && cwebp -quiet -lossless a.png -o lossless.webp && cwebp -quiet -q 80 a.png -o lossy.webp"
                            " && cwebp -quiet -lossless -exact t.png -o alpha.webp"
                            " && img2webp -lossless -d 120 a.png b.png a.png -o anim.webp >/dev/null"),
              0);
    for (const auto& [name, source] : {std::pair{"lossless.webp", "a.png"}, std::pair{"alpha.webp", "t.png"}}) {
        Image image;
        ASSERT_TRUE(image.load(dir.file(name))) << name << ": " << image.lastError();
        // The sources are 16-bit: cwebp and ImageMagick round them to 8 bits each their own way.
        EXPECT_LE(testutil::differenceFromRgba(image, testutil::imageMagickRgba(dir.file(source))), 1) << name;
    }
    // Lossy pixels drift from the source, so only loading and width are checked.
    Image lossy;
    ASSERT_TRUE(lossy.load(dir.file("lossy.webp"))) << lossy.lastError();
    EXPECT_EQ(lossy.width(), 48u);

    Image all;
    // Set before load, since it decides what load keeps.
    all.setKeepAllFrames(true);
    ASSERT_TRUE(all.load(dir.file("anim.webp"))) << all.lastError();
    EXPECT_EQ(all.numFrames(), 3);
    // Must stop here on a mismatch, because frames()[1] is indexed next.
    ASSERT_EQ(all.frames().size(), 3u);
    // img2webp was given 120 ms and frameDelay counts hundredths of a second, hence 12.
    EXPECT_EQ(all.frames()[1]->info().frameDelay, 12u);
    // b.png is the negative of a.png, so a frame taken from the wrong position would show up as a
    // large difference.
    EXPECT_LE(testutil::differenceFromRgba(*all.frames()[1], testutil::imageMagickRgba(dir.file("b.png"))), 1);
    Image second;
    // Frame numbers start at 0, so 2 is the third and last frame, made from a.png.
    second.selectFrame(2);
    ASSERT_TRUE(second.load(dir.file("anim.webp"))) << second.lastError();
    EXPECT_LE(testutil::differenceFromRgba(second, testutil::imageMagickRgba(dir.file("a.png"))), 1);
}
