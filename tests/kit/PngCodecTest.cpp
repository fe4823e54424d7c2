// The PNG reader and writer: lossless round trips of every kind the kit holds, files written by
// ImageMagick and netpbm, the real-world collection, and damaged or hostile input.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/Image.h"
#include "kit/codecs/Formats.h"
#include "tests/TestUtil.h"
#include "tests/kit/RasterReference.h"

namespace {

using kit::Image;
using kit::Rgb;
using kit::rgb;

// These are the values PNG stores in the colour type byte of its IHDR chunk. The tests compare
// them with byte 25 of an encoded or tool-written file.
constexpr uint8_t kColourGrey = 0, kColourRgb = 2, kColourPalette = 3, kColourGreyAlpha = 4, kColourRgba = 6;

// The encode check is non-fatal, so after a failure the caller still gets whatever bytes were
// written. A test that indexes into the result has to assert its size first.
std::vector<uint8_t> encodePng(Image& image) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(image.encode(out, kit::kTypePng)) << image.lastError();
    return out;
}

bool decodePng(const std::vector<uint8_t>& bytes, Image& image) {
    return image.decode(bytes.data(), bytes.size(), kit::kTypePng);
}

// The bytes are widened before shifting: a plain uint8_t would promote to int, and a first byte of
// 0x80 or more shifted by 24 would run into the sign bit. The caller guarantees four readable
// bytes.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void putBe32(std::vector<uint8_t>& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
}

// Offset of the first chunk of a type (its length field), or 0.
size_t findChunk(const std::vector<uint8_t>& png, const char* type) {
    // The walk starts after the 8-byte signature and steps over 12 bytes of length, type and CRC
    // plus the data. The bound of pos + 12 keeps the length and type reads inside the file. Since
    // no chunk can start before offset 8, 0 is free to mean "not found".
    for (size_t pos = 8; pos + 12 <= png.size(); pos += 12 + be32(&png[pos])) {
        if (std::memcmp(&png[pos + 4], type, 4) == 0) return pos;
        // A damaged length ends the walk. The step is computed in 32 bits, so a length of
        // 0xFFFFFFF4 plus 12 would wrap to 0 and the loop would stay on the same chunk for good.
        // The type is compared first, so a chunk with a bad length can still be found.
        if (be32(&png[pos]) > png.size()) break;
    }
    return 0;
}

// The CRC covers the type and the data but not the length, which is why start is taken after the
// length has been written. Empty data gives a valid 12-byte chunk, as IEND needs.
void appendChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    putBe32(png, uint32_t(data.size()));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    putBe32(png, uint32_t(crc32(0, &png[start], uInt(png.size() - start))));
}

// Walks the size of the first image, so both must have the same dimensions. The round-trip test
// compares the pixels before it calls this.
bool sameAlpha(const Image& a, const Image& b) {
    for (uint32_t y = 0; y < a.height(); ++y)
        for (uint32_t x = 0; x < a.width(); ++x)
            if (a.alpha(int32_t(x), int32_t(y)) != b.alpha(int32_t(x), int32_t(y))) return false;
    return true;
}

// Takes the image by value and returns the changed copy, so it can wrap a freshly made image
// inside a table entry. The alpha plane is created before the loop that writes into it, and
// alphaAt gets kit coordinates, where row 0 is the bottom row.
Image withAlpha(Image image, const std::function<uint8_t(uint32_t x, uint32_t y)>& alphaAt) {
    EXPECT_TRUE(image.alphaCreate());
    for (uint32_t y = 0; y < image.height(); ++y)
        for (uint32_t x = 0; x < image.width(); ++x) image.setAlpha(int32_t(x), int32_t(y), alphaAt(x, y));
    return image;
}

Image withTransIndex(Image image, int32_t index) {
    image.setTransIndex(index);
    return image;
}

// An indexed image whose alpha depends only on the palette entry.
Image indexedWithEntryAlpha() {
    Image image = testutil::makeIndexedImage(37, 23, 8);
    EXPECT_TRUE(image.alphaCreate());
    for (uint32_t y = 0; y < image.height(); ++y)
        for (uint32_t x = 0; x < image.width(); ++x) {
            const uint8_t index = image.pixelIndex(int32_t(x), int32_t(y));
            // Entry 3 gets alpha 0, entry 4 gets 128 and entry 5 gets 255. Pixels that share an
            // entry share their alpha, which is what lets the file stay a palette file with one
            // tRNS value per entry.
            image.setAlpha(int32_t(x), int32_t(y), index % 3 == 0 ? 0 : index % 3 == 1 ? 128 : 255);
        }
    return image;
}

