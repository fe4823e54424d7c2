// The camera record of JPEG files: a real camera file, EXIF blocks made field by field in both
// byte orders, maker-note quality, the markers' process and comment, and hostile blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kit/Exif.h"
#include "kit/Image.h"
#include "tests/TestUtil.h"

namespace {

using kit::ExifInfo;

constexpr uint16_t kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7, kSRational = 10;

// A TIFF block as EXIF holds it, written entry by entry.
class TiffBuilder {
public:
    // The byte order is fixed here because values are turned into bytes when they are added, not
    // when the block is built.
    explicit TiffBuilder(bool bigEndian) : bigEndian_(bigEndian) {}

    // The value must already be in the builder's byte order, as u16 and u32 give it. The count is
    // in values, not bytes: one rational is count 1 with 8 bytes. Nothing checks that type, count
    // and bytes agree.
    TiffBuilder& main(uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> value) {
        main_.push_back({tag, type, count, std::move(value)});
        return *this;
    }
    TiffBuilder& exif(uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> value) {
        exif_.push_back({tag, type, count, std::move(value)});
        return *this;
    }
    // The closing zero is part of the value and of the count, so "model" is stored with count 6.
    TiffBuilder& text(bool inExif, uint16_t tag, const std::string& s) {
        std::vector<uint8_t> v(s.begin(), s.end());
        v.push_back(0);
        return inExif ? exif(tag, kAscii, uint32_t(v.size()), v) : main(tag, kAscii, uint32_t(v.size()), v);
    }
    TiffBuilder& shortValue(bool inExif, uint16_t tag, uint16_t value) {
        return inExif ? exif(tag, kShort, 1, u16(value)) : main(tag, kShort, 1, u16(value));
    }
    // Signed values pass through as two's complement: uint32_t(-35) over 10 with kSRational is
    // read back as -3.5.
    TiffBuilder& rational(bool inExif, uint16_t tag, uint32_t num, uint32_t den, uint16_t type = kRational) {
        std::vector<uint8_t> v = u32(num);
        const std::vector<uint8_t> d = u32(den);
        v.insert(v.end(), d.begin(), d.end());
        return inExif ? exif(tag, type, 1, v) : main(tag, type, 1, v);
    }

    // Only the low 16 bits are written. 0x0128 becomes 01 28 in big-endian order and 28 01 in
    // little-endian.
    std::vector<uint8_t> u16(uint32_t v) const {
        return bigEndian_ ? std::vector<uint8_t>{uint8_t(v >> 8), uint8_t(v)} : std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)};
    }
    std::vector<uint8_t> u32(uint32_t v) const {
        // u16 has already ordered the bytes inside each half, so only the order of the halves is
        // left to choose.
        std::vector<uint8_t> hi = u16(v >> 16), lo = u16(v & 0xffff);
        if (bigEndian_) {
            hi.insert(hi.end(), lo.begin(), lo.end());
            return hi;
        }
        lo.insert(lo.end(), hi.begin(), hi.end());
        return lo;
    }

    // Lays out the 8-byte header, the main directory with its long values, then the EXIF directory
    // with its own. Offsets count from the first byte of the block, which is also the start of
    // out. The member lists aren't changed, so build can be called again.
    std::vector<uint8_t> build() const {
        std::vector<uint8_t> out = bigEndian_ ? std::vector<uint8_t>{'M', 'M'} : std::vector<uint8_t>{'I', 'I'};
        append(out, u16(42));
        append(out, u32(8));
        std::vector<Entry> main = main_;
        // The EXIF directory's place depends on how long the main one turns out to be. A four-byte
        // zero holds the room, so filling in the offset later moves nothing.
        if (!exif_.empty()) main.push_back({0x8769, kLong, 1, u32(0)});  // patched below
        const size_t pointerAt = writeIfd(out, main, !exif_.empty() ? 0x8769 : 0);
        if (!exif_.empty()) {
            // out ends just where the EXIF directory will start, so its size is the offset to
            // store. This must come before the second writeIfd, which makes out grow.
            const std::vector<uint8_t> at = u32(uint32_t(out.size()));
            std::copy(at.begin(), at.end(), out.begin() + long(pointerAt));
            writeIfd(out, exif_, 0);
        }
        return out;
    }

