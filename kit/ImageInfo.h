// Plain records that the image object is made of: colours, rectangles, the bitmap header,
// file-type codes and the information record that travels with every image.
#pragma once

#include <atomic>
#include <cstdint>

namespace kit {

// One palette entry or pixel colour, in device-independent bitmap order.
struct Rgb {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t reserved = 0;  // alpha where an operation says so

    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb rgb(uint8_t red, uint8_t green, uint8_t blue, uint8_t reserved = 0) {
    return Rgb{blue, green, red, reserved};
}

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    friend bool operator==(const Rect&, const Rect&) = default;
};

// File-type codes of the kit; 0 is unknown.
enum FileType : uint32_t {
    kTypeUnknown = 0,
    kTypeBmp = 1,
    kTypeGif = 2,
    kTypeJpg = 3,
    kTypePng = 4,
    kTypeIco = 5,
    kTypeTif = 6,
    kTypeTga = 7,
    kTypePcx = 8,
    kTypeWbmp = 9,
    kTypeWmf = 10,
    kTypeJp2 = 11,
    kTypeJpc = 12,
    kTypePgx = 13,
    kTypePnm = 14,
    kTypeRas = 15,
    kTypeJbg = 16,
    kTypeMng = 17,
    kTypeSka = 18,
    kTypeRaw = 19,
    // Formats beyond the program's original table.
    kTypeWebp = 20,
    kTypeHeif = 21,
    kTypeAvif = 22,
    kTypeJxl = 23,
};

inline constexpr int kCodecOptionSlots = 19;

// Slot of a file type in the codec-option table: codes 0..15 map to themselves, MNG, SKA and RAW
// to 16..18, JBIG and anything else to 0.
inline constexpr int codecOptionSlot(uint32_t type) {
    if (type <= 15) return static_cast<int>(type);
    if (type == kTypeMng) return 16;
    if (type == kTypeSka) return 17;
    if (type == kTypeRaw) return 18;
    return 0;
}

// JPEG codec option bits.
inline constexpr uint32_t kJpegOptimize = 0x08;
inline constexpr uint32_t kJpegProgressive = 0x10;
inline constexpr uint32_t kJpegSubsample422 = 0x1000;
inline constexpr uint32_t kJpegSubsample444 = 0x2000;

// Bits of ImageInfo::flags.
inline constexpr uint32_t kImageIsCursor = 0x01;  // read from a cursor file; xOffset, yOffset hold the hot spot

// The 40-byte device-independent bitmap information header.
struct BitmapHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};

inline constexpr int kErrorTextSize = 256;

// Everything the kit knows about an image beside its pixels. Every field is kept in the image dump.
struct ImageInfo {
    uint32_t rowBytes = 0;  // bytes per pixel row, padded to 4
    uint32_t type = kTypeUnknown;
    char lastError[kErrorTextSize] = {};
    std::atomic<int32_t> progress{0};  // 0..100, raised by long operations
    std::atomic<int32_t> escape{0};    // set from outside to stop a long operation
    int32_t transIndex = -1;           // transparent palette index, -1 none
    Rgb transColor{};
    float jpegQuality = 90.0f;
    uint8_t jpegScale = 1;
    int32_t frame = 0;      // frame selected for loading / shown
    int32_t numFrames = 0;  // frames in the file after a load
    uint32_t frameDelay = 0;  // hundredths of a second
    int32_t xDpi = 96;
    int32_t yDpi = 96;
    Rect selectionBox{};
    uint8_t alphaMax = 255;
    bool alphaPaletteEnabled = false;
    bool paintingEnabled = true;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    uint32_t codecOptions[kCodecOptionSlots] = {};
    Rgb lastLookupColor{};
    uint8_t lastLookupIndex = 0;
    bool lastLookupValid = false;
    int32_t numLayers = 0;
    uint32_t flags = 0;
    uint8_t dispose = 0;  // frame disposal method
    bool keepAllFrames = false;
    bool littleEndian = true;

    ImageInfo() = default;
    ImageInfo(const ImageInfo& other) { *this = other; }
    ImageInfo& operator=(const ImageInfo& other);
};

}  // namespace kit