// One image kind with what its file must declare and what reading it must give. The image is held
// as a maker function because the test changes it and needs a fresh one for the plain and the
// interlaced run.
struct RoundTrip {
    const char* name;
    std::function<Image()> make;
    uint8_t colourType;  // what the file must say
    uint8_t depth;
    uint32_t bppBack;    // what the kit reads back
    // False also for images with a transparent index or colour: those come back through transIndex
    // and transColor, not as an alpha plane.
    bool alphaBack;
};

const std::vector<RoundTrip>& roundTrips() {
    // The width of 37 leaves rows that end inside a byte at low depths: 37 pixels take 4 bytes and
    // 5 bits at 1 bit, and 18 and a half bytes at 4 bits. Bit packing and padding are therefore
    // tested along with the pixel values. The two alpha cases on palettes differ on purpose: alpha
    // per entry fits a palette file, while alpha that varies by pixel forces RGBA.
    static const std::vector<RoundTrip> cases = {
        {"palette 1-bit", [] { return testutil::makeIndexedImage(37, 23, 1); }, kColourPalette, 1, 1, false},
        {"palette 4-bit", [] { return testutil::makeIndexedImage(37, 23, 4); }, kColourPalette, 4, 4, false},
        {"palette 8-bit", [] { return testutil::makeIndexedImage(37, 23, 8); }, kColourPalette, 8, 8, false},
        {"palette + transparent index",
         [] { return withTransIndex(testutil::makeIndexedImage(37, 23, 8), 5); }, kColourPalette, 8, 8, false},
        {"palette + alpha per entry", indexedWithEntryAlpha, kColourPalette, 8, 24, true},
        {"palette + alpha per pixel",
         [] { return withAlpha(testutil::makeIndexedImage(37, 23, 4), [](uint32_t x, uint32_t) { return uint8_t(x * 7); }); },
         kColourRgba, 8, 24, true},
        {"grey 8-bit", [] { return testutil::makeGreyImage(37, 23); }, kColourGrey, 8, 8, false},
        {"grey 8-bit + transparent index", [] { return withTransIndex(testutil::makeGreyImage(37, 23), 40); },
         kColourGrey, 8, 8, false},
        {"grey 4-bit ramp",
         [] {
             // No palette is set here, and the case expects a grey file of depth 4. The ramp uses
             // all 16 levels, for example (10 + 9) % 16 = 3. It comes back with 8 bits per pixel,
             // so the pixels are compared by colour and not by index width.
             Image image(37, 23, 4);
             for (uint32_t y = 0; y < 23; ++y)
                 for (uint32_t x = 0; x < 37; ++x) image.setPixelIndex(int32_t(x), int32_t(y), uint8_t((x + y) % 16));
             return image;
         },
         kColourGrey, 4, 8, false},
        {"grey 1-bit",
         [] {
             // Unlike the 4-bit ramp, 1-bit grey keeps its depth when read back. Pixels whose
             // product x * y is divisible by 3 are set, so the bottom row and the left column are
             // solid and the rest is mixed.
             Image image(37, 23, 1);
             for (uint32_t y = 0; y < 23; ++y)
                 for (uint32_t x = 0; x < 37; ++x) image.setPixelIndex(int32_t(x), int32_t(y), uint8_t((x * y) % 3 == 0));
             return image;
         },
         kColourGrey, 1, 1, false},
        {"grey 8-bit + alpha",
         [] { return withAlpha(testutil::makeGreyImage(37, 23), [](uint32_t x, uint32_t y) { return uint8_t(x * 5 + y); }); },
         kColourGreyAlpha, 8, 8, true},
        {"rgb", [] { return testutil::makeColourImage(37, 23); }, kColourRgb, 8, 24, false},
        {"rgb + transparent colour",
         [] {
             Image image = testutil::makeColourImage(37, 23);
             // The colour is taken from a pixel of the image, so at least one pixel really is
             // transparent. On a 24-bit image the index set next serves as the sign that a
             // transparent colour is in use; the comparison after decoding looks for an index of 0
             // or more before it checks the colour.
             image.setTransColor(image.pixelColor(3, 4, false));
             image.setTransIndex(0);
             return image;
         },
         kColourRgb, 8, 24, false},
        {"rgba",
         [] { return withAlpha(testutil::makeColourImage(37, 23), [](uint32_t x, uint32_t y) { return uint8_t(x * y); }); },
         kColourRgba, 8, 24, true},
    };
    return cases;
}

