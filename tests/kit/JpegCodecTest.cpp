// The JPEG reader and writer: round trips within tolerance, option bits visible in the file,
// decodes identical to djpeg's, CMYK from ImageMagick, quality estimates, resolution, the
// real-world collection, and damaged or hostile input.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/Image.h"
#include "kit/codecs/Formats.h"
#include "tests/TestUtil.h"
#include "tests/kit/RasterReference.h"

namespace {

using kit::Image;
using kit::rgb;

// Options and quality are taken from the image, so callers set them first. A failure is recorded
// here, and the bytes returned are then not usable.
std::vector<uint8_t> encodeJpeg(Image& image) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(image.encode(out, kit::kTypeJpg)) << image.lastError();
    return out;
}

// Names the type outright; detection from the bytes has its own test further down.
bool decodeJpeg(const std::vector<uint8_t>& bytes, Image& image) {
    return image.decode(bytes.data(), bytes.size(), kit::kTypeJpg);
}

// A picture without sharp edges, so the round trip error shows the coder, not ringing.
Image smoothImage(uint32_t width, uint32_t height) {
    // Both sides must be at least 2, because width - 1 and height - 1 are divisors. Red runs from
    // 0 to 255 across, green from bottom to top, blue along the diagonal.
    Image image(width, height, 24);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            image.setPixelColor(int32_t(x), int32_t(y),
                                rgb(uint8_t(x * 255 / (width - 1)), uint8_t(y * 255 / (height - 1)),
                                    uint8_t((x + y) * 255 / (width + height - 2))));
    return image;
}

// Averages over pixels and the three colour channels, leaving alpha out. b should have the size of
// a: pixels outside b read as zero and would count as differences.
double meanDifference(const Image& a, const Image& b) {
    double sum = 0;
    for (uint32_t y = 0; y < a.height(); ++y)
        for (uint32_t x = 0; x < a.width(); ++x) {
            const kit::Rgb ca = a.pixelColor(int32_t(x), int32_t(y), false), cb = b.pixelColor(int32_t(x), int32_t(y), false);
            sum += std::abs(ca.red - cb.red) + std::abs(ca.green - cb.green) + std::abs(ca.blue - cb.blue);
        }
    return sum / (3.0 * a.width() * a.height());
}

// Offset of the first marker segment with this code before the first scan (or the scan itself), or 0.
size_t findSegment(const std::vector<uint8_t>& jpeg, uint8_t code) {
    // Starts after the two-byte start marker. Each segment is a two-byte marker plus a big-endian
    // length that counts its own two bytes, so a length of 16 moves on by 18. The walk has to end
    // at the scan, since the coded data after it has no lengths. Offset 0 belongs to the start
    // marker and is free to mean not found.
    size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
        if (jpeg[pos + 1] == code) return pos;
        if (jpeg[pos + 1] == 0xDA) break;
        pos += 2 + (size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3]);
    }
    return 0;
}

// The start-of-frame segment, whichever process it announces.
size_t findFrame(const std::vector<uint8_t>& jpeg, uint8_t* process) {
    // Baseline, extended sequential and progressive Huffman frames. process is written only when
    // one is found, so the callers preset it to 0 and check the returned offset.
    for (const uint8_t code : {0xC0, 0xC1, 0xC2}) {
        if (const size_t at = findSegment(jpeg, uint8_t(code))) {
            *process = uint8_t(code);
            return at;
        }
    }
    return 0;
}

