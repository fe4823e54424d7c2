// HEIF and AVIF through libheif, JPEG XL through libjxl, camera raw through LibRaw: round trips
// with and without alpha, the quality setting, files from the libraries' own tools, cut files.
#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <string>
#include <vector>

#include "kit/Image.h"
#include "kit/codecs/Formats.h"
#include "tests/TestUtil.h"

namespace {

using kit::Image;

// The helper returns a value, so it can't use a fatal ASSERT. A failed encode is recorded with the
// image's own error text and the caller carries on with whatever is in `out`.
std::vector<uint8_t> encodeAs(Image& image, uint32_t type) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(image.encode(out, type)) << image.lastError();
    return out;
}

// Alpha is x * 7 + y cut to eight bits, so it steps by 7 per column and 1 per row, and a shifted
// or flipped plane changes the value at a pixel. At 64 x 48 it wraps: the last pixel gives 63 * 7
// + 47 = 488, stored as 232.
Image withGradedAlpha(uint32_t width, uint32_t height) {
    Image image = testutil::makeColourImage(width, height);
    image.alphaCreate();
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) image.setAlpha(int32_t(x), int32_t(y), uint8_t(x * 7 + y));
    return image;
}

}  // namespace

TEST(LibraryCodecs, RoundTripsKeepPicturesAndAlpha) {
    // Quality 100 is lossless in JPEG XL; libheif's colour conversion rounds by one level.
    const struct {
        uint32_t type;
        // Largest difference allowed in a channel. Zero also switches on the exact alpha
        // comparison further down.
        int tolerance;
    } formats[] = {{kit::kTypeJxl, 0}, {kit::kTypeAvif, 1}, {kit::kTypeHeif, 1}};
    for (const auto& f : formats) {
        // Each picture is taken by value because the elements of an initializer list are const and
        // the quality is set on the copy.
        for (Image original : {testutil::makeColourImage(64, 48), withGradedAlpha(64, 48)}) {
            SCOPED_TRACE(std::to_string(f.type) + (original.hasAlpha() ? " alpha" : ""));
            original.setJpegQuality(100);
            const std::vector<uint8_t> bytes = encodeAs(original, f.type);
            Image back;
            // No type is passed, so the reader has to recognise the format from the bytes, which
            // the type check below then confirms. The later quality check passes the type
            // explicitly and so covers the other way in.
            ASSERT_TRUE(back.decode(bytes.data(), bytes.size())) << back.lastError();
            EXPECT_EQ(back.type(), f.type);
            ASSERT_EQ(back.width(), 64u);
            EXPECT_LE(testutil::maxChannelDifference(original, back), f.tolerance);
            EXPECT_EQ(back.hasAlpha(), original.hasAlpha());
            // One pixel is compared exactly, and only for JPEG XL, the sole entry with zero
            // tolerance. Its expected alpha is 4 * 7 + 6 = 34. For AVIF and HEIF a rounded alpha
            // would not fail here.
            if (original.hasAlpha() && f.tolerance == 0) {
                EXPECT_EQ(back.alpha(4, 6), original.alpha(4, 6));
            }
        }
        // A lower quality gives a smaller file that still reads.
        Image photo = testutil::makeColourImage(160, 120);
        photo.setJpegQuality(90);
        // Only the size of the quality 90 file is kept. The same picture is then encoded again at
        // 20, so the setting alone accounts for the difference in size.
        const size_t good = encodeAs(photo, f.type).size();
        photo.setJpegQuality(20);
        const std::vector<uint8_t> poor = encodeAs(photo, f.type);
        EXPECT_LT(poor.size(), good) << f.type;
        Image back;
        ASSERT_TRUE(back.decode(poor.data(), poor.size(), f.type)) << back.lastError();
        EXPECT_EQ(back.height(), 120u);
    }
}