// Encodes each case, checks the raw header bytes against the table, then decodes and compares
// pixels, alpha, resolution and transparency. The header checks matter because a writer that
// turned everything into RGBA would still pass the pixel comparison.
TEST(PngCodec, RoundTripsEveryKindLosslesslyPlainAndInterlaced) {
    for (const RoundTrip& c : roundTrips()) {
        for (const uint32_t interlace : {0u, 1u}) {
            SCOPED_TRACE(std::string(c.name) + (interlace ? " interlaced" : ""));
            Image original = c.make();
            // The two resolutions differ so that swapped axes would show. PNG keeps whole pixels
            // per metre: 300 dpi becomes 11811, and 11811 * 0.0254 is 299.9994, so the way back
            // has to round rather than cut off.
            original.setXDpi(300);
            original.setYDpi(150);
            // For PNG the codec option is the interlace switch, and its value is the one expected
            // in header byte 28.
            original.setCodecOption(interlace, kit::kTypePng);
            const std::vector<uint8_t> png = encodePng(original);
            // The signature takes 8 bytes and the complete IHDR chunk 25, so 33 bytes cover the
            // whole header. The fixed offsets below rely on this.
            ASSERT_GT(png.size(), 33u);
            // Byte 24 follows the signature (8), the chunk length (4) and type (4), the width (4)
            // and the height (4). The colour type comes next, then the compression and filter
            // methods, and the interlace method at 28.
            EXPECT_EQ(png[24], c.depth);
            EXPECT_EQ(png[25], c.colourType);
            EXPECT_EQ(png[28], interlace);

            Image back;
            ASSERT_TRUE(decodePng(png, back)) << back.lastError();
            EXPECT_EQ(back.type(), kit::kTypePng);
            EXPECT_EQ(back.bpp(), c.bppBack);
            std::string why;
            EXPECT_TRUE(testutil::samePixels(original, back, &why)) << why;
            EXPECT_EQ(back.hasAlpha(), c.alphaBack);
            EXPECT_TRUE(sameAlpha(original, back));
            EXPECT_EQ(back.xDpi(), 300);
            EXPECT_EQ(back.yDpi(), 150);
            EXPECT_EQ(back.numFrames(), 1);
            // The index is compared when the transparency was kept as an index. At 24 bits the
            // colour itself is compared too, since the index alone does not say which colour is
            // clear.
            if (original.transIndex() >= 0 && !c.alphaBack) {
                EXPECT_EQ(back.transIndex(), original.transIndex());
                if (original.bpp() == 24) {
                    EXPECT_EQ(back.transColor(), original.transColor());
                }
            }
        }
    }
}

TEST(PngCodec, TransparencyChunkMatchesTheImage) {
    // A transparent palette index becomes a tRNS chunk ending at that index with alpha 0.
    Image indexed = withTransIndex(testutil::makeIndexedImage(20, 10, 8), 7);
    std::vector<uint8_t> png = encodePng(indexed);
    size_t at = findChunk(png, "tRNS");
    ASSERT_NE(at, 0u);
    // Index 7 needs eight entries, 0 to 7; entries after it are left out, and the format treats
    // those as opaque.
    ASSERT_EQ(be32(&png[at]), 8u);
    // The chunk data starts 8 bytes after the chunk offset, behind the length and the type, so
    // entry n lies at offset + 8 + n. The neighbour, entry 6, must stay opaque.
    EXPECT_EQ(png[at + 8 + 7], 0);
    EXPECT_EQ(png[at + 8 + 6], 255);

    // A transparent colour on a 24-bit image becomes an RGB tRNS value.
    Image colour = testutil::makeColourImage(20, 10);
    colour.setTransColor(rgb(10, 20, 30));
    colour.setTransIndex(0);
    png = encodePng(colour);
    at = findChunk(png, "tRNS");
    ASSERT_NE(at, 0u);
    // An RGB tRNS holds three 16-bit samples in big-endian order, 6 bytes in all. For an 8-bit
    // image the value sits in the low byte of each, hence the odd offsets 9, 11 and 13.
    ASSERT_EQ(be32(&png[at]), 6u);
    EXPECT_EQ(png[at + 9], 10);
    EXPECT_EQ(png[at + 11], 20);
    EXPECT_EQ(png[at + 13], 30);

    // No transparency, no chunk.
    Image plain = testutil::makeColourImage(20, 10);
    EXPECT_EQ(findChunk(encodePng(plain), "tRNS"), 0u);
}

