// The PNM reader and writer: round trips, hand-made plain and raw files, files written by
// netpbm and ImageMagick, streams of several images, the real-world files and damaged input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/Image.h"
#include "kit/codecs/Codec.h"
#include "kit/codecs/Formats.h"
#include "tests/TestUtil.h"

namespace {

using kit::Image;
using kit::Rgb;
using kit::rgb;

// Keeps zero bytes that the string already contains, but a plain literal converted to a string
// ends at its first zero byte. Literals with zero bytes go through bin first.
std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A string literal with any zero bytes in it kept.
template <size_t N>
std::string bin(const char (&text)[N]) {
    // N counts the terminating zero, which is dropped: "\x01\x03" has N = 3 and gives 2 bytes. The
    // explicit length keeps the constructor from stopping at an inner zero.
    return std::string(text, N - 1);
}

std::vector<uint8_t> encodePnm(Image& image) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(image.encode(out, kit::kTypePnm)) << image.lastError();
    return out;
}

bool decodePnm(const std::vector<uint8_t>& bytes, Image& image) {
    return image.decode(bytes.data(), bytes.size(), kit::kTypePnm);
}

// Needs at least two bytes; the round-trip test asserts the size before calling it.
std::string magicOf(const std::vector<uint8_t>& file) { return std::string(file.begin(), file.begin() + 2); }

// Colour of pixel (x, y) counted from the top, as files store rows.
Rgb at(const Image& image, int x, int yFromTop) { return image.pixelColor(x, int(image.height()) - 1 - yFromTop, false); }

// The pixel indexes are the same for both settings and the palette is swapped, so the two pictures
// are negatives of each other. In a PBM file 1 means black, so a writer that copied index bits
// without looking at the palette would get one of the two wrong.
Image bilevel(uint32_t width, uint32_t height, bool whiteFirst) {
    Image image(width, height, 1);
    image.setPaletteColor(whiteFirst ? 0 : 1, rgb(255, 255, 255));
    image.setPaletteColor(whiteFirst ? 1 : 0, rgb(0, 0, 0));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) image.setPixelIndex(int(x), int(y), uint8_t((x * x + y) % 3 == 0));
    return image;
}

// ---------------------------------------------------------------------------------------------
// Round trips

TEST(PnmCodec, WritesByDepthAndReadsBack) {
    struct Case {
        const char* name;
        Image image;
        const char* magic;
        uint32_t bppAfter;
    };
    // The widths probe the padding of P4 rows: 1 and 7 pixels fit in one byte, 9 need two and 33
    // need five.
    for (uint32_t width : {1u, 7u, 9u, 33u}) {
        const uint32_t height = width == 1 ? 1 : 5;
        // Palette images are written as P6 and come back with 24 bits, since PNM has no palette.
        // That includes the 1-bit image with other colours, because P4 can express black and white
        // alone. The cases are not const because encoding takes a non-const image.
        Case cases[] = {
            {"bilevel, white first", bilevel(width, height, true), "P4", 1},
            {"bilevel, black first", bilevel(width, height, false), "P4", 1},
            {"grey", testutil::makeGreyImage(width, height), "P5", 8},
            {"colour", testutil::makeColourImage(width, height), "P6", 24},
            {"4-bit palette", testutil::makeIndexedImage(width, height, 4), "P6", 24},
            {"8-bit palette", testutil::makeIndexedImage(width, height, 8), "P6", 24},
            {"two colours that are not black and white", testutil::makeIndexedImage(width, height, 1), "P6", 24},
        };
        for (Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", width " << width);
            const std::vector<uint8_t> file = encodePnm(c.image);
            ASSERT_GT(file.size(), 2u);
            EXPECT_EQ(magicOf(file), c.magic);
            Image loaded;
            ASSERT_TRUE(decodePnm(file, loaded)) << loaded.lastError();
            EXPECT_EQ(loaded.bpp(), c.bppAfter);
            EXPECT_EQ(loaded.type(), kit::kTypePnm);
            EXPECT_EQ(loaded.numFrames(), 1);
            std::string why;
            EXPECT_TRUE(testutil::samePixels(c.image, loaded, &why)) << why;
        }
    }
}

