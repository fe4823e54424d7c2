/*
 * Checks the text that exifSummary builds from an EXIF record and the conversions between save
 * options and the choices of a dialog. The summary tests compare complete text for a minimal
 * record, then measure what a single change adds to the summary of a default record. The option
 * tests convert codes to choices and back, including codes that have no choice of their own.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/core/ExifSummary.h"
#include "app/core/SaveOptions.h"

namespace ravlo {

// The smallest record: a JPEG without EXIF still has its size and its coding process.
TEST(ExifSummary, PlainRecord) {
    kit::ExifInfo e;
    e.width = 640;
    e.height = 480;
    e.process = 0xC0;
    EXPECT_EQ(exifSummary(e), "Width x Height   : 640 x 480\nEncoding      : Baseline\n\n");
    // A process code without a name still gets its Encoding line, with Unknown as the value.
    e.process = 0xC4;
    EXPECT_EQ(exifSummary(e), "Width x Height   : 640 x 480\nEncoding      : Unknown\n\n");
}

// One field set at a time gives its own line.
TEST(ExifSummary, LinesByField) {
    // Each case changes a fresh record through `set` and names the text this must add; a null
    // `line` means the value adds nothing, as with orientation 1. The 35mm figure agrees with 5.8
    // / 5.27 * 36 = 39.6, rounded to 40. The two comment cases show that a line feed in the output
    // comes from the comment itself: without one at its end, the summary adds none.
    struct Case {
        std::function<void(kit::ExifInfo&)> set;
        const char* line;
    } cases[] = {
        {[](kit::ExifInfo& e) { e.cameraMake = "Canon"; e.cameraModel = "EOS"; }, "Camera make  : Canon\nCamera model : EOS\n"},
        {[](kit::ExifInfo& e) { e.orientation = 6; }, "Orientation  : 6\n"},
        {[](kit::ExifInfo& e) { e.orientation = 1; }, nullptr},
        {[](kit::ExifInfo& e) { e.exposureTime = 0.004f; }, "Exposure time: 0.004 s  (1/250)\n"},
        {[](kit::ExifInfo& e) { e.exposureTime = 2.0f; }, "Exposure time: 2.000 s \n"},
        {[](kit::ExifInfo& e) { e.distance = -1; }, "Focus dist.  : Infinite\n"},
        {[](kit::ExifInfo& e) { e.distance = 1.5f; }, "Focus dist.  : 1.50m\n"},
        {[](kit::ExifInfo& e) { e.focalLength = 5.8f; e.ccdWidth = 5.27f; }, "Focal length :  5.8mm  (35mm equivalent: 40mm)\nCCD width    : 5.27mm\n"},
        {[](kit::ExifInfo& e) { e.xResolution = 72; }, "X resolution (dpi) :  72.0\n"},
        {[](kit::ExifInfo& e) { e.isColor = 0; }, "Color/bw     : Black and white\n"},
        {[](kit::ExifInfo& e) { e.flash = 1; }, "Flash used   : Yes\n"},
        {[](kit::ExifInfo& e) { e.flash = 0; }, "Flash used   : No\n"},
        {[](kit::ExifInfo& e) { e.whiteBalance = 10; }, "Whitebalance : cloudy\n"},
        {[](kit::ExifInfo& e) { e.meteringMode = 5; }, "Metering Mode: matrix\n"},
        {[](kit::ExifInfo& e) { e.meteringMode = 1; }, nullptr},
        {[](kit::ExifInfo& e) { e.exposureProgram = 3; }, "Exposure     : aperture priority (semi-auto)\n"},
        {[](kit::ExifInfo& e) { e.jpegQualityLevel = 4; }, "Jpeg Quality : fine\n"},
        {[](kit::ExifInfo& e) { e.isoEquivalent = 100; }, "ISO equiv.   : 100\n"},
        {[](kit::ExifInfo& e) { e.comment = "one\ntwo\n"; }, "Comment      : one\nComment      : two\n"},
        {[](kit::ExifInfo& e) { e.comment = "one"; }, "Comment      : one"},
    };
    kit::ExifInfo plain;
    const std::string base = exifSummary(plain);
    for (const Case& c : cases) {
        kit::ExifInfo e;
        c.set(e);
        const std::string text = exifSummary(e);
        if (!c.line) {
            EXPECT_EQ(text, base);
            continue;
        }
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        // Finding the line is not enough; the length must grow by exactly that line, so an extra
        // line from another field fails too. Orientation 6, for example, must add 17 characters.
        EXPECT_EQ(text.size(), base.size() + std::string(c.line).size()) << text;
    }
}

TEST(SaveOptions, JpegChoices) {
    EXPECT_EQ(jpegOptions({true, true, 1}), 0x1018u);
    EXPECT_EQ(jpegOptions({false, false, 2}), 0x2000u);
    // Bits the dialog does not show are dropped on the way back.
    const JpegChoice c = jpegChoice(0x1018u | 0x4u);
    EXPECT_TRUE(c.progressive);
    EXPECT_TRUE(c.optimize);
    EXPECT_EQ(c.subsampling, 1);
    EXPECT_EQ(jpegOptions(c), 0x1018u);
    // With both subsampling bits set, 0x1000 and 0x2000, the result is choice 2 and not a value of
    // 3.
    EXPECT_EQ(jpegChoice(0x3000u).subsampling, 2);
}

TEST(SaveOptions, ChoicesOfCodes) {
    // Codes 3 and 4 share choice 3, and codes without an entry, here 8 and 99, fall back to choice
    // 0.
    struct Case {
        uint32_t code;
        int choice;
    } tiff[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {32773, 4}, {7, 5}, {5, 6}, {8, 0}, {99, 0}};
    for (const Case& c : tiff) EXPECT_EQ(tiffChoice(c.code), c.choice) << c.code;
    // The way back from a shared choice gives a single code, so 3 returns as 4.
    EXPECT_EQ(tiffCodes()[size_t(tiffChoice(3))], 4u);
    // The second argument is the number of choices: 3 is out of range among three and becomes 0,
    // but is the last valid one among four.
    EXPECT_EQ(plainChoice(2, 3), 2);
    EXPECT_EQ(plainChoice(3, 3), 0);
    EXPECT_EQ(plainChoice(3, 4), 3);
}

}  // namespace ravlo
