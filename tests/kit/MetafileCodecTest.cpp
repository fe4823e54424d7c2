// The metafile readers: EMF by our own renderer, WMF through libwmf. Files of another writer
// (pstoedit) and files built record by record here are checked at chosen pixels; cut and
// hostile files load as far as they read or are refused, and saving is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "kit/Image.h"
#include "kit/codecs/Formats.h"
#include "tests/TestUtil.h"

namespace {

using kit::Image;
using kit::Rgb;

Rgb pixelAt(const Image& image, uint32_t x, uint32_t yFromTop) {
    const uint8_t* p = image.row(image.height() - 1 - yFromTop) + size_t(x) * 3;
    return kit::rgb(p[2], p[1], p[0]);
}

std::string show(Rgb c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// An EMF of a picture `width` x `height` pixels at 96 dpi, built record by record.
class EmfBuilder {
public:
    EmfBuilder(uint32_t width, uint32_t height) : width_(width), height_(height) {}
    // A record of 32-bit words.
    EmfBuilder& record(uint32_t type, std::initializer_list<int32_t> words) {
        std::vector<uint8_t> body;
        for (int32_t w : words) put32(body, uint32_t(w));
        return raw(type, body);
    }
    EmfBuilder& raw(uint32_t type, const std::vector<uint8_t>& body) {
        put32(records_, type);
        put32(records_, uint32_t(8 + body.size()));
        records_.insert(records_.end(), body.begin(), body.end());
        ++count_;
        return *this;
    }
    EmfBuilder& floats(uint32_t type, std::initializer_list<float> values, std::initializer_list<int32_t> tail = {}) {
        std::vector<uint8_t> body;
        for (float f : values) {
            uint32_t u;
            std::memcpy(&u, &f, 4);
            put32(body, u);
        }
        for (int32_t w : tail) put32(body, uint32_t(w));
        return raw(type, body);
    }
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out;
        // A reference device of 96 dpi: 960 pixels in 254 mm.
        const int32_t frameW = int32_t(width_ * 2540.0 / 96 + 0.5), frameH = int32_t(height_ * 2540.0 / 96 + 0.5);
        put32(out, 1);
        put32(out, 88);
        for (int32_t v : {0, 0, int32_t(width_) - 1, int32_t(height_) - 1, 0, 0, frameW, frameH}) put32(out, uint32_t(v));
        put32(out, 0x464D4520);
        put32(out, 0x10000);
        put32(out, uint32_t(88 + records_.size() + 20));
        put32(out, count_ + 2);
        put16(out, 16);  // handles
        put16(out, 0);
        for (int32_t v : {0, 0, 0, 960, 960, 254, 254}) put32(out, uint32_t(v));
        out.insert(out.end(), records_.begin(), records_.end());
        for (int32_t v : {14, 20, 0, 16, 20}) put32(out, uint32_t(v));
        return out;
    }

private:
    uint32_t width_, height_;
    std::vector<uint8_t> records_;
    uint32_t count_ = 0;
};

constexpr uint32_t kNullPen = 0x80000008;
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// Selects a new solid brush of the colour into the given handle and the stock null pen.
EmfBuilder& solidBrush(EmfBuilder& emf, int32_t handle, uint32_t colour) {
    return emf.record(39, {handle, 0, int32_t(colour), 0}).record(37, {handle}).record(37, {int32_t(kNullPen)});
}

// A 2 x 2 DIB of 24 bits: red, green over blue, white (stored bottom row first).
std::vector<uint8_t> stretchDibBody(int32_t x, int32_t y, int32_t w, int32_t h) {
    std::vector<uint8_t> body;
    const int32_t offBmi = 80, cbBmi = 40, offBits = 120, cbBits = 16;
    for (int32_t v : {0, 0, 0, 0, x, y, 0, 0, 2, 2, offBmi, cbBmi, offBits, cbBits, 0, 0x00CC0020, w, h})
        put32(body, uint32_t(v));
    for (int32_t v : {40, 2, 2}) put32(body, uint32_t(v));
    put16(body, 1);
    put16(body, 24);
    for (int i = 0; i < 6; ++i) put32(body, 0);
    const uint8_t bits[16] = {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};  // BGR, padded
    body.insert(body.end(), bits, bits + 16);
    return body;
}

struct Probe {
    uint32_t x, y;
    Rgb colour;
};

const Rgb kWhite = kit::rgb(255, 255, 255);
const Rgb kRedPx = kit::rgb(255, 0, 0), kGreenPx = kit::rgb(0, 255, 0), kBluePx = kit::rgb(0, 0, 255);

}  // namespace