private:
    struct Entry {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        std::vector<uint8_t> value;
    };

    static void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& v) { out.insert(out.end(), v.begin(), v.end()); }

    // Writes an IFD with its out-of-line values after it; returns where the value field of
    // `remember` sits.
    size_t writeIfd(std::vector<uint8_t>& out, std::vector<Entry> entries, uint16_t remember) const {
        // TIFF wants entries in ascending tag order, while the tests add them in any order. The
        // vector is a copy, so the builder's own lists keep their order.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        const size_t start = out.size();
        // The long values start after the count (2 bytes), 12 bytes per entry and the
        // next-directory offset (4 bytes). With start 8 and two entries that is 8 + 2 + 24 + 4 =
        // 38.
        size_t data = start + 2 + entries.size() * 12 + 4;
        append(out, u16(uint32_t(entries.size())));
        std::vector<uint8_t> tail;
        size_t remembered = 0;
        for (const Entry& e : entries) {
            append(out, u16(e.tag));
            append(out, u16(e.type));
            append(out, u32(e.count));
            // Tag, type and count are written by now, so the end of out is where this entry's
            // value field begins.
            if (e.tag == remember) remembered = out.size();
            // Up to four bytes sit in the entry itself, at the front of the field in both byte
            // orders, with zeros after them. Longer values go to the tail and the field holds
            // their offset.
            if (e.value.size() <= 4) {
                std::vector<uint8_t> v = e.value;
                v.resize(4, 0);
                append(out, v);
            } else {
                // The offset is taken before the value is appended, while tail.size() is still the
                // place where the value will start.
                append(out, u32(uint32_t(data + tail.size())));
                append(tail, e.value);
                // The padding byte keeps each following offset even. It isn't counted in the
                // entry.
                if (tail.size() % 2) tail.push_back(0);
            }
        }
        // A next-directory offset of zero ends the chain. It has to come before the tail, since
        // the offsets above already allow for these four bytes.
        append(out, u32(0));
        append(out, tail);
        return remembered;
    }

    bool bigEndian_;
    std::vector<Entry> main_;
    std::vector<Entry> exif_;
};

void putSegment(std::vector<uint8_t>& jpeg, uint8_t code, const std::vector<uint8_t>& payload) {
    jpeg.push_back(0xFF);
    jpeg.push_back(code);
    // The length counts its own two bytes but not the marker, and is big-endian whatever order the
    // TIFF block uses. A payload may have at most 65533 bytes, as higher bits of the length are
    // dropped.
    const size_t length = payload.size() + 2;
    jpeg.push_back(uint8_t(length >> 8));
    jpeg.push_back(uint8_t(length));
    jpeg.insert(jpeg.end(), payload.begin(), payload.end());
}

std::vector<uint8_t> exifSegment(const std::vector<uint8_t>& tiff) {
    // The six bytes that mark an APP1 segment as EXIF. The TIFF offsets count from the byte after
    // them.
    std::vector<uint8_t> payload = {'E', 'x', 'i', 'f', 0, 0};
    payload.insert(payload.end(), tiff.begin(), tiff.end());
    return payload;
}