TEST(PngCodec, DetectsAndReadsHeader) {
    Image image = testutil::makeIndexedImage(33, 17, 4);
    const std::vector<uint8_t> png = encodePng(image);
    const kit::Codec& codec = kit::pngCodec();
    EXPECT_TRUE(codec.detect(png.data(), png.size()));
    // One byte short of the 8-byte signature: detection must refuse it without reading past the
    // given size.
    EXPECT_FALSE(codec.detect(png.data(), 7));
    // Eight bytes long, so it is refused for its content and not for being too short.
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0};
    EXPECT_FALSE(codec.detect(jpeg, sizeof jpeg));
    kit::HeaderInfo header;
    ASSERT_TRUE(codec.readHeader(png.data(), png.size(), header));
    EXPECT_EQ(header.width, 33u);
    EXPECT_EQ(header.height, 17u);
    EXPECT_EQ(header.bpp, 4u);
    EXPECT_EQ(header.frames, 1);

    // Content detection finds PNG without a type.
    Image back;
    ASSERT_TRUE(back.decode(png.data(), png.size())) << back.lastError();
    EXPECT_EQ(back.type(), kit::kTypePng);
}

TEST(PngCodec, FrameRequestsOfASingleImageFile) {
    Image image = testutil::makeColourImage(9, 7);
    const std::vector<uint8_t> png = encodePng(image);
    Image second;
    // Frames count from 0, so 1 is the first index past the end of a single-image file.
    second.selectFrame(1);
    EXPECT_FALSE(decodePng(png, second));
    EXPECT_STREQ(second.lastError(), "Decode: frame index out of range");

    Image all;
    all.setKeepAllFrames(true);
    ASSERT_TRUE(decodePng(png, all)) << all.lastError();
    // With all frames kept, a single-image file also fills the frame list, with one entry.
    ASSERT_EQ(all.frames().size(), 1u);
    EXPECT_TRUE(testutil::samePixels(*all.frames()[0], image));
}

// ---------------------------------------------------------------------------------------------
// Files written by other programs, compared with those programs' own reading of them.

struct ToolFile {
    // A picture made by a shell command, with the header it must have and the form the kit should
    // give it. A depth of 0 means the depth is not checked.
    const char* name;
    std::string command;  // writes "in.png" in the current folder
    uint8_t colourType;   // checked, so the case really covers what it says
    uint8_t depth;
    uint32_t bppBack;
    bool alphaBack;
};

