// The image dump: byte layout, round trips, and refusal of damaged dumps.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "kit/ImageDump.h"
#include "tests/TestUtil.h"

namespace {

constexpr size_t kRecord = 40;  // the information record follows the bitmap header
// Where the bitmap starts: 40 bytes of header plus a record of 444 bytes. The flags and planes
// follow the bitmap, so their offsets depend on its size.
constexpr size_t kDib = 484;

// Sizes the buffer with imageDumpSize and expects the writer to fill it exactly, so each test that
// calls this also checks that the two functions agree.
std::vector<uint8_t> dump(const kit::Image& image) {
    std::vector<uint8_t> bytes(kit::imageDumpSize(image));
    const size_t written = kit::writeImageDump(image, bytes.data(), bytes.size());
    EXPECT_EQ(written, bytes.size());
    return bytes;
}

// Reads a little-endian word whatever the host's byte order. The at() calls throw on a dump that
// is too short, so a wrong offset fails the test instead of reading outside the buffer.
uint32_t get32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes.at(at)) | uint32_t(bytes.at(at + 1)) << 8 | uint32_t(bytes.at(at + 2)) << 16 |
           uint32_t(bytes.at(at + 3)) << 24;
}

// The counterpart of get32, low byte first: uint32_t(-6) is stored as FA FF FF FF. It overwrites
// in place and never lengthens the dump.
void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.at(at + size_t(i)) = uint8_t(v >> (8 * i));
}

// An image using every part of the dump: palette, alpha, selection, every record field.
kit::Image richImage(uint32_t width, uint32_t height, uint32_t bpp) {
    kit::Image image = bpp == 24 ? testutil::makeColourImage(width, height)
                                 : testutil::makeIndexedImage(width, height, bpp);
    image.setType(kit::kTypeGif);
    image.alphaCreate();
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) image.setAlpha(int32_t(x), int32_t(y), uint8_t(x * 31 + y * 7));
    image.selectionCreate();
    // Marks every third pixel with a value that is not zero: pixel 0 gets 1, pixel 3 gets 4. The
    // largest picture used here has 65 pixels, so i + 1 does not wrap to 0.
    for (uint32_t i = 0; i < width * height; i += 3) image.selectionMask()[i] = uint8_t(i + 1);
    // The mask was written through its raw pointer, so the box must be worked out again before it
    // is compared or dumped.
    image.updateSelectionBox();
    // Index 1 exists even in a 2-colour palette, so the same value serves all indexed depths.
    // Colour images have no palette to point into and use -1.
    image.setTransIndex(bpp == 24 ? -1 : 1);
    image.setTransColor(kit::rgb(1, 2, 3, 4));
    image.setXDpi(300);
    image.setYDpi(150);
    image.setJpegQuality(72.5f);
    image.setCodecOption(0x1234, kit::kTypeJpg);
    image.setCodecOption(0xdeadbeef, kit::kTypeRaw);
    image.setLastError("last words");
    kit::ImageInfo& info = image.info();
    info.jpegScale = 4;
    info.frame = 1;
    // A count without a frame table. Tests that add frames and compare this field must expect the
    // number of frames dumped instead.
    info.numFrames = 3;
    info.frameDelay = 25;
    info.dispose = 2;
    info.xOffset = -7;
    info.yOffset = 9;
    info.alphaMax = 200;
    info.alphaPaletteEnabled = true;
    info.paintingEnabled = false;
    info.flags = 0x80000001u;
    info.keepAllFrames = true;
    info.progress = 55;
    return image;
}