TEST(LibraryCodecs, FilesFromTheLibrariesToolsReadAsTheyWereMade) {
    if (!testutil::haveTool("heif-enc") || !testutil::haveTool("cjxl") || !testutil::haveTool("convert"))
        GTEST_SKIP() << "tools missing";
    testutil::TempDir dir;
    // The steps are chained with && inside one subshell, so a single failing tool makes the exit
    // status non-zero and stops the test before missing files are opened. The fixed seed keeps the
    // plasma picture repeatable. The alpha of t.png grows with the column, from 0 at the left to
    // 47/48 at the right.
    ASSERT_EQ(
        testutil::run(
            "cd " + dir.path().string() +
            " && (convert -seed 3 -size 48x32 plasma: -depth 8 a.png"
            " && convert a.png -alpha on -channel A -fx 'i/w' +channel -depth 8 t.png"
            " && cjxl -d 0 a.png lossless.jxl && cjxl -d 0 t.png alpha.jxl && cjxl -q 80 a.png lossy.jxl"
            " && heif-enc -L -A a.png -o lossless.avif && heif-enc -q 60 a.png -o lossy.heic"
            " && heif-enc -A -q 60 t.png -o alpha.avif"
            " && convert a.png -depth 16 a16.png && cjxl -d 0 a16.png deep.jxl) >/dev/null 2>&1"),
        0);
    const struct {
        const char* file;
        const char* source;
        // Zero for files made with distance 0, 60 for lossy ones. The deep file holds 8-bit
        // samples widened to 16 bits, so bringing them back to 8 may round by one level.
        int tolerance;
    } cases[] = {
        {"lossless.jxl", "a.png", 0},  {"alpha.jxl", "t.png", 0},   {"lossy.jxl", "a.png", 60},
        {"lossy.heic", "a.png", 60}, {"alpha.avif", "t.png", 60},
        {"deep.jxl", "a.png", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Image image;
        ASSERT_TRUE(image.load(dir.file(c.file))) << image.lastError();
        EXPECT_EQ(image.width(), 48u);
        // The comparison is with the PNG that went into the encoder, so the tolerance has to cover
        // the encoder's loss as well as any rounding in the reader.
        EXPECT_LE(testutil::differenceFromRgba(image, testutil::imageMagickRgba(dir.file(c.source))),
                  c.tolerance);
    }
}

TEST(LibraryCodecs, HeifPicturesOfEveryLayoutReadAsLibheifConvertsThem) {
    // The kit turns libheif's planes into its rows itself; every sample layout must come out as
    // libheif's own converter gives it. Odd sizes catch the last column and row of subsampled chroma.
    if (!testutil::haveTool("heif-enc") || !testutil::haveTool("heif-convert") || !testutil::haveTool("convert"))
        GTEST_SKIP() << "tools missing";
    testutil::TempDir dir;
    // Each row is the file to write and the heif-enc arguments that give it its layout, ending in
    // the source PNG. The sources differ too: a16.png feeds the 10-bit file, g.png is grey and
    // t.png carries alpha.
    const char* layouts[][2] = {
        {"420.avif", "-A -q 60 a.png"},           {"422.avif", "-A -p chroma=422 -q 60 a.png"},
        {"444.heic", "-p chroma=444 -q 60 a.png"}, {"deep.avif", "-A -b 10 -q 60 a16.png"},
        {"grey.avif", "-A -q 60 g.png"},           {"alpha.avif", "-A -q 60 t.png"},
        {"lossless.avif", "-L -A a.png"},          {"420.heic", "-q 60 a.png"},
    };
    // The parenthesis opened here is closed only after the loop has added its commands. At 49 x
    // 33, 4:2:0 chroma is 25 x 17 samples, so the last chroma column and row each cover a single
    // line of pixels. The alpha of t.png changes by row, not by column.
    std::string script = "cd " + dir.path().string() +
                         " && (convert -seed 5 -size 49x33 plasma: -depth 8 a.png"
                         " && convert a.png -depth 16 a16.png && convert a.png -colorspace gray g.png"
                         " && convert a.png -alpha on -channel A -fx 'j/h' +channel -depth 8 t.png";
    // Adds two commands per layout, for example "heif-enc -A -q 60 a.png -o 420.avif" and then
    // "heif-convert 420.avif 420.avif.png". The second one writes the reference picture.
    for (const auto& l : layouts)
        script += std::string(" && heif-enc ") + l[1] + " -o " + l[0] + " && heif-convert " + l[0] + " " + l[0] +
                  ".png";
    ASSERT_EQ(testutil::run(script + ") >/dev/null 2>&1"), 0);
    for (const auto& l : layouts) {
        SCOPED_TRACE(l[0]);
        Image image;
        ASSERT_TRUE(image.load(dir.file(l[0]))) << image.lastError();
        EXPECT_EQ(image.width(), 49u);
        // Only alpha.avif is made from t.png. The others must not gain an alpha channel on
        // reading.
        EXPECT_EQ(image.hasAlpha(), std::string(l[0]) == "alpha.avif");
        // Both sides decode the same encoded file, so the encoder's loss cancels out and even the
        // quality 60 files must match exactly.
        EXPECT_EQ(testutil::differenceFromRgba(image, testutil::imageMagickRgba(dir.file(std::string(l[0]) + ".png"))),
                  0);
    }
}

TEST(LibraryCodecs, HeifOrientationOfThePhotoIsApplied) {
    // Phones store the picture as the sensor saw it and the way it was held beside it: a picture
    // red on its left and blue on its right, held turned a quarter clockwise, opens tall, red on
    // top. The reader asks libheif for the picture without a colour conversion; the turn must
    // still be applied.
    constexpr int kWidth = 40, kHeight = 24;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    ASSERT_EQ(heif_context_get_encoder_for_format(context, heif_compression_AV1, &encoder).code, heif_error_Ok);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* picture = nullptr;
    heif_image_create(kWidth, kHeight, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &picture);
    heif_image_add_plane(picture, heif_channel_interleaved, kWidth, kHeight, 8);
    int stride = 0;
    // libheif chooses the stride and may pad the rows, so pixels are addressed through it and not
    // through 3 * kWidth = 120.
    uint8_t* rows = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = rows + y * stride + 3 * x;
            p[0] = x < kWidth / 2 ? 220 : 20, p[1] = 20, p[2] = x < kWidth / 2 ? 20 : 220;
        }
    heif_encoding_options* options = heif_encoding_options_alloc();
    // The turn goes in through the encoding options. The pixels handed to the encoder stay 40 x 24
    // and unturned.
    options->image_orientation = heif_orientation_rotate_90_cw;
    testutil::TempDir dir;
    const std::string path = dir.file("held.avif");
    // The result is kept in a flag and asserted only after the libheif objects are released,
    // because a failing ASSERT returns at once and would skip the release calls. The && keeps a
    // failed encode from being written out.
    const bool written = heif_context_encode_image(context, picture, encoder, options, nullptr).code == heif_error_Ok &&
                         heif_context_write_to_file(context, path.c_str()).code == heif_error_Ok;
    heif_encoding_options_free(options);
    heif_image_release(picture);
    heif_encoder_release(encoder);
    heif_context_free(context);
    ASSERT_TRUE(written);

    Image opened;
    ASSERT_TRUE(opened.load(path)) << opened.lastError();
    // A quarter turn swaps the sides: 40 x 24 opens as 24 x 40.
    ASSERT_EQ(opened.width(), uint32_t(kHeight));
    ASSERT_EQ(opened.height(), uint32_t(kWidth));
    // The kit's rows run from the bottom: row height - 1 is the picture's top.
    const kit::Rgb top = opened.pixelColor(kHeight / 2, kWidth - 5, false);
    // After the turn, the distance from the top equals the original column. Row 35 is 4 from the
    // top, hence column 4, red; row 4 is 35 from the top, hence column 35, blue. Both lie well
    // away from the colour edge at 20, where lossy coding blurs.
    const kit::Rgb bottom = opened.pixelColor(kHeight / 2, 4, false);
    EXPECT_GT(top.red, 180);
    EXPECT_LT(top.blue, 60);
    EXPECT_GT(bottom.blue, 180);
    EXPECT_LT(bottom.red, 60);
}

