// The TIFF reader and writer: round trips of every depth and compression (checked in the
// written file through libtiff), files from ImageMagick and libtiff's tools against
// ImageMagick's reading, pages, orientation, the real-world collection and damaged input.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kit/Image.h"
#include "kit/codecs/Formats.h"
#include "kit/codecs/TiffEncoder.h"
#include "tests/TestUtil.h"

namespace {

using kit::Image;
using kit::Rgb;
using kit::rgb;

std::vector<uint8_t> encodeTiff(Image& image) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(image.encode(out, kit::kTypeTif)) << image.lastError();
    return out;
}

// Names the type, so these tests reach the TIFF reader without detection; DetectAndHeader covers
// that.
bool decodeTiff(const std::vector<uint8_t>& bytes, Image& image) {
    return image.decode(bytes.data(), bytes.size(), kit::kTypeTif);
}

// Tags of the first page as libtiff reads them from a file.
struct WrittenTags {
    // Fields stay 0 when the file does not open or a tag is absent, so the comparison with the
    // expected tags then fails instead of passing by chance.
    uint16_t compression = 0, photometric = 0, bits = 0, samples = 0, extraType = 0;
    int pages = 0;
};

WrittenTags tagsOf(const std::string& path) {
    WrittenTags t;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return t;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &t.compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photometric);
    // Files may leave out these two tags when they hold the format's default of 1; the Defaulted
    // call supplies it, where TIFFGetField would leave 0.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &t.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &t.samples);
    uint16_t count = 0;
    uint16_t* types = nullptr;
    // libtiff owns the array behind types, so its first entry is copied out before TIFFClose.
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &types) && count > 0) t.extraType = types[0];
    t.pages = int(TIFFNumberOfDirectories(tif));
    TIFFClose(tif);
    return t;
}

// ImageMagick's reading of a file (one page), as top-down RGBA bytes.
using testutil::differenceFromRgba;
using testutil::imageMagickRgba;

// Walks the size of a and expects b to be as large; the caller compares the pictures before it
// calls this.
bool sameAlpha(const Image& a, const Image& b) {
    for (int32_t y = 0; y < int32_t(a.height()); ++y)
        for (int32_t x = 0; x < int32_t(a.width()); ++x)
            if (a.alpha(x, y) != b.alpha(x, y)) return false;
    return true;
}

// Sets as many palette entries as there are colours given and leaves the rest as makeIndexedImage
// made them. The 1-bit kinds pass both entries, whose order decides between the two bilevel
// photometrics.
Image paletteImage(uint32_t bpp, const std::vector<Rgb>& colours) {
    Image image = testutil::makeIndexedImage(45, 29, bpp);
    for (uint32_t i = 0; i < colours.size(); ++i) image.setPaletteColor(i, colours[i]);
    return image;
}

// Gives neighbouring pixels clearly different alpha, so a shifted row or column shows: x 7, y 0
// gives 259 % 256 = 3, while its neighbour x 6 has 222. A failed ASSERT leaves just this helper,
// and the calling test runs on.
void punchAlpha(Image& image) {
    ASSERT_TRUE(image.alphaCreate());
    for (int32_t y = 0; y < int32_t(image.height()); ++y)
        for (int32_t x = 0; x < int32_t(image.width()); ++x) image.setAlpha(x, y, uint8_t((x * 37 + y * 11) % 256));
}

// ---------------------------------------------------------------------------------------------
// Writing

struct Kind {
    const char* name;
    // Makes a fresh picture on each call, so a codec option set in one round does not carry over
    // into the next.
    std::function<Image()> make;
    // This and the next two fields are the tags the written page must have, as libtiff reads them.
    uint16_t photometric;
    uint16_t bits;
    uint16_t samples;
    // Depth after reading back. It differs from the source for the 4-bit palette with alpha, which
    // is stored as four 8-bit samples and returns with 24 bits.
    uint32_t bppBack;
};

// Built on the first call and then shared by the tests that go through all kinds, so callers get a
// reference that stays valid.
const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        {"bilevel black-white", [] { return paletteImage(1, {rgb(0, 0, 0), rgb(255, 255, 255)}); }, PHOTOMETRIC_MINISBLACK, 1, 1, 1},
        {"bilevel white-black", [] { return paletteImage(1, {rgb(255, 255, 255), rgb(0, 0, 0)}); }, PHOTOMETRIC_MINISWHITE, 1, 1, 1},
        {"1-bit colours", [] { return testutil::makeIndexedImage(45, 29, 1); }, PHOTOMETRIC_PALETTE, 1, 1, 1},
        {"4-bit palette", [] { return testutil::makeIndexedImage(45, 29, 4); }, PHOTOMETRIC_PALETTE, 4, 1, 4},
        {"4-bit grey",
         [] {
             // The same pixels as the palette kind, but with a grey ramp as palette, which the
             // writer must store as plain grey samples without a colour map.
             Image i = testutil::makeIndexedImage(45, 29, 4);
             i.setGreyPalette();
             return i;
         },
         PHOTOMETRIC_MINISBLACK, 4, 1, 4},
        {"8-bit palette", [] { return testutil::makeIndexedImage(45, 29, 8); }, PHOTOMETRIC_PALETTE, 8, 1, 8},
        {"8-bit grey", [] { return testutil::makeGreyImage(45, 29); }, PHOTOMETRIC_MINISBLACK, 8, 1, 8},
        {"24-bit", [] { return testutil::makeColourImage(45, 29); }, PHOTOMETRIC_RGB, 8, 3, 24},
        {"24-bit with alpha",
         [] {
             Image i = testutil::makeColourImage(45, 29);
             punchAlpha(i);
             return i;
         },
         PHOTOMETRIC_RGB, 8, 4, 24},
        {"4-bit palette with alpha",
         [] {
             // A palette page has no place for alpha in its indices, so the writer is expected to
             // turn it into RGB with a fourth sample.
             Image i = testutil::makeIndexedImage(45, 29, 4);
             punchAlpha(i);
             return i;
         },
         PHOTOMETRIC_RGB, 8, 4, 24},
    };
    return all;
}