// Compares pixels, planes and record fields, but not the layer and frame counts, the nested tables
// or the remembered colour lookup; callers check those themselves. The ASSERTs come before the
// comparisons that rely on them: memcmp takes its length from `a`, so the sizes of `b` must
// already match. A failed ASSERT leaves only this helper, and the calling test goes on.
void expectSameImage(const kit::Image& a, const kit::Image& b) {
    ASSERT_TRUE(b.isValid());
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    ASSERT_EQ(a.bpp(), b.bpp());
    // Covers the rows as stored, so the padding at the end of each row has to survive as well.
    EXPECT_EQ(std::memcmp(a.bits(), b.bits(), a.imageSize()), 0);
    ASSERT_EQ(a.numColors(), b.numColors());
    for (uint32_t i = 0; i < a.numColors(); ++i) EXPECT_EQ(a.paletteColor(i), b.paletteColor(i));
    // Alpha and selection use one byte per pixel with no row padding, unlike the bitmap: a 13 x 5
    // picture has 65 bytes in each plane.
    const size_t plane = size_t(a.width()) * a.height();
    ASSERT_EQ(a.hasAlpha(), b.hasAlpha());
    if (a.hasAlpha()) {
        EXPECT_EQ(std::memcmp(a.alphaPlane(), b.alphaPlane(), plane), 0);
    }
    ASSERT_EQ(a.hasSelection(), b.hasSelection());
    if (a.hasSelection()) {
        EXPECT_EQ(std::memcmp(a.selectionMask(), b.selectionMask(), plane), 0);
    }
    EXPECT_EQ(a.selectionBox(), b.selectionBox());
    EXPECT_EQ(a.type(), b.type());
    EXPECT_EQ(a.transIndex(), b.transIndex());
    EXPECT_EQ(a.transColor(), b.transColor());
    EXPECT_EQ(a.xDpi(), b.xDpi());
    EXPECT_EQ(a.yDpi(), b.yDpi());
    EXPECT_EQ(a.header().xPelsPerMeter, b.header().xPelsPerMeter);
    EXPECT_EQ(a.jpegQuality(), b.jpegQuality());
    for (int i = 0; i < kit::kCodecOptionSlots; ++i) EXPECT_EQ(a.info().codecOptions[i], b.info().codecOptions[i]);
    EXPECT_STREQ(a.lastError(), b.lastError());
    const kit::ImageInfo& x = a.info();
    const kit::ImageInfo& y = b.info();
    EXPECT_EQ(x.jpegScale, y.jpegScale);
    EXPECT_EQ(x.frame, y.frame);
    EXPECT_EQ(x.frameDelay, y.frameDelay);
    EXPECT_EQ(x.dispose, y.dispose);
    EXPECT_EQ(x.xOffset, y.xOffset);
    EXPECT_EQ(x.yOffset, y.yOffset);
    EXPECT_EQ(x.alphaMax, y.alphaMax);
    EXPECT_EQ(x.alphaPaletteEnabled, y.alphaPaletteEnabled);
    EXPECT_EQ(x.paintingEnabled, y.paintingEnabled);
    EXPECT_EQ(x.flags, y.flags);
    EXPECT_EQ(x.keepAllFrames, y.keepAllFrames);
    EXPECT_EQ(x.progress.load(), y.progress.load());
}

// Makes `inner` the single frame of a 1 x 1 image's dump.
std::vector<uint8_t> wrapAsFrame(const std::vector<uint8_t>& inner) {
    // A dump without frames ends with its frames flag, so the last byte can be switched on and the
    // inner dump appended right after it. The count in the record must be raised too, or flag and
    // count would disagree. `inner` has to be a complete dump, since a frame is stored as one.
    std::vector<uint8_t> outer = dump(kit::Image(1, 1, 24));
    outer.back() = 1;                    // frames flag
    put32(outer, kRecord + 304, 1);      // one frame follows
    outer.insert(outer.end(), inner.begin(), inner.end());
    return outer;
}

}  // namespace