TEST(JpegCodec, RoundTripsWithinTolerance) {
    // The last three fields describe the file and the decoded image: components in the frame
    // header, depth after decoding, and the largest error allowed in any channel.
    struct Case {
        const char* name;
        Image image;
        uint32_t options;
        float quality;
        uint32_t components;
        uint32_t bppBack;
        int maxError;
    };
    Image indexed(90, 70, 8);
    // Neighbouring entries have neighbouring colours, so the index ramp drawn below is smooth as a
    // picture. Its largest index is 89 * 2 + 69 = 247, which does not wrap.
    for (uint32_t i = 0; i < 256; ++i) indexed.setPaletteColor(i, rgb(uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)));
    for (uint32_t y = 0; y < 70; ++y)
        for (uint32_t x = 0; x < 90; ++x) indexed.setPixelIndex(int32_t(x), int32_t(y), uint8_t(x * 2 + y));
    Image bilevel(90, 70, 1);  // black and white palette: a grey image
    // Stripes 16 pixels wide put each black and white edge on a border between 8 x 8 blocks.
    for (uint32_t y = 0; y < 70; ++y)
        for (uint32_t x = 0; x < 90; ++x) bilevel.setPixelIndex(int32_t(x), int32_t(y), uint8_t(x / 16 % 2));
    // Limits follow the losses: 4 for full chroma at quality 95, 8 with subsampled chroma at 90.
    // Indexed colour returns as 24 bits since JPEG has no palette, and the two grey kinds as one
    // component and 8 bits.
    Case cases[] = {
        {"colour 4:4:4", smoothImage(90, 70), kit::kJpegSubsample444, 95, 3, 24, 4},
        {"colour 4:2:0", smoothImage(90, 70), 0, 90, 3, 24, 8},
        {"colour progressive optimized", smoothImage(90, 70), kit::kJpegProgressive | kit::kJpegOptimize, 90, 3, 24, 8},
        {"grey", testutil::makeGreyImage(90, 70), 0, 95, 1, 8, 12},
        {"indexed colour", indexed, kit::kJpegSubsample444, 95, 3, 24, 6},
        {"bilevel", bilevel, 0, 95, 1, 8, 40},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.image.setCodecOption(c.options, kit::kTypeJpg);
        c.image.setJpegQuality(c.quality);
        const std::vector<uint8_t> jpeg = encodeJpeg(c.image);
        uint8_t process = 0;
        const size_t frame = findFrame(jpeg, &process);
        ASSERT_NE(frame, 0u);
        // In a frame segment the marker and length take bytes 0 to 3, precision 4, height 5 and 6,
        // width 7 and 8; the component count is byte 9.
        EXPECT_EQ(jpeg[frame + 9], c.components);
        Image back;
        ASSERT_TRUE(decodeJpeg(jpeg, back)) << back.lastError();
        EXPECT_EQ(back.type(), kit::kTypeJpg);
        EXPECT_EQ(back.bpp(), c.bppBack);
        if (c.bppBack == 8) {
            EXPECT_TRUE(back.isGrey());
        }
        EXPECT_LE(testutil::maxChannelDifference(c.image, back), c.maxError);
        // The maximum alone would let a small error on every pixel pass, such as a slight shift in
        // brightness; the mean does not.
        EXPECT_LT(meanDifference(c.image, back), 1.5);
        EXPECT_EQ(back.numFrames(), 1);
    }
}

TEST(JpegCodec, OptionBitsShowInTheFile) {
    struct Case {
        const char* name;
        uint32_t options;
        uint8_t process;
        uint8_t lumaSampling;  // horizontal << 4 | vertical
    };
    // The sampling byte holds the luma factors, 0x22 for 4:2:0, 0x21 for 4:2:2 and 0x11 for 4:4:4.
    // With both subsampling bits set the one that keeps more detail is obeyed.
    const Case cases[] = {
        {"default 4:2:0", 0, 0xC0, 0x22},
        {"progressive", kit::kJpegProgressive, 0xC2, 0x22},
        {"4:2:2", kit::kJpegSubsample422, 0xC0, 0x21},
        {"4:4:4", kit::kJpegSubsample444, 0xC0, 0x11},
        {"4:4:4 wins over 4:2:2", kit::kJpegSubsample444 | kit::kJpegSubsample422, 0xC0, 0x11},
        {"optimized", kit::kJpegOptimize, 0xC0, 0x22},
    };
    Image image = testutil::makeColourImage(120, 80);
    image.setXDpi(300);
    image.setYDpi(200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One image goes through all cases, so each call has to replace the options before it: the
        // 4:2:2 case follows the progressive one and must be baseline again.
        image.setCodecOption(c.options, kit::kTypeJpg);
        const std::vector<uint8_t> jpeg = encodeJpeg(image);
        uint8_t process = 0;
        const size_t frame = findFrame(jpeg, &process);
        ASSERT_NE(frame, 0u);
        EXPECT_EQ(process, c.process);
        // Component entries are three bytes from offset 10, id, sampling and table, so luma
        // sampling is at 11 and that of the first chroma component at 14.
        EXPECT_EQ(jpeg[frame + 11], c.lumaSampling);
        EXPECT_EQ(jpeg[frame + 14], 0x11);  // chroma never subsampled by itself
        // After marker, length, the five-byte name and the two-byte version comes the unit at
        // offset 11, then both densities as big-endian 16-bit numbers. 300 is stored as 1 and 44.
        const size_t jfif = findSegment(jpeg, 0xE0);
        ASSERT_NE(jfif, 0u);
        EXPECT_EQ(jpeg[jfif + 11], 1);  // dots per inch
        EXPECT_EQ(jpeg[jfif + 12] << 8 | jpeg[jfif + 13], 300);
        EXPECT_EQ(jpeg[jfif + 14] << 8 | jpeg[jfif + 15], 200);
        Image back;
        ASSERT_TRUE(decodeJpeg(jpeg, back)) << back.lastError();
        EXPECT_EQ(back.xDpi(), 300);
        EXPECT_EQ(back.yDpi(), 200);
    }
    // Optimized Huffman tables make the same picture smaller.
    image.setCodecOption(0, kit::kTypeJpg);
    const size_t plain = encodeJpeg(image).size();
    image.setCodecOption(kit::kJpegOptimize, kit::kTypeJpg);
    EXPECT_LT(encodeJpeg(image).size(), plain);
}

