// The image object: storage, palette, pixel access, alpha and selection planes, copies.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>

#include "kit/Image.h"
#include "tests/TestUtil.h"

namespace {

// Compared with EXPECT_STREQ, so these two texts must match the ones in kit::Image to the letter.
const char* const kBadSize = "Image::Create : width and height must be greater than zero";
const char* const kNoMemory = "Image::Create can't allocate memory";

// A 4-colour palette far apart from each other, for nearest-colour checks.
void setFourColours(kit::Image& image) {
    // Entries 0 to 3 must exist, so the caller passes an image of 4 or 8 bits; a 1-bit palette has
    // only two.
    image.setPaletteColor(0, kit::rgb(0, 0, 0));
    image.setPaletteColor(1, kit::rgb(255, 0, 0));
    image.setPaletteColor(2, kit::rgb(0, 200, 0));
    image.setPaletteColor(3, kit::rgb(40, 40, 255));
}

}  // namespace

TEST(Image, CreateRefusesEmptyAndHugeSizes) {
    struct Case {
        uint32_t width, height, bpp;
        const char* error;
    };
    // The size message covers zero and sides from 0x80000000 up, while 0x7fffffff passes that
    // check and fails on memory instead. The memory cases also need 64-bit arithmetic: 2^20 x 2^20
    // at 1 bit is 2^17 bytes a row times 2^20 rows, 2^37 bytes, which would wrap to 0 in 32 bits
    // and look affordable.
    const Case cases[] = {
        {0, 5, 24, kBadSize},
        {5, 0, 8, kBadSize},
        {0, 0, 1, kBadSize},
        {0x80000000u, 1, 8, kBadSize},
        {1, 0xffffffffu, 8, kBadSize},
        {100000, 100000, 24, kNoMemory},
        {1u << 20, 1u << 20, 1, kNoMemory},
        {0x7fffffffu, 0x7fffffffu, 24, kNoMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bpp));
        // The image starts valid and with both planes, so the zeros below prove that a refused
        // create drops the earlier content instead of leaving a mix of old pixels and new failure.
        kit::Image image(3, 3, 8);
        image.alphaCreate();
        image.selectionCreate();
        EXPECT_FALSE(image.create(c.width, c.height, c.bpp));
        EXPECT_STREQ(image.lastError(), c.error);
        EXPECT_FALSE(image.isValid());
        EXPECT_FALSE(image.hasAlpha());
        EXPECT_FALSE(image.hasSelection());
        EXPECT_EQ(image.width(), 0u);
        EXPECT_EQ(image.height(), 0u);
        EXPECT_EQ(image.dibSize(), 0u);
    }
}

TEST(Image, BitsPerPixelOutsideTheFourDepthsBecome24) {
    const std::pair<uint32_t, uint32_t> cases[] = {{1, 1}, {4, 4}, {8, 8}, {24, 24}, {0, 24},
                                                   {2, 24}, {16, 24}, {32, 24}, {48, 24}};
    for (const auto& [asked, expected] : cases) {
        kit::Image image;
        ASSERT_TRUE(image.create(3, 2, asked)) << image.lastError();
        EXPECT_EQ(image.bpp(), expected) << "asked " << asked;
        // Indexed depths have a full palette of 2, 16 or 256 entries, and 24 bits has none. The
        // header's clrUsed must carry the same count.
        EXPECT_EQ(image.numColors(), expected <= 8 ? 1u << expected : 0u);
        EXPECT_EQ(image.header().clrUsed, image.numColors());
    }
}

TEST(Image, RowsArePaddedToFourBytes) {
    struct Case {
        uint32_t width, bpp, rowBytes;
    };
    // A row is its bits rounded up to 32: 33 pixels at 1 bit need 33 bits, so 8 bytes; 5 pixels at
    // 24 bits need 15 bytes, so 16. The cases sit on both sides of such a step.
    const Case cases[] = {{1, 1, 4},  {32, 1, 4}, {33, 1, 8}, {7, 4, 4},  {8, 4, 4},   {9, 4, 8},
                          {3, 8, 4},  {4, 8, 4},  {5, 8, 8},  {1, 24, 4}, {3, 24, 12}, {5, 24, 16}};
    for (const Case& c : cases) {
        kit::Image image(c.width, 3, c.bpp);
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.rowBytes(), c.rowBytes) << c.width << "x" << c.bpp;
        EXPECT_EQ(image.imageSize(), c.rowBytes * 3);
        EXPECT_EQ(image.header().sizeImage, c.rowBytes * 3);
        // Header of 40 bytes, 4 bytes per palette entry, then the rows. For 3 pixels at 8 bits
        // that is 40 + 1024 + 12 = 1076.
        EXPECT_EQ(image.dibSize(), 40 + 4 * image.numColors() + c.rowBytes * 3);
        EXPECT_EQ(image.row(1), image.bits() + c.rowBytes);
    }
}