TEST(ImageDump, TwoByTwoWithAlphaHasTheDocumentedLayout) {
    kit::Image image = testutil::makeColourImage(2, 2);
    ASSERT_TRUE(image.alphaCreate());
    image.setAlpha(0, 0, 10);
    image.setAlpha(1, 0, 11);
    image.setAlpha(0, 1, 12);
    image.setAlpha(1, 1, 13);
    // 40 bytes of header plus two rows of 8: two pixels take 6 bytes and each row is padded to a
    // multiple of 4.
    EXPECT_EQ(image.dibSize(), 56u);
    // 484 for header and record, 56 for the bitmap, 1 + 4 for the alpha flag and plane, and one
    // flag each for selection, layers and frames: 548.
    ASSERT_EQ(kit::imageDumpSize(image), 548u);
    const std::vector<uint8_t> bytes = dump(image);
    ASSERT_EQ(bytes.size(), 548u);

    EXPECT_EQ(get32(bytes, 0), 40u);
    EXPECT_EQ(get32(bytes, 4), 2u);
    EXPECT_EQ(get32(bytes, 8), 2u);
    EXPECT_EQ(bytes[12] | bytes[13] << 8, 1);
    EXPECT_EQ(bytes[14] | bytes[15] << 8, 24);
    EXPECT_EQ(get32(bytes, 20), 16u);
    EXPECT_EQ(get32(bytes, kRecord + 0), 8u);  // bytes per row
    for (size_t at : {4u, 8u, 12u}) EXPECT_EQ(get32(bytes, kRecord + at), 0u) << "address at " << at;
    // The bitmap repeats the header and then the pixel rows as stored.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 40, bytes.begin() + kDib));
    EXPECT_EQ(std::memcmp(bytes.data() + kDib + 40, image.bits(), 16), 0);

    EXPECT_EQ(bytes[540], 1);  // alpha flag and plane, bottom row first
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 541, bytes.begin() + 545)), (std::vector<uint8_t>{10, 11, 12, 13}));
    EXPECT_EQ(bytes[545], 0);  // selection
    EXPECT_EQ(bytes[546], 0);  // layers
    EXPECT_EQ(bytes[547], 0);  // frames

    // One byte less than needed: the writer must report 0 and not a partial length.
    std::vector<uint8_t> shortBuffer(547);
    EXPECT_EQ(kit::writeImageDump(image, shortBuffer.data(), shortBuffer.size()), 0u);
    const kit::Image empty;
    EXPECT_EQ(kit::imageDumpSize(empty), 0u);
    EXPECT_EQ(kit::writeImageDump(empty, shortBuffer.data(), shortBuffer.size()), 0u);
}

TEST(ImageDump, RecordFieldsSitAtTheirOffsets) {
    kit::Image image = richImage(4, 2, 8);  // GIF-like: 8 bits, transparent index 3
    image.setTransIndex(3);
    image.selectionMask()[0] = 1;
    image.updateSelectionBox();
    // richImage leaves the lookup cache and the escape field alone, so they are set here to give
    // their offsets known values.
    image.info().lastLookupColor = kit::rgb(5, 6, 7);
    image.info().lastLookupIndex = 8;
    image.info().lastLookupValid = true;
    image.info().escape = 1;
    const std::vector<uint8_t> bytes = dump(image);
    const kit::Rect box = image.selectionBox();

    // Offsets count from the start of the record; kRecord is added in the loop. Signed values are
    // compared as their 32-bit pattern, so -7 is 0xFFFFFFF9, and the float quality by its bits.
    // The colour rgb(1, 2, 3, 4) lies in the file as the bytes 3, 2, 1, 4 and therefore reads as
    // 0x04010203.
    const std::pair<size_t, uint32_t> words[] = {
        {16, kit::kTypeGif},
        {276, 55},
        {280, 1},
        {284, 3},
        {288, 0x04010203u},  // blue, green, red, reserved
        {292, std::bit_cast<uint32_t>(72.5f)},
        {300, 1},
        {304, 3},
        {308, 25},
        {312, 300},
        {316, 150},
        {320, uint32_t(box.left)},
        {324, uint32_t(box.top)},
        {328, uint32_t(box.right)},
        {332, uint32_t(box.bottom)},
        {340, uint32_t(-7)},
        {344, 9},
        {348 + 4 * kit::codecOptionSlot(kit::kTypeJpg), 0x1234},
        {348 + 4 * kit::codecOptionSlot(kit::kTypeRaw), 0xdeadbeef},
        {424, 0x00050607u},
        {432, 0},
        {436, 0x80000001u},
    };
    for (const auto& [at, value] : words) EXPECT_EQ(get32(bytes, kRecord + at), value) << "record offset " << at;
    // One-byte fields, which get32 would mix with their neighbours: 336, 337 and 338 hold three
    // separate values.
    const std::pair<size_t, uint8_t> singles[] = {{296, 4}, {336, 200}, {337, 1}, {338, 0}, {428, 8},
                                                  {429, 1}, {440, 2},   {441, 1}, {442, 1}};
    for (const auto& [at, value] : singles) EXPECT_EQ(bytes[kRecord + at], value) << "record offset " << at;
    EXPECT_EQ(bytes[kRecord + 284], 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + kRecord + 20), "last words");
}