TEST(PngCodec, ReadsFilesFromOtherWritersLikeTheyDo) {
    if (!testutil::haveTool("convert") || !testutil::haveTool("pnmtopng")) GTEST_SKIP() << "ImageMagick/netpbm missing";
    testutil::TempDir dir;
    // The seed makes the plasma the same on each run. At a width of 61, rows at 2 and 4 bits end
    // inside a byte, and neither side is a multiple of 8, so the interlaced passes are uneven as
    // well.
    const std::string plasma = "convert -size 61x47 -seed 3 plasma:fractal ";
    // The gradient runs from top to bottom; turning it makes it run sideways but also swaps the
    // size to 47x61, so it is forced back to 61x47. Its grey levels then become the opacity of the
    // picture before it.
    const std::string alphaRamp = " \\( -size 61x47 gradient:white-black -rotate 90 -resize 61x47! \\) -alpha off "
                                  "-compose copy_opacity -composite ";
    // The table records how depths change on reading: 16-bit samples become 8-bit, 2-bit grey
    // becomes 8 bits per pixel, and 2-bit palette becomes 4. A transparent colour in a 16-bit RGB
    // file is expected back as an alpha plane, unlike in the 8-bit round trip, where it stays a
    // colour.
    const std::vector<ToolFile> files = {
        {"rgb 16-bit", plasma + "-depth 16 in.png", kColourRgb, 16, 24, false},
        {"rgba 16-bit", plasma + alphaRamp + "-depth 16 in.png", kColourRgba, 16, 24, true},
        {"grey+alpha 8-bit",
         "convert -size 61x47 gradient:black-white" + alphaRamp + "-colorspace gray -depth 8 -define png:color-type=4 in.png",
         kColourGreyAlpha, 8, 8, true},
        {"grey+alpha 16-bit",
         "convert -size 61x47 gradient:black-white" + alphaRamp + "-colorspace gray -depth 16 -define png:color-type=4 in.png",
         kColourGreyAlpha, 16, 8, true},
        {"grey 2-bit",
         "convert -size 61x47 gradient:black-white -colorspace gray -depth 2 -define png:bit-depth=2 "
         "-define png:color-type=0 in.png",
         kColourGrey, 2, 8, false},
        {"grey 4-bit",
         "convert -size 61x47 gradient:black-white -colorspace gray -depth 4 -define png:bit-depth=4 "
         "-define png:color-type=0 in.png",
         kColourGrey, 4, 8, false},
        {"grey 16-bit", "convert -size 61x47 gradient:black-white -colorspace gray -depth 16 in.png", kColourGrey, 16, 8,
         false},
        {"palette 2-bit", plasma + "+dither -colors 4 -depth 8 p.ppm && pnmtopng p.ppm > in.png", kColourPalette, 2, 4,
         false},
        {"palette 2-bit interlaced", plasma + "+dither -colors 4 -depth 8 p.ppm && pnmtopng -interlace p.ppm > in.png",
         kColourPalette, 2, 4, false},
        {"palette with partial alpha",
         plasma + "+dither -colors 4 -depth 8 p.ppm && convert -size 61x47 gradient:white-black -threshold 50% "
                  "-evaluate multiply 0.5 -depth 8 m.pgm && pnmtopng -alpha=m.pgm p.ppm > in.png",
         kColourPalette, 0, 24, true},
        {"rgb 16-bit + tRNS",
         plasma + "-fill '#808080' -draw 'rectangle 5,5 20,20' -depth 16 ppm:- | "
                  "pnmtopng -transparent rgb:8080/8080/8080 > in.png",
         kColourRgb, 16, 24, true},
        {"rgb 16-bit interlaced", plasma + "-depth 16 -interlace PNG in.png", kColourRgb, 16, 24, false},
    };
    for (const ToolFile& f : files) {
        SCOPED_TRACE(f.name);
        const std::string in = dir.file("in.png");
        // The cases share one file name, so the old file is removed first. Otherwise a command
        // that wrote nothing could leave the previous case's picture to be tested again.
        std::filesystem::remove(in);
        ASSERT_EQ(testutil::run("cd " + dir.path().string() + " && " + f.command + " 2>/dev/null"), 0);
        const std::vector<uint8_t> bytes = testutil::readFile(in);
        ASSERT_GT(bytes.size(), 33u);
        EXPECT_EQ(bytes[25], f.colourType);
        if (f.depth) {
            EXPECT_EQ(bytes[24], f.depth);
        }

        Image image;
        ASSERT_TRUE(image.load(in)) << image.lastError();
        EXPECT_EQ(image.bpp(), f.bppBack);
        EXPECT_EQ(image.hasAlpha(), f.alphaBack);

        // ImageMagick's own reading: colours without alpha, and the alpha channel apart.
        ASSERT_EQ(testutil::run("convert " + in + " -alpha off -depth 8 " + dir.file("ref.ppm") + " 2>/dev/null"), 0);
        testref::Raster ref;
        ASSERT_TRUE(testref::readNetpbm(dir.file("ref.ppm"), ref));
        // A difference of 1 is allowed because 16-bit samples can be reduced in more than one way:
        // 255 of 65535 gives 0 when the high byte is taken, but 1 when it is divided by 257 and
        // rounded.
        EXPECT_LE(testref::maxDifference(image, ref), 1);
        if (f.alphaBack) {
            ASSERT_EQ(testutil::run("convert " + in + " -alpha extract -depth 8 " + dir.file("alpha.pgm") + " 2>/dev/null"), 0);
            testref::Raster alpha;
            ASSERT_TRUE(testref::readNetpbm(dir.file("alpha.pgm"), alpha));
            EXPECT_LE(testref::maxAlphaDifference(image, alpha), 1);
        }
    }
}