TEST(EmfCodec, DrawsTheCommonRecords) {
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<Probe> probes;
    } cases[] = {
        {"rectangle and ellipse on white",
         [] {
             EmfBuilder e(100, 50);
             solidBrush(e, 1, kRed).record(43, {10, 10, 30, 30});
             solidBrush(e, 2, kBlue).record(42, {50, 10, 90, 40});
             return e.bytes();
         }(),
         {{20, 20, kRedPx}, {70, 25, kBluePx}, {51, 11, kWhite}, {5, 5, kWhite}, {99, 49, kWhite}}},
        {"16-bit polygon, even-odd and winding",
         [] {
             EmfBuilder e(60, 60);
             solidBrush(e, 1, kGreen);
             // Two nested squares as one polygon set: even-odd leaves the inner one white.
             std::vector<uint8_t> body;
             for (int v : {0, 0, 0, 0}) put32(body, uint32_t(v));
             put32(body, 2);
             put32(body, 8);
             put32(body, 4);
             put32(body, 4);
             for (int v : {5, 5, 55, 5, 55, 55, 5, 55, 20, 20, 40, 20, 40, 40, 20, 40}) put16(body, uint16_t(v));
             e.raw(91, body);
             return e.bytes();
         }(),
         {{10, 10, kGreenPx}, {30, 30, kWhite}, {58, 58, kWhite}}},
        {"anisotropic mapping and world transform",
         [] {
             EmfBuilder e(100, 50);
             e.record(17, {8}).record(9, {10, 10}).record(11, {100, 50});  // a logical unit is 10 x 5 pixels
             solidBrush(e, 1, kRed).record(43, {1, 1, 3, 3});             // pixels 10..30 x 5..15
             e.floats(35, {1, 0, 0, 1, 5, 5});                             // then moved by 5 units
             solidBrush(e, 2, kBlue).record(43, {0, 0, 2, 2});             // pixels 50..70 x 25..35
             return e.bytes();
         }(),
         {{20, 10, kRedPx}, {60, 30, kBluePx}, {40, 20, kWhite}}},
        {"clip rectangle undone by restoring the saved state",
         [] {
             EmfBuilder e(100, 50);
             solidBrush(e, 1, kRed);
             e.record(33, {}).record(30, {0, 0, 50, 50}).record(43, {0, 0, 100, 25}).record(34, {-1});
             e.record(43, {0, 30, 100, 50});
             return e.bytes();
         }(),
         {{25, 10, kRedPx}, {75, 10, kWhite}, {75, 40, kRedPx}}},
        {"path filled and stroked",
         [] {
             EmfBuilder e(60, 60);
             e.record(38, {3, 0, 1, 0, int32_t(kBlue)}).record(37, {3});
             e.record(39, {1, 0, int32_t(kGreen), 0}).record(37, {1});
             e.record(59, {}).record(27, {10, 10}).record(54, {50, 10}).record(54, {50, 50}).record(61, {});
             e.record(60, {}).record(63, {0, 0, 0, 0});
             return e.bytes();
         }(),
         {{40, 20, kGreenPx}, {20, 40, kWhite}, {30, 10, kBluePx}}},
        {"dashed and dotted pens",
         [] {
             EmfBuilder e(100, 40);
             // One-pixel dashes: 18 drawn, 6 skipped; a wider pen of this record draws solid.
             e.record(38, {3, 1, 1, 0, int32_t(kBlue)}).record(37, {3}).record(27, {0, 10}).record(54, {100, 10});
             e.record(38, {4, 2, 4, 0, int32_t(kRed)}).record(37, {4}).record(27, {0, 30}).record(54, {100, 30});
             return e.bytes();
         }(),
         {{5, 10, kBluePx}, {20, 10, kWhite}, {30, 10, kBluePx}, {45, 10, kWhite},
          {2, 30, kRedPx}, {7, 30, kRedPx}, {50, 30, kRedPx}}},
        {"stretched DIB",
         [] {
             EmfBuilder e(40, 40);
             e.raw(81, stretchDibBody(0, 0, 40, 40));
             return e.bytes();
         }(),
         {{5, 5, kRedPx}, {35, 5, kGreenPx}, {5, 35, kBluePx}, {35, 35, kWhite}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        ASSERT_TRUE(image.decode(c.file.data(), c.file.size(), kit::kTypeUnknown)) << image.lastError();
        EXPECT_EQ(image.type(), uint32_t(kit::kTypeWmf));
        EXPECT_TRUE(image.loadWarning().empty()) << image.loadWarning();
        for (const Probe& p : c.probes)
            EXPECT_EQ(show(pixelAt(image, p.x, p.y)), show(p.colour)) << "at " << p.x << "," << p.y;
    }
}

TEST(EmfCodec, ReadsWhatPstoeditWrites) {
    if (!testutil::haveTool("pstoedit")) GTEST_SKIP() << "pstoedit is missing";
    testutil::TempDir dir;
    // 4 x 2 inches: a red box, a blue ring, a black word.
    const std::string ps =
        "%!PS\n<< /PageSize [288 144] >> setpagedevice\n"
        "1 0 0 setrgbcolor 20 20 moveto 100 20 lineto 100 80 lineto 20 80 lineto closepath fill\n"
        "0 0 1 setrgbcolor 6 setlinewidth newpath 200 72 40 0 360 arc stroke\n"
        "0 0 0 setrgbcolor /Helvetica findfont 28 scalefont setfont 20 100 moveto (Metafile) show\nshowpage\n";
    testutil::writeFile(dir.file("in.ps"), std::vector<uint8_t>(ps.begin(), ps.end()));
    ASSERT_EQ(testutil::run("pstoedit -q -f emf " + dir.file("in.ps") + " " + dir.file("out.emf") + " 2>/dev/null"), 0);
    // pstoedit's library writes the bounds and frame in logical units, which miss the drawing;
    // the picture is then what the records draw.
    Image image;
    ASSERT_TRUE(image.load(dir.file("out.emf"))) << image.lastError();
    EXPECT_LT(image.width(), 1000u);
    // The red box is 80 pt wide and gives the scale; the ring (radius 40 pt) is centred 180 pt
    // right of the box's left edge and 8 pt below its top, its inside white; the text is dark.
    uint32_t redLeft = image.width(), redRight = 0, redTop = image.height(), dark = 0;
    for (uint32_t y = 0; y < image.height(); ++y)
        for (uint32_t x = 0; x < image.width(); ++x) {
            const Rgb c = pixelAt(image, x, y);
            if (c.red > 200 && c.green < 60 && c.blue < 60) {
                redLeft = std::min(redLeft, x);
                redRight = std::max(redRight, x);
                redTop = std::min(redTop, y);
            }
            if (c.red < 80 && c.green < 80 && c.blue < 80) ++dark;
        }
    ASSERT_LT(redLeft, redRight) << "no red box";
    EXPECT_GT(dark, 50u) << "no text";
    const double scale = (redRight - redLeft + 1) / 80.0;
    const double centreX = redLeft + 180 * scale, centreY = redTop + 8 * scale;
    ASSERT_LT(centreX, double(image.width()));
    EXPECT_EQ(show(pixelAt(image, uint32_t(centreX), uint32_t(centreY))), show(kWhite));
    bool ringFound = false;
    for (int dx = -5; dx <= 5; ++dx) {
        const Rgb c = pixelAt(image, uint32_t(centreX - 40 * scale + dx), uint32_t(centreY));
        ringFound = ringFound || (c.blue > 200 && c.red < 60);
    }
    EXPECT_TRUE(ringFound);
}

TEST(EmfCodec, TurnedTextFromPstoeditStandsUp) {
    if (!testutil::haveTool("pstoedit")) GTEST_SKIP() << "pstoedit is missing";
    testutil::TempDir dir;
    // A word turned a quarter anticlockwise: its font carries the turn as its escapement.
    const std::string ps =
        "%!PS\n<< /PageSize [144 288] >> setpagedevice\n"
        "0 0 0 setrgbcolor /Helvetica findfont 24 scalefont setfont 80 20 moveto 90 rotate (Vertical) show\nshowpage\n";
    testutil::writeFile(dir.file("in.ps"), std::vector<uint8_t>(ps.begin(), ps.end()));
    ASSERT_EQ(testutil::run("pstoedit -q -f emf " + dir.file("in.ps") + " " + dir.file("out.emf") + " 2>/dev/null"), 0);
    Image image;
    ASSERT_TRUE(image.load(dir.file("out.emf"))) << image.lastError();
    uint32_t left = image.width(), right = 0, top = image.height(), bottom = 0;
    for (uint32_t y = 0; y < image.height(); ++y)
        for (uint32_t x = 0; x < image.width(); ++x)
            if (pixelAt(image, x, y).green < 100) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_LT(left, right) << "no text";
    EXPECT_GT(bottom - top, 3 * (right - left)) << "the word lies flat";
}

TEST(EmfCodec, DamagedFilesLoadAsFarAsTheyRead) {
    EmfBuilder e(100, 50);
    solidBrush(e, 1, kRed).record(43, {10, 10, 30, 30});
    solidBrush(e, 2, kBlue).record(43, {60, 10, 90, 40});
    const std::vector<uint8_t> good = e.bytes();
    // Cut before the blue rectangle: the red one stays, with a warning.
    std::vector<uint8_t> cut(good.begin(), good.end() - 20 - 24 - 12);
    Image image;
    ASSERT_TRUE(image.decode(cut.data(), cut.size(), kit::kTypeUnknown)) << image.lastError();
    EXPECT_NE(image.loadWarning().find("EMF: file is truncated"), std::string::npos);
    EXPECT_EQ(show(pixelAt(image, 20, 20)), show(kRedPx));
    EXPECT_EQ(show(pixelAt(image, 75, 25)), show(kWhite));

    // Every cut, and every record whose fields lie, ends without a crash.
    for (size_t n = 0; n < good.size(); n += 3) {
        Image part;
        part.decode(good.data(), n, kit::kTypeUnknown);
    }
    std::vector<std::pair<std::vector<uint8_t>, uint32_t>> hostile;  // the file and its width
    for (uint32_t type : {3u, 8u, 81u, 84u, 91u, 82u, 94u, 71u, 75u}) {
        EmfBuilder h(50, 50);
        h.record(type, {0, 0, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, -1, 1 << 30, 12, 8, 4});
        hostile.emplace_back(h.bytes(), 50);
    }
    std::vector<uint8_t> zeroLength = good;
    zeroLength[88 + 4] = 0;  // the first record's size
    hostile.emplace_back(zeroLength, 100);
    for (const auto& [bytes, width] : hostile) {
        Image h;
        if (h.decode(bytes.data(), bytes.size(), kit::kTypeUnknown)) EXPECT_EQ(h.width(), width);
    }
    // A frame of a kilometre is refused, not allocated.
    std::vector<uint8_t> huge = good;
    huge[32] = 0xFF;
    huge[33] = 0xFF;
    huge[34] = 0xFF;
    huge[35] = 0x0F;
    Image refused;
    EXPECT_FALSE(refused.decode(huge.data(), huge.size(), kit::kTypeWmf));
}

TEST(MetafileCodecs, SavingIsRefused) {
    Image image = testutil::makeColourImage(8, 8);
    std::vector<uint8_t> out;
    EXPECT_FALSE(image.encode(out, kit::kTypeWmf));
    EXPECT_STREQ(image.lastError(), "Save WMF not supported");
    EXPECT_TRUE(out.empty());
}

namespace {

// A WMF of a left half in red, right half white; placeable with a box of 1000 x 500 units at
// 1000 units an inch, or plain with its window.
std::vector<uint8_t> wmfFile(bool placeable) {
    std::vector<uint8_t> records;
    auto record = [&](uint16_t function, std::initializer_list<uint16_t> params) {
        put32(records, uint32_t(3 + params.size()));
        put16(records, function);
        for (uint16_t p : params) put16(records, p);
    };
    record(0x020B, {0, 0});                             // window origin
    record(0x020C, {500, 1000});                        // window extent (y, x)
    record(0x02FC, {0, 0x00FF, 0x0000, 0});             // solid red brush
    record(0x012D, {0});
    record(0x02FA, {5, 0, 0, 0, 0});                    // null pen
    record(0x012D, {1});
    record(0x041B, {500, 500, 0, 0});                   // rectangle: bottom, right, top, left
    record(0x0000, {});
    std::vector<uint8_t> out;
    if (placeable) {
        std::vector<uint16_t> words = {0xCDD7, 0x9AC6, 0, 0, 0, 1000, 500, 1000, 0, 0};
        uint16_t sum = 0;
        for (uint16_t w : words) sum ^= w;
        for (uint16_t w : words) put16(out, w);
        put16(out, sum);
    }
    put16(out, 1);
    put16(out, 9);
    put16(out, 0x300);
    put32(out, uint32_t(9 + records.size() / 2));
    put16(out, 2);
    put32(out, 8);
    put16(out, 0);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

}  // namespace

TEST(WmfCodec, DrawsPlaceableFilesAtTheirSizeAndOthersAtTheirExtent) {
    const std::vector<uint8_t> placeable = wmfFile(true);
    Image image;
    ASSERT_TRUE(image.decode(placeable.data(), placeable.size(), kit::kTypeWmf)) << image.lastError();
    EXPECT_EQ(image.width(), 96u);
    EXPECT_EQ(image.height(), 48u);
    EXPECT_EQ(show(pixelAt(image, 20, 24)), show(kRedPx));
    EXPECT_EQ(show(pixelAt(image, 76, 24)), show(kWhite));

    const std::vector<uint8_t> plain = wmfFile(false);
    Image drawn;
    ASSERT_TRUE(drawn.decode(plain.data(), plain.size(), kit::kTypeUnknown)) << drawn.lastError();
    EXPECT_EQ(drawn.type(), uint32_t(kit::kTypeWmf));
    ASSERT_GT(drawn.width(), 1u);
    EXPECT_EQ(show(pixelAt(drawn, drawn.width() / 4, drawn.height() / 2)), show(kRedPx));

    for (size_t n = 0; n < placeable.size(); n += 5) {
        Image part;
        part.decode(placeable.data(), n, kit::kTypeWmf);
    }
}