TEST(PnmCodec, AlphaIsDropped) {
    Image image = testutil::makeColourImage(4, 3);
    ASSERT_TRUE(image.alphaCreate());
    // One pixel is made fully clear. Its colour must still reach the file unchanged, neither
    // blended nor blanked.
    image.setAlpha(1, 1, 0);
    Image loaded;
    ASSERT_TRUE(decodePnm(encodePnm(image), loaded));
    EXPECT_FALSE(loaded.hasAlpha());
    EXPECT_TRUE(testutil::samePixels(image, loaded));
}

// A sink that takes `room` bytes and refuses the rest.
class ShortSink : public kit::ByteSink {
public:
    explicit ShortSink(size_t room) : room_(room) {}
    // A write that does not fit is refused whole and uses up no room. The data itself is ignored;
    // what counts is the running total, so a series of writes fails at the first one that goes
    // past the limit.
    bool write(const void*, size_t size) override {
        if (size > room_) return false;
        room_ -= size;
        return true;
    }

private:
    size_t room_;
};

TEST(PnmCodec, LargeImagesGoOutInSeveralChunks) {
    // Several megabytes of rows, not a whole number of chunks, in each kind the writer makes.
    Image cases[] = {testutil::makeColourImage(1500, 1001), testutil::makeGreyImage(2500, 1003),
                     bilevel(20001, 1002, true)};
    // The rasters take 4,504,500 bytes for colour, 2,507,500 for grey and 2,506,002 for bilevel,
    // where 20001 pixels need 2501 bytes per row. Rows lost or repeated where one chunk ends and
    // the next begins would show in the pixel comparison.
    for (Image& image : cases) {
        SCOPED_TRACE(testing::Message() << image.bpp() << " bits");
        Image loaded;
        ASSERT_TRUE(decodePnm(encodePnm(image), loaded)) << loaded.lastError();
        std::string why;
        EXPECT_TRUE(testutil::samePixels(image, loaded, &why)) << why;
    }
    const kit::Codec* pnm = kit::findCodec(kit::kTypePnm);
    ASSERT_NE(pnm, nullptr);
    Image image = testutil::makeColourImage(1500, 1001);
    // Room for 3,145,728 bytes, less than the 4,504,500 of the raster, so the sink must refuse at
    // some point. The codec is called directly because the test supplies its own sink.
    ShortSink full(3 << 20);
    EXPECT_FALSE(pnm->encode(image, full));
    EXPECT_STREQ(image.lastError(), "PNM: write error");
    // The stop flag is set before encoding begins. The memory sink below accepts data, so the
    // failure must come from the flag, and its message differs from that of a write error.
    image.escape() = 1;
    std::vector<uint8_t> out;
    kit::MemorySink sink(out);
    EXPECT_FALSE(pnm->encode(image, sink));
    EXPECT_STREQ(image.lastError(), "PNM: saving stopped");
}

TEST(PnmCodec, WrittenBytesAreStandard) {
    // 3x2 bilevel: top row black white black, bottom row white white black.
    Image image(3, 2, 1);
    image.setPaletteColor(0, rgb(0, 0, 0));
    image.setPaletteColor(1, rgb(255, 255, 255));
    const uint8_t top[] = {0, 1, 0}, bottom[] = {1, 1, 0};
    for (int x = 0; x < 3; ++x) image.setPixelIndex(x, 1, top[x]), image.setPixelIndex(x, 0, bottom[x]);
    // PBM stores black as 1, with the first pixel in the highest bit and each row padded to a
    // whole byte. Black white black is 101, giving 0xa0; white white black is 001, giving 0x20.
    // The top row comes first, although it is row 1 in the kit.
    EXPECT_EQ(encodePnm(image), bytesOf("P4\n3 2\n" "\xa0" "\x20"));

    Image colour(2, 1, 24);
    colour.setPixelColor(0, 0, rgb(1, 2, 3));
    colour.setPixelColor(1, 0, rgb(250, 251, 252));
    // Samples are stored red, green, blue, and rows have no padding.
    EXPECT_EQ(encodePnm(colour), bytesOf("P6\n2 1\n255\n\x01\x02\x03\xfa\xfb\xfc"));
}