// The markers of a JPEG file up to its scan: EXIF, an optional comment, a frame header.
std::vector<uint8_t> jpegWith(const std::vector<uint8_t>& tiff, const std::string& comment = "", uint8_t process = 0xC0,
                              uint8_t components = 3) {
    // There are no tables and no scan data, so the result serves for reading markers but can't be
    // decoded. An empty block or comment leaves its segment out altogether.
    std::vector<uint8_t> jpeg = {0xFF, 0xD8};
    if (!tiff.empty()) putSegment(jpeg, 0xE1, exifSegment(tiff));
    if (!comment.empty()) putSegment(jpeg, 0xFE, std::vector<uint8_t>(comment.begin(), comment.end()));
    // Sample precision, then height (0x0140 = 320) before width (0x00F0 = 240), then the number of
    // components.
    std::vector<uint8_t> frame = {8, 0x01, 0x40, 0x00, 0xF0, components};  // 240 x 320
    for (uint8_t c = 0; c < components; ++c) frame.insert(frame.end(), {uint8_t(c + 1), 0x11, 0});
    // The process is the frame marker's own code, which the tests expect back in
    // ExifInfo::process.
    putSegment(jpeg, process, frame);
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

// Drops the return value, so a caller that cares whether EXIF was found has to look at hasExif.
ExifInfo read(const std::vector<uint8_t>& jpeg) {
    ExifInfo info;
    kit::readExif(jpeg.data(), jpeg.size(), info);
    return info;
}

bool allFinite(const ExifInfo& e) {
    for (const float v : {e.resolutionUnit, e.xResolution, e.yResolution, e.focalLength, e.ccdWidth, e.exposureTime,
                          e.brightness, e.aperture, e.distance, e.exposureBias})
        if (!std::isfinite(v)) return false;
    // The unit must also be non-zero, because resolutions are divided by it to get dots per inch.
    return e.resolutionUnit != 0;
}

TEST(Exif, RealCameraFile) {
    const std::string dir = testutil::realFilesDir();
    if (dir.empty()) GTEST_SKIP() << "no real-world files here";
    const std::vector<uint8_t> file = testutil::readFile(dir + "/flower.jpg");
    ExifInfo e;
    ASSERT_TRUE(kit::readExif(file.data(), file.size(), e));
    EXPECT_TRUE(e.hasExif);
    EXPECT_EQ(e.cameraMake, "Canon");
    EXPECT_EQ(e.cameraModel, "Canon PowerShot S40");
    EXPECT_EQ(e.dateTime, "2003:12:14 12:01:44");
    EXPECT_EQ(e.version, "0220");
    EXPECT_EQ(e.width, 2272);
    EXPECT_EQ(e.height, 1704);
    EXPECT_FLOAT_EQ(e.xResolution, 180);
    EXPECT_FLOAT_EQ(e.yResolution, 180);
    EXPECT_FLOAT_EQ(e.resolutionUnit, 1);
    EXPECT_EQ(e.orientation, 1);
    EXPECT_EQ(e.isColor, 1);
    EXPECT_EQ(e.flash, 0);  // 0x18: auto mode, did not fire
    EXPECT_FLOAT_EQ(e.focalLength, 682.0f / 32);
    // The focal plane resolution is 2272000 / 280 = 8114.3 pixels per inch, so 2272 pixels take up
    // 0.28 inch.
    EXPECT_NEAR(e.ccdWidth, 2272 * 25.4 / (2272000.0 / 280), 1e-3);  // 7.11 mm, a 1/1.8" sensor
    EXPECT_FLOAT_EQ(e.exposureTime, 1.0f / 500);
    EXPECT_FLOAT_EQ(e.aperture, 4.9f);
    EXPECT_EQ(e.distance, 0);
    EXPECT_EQ(e.meteringMode, 2);
    EXPECT_EQ(e.exposureBias, 0);
    EXPECT_EQ(e.whiteBalance, 0);
    EXPECT_EQ(e.jpegQualityLevel, 4);  // Canon "superfine"
    EXPECT_EQ(e.process, 0xC0);
    EXPECT_EQ(e.comment, "");

    const std::vector<uint8_t> phone = testutil::readFile(dir + "/iptc.jpg");
    // e still holds the Canon record here, so the second read has to replace its fields.
    ASSERT_TRUE(kit::readExif(phone.data(), phone.size(), e));
    EXPECT_EQ(e.cameraMake, "Nokia");
    EXPECT_EQ(e.cameraModel, "N70-1");
    EXPECT_FLOAT_EQ(e.exposureTime, 7396.0f / 1000000);
}

TEST(Exif, OrientationOfRealFiles) {
    const std::string dir = testutil::realFilesDir();
    if (dir.empty()) GTEST_SKIP() << "no real-world files here";
    // Orientation 1 is covered by the camera file above.
    for (int orientation = 2; orientation <= 8; ++orientation) {
        const std::vector<uint8_t> file =
            testutil::readFile(dir + "/hopper_orientation_" + std::to_string(orientation) + ".jpg");
        ExifInfo e;
        EXPECT_TRUE(kit::readExif(file.data(), file.size(), e));
        EXPECT_EQ(e.orientation, orientation);
    }
    const std::vector<uint8_t> grey = testutil::readFile(dir + "/hopper_gray.jpg");
    ExifInfo e;
    // False means that no EXIF was found, not that nothing was read: size, colour and process
    // still come from the frame header.
    EXPECT_FALSE(kit::readExif(grey.data(), grey.size(), e));
    EXPECT_FALSE(e.hasExif);
    EXPECT_EQ(e.isColor, 0);
    EXPECT_EQ(e.width, 128);
    EXPECT_EQ(e.process, 0xC0);
    EXPECT_FALSE(e.comment.empty());  // written by the program that made it
}

TEST(Exif, FieldsOfABlockMadeByCodeInBothByteOrders) {
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        TiffBuilder t(bigEndian);
        // The trailing blanks of the model are expected to be trimmed.
        t.text(false, 0x010F, "ACME Cameras").text(false, 0x0110, "Snap 3000  ");
        t.text(false, 0x0132, "2020:01:02 03:04:05").text(true, 0x9003, "2019:05:06 07:08:09");
        t.shortValue(false, 0x0112, 6).shortValue(false, 0x0128, 3);
        t.rational(false, 0x011A, 100, 1).rational(false, 0x011B, 50, 1);
        // The version is four characters without a closing zero, so its end is known from the
        // count alone.
        t.exif(0x9000, kUndefined, 4, {'0', '2', '3', '0'});
        // Width is stored as a short and height as a long, and both types have to be accepted.
        t.shortValue(true, 0xA002, 4000).exif(0xA003, kLong, 1, t.u32(3000));
        t.rational(true, 0x829A, 1, 125).rational(true, 0x829D, 28, 10).rational(true, 0x920A, 50, 1);
        t.rational(true, 0x9203, uint32_t(-35), 10, kSRational).rational(true, 0x9204, uint32_t(-2), 3, kSRational);
        t.rational(true, 0x9206, 35, 10);
        t.shortValue(true, 0x8827, 400).shortValue(true, 0x9208, 2).shortValue(true, 0x9207, 5);
        t.shortValue(true, 0x8822, 3).shortValue(true, 0x9209, 0x19);
        t.rational(true, 0xA20E, 4000, 1).shortValue(true, 0xA210, 3);  // 4000 pixels per cm
        // The frame header says 240 x 320. The sizes in the EXIF block, 4000 x 3000, are expected
        // to win over it.
        const ExifInfo e = read(jpegWith(t.build(), "", 0xC2));
        ASSERT_TRUE(e.hasExif);
        EXPECT_EQ(e.cameraMake, "ACME Cameras");
        EXPECT_EQ(e.cameraModel, "Snap 3000");
        EXPECT_EQ(e.dateTime, "2019:05:06 07:08:09");  // the original time wins over the file time
        EXPECT_EQ(e.version, "0230");
        EXPECT_EQ(e.orientation, 6);
        // The unit is in inches: 1 for inch, 1 / 2.54 = 0.3937 for the centimetre that value 3
        // stands for. Dividing by it gives dots per inch, so 100 per cm become 254 and 50 become
        // 127.
        EXPECT_NEAR(e.resolutionUnit, 0.3937, 1e-4);
        EXPECT_NEAR(e.xResolution / e.resolutionUnit, 254, 0.01);
        EXPECT_NEAR(e.yResolution / e.resolutionUnit, 127, 0.01);
        EXPECT_EQ(e.width, 4000);
        EXPECT_EQ(e.height, 3000);
        EXPECT_FLOAT_EQ(e.exposureTime, 1.0f / 125);
        EXPECT_FLOAT_EQ(e.aperture, 2.8f);
        EXPECT_FLOAT_EQ(e.focalLength, 50);
        EXPECT_FLOAT_EQ(e.brightness, -3.5f);
        EXPECT_FLOAT_EQ(e.exposureBias, -2.0f / 3);
        EXPECT_FLOAT_EQ(e.distance, 3.5f);
        EXPECT_EQ(e.isoEquivalent, 400);
        EXPECT_EQ(e.whiteBalance, 2);
        EXPECT_EQ(e.meteringMode, 5);
        EXPECT_EQ(e.exposureProgram, 3);
        // Only the lowest bit tells whether the flash fired: 0x19 has it set, while 0x18 and 0x10
        // in the other tests don't.
        EXPECT_EQ(e.flash, 1);
        // 4000 pixels per cm are 400 per mm, so 4000 pixels make a sensor 10 mm wide.
        EXPECT_FLOAT_EQ(e.ccdWidth, 4000 * 10.0f / 4000);
        EXPECT_EQ(e.process, 0xC2);
        EXPECT_EQ(e.jpegQualityLevel, 0);
    }
}