TEST(ImageDump, RoundTripKeepsEverythingAtEveryDepth) {
    for (uint32_t bpp : {1u, 4u, 8u, 24u}) {
        SCOPED_TRACE(std::to_string(bpp) + " bits");
        kit::Image image = richImage(13, 5, bpp);
        // The frames differ from the image and from each other in size, and partly in depth, so
        // each nested dump has to be read by its own header.
        image.frames().push_back(std::make_unique<kit::Image>(richImage(3, 4, 8)));
        image.frames().push_back(std::make_unique<kit::Image>(testutil::makeColourImage(2, 1)));
        image.frames().push_back(std::make_unique<kit::Image>(richImage(5, 5, bpp)));
        // Differs from the 25 that richImage sets, so a delay taken from the wrong frame would
        // show.
        image.frames()[1]->info().frameDelay = 40;
        image.layers().push_back(std::make_unique<kit::Image>(testutil::makeGreyImage(6, 2)));
        image.info().numLayers = 1;
        const std::vector<uint8_t> bytes = dump(image);

        kit::Image read;
        // The return value is the number of bytes used, which must be the whole dump including its
        // nested layers and frames.
        ASSERT_EQ(kit::readImageDump(bytes.data(), bytes.size(), read), bytes.size()) << read.lastError();
        expectSameImage(image, read);
        EXPECT_EQ(read.numFrames(), 3);
        EXPECT_EQ(read.info().numLayers, 1);
        ASSERT_EQ(read.frames().size(), 3u);
        for (size_t i = 0; i < 3; ++i) expectSameImage(*image.frames()[i], *read.frames()[i]);
        EXPECT_EQ(read.frames()[1]->info().frameDelay, 40u);
        ASSERT_EQ(read.layers().size(), 1u);
        expectSameImage(*image.layers()[0], *read.layers()[0]);
        // Writing what was read gives the same bytes: nothing is lost or invented.
        EXPECT_EQ(dump(read), bytes);
    }
}

TEST(ImageDump, FrameCountWrittenIsTheNumberOfFramesDumped) {
    // Without a frame table the count keeps meaning "frames in the file".
    kit::Image single = testutil::makeColourImage(3, 3);
    // 7 matches no table, so it can only come back if the record's count is passed through
    // unchanged.
    single.info().numFrames = 7;
    std::vector<uint8_t> bytes = dump(single);
    kit::Image read;
    ASSERT_NE(kit::readImageDump(bytes.data(), bytes.size(), read), 0u) << read.lastError();
    EXPECT_EQ(read.numFrames(), 7);
    EXPECT_TRUE(read.frames().empty());

    // Entries without pixels are not dumped; the count follows what is written.
    kit::Image animated = testutil::makeColourImage(3, 3);
    animated.info().numFrames = 4;
    animated.frames().push_back(std::make_unique<kit::Image>(testutil::makeColourImage(3, 3)));
    animated.frames().push_back(nullptr);
    animated.frames().push_back(std::make_unique<kit::Image>());
    animated.frames().push_back(std::make_unique<kit::Image>(testutil::makeGreyImage(3, 3)));
    bytes = dump(animated);
    EXPECT_EQ(get32(bytes, kRecord + 304), 2u);
    ASSERT_NE(kit::readImageDump(bytes.data(), bytes.size(), read), 0u) << read.lastError();
    EXPECT_EQ(read.numFrames(), 2);
    ASSERT_EQ(read.frames().size(), 2u);
    // Entries 1 and 2, the null one and the one without pixels, were dropped, so the original
    // entry 3 is now at index 1.
    EXPECT_TRUE(testutil::samePixels(*read.frames()[1], *animated.frames()[3]));

    // A table with nothing to dump is left out.
    kit::Image hollow = testutil::makeColourImage(3, 3);
    hollow.info().numFrames = 2;
    hollow.frames().push_back(nullptr);
    bytes = dump(hollow);
    EXPECT_EQ(bytes.back(), 0);
    // With no frame written the count is not replaced by 0: it stays 2, as it does for an image
    // without a table.
    EXPECT_EQ(get32(bytes, kRecord + 304), 2u);
}

