// Page input: PNM streams and PCX files, their failure texts, and the PPM/PBM writers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Ocr/input/pnm.h"
#include "OcrTestSupport.h"
#include "tests/TestUtil.h"

using ocrtest::DiagCapture;
using ocrtest::write_bytes;

namespace {

struct Reader : ::testing::Test {
    testutil::TempDir dir;
    pixel_map page;
    void TearDown() override {
        // The reader remembers an unfinished stream between calls, outside this fixture. Without
        // the reset, a test that ends after READ_MORE would hand its leftover images to the next
        // test.
        pnm_stream_reset();
        free(page.data);
    }
    // Reads the next image of the stream into page (freeing the previous one).
    int read(const std::string& path, int verbose = 0) {
        free(page.data);
        // Drops the freed pointer. If the read fails before it stores a new buffer, TearDown would
        // otherwise free the old one a second time.
        page = pixel_map();
        return read_pnm(path.c_str(), &page, verbose);
    }
    // Returns the raw byte, row by row from the top, without any range check; x and y must lie
    // inside the page.
    int at(int x, int y) const { return page.data[y * page.width + x]; }
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = dir.file(name);
        write_bytes(path, bytes);
        return path;
    }
};

TEST_F(Reader, TwoBinaryImagesInOneStream) {
    // The pixel bytes follow the header directly, and the second header follows the last pixel.
    // The first header is 3 + 4 + 4 = 11 bytes long, the "head=11" of the message, and 0x10 and
    // 0x20 are its min=16 and max=32.
    std::string two = "P5\n2 1\n255\n" + std::string("\x10\x20", 2) + "P5 1 2 255 " + std::string("\x30\x40", 2);
    const std::string path = file("two.pgm", two);
    DiagCapture diag;
    EXPECT_EQ(read(path, 1), READ_MORE);
    EXPECT_EQ(page.width, 2);
    EXPECT_EQ(at(1, 0), 0x20);
    EXPECT_EQ(read(path, 1), READ_LAST);
    EXPECT_EQ(page.height, 2);
    EXPECT_EQ(at(0, 1), 0x40);
    const std::string t = diag.text();
    EXPECT_NE(t.find("# PNM P5 h*w=1*2 c=255 head=11 min=16 max=32\n"), std::string::npos);
    EXPECT_NE(t.find("# PNM EOF\n"), std::string::npos);
}

TEST_F(Reader, AsciiVariantsAndComments) {
    struct Case {
        const char* name;
        std::string bytes;
        int width, height;
        std::vector<int> pixels;
    } cases[] = {
        {"max15.pgm", "P2\n# grey\n3 1\n15\n0 7 15\n", 3, 1, {0, 7, 15}},  // no scaling to the maximum
        {"bits.pbm", "P1\n# bits\n3 2\n0 1 0\n1#c\n 0 1\n", 3, 2, {255, 0, 255, 0, 255, 0}},
        {"rgb.ppm", "P3 2 1 255 255 255 255 0 0 0\n", 2, 1, {255, 0}},
        {"wide.pgm", "P2 2 1 65535 65535 4660\n", 2, 1, {255, 0x12}},  // most significant byte
        {"red.ppm", "P3 1 1 255 255 0 0\n", 1, 1, {(511 * 255 + 511) >> 10}},
    };
    // In the wide case 4660 is 0x1234, of which 0x12 is kept. In the red case the weight 511 out
    // of 1024 gives 130816 >> 10 = 127.
    for (const Case& c : cases) {
        ASSERT_GE(read(file(c.name, c.bytes)), 0) << c.name;
        ASSERT_EQ(page.width, c.width) << c.name;
        ASSERT_EQ(page.height, c.height) << c.name;
        for (size_t i = 0; i < c.pixels.size(); i++) EXPECT_EQ(page.data[i], c.pixels[i]) << c.name << " " << i;
        pnm_stream_reset();
    }
}