TEST(Exif, MappingsOfSingleTags) {
    struct Case {
        const char* name;
        // Adds the tags under test to a little-endian block that otherwise holds just a camera
        // model.
        std::function<void(TiffBuilder&)> add;
        std::function<void(const ExifInfo&)> check;
    };
    // Related light sources fold into one white balance: 1, 9 and 21 give 1, 14 gives 2, and 3, 17
    // and 24 give 3, while 10 and 0 stay as they are. An APEX aperture A means f-number 2^(A/2),
    // so 3 gives 2.828 and 4 gives 4. A zero denominator counts as no value and reads as 0, or
    // hands over to the APEX tag for the f-number. A distance numerator of all ones means infinity
    // and reads as -1.
    const Case cases[] = {
        {"daylight", [](TiffBuilder& t) { t.shortValue(true, 0x9208, 1); }, [](const ExifInfo& e) { EXPECT_EQ(e.whiteBalance, 1); }},
        {"fine weather", [](TiffBuilder& t) { t.shortValue(true, 0x9208, 9); }, [](const ExifInfo& e) { EXPECT_EQ(e.whiteBalance, 1); }},
        {"tungsten", [](TiffBuilder& t) { t.shortValue(true, 0x9208, 3); }, [](const ExifInfo& e) { EXPECT_EQ(e.whiteBalance, 3); }},
        {"studio tungsten", [](TiffBuilder& t) { t.shortValue(true, 0x9208, 24); }, [](const ExifInfo& e) { EXPECT_EQ(e.whiteBalance, 3); }},
        {"white fluorescent", [](TiffBuilder& t) { t.shortValue(true, 0x9208, 14); }, [](const ExifInfo& e) { EXPECT_EQ(e.whiteBalance, 2); }},
        {"D65", [](TiffBuilder& t) { t.shortValue(true, 0x9208, 21); }, [](const ExifInfo& e) { EXPECT_EQ(e.whiteBalance, 1); }},
        {"standard light A", [](TiffBuilder& t) { t.shortValue(true, 0x9208, 17); }, [](const ExifInfo& e) { EXPECT_EQ(e.whiteBalance, 3); }},
        {"cloudy", [](TiffBuilder& t) { t.shortValue(true, 0x9208, 10); }, [](const ExifInfo& e) { EXPECT_EQ(e.whiteBalance, 10); }},
        {"unknown light", [](TiffBuilder& t) { t.shortValue(true, 0x9208, 0); }, [](const ExifInfo& e) { EXPECT_EQ(e.whiteBalance, 0); }},
        {"infinite distance", [](TiffBuilder& t) { t.rational(true, 0x9206, 0xFFFFFFFFu, 1); },
         [](const ExifInfo& e) { EXPECT_EQ(e.distance, -1); }},
        {"distance over zero", [](TiffBuilder& t) { t.rational(true, 0x9206, 5, 0); }, [](const ExifInfo& e) { EXPECT_EQ(e.distance, 0); }},
        {"aperture from APEX", [](TiffBuilder& t) { t.rational(true, 0x9202, 3, 1); },
         [](const ExifInfo& e) { EXPECT_NEAR(e.aperture, 2.828, 1e-3); }},
        {"f-number over zero falls back to APEX",
         [](TiffBuilder& t) { t.rational(true, 0x829D, 28, 0).rational(true, 0x9202, 4, 1); },
         [](const ExifInfo& e) { EXPECT_FLOAT_EQ(e.aperture, 4); }},
        {"exposure over zero", [](TiffBuilder& t) { t.rational(true, 0x829A, 1, 0); },
         [](const ExifInfo& e) { EXPECT_EQ(e.exposureTime, 0); }},
        {"resolution over zero", [](TiffBuilder& t) { t.rational(false, 0x011A, 0, 0).shortValue(false, 0x0128, 3); },
         [](const ExifInfo& e) { EXPECT_EQ(e.xResolution, 0); EXPECT_NEAR(e.resolutionUnit, 0.3937, 1e-4); }},
        {"resolution as an integer", [](TiffBuilder& t) { t.shortValue(false, 0x011A, 72); },
         [](const ExifInfo& e) { EXPECT_EQ(e.xResolution, 72); EXPECT_EQ(e.resolutionUnit, 1); }},
        {"no flash tag", [](TiffBuilder& t) { t.shortValue(false, 0x0112, 1); }, [](const ExifInfo& e) { EXPECT_EQ(e.flash, -1); }},
        {"flash off", [](TiffBuilder& t) { t.shortValue(true, 0x9209, 0x10); }, [](const ExifInfo& e) { EXPECT_EQ(e.flash, 0); }},
        {"frame size without EXIF dimensions, inch focal plane",
         [](TiffBuilder& t) { t.rational(true, 0xA20E, 320 * 254, 10).shortValue(true, 0xA210, 2); },
         [](const ExifInfo& e) {
             EXPECT_EQ(e.width, 240);
             EXPECT_EQ(e.height, 320);
             // 81280 / 10 = 8128 pixels per inch, or 320 per mm. The longer side is what counts:
             // the width of 240 would give 0.75 mm.
             EXPECT_FLOAT_EQ(e.ccdWidth, 1.0f);  // 320 pixels at 320 per mm
         }},
        {"wrong type for a text tag", [](TiffBuilder& t) { t.shortValue(false, 0x010F, 7); },
         [](const ExifInfo& e) { EXPECT_EQ(e.cameraMake, ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffBuilder t(false);
        // Some cases add only EXIF tags, so this gives the main directory an entry besides the
        // pointer. hasExif is expected even where the tag under test has an unusable value.
        t.text(false, 0x0110, "model");
        c.add(t);
        const ExifInfo e = read(jpegWith(t.build()));
        EXPECT_TRUE(e.hasExif);
        c.check(e);
    }
}

// A Canon maker note: an IFD whose CameraSettings array lies elsewhere in the TIFF block.
std::vector<uint8_t> tiffWithCanonQuality(uint16_t quality) {
    // Builds the block around a note of 18 bytes: a count of one, one 12-byte entry for the
    // settings array, and a closing zero offset. The settings offset counts from the start of the
    // TIFF block, not of the note.
    auto build = [](uint32_t settingsAt) {
        TiffBuilder t(false);
        std::vector<uint8_t> note = t.u16(1);
        for (const auto& part : {t.u16(1), t.u16(kShort), t.u32(4), t.u32(settingsAt), t.u32(0)})
            note.insert(note.end(), part.begin(), part.end());
        t.text(false, 0x010F, "Canon").exif(0x927C, kUndefined, uint32_t(note.size()), note);
        return t.build();
    };
    // The first pass only measures. The offset takes four bytes whatever its value, so the second
    // pass has the same length and the settings can be appended exactly at settingsAt.
    std::vector<uint8_t> tiff = build(0);
    const auto settingsAt = uint32_t(tiff.size());
    tiff = build(settingsAt);
    // Four little-endian shorts, matching the count of 4 in the entry. The quality is the last, at
    // index 3.
    for (const uint16_t v : {uint16_t(8), uint16_t(2), uint16_t(0), quality}) tiff.insert(tiff.end(), {uint8_t(v), uint8_t(v >> 8)});
    return tiff;
}

// A Nikon maker note (format 3): its own TIFF header, the quality as text.
std::vector<uint8_t> tiffWithNikonQuality(const std::string& quality) {
    // Used only for its u16 and u32. The note is big-endian inside a little-endian block, so a
    // reader that kept the outer byte order would misread it.
    TiffBuilder n(true);
    // Ten bytes of maker prefix, then a TIFF header of the note's own, from which the offsets
    // inside the note count.
    std::vector<uint8_t> note = {'N', 'i', 'k', 'o', 'n', 0, 2, 0x10, 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8};
    std::vector<uint8_t> text(quality.begin(), quality.end());
    // The entry below promises exactly 8 characters. Shorter text is filled up with zeros and
    // longer text would be cut.
    text.resize(8, 0);
    // The text doesn't fit the four-byte field, so it follows the directory: 8 bytes of header
    // plus 2 + 12 + 4 = 18 of directory put it at 26.
    for (const auto& part : {n.u16(1), n.u16(4), n.u16(kAscii), n.u32(8), n.u32(8 + 18), n.u32(0)})
        note.insert(note.end(), part.begin(), part.end());
    note.insert(note.end(), text.begin(), text.end());
    TiffBuilder t(false);
    t.text(false, 0x010F, "NIKON CORPORATION").exif(0x927C, kUndefined, uint32_t(note.size()), note);
    return t.build();
}

TEST(Exif, QualityLevelFromMakerNotes) {
    // Stored value and expected level. Both 3 and 5 count as the best level, and 4 gives 0, the
    // level for "not given".
    const std::pair<uint16_t, int> canon[] = {{1, 1}, {2, 2}, {3, 4}, {5, 4}, {4, 0}};
    for (const auto& [stored, level] : canon) {
        SCOPED_TRACE("Canon " + std::to_string(stored));
        EXPECT_EQ(read(jpegWith(tiffWithCanonQuality(stored))).jpegQualityLevel, level);
    }
    // The blanks after FINE must not keep it from being recognised, and RAW has no JPEG level.
    const std::pair<const char*, int> nikon[] = {{"BASIC", 1}, {"NORMAL", 2}, {"FINE   ", 4}, {"RAW", 0}};
    for (const auto& [stored, level] : nikon) {
        SCOPED_TRACE(std::string("Nikon ") + stored);
        EXPECT_EQ(read(jpegWith(tiffWithNikonQuality(stored))).jpegQualityLevel, level);
    }
    // A maker note whose settings offset points past the block reads as "not given".
    std::vector<uint8_t> tiff = tiffWithCanonQuality(2);
    // Removes the four settings shorts, so the offset equals the length of the block. In the file
    // the frame header follows there, so the reader has to stop at the end of the segment, not of
    // the file.
    tiff.erase(tiff.end() - 8, tiff.end());
    EXPECT_EQ(read(jpegWith(tiff)).jpegQualityLevel, 0);
}

TEST(Exif, ProcessAndCommentComeFromTheMarkers) {
    kit::Image image = testutil::makeColourImage(40, 30);
    image.setCodecOption(kit::kJpegProgressive, kit::kTypeJpg);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(image.encode(jpeg, kit::kTypeJpg)) << image.lastError();
    // A comment longer than the record keeps, put in after the JFIF segment.
    // 991 letters, then two-byte characters: the limit of 1000 falls inside the fifth one.
    const std::string longComment = std::string(991, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9xyz";
    std::vector<uint8_t> com;
    putSegment(com, 0xFE, std::vector<uint8_t>(longComment.begin(), longComment.end()));
    // The start marker takes 2 bytes and a JFIF segment without a thumbnail 18, so byte 20 is the
    // first place between segments.
    jpeg.insert(jpeg.begin() + 20, com.begin(), com.end());

    ExifInfo e;
    // The encoded file has no EXIF block, hence false, yet the marker fields are still filled in.
    EXPECT_FALSE(kit::readExif(jpeg.data(), jpeg.size(), e));
    EXPECT_EQ(e.process, 0xC2);
    EXPECT_EQ(e.width, 40);
    EXPECT_EQ(e.height, 30);
    // 991 letters and four whole characters make 999 bytes. The fifth would take bytes 1000 and
    // 1001, and half of it would be broken UTF-8.
    EXPECT_EQ(e.comment, longComment.substr(0, 999));  // cut before the character the limit splits
    // The file with the comment still decodes.
    kit::Image back;
    EXPECT_TRUE(back.decode(jpeg.data(), jpeg.size(), kit::kTypeJpg)) << back.lastError();

    // The newline at the end of the comment is expected to be trimmed.
    EXPECT_EQ(read(jpegWith({}, "short note\n", 0xC1, 1)).comment, "short note");
    EXPECT_EQ(read(jpegWith({}, "", 0xC1, 1)).isColor, 0);
}

TEST(Exif, NotAJpegOrNoExif) {
    ExifInfo e;
    // No data at all is a valid call that finds nothing.
    EXPECT_FALSE(kit::readExif(nullptr, 0, e));
    const uint8_t png[] = {137, 80, 78, 71, 13, 10, 26, 10};
    EXPECT_FALSE(kit::readExif(png, sizeof png, e));
    EXPECT_FALSE(e.hasExif);
    // Without any JPEG markers the process stays 0 and the resolution unit 1, so a caller can
    // still divide by it.
    EXPECT_EQ(e.process, 0);
    EXPECT_EQ(e.resolutionUnit, 1);
    // An APP1 that is XMP, not EXIF, is not taken for EXIF.
    std::vector<uint8_t> jpeg = {0xFF, 0xD8};
    const std::string xmp = "http://ns.adobe.com/xap/1.0/";
    // XMP uses the same APP1 marker as EXIF, so the marker code alone can't decide; the first
    // bytes of the payload must.
    putSegment(jpeg, 0xE1, std::vector<uint8_t>(xmp.begin(), xmp.end()));
    EXPECT_FALSE(kit::readExif(jpeg.data(), jpeg.size(), e));
    // An EXIF header followed by nothing usable.
    std::vector<uint8_t> empty = {0xFF, 0xD8};
    // The header is sound, but the directory offset is 0x7FFFFFFF in a block of 8 bytes. It has to
    // be checked against the block's length before it is followed.
    putSegment(empty, 0xE1, {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F});
    EXPECT_FALSE(kit::readExif(empty.data(), empty.size(), e));
    EXPECT_FALSE(e.hasExif);
}

TEST(Exif, HostileBlocksNeverCrash) {
    const std::string dir = testutil::realFilesDir();
    if (dir.empty()) GTEST_SKIP() << "no real-world files here";
    for (const char* name : {"invalid-exif.jpg", "invalid-exif-without-x-resolution.jpg", "hopper_bad_exif.jpg",
                             "exif-dpi-zerodivision.jpg", "exif-ifd-offset.jpg", "truncated_exif_dpi.jpg",
                             "broken_exif_dpi.jpg", "exif_typeerror.jpg", "exif_gps_typeerror.jpg", "empty_gps_ifd.jpg",
                             "multiple_exif.jpg", "sugarshack_bad_mpo_header.jpg", "truncated_app14.jpg",
                             "jpeg_ff00_header.jpg", "junk_jpeg_header.jpg"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> file = testutil::readFile(dir + "/" + name);
        ASSERT_FALSE(file.empty());
        ExifInfo e;
        // The result isn't checked, as either answer is acceptable. What counts is that the call
        // returns and leaves finite numbers.
        kit::readExif(file.data(), file.size(), e);
        EXPECT_TRUE(allFinite(e));
        EXPECT_LE(e.comment.size(), ExifInfo::kMaxCommentLength);
    }

    // Cut anywhere, or with bytes of the EXIF block changed at random: whatever can be read.
    const std::vector<uint8_t> flower = testutil::readFile(dir + "/flower.jpg");
    // The loops below read up to 7992 bytes and copy the first 7700, so a shorter file must stop
    // the test here.
    ASSERT_GT(flower.size(), 8000u);
    // The cut lengths run from 0 to 7992 in steps of 37, so they fall at varied places within
    // segments, entries and values.
    for (size_t keep = 0; keep < 8000; keep += 37) {
        ExifInfo e;
        kit::readExif(flower.data(), keep, e);
        ASSERT_TRUE(allFinite(e)) << keep;
    }
    // The fixed seed makes the same bytes change on each run, so the round number printed on
    // failure is enough to repeat it.
    std::mt19937 random(12345);
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bad(flower.begin(), flower.begin() + 7700);
        // Changes up to eight bytes, at positions 24 to 7623 of the 7700. The first 24 stay as
        // they are, so the file still opens with its start marker and its first segment marker.
        // The same position may be drawn twice.
        for (int i = 0; i < 8; ++i) bad[24 + random() % 7600] = uint8_t(random());
        ExifInfo e;
        kit::readExif(bad.data(), bad.size(), e);
        ASSERT_TRUE(allFinite(e)) << round;
    }
}

}  // namespace