TEST(PngCodec, ResolutionAndTransparencyFromToolFiles) {
    if (!testutil::haveTool("convert") || !testutil::haveTool("pnmtopng")) GTEST_SKIP() << "ImageMagick/netpbm missing";
    testutil::TempDir dir;
    // pHYs in pixels per metre becomes dots per inch.
    ASSERT_EQ(testutil::run("convert -size 8x8 xc:red -units PixelsPerInch -density 300x72 " + dir.file("dpi.png")), 0);
    Image image;
    ASSERT_TRUE(image.load(dir.file("dpi.png"))) << image.lastError();
    // The file stores pixels per metre, and 72 dpi becomes about 2835 there, which is 72.009 on
    // the way back, so the result depends on rounding to the nearest whole number.
    EXPECT_EQ(image.xDpi(), 300);
    EXPECT_EQ(image.yDpi(), 72);

    // A grey tRNS on a 4-bit file is the index of that grey in the widened 8-bit palette.
    ASSERT_EQ(testutil::run("pgmramp -lr 32 4 | pnmdepth 15 | pnmtopng -transparent '=#444444' > " +
                            dir.file("g4.png") + " 2>/dev/null"),
              0);
    const std::vector<uint8_t> g4 = testutil::readFile(dir.file("g4.png"));
    ASSERT_GT(g4.size(), 33u);
    // Without these two checks the test could pass on a file that netpbm wrote at another depth or
    // without a tRNS chunk.
    ASSERT_EQ(g4[24], 4);
    ASSERT_NE(findChunk(g4, "tRNS"), 0u);
    ASSERT_TRUE(image.load(dir.file("g4.png"))) << image.lastError();
    EXPECT_EQ(image.bpp(), 8u);
    // The grey level in the 4-bit file is 4. Widening to 8 bits multiplies by 17, so it becomes
    // 68, which is 0x44.
    EXPECT_EQ(image.transIndex(), 0x44);
}

// ---------------------------------------------------------------------------------------------
// Damaged and hostile input

TEST(PngCodec, CutOrDamagedFilesGiveTheRowsBeforeTheDamageWithAWarning) {
    // Noise does not compress, so libpng reads the data in several pieces.
    Image image = testutil::makeColourImage(640, 480);
    // A fixed seed gives the same noise on each run. Unsigned arithmetic wraps in a defined way,
    // and the top byte is taken because the low bits of such a generator repeat after short
    // periods. The first byte written is 1015568748 >> 24 = 60.
    uint32_t seed = 1;
    for (uint32_t y = 0; y < image.height(); ++y)
        for (uint32_t i = 0; i < image.rowBytes(); ++i) image.row(y)[i] = uint8_t((seed = seed * 1664525 + 1013904223) >> 24);
    // Without interlacing, the file holds the rows from top to bottom, so a cut leaves complete
    // rows at the top. The row comparisons further down depend on that.
    image.setCodecOption(0, kit::kTypePng);
    const std::vector<uint8_t> png = encodePng(image);
    const size_t idat = findChunk(png, "IDAT");
    ASSERT_NE(idat, 0u);
    // Cut before any pixel data: nothing to show, the file is refused with a reason.
    for (const size_t keep : {size_t(8), size_t(20), size_t(33), idat + 4}) {
        // The cuts fall after the signature, in the middle of IHDR, right after IHDR, and between
        // the length and the type of the first IDAT.
        SCOPED_TRACE(keep);
        const std::vector<uint8_t> cut(png.begin(), png.begin() + long(keep));
        Image back;
        EXPECT_FALSE(decodePng(cut, back));
        // Calling rfind with position 0 can match at the start alone, so this tests for a prefix.
        // The text after "PNG: " may vary.
        EXPECT_EQ(std::string(back.lastError()).rfind("PNG: ", 0), 0u) << back.lastError();
        EXPECT_FALSE(back.isValid());
    }
    // Cut or damaged inside the pixel data: the rows read so far, the rest black, a warning.
    std::vector<uint8_t> flipped = png;
    // The CRC follows the data, which begins 8 bytes into the chunk, so its first byte is at 8
    // plus the data length. XOR with a non-zero value is sure to change it.
    flipped[idat + 8 + be32(&png[idat])] ^= 0x55;  // the IDAT's CRC
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* warning;
    } damaged[] = {
        {"cut in half", std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2)), "PNG: file is truncated"},
        {"bad CRC", flipped, "PNG: IDAT: CRC error"},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.what);
        Image back;
        ASSERT_TRUE(decodePng(d.bytes, back)) << back.lastError();
        // Damage that still leaves a picture is reported through loadWarning, while lastError
        // stays empty. A caller can so tell a partial load from a refused one.
        EXPECT_EQ(back.lastError()[0], 0);
        EXPECT_EQ(back.loadWarning().rfind(d.warning, 0), 0u) << back.loadWarning();
        EXPECT_EQ(back.width(), 640u);
        EXPECT_EQ(back.height(), 480u);
    }
    Image cut;
    // Uses the "cut in half" entry, so that entry must stay first in the array.
    ASSERT_TRUE(decodePng(damaged[0].bytes, cut));
    // Kit row height-1 is the picture's top row, decoded first.
    EXPECT_EQ(std::memcmp(cut.row(479), image.row(479), cut.rowBytes()), 0);
    const std::vector<uint8_t> blackRow(cut.rowBytes(), 0);
    EXPECT_EQ(std::memcmp(cut.row(0), blackRow.data(), blackRow.size()), 0);  // the bottom row was never read
    Image whole;
    ASSERT_TRUE(decodePng(png, whole));
    // The undamaged file loads without a warning, which shows that the warnings above come from
    // the damage.
    EXPECT_EQ(whole.loadWarning(), "");
    {
        // A damaged ancillary chunk is dropped, as other readers do: the image still loads.
        std::vector<uint8_t> bad = png;
        const size_t phys = findChunk(bad, "pHYs");
        ASSERT_NE(phys, 0u);
        // Changes the first data byte, the highest one of the horizontal resolution, and leaves
        // the CRC as it was. Had the value been used, it would be off by 0x01000000, over 16
        // million pixels per metre.
        bad[phys + 8] ^= 0x01;
        Image back;
        ASSERT_TRUE(decodePng(bad, back)) << back.lastError();
        EXPECT_TRUE(testutil::samePixels(image, back));
        EXPECT_EQ(back.xDpi(), 96);  // the damaged chunk's value is not used
    }
}