TEST_F(Reader, BinaryBitmapsAndColour) {
    // P4 of width 10: two bytes per row, most significant bit first, set = black.
    std::string p4 = "P4\n10 2\n" + std::string("\x80\x40\x00\xC0", 4);
    DiagCapture diag;
    // Row 0 is 0x80 0x40, so x = 0 and x = 9 are black. Row 1 is 0x00 0xC0, so x = 8 and x = 9
    // are. The ten pixels are padded to the 16 that the message reports.
    ASSERT_EQ(read(file("a.pbm", p4), 1), READ_LAST);
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_EQ(at(1, 0), 255);
    EXPECT_EQ(at(9, 0), 0);
    EXPECT_EQ(at(8, 0), 255);
    EXPECT_EQ(at(8, 1), 0);
    EXPECT_NE(diag.text().find(" PBM2PGM nx 16"), std::string::npos);
    // P6 with 16-bit samples: the high bytes give the colour; white stays 255.
    std::string p6 = "P6 2 1 65535\n" + std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\x00", 12);
    // The second pixel has only its third sample set, 0xFF00, whose high byte 255 with the weight
    // 117 gives 30346 >> 10 = 29. No reset is needed before this file, since the previous read
    // ended with READ_LAST.
    ASSERT_EQ(read(file("b.ppm", p6)), READ_LAST);
    EXPECT_EQ(at(0, 0), 255);
    EXPECT_EQ(at(1, 0), (117 * 255 + 511) >> 10);
}

TEST_F(Reader, ShortDataLeavesTheRestWhite) {
    DiagCapture diag;
    // Three of eight bytes are present. The read still counts as a success; the message tells how
    // much arrived.
    ASSERT_EQ(read(file("short.pgm", "P5 4 2 255\n" + std::string("\x01\x02\x03", 3))), READ_LAST);
    EXPECT_EQ(at(2, 0), 3);
    EXPECT_EQ(at(3, 0), 255);
    EXPECT_EQ(at(0, 1), 255);
    EXPECT_NE(diag.text().find(" ERROR reading at head+1*3\n"), std::string::npos);
    // Four of six bytes are present: one whole pixel and a single sample of the next. The
    // incomplete pixel is not used and stays white.
    ASSERT_EQ(read(file("short.ppm", "P6 2 1 255\n" + std::string("\x01\x02\x03\x04", 4))), READ_LAST);
    EXPECT_EQ(at(1, 0), 255);
    EXPECT_NE(diag.text().find(" ERROR reading at head+3*1*1\n"), std::string::npos);
}

TEST_F(Reader, FailureTexts) {
    struct Case {
        const char* name;
        std::string bytes;
        int result;
        const char* message;
    } cases[] = {
        {"bmp.pgm", "BM\x10\x00", READ_NONE, "bad magic bytes, expect 0x50 0x3[1-6] but got 0x42 0x4d"},
        {"p7.pgm", "P7 1 1 255 x", READ_NONE, "but got 0x50 0x37"},
        {"empty.pgm", "", READ_NONE, "ERROR Ocr/pnm L"},
        {"one.pgm", "P", READ_NONE, ": unexpected EOF\n"},
        {"letter.pgm", "P5 2 x 255\n", READ_FAILED, ": unexpected character\n"},
        {"comment-eof.pgm", "P5 2 2 # a comment running into the end", READ_FAILED, ": unexpected EOF\n"},
        {"header-eof.pgm", "P2 3", READ_FAILED, ": unexpected EOF\n"},
        {"overflow.pgm", "P5 99999999999 99999999999 255\n", READ_FAILED, ": Error integer overflow\n"},
        {"product.pgm", "P5 100000 100000 255\n", READ_FAILED, ": Error integer overflow\n"},
        {"huge.pgm", "P5 5000 5000 255\n", READ_FAILED, ": memory failed\n"},  // above the lowered limit
        {"bad-bit.pbm", "P1 2 1 0 x", READ_FAILED, ": unexpected char\n"},
        {"bad-grey.pgm", "P2 2 1 255 7 y", READ_FAILED, ": unexpected character\n"},
        {"short.pbm", "P4 16 2\n\x01\x02\x03", READ_FAILED, ": read\n"},
    };
    const long long limit = ocr_max_page_bytes;
    // Lowered to 16777216 bytes so that the 5000 x 5000 page, 25000000 bytes, is refused without a
    // huge allocation. The limit is global and is put back after the loop; the loop uses EXPECT,
    // not ASSERT, so a failed check cannot skip that.
    ocr_max_page_bytes = 1 << 24;
    for (const Case& c : cases) {
        DiagCapture diag;
        // READ_NONE stands for a stream without a usable magic number, READ_FAILED for an error
        // after it. A short P4 image fails, whereas short P5 and P6 data only leave white pixels.
        EXPECT_EQ(read(file(c.name, c.bytes)), c.result) << c.name;
        EXPECT_NE(diag.text().find(c.message), std::string::npos) << c.name << ": " << diag.text();
        pnm_stream_reset();
    }
    ocr_max_page_bytes = limit;
    DiagCapture diag;
    EXPECT_EQ(read(dir.file("missing.pgm")), READ_FAILED);
    EXPECT_NE(diag.text().find("\nERROR Ocr/pnm L"), std::string::npos);
    EXPECT_NE(diag.text().find(": opening file " + dir.file("missing.pgm") + "\n"), std::string::npos);
}