TEST(ImageDump, NestingIsLimited) {
    std::vector<uint8_t> bytes = dump(kit::Image(1, 1, 24));
    // Each pass puts one more image around the dump, so the innermost ends up exactly
    // kMaxDumpNesting levels down, the deepest the reader accepts. The wrap after that goes one
    // over.
    for (int level = 0; level < kit::kMaxDumpNesting; ++level) bytes = wrapAsFrame(bytes);
    kit::Image read;
    ASSERT_EQ(kit::readImageDump(bytes.data(), bytes.size(), read), bytes.size()) << read.lastError();
    bytes = wrapAsFrame(bytes);
    EXPECT_EQ(kit::readImageDump(bytes.data(), bytes.size(), read), 0u);
    EXPECT_STREQ(read.lastError(), "Image dump: layers or frames nest too deeply");

    // The writer does not produce what the reader refuses.
    kit::Image deep(1, 1, 24);
    kit::Image* level = &deep;
    // The <= gives kMaxDumpNesting + 1 levels below `deep`, one more than can be read. The writer
    // reports size 0 for the whole image and does not cut off the deepest frame.
    for (int i = 0; i <= kit::kMaxDumpNesting; ++i) {
        level->frames().push_back(std::make_unique<kit::Image>(1, 1, 24));
        level = level->frames().back().get();
    }
    EXPECT_EQ(kit::imageDumpSize(deep), 0u);
}

// Tries every length from 0 to one byte short, so the cut falls in each header, record, palette,
// plane and flag, and inside the nested layer and frame too.
TEST(ImageDump, EveryTruncationIsRefused) {
    kit::Image image = richImage(5, 3, 4);
    image.frames().push_back(std::make_unique<kit::Image>(richImage(2, 2, 1)));
    image.layers().push_back(std::make_unique<kit::Image>(richImage(2, 3, 24)));
    const std::vector<uint8_t> bytes = dump(image);
    // Shared by all passes on purpose: its 4 x 4 size differs from the dumped 5 x 3, so a partly
    // applied read would show.
    kit::Image previous = testutil::makeColourImage(4, 4);
    for (size_t length = 0; length < bytes.size(); ++length) {
        // An exact-size copy, so the sanitizer sees any read past the end.
        const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
        ASSERT_EQ(kit::readImageDump(prefix.data(), prefix.size(), previous), 0u) << "length " << length;
        ASSERT_NE(previous.lastError()[0], 0) << "length " << length;
        ASSERT_EQ(previous.width(), 4u);  // a failed read leaves the image as it was
    }
    EXPECT_EQ(kit::readImageDump(nullptr, 0, previous), 0u);
}

TEST(ImageDump, DamagedSizesAndCountsAreRefused) {
    kit::Image image = richImage(6, 3, 8);
    // Without a selection only its flag byte is written, which keeps the offsets below simple.
    image.selectionDelete();
    image.frames().push_back(std::make_unique<kit::Image>(testutil::makeColourImage(2, 2)));
    image.frames().push_back(std::make_unique<kit::Image>(testutil::makeColourImage(2, 2)));
    const std::vector<uint8_t> good = dump(image);
    const size_t dib = image.dibSize();
    const size_t flags = kDib + dib;  // alpha flag; selection, layers and frames flags follow
    // 6 x 3 alpha bytes, without padding.
    const size_t plane = 18;
    const size_t selectionFlag = flags + 1 + plane;
    // Skips the selection flag and the layers flag, which are one byte each because neither has
    // data behind it.
    const size_t framesFlag = selectionFlag + 2;

    // One change to a good dump: `value` goes to offset `at`, as a four-byte word if `word` is set
    // and otherwise as a single byte.
    struct Damage {
        const char* what;
        size_t at;
        uint32_t value;
        bool word;
    };
    // Most sizes appear more than once in a dump, so changing one copy must be noticed by
    // comparing it with the others. Width 7, for example, still needs a row of 8 bytes, just as 6
    // does, so the row size alone would not reveal it. A frame count of 3 fails because only two
    // frames follow.
    const Damage damages[] = {
        {"header size", 0, 41, true},
        {"width", 4, 7, true},
        {"height", 8, 2, true},
        {"negative width", 4, uint32_t(-6), true},
        {"zero height", 8, 0, true},
        {"planes", 12, 2, false},
        {"bits per pixel", 14, 16, false},
        {"other depth", 14, 4, false},
        {"compression", 16, 1, true},
        {"image size", 20, 24 + 4, true},
        {"colours used", 32, 16, true},
        {"row bytes", kRecord + 0, 12, true},
        {"inner width", kDib + 4, 5, true},
        {"inner bits", kDib + 14, 24, false},
        {"inner image size", kDib + 20, 20, true},
        {"inner colours", kDib + 32, 255, true},
        {"alpha flag", flags, 2, false},
        {"layers flag", selectionFlag + 1, 1, false},
        {"frames flag", framesFlag, 7, false},
        {"frame count zero", kRecord + 304, 0, true},
        {"frame count negative", kRecord + 304, uint32_t(-1), true},
        {"frame count too large", kRecord + 304, 3, true},
        {"frame count huge", kRecord + 304, 0x7fffffff, true},
        {"frame width", framesFlag + 1 + 4, 3, true},
    };
    for (const Damage& d : damages) {
        // A new copy for each entry, so that the changes do not add up and a refusal belongs to
        // the one named.
        std::vector<uint8_t> bytes = good;
        if (d.word)
            put32(bytes, d.at, d.value);
        else
            bytes.at(d.at) = uint8_t(d.value);
        kit::Image read;
        EXPECT_EQ(kit::readImageDump(bytes.data(), bytes.size(), read), 0u) << d.what;
        EXPECT_NE(read.lastError()[0], 0) << d.what;
        EXPECT_FALSE(read.isValid()) << d.what;
    }

    kit::Image read;
    std::vector<uint8_t> bytes = good;
    // A zero size is refused with the message of image creation, so here the text is checked as
    // well.
    put32(bytes, 4, 0);
    EXPECT_EQ(kit::readImageDump(bytes.data(), bytes.size(), read), 0u);
    EXPECT_STREQ(read.lastError(), "Image::Create : width and height must be greater than zero");
}