// The CCITT methods hold just two-level pages, so for deeper kinds a request for one of them ends
// in LZW. The remaining options carry libtiff's own compression numbers, which is why a cast is
// enough. An LZW request, for instance, comes back as COMPRESSION_LZW.
uint16_t expectedCompression(uint32_t option, const Kind& k) {
    // A 1-bit page with a colour palette counts as bilevel too: what matters is one sample of one
    // bit, not the colours.
    const bool bilevel = k.bits == 1 && k.samples == 1;
    switch (option) {
        case kit::kTiffAuto: return bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW;
        case kit::kTiffCcittRle:
        case kit::kTiffFaxG3:
        case kit::kTiffFaxG4: return bilevel ? uint16_t(option) : COMPRESSION_LZW;
        default: return uint16_t(option);
    }
}

TEST(TiffCodec, EveryDepthAndCompressionRoundTripsLosslessly) {
    testutil::TempDir dir;
    // JPEG is left out because it loses detail and could not pass the exact comparison; it has a
    // test of its own.
    const uint32_t options[] = {kit::kTiffAuto,  kit::kTiffNone, kit::kTiffCcittRle, kit::kTiffFaxG3,
                                kit::kTiffFaxG4, kit::kTiffLzw,  kit::kTiffPackBits};
    for (const Kind& kind : kinds())
        for (uint32_t option : options) {
            SCOPED_TRACE(std::string(kind.name) + ", option " + std::to_string(option));
            Image original = kind.make();
            // Options are kept per file type, so the type goes with the value. It must be set
            // before encoding.
            original.setCodecOption(option, kit::kTypeTif);
            const auto bytes = encodeTiff(original);
            const std::string path = dir.file("out.tif");
            // The file is there for tagsOf, since libtiff opens it by path; our reader below gets
            // the same bytes from memory.
            testutil::writeFile(path, bytes);
            const WrittenTags tags = tagsOf(path);
            EXPECT_EQ(tags.compression, expectedCompression(option, kind));
            EXPECT_EQ(tags.photometric, kind.photometric);
            EXPECT_EQ(tags.bits, kind.bits);
            EXPECT_EQ(tags.samples, kind.samples);
            if (kind.samples == 4) {
                // Unassociated means the colours are stored as they are, not multiplied by alpha.
                // That lets the pixels below match exactly even where alpha is near 0.
                EXPECT_EQ(tags.extraType, EXTRASAMPLE_UNASSALPHA);
            }

            Image back;
            ASSERT_TRUE(decodeTiff(bytes, back)) << back.lastError();
            EXPECT_EQ(back.bpp(), kind.bppBack);
            EXPECT_EQ(back.numFrames(), 1);
            std::string why;
            EXPECT_TRUE(testutil::samePixels(original, back, &why)) << why;
            EXPECT_EQ(back.hasAlpha(), original.hasAlpha());
            if (original.hasAlpha()) {
                EXPECT_TRUE(sameAlpha(original, back));
            }
        }
}

TEST(TiffCodec, WrittenFilesReadTheSameInImageMagick) {
    if (!testutil::haveTool("convert")) GTEST_SKIP() << "ImageMagick convert is missing";
    testutil::TempDir dir;
    for (const Kind& kind : kinds())
        for (uint32_t option : {kit::kTiffAuto, kit::kTiffPackBits, kit::kTiffFaxG3}) {
            SCOPED_TRACE(std::string(kind.name) + ", option " + std::to_string(option));
            Image original = kind.make();
            original.setCodecOption(option, kit::kTypeTif);
            const std::string path = dir.file("ours.tif");
            testutil::writeFile(path, encodeTiff(original));
            // Compares the picture in memory with ImageMagick's reading, so our own reader plays
            // no part and cannot hide a mistake that it shares with the writer.
            EXPECT_EQ(differenceFromRgba(original, imageMagickRgba(path)), 0);
        }
}