TEST_F(Reader, ConvertedFormatsAreNamedButNotRun) {
    DiagCapture diag;
    // Neither file is created: the ending of the name selects the converter, and its command line
    // is printed even though it is not run.
    EXPECT_EQ(read(dir.file("scan.pgm.gz"), 1), READ_FAILED);
    EXPECT_EQ(read(dir.file("photo.jpg"), 1), READ_FAILED);
    const std::string t = diag.text();
    EXPECT_NE(t.find("# popen( gzip -cd \"" + dir.file("scan.pgm.gz") + "\" )\n"), std::string::npos);
    EXPECT_NE(t.find("# popen( djpeg -gray -pnm \""), std::string::npos);
    EXPECT_NE(t.find("only PNM files supported (compiled without HAVE_POPEN)\n"), std::string::npos);
}

TEST_F(Reader, AnUnfinishedStreamIsForgottenOnReset) {
    const std::string first = file("first.pgm", "P5 1 1 255\n\x05P5 1 1 255\n\x06");
    const std::string second = file("second.pgm", "P5 1 1 255\n\x07");
    ASSERT_EQ(read(first), READ_MORE);
    pnm_stream_reset();  // the run ended early: the next run starts on its own file
    ASSERT_EQ(read(second), READ_LAST);
    // 7 is the pixel of second.pgm; a 6 would be the leftover image of first.pgm.
    EXPECT_EQ(at(0, 0), 7);
}

// Builds the 128-byte PCX header. Bytes 8 to 11 hold the last column and row, low byte first, so a
// width of 12 is stored as 11; the first column and row stay 0. bytes_per_line is stored in one
// byte and must not exceed 255.
std::string pcx_header(int bits, int planes, int width, int height, int bytes_per_line, int encoding = 1) {
    std::string h(128, '\0');
    h[0] = 10;
    h[1] = 5;
    h[2] = (char)encoding;
    h[3] = (char)bits;
    h[8] = (char)((width - 1) & 255);
    h[9] = (char)((width - 1) >> 8);
    h[10] = (char)((height - 1) & 255);
    h[11] = (char)((height - 1) >> 8);
    h[65] = (char)planes;
    h[66] = (char)bytes_per_line;
    h[68] = 1;
    return h;
}

TEST_F(Reader, PcxBitmapAndPalettedImages) {
    // 1 bit, run-length: row 0 = 0xF0 0x0F, row 1 = a run of two 0xFF bytes.
    // (Bytes of 0xC0 and above are run counts, so 0xF0 is written as a run of one.)
    std::string mono = pcx_header(1, 1, 12, 2, 2) + "\xC1\xF0\x0F\xC2\xFF";
    const std::string mono_path = file("mono.pcx", mono);
    DiagCapture diag;
    // In row 0 the set bits of 0xF0 make x = 0 to 3 light, and x = 4 to 11 are dark. The set bits
    // of 0x0F fall on x = 12 to 15, beyond the width. Light is 240 here, not 255 as in the PNM
    // reader.
    ASSERT_EQ(read_pcx(mono_path.c_str(), &page, 1), 0);
    EXPECT_EQ(page.width, 12);
    EXPECT_EQ(at(0, 0), 240);
    EXPECT_EQ(at(4, 0), 0);
    EXPECT_EQ(at(3, 0), 240);
    EXPECT_EQ(at(11, 0), 0);
    EXPECT_EQ(at(5, 1), 240);
    EXPECT_NE(diag.text().find("# PCX version=5 bits=1 x=12 y=2 HRes=0 VRes=0\n# NPlanes=1 BytesPerLine=2 Palette=1=color/bw"),
              std::string::npos);
    // read_pcx is called directly here, without read(), so the old buffer has to be released by
    // hand.
    free(page.data);
    page = pixel_map();
    // 8 bits with a palette at the end: index 1 is white, index 2 black.
    std::string palette(768, '\0');
    palette[3] = palette[4] = palette[5] = (char)255;
    std::string paletted = pcx_header(8, 1, 3, 1, 4) + std::string("\x01\x02\xC2\x01", 4) + "\x0C" + palette;
    const std::string pal_path = file("pal.pcx", paletted);
    // The row decodes to the indices 1, 2, 1, 1. The fourth only fills the line up to its 4 bytes
    // and is not part of the 3 pixels.
    ASSERT_EQ(read_pcx(pal_path.c_str(), &page, 0), 0);
    EXPECT_EQ(at(0, 0), 255);
    EXPECT_EQ(at(1, 0), 0);
    EXPECT_EQ(at(2, 0), 255);
}