TEST(Image, NewIndexedImagesHaveAGreyRamp) {
    // The step is 255 divided by the last index, so the ramp ends in full white: at 4 bits 255 /
    // 15 = 17, and entry 15 is 15 * 17 = 255.
    const std::pair<uint32_t, uint32_t> cases[] = {{1, 255}, {4, 17}, {8, 1}};
    for (const auto& [bpp, step] : cases) {
        kit::Image image(2, 2, bpp);
        ASSERT_EQ(image.numColors(), 1u << bpp);
        for (uint32_t i = 0; i < image.numColors(); ++i) {
            const auto v = uint8_t(i * step);
            EXPECT_EQ(image.paletteColor(i), (kit::Rgb{v, v, v, 0})) << bpp << " bits, entry " << i;
        }
        EXPECT_TRUE(image.isGrey());
        // One coloured entry ends greyness although no pixel has been set to it: the answer comes
        // from the palette.
        image.setPaletteColor(1, kit::rgb(10, 20, 30));
        EXPECT_FALSE(image.isGrey());
        EXPECT_EQ(image.paletteColor(image.numColors()), kit::Rgb{});  // outside: zero
    }
    kit::Image colour(2, 2, 24);
    EXPECT_EQ(colour.numColors(), 0u);
    EXPECT_FALSE(colour.isGrey());
    EXPECT_EQ(colour.paletteColor(0), kit::Rgb{});
}

TEST(Image, IndicesArePackedHighBitsFirstAndRowsBottomUp) {
    // Ten pixels need two bytes. Pixel 9 is the second bit of byte 1, 0x80 >> 1 = 0x40, and pixel
    // 3 is 0x80 >> 3 = 0x10. Comparing whole bytes also requires that a new image starts zeroed.
    kit::Image one(10, 2, 1);
    one.setPixelIndex(0, 0, 1);
    one.setPixelIndex(9, 0, 1);
    one.setPixelIndex(3, 1, 1);
    EXPECT_EQ(one.row(0)[0], 0x80);
    EXPECT_EQ(one.row(0)[1], 0x40);
    EXPECT_EQ(one.row(1)[0], 0x10);
    // Writing a 0 must clear just its own bit; the neighbouring byte keeps its 0x40.
    one.setPixelIndex(0, 0, 0);
    EXPECT_EQ(one.row(0)[0], 0x00);
    EXPECT_EQ(one.row(0)[1], 0x40);

    // Two pixels share a byte, the left one in the high half. The third pixel starts byte 1, whose
    // low half stays 0, hence 0xf0. Rewriting pixel 0 must keep the 5 of its neighbour.
    kit::Image four(3, 1, 4);
    four.setPixelIndex(0, 0, 0xa);
    four.setPixelIndex(1, 0, 0x5);
    four.setPixelIndex(2, 0, 0xff);  // only the low four bits count
    EXPECT_EQ(four.row(0)[0], 0xa5);
    EXPECT_EQ(four.row(0)[1], 0xf0);
    four.setPixelIndex(0, 0, 0x3);
    EXPECT_EQ(four.row(0)[0], 0x35);

    kit::Image colour(2, 2, 24);
    colour.setPixelColor(1, 1, kit::rgb(1, 2, 3));
    // Pixel 1 starts 3 bytes into its row.
    const uint8_t* p = colour.row(1) + 3;
    EXPECT_EQ(p[0], 3);  // blue, green, red
    EXPECT_EQ(p[1], 2);
    EXPECT_EQ(p[2], 1);
}