TEST(TiffCodec, JpegForColourAndGreyLossyElsewhereLzw) {
    testutil::TempDir dir;
    // A smooth picture, as JPEG is meant for.
    Image colour(96, 64, 24);
    // The factors keep all channels inside a byte: x * 2 ends at 190, y * 3 at 189, and 128 + x -
    // y runs from 65 to 223. A wrap from 255 to 0 would make a hard edge that JPEG reproduces
    // badly.
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 96; ++x) colour.setPixelColor(x, y, rgb(uint8_t(x * 2), uint8_t(y * 3), uint8_t(128 + x - y)));
    Image grey(96, 64, 8);
    grey.setGreyPalette();
    // Likewise x + y * 2 ends at 95 + 126 = 221, without a wrap.
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 96; ++x) grey.setPixelIndex(x, y, uint8_t(x + y * 2));
    for (Image* image : {&colour, &grey}) {
        const bool isColour = image == &colour;
        SCOPED_TRACE(isColour ? "colour" : "grey");
        image->setCodecOption(kit::kTiffJpeg, kit::kTypeTif);
        image->setJpegQuality(92);
        const auto good = encodeTiff(*image);
        image->setJpegQuality(20);
        const auto poor = encodeTiff(*image);
        // A smaller file at quality 20 shows that the setting reaches the JPEG encoder inside the
        // TIFF writer.
        EXPECT_LT(poor.size(), good.size());
        testutil::writeFile(dir.file("j.tif"), good);
        const WrittenTags tags = tagsOf(dir.file("j.tif"));
        EXPECT_EQ(tags.compression, COMPRESSION_JPEG);
        // Colour goes into JPEG as brightness and colour difference, so the tag says YCbCr, yet
        // the reader must hand back 24-bit RGB.
        EXPECT_EQ(tags.photometric, isColour ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_MINISBLACK);
        Image back;
        ASSERT_TRUE(decodeTiff(good, back)) << back.lastError();
        EXPECT_EQ(back.bpp(), isColour ? 24u : 8u);
        // JPEG is lossy, so a difference of up to 12 levels in a channel is accepted, for the file
        // of quality 92.
        EXPECT_LE(testutil::maxChannelDifference(*image, back), 12);
    }
    // Alpha cannot go into JPEG: the page is kept whole with LZW.
    Image withAlpha = testutil::makeColourImage(30, 20);
    punchAlpha(withAlpha);
    withAlpha.setCodecOption(kit::kTiffJpeg, kit::kTypeTif);
    testutil::writeFile(dir.file("a.tif"), encodeTiff(withAlpha));
    EXPECT_EQ(tagsOf(dir.file("a.tif")).compression, COMPRESSION_LZW);
}

TEST(TiffCodec, ResolutionIsWrittenAndRead) {
    Image image = testutil::makeGreyImage(10, 10);
    // The two values differ so that swapped axes would show.
    image.setXDpi(300);
    image.setYDpi(150);
    Image back;
    ASSERT_TRUE(decodeTiff(encodeTiff(image), back)) << back.lastError();
    EXPECT_EQ(back.xDpi(), 300);
    EXPECT_EQ(back.yDpi(), 150);

    // Returns instead of skipping, because the round trip above has been checked by now and should
    // count as a pass.
    if (!testutil::haveTool("convert")) return;
    testutil::TempDir dir;
    ASSERT_EQ(testutil::run("convert -size 8x8 xc:gray -units PixelsPerCentimeter -density 100x50 " + dir.file("cm.tif")), 0);
    Image cm;
    ASSERT_TRUE(cm.load(dir.file("cm.tif"))) << cm.lastError();
    // The file gives dots per centimetre and the image holds dots per inch: 100 * 2.54 = 254 and
    // 50 * 2.54 = 127.
    EXPECT_EQ(cm.xDpi(), 254);
    EXPECT_EQ(cm.yDpi(), 127);
}

TEST(TiffCodec, KeptFramesAreWrittenAsPages) {
    // The picture itself is not an extra page: with three frames kept, three pages are written.
    // Here it has the same pixels as the first frame.
    Image image = testutil::makeColourImage(20, 10);
    image.frames().push_back(std::make_unique<Image>(testutil::makeColourImage(20, 10)));
    image.frames().push_back(std::make_unique<Image>(testutil::makeIndexedImage(7, 9, 1)));
    image.frames().push_back(std::make_unique<Image>(testutil::makeGreyImage(33, 5)));
    testutil::TempDir dir;
    const auto bytes = encodeTiff(image);
    testutil::writeFile(dir.file("pages.tif"), bytes);
    EXPECT_EQ(tagsOf(dir.file("pages.tif")).pages, 3);
    Image back;
    // Has to be set before decoding; without it the pages are counted but not kept in frames().
    back.setKeepAllFrames(true);
    ASSERT_TRUE(decodeTiff(bytes, back)) << back.lastError();
    ASSERT_EQ(back.numFrames(), 3);
    // Must hold before the loop, which indexes the frames.
    ASSERT_EQ(back.frames().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        std::string why;
        EXPECT_TRUE(testutil::samePixels(*image.frames()[i], *back.frames()[i], &why)) << "page " << i << ": " << why;
        EXPECT_EQ(back.frames()[i]->bpp(), image.frames()[i]->bpp());
    }
}

// ---------------------------------------------------------------------------------------------
// Reading files of other programs

class TiffFromTools : public ::testing::Test {
protected:
    // Runs before each test of the fixture. A skip or a failed ASSERT in here keeps the test body
    // from running, so the tests can rely on both opaque.png and alpha.png being there.
    void SetUp() override {
        if (!testutil::haveTool("convert") || !testutil::haveTool("tiffcp")) GTEST_SKIP() << "ImageMagick or libtiff tools missing";
        // A picture with a gradient, a shape and partial transparency.
        ASSERT_EQ(testutil::run("cd " + dir.path().string() +
                                " && convert -seed 3 -size 64x48 plasma: -fill '#3c8' -draw 'circle 30,24 30,8' -depth 8 opaque.png"
                                " && convert opaque.png -alpha on -channel A -fx '(i+j)/(w+h)' +channel alpha.png"),
                  0);
    }
    // Appends the name to the command as its output file, which is why the commands in the tables
    // end without one: "convert a.png -compress LZW" with p1.tif becomes "convert a.png -compress
    // LZW p1.tif". It runs inside the test's directory, so inputs are given by bare name. The path
    // is returned even after a failure, and the load that follows then fails too.
    std::string make(const std::string& name, const std::string& command) {
        const std::string path = dir.file(name);
        EXPECT_EQ(testutil::run("cd " + dir.path().string() + " && " + command + " " + name + " 2>/dev/null"), 0) << command;
        return path;
    }
    // googletest builds a new fixture for each test, so every test has an empty directory of its
    // own and names may be used again.
    testutil::TempDir dir;
};