TEST(JpegCodec, QualityAffectsSizeAndIsEstimatedBack) {
    Image image = testutil::makeColourImage(160, 120);
    size_t previous = 0;
    // The order must rise, as each file has to be larger than the one before. The estimate gives
    // whole numbers, so 60.4 returns as 60 and 89.6 as 90.
    for (const float quality : {10.0f, 30.0f, 60.4f, 89.6f, 100.0f}) {
        SCOPED_TRACE(quality);
        image.setJpegQuality(quality);
        const std::vector<uint8_t> jpeg = encodeJpeg(image);
        EXPECT_GT(jpeg.size(), previous);
        previous = jpeg.size();
        Image back;
        ASSERT_TRUE(decodeJpeg(jpeg, back)) << back.lastError();
        EXPECT_EQ(back.jpegQuality(), std::round(quality));
    }
    // Out-of-range qualities are clamped, not refused.
    for (const float quality : {-5.0f, 250.0f}) {
        image.setJpegQuality(quality);
        Image back;
        ASSERT_TRUE(decodeJpeg(encodeJpeg(image), back)) << back.lastError();
        // The lowest usable quality is 1, not 0, so -5 comes back as 1 and 250 as 100.
        EXPECT_EQ(back.jpegQuality(), quality < 0 ? 1.0f : 100.0f);
    }
}

// Gives each test its own directory with a fresh source.ppm. At 123 x 77 neither side is a
// multiple of 8, so the right and top or bottom edge blocks are only partly used. When a tool is
// missing the skip in SetUp keeps the test body from running at all.
class JpegTools : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testutil::haveTool("cjpeg") || !testutil::haveTool("djpeg") || !testutil::haveTool("convert"))
            GTEST_SKIP() << "libjpeg-turbo tools or ImageMagick missing";
        source_ = dir_.file("source.ppm");
        ASSERT_EQ(testutil::run("convert -size 123x77 -seed 7 plasma:fractal -depth 8 " + source_), 0);
    }
    // Runs the command inside the temporary directory, which is why the tests use bare file names
    // there but dir_.file() in C++. The exit status is that of the command, and only its error
    // output is dropped.
    std::string sh(const std::string& command) { return "cd " + dir_.path().string() + " && " + command + " 2>/dev/null"; }

    testutil::TempDir dir_;
    std::string source_;
};