TEST(Image, EveryIndexReadsBackAtEveryDepth) {
    for (uint32_t bpp : {1u, 4u, 8u}) {
        // Width 37 ends in the middle of a byte at 1 and at 4 bits, so the last column checks the
        // partly used byte.
        kit::Image image = testutil::makeIndexedImage(37, 5, bpp);
        const uint32_t colours = image.numColors();
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 37; ++x) {
                // Repeats the pattern that makeIndexedImage must draw, so the two change together.
                // At 4 bits the pixel (10, 4) holds (10 + 12) % 16 = 6.
                const auto expected = uint8_t((x + y * 3) % colours);
                ASSERT_EQ(image.pixelIndex(x, y), expected) << bpp << " bits at " << x << "," << y;
                kit::Rgb colour = image.paletteColor(expected);
                colour.reserved = 255;  // no alpha plane: opaque
                ASSERT_EQ(image.pixelColor(x, y), colour);
            }
    }
}

TEST(Image, ColoursGoToTheNearestPaletteEntry) {
    for (uint32_t bpp : {4u, 8u}) {
        kit::Image image(4, 1, bpp);
        // The default grey ramp would offer closer matches than the four colours, so all entries
        // are made black first.
        for (uint32_t i = 0; i < image.numColors(); ++i) image.setPaletteColor(i, kit::rgb(0, 0, 0));
        setFourColours(image);
        image.setPixelColor(0, 0, kit::rgb(250, 10, 5));
        image.setPixelColor(1, 0, kit::rgb(10, 180, 20));
        image.setPixelColor(2, 0, kit::rgb(50, 60, 230));
        // Entry 0 and every entry from 4 up are black and equally near, so expecting 0 also fixes
        // that the lowest index wins a tie.
        image.setPixelColor(3, 0, kit::rgb(12, 12, 12));
        EXPECT_EQ(image.pixelIndex(0, 0), 1);
        EXPECT_EQ(image.pixelIndex(1, 0), 2);
        EXPECT_EQ(image.pixelIndex(2, 0), 3);
        EXPECT_EQ(image.pixelIndex(3, 0), 0);
    }
    kit::Image bilevel(2, 1, 1);  // black and white
    bilevel.setPixelColor(0, 0, kit::rgb(200, 190, 210));
    bilevel.setPixelColor(1, 0, kit::rgb(60, 50, 40));
    EXPECT_EQ(bilevel.pixelIndex(0, 0), 1);
    EXPECT_EQ(bilevel.pixelIndex(1, 0), 0);
}

TEST(Image, PaletteChangedThroughItsPointerIsSeenByTheNextLookup) {
    kit::Image image(2, 1, 1);
    image.setPixelColor(0, 0, kit::rgb(255, 255, 255));  // remembered: white is entry 1
    ASSERT_EQ(image.pixelIndex(0, 0), 1);
    // Writes through this pointer bypass setPaletteColor. After the swap white is entry 0, and an
    // answer remembered from the first lookup would still give 1.
    kit::Rgb* palette = image.palette();
    palette[0] = kit::rgb(255, 255, 255);
    palette[1] = kit::rgb(0, 0, 0);
    image.setPixelColor(1, 0, kit::rgb(255, 255, 255));
    EXPECT_EQ(image.pixelIndex(1, 0), 0);
}

TEST(Image, PixelsOutsideAreIgnoredAndReadAsZero) {
    for (uint32_t bpp : {1u, 4u, 8u, 24u}) {
        kit::Image image(3, 2, bpp);
        // The copy includes row padding. At 24 bits a row has 9 bytes of pixels and 3 of padding,
        // so a stray write to x = 3 would land in the padding and show nowhere else.
        const std::vector<uint8_t> before(image.bits(), image.bits() + image.imageSize());
        // The first four points are one step past each edge; the last one catches a check that
        // does arithmetic on the coordinates before comparing them.
        const std::pair<int32_t, int32_t> outside[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {INT_MIN, INT_MAX}};
        for (const auto& [x, y] : outside) {
            image.setPixelColor(x, y, kit::rgb(255, 255, 255));
            image.setPixelIndex(x, y, 1);
            image.setAlpha(x, y, 0);
            EXPECT_EQ(image.pixelColor(x, y), kit::Rgb{});
            EXPECT_EQ(image.pixelIndex(x, y), 0);
            EXPECT_FALSE(image.isInside(x, y));
        }
        EXPECT_EQ(std::vector<uint8_t>(image.bits(), image.bits() + image.imageSize()), before) << bpp;
    }
    // An image without pixels takes the same calls without effect, and cannot be given a plane,
    // since there is no size to give it.
    kit::Image empty;
    EXPECT_EQ(empty.pixelColor(0, 0), kit::Rgb{});
    empty.setPixelColor(0, 0, kit::rgb(1, 2, 3));
    EXPECT_FALSE(empty.alphaCreate());
    EXPECT_FALSE(empty.selectionCreate());
}