TEST_F(TiffFromTools, ImageMagickVariantsMatchImageMagick) {
    struct Case {
        const char* command;
        int tolerance;
        // Handed to differenceFromRgba and above 0 just for associated alpha, where colours are
        // stored multiplied by alpha. At alpha 16 of 255 an 8-bit channel keeps 17 levels, so
        // dividing again cannot restore the colour. With 16-bit samples more survives, so a lower
        // limit of 8 is enough.
        int minAlpha;
        // Depth the reader must choose: 2-bit grey widens to 4 bits, samples deeper than 8 bits
        // come down to 8 per channel, and CMYK becomes 24-bit colour.
        uint32_t bpp;
    };
    const Case cases[] = {
        {"convert opaque.png -compress None", 0, 0, 24},
        {"convert opaque.png -compress LZW", 0, 0, 24},
        {"convert opaque.png -compress Zip", 0, 0, 24},
        {"convert opaque.png -compress RLE", 0, 0, 24},
        {"convert opaque.png -compress JPEG -quality 95", 0, 0, 24},
        {"convert opaque.png -depth 16", 0, 0, 24},
        {"convert opaque.png -depth 16 -endian MSB", 0, 0, 24},
        {"convert opaque.png -interlace Plane -depth 8", 0, 0, 24},
        {"convert opaque.png -interlace Plane -depth 16", 0, 0, 24},
        {"convert opaque.png -define tiff:tile-geometry=16x16 -depth 8", 0, 0, 24},
        {"convert opaque.png -define tiff:tile-geometry=32x16 -interlace Plane -depth 8", 0, 0, 24},
        {"convert opaque.png -colorspace CMYK -depth 8", 1, 0, 24},
        {"convert opaque.png -colorspace CMYK -depth 16", 1, 0, 24},
        {"convert opaque.png -type Grayscale -depth 8", 0, 0, 8},
        {"convert opaque.png -type Grayscale -depth 16", 1, 0, 8},  // 16 to 8 bits: rounding differs
        {"convert opaque.png -type Grayscale -depth 4", 0, 0, 4},
        {"convert opaque.png -type Grayscale -depth 2", 0, 0, 4},
        {"convert opaque.png -type Palette -colors 200 -depth 8", 0, 0, 8},
        {"convert opaque.png -type Palette -colors 12", 1, 0, 4},  // 16-bit colour maps: rounding differs
        {"convert opaque.png -type Palette -colors 4", 1, 0, 4},
        {"convert opaque.png -type Bilevel -compress Group4", 0, 0, 1},
        {"convert opaque.png -type Bilevel -compress Fax", 0, 0, 1},
        {"convert opaque.png -type Bilevel -depth 1 -compress None", 0, 0, 1},
        {"convert alpha.png -depth 8", 0, 0, 24},
        {"convert alpha.png -depth 16", 0, 0, 24},
        {"convert alpha.png -depth 8 -define tiff:alpha=associated", 2, 32, 24},
        {"convert alpha.png -depth 16 -define tiff:alpha=associated", 1, 8, 24},
        {"convert alpha.png -depth 8 -interlace Plane", 0, 0, 24},
        {"convert alpha.png -depth 16 -interlace Plane -define tiff:tile-geometry=16x16", 0, 0, 24},
        // Deep samples come down to 8 bits per channel.
        {"convert opaque.png -depth 12", 1, 0, 24},
        {"convert opaque.png -type Grayscale -depth 12", 1, 0, 8},
        {"convert opaque.png -depth 32", 1, 0, 24},
        {"convert opaque.png -depth 32 -define quantum:format=floating-point", 1, 0, 24},
        {"convert opaque.png -depth 16 -define quantum:format=floating-point", 1, 0, 24},
        {"convert opaque.png -type Grayscale -depth 32 -define quantum:format=floating-point", 1, 0, 8},
        {"convert opaque.png -depth 64 -define quantum:format=floating-point", 1, 0, 24},
        {"convert opaque.png -depth 32 -define quantum:format=floating-point -interlace Plane", 1, 0, 24},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // A new number per case keeps a failed command from leaving the previous case's file to be
        // read in its place.
        const std::string path = make("v" + std::to_string(n++) + ".tif", c.command);
        Image image;
        ASSERT_TRUE(image.load(path)) << image.lastError();
        EXPECT_EQ(image.bpp(), c.bpp);
        EXPECT_LE(differenceFromRgba(image, imageMagickRgba(path), c.minAlpha), c.tolerance);
    }
}