TEST_F(JpegTools, DecodesExactlyAsDjpeg) {
    struct Case {
        const char* name;
        const char* cjpeg;
        uint8_t scale;
    };
    // Scale is the divisor given both to djpeg, as 1/2 for instance, and to the reader.
    const Case cases[] = {
        {"baseline", "", 1},         {"progressive", "-progressive", 1}, {"grey", "-grayscale", 1},
        {"4:4:4", "-sample 1x1", 1}, {"4:2:2", "-sample 2x1", 1},         {"restart markers", "-restart 3B", 1},
        {"arithmetic", "-arithmetic", 1}, {"half", "", 2},                 {"quarter progressive", "-progressive", 4},
        {"eighth grey", "-grayscale", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(testutil::run(sh(std::string("cjpeg -quality 85 ") + c.cjpeg + " -outfile in.jpg source.ppm")), 0);
        ASSERT_EQ(testutil::run(sh("djpeg -scale 1/" + std::to_string(c.scale) + " -outfile ref.pnm in.jpg")), 0);
        testref::Raster ref;
        ASSERT_TRUE(testref::readNetpbm(dir_.file("ref.pnm"), ref));
        Image image;
        // The scale is an input to decoding and has to be set before load.
        image.info().jpegScale = c.scale;
        ASSERT_TRUE(image.load(dir_.file("in.jpg"))) << image.lastError();
        EXPECT_EQ(image.bpp(), ref.channels == 1 ? 8u : 24u);
        // The reference is djpeg's output, not the source, so coding loss plays no part. Zero
        // difference needs the same inverse transform and the same chroma upsampling as djpeg, so
        // changing either in the reader breaks this test.
        EXPECT_EQ(testref::maxDifference(image, ref), 0);
        EXPECT_FLOAT_EQ(image.jpegQuality(), 85.0f);
    }
}

TEST_F(JpegTools, EstimatesTheQualityOfCjpegFiles) {
    for (const int quality : {10, 25, 50, 75, 90, 100}) {
        SCOPED_TRACE(quality);
        ASSERT_EQ(testutil::run(sh("cjpeg -quality " + std::to_string(quality) + " -outfile q.jpg source.ppm")), 0);
        Image image;
        ASSERT_TRUE(image.load(dir_.file("q.jpg"))) << image.lastError();
        // An exact match is possible because cjpeg scales the standard quantization tables by the
        // quality, which lets the number be recovered from the tables in the file.
        EXPECT_EQ(image.jpegQuality(), float(quality));
    }
}

TEST_F(JpegTools, ReadsCmykAndGreyFromImageMagick) {
    struct Case {
        const char* name;
        std::string make;  // writes in.jpg from source.ppm
        std::string reference;
        int tolerance;
    };
    // CMYK is compared with ImageMagick's conversion to RGB, where two implementations may round
    // differently, hence 2. The others are compared with djpeg and have to match exactly.
    const Case cases[] = {
        {"cmyk", "convert source.ppm -colorspace CMYK in.jpg", "convert in.jpg -colorspace sRGB -depth 8 ref.ppm", 2},
        {"grey", "convert source.ppm -colorspace Gray in.jpg", "djpeg -outfile ref.ppm in.jpg", 0},
        {"progressive", "convert source.ppm -interlace JPEG in.jpg", "djpeg -outfile ref.ppm in.jpg", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the reference command reads the in.jpg that this one writes, and both
        // files are replaced for each case.
        ASSERT_EQ(testutil::run(sh(c.make)), 0);
        ASSERT_EQ(testutil::run(sh(c.reference)), 0);
        testref::Raster ref;
        ASSERT_TRUE(testref::readNetpbm(dir_.file("ref.ppm"), ref));
        Image image;
        ASSERT_TRUE(image.load(dir_.file("in.jpg"))) << image.lastError();
        EXPECT_LE(testref::maxDifference(image, ref), c.tolerance);
    }
    // The CMYK file is a real CMYK JPEG, not converted on the way.
    const std::vector<uint8_t> cmyk = [&] {
        // EXPECT is used because the lambda returns a value, which ASSERT does not allow.
        EXPECT_EQ(testutil::run(sh("convert source.ppm -colorspace CMYK in.jpg")), 0);
        return testutil::readFile(dir_.file("in.jpg"));
    }();
    uint8_t process = 0;
    const size_t frame = findFrame(cmyk, &process);
    ASSERT_NE(frame, 0u);
    // Four components in the frame header. With three, the cmyk case above would have passed on an
    // ordinary colour file without testing the conversion.
    EXPECT_EQ(cmyk[frame + 9], 4);
}

TEST_F(JpegTools, ResolutionFromJfifInEitherUnit) {
    ASSERT_EQ(testutil::run(sh("convert source.ppm -units PixelsPerCentimeter -density 40x20 cm.jpg")), 0);
    Image image;
    ASSERT_TRUE(image.load(dir_.file("cm.jpg"))) << image.lastError();
    EXPECT_EQ(image.xDpi(), 102);  // 40 per cm = 101.6 per inch
    // 20 per cm is 50.8 per inch, rounded to 51.
    EXPECT_EQ(image.yDpi(), 51);
}

TEST(JpegCodec, ResolutionOfRealFiles) {
    const std::string dir = testutil::realFilesDir();
    if (dir.empty()) GTEST_SKIP() << "no real-world files here";
    struct Case {
        const char* name;
        int xDpi;
        int yDpi;
    };
    // Each file takes the resolution from a different place or unit. The first gives 2.54 and 5.08
    // per inch, rounded to 3 and 5. The last one ends at 96, the value that a new image has as
    // well.
    const Case cases[] = {
        {"jfif_unit_cm.jpg", 3, 5},         // JFIF 1x2 dots per cm
        {"exif-200dpcm.jpg", 508, 508},     // no JFIF; EXIF 200 per cm
        {"exif-72dpi-int.jpg", 72, 72},     // JFIF aspect only; EXIF resolution as an integer
        {"photoshop-200dpi.jpg", 200, 200}, // EXIF only
        {"flower.jpg", 72, 72},             // JFIF wins over EXIF's 180
        {"exif-dpi-zerodivision.jpg", 96, 96},  // EXIF 0/0: nothing usable
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        ASSERT_TRUE(image.load(dir + "/" + c.name)) << image.lastError();
        EXPECT_EQ(image.xDpi(), c.xDpi);
        EXPECT_EQ(image.yDpi(), c.yDpi);
    }
}

TEST(JpegCodec, CmykOfARealFileMatchesImageMagick) {
    const std::string dir = testutil::realFilesDir();
    if (dir.empty() || !testutil::haveTool("convert")) GTEST_SKIP() << "no real-world files or ImageMagick";
    testutil::TempDir tmp;
    const std::string path = dir + "/pil_sample_cmyk.jpg";
    ASSERT_EQ(testutil::run("convert " + path + " -colorspace sRGB -depth 8 " + tmp.file("ref.ppm") + " 2>/dev/null"), 0);
    testref::Raster ref;
    ASSERT_TRUE(testref::readNetpbm(tmp.file("ref.ppm"), ref));
    Image image;
    ASSERT_TRUE(image.load(path)) << image.lastError();
    // The four channels are turned into RGB on loading, so the image has 24 bits and not 32.
    EXPECT_EQ(image.bpp(), 24u);
    EXPECT_LE(testref::maxDifference(image, ref), 2);
}

TEST(JpegCodec, DamagedFilesGiveAnImageOrTheLibrarysMessage) {
    Image source = testutil::makeColourImage(96, 64);
    const std::vector<uint8_t> jpeg = encodeJpeg(source);
    // findSegment gives the scan header itself for this code, which marks where the headers end
    // and the coded data begins.
    const size_t scan = findSegment(jpeg, 0xDA);
    ASSERT_NE(scan, 0u);

    // Cut inside the entropy data: a warning, and an image whose top part is right.
    {
        const std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + long(scan + (jpeg.size() - scan) * 3 / 4));
        Image image;
        ASSERT_TRUE(decodeJpeg(cut, image)) << image.lastError();
        Image full;
        ASSERT_TRUE(decodeJpeg(jpeg, full));
        // Rows count from the bottom, so y = 63 of 64 is the top row. It is coded first and has to
        // survive the cut unchanged.
        EXPECT_EQ(image.pixelColor(5, 63), full.pixelColor(5, 63));
    }
    // Cut inside the headers, or headers made nonsense: the library's message.
    for (const size_t keep : {size_t(3), size_t(20), scan - 10, scan + 4}) {
        SCOPED_TRACE(keep);
        const std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + long(keep));
        Image image;
        EXPECT_FALSE(decodeJpeg(cut, image));
        EXPECT_EQ(std::string(image.lastError()).rfind("JPEG: ", 0), 0u) << image.lastError();
        EXPECT_FALSE(image.isValid());
    }
    {
        std::vector<uint8_t> bad = jpeg;
        uint8_t process = 0;
        const size_t frame = findFrame(bad, &process);
        // Byte 4 of the frame segment is the sample precision, normally 8.
        bad[frame + 4] = 12;  // 12-bit samples in an 8-bit file
        Image image;
        EXPECT_FALSE(decodeJpeg(bad, image));
        EXPECT_EQ(std::string(image.lastError()).rfind("JPEG: ", 0), 0u) << image.lastError();
    }
    {
        // A huge declared size is refused by the kit's allocation limit.
        std::vector<uint8_t> huge = jpeg;
        uint8_t process = 0;
        const size_t frame = findFrame(huge, &process);
        // Height is in bytes 5 and 6 and width in 7 and 8, so these two lines set both to 0xFFDC.
        // At 24 bits that would take about 12.9 billion bytes. The message expected is the one
        // from Image::create, which shows that the refusal comes from there and not from the JPEG
        // library.
        huge[frame + 5] = huge[frame + 7] = 0xFF;
        huge[frame + 6] = huge[frame + 8] = 0xDC;  // 65500 x 65500
        Image image;
        EXPECT_FALSE(decodeJpeg(huge, image));
        EXPECT_STREQ(image.lastError(), "Image::Create can't allocate memory");
    }
    {
        Image image;
        // Frames count from 0 and a JPEG holds one, so index 1 is already outside, even though the
        // data itself is sound.
        image.selectFrame(1);
        EXPECT_FALSE(decodeJpeg(jpeg, image));
        EXPECT_STREQ(image.lastError(), "Decode: frame index out of range");
    }
}