TEST_F(Reader, PcxFailures) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"short.pcx", "\x0a\x05", "ERROR Ocr/pcx L"},
        {"sign.pcx", std::string(128, '\x0b'), ": no ZSoft sign\n"},
        {"coding.pcx", pcx_header(1, 1, 8, 1, 1, 2), ": unknown coding\n"},
        {"bits.pcx", pcx_header(4, 1, 8, 1, 1), ": only 1 or 8 bits supported\n"},
        {"palette.pcx", pcx_header(8, 1, 8, 1, 8) + "\x01", ": read palette\n"},
        {"size.pcx", pcx_header(1, 1, 1, 1, 1).replace(4, 1, "\x05"), ": bad image size\n"},  // xmin > xmax
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so that a message from an earlier case cannot satisfy
        // this one.
        DiagCapture diag;
        const std::string path = file(c.name, c.bytes);
        EXPECT_EQ(read_pcx(path.c_str(), &page, 0), READ_FAILED) << c.name;
        EXPECT_NE(diag.text().find(c.message), std::string::npos) << c.name << ": " << diag.text();
    }
    // Truncated pixel data: the rows read so far are kept.
    DiagCapture diag;
    const std::string cut = file("cut.pcx", pcx_header(1, 1, 8, 3, 1) + std::string(1, '\0'));
    // The single zero byte fills row 0 with dark pixels. Row 1 has no data and reads 255, which
    // differs from the 240 of a decoded light pixel.
    ASSERT_EQ(read_pcx(cut.c_str(), &page, 0), 0);
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_EQ(at(0, 1), 255);
    EXPECT_NE(diag.text().find("\nread error x=0 y=1\n"), std::string::npos);
}

TEST_F(Reader, WritersRoundTrip) {
    ocrtest::Page p({"#..#", ".##."});
    p.pixels[1] = 0xF0 | 2;  // a debug mark tints the pixel
    const std::string ppm = dir.file("dbg");
    // write_ppm appends ".ppm" to the name it is given, while write_pbm below uses its name
    // unchanged.
    ASSERT_EQ(write_ppm(ppm.c_str(), &p.map), 0);
    const std::string bytes = ocrtest::read_text_file(ppm + ".ppm");
    ASSERT_EQ(bytes.substr(0, 11), "P6\n4 2\n255\n");
    // The header takes 11 bytes and the 4 x 2 pixels take 3 bytes each, so pixel 0 starts at 11
    // and pixel 1 at 14.
    ASSERT_EQ(bytes.size(), 11u + 24);
    EXPECT_EQ((unsigned char)bytes[11], (0 >> 1) & 0x78);
    // A bright pixel with mark 2 (red tint): green and blue lose the tint, red stays full.
    EXPECT_EQ((unsigned char)bytes[14], 251);
    EXPECT_EQ((unsigned char)bytes[15], 219);
    EXPECT_EQ((unsigned char)bytes[16], 219);
    EXPECT_EQ(write_ppm("a|b", &p.map), -1);
    const std::string pbm = dir.file("p.pbm");
    ASSERT_EQ(write_pbm(pbm.c_str(), &p.map), 0);
    // Dark pixels become set bits from the left: "#..#" is 1001, or 0x90, and ".##." is 0x60. The
    // marked pixel 0xF2 counts as light and comes back as 255, since a bitmap keeps neither grey
    // values nor marks.
    EXPECT_EQ(ocrtest::read_text_file(pbm), std::string("P4\n4 2\n\x90\x60", 9));
    ASSERT_EQ(read(pbm), READ_LAST);
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_EQ(at(1, 0), 255);
    DiagCapture diag;
    EXPECT_EQ(write_ppm("/nonexistent-dir/x.ppm", &page), READ_FAILED);
    EXPECT_NE(diag.text().find(": open\n"), std::string::npos);
}

}  // namespace