TEST_F(TiffFromTools, LibtiffToolVariantsMatchImageMagick) {
    // Plain uncompressed sources, with colour, with alpha and with one bit, so that tiffcp alone
    // decides the layout and compression under test.
    make("base.tif", "convert opaque.png -depth 8 -compress None");
    make("basea.tif", "convert alpha.png -depth 8 -compress None");
    make("bw.tif", "convert opaque.png -type Bilevel -depth 1 -compress None");
    // The :2 suffix stores differences between neighbouring pixels, -t writes tiles, and -p
    // separate stores one plane per channel. Some sizes do not divide evenly: -r 7 splits 48 rows
    // into six strips of 7 and one of 6, and tiles of 32 rows leave the lower ones half used.
    const char* commands[] = {
        "tiffcp -c lzw:2 base.tif",   "tiffcp -c zip:2 base.tif",    "tiffcp -c packbits base.tif",
        "tiffcp -t -w 16 -l 16 base.tif", "tiffcp -p separate base.tif", "tiffcp -p separate -c lzw basea.tif",
        "tiffcp -t -w 32 -l 32 -c zip basea.tif", "tiffcp -c g3:2d bw.tif", "tiffcp -c g4 bw.tif",
        "tiffcp -t -w 16 -l 16 bw.tif", "tiffcp -c jpeg:r:90 base.tif", "tiffcp -r 7 base.tif",
    };
    int n = 0;
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        const std::string path = make("t" + std::to_string(n++) + ".tif", command);
        Image image;
        ASSERT_TRUE(image.load(path)) << image.lastError();
        // JPEG decoders may round differently, so these pages get a tolerance of 3; the lossless
        // ones must match exactly.
        const bool jpeg = std::string(command).find("jpeg") != std::string::npos;
        EXPECT_LE(differenceFromRgba(image, imageMagickRgba(path)), jpeg ? 3 : 0);
    }
}