TEST(JpegCodec, DetectsAndReadsHeader) {
    Image image = testutil::makeGreyImage(41, 29);
    const std::vector<uint8_t> jpeg = encodeJpeg(image);
    const kit::Codec& codec = kit::jpegCodec();
    EXPECT_TRUE(codec.detect(jpeg.data(), jpeg.size()));
    // A correct start marker followed by a byte other than 0xFF: two matching bytes are not enough
    // for detect.
    const uint8_t notJpeg[] = {0xFF, 0xD8, 0x00, 0x00};
    EXPECT_FALSE(codec.detect(notJpeg, sizeof notJpeg));
    kit::HeaderInfo header;
    ASSERT_TRUE(codec.readHeader(jpeg.data(), jpeg.size(), header));
    EXPECT_EQ(header.width, 41u);
    EXPECT_EQ(header.height, 29u);
    EXPECT_EQ(header.bpp, 8u);
    // Ten bytes end before the frame header, the segment that holds the size.
    EXPECT_FALSE(codec.readHeader(jpeg.data(), 10, header));
    Image back;
    // Decoded without a type, so this passes only if detection picks the JPEG codec among the
    // others.
    ASSERT_TRUE(back.decode(jpeg.data(), jpeg.size())) << back.lastError();
    EXPECT_EQ(back.type(), kit::kTypeJpg);
}

