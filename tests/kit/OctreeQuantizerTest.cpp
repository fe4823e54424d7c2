/*
 * Checks colour reduction through an octree: pixels are scanned into leaves, the leaves are
 * counted, and a palette is built from their averages. A scan has to come first, since both the
 * count and the palette come from the leaves it fills. Small pictures with known colours give
 * exact counts and averages, while generated photos check that the limits hold. Input comes either
 * from an image or from a raw bitmap in memory, and unsuitable bitmaps must be refused without
 * adding a colour.
 */
#include "kit/ops/OctreeQuantizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "tests/TestUtil.h"

using kit::OctreeQuantizer;

namespace {

// The diagonal pattern puts all three colours in every row. The width of 7 gives 21 bytes of
// pixels a row, which a bitmap pads to 24, so padding counted as pixels could show up as an extra
// colour.
kit::Image threeColours() {
    kit::Image image(7, 5, 24);
    const kit::Rgb colours[] = {kit::rgb(255, 0, 0), kit::rgb(0, 128, 255), kit::rgb(10, 20, 30)};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) image.setPixelColor(x, y, colours[(x + y) % 3]);
    return image;
}

}  // namespace

TEST(OctreeQuantizer, CountsDistinctColoursWithoutReduction) {
    // 16777216 is 2 to the 24th, one leaf for every possible colour, and depth 8 uses all bits of
    // each channel. Nothing is merged, so the leaf count is the exact number of colours.
    OctreeQuantizer count(16777216, 8);
    ASSERT_TRUE(count.scan(threeColours()));
    EXPECT_EQ(count.colorCount(), 3u);

    kit::Image photo = testutil::makeColourImage(64, 48);
    std::set<uint32_t> distinct;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const kit::Rgb c = photo.pixelColor(x, y, false);
            // Packing the channels into one number gives the set a key that is equal only for
            // equal colours.
            distinct.insert(uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue);
        }
    OctreeQuantizer all(16777216, 8);
    ASSERT_TRUE(all.scan(photo));
    EXPECT_EQ(all.colorCount(), distinct.size());
}

TEST(OctreeQuantizer, IndexedImagesCountPaletteColoursInUse) {
    kit::Image indexed = testutil::makeIndexedImage(20, 20, 4);
    OctreeQuantizer count(16777216, 8);
    ASSERT_TRUE(count.scan(indexed));
    EXPECT_EQ(count.colorCount(), 16u);
    std::vector<uint8_t> dib(indexed.dibSize());
    // The same picture as a raw bitmap must give the same count, so the palette lookup has to work
    // on both inputs.
    indexed.writeDib(dib.data());
    OctreeQuantizer fromDib(16777216, 8);
    ASSERT_TRUE(fromDib.scanDib(dib.data(), dib.size()));
    EXPECT_EQ(fromDib.colorCount(), 16u);
}

TEST(OctreeQuantizer, SixteenColourPaletteAveragesItsPixels) {
    // Two shades per leaf at depth 4 collapse into one entry: their pixel-weighted average.
    kit::Image image(16, 4, 24);
    for (int x = 0; x < 16; ++x) {
        const uint8_t base = uint8_t(x * 16);
        // At depth 4 only the top four bits of each channel choose the leaf. Blue values such as
        // 16 and 24 share them and meet in one leaf, while each column differs from the next in
        // all three channels.
        for (int y = 0; y < 4; ++y) image.setPixelColor(x, y, kit::rgb(base, uint8_t(255 - base), base + (y == 0 ? 8 : 0)));
    }
    OctreeQuantizer q(16, 4);
    ASSERT_TRUE(q.scan(image));
    EXPECT_EQ(q.colorCount(), 16u);
    kit::Rgb palette[16] = {};
    ASSERT_EQ(q.buildPalette(palette), 16u);
    // The entries go into a set so that the check does not depend on the palette's order.
    std::set<uint32_t> entries;
    for (const kit::Rgb& c : palette) entries.insert(uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue);
    for (int x = 0; x < 16; ++x) {
        const uint32_t base = uint32_t(x * 16);
        // blue: (3 * base + (base + 8)) / 4 = base + 2
        EXPECT_TRUE(entries.count(base << 16 | (255 - base) << 8 | (base + 2))) << x;
    }

    kit::Image photo = testutil::makeColourImage(200, 150);
    OctreeQuantizer reduced(16, 8);
    ASSERT_TRUE(reduced.scan(photo));
    EXPECT_LE(reduced.colorCount(), 16u);
    EXPECT_LE(reduced.buildPalette(palette), 16u);
}

