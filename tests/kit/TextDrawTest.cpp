// Text drawing: placement by alignment, the background box with its opacity and corners,
// smoothing, several lines, and the catalogue's text argument.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kit/catalogue/Catalogue.h"
#include "kit/ops/text/TextDraw.h"
#include "tests/kit/ColourTestImages.h"

using kit::Image;
using kit::rgb;

namespace {

// A single paper colour lets inked() take every pixel that differs from it as drawn.
Image white(uint32_t w, uint32_t h) {
    return colourtest::paint(w, h, [](uint32_t, uint32_t) { return rgb(255, 255, 255); });
}

// The defaults go in first and the fields these tests depend on are set over them; the other way
// round they could be overwritten. With opaque at 0 there is no box, so just the glyphs leave ink.
kit::TextInfo plain(const char* text, int32_t align) {
    kit::TextInfo info;
    kit::textInfoDefaults(info);
    kit::setText(info.text, text);
    info.font.height = -20;
    info.textColor = 0;  // black
    info.align = align;
    info.opaque = 0;
    return info;
}

// Columns and rows (top-down) of the pixels that are not white.
struct Inked {
    // Starts inside out, so the first inked pixel sets all four sides. If nothing was drawn, right
    // stays below left, which the box test checks for.
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};
Inked inked(const Image& image) {
    Inked box;
    // Here y runs from the top while pixelColor counts rows from the bottom, hence the flip: in a
    // picture 60 high, y 10 is row 49.
    for (int y = 0; y < int(image.height()); ++y)
        for (int x = 0; x < int(image.width()); ++x)
            if (image.pixelColor(x, int(image.height()) - 1 - y, false) != rgb(255, 255, 255)) {
                box.left = std::min(box.left, x), box.right = std::max(box.right, x);
                box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
            }
    return box;
}

TEST(DrawText, AlignmentPlacesTheBlock) {
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(kit::measureText(plain("Ravlo", kit::kAlignLeft), width, height));
    // The last case relies on this: with a width above 30, centring at 10 puts the left edge at 10
    // - 15 or less, below 0, and the block must be moved to 0.
    ASSERT_GT(width, 30u);
    const struct {
        int32_t align, x;
        int expectedLeft;  // the block's left edge
    } cases[] = {{kit::kAlignLeft, 50, 50},
                 {kit::kAlignCentre, 100, 100 - int(width) / 2},
                 {kit::kAlignRight, 150, 150 - int(width)},
                 {kit::kAlignCentre, 10, 0}};  // would start left of 0
    for (const auto& c : cases) {
        Image image = white(200, 60);
        ASSERT_TRUE(kit::drawText(image, c.x, 10, plain("Ravlo", c.align))) << image.lastError();
        const Inked box = inked(image);
        // Up to 4 pixels of slack, as a glyph may begin a little inside its block.
        EXPECT_GE(box.left, c.expectedLeft) << c.align << " at " << c.x;
        EXPECT_LE(box.left, c.expectedLeft + 4) << c.align << " at " << c.x;
        EXPECT_LE(box.right, c.expectedLeft + int(width)) << c.align;
        EXPECT_GE(box.top, 10);
        EXPECT_LT(box.bottom, 10 + int(height));
    }
}

TEST(DrawText, BackgroundBoxOpacityAndCorners) {
    const struct {
        float opacity;
        uint8_t round;
        kit::Rgb middle;  // a box pixel with no glyph on it (the text is blank)
        // Opacity 0 and 1 both give the full box colour here. At 0.5 it is halfway to white,
        // rounded down: (255 + 0) / 2 = 127 and (255 + 200) / 2 = 227.
        bool cornerPainted;
    } cases[] = {{0.0f, 0, rgb(0, 0, 200), true},
                 {1.0f, 0, rgb(0, 0, 200), true},
                 {0.5f, 0, rgb(127, 127, 227), true},
                 {0.0f, 50, rgb(0, 0, 200), false}};
    for (const auto& c : cases) {
        Image image = white(200, 80);
        kit::TextInfo info = plain("          ", kit::kAlignLeft);
        info.opaque = 1;
        info.backgroundColor = 0xC80000;  // blue 200
        info.opacity = c.opacity;
        info.roundRadius = c.round;
        ASSERT_TRUE(kit::drawText(image, 20, 20, info));
        const Inked box = inked(image);
        // Ends the test if no box was drawn, before a middle is worked out from the starting
        // values.
        ASSERT_GE(box.right, box.left) << c.opacity;
        const kit::Rgb middle = image.pixelColor((box.left + box.right) / 2, 79 - (box.top + box.bottom) / 2, false);
        EXPECT_EQ(middle, c.middle) << c.opacity;
        EXPECT_EQ(box.left, 20);
        EXPECT_EQ(box.top, 20);
        // Rounding takes away the corner pixel, yet the straight sides still reach column 20 and
        // row 20, so the two checks above hold for the rounded box too.
        EXPECT_EQ(image.pixelColor(20, 79 - 20, false) != rgb(255, 255, 255), c.cornerPainted) << int(c.round);
    }
}

TEST(DrawText, SmoothingMixesEdgesAndLinesStack) {
    for (bool smooth : {false, true}) {
        Image image = white(200, 60);
        kit::TextInfo info = plain("Ravlo", kit::kAlignLeft);
        info.smooth = smooth;
        ASSERT_TRUE(kit::drawText(image, 5, 5, info));
        // Black on white keeps the three channels equal, so red alone shows the levels: exactly 0
        // and 255 without smoothing, many between with it.
        std::set<int> levels;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x) levels.insert(image.pixelColor(x, y, false).red);
        if (smooth) EXPECT_GT(levels.size(), 10u);
        else EXPECT_EQ(levels, (std::set<int>{0, 255}));
    }
    uint32_t w1, h1, w2, h2;
    ASSERT_TRUE(kit::measureText(plain("Ravlo", 0), w1, h1));
    kit::TextInfo two = plain("Ravlo", 0);
    const char16_t lines[] = u"Ravlo\nRavlo Ravlo";
    // std::end lies past the literal's closing zero, so the terminator is copied too.
    std::copy(std::begin(lines), std::end(lines), two.text);
    ASSERT_TRUE(kit::measureText(two, w2, h2));
    EXPECT_EQ(h2, 2 * h1);
    EXPECT_GT(w2, w1);
}

TEST(DrawText, CatalogueTextTakesTheRestWithCommas) {
    const kit::Operation* op = nullptr;
    kit::OpArgs args;
    std::string error;
    // Ten values come before the text, so it is argument 10 counted from 0, and the comma inside
    // it must not split it.
    ASSERT_TRUE(kit::parseOperation("text=5,6,20,000000,0,1,0,000000,0,0,Hello, world", op, args, error)) << error;
    EXPECT_EQ(args.text(10), "Hello, world");
    Image image = white(200, 60);
    kit::OpIo io{image};
    ASSERT_TRUE(kit::runOperation(*op, io, args)) << image.lastError();
    EXPECT_EQ(inked(image).top >= 6, true);
    // The same args object is filled again with two values, so the earlier text has to be gone.
    ASSERT_TRUE(kit::parseOperation("text=5,6", op, args, error));
    EXPECT_EQ(args.text(10), "");
    // Even an empty text turns a 4-bit picture into 24 bits.
    Image indexed = Image(50, 20, 4);
    kit::OpIo io2{indexed};
    ASSERT_TRUE(kit::runOperation(*op, io2, args));
    EXPECT_EQ(indexed.bpp(), 24u);
}

}  // namespace