TEST(Image, AlphaPlane) {
    kit::Image image(3, 2, 24);
    EXPECT_EQ(image.pixelColor(1, 1).reserved, 255);  // no plane: opaque
    EXPECT_EQ(image.alpha(1, 1), 255);
    ASSERT_TRUE(image.alphaCreate());
    // Six bytes for 3 x 2 pixels: unlike the pixel rows, the plane is not padded to four bytes.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(image.alphaPlane()[i], 255);
    image.setAlpha(2, 1, 7);
    EXPECT_EQ(image.alphaPlane()[1 * 3 + 2], 7);  // bottom row first, no padding
    // The last argument decides whether the colour's fourth value goes into the plane. With false
    // the plane keeps the 255 it was created with, which the read of (1, 0) shows.
    image.setPixelColor(0, 0, kit::rgb(9, 8, 7, 42), true);
    image.setPixelColor(1, 0, kit::rgb(9, 8, 7, 42), false);
    EXPECT_EQ(image.pixelColor(0, 0), kit::rgb(9, 8, 7, 42));
    EXPECT_EQ(image.pixelColor(1, 0), kit::rgb(9, 8, 7, 255));
    // Reading without alpha gives 0 in reserved, not 255, so colours read in the two ways do not
    // compare equal.
    EXPECT_EQ(image.pixelColor(0, 0, false).reserved, 0);
    EXPECT_TRUE(image.isTransparent());
    image.alphaDelete();
    EXPECT_FALSE(image.hasAlpha());
    EXPECT_FALSE(image.isTransparent());
}

TEST(Image, SelectionMaskAndBox) {
    kit::Image image(5, 4, 8);
    EXPECT_TRUE(image.isSelected(4, 3));  // no selection: everything
    // Without a mask the box spans the whole image. Rows count upwards, so its values are left 0,
    // top 4, right 5, bottom 0, with top and right one past the last pixel.
    image.updateSelectionBox();
    EXPECT_EQ(image.selectionBox(), (kit::Rect{0, 4, 5, 0}));

    ASSERT_TRUE(image.selectionCreate());
    EXPECT_FALSE(image.isSelected(0, 0));
    EXPECT_FALSE(image.isSelected(-1, 0));
    // Any non-zero mask byte selects, 1 as well as 255. The mask is written through a raw pointer,
    // so the box is stale until updateSelectionBox is called.
    image.selectionMask()[1 * 5 + 1] = 255;
    image.selectionMask()[2 * 5 + 3] = 1;
    EXPECT_TRUE(image.isSelected(1, 1));
    EXPECT_TRUE(image.isSelected(3, 2));
    image.updateSelectionBox();
    // Pixels (1, 1) and (3, 2) span x from 1 to 3 and y from 1 to 2, which gives left 1, top 2 + 1
    // = 3, right 3 + 1 = 4, bottom 1.
    EXPECT_EQ(image.selectionBox(), (kit::Rect{1, 3, 4, 1}));

    // A new selection starts empty, whatever was selected before, and agrees with its box.
    ASSERT_TRUE(image.selectionCreate());
    EXPECT_FALSE(image.isSelected(1, 1));
    EXPECT_EQ(image.selectionBox(), kit::Rect{});
    image.updateSelectionBox();
    EXPECT_EQ(image.selectionBox(), kit::Rect{});

    image.selectionDelete();
    EXPECT_FALSE(image.hasSelection());
    EXPECT_TRUE(image.isSelected(1, 1));
}

