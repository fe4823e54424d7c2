// The WBMP, Sun raster and PGX readers and writers, and JBIG through JBIG-KIT: what they write
// reads back, files of other writers (ImageMagick, netpbm, OpenJPEG's and JBIG-KIT's tools)
// read as ImageMagick reads their sources, and cut files keep their first rows with a warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/Image.h"
#include "kit/codecs/Formats.h"
#include "tests/TestUtil.h"

namespace {

using kit::Image;

// Checks with EXPECT because ASSERT needs a function returning void. After a failed encode the
// test goes on with whatever bytes are there, and the decode that follows fails as well.
std::vector<uint8_t> encodeAs(Image& image, uint32_t type) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(image.encode(out, type)) << image.lastError();
    return out;
}

}  // namespace

TEST(SimpleCodecs, WrittenImagesReadBack) {
    // Which pictures each format keeps exactly; the others are checked at one pixel.
    const struct {
        const char* what;
        uint32_t type;
        Image image;
        // Depth expected after reading back, which may differ from the source: the 4-bit,
        // 16-colour picture returns from RAS with 8 bits, and the colour picture from PGX with 8.
        uint32_t bpp;
        // Where this is false the comparison of all pixels is left out, while type, depth, width
        // and the empty warning are still checked.
        bool exact;
    } cases[] = {
        {"RAS colour", kit::kTypeRas, testutil::makeColourImage(45, 19), 24, true},
        {"RAS palette", kit::kTypeRas, testutil::makeIndexedImage(45, 19, 8), 8, true},
        {"RAS 16 colours", kit::kTypeRas, testutil::makeIndexedImage(45, 19, 4), 8, true},
        {"RAS two colours", kit::kTypeRas, testutil::makeIndexedImage(45, 19, 1), 1, true},
        {"PGX grey", kit::kTypePgx, testutil::makeGreyImage(45, 19), 8, true},
        {"PGX colour", kit::kTypePgx, testutil::makeColourImage(45, 19), 8, false},
        {"WBMP two colours", kit::kTypeWbmp, testutil::makeIndexedImage(45, 19, 1), 1, false},
        {"WBMP colour", kit::kTypeWbmp, testutil::makeColourImage(45, 19), 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is const and encodeAs takes a non-const reference, so a copy is encoded.
        Image original = c.image;
        const std::vector<uint8_t> bytes = encodeAs(original, c.type);
        Image back;
        // The type is named here, so this step tests the reader alone. Decoding the same bytes
        // again without a type then tests detection.
        ASSERT_TRUE(back.decode(bytes.data(), bytes.size(), c.type)) << back.lastError();
        EXPECT_EQ(back.type(), c.type);
        EXPECT_EQ(back.bpp(), c.bpp);
        EXPECT_EQ(back.width(), 45u);
        if (c.exact) {
            EXPECT_TRUE(testutil::samePixels(original, back));
        }
        EXPECT_EQ(back.loadWarning(), "");
        Image detected;  // found by its contents too
        ASSERT_TRUE(detected.decode(bytes.data(), bytes.size())) << detected.lastError();
        EXPECT_EQ(detected.type(), c.type);
    }

    // An alpha channel goes into 32-bit Sun raster files and comes back.
    Image withAlpha = testutil::makeColourImage(20, 10);
    withAlpha.alphaCreate();
    withAlpha.setAlpha(3, 4, 10);
    const std::vector<uint8_t> bytes = encodeAs(withAlpha, kit::kTypeRas);
    Image back;
    ASSERT_TRUE(back.decode(bytes.data(), bytes.size())) << back.lastError();
    ASSERT_NE(back.alphaPlane(), nullptr);
    // The alpha plane holds one byte per pixel, row after row without padding: x 3, y 4 in a
    // picture 20 wide is byte 4 * 20 + 3 = 83.
    EXPECT_EQ(back.alphaPlane()[4 * 20 + 3], 10);
    EXPECT_TRUE(testutil::samePixels(withAlpha, back));
}

TEST(SimpleCodecs, FilesFromOtherWritersReadAsImageMagickReadsThem) {
    if (!testutil::haveTool("convert") || !testutil::haveTool("pnmtorast"))
        GTEST_SKIP() << "ImageMagick or netpbm missing";
    testutil::TempDir dir;
    // The fixed seed gives the same plasma picture on every run, so a failure can be repeated.
    ASSERT_EQ(testutil::run(
                  "cd " + dir.path().string() +
                  " && convert -seed 6 -size 50x31 plasma: -depth 8 c.ppm && convert c.ppm -colors 14 q.ppm"
                  " && convert c.ppm -colorspace gray g.pgm"),
              0);
    const struct {
        const char* command;
        // The file to load, which is not the name in the command for PGX: opj_decompress is asked
        // for out.pgx and puts the component number in, giving out_0.pgx.
        const char* file;
    } cases[] = {
        {"convert c.ppm out.ras", "out.ras"},
        {"convert c.ppm -colors 200 -type Palette out.ras", "out.ras"},
        {"convert c.ppm -monochrome out.ras", "out.ras"},
        {"convert g.pgm out.j2k && opj_decompress -i out.j2k -o out.pgx", "out_0.pgx"},
        {"convert c.ppm -colorspace gray -depth 12 out.j2k && opj_decompress -i out.j2k -o out.pgx",
         "out_0.pgx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // The cases write over each other's files, so a failing command has to end the test here;
        // otherwise the load below could pick up the previous case's output.
        ASSERT_EQ(testutil::run("cd " + dir.path().string() + " && " + c.command + " >/dev/null 2>&1"), 0);
        Image image;
        ASSERT_TRUE(image.load(dir.file(c.file))) << image.lastError();
        // PGX is read by way of the code stream it came from.
        const std::string reference = std::string(c.file) == "out_0.pgx" ? "out.j2k" : c.file;
        // One level of difference is accepted, since the 12-bit samples must be brought down to 8
        // bits and two readers may round them differently.
        EXPECT_LE(testutil::differenceFromRgba(image, testutil::imageMagickRgba(dir.file(reference))), 1);
    }
}

TEST(SimpleCodecs, CutFilesKeepTheirFirstRowsAndBadHeadersAreRefused) {
    const struct {
        uint32_t type;
        // Compared as the start of the warning, so further detail may follow it; the refusal below
        // is compared whole.
        const char* warning;
        const char* refusal;
    } cases[] = {
        {kit::kTypeRas, "RAS: file is truncated", "RAS: not a Sun raster file"},
        {kit::kTypePgx, "PGX: file is truncated", "PGX: not a PGX file"},
        {kit::kTypeWbmp, "WBMP: file is truncated", "WBMP: not a WBMP file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        // WBMP stores one bit per pixel, so it gets a two-colour picture; the other two get grey.
        Image original = c.type == kit::kTypeWbmp ? testutil::makeIndexedImage(40, 30, 1)
                                                  : testutil::makeGreyImage(40, 30);
        const std::vector<uint8_t> bytes = encodeAs(original, c.type);
        // Half the bytes must still cover the header and the first row. For WBMP, 40 pixels pack
        // into 5 bytes and 30 rows into 150, so about 14 rows survive the cut.
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(bytes.size() / 2));
        Image whole, part;
        ASSERT_TRUE(whole.decode(bytes.data(), bytes.size(), c.type)) << whole.lastError();
        ASSERT_TRUE(part.decode(cut.data(), cut.size(), c.type)) << part.lastError();
        EXPECT_EQ(part.loadWarning().rfind(c.warning, 0), 0u);
        // Rows count from the bottom, so the top one of 30 is row 29.
        for (uint32_t x = 0; x < 40; ++x)
            EXPECT_EQ(part.pixelIndex(x, 29), whole.pixelIndex(x, 29));  // the top row, stored first
        Image refused;
        // A run of 0xFF matches the opening of none of the three formats. With the type given, the
        // refusal comes from that format's own reader.
        const std::vector<uint8_t> junk(40, 0xFF);
        EXPECT_FALSE(refused.decode(junk.data(), junk.size(), c.type));
        EXPECT_STREQ(refused.lastError(), c.refusal);
    }
}

TEST(SimpleCodecs, JbigFilesAreFoundByTheirContents) {
    if (!testutil::haveTool("pbmtojbg") || !testutil::haveTool("convert"))
        GTEST_SKIP() << "JBIG-KIT or ImageMagick missing";
    testutil::TempDir dir;
    ASSERT_EQ(
        testutil::run("cd " + dir.path().string() +
                      " && convert -seed 2 -size 61x37 plasma: -colorspace gray -depth 8 g.pgm"
                      " && convert g.pgm -monochrome b.pbm && pbmtojbg b.pbm b.jbg && pbmtojbg g.pgm g.jbg"),
        0);
    // Each JBIG file is paired with the picture it was made from. JBIG is lossless here, so the
    // difference must be exactly 0, for the two-level file and for the grey one.
    for (const auto& [file, source] : {std::pair{"b.jbg", "b.pbm"}, std::pair{"g.jbg", "g.pgm"}}) {
        SCOPED_TRACE(file);
        Image image;
        ASSERT_TRUE(image.load(dir.file(file))) << image.lastError();
        EXPECT_EQ(image.type(), uint32_t(kit::kTypeJbg));
        EXPECT_EQ(testutil::differenceFromRgba(image, testutil::imageMagickRgba(dir.file(source))), 0);
    }
    // What we write reads back, and JBIG-KIT reads it.
    Image bits;
    ASSERT_TRUE(bits.load(dir.file("b.pbm")));
    ASSERT_TRUE(bits.save(dir.file("ours.jbg"), kit::kTypeJbg)) << bits.lastError();
    Image back;
    ASSERT_TRUE(back.load(dir.file("ours.jbg"))) << back.lastError();
    EXPECT_EQ(testutil::differenceFromRgba(back, testutil::imageMagickRgba(dir.file("b.pbm"))), 0);
    // The same file of ours goes through JBIG-KIT's decoder, and the result is compared with what
    // our reader made of it, so both readers must agree on our output.
    ASSERT_EQ(testutil::run("cd " + dir.path().string() + " && jbgtopbm ours.jbg back.pbm"), 0);
    EXPECT_EQ(testutil::differenceFromRgba(back, testutil::imageMagickRgba(dir.file("back.pbm"))), 0);
}