TEST(LibraryCodecs, CutAndDamagedFiles) {
    Image original = testutil::makeColourImage(96, 64);
    original.setJpegQuality(100);
    const std::vector<uint8_t> jxl = encodeAs(original, kit::kTypeJxl);
    // A cut JPEG XL file shows what arrived, with a warning; one without its header is refused.
    const std::vector<uint8_t> cut(jxl.begin(), jxl.begin() + long(jxl.size() * 3 / 4));
    Image part;
    // Either outcome is accepted, since it depends on how much of the picture can be decoded from
    // three quarters of the file. What is required is a full-width picture with the warning, or a
    // refusal that gives a reason.
    if (part.decode(cut.data(), cut.size(), kit::kTypeJxl)) {
        EXPECT_EQ(part.width(), 96u);
        // rfind with position 0 can match only at the start, so this tests for a prefix and leaves
        // the rest of the warning free.
        EXPECT_EQ(part.loadWarning().rfind("JPEG XL: file is truncated", 0), 0u);
    } else {
        EXPECT_NE(part.lastError()[0], 0);
    }
    Image refused;
    // Four bytes with the type given: the JPEG XL reader itself has to refuse them, and the line
    // below wants a non-empty error text.
    EXPECT_FALSE(refused.decode(jxl.data(), 4, kit::kTypeJxl));
    EXPECT_NE(refused.lastError()[0], 0);

    const std::vector<uint8_t> avif = encodeAs(original, kit::kTypeAvif);
    const std::vector<uint8_t> cutAvif(avif.begin(), avif.begin() + long(avif.size() / 2));
    Image broken;
    // Unlike JPEG XL, half an AVIF file has to fail outright; a partial picture is not accepted.
    EXPECT_FALSE(broken.decode(cutAvif.data(), cutAvif.size(), kit::kTypeAvif));
    EXPECT_NE(broken.lastError()[0], 0);
}