TEST(JpegCodec, RealFilesLoadOrFailCleanlyAndQuickly) {
    const std::string dir = testutil::realFilesDir();
    if (dir.empty()) GTEST_SKIP() << "no real-world files here";
    int loaded = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string ext = entry.path().extension().string();
        // The comparison is case-sensitive, so names ending in .JPG are passed over and do not
        // count towards the total below.
        if (ext != ".jpg" && ext != ".jpeg") continue;
        SCOPED_TRACE(entry.path().string());
        Image image;
        const auto start = std::chrono::steady_clock::now();
        // The type is given, so a file with a damaged start still goes to the JPEG reader.
        const bool ok = image.load(entry.path().string(), kit::kTypeJpg);
        // The limit is per file and covers failures too, so a damaged file may not keep the reader
        // busy.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
        if (ok) {
            ++loaded;
            EXPECT_TRUE(image.isValid());
        } else {
            // A refused file has to leave a message; an empty text would hide the reason from the
            // caller.
            EXPECT_NE(image.lastError()[0], 0);
        }
    }
    // Keeps the test from passing when the directory holds few pictures or most of them are
    // refused, as either outcome of a single load is accepted above.
    EXPECT_GT(loaded, 40);
    // Files other readers open (some with warnings) open here too.
    for (const char* name : {"hopper.jpg", "flower.jpg", "hopper_gray.jpg", "pil_sample_cmyk.jpg", "truncated_jpeg.jpg",
                             "junk_jpeg_header.jpg", "jpeg_ff00_header.jpg", "hopper_bad_exif.jpg", "invalid-exif.jpg",
                             "exif-ifd-offset.jpg", "icc-after-SOF.jpg", "hopper_16bit_qtables.jpg"}) {
        // A new image for each file, so nothing from the previous load can help or hinder this
        // one.
        Image image;
        EXPECT_TRUE(image.load(dir + "/" + name)) << name << ": " << image.lastError();
    }
}

}  // namespace