TEST(Image, CopiesAreDeep) {
    kit::Image original = testutil::makeIndexedImage(6, 3, 4);
    original.alphaCreate();
    original.setAlpha(1, 1, 17);
    original.selectionCreate();
    // Mask byte 4 of a plane 6 wide is the pixel (4, 0), which isSelected is asked for below.
    original.selectionMask()[4] = 1;
    original.updateSelectionBox();
    original.setTransIndex(2);
    original.setXDpi(300);
    original.setLastError("remembered");
    original.frames().push_back(std::make_unique<kit::Image>(testutil::makeColourImage(2, 2)));
    // An empty slot must stay an empty slot in the copy: it keeps its position in the list and
    // must not be dereferenced.
    original.frames().push_back(nullptr);

    kit::Image copy(original);
    // Construction and assignment are checked with the same expectations, so a field copied by one
    // and forgotten by the other is noticed.
    kit::Image assigned;
    assigned = original;
    for (const kit::Image* c : {&copy, &assigned}) {
        ASSERT_TRUE(c->isValid());
        EXPECT_NE(c->bits(), original.bits());
        EXPECT_TRUE(testutil::samePixels(*c, original));
        EXPECT_EQ(std::memcmp(c->bits(), original.bits(), original.imageSize()), 0);
        EXPECT_EQ(c->paletteColor(5), original.paletteColor(5));
        EXPECT_EQ(c->alpha(1, 1), 17);
        EXPECT_TRUE(c->isSelected(4, 0));
        EXPECT_EQ(c->selectionBox(), original.selectionBox());
        EXPECT_EQ(c->transIndex(), 2);
        EXPECT_EQ(c->xDpi(), 300);
        EXPECT_EQ(c->header().xPelsPerMeter, original.header().xPelsPerMeter);
        EXPECT_STREQ(c->lastError(), "remembered");
        ASSERT_EQ(c->frames().size(), 2u);
        ASSERT_NE(c->frames()[0], nullptr);
        EXPECT_NE(c->frames()[0].get(), original.frames()[0].get());
        EXPECT_TRUE(testutil::samePixels(*c->frames()[0], *original.frames()[0]));
        EXPECT_EQ(c->frames()[1], nullptr);
    }

    // Each part of the original is now changed. Storage still shared with a copy would let the
    // change through, including the pixels of the nested frame.
    original.setPixelIndex(0, 0, 9);
    original.setPaletteColor(5, kit::rgb(1, 1, 1));
    original.setAlpha(1, 1, 99);
    original.selectionMask()[4] = 0;
    original.frames()[0]->setPixelColor(0, 0, kit::rgb(250, 250, 250));
    for (const kit::Image* c : {&copy, &assigned}) {
        EXPECT_NE(c->pixelIndex(0, 0), 9);
        EXPECT_NE(c->paletteColor(5), kit::rgb(1, 1, 1));
        EXPECT_EQ(c->alpha(1, 1), 17);
        EXPECT_TRUE(c->isSelected(4, 0));
        EXPECT_NE(c->frames()[0]->pixelColor(0, 0, false), kit::rgb(250, 250, 250));
    }
}

TEST(Image, MoveTakesEverythingAndLeavesAnEmptyImage) {
    kit::Image source = testutil::makeColourImage(4, 3);
    source.alphaCreate();
    source.selectionCreate();
    source.frames().push_back(std::make_unique<kit::Image>(2, 2, 8));
    // Taken before the move, because source has nothing left to compare with afterwards.
    const kit::Image reference(source);
    // The same address must turn up in moved and then in target: the pixel buffer is handed over,
    // not copied.
    const uint8_t* pixels = source.bits();

    kit::Image moved(std::move(source));
    EXPECT_EQ(moved.bits(), pixels);
    EXPECT_TRUE(testutil::samePixels(moved, reference));
    EXPECT_TRUE(moved.hasAlpha());
    EXPECT_TRUE(moved.hasSelection());
    EXPECT_EQ(moved.frames().size(), 1u);
    EXPECT_FALSE(source.isValid());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(source.width(), 0u);
    EXPECT_FALSE(source.hasAlpha());
    EXPECT_TRUE(source.frames().empty());

    // The target already has a size, a depth and a two-entry palette of its own, all of which must
    // give way to the 24-bit source.
    kit::Image target(9, 9, 1);
    target = std::move(moved);
    EXPECT_EQ(target.bits(), pixels);
    EXPECT_EQ(target.bpp(), 24u);
    EXPECT_EQ(target.numColors(), 0u);
    EXPECT_FALSE(moved.isValid());  // NOLINT(bugprone-use-after-move)
}