// ---------------------------------------------------------------------------------------------
// Hand-made files

TEST(PnmCodec, PlainAndRawVariants) {
    // A file given as text, with the depth and the top row it must produce. The length of topRow
    // is also the expected width.
    struct Case {
        const char* name;
        std::string file;
        uint32_t bpp;
        std::vector<Rgb> topRow;
    };
    const Rgb white = rgb(255, 255, 255), black = rgb(0, 0, 0);
    // Samples are scaled to 0..255 with rounding: 7 of 15 gives 119, 1 of 3 gives 85, 32768 of
    // 65535 gives 128, and 512 of 1023 also gives 128. Samples above the maximum count as the
    // maximum, even with more digits than an integer holds. In bitmaps 1 is black, so 0x60, which
    // is 01100000, starts with white, black, black. Plain bitmap digits need no space between
    // them, and a raw raster follows a single whitespace character, which may be a carriage
    // return.
    const std::vector<Case> cases = {
        {"P1 with comments and digits run together", "P1\n# a comment\n3 # width\n1\n101", 1, {black, white, black}},
        {"P1 with spaces", "P1 3 1 0 1 1", 1, {white, black, black}},
        {"P4 with comment before width", "P4\n#c\n3 1\n\x60", 1, {white, black, black}},
        {"P2 maxval 15", "P2 3 1 15 0 15 7", 8, {rgb(0, 0, 0), rgb(255, 255, 255), rgb(119, 119, 119)}},
        {"P2 sample above maxval", "P2 2 1 100 100 250", 8, {white, white}},
        {"P2 samples far above maxval", "P2 2 1 255 3000 99999999999999999999", 8, {white, white}},
        {"P3 16 bits", "P3 2 1 65535  65535 0 32768  0 257 65535", 24, {rgb(255, 0, 128), rgb(0, 1, 255)}},
        {"P5 8 bits", "P5 2 1 255\n\x10\xf0", 8, {rgb(16, 16, 16), rgb(240, 240, 240)}},
        {"P5 16 bits", bin("P5 2 1 65535\n\xff\xff\x80\x00"), 8, {white, rgb(128, 128, 128)}},
        {"P5 maxval 3", bin("P5 2 1 3\n\x01\x03"), 8, {rgb(85, 85, 85), white}},
        {"P6 8 bits", "P6 2 1 255\r\x01\x02\x03\x04\x05\x06", 24, {rgb(1, 2, 3), rgb(4, 5, 6)}},
        {"P6 16 bits", bin("P6 1 1 1023\n\x03\xff\x00\x00\x02\x00"), 24, {rgb(255, 0, 128)}},
        {"comment in the maxval line", "P6 1 1 # colour\n255\n\x0a\x0b\x0c", 24, {rgb(10, 11, 12)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        ASSERT_TRUE(decodePnm(bytesOf(c.file), image)) << image.lastError();
        EXPECT_EQ(image.bpp(), c.bpp);
        // Fatal, because the loop below reads one pixel for each entry of topRow and the picture
        // must be at least that wide.
        ASSERT_EQ(image.width(), c.topRow.size());
        for (size_t x = 0; x < c.topRow.size(); ++x) EXPECT_EQ(at(image, int(x), 0), c.topRow[x]) << "x " << x;
    }
}

TEST(PnmCodec, RowsAreTopDown) {
    Image image;
    ASSERT_TRUE(decodePnm(bytesOf("P2 1 3 255 10 20 30"), image));
    // Reading red alone is enough, as the three channels of a grey pixel are equal.
    EXPECT_EQ(at(image, 0, 0).red, 10);
    EXPECT_EQ(at(image, 0, 2).red, 30);
    EXPECT_TRUE(image.isGrey());
}

TEST(PnmCodec, DetectAndHeader) {
    const kit::Codec& codec = kit::pnmCodec();
    // The magic counts when whitespace follows it. Without that rule, text such as "P6x" would be
    // taken for an image.
    for (const char* yes : {"P1 ", "P4\n", "P6\t", "P5\r", "P7\n"}) EXPECT_TRUE(codec.detect((const uint8_t*)yes, 3)) << yes;
    for (const char* no : {"P8 ", "P0 ", "P6x", "Q6 ", "P6#"}) EXPECT_FALSE(codec.detect((const uint8_t*)no, 3)) << no;
    // Two bytes hold the magic but not the whitespace after it, so this is too short to decide.
    EXPECT_FALSE(codec.detect((const uint8_t*)"P6", 2));

    // The first raster is 4 x 3 = 12 bytes and the second magic follows at once. The raster bytes
    // are digits, so finding the next image depends on skipping exactly 12 bytes and not on
    // reading them as text.
    const std::vector<uint8_t> two = bytesOf("P5 4 3 255\n123456789012P6 2 2 255\n123456789012");
    kit::HeaderInfo info;
    ASSERT_TRUE(codec.readHeader(two.data(), two.size(), info));
    EXPECT_EQ(info.width, 4u);
    EXPECT_EQ(info.height, 3u);
    EXPECT_EQ(info.bpp, 8u);
    // The size and depth describe the first image, while the frame count covers the whole stream.
    EXPECT_EQ(info.frames, 2);
}

// ---------------------------------------------------------------------------------------------
// Streams of several images

TEST(PnmCodec, ConcatenatedImagesAreFrames) {
    // Three images of different kinds and sizes: the first is followed by a newline, the second
    // directly by the next magic, and the last by blank lines that must not count as a frame.
    const std::string stream = std::string("P4 3 1\n\x40") + "\n" + "P5 2 1 255\n\x11\x22" + "P6 1 2 255\n\x01\x02\x03\x04\x05\x06" +
                               "\n\n";
    const std::vector<uint8_t> file = bytesOf(stream);

    Image second;
    second.selectFrame(1);
    ASSERT_TRUE(decodePnm(file, second)) << second.lastError();
    EXPECT_EQ(second.numFrames(), 3);
    EXPECT_EQ(second.currentFrame(), 1);
    EXPECT_EQ(second.width(), 2u);
    // The picture has the raw bytes 0x11 and 0x22, and with a maximum of 255 they are kept
    // unscaled.
    EXPECT_EQ(at(second, 1, 0).red, 0x22);

    Image all;
    all.selectFrame(2);
    // Selecting a frame and keeping all of them work together: the image itself shows frame 2, and
    // the list holds all three, including a frame equal to the shown one.
    all.setKeepAllFrames(true);
    ASSERT_TRUE(decodePnm(file, all)) << all.lastError();
    EXPECT_EQ(all.numFrames(), 3);
    ASSERT_EQ(all.frames().size(), 3u);
    EXPECT_EQ(all.bpp(), 24u);
    EXPECT_EQ(at(all, 0, 1), rgb(4, 5, 6));
    EXPECT_EQ(all.frames()[0]->bpp(), 1u);
    // The raster byte 0x40 is 01000000, so the middle one of the three pixels is black.
    EXPECT_EQ(at(*all.frames()[0], 1, 0), rgb(0, 0, 0));
    EXPECT_EQ(all.frames()[1]->width(), 2u);
    EXPECT_TRUE(testutil::samePixels(*all.frames()[2], all));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(all.frames()[size_t(i)]->currentFrame(), i);

    Image beyond;
    // With three frames the last index is 2, so 3 is the first one out of range.
    beyond.selectFrame(3);
    EXPECT_FALSE(decodePnm(file, beyond));
    EXPECT_STREQ(beyond.lastError(), "Decode: frame index out of range");
}

TEST(PnmCodec, IncompleteOrForeignTailIsNoFrame) {
    // The tails are a raw raster one byte short, text that is no PNM, a header cut off, and a
    // plain raster one sample short. The first image is complete, so the file must load and count
    // one frame.
    for (const std::string& tail : {std::string("P5 2 1 255\n\x11"), std::string("garbage"), std::string("P5 2"),
                                    std::string("P2 2 1 255 1")}) {
        Image image;
        ASSERT_TRUE(decodePnm(bytesOf("P2 1 1 255 7\n" + tail), image)) << image.lastError();
        EXPECT_EQ(image.numFrames(), 1) << tail;
    }
    // Plain images make frames as well.
    Image plain;
    // The plain bitmap ends after two digits that stand together, and the next image is found
    // behind the line break.
    ASSERT_TRUE(decodePnm(bytesOf("P1 2 1 01\nP3 1 1 255 1 2 3\n"), plain));
    EXPECT_EQ(plain.numFrames(), 2);
}

// ---------------------------------------------------------------------------------------------
// Files written by other programs

class PnmFromTools : public testing::Test {
protected:
    // Each test gets its own fixture object and so its own folder; files of the same name in
    // different tests do not mix.
    testutil::TempDir dir;
    // The check is non-fatal because GoogleTest allows fatal assertions in functions returning
    // void alone. After a failure the image is returned as it is, and the comparisons that follow
    // will report too.
    Image load(const std::string& name) {
        Image image;
        EXPECT_TRUE(image.load(dir.file(name))) << name << ": " << image.lastError();
        return image;
    }
};

TEST_F(PnmFromTools, NetpbmPlainAndWideSamplesMatchRaw) {
    for (const char* tool : {"pgmramp", "pamdepth", "pnmtoplainpnm", "pbmmake", "ppmpat"})
        if (!testutil::haveTool(tool)) GTEST_SKIP() << tool << " is missing";
    // A fatal assertion inside the lambda leaves the lambda and not the test, so the test asks for
    // fatal failures once the commands are done.
    auto run = [this](const std::string& command) { ASSERT_EQ(testutil::run("cd " + dir.path().string() + " && " + command), 0) << command; };
    run("pgmramp -diagonal 37 11 > grey.pgm");
    // Going from 255 to 65535 multiplies by exactly 257, so the 16-bit version must read back with
    // identical pixels.
    run("pamdepth 65535 grey.pgm > grey16.pgm");
    run("pnmtoplainpnm grey.pgm > grey-plain.pgm");
    run("pnmtoplainpnm grey16.pgm > grey16-plain.pgm");
    run("ppmpat -g2 -color=rgb:20/c0/f0,rgb:ff/10/00 33 13 > colour.ppm");
    run("pnmtoplainpnm colour.ppm > colour-plain.ppm");
    run("pamdepth 1000 colour.ppm > colour1000.ppm");
    run("pbmmake -gray 13 7 > bits.pbm");
    run("pnmtoplainpnm bits.pbm > bits-plain.pbm");
    run("pamdepth 15 grey.pgm > grey15.pgm");
    if (HasFatalFailure()) return;

    const Image grey = load("grey.pgm");
    EXPECT_EQ(grey.bpp(), 8u);
    EXPECT_TRUE(testutil::samePixels(grey, load("grey16.pgm")));
    EXPECT_TRUE(testutil::samePixels(grey, load("grey-plain.pgm")));
    EXPECT_TRUE(testutil::samePixels(grey, load("grey16-plain.pgm")));
    // With a maximum of 15 the levels are 17 apart, so rounding moves a value by up to 8: level 8
    // becomes 0. The limit of 9 leaves one more for the scaling back.
    EXPECT_LE(testutil::maxChannelDifference(grey, load("grey15.pgm")), 9);

    const Image colour = load("colour.ppm");
    EXPECT_EQ(colour.bpp(), 24u);
    EXPECT_TRUE(testutil::samePixels(colour, load("colour-plain.ppm")));
    // 1001 levels are finer than 256, so rounding costs at most about an eighth of a step; 1
    // allows for a result that falls on the other side of a whole number.
    EXPECT_LE(testutil::maxChannelDifference(colour, load("colour1000.ppm")), 1);

    const Image bits = load("bits.pbm");
    EXPECT_EQ(bits.bpp(), 1u);
    EXPECT_TRUE(testutil::samePixels(bits, load("bits-plain.pbm")));
    // The gray pattern alternates black and white.
    EXPECT_NE(at(bits, 0, 0), at(bits, 1, 0));
}

TEST_F(PnmFromTools, ImageMagickFilesMatchItsOwnReading) {
    if (!testutil::haveTool("convert")) GTEST_SKIP() << "ImageMagick convert is missing";
    const std::string src = dir.file("src.ppm");
    ASSERT_EQ(testutil::run("convert -size 41x9 plasma:fractal -seed 7 -depth 8 " + src), 0);
    // Turning compression off makes ImageMagick write the plain text variant, which must give the
    // same picture as the raw file.
    ASSERT_EQ(testutil::run("convert " + src + " -compress none " + dir.file("plain.ppm")), 0);
    ASSERT_EQ(testutil::run("convert " + src + " -colorspace Gray -compress none " + dir.file("plain.pgm")), 0);
    ASSERT_EQ(testutil::run("convert " + dir.file("plain.pgm") + " " + dir.file("raw.pgm")), 0);
    ASSERT_EQ(testutil::run("convert " + src + " -depth 16 " + dir.file("wide.ppm")), 0);
    const Image colour = load("src.ppm");
    EXPECT_TRUE(testutil::samePixels(colour, load("plain.ppm")));
    EXPECT_TRUE(testutil::samePixels(colour, load("wide.ppm")));
    EXPECT_TRUE(testutil::samePixels(load("raw.pgm"), load("plain.pgm")));

    // And ImageMagick reads what we write.
    Image written = colour;
    ASSERT_TRUE(written.save(dir.file("ours.ppm"), kit::kTypePnm)) << written.lastError();
    ASSERT_EQ(testutil::run("convert " + dir.file("ours.ppm") + " " + dir.file("back.ppm")), 0);
    EXPECT_TRUE(testutil::samePixels(colour, load("back.ppm")));
}

TEST_F(PnmFromTools, ArbitraryMapsOfEveryDepthMatchImageMagick) {
    for (const char* tool : {"convert", "pamtopam"})
        if (!testutil::haveTool(tool)) GTEST_SKIP() << tool << " is missing";
    // As in the netpbm test, a failed command ends the lambda alone, and the check after the
    // commands stops the test.
    auto run = [this](const std::string& command) {
        ASSERT_EQ(testutil::run("cd " + dir.path().string() + " && " + command), 0) << command;
    };
    run("convert -size 23x9 plasma:fractal -seed 4 -depth 8 c.ppm");
    // pamtopam rewrites the pictures as PAM, the P7 form, which states depth and channels by name
    // instead of through the magic.
    run("pamtopam < c.ppm > colour.pam");
    run("convert c.ppm -colorspace Gray g.pgm && pamtopam < g.pgm > grey.pam");
    // Opacity grows from left to right here and from top to bottom in the grey file, so an alpha
    // plane read with its axes swapped or upside down would differ from the reference.
    run("convert c.ppm -alpha set -channel A -fx 'i/w' +channel alpha.pam");
    run("convert c.ppm -colorspace Gray -alpha set -channel A -fx 'j/h' +channel -depth 16 greyalpha.pam");
    if (HasFatalFailure()) return;
    for (const char* name : {"colour.pam", "grey.pam", "alpha.pam", "greyalpha.pam"}) {
        SCOPED_TRACE(name);
        const Image image = load(name);
        EXPECT_EQ(image.type(), uint32_t(kit::kTypePnm));
        // The file name tells whether an alpha plane is expected, so a file added to the list
        // needs "alpha" in its name exactly when it has one.
        EXPECT_EQ(image.alphaPlane() != nullptr, std::string(name).find("alpha") != std::string::npos);
        EXPECT_LE(testutil::differenceFromRgba(image, testutil::imageMagickRgba(dir.file(name))), 1);
    }
}

TEST(PnmRealFiles, LoadAndAgree) {
    const std::string dir = testutil::realFilesDir();
    if (dir.empty()) GTEST_SKIP() << "real files not on this machine";
    auto load = [&dir](const std::string& name) {
        Image image;
        EXPECT_TRUE(image.load(dir + "/" + name)) << name << ": " << image.lastError();
        return image;
    };
    // Each pair holds the same picture in raw and plain form, so the two readers check each other
    // without a stored reference.
    EXPECT_TRUE(testutil::samePixels(load("hopper_8bit.pgm"), load("hopper_8bit_plain.pgm")));
    EXPECT_TRUE(testutil::samePixels(load("hopper_8bit.ppm"), load("hopper_8bit_plain.ppm")));
    EXPECT_TRUE(testutil::samePixels(load("hopper_1bit.pbm"), load("hopper_1bit_plain.pbm")));
    EXPECT_TRUE(testutil::samePixels(load("hopper_16bit.pgm"), load("hopper_16bit_plain.pgm")));
    for (const char* name : {"hopper.pnm", "hopper.ppm", "16_bit_binary.pgm", "hopper_webp_bits.ppm"}) {
        const Image image = load(name);
        EXPECT_EQ(image.type(), kit::kTypePnm) << name;
    }
    Image negative;
    EXPECT_FALSE(negative.load(dir + "/negative_size.ppm"));
    // Any message will do here; the exact texts are checked with the hand-made files below.
    EXPECT_STRNE(negative.lastError(), "");
}

// ---------------------------------------------------------------------------------------------
// Damaged input

TEST(PnmCodec, DamagedFilesGiveClearErrors) {
    struct Case {
        const char* name;
        std::string file;
        const char* error;
    };
    // The cases tell apart input that ends too early, text where a number belongs, and numbers out
    // of range. A width of 99999999999 would wrap to 1215752191 in 32 bits and pass for a real
    // size. 65536 is one above the largest maximum value allowed. The two huge sizes are valid as
    // numbers, so they get past the header and fail when the image is created.
    const Case cases[] = {
        {"comment to the end of the file", "P6\n# nothing after this", "PNM: header ends inside a comment"},
        {"comment after width", "P5 3 # and then", "PNM: header ends inside a comment"},
        {"header cut", "P6 3 2", "PNM: file is truncated"},
        {"no separator before the raster", "P6 1 1 255", "PNM: file is truncated"},
        {"letters in the header", "P6 3 x 255\n", "PNM: bad header"},
        {"zero width", "P5 0 3 255\n", "PNM: bad image size"},
        {"size beyond 32 bits", "P5 99999999999 3 255\n", "PNM: bad image size"},
        {"maxval zero", "P5 1 1 0\n\x01", "PNM: bad maximum value"},
        {"maxval too big", "P5 1 1 65536\n\x01\x01", "PNM: bad maximum value"},
        {"raw raster cut", "P6 2 2 255\n\x01\x02\x03", "PNM: file is truncated"},
        {"plain raster cut", "P3 2 1 255 1 2 3 4", "PNM: file is truncated"},
        {"letters in a plain raster", "P2 2 1 255 1 a", "PNM: bad pixel data"},
        {"digit 2 in a bitmap", "P1 2 1 1 2", "PNM: bad pixel data"},
        {"huge", "P6 100000 100000 255\n\x01", "Image::Create can't allocate memory"},
        {"huge plain", "P1 2000000000 2000000000 1", "Image::Create can't allocate memory"},
    };
    for (const Case& c : cases) {
        Image image;
        EXPECT_FALSE(decodePnm(bytesOf(c.file), image)) << c.name;
        EXPECT_STREQ(image.lastError(), c.error) << c.name;
    }
    Image empty;
    // Empty input with a null pointer is refused at the magic, like any file that does not start
    // with one.
    EXPECT_FALSE(empty.decode(nullptr, 0, kit::kTypePnm));
    EXPECT_STREQ(empty.lastError(), "PNM: not a PNM file (bad magic)");
}

TEST(PnmCodec, EveryTruncationIsHandled) {
    Image colour = testutil::makeColourImage(5, 4);
    Image grey = testutil::makeGreyImage(5, 4);
    // Each file must need its last byte, or the longest cut would still be a complete image. The
    // P3 text therefore ends in a one-digit sample: with 12 at the end, cutting a byte would leave
    // 1, which is a full sample again.
    std::vector<std::vector<uint8_t>> files = {encodePnm(colour), encodePnm(grey),
                                               bytesOf("P3 2 2 65535\n# c\n1 2 3 4 5 6 7 8 9 10 11 2"),
                                               bytesOf("P1 5 2 10101 01010")};
    for (const auto& file : files)
        for (size_t cut = 0; cut < file.size(); ++cut) {
            const std::vector<uint8_t> part(file.begin(), file.begin() + cut);
            // A new image for each cut, so the message checked below cannot be left over from an
            // earlier one.
            Image image;
            EXPECT_FALSE(decodePnm(part, image)) << "cut at " << cut;
            EXPECT_STRNE(image.lastError(), "") << "cut at " << cut;
        }
}

}  // namespace