TEST(PngCodec, HugeDeclaredSizesAreRefusedBeforeAllocating) {
    const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    // Builds a complete file around the given size. The chunks go through appendChunk and so have
    // correct CRCs, which leaves the size as the reason for a refusal.
    auto fileWithSize = [&](uint32_t width, uint32_t height) {
        std::vector<uint8_t> png(signature, signature + 8);
        std::vector<uint8_t> ihdr;
        putBe32(ihdr, width);
        putBe32(ihdr, height);
        // The rest of IHDR: 8 bits per sample, colour type 6 (RGBA), then the compression, filter
        // and interlace methods, all 0.
        ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
        appendChunk(png, "IHDR", ihdr);
        appendChunk(png, "IDAT", {0x78, 0x9c, 0x63, 0, 0, 0, 1, 0, 1});
        appendChunk(png, "IEND", {});
        return png;
    };
    Image image;
    // 200000 x 200000 is 40,000,000,000 pixels, more than 32 bits can count, so a size computed in
    // 32 bits would wrap to a much smaller one. The message below comes from creating the image,
    // without the "PNG: " prefix.
    EXPECT_FALSE(decodePng(fileWithSize(200000, 200000), image));
    EXPECT_STREQ(image.lastError(), "Image::Create can't allocate memory");
    // Past the side limit libpng refuses by itself.
    EXPECT_FALSE(decodePng(fileWithSize(0x7fffffff, 2), image));
    EXPECT_EQ(std::string(image.lastError()).rfind("PNG: ", 0), 0u) << image.lastError();
    // A plausible size whose data is missing loads as far as its data goes, with a warning.
    EXPECT_TRUE(decodePng(fileWithSize(100, 100), image)) << image.lastError();
    // The same image object was refused twice before this load, so a failure must not keep it from
    // being used again.
    EXPECT_EQ(image.loadWarning().rfind("PNG: ", 0), 0u) << image.loadWarning();
}