TEST(ImageDump, HugeDeclaredSizeWithoutTheBytesIsRefusedBeforeAllocating) {
    kit::Image small(1, 1, 8);
    std::vector<uint8_t> bytes = dump(small);
    // The product is 2,000,000,000, which still fits in 32 bits. The width is a multiple of 4, so
    // a row takes exactly 50000 bytes.
    const uint32_t width = 50000, height = 40000;  // 2 GB of 8-bit pixels
    // Both copies of the header get the same sizes, and the row size below follows, so the dump
    // agrees with itself. The only ground left for refusing it is that the pixels are not there.
    for (size_t at : {size_t(0), kDib}) {
        put32(bytes, at + 4, width);
        put32(bytes, at + 8, height);
        put32(bytes, at + 20, width * height);
    }
    put32(bytes, kRecord, width);
    kit::Image read;
    EXPECT_EQ(kit::readImageDump(bytes.data(), bytes.size(), read), 0u);
    EXPECT_STREQ(read.lastError(), "Image dump: data is truncated");
}

TEST(ImageDump, ForeignCacheAndErrorTextAreMadeSafe) {
    kit::Image image(2, 2, 1);
    std::vector<uint8_t> bytes = dump(image);
    bytes[kRecord + 428] = 200;  // remembered lookup index outside a 2-colour palette
    // Marks the remembered lookup as valid; the reader has to clear this, since index 200 does not
    // exist in the palette.
    bytes[kRecord + 429] = 1;
    std::fill(bytes.begin() + kRecord + 20, bytes.begin() + kRecord + 276, 'x');  // no terminator
    kit::Image read;
    ASSERT_NE(kit::readImageDump(bytes.data(), bytes.size(), read), 0u) << read.lastError();
    EXPECT_FALSE(read.info().lastLookupValid);
    EXPECT_EQ(std::strlen(read.lastError()), size_t(kit::kErrorTextSize - 1));
    // Setting a pixel by colour has to find a palette index. It must come out as 1 for white and
    // not as the remembered 200.
    read.setPixelColor(0, 0, kit::rgb(255, 255, 255));
    EXPECT_EQ(read.pixelIndex(0, 0), 1);
}

TEST(ImageDump, TrailingBytesAreNotConsumed) {
    const kit::Image image = testutil::makeIndexedImage(3, 3, 4);
    std::vector<uint8_t> bytes = dump(image);
    const size_t size = bytes.size();
    // The result must be the old size, so a caller can tell where the dump ended and what follows
    // it.
    bytes.resize(size + 10, 0xee);
    kit::Image read;
    EXPECT_EQ(kit::readImageDump(bytes.data(), bytes.size(), read), size);
    EXPECT_TRUE(testutil::samePixels(image, read));
}