TEST(LibraryCodecs, RawIsReadOnlyAndRefusesOtherFiles) {
    Image image = testutil::makeColourImage(8, 8);
    std::vector<uint8_t> out;
    EXPECT_FALSE(image.encode(out, kit::kTypeRaw));
    EXPECT_STREQ(image.lastError(), "Save RAW not supported");
    const std::vector<uint8_t> junk(4096, 0x5A);
    Image refused;
    // Naming the type sends the filler bytes to the raw reader, whose own message is then checked
    // word for word.
    EXPECT_FALSE(refused.decode(junk.data(), junk.size(), kit::kTypeRaw));
    EXPECT_STREQ(refused.lastError(), "RAW: not a camera raw file");
}

TEST(LibraryCodecs, MngAndJngFromImageMagickAndOurOwnMng) {
    if (!testutil::haveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
    testutil::TempDir dir;
    ASSERT_EQ(
        testutil::run("cd " + dir.path().string() +
                      " && convert -seed 3 -size 40x24 plasma: -depth 8 a.png && convert a.png -negate b.png"
                      " && convert -delay 20 a.png b.png a.png anim.mng && convert a.png still.jng"),
        0);
    Image all;
    // Must be set before loading, as the test goes on to look at the separate frames.
    all.setKeepAllFrames(true);
    ASSERT_TRUE(all.load(dir.file("anim.mng"))) << all.lastError();
    EXPECT_EQ(all.type(), uint32_t(kit::kTypeMng));
    ASSERT_EQ(all.numFrames(), 3);
    // Fatal, because the checks below index into the frames and would read past the end of a
    // shorter list.
    ASSERT_EQ(all.frames().size(), 3u);
    EXPECT_EQ(all.frames()[0]->info().frameDelay, 20u);
    // The middle frame is the negated picture, so a reader that repeated the first frame or mixed
    // up the order would fail here.
    EXPECT_LE(testutil::differenceFromRgba(*all.frames()[1], testutil::imageMagickRgba(dir.file("b.png"))),
              0);
    Image jng;
    ASSERT_TRUE(jng.load(dir.file("still.jng"))) << jng.lastError();
    EXPECT_LE(testutil::differenceFromRgba(jng, testutil::imageMagickRgba(dir.file("a.png"))),
              60);  // JPEG inside

    // Our animation reads back frame by frame with its delays, and ImageMagick reads it.
    ASSERT_TRUE(all.save(dir.file("ours.mng"), kit::kTypeMng)) << all.lastError();
    Image back;
    back.setKeepAllFrames(true);
    ASSERT_TRUE(back.load(dir.file("ours.mng"))) << back.lastError();
    ASSERT_EQ(back.numFrames(), 3);
    // The reference is the frame as first loaded, so this checks that saving and loading again
    // changes no pixel of it.
    EXPECT_TRUE(testutil::samePixels(*back.frames()[1], *all.frames()[1]));
    EXPECT_EQ(testutil::run("identify " + dir.file("ours.mng") + " >/dev/null 2>&1"), 0);
}