// First loads each .png file in the folder and accepts either outcome, as long as it is quick and
// a refusal gives a reason. Named files with a known outcome follow.
TEST(PngCodec, RealFilesLoadOrFailCleanlyAndQuickly) {
    const std::string dir = testutil::realFilesDir();
    if (dir.empty()) GTEST_SKIP() << "no real-world files here";
    int loaded = 0, refused = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.path().extension() != ".png") continue;
        SCOPED_TRACE(entry.path().string());
        Image image;
        // The steady clock is not moved by changes to the system time. The limit is checked after
        // the load returns, so it reports a slow file but cannot interrupt one that hangs.
        const auto start = std::chrono::steady_clock::now();
        const bool ok = image.load(entry.path().string(), kit::kTypePng);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 5.0);
        if (ok) {
            ++loaded;
            EXPECT_TRUE(image.isValid());
            EXPECT_EQ(image.numFrames(), 1);
        } else {
            ++refused;
            EXPECT_NE(image.lastError()[0], 0);
        }
    }
    // Keeps the loop from passing on an empty or partly copied folder, where it would have checked
    // little or nothing.
    EXPECT_GT(loaded, 250);
    // Files other readers open must open here too; the broken ones must not.
    for (const char* name : {"1_trns.png", "i_trns.png", "l_trns.png", "rgb_trns.png", "p_trns_single.png",
                             "tRNS_null_1x1.png", "hopper_idat_after_image_end.png", "padded_idat.png",
                             "png_decompression_dos.png", "unknown_compression_method.png", "p_16.png",
                             "truncated_end_chunk.png", "apng/mode_16bit.png"}) {
        Image image;
        EXPECT_TRUE(image.load(dir + "/" + name)) << name << ": " << image.lastError();
    }
    for (const char* name : {"broken_data_stream.png", "truncated_image.png"}) {
        Image image;
        EXPECT_TRUE(image.load(dir + "/" + name, kit::kTypePng)) << name << ": " << image.lastError();
        // These two load in part, so the outcome is true with a warning, as for the cut and
        // damaged files made above.
        EXPECT_EQ(image.loadWarning().rfind("PNG: ", 0), 0u) << name << ": " << image.loadWarning();
    }
    Image broken;  // its header is damaged
    EXPECT_FALSE(broken.load(dir + "/broken.png", kit::kTypePng));
    EXPECT_EQ(std::string(broken.lastError()).rfind("PNG: ", 0), 0u) << broken.lastError();
}

TEST(PngCodec, RealFilesWithTransparencyReadAsTheirWritersMeant) {
    const std::string dir = testutil::realFilesDir();
    if (dir.empty()) GTEST_SKIP() << "no real-world files here";
    if (!testutil::haveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
    testutil::TempDir tmp;
    for (const char* name : {"1_trns.png", "i_trns.png", "l_trns.png", "rgb_trns.png", "p_trns_single.png",
                             "pil123rgba.png", "transparent.png", "hopper.png", "p_16.png"}) {
        SCOPED_TRACE(name);
        const std::string path = dir + "/" + name;
        Image image;
        ASSERT_TRUE(image.load(path)) << image.lastError();
        ASSERT_EQ(testutil::run("convert " + path + " -alpha extract -depth 8 " + tmp.file("a.pgm") + " 2>/dev/null"), 0);
        testref::Raster alpha;
        ASSERT_TRUE(testref::readNetpbm(tmp.file("a.pgm"), alpha));
        // Where ImageMagick sees transparency, the kit has it too (alpha plane or transparent index/colour).
        for (uint32_t y = 0; y < alpha.height; ++y)
            for (uint32_t x = 0; x < alpha.width; ++x) {
                const int expected = alpha.samples[size_t(y) * alpha.width + x];
                // The reference rows run from the top and kit rows from the bottom, so with a
                // height of 100, reference row 0 is compared with kit row 99.
                const int32_t ky = int32_t(alpha.height - 1 - y);
                int actual = image.alpha(int32_t(x), ky);
                // The kit may hold transparency as an alpha plane or as one clear index or colour,
                // while ImageMagick reports a single alpha value. A pixel that matches the clear
                // index (up to 8 bits) or the clear colour (above that) therefore counts as alpha
                // 0, whatever the plane says.
                if (image.transIndex() >= 0) {
                    const bool clear = image.bpp() <= 8
                                           ? image.pixelIndex(int32_t(x), ky) == image.transIndex()
                                           : image.pixelColor(int32_t(x), ky, false) == image.transColor();
                    if (clear) actual = 0;
                }
                // The check is fatal, so a wrongly read picture gives one message with its
                // position instead of one for each pixel.
                ASSERT_LE(std::abs(actual - expected), 1) << "at " << x << "," << y;
            }
    }
}

}  // namespace