TEST(OctreeQuantizer, TwoColoursMergeLeavesByPixelWeight) {
    // 3 black pixels, 1 white: with 2 outputs and 2 leaves each leaf stays its own entry.
    kit::Image image(4, 1, 24);
    // The other three pixels are never set: the test relies on a new image starting out black.
    image.setPixelColor(3, 0, kit::rgb(255, 255, 255));
    OctreeQuantizer q(2, 8);
    ASSERT_TRUE(q.scan(image));
    kit::Rgb palette[2] = {};
    ASSERT_EQ(q.buildPalette(palette), 2u);
    EXPECT_EQ(palette[0], kit::rgb(0, 0, 0));
    EXPECT_EQ(palette[1], kit::rgb(255, 255, 255));

    // Four colours into two entries: the leaves in tree order merge pairwise, weighted by count.
    kit::Image four(10, 1, 24);
    // Red 200 has its top bit set and red 0 does not, so the tree separates the first two colours
    // from the last two at its root. That fixes which leaves are neighbours when they merge in
    // pairs.
    const kit::Rgb colours[] = {kit::rgb(0, 0, 0), kit::rgb(0, 0, 100), kit::rgb(200, 0, 0), kit::rgb(200, 0, 100)};
    const int counts[] = {1, 3, 4, 2};
    int x = 0;
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < counts[c]; ++k) four.setPixelColor(x++, 0, colours[c]);
    OctreeQuantizer merge(2, 8);
    ASSERT_TRUE(merge.scan(four));
    EXPECT_EQ(merge.colorCount(), 4u);  // the limit during building is 16 leaves
    ASSERT_EQ(merge.buildPalette(palette), 2u);
    EXPECT_EQ(palette[0], kit::rgb(0, 0, 75));    // (0*1 + 100*3) / 4
    EXPECT_EQ(palette[1], kit::rgb(200, 0, 33));  // (0*4 + 100*2) / 6 = 33.3
}

TEST(OctreeQuantizer, ReductionKeepsTheLeafCountWithinTheLimit) {
    kit::Image photo = testutil::makeColourImage(256, 256);
    for (uint32_t bits : {8u, 7u}) {
        OctreeQuantizer q(200, bits);
        ASSERT_TRUE(q.scan(photo));
        EXPECT_LE(q.colorCount(), 200u);
        // The lower bound catches a reduction that merges far more than it needs to.
        EXPECT_GT(q.colorCount(), 100u);
        kit::Rgb palette[256] = {};
        // At this limit the palette has one entry for each leaf, with no further merging as in the
        // two-colour case.
        EXPECT_EQ(q.buildPalette(palette), q.colorCount());
    }
}

TEST(OctreeQuantizer, RefusesBitmapsOfOtherDepths) {
    kit::Image image = threeColours();
    std::vector<uint8_t> dib(image.dibSize());
    image.writeDib(dib.data());
    for (uint16_t bpp : {16, 32}) {
        // Byte 14 is the low byte of the header's bit count. The high byte is already zero, so one
        // write is enough to change the depth.
        dib[14] = uint8_t(bpp);
        OctreeQuantizer q(256, 8);
        EXPECT_FALSE(q.scanDib(dib.data(), dib.size()));
        EXPECT_EQ(q.colorCount(), 0u);
    }
    dib[14] = 24;
    OctreeQuantizer truncated(256, 8);
    // With the depth back at 24 the header is valid again, and the one missing byte of pixel data
    // is the only ground for refusal.
    EXPECT_FALSE(truncated.scanDib(dib.data(), dib.size() - 1));
    EXPECT_FALSE(OctreeQuantizer(256, 8).scan(kit::Image()));
}

TEST(OctreeQuantizer, HugeLeafAveragesDoNotOverflow) {
    // 20 million white pixels: a 32-bit sum would wrap and give a dark entry.
    kit::Image white(5000, 4000, 24);
    // White is 0xff in all three channels, so the whole buffer can be filled at once. Each channel
    // then sums to 20,000,000 * 255 = 5,100,000,000, above the 32-bit limit of 4,294,967,295.
    // Wrapped, it would leave 805,032,704 and an average of 40.
    std::memset(white.bits(), 0xff, white.imageSize());
    OctreeQuantizer q(16, 8);
    ASSERT_TRUE(q.scan(white));
    kit::Rgb palette[16] = {};
    ASSERT_EQ(q.buildPalette(palette), 1u);
    EXPECT_EQ(palette[0], kit::rgb(255, 255, 255));
}