TEST_F(TiffFromTools, PagesAreFramesAndSelectable) {
    // The third page has another size than the first two, so a reader that keeps the first page's
    // dimensions for all pages fails.
    make("a.png", "convert -size 30x20 xc:red");
    make("b.png", "convert -size 30x20 gradient:white-black -depth 8");
    make("c.png", "convert -size 12x40 xc:blue");
    const std::string multi = make("multi.tif", "convert a.png b.png c.png");
    // Pages of different compressions put together by libtiff's tool.
    make("p1.tif", "convert a.png -compress LZW");
    make("p2.tif", "convert b.png -type Bilevel -compress Group4");
    make("p3.tif", "convert c.png -compress JPEG");
    const std::string mixed = make("mixed.tif", "tiffcp p1.tif p2.tif p3.tif");
    for (const std::string& path : {multi, mixed}) {
        SCOPED_TRACE(path);
        Image all;
        all.setKeepAllFrames(true);
        ASSERT_TRUE(all.load(path)) << all.lastError();
        EXPECT_EQ(all.numFrames(), 3);
        ASSERT_EQ(all.frames().size(), 3u);
        for (int32_t page = 0; page < 3; ++page) {
            // ImageMagick picks a page by its number in brackets after the path, counted from 0
            // like selectFrame.
            const auto reference = imageMagickRgba(path + "[" + std::to_string(page) + "]");
            // Just the last page of the mixed file was compressed with JPEG.
            const bool jpeg = path == mixed && page == 2;
            EXPECT_LE(differenceFromRgba(*all.frames()[size_t(page)], reference), jpeg ? 3 : 0) << "page " << page;
            Image single;
            // Chosen before loading. The page then becomes the image itself: numFrames still gives
            // the total, while frames() stays empty because keeping all was not asked for.
            single.selectFrame(page);
            ASSERT_TRUE(single.load(path)) << single.lastError();
            EXPECT_EQ(single.currentFrame(), page);
            EXPECT_EQ(single.numFrames(), 3);
            EXPECT_TRUE(single.frames().empty());
            std::string why;
            EXPECT_TRUE(testutil::samePixels(single, *all.frames()[size_t(page)], &why)) << why;
        }
        EXPECT_EQ(all.width(), 30u);  // the first page is the image itself
        // The page just past the last one, 2, and one below the first.
        for (int32_t page : {3, -1}) {
            Image outside;
            outside.selectFrame(page);
            EXPECT_FALSE(outside.load(path));
            EXPECT_STREQ(outside.lastError(), "Decode: frame index out of range");
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Orientation

TEST(TiffCodec, OrientationTagTurnsThePicture) {
    if (!testutil::haveTool("tiffset")) GTEST_SKIP() << "libtiff tools missing";
    testutil::TempDir dir;
    // The depths pack their pixels differently, and 13 columns make rows end inside a byte: at 1
    // bit a row fills one byte and 5 bits of the next, at 4 bits it ends on a half byte.
    for (uint32_t bpp : {1u, 4u, 8u, 24u}) {
        Image stored = bpp == 24 ? testutil::makeColourImage(13, 7) : testutil::makeIndexedImage(13, 7, bpp);
        if (bpp == 24) punchAlpha(stored);
        stored.setCodecOption(kit::kTiffNone, kit::kTypeTif);
        testutil::writeFile(dir.file("o.tif"), encodeTiff(stored));
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE("bpp " + std::to_string(bpp) + " orientation " + std::to_string(orientation));
            // Tag 274 is the orientation. tiffset rewrites it in place, so the stored pixels stay
            // the same in all eight rounds and just the way of showing them changes.
            ASSERT_EQ(testutil::run("tiffset -s 274 " + std::to_string(orientation) + " " + dir.file("o.tif")), 0);
            Image seen;
            ASSERT_TRUE(seen.load(dir.file("o.tif"))) << seen.lastError();
            // Orientations 5 to 8 exchange rows and columns, so the 13 by 7 picture is seen as 7
            // by 13.
            const bool transposed = orientation >= 5;
            ASSERT_EQ(seen.width(), transposed ? 7u : 13u);
            ASSERT_EQ(seen.height(), transposed ? 13u : 7u);
            // Where stored row r, column c (from the top left) is seen, by the tag's definition.
            for (int32_t r = 0; r < 7; ++r)
                for (int32_t c = 0; c < 13; ++c) {
                    // Both count from the top left here. Orientation 6, for example, sends the
                    // stored top row to the right-hand column: r 0, c 0 lands at x 6, y 0 and r 0,
                    // c 12 at x 6, y 12.
                    int32_t x = c, y = r;
                    switch (orientation) {
                        case 2: x = 12 - c; break;
                        case 3: x = 12 - c, y = 6 - r; break;
                        case 4: y = 6 - r; break;
                        case 5: x = r, y = c; break;
                        case 6: x = 6 - r, y = c; break;
                        case 7: x = 6 - r, y = 12 - c; break;
                        case 8: x = r, y = 12 - c; break;
                    }
                    // The kit counts rows from the bottom, so both sides are flipped: the seen row
                    // by the seen height, the stored row as 6 - r.
                    const int32_t seenRow = int32_t(seen.height()) - 1 - y;
                    ASSERT_EQ(seen.pixelColor(x, seenRow), stored.pixelColor(c, 6 - r)) << r << "," << c;
                }
        }
    }
}

TEST(TiffRealFiles, FaxSamplesInEveryOrientationMatchImageMagick) {
    if (!testutil::haveTool("convert")) GTEST_SKIP() << "ImageMagick convert is missing";
    const std::string dir = testutil::realFilesDir();
    if (dir.empty()) GTEST_SKIP() << "real files not on this machine";
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const std::string path = dir + "/g4_orientation_" + std::to_string(orientation) + ".tif";
        Image image;
        ASSERT_TRUE(image.load(path)) << image.lastError();
        // The size is the same for all eight files, because it is taken after the orientation has
        // been applied.
        EXPECT_EQ(image.width(), 590u);
        EXPECT_EQ(image.height(), 88u);
        // The command is run directly so that -auto-orient can go in; without that option convert
        // leaves the rows as they are stored.
        const std::string raw = testutil::capture("convert '" + path + "' -auto-orient -depth 8 rgba:- 2>/dev/null");
        EXPECT_EQ(differenceFromRgba(image, std::vector<uint8_t>(raw.begin(), raw.end())), 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Real files and damage

std::vector<std::string> realTiffs() {
    // Comes back empty when the collection is not on the machine, which the caller turns into a
    // skip.
    std::vector<std::string> files;
    const std::string dir = testutil::realFilesDir();
    if (dir.empty()) return files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".tif" || ext == ".tiff") files.push_back(entry.path().string());
    }
    // directory_iterator gives no fixed order, so sorting makes runs comparable.
    std::sort(files.begin(), files.end());
    return files;
}

// Runs `body` with the process's standard error going to a file; returns what was written.
std::string standardErrorOf(const std::function<void()>& body) {
    testutil::TempDir dir;
    const std::string path = dir.file("stderr.txt");
    // Text still buffered belongs to the old target, so it has to leave before the descriptor is
    // changed.
    std::fflush(stderr);
    // Keeps a second handle on the real standard error, the one way back once descriptor 2 points
    // to the file.
    const int saved = dup(2);
    FILE* capture = std::fopen(path.c_str(), "w");
    // Redirects the descriptor itself, so output from C libraries such as libtiff is caught as
    // well. This holds for the whole process, other threads included.
    dup2(fileno(capture), 2);
    body();
    // Flushed before the old target returns, or the last text of the body would reach the real
    // standard error and be missing from the result.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(capture);
    // Read after fclose and before dir goes out of scope and the file with it.
    const auto bytes = testutil::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(TiffRealFiles, EveryFileLoadsOrFailsQuicklyAndQuietly) {
    const auto files = realTiffs();
    if (files.empty()) GTEST_SKIP() << "real files not on this machine";
    int loaded = 0;
    const std::string said = standardErrorOf([&] {
        for (const std::string& path : files)
            for (bool keepAll : {false, true}) {
                // The clock starts anew for every load, so the 5 seconds apply to one file in one
                // mode.
                const auto start = std::chrono::steady_clock::now();
                Image image;
                image.setKeepAllFrames(keepAll);
                if (image.load(path)) {
                    // Each file is loaded twice but counted once, in the round without kept
                    // frames; the total is compared with the number of files.
                    loaded += keepAll ? 0 : 1;
                    EXPECT_GT(image.numFrames(), 0) << path;
                    EXPECT_EQ(image.frames().size(), keepAll ? size_t(image.numFrames()) : 0u) << path;
                } else {
                    // A failed load must leave a reason: an empty C string has 0 as its first
                    // character.
                    EXPECT_NE(image.lastError()[0], 0) << path;
                }
                EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << path;
            }
    });
    EXPECT_EQ(said, "");  // libtiff's messages stay inside the kit
    // More than three quarters must load. Of 40 files that means at least 31, so the reader cannot
    // pass by refusing everything with a neat message.
    EXPECT_GT(loaded, int(files.size()) * 3 / 4);
}

TEST(TiffRealFiles, OrdinaryFilesMatchImageMagick) {
    if (!testutil::haveTool("convert")) GTEST_SKIP() << "ImageMagick convert is missing";
    const std::string dir = testutil::realFilesDir();
    if (dir.empty()) GTEST_SKIP() << "real files not on this machine";
    for (const char* name : {"hopper.tif", "hopper_lzw.tif", "hopper_jpg.tif", "hopper_g4_500.tif", "hopper_gray_4bpp.tif",
                             "hopper_bigtiff.tif", "16bit.MM.deflate.tif", "tiff_16bit_RGBa.tiff", "tiff_tiled_planar_lzw.tiff",
                             "tiff_strip_ycbcr_jpeg_2x2_sampling.tif", "tiff_tiled_ycbcr_jpeg_1x1_sampling.tif",
                             "tiff_strip_cmyk_jpeg.tif", "tiff_strip_cmyk_16l_jpeg.tif", "tiff_strip_planar_16bit_RGBa.tiff",
                             "pil136.tiff", "rdf.tif", "pport_g4.tif", "16bit.s.tif"}) {
        SCOPED_TRACE(name);
        // The reference below takes page [0], since a load without selectFrame gives the first
        // page.
        const std::string path = dir + "/" + name;
        Image image;
        ASSERT_TRUE(image.load(path)) << image.lastError();
        // Colours under almost no alpha are rounded differently by each reader.
        EXPECT_LE(differenceFromRgba(image, imageMagickRgba(path + "[0]"), 8), 1);
    }
    // Signed 8-bit grey reads as its bytes, as other readers show it.
    Image signedGrey;
    ASSERT_TRUE(signedGrey.load(dir + "/8bit.s.tif")) << signedGrey.lastError();
    EXPECT_EQ(signedGrey.pixelColor(50, int32_t(signedGrey.height()) - 1 - 50, false), rgb(184, 184, 184));
}

// A little-endian TIFF of one uncompressed strip, field by field.
std::vector<uint8_t> minimalTiff(uint32_t width, uint32_t height, uint16_t bits, const std::vector<uint8_t>& pixels) {
    // The header: II for little-endian, the number 42, and the offset 8 of the first directory,
    // which follows directly.
    std::vector<uint8_t> b = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put16 = [&b](uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
    auto put32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    // Must equal the number of entry() calls below, as both the count in the file and the data
    // offset depend on it.
    const uint16_t entries = 9;
    // Header 8, entry count 2, nine entries of 12 and a closing 4 bytes make 122, where the pixels
    // start.
    const uint32_t dataOffset = 8 + 2 + entries * 12 + 4;
    // Writes the 12 bytes of an entry: tag, type, a count of 1 and the value. Type 3 is a 16-bit
    // number and sits in the first half of the 4-byte value field, so two zero bytes fill it up.
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
        put16(tag), put16(type), put32(1);
        if (type == 3) put16(value), put16(0);
        else put32(value);
    };
    put16(entries);
    // The tags go in ascending order, as the format requires.
    entry(256, 4, width);
    entry(257, 4, height);
    entry(258, 3, bits);
    entry(259, 3, 1);
    entry(262, 3, 1);
    entry(273, 4, dataOffset);
    entry(277, 3, 1);
    // Rows per strip equal the height, so the one offset and the one byte count describe the
    // entire picture.
    entry(278, 4, height);
    // States the bytes really given, not width times height. That lets a test claim a huge picture
    // while handing over three bytes.
    entry(279, 4, uint32_t(pixels.size()));
    // No further directory, so the file has one page.
    put32(0);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

TEST(TiffCodec, HandMadeFileReadsAndHugeSizesAreRefused) {
    Image small;
    ASSERT_TRUE(decodeTiff(minimalTiff(3, 2, 8, {0, 128, 255, 10, 20, 30}), small)) << small.lastError();
    EXPECT_EQ(small.bpp(), 8u);
    // Row 1 is the upper of the two, so this is the second value given, 128; row 0 below it ends
    // with 30.
    EXPECT_EQ(small.pixelColor(1, 1, false), rgb(128, 128, 128));
    EXPECT_EQ(small.pixelColor(2, 0, false), rgb(30, 30, 30));

    const auto start = std::chrono::steady_clock::now();
    // The products go past 32 bits or close to it: 70000 * 70000 is 4,900,000,000, which cut to 32
    // bits would look like a harmless 605,032,704.
    for (const auto& [w, h] : {std::pair{1000000u, 1000000u}, std::pair{70000u, 70000u}, std::pair{2000000000u, 2u}}) {
        Image huge;
        EXPECT_FALSE(decodeTiff(minimalTiff(w, h, 8, {1, 2, 3}), huge));
        EXPECT_STREQ(huge.lastError(), "Image::Create can't allocate memory");
    }
    // Within the budget but with almost no data: what there is, and a warning, quickly.
    Image big;
    // 20000 * 20000 comes to 400 million pixels, of which three are present. The load must succeed
    // and say so in its warning; the time limit covers the huge sizes above as well.
    EXPECT_TRUE(decodeTiff(minimalTiff(20000, 20000, 8, {1, 2, 3}), big)) << big.lastError();
    EXPECT_NE(big.loadWarning(), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));

    Image zero;
    EXPECT_FALSE(decodeTiff(minimalTiff(0, 5, 8, {}), zero));
    EXPECT_NE(zero.lastError()[0], 0);
}

TEST(TiffCodec, EmptyAndCutFilesFailWithAReason) {
    // In turn: nothing at all, a header cut after 4 bytes, a big-endian header whose directory
    // would begin where the file ends, and a directory offset far outside the file.
    for (const std::vector<uint8_t>& bytes :
         {std::vector<uint8_t>{}, std::vector<uint8_t>{'I', 'I', 42, 0}, std::vector<uint8_t>{'M', 'M', 0, 42, 0, 0, 0, 8},
          std::vector<uint8_t>{'I', 'I', 42, 0, 255, 255, 255, 255}}) {
        Image image;
        EXPECT_FALSE(decodeTiff(bytes, image));
        EXPECT_NE(image.lastError()[0], 0);
    }
    Image pages = testutil::makeColourImage(40, 30);
    pages.frames().push_back(std::make_unique<Image>(testutil::makeColourImage(40, 30)));
    pages.frames().push_back(std::make_unique<Image>(testutil::makeIndexedImage(40, 30, 1)));
    pages.setCodecOption(kit::kTiffLzw, kit::kTypeTif);
    const auto whole = encodeTiff(pages);
    const std::string said = standardErrorOf([&] {
        // Cuts the file at every seventh length from 0 up, so the end falls in headers,
        // directories and pixel data. A cut file may load or fail; what is asked is a reason on
        // failure and silence on standard error.
        for (size_t n = 0; n < whole.size(); n += 7) {
            const std::vector<uint8_t> prefix(whole.begin(), whole.begin() + long(n));
            for (bool keepAll : {false, true}) {
                Image image;
                image.setKeepAllFrames(keepAll);
                if (!decodeTiff(prefix, image)) {
                    EXPECT_NE(image.lastError()[0], 0) << n;
                }
            }
        }
    });
    EXPECT_EQ(said, "");
}

TEST(TiffCodec, MessagesOfFilesReadTogetherStayApart) {
    // Each thread's error text is the one its own file gives when read alone.
    std::vector<std::vector<uint8_t>> files = {minimalTiff(20000, 20000, 8, {1, 2, 3}), minimalTiff(0, 5, 8, {}),
                                               {'I', 'I', 42, 0, 255, 255, 255, 255}, minimalTiff(4, 4, 8, {1})};
    // What a load says: its error text, or the warning of a damaged file it read in part.
    auto said = [](const Image& image) { return std::string(image.lastError()) + image.loadWarning(); };
    std::vector<std::string> alone;
    for (const auto& f : files) {
        Image image;
        decodeTiff(f, image);
        alone.push_back(said(image));
        // If a file said nothing, its comparison in the threads would prove nothing.
        EXPECT_NE(alone.back(), "");
    }
    std::vector<std::thread> threads;
    // One counter per thread, so no lock is needed; they are read after all threads have been
    // joined.
    std::vector<int> mismatches(files.size(), 0);
    for (size_t t = 0; t < files.size(); ++t)
        threads.emplace_back([&, t] {
            // Repeated so that the loads of different files overlap, which a single short load
            // might not do.
            for (int round = 0; round < 50; ++round) {
                Image image;
                decodeTiff(files[t], image);
                if (alone[t] != said(image)) ++mismatches[t];
            }
        });
    for (auto& thread : threads) thread.join();
    for (size_t t = 0; t < files.size(); ++t) EXPECT_EQ(mismatches[t], 0) << alone[t];
}

TEST(TiffCodec, DetectAndHeader) {
    const kit::Codec& codec = kit::tiffCodec();
    // 42 marks the classic format and 43 BigTIFF, in the byte order the letters announce. The last
    // sample says II but stores 42 in the order of MM, so it must be refused.
    const uint8_t intel[] = {'I', 'I', 42, 0}, motorola[] = {'M', 'M', 0, 42}, bigIntel[] = {'I', 'I', 43, 0},
                  bigMotorola[] = {'M', 'M', 0, 43}, other[] = {'I', 'I', 0, 42};
    EXPECT_TRUE(codec.detect(intel, 4));
    EXPECT_TRUE(codec.detect(motorola, 4));
    EXPECT_TRUE(codec.detect(bigIntel, 4));
    EXPECT_TRUE(codec.detect(bigMotorola, 4));
    EXPECT_FALSE(codec.detect(other, 4));
    // Three bytes cannot hold the whole mark, so detection must go by the length it is given.
    EXPECT_FALSE(codec.detect(intel, 3));

    Image pages = testutil::makeIndexedImage(21, 12, 4);
    pages.frames().push_back(std::make_unique<Image>(testutil::makeIndexedImage(21, 12, 4)));
    pages.frames().push_back(std::make_unique<Image>(testutil::makeIndexedImage(5, 5, 4)));
    const auto bytes = encodeTiff(pages);
    kit::HeaderInfo header;
    ASSERT_TRUE(codec.readHeader(bytes.data(), bytes.size(), header));
    EXPECT_EQ(header.width, 21u);
    EXPECT_EQ(header.height, 12u);
    EXPECT_EQ(header.bpp, 4u);
    // The header reports the first page's size and depth along with the number of all pages; the
    // second page of 5 by 5 affects just the count.
    EXPECT_EQ(header.frames, 2);
}

}  // namespace