// Showing one frame of an animation as the image itself: the source lives inside the target.
TEST(Image, AssigningOneOfItsOwnFramesIsSafe) {
    for (bool move : {false, true}) {
        kit::Image image = testutil::makeColourImage(3, 3);
        image.frames().push_back(std::make_unique<kit::Image>(testutil::makeIndexedImage(5, 2, 8)));
        image.layers().push_back(std::make_unique<kit::Image>(testutil::makeGreyImage(4, 4)));
        // A separate copy for comparison, since the assignment frees the list that owns the frame.
        // The assignment therefore has to take what it needs from the source before it releases
        // the old frames.
        const kit::Image frame(*image.frames()[0]);
        if (move)
            image = std::move(*image.frames()[0]);
        else
            image = *image.frames()[0];
        ASSERT_TRUE(image.isValid()) << move;
        EXPECT_EQ(image.width(), 5u);
        EXPECT_TRUE(testutil::samePixels(image, frame));
        // The list is replaced by that of the frame, which has no frames itself.
        EXPECT_TRUE(image.frames().empty());

        // The same through the layers list, which owns its images separately from the frames.
        kit::Image other = testutil::makeColourImage(3, 3);
        other.layers().push_back(std::make_unique<kit::Image>(testutil::makeGreyImage(4, 4)));
        const kit::Image layer(*other.layers()[0]);
        if (move)
            other = std::move(*other.layers()[0]);
        else
            other = *other.layers()[0];
        EXPECT_TRUE(testutil::samePixels(other, layer)) << move;
    }
}

TEST(Image, DestroyFreesPixelsAndKeepsTheRecord) {
    kit::Image image = testutil::makeIndexedImage(4, 4, 8);
    image.alphaCreate();
    image.setTransIndex(3);
    image.setLastError("kept");
    // Size, palette and planes go with the pixels, while the transparent index and the error text
    // stay, so a caller can still read why an image was given up.
    image.destroy();
    EXPECT_FALSE(image.isValid());
    EXPECT_FALSE(image.hasAlpha());
    EXPECT_EQ(image.width(), 0u);
    EXPECT_EQ(image.height(), 0u);
    EXPECT_EQ(image.numColors(), 0u);
    EXPECT_EQ(image.transIndex(), 3);
    EXPECT_STREQ(image.lastError(), "kept");
}

TEST(Image, ResolutionFollowsIntoTheHeader) {
    kit::Image image(2, 2, 24);
    // The header counts pixels per metre, dpi / 0.0254 rounded to nearest: 96 gives 3779.5 and so
    // 3780, 72 gives 2834.6 and so 2835.
    EXPECT_EQ(image.header().xPelsPerMeter, 3780);  // 96 dpi
    image.setXDpi(300);
    image.setYDpi(72);
    EXPECT_EQ(image.header().xPelsPerMeter, 11811);
    EXPECT_EQ(image.header().yPelsPerMeter, 2835);
    // Absurd values from a damaged file must not overflow.
    image.setXDpi(INT_MAX);
    image.setYDpi(INT_MIN);
    EXPECT_EQ(image.xDpi(), INT_MAX);
    // A metre holds about 39.37 inches, so the product leaves the int range; the header value
    // stops at the limit while xDpi keeps what was set.
    EXPECT_EQ(image.header().xPelsPerMeter, INT_MAX);
    EXPECT_EQ(image.header().yPelsPerMeter, INT_MIN);
}

TEST(Image, LastErrorIsCutToTheRecordAndMayCopyItself) {
    kit::Image image;
    const std::string longText(400, 'x');
    // The text is cut to leave room for the terminating zero. fail stores it and returns false.
    EXPECT_FALSE(image.fail(longText.c_str()));
    EXPECT_EQ(std::strlen(image.lastError()), size_t(kit::kErrorTextSize - 1));
    image.setLastError("abc");
    // The source is the record itself, and two lines on it starts one byte inside it, so the copy
    // has to cope with overlapping memory.
    image.setLastError(image.lastError());
    EXPECT_STREQ(image.lastError(), "abc");
    image.setLastError(image.lastError() + 1);
    EXPECT_STREQ(image.lastError(), "bc");
    // Null is accepted and clears the text.
    image.setLastError(nullptr);
    EXPECT_STREQ(image.lastError(), "");
}
