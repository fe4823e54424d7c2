/*
 * Turns an image, with its record, planes, layers and frames, into one flat run of bytes and back.
 * Writing takes two passes that must agree: dumpSize measures the whole tree, then putDump fills a
 * buffer already known to be large enough. Reading goes through readDump in the same field order,
 * comparing declared sizes with the bytes at hand before it allocates. Layers and frames are
 * complete dumps themselves, so both directions recurse, down to kMaxDumpNesting. Zero bytes means
 * failure both ways; the reader also leaves the reason in the image's error text.
 */
#include "kit/ImageDump.h"

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace kit {

namespace {

// Layout: bitmap header, information record, the device-independent bitmap, then flagged planes
// and nested dumps.
constexpr size_t kHeaderBytes = 40;
constexpr size_t kRecordAt = kHeaderBytes;
constexpr size_t kRecordBytes = 444;
// 40 + 444 = 484, so a dump shorter than 484 bytes cannot even hold its header and record.
constexpr size_t kDibAt = kRecordAt + kRecordBytes;
// The smallest possible dump: a 1 x 1 24-bit image (4-byte row, no palette) and four zero flags.
constexpr size_t kMinDumpBytes = kDibAt + kHeaderBytes + 4 + 4;

// Offsets of the fields within the information record.
enum RecordOffset : size_t {
    kRecRowBytes = 0,
    kRecPixelAddress = 4,  // writer-side pointers: written as 0, never read
    kRecGhostAddress = 8,
    kRecParentAddress = 12,
    kRecType = 16,
    // The text field runs from 20 up to 276, which gives it 256 bytes including the terminating
    // zero.
    kRecLastError = 20,
    kRecProgress = 276,
    kRecEscape = 280,
    kRecTransIndex = 284,
    kRecTransColor = 288,
    kRecJpegQuality = 292,
    kRecJpegScale = 296,
    kRecFrame = 300,
    kRecNumFrames = 304,
    kRecFrameDelay = 308,
    kRecXDpi = 312,
    kRecYDpi = 316,
    // Four 32-bit values in the order left, top, right, bottom, filling 320 to 335.
    kRecSelectionBox = 320,
    kRecAlphaMax = 336,
    kRecAlphaPaletteEnabled = 337,
    kRecPaintingEnabled = 338,
    kRecXOffset = 340,
    kRecYOffset = 344,
    kRecCodecOptions = 348,
    kRecLastLookupColor = 424,
    kRecLastLookupIndex = 428,
    kRecLastLookupValid = 429,
    kRecNumLayers = 432,
    kRecFlags = 436,
    kRecDispose = 440,
    kRecKeepAllFrames = 441,
    kRecLittleEndian = 442,
};
// Ties the slot count to the fixed layout: (424 - 348) / 4 = 19 slots. Adding a slot would push
// the later fields along and change the format, so the build stops here instead.
static_assert(kRecCodecOptions + 4 * kCodecOptionSlots == kRecLastLookupColor);
// The last flag sits at 442 and one zero byte of padding after it completes the 444.
static_assert(kRecLittleEndian + 2 == kRecordBytes);

constexpr const char* kTruncated = "Image dump: data is truncated";
constexpr const char* kBadHeader = "Image dump: unsupported bitmap header";
constexpr const char* kInconsistent = "Image dump: sizes in the dump disagree";
constexpr const char* kBadFlag = "Image dump: bad flag byte";
constexpr const char* kBadLayerCount = "Image dump: bad number of layers";
constexpr const char* kBadFrameCount = "Image dump: bad number of frames";
constexpr const char* kTooDeep = "Image dump: layers or frames nest too deeply";
// Same wording as the error of Image::create, so a failed plane allocation reads like a failed
// pixel allocation.
constexpr const char* kNoMemory = "Image::Create can't allocate memory";

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
// Low byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01. Signed
// fields are cast to uint32_t by the callers, and getI32 brings negative values back.
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void putRgb(uint8_t* p, Rgb c) {
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
    p[3] = c.reserved;
}
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened to uint32_t before the shift; as a plain int, a top byte of 0x80 or more
// shifted by 24 would land in the sign bit.
uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t getI32(const uint8_t* p) { return static_cast<int32_t>(get32(p)); }
// Mirrors putRgb only while Rgb declares its members in the order blue, green, red, reserved.
Rgb getRgb(const uint8_t* p) { return Rgb{p[0], p[1], p[2], p[3]}; }

// Sets the reason and returns 0 bytes consumed.
size_t refuse(Image& image, const char* why) {
    image.setLastError(why);
    return 0;
}

using ImageList = std::vector<std::unique_ptr<Image>>;

// The one test for whether a list entry gets dumped. The size, the count in the record, the flag
// byte and the writing loop all rely on it; if one of them used another test, the buffer size or
// the stored count would no longer match the bytes written.
bool isPresent(const std::unique_ptr<Image>& entry) { return entry && entry->isValid(); }

size_t presentCount(const ImageList& list) {
    size_t n = 0;
    for (const auto& entry : list) n += isPresent(entry) ? 1 : 0;
    return n;
}

// Widened before multiplying, since 70000 x 70000 = 4.9 billion would wrap in 32 bits.
size_t planeSize(const Image& image) { return size_t(image.width()) * image.height(); }

// Must add up exactly what putDump writes, because putDump never checks for room. The trailing 4
// are the flag bytes for alpha, selection, layers and frames, which are written even when the part
// is absent.
size_t dumpSize(const Image& image, int depth) {
    if (!image.isValid() || depth > kMaxDumpNesting) return 0;
    size_t total = kDibAt + image.dibSize() + 4;
    if (image.hasAlpha()) total += planeSize(image);
    if (image.hasSelection()) total += planeSize(image);
    for (const ImageList* list : {&image.layers(), &image.frames()})
        for (const auto& entry : *list) {
            if (!isPresent(entry)) continue;
            const size_t nested = dumpSize(*entry, depth + 1);
            // Entries without pixels were skipped above, so 0 here means the tree is too deep.
            // That voids the whole dump rather than producing one that readDump would refuse at
            // the same depth.
            if (nested == 0) return 0;
            total += nested;
        }
    return total;
}

void putHeader(uint8_t* p, const BitmapHeader& h) {
    put32(p + 0, h.size);
    put32(p + 4, uint32_t(h.width));
    put32(p + 8, uint32_t(h.height));
    put16(p + 12, h.planes);
    put16(p + 14, h.bitCount);
    put32(p + 16, h.compression);
    put32(p + 20, h.sizeImage);
    put32(p + 24, uint32_t(h.xPelsPerMeter));
    put32(p + 28, uint32_t(h.yPelsPerMeter));
    put32(p + 32, h.clrUsed);
    put32(p + 36, h.clrImportant);
}

// The reader takes the record's numLayers / numFrames as the number of nested dumps when the
// matching flag is set. So when a table is written, the count written is the number of present
// entries (non-null, with pixels) actually dumped, even if the record says otherwise; without
// a frame table numFrames keeps its meaning "frames in the file" and is written unchanged.
// A table with no present entry is not written at all (flag 0).
void putRecord(uint8_t* r, const Image& image, size_t layersWritten, size_t framesWritten) {
    const ImageInfo& info = image.info();
    // Clears padding, the pointer fields and the rest of the error text, so no leftover bytes of
    // the caller's buffer end up in the dump.
    std::memset(r, 0, kRecordBytes);
    put32(r + kRecRowBytes, image.rowBytes());
    put32(r + kRecType, info.type);
    // Stops one short of the array size, so the zero left by the memset always ends the text.
    const size_t errorLength = strnlen(info.lastError, kErrorTextSize - 1);
    std::memcpy(r + kRecLastError, info.lastError, errorLength);
    put32(r + kRecProgress, uint32_t(info.progress.load(std::memory_order_relaxed)));
    put32(r + kRecEscape, uint32_t(info.escape.load(std::memory_order_relaxed)));
    put32(r + kRecTransIndex, uint32_t(info.transIndex));
    putRgb(r + kRecTransColor, info.transColor);
    // Stores the float's bit pattern, so the quality comes back exactly, with no rounding.
    put32(r + kRecJpegQuality, std::bit_cast<uint32_t>(info.jpegQuality));
    r[kRecJpegScale] = info.jpegScale;
    put32(r + kRecFrame, uint32_t(info.frame));
    // With three frame entries of which one is null, 2 is written. With no frame images and
    // numFrames at 5, the 5 stays and the frame flag in putDump is 0.
    put32(r + kRecNumFrames, framesWritten ? uint32_t(framesWritten) : uint32_t(info.numFrames));
    put32(r + kRecFrameDelay, info.frameDelay);
    put32(r + kRecXDpi, uint32_t(info.xDpi));
    put32(r + kRecYDpi, uint32_t(info.yDpi));
    put32(r + kRecSelectionBox + 0, uint32_t(info.selectionBox.left));
    put32(r + kRecSelectionBox + 4, uint32_t(info.selectionBox.top));
    put32(r + kRecSelectionBox + 8, uint32_t(info.selectionBox.right));
    put32(r + kRecSelectionBox + 12, uint32_t(info.selectionBox.bottom));
    r[kRecAlphaMax] = info.alphaMax;
    r[kRecAlphaPaletteEnabled] = info.alphaPaletteEnabled ? 1 : 0;
    r[kRecPaintingEnabled] = info.paintingEnabled ? 1 : 0;
    put32(r + kRecXOffset, uint32_t(info.xOffset));
    put32(r + kRecYOffset, uint32_t(info.yOffset));
    for (int i = 0; i < kCodecOptionSlots; ++i) put32(r + kRecCodecOptions + 4 * size_t(i), info.codecOptions[i]);
    putRgb(r + kRecLastLookupColor, info.lastLookupColor);
    r[kRecLastLookupIndex] = info.lastLookupIndex;
    r[kRecLastLookupValid] = info.lastLookupValid ? 1 : 0;
    put32(r + kRecNumLayers, uint32_t(layersWritten));
    put32(r + kRecFlags, info.flags);
    r[kRecDispose] = info.dispose;
    r[kRecKeepAllFrames] = info.keepAllFrames ? 1 : 0;
    r[kRecLittleEndian] = info.littleEndian ? 1 : 0;
}

// Writes the dump at p (room already checked) and returns the end.
uint8_t* putDump(const Image& image, uint8_t* p) {
    const size_t layers = presentCount(image.layers());
    const size_t frames = presentCount(image.frames());
    putHeader(p, image.header());
    putRecord(p + kRecordAt, image, layers, frames);
    p += kDibAt;
    // writeDib puts out the bitmap header a second time, followed by palette and pixels; readDump
    // insists that this copy agrees with the one at the start.
    image.writeDib(p);
    p += image.dibSize();
    const size_t plane = planeSize(image);
    // Alpha first, then selection. readDump tells the two planes apart by position alone, so the
    // order is part of the format, as is layers before frames below.
    for (const uint8_t* extra : {image.alphaPlane(), image.selectionMask()}) {
        *p++ = extra ? 1 : 0;
        if (extra) {
            std::memcpy(p, extra, plane);
            p += plane;
        }
    }
    for (const ImageList* list : {&image.layers(), &image.frames()}) {
        *p++ = presentCount(*list) ? 1 : 0;
        for (const auto& entry : *list)
            if (isPresent(entry)) p = putDump(*entry, p);
    }
    return p;
}

// Header fields a dump must agree on, both at its start and in the bitmap it carries.
struct DumpHeader {
    uint32_t size, compression, sizeImage, clrUsed;
    int32_t width, height;
    uint16_t planes, bitCount;

    // Reads up to byte 35 without a size check, so the caller must have made sure the bytes are
    // there. Resolution and clrImportant are left out of the comparison; the resolution is taken
    // from the record instead.
    explicit DumpHeader(const uint8_t* p)
        : size(get32(p)), compression(get32(p + 16)), sizeImage(get32(p + 20)), clrUsed(get32(p + 32)),
          width(getI32(p + 4)), height(getI32(p + 8)), planes(get16(p + 12)), bitCount(get16(p + 14)) {}
    bool sameAs(const DumpHeader& o) const {
        return size == o.size && compression == o.compression && sizeImage == o.sizeImage && clrUsed == o.clrUsed &&
               width == o.width && height == o.height && planes == o.planes && bitCount == o.bitCount;
    }
};

// Declared ahead because readNested and readDump call each other.
size_t readDump(const uint8_t* data, size_t size, Image& image, int depth);

// Reads `count` nested dumps into `list`; returns the bytes consumed, 0 on failure.
size_t readNested(const uint8_t* data, size_t size, int32_t count, const char* badCount, Image& image,
                  ImageList& list, int depth) {
    // Bounds the count by what could possibly fit before any image is built. With 1100 bytes left,
    // 1100 / 532 = 2, so a count of 3 is refused. A count of zero is refused too, since the flag
    // has just said that entries follow.
    if (count <= 0 || uint64_t(count) > size / kMinDumpBytes) return refuse(image, badCount);
    size_t pos = 0;
    for (int32_t i = 0; i < count; ++i) {
        auto nested = std::make_unique<Image>();
        const size_t used = readDump(data + pos, size - pos, *nested, depth + 1);
        // Copies the inner reason outwards one level at a time, so the outermost image reports
        // what went wrong in the deepest one.
        if (used == 0) return refuse(image, nested->lastError());
        list.push_back(std::move(nested));
        pos += used;
    }
    return pos;
}

// Reads a 0/1 flag byte at pos, moving past it.
bool readFlag(const uint8_t* data, size_t size, size_t& pos, bool& flag, Image& image) {
    // After success pos is at most size, which is what keeps the later size - pos subtractions
    // from wrapping below zero.
    if (pos >= size) return image.fail(kTruncated);
    if (data[pos] > 1) return image.fail(kBadFlag);
    flag = data[pos++] == 1;
    return true;
}

// Reads a plane of width*height bytes (alpha or selection) when its flag is set.
bool readPlane(const uint8_t* data, size_t size, size_t& pos, Image& image, bool alpha) {
    bool present = false;
    if (!readFlag(data, size, pos, present, image)) return false;
    if (!present) return true;
    const size_t plane = planeSize(image);
    // Compared before allocating, so a short dump cannot cause a plane to be created for bytes
    // that are not there.
    if (size - pos < plane) return image.fail(kTruncated);
    if (!(alpha ? image.alphaCreate() : image.selectionCreate())) return image.fail(kNoMemory);
    std::memcpy(alpha ? image.alphaPlane() : image.selectionMask(), data + pos, plane);
    pos += plane;
    return true;
}

// Runs after create and the palette, because the check on the remembered lookup needs the final
// number of colours. Row size was checked by readDump, and the selection box is left for it to set
// later.
void applyRecord(const uint8_t* r, Image& image) {
    ImageInfo& info = image.info();
    // The stored text may lack a terminating zero, so the last byte is forced to 0.
    std::memcpy(info.lastError, r + kRecLastError, kErrorTextSize - 1);
    info.lastError[kErrorTextSize - 1] = 0;
    info.progress.store(getI32(r + kRecProgress));
    info.escape.store(getI32(r + kRecEscape));
    info.transIndex = getI32(r + kRecTransIndex);
    info.transColor = getRgb(r + kRecTransColor);
    info.jpegQuality = std::bit_cast<float>(get32(r + kRecJpegQuality));
    info.jpegScale = r[kRecJpegScale];
    info.frame = getI32(r + kRecFrame);
    info.numFrames = getI32(r + kRecNumFrames);
    info.frameDelay = get32(r + kRecFrameDelay);
    image.setXDpi(getI32(r + kRecXDpi));
    image.setYDpi(getI32(r + kRecYDpi));
    info.alphaMax = r[kRecAlphaMax];
    info.alphaPaletteEnabled = r[kRecAlphaPaletteEnabled] != 0;
    info.paintingEnabled = r[kRecPaintingEnabled] != 0;
    info.xOffset = getI32(r + kRecXOffset);
    info.yOffset = getI32(r + kRecYOffset);
    for (int i = 0; i < kCodecOptionSlots; ++i) info.codecOptions[i] = get32(r + kRecCodecOptions + 4 * size_t(i));
    // The remembered lookup is only a cache; one that cannot belong to this palette is dropped.
    info.lastLookupColor = getRgb(r + kRecLastLookupColor);
    info.lastLookupIndex = r[kRecLastLookupIndex];
    // For example, index 20 is kept with a 256-entry palette but dropped with a 16-entry one. A
    // 24-bit image has no entries, so its lookup is never valid.
    info.lastLookupValid = r[kRecLastLookupValid] != 0 && info.lastLookupIndex < image.numColors();
    info.numLayers = getI32(r + kRecNumLayers);
    info.flags = get32(r + kRecFlags);
    info.dispose = r[kRecDispose];
    info.keepAllFrames = r[kRecKeepAllFrames] != 0;
    info.littleEndian = r[kRecLittleEndian] != 0;
}

// Returns the bytes consumed, which lets readNested find where the next dump starts. On failure
// the image may be half filled; both callers read into a fresh image and discard it then.
size_t readDump(const uint8_t* data, size_t size, Image& image, int depth) {
    if (depth > kMaxDumpNesting) return refuse(image, kTooDeep);
    if (size < kDibAt) return refuse(image, kTruncated);
    const DumpHeader header(data);
    const uint8_t* record = data + kRecordAt;
    const uint32_t bpp = header.bitCount;
    if (header.size != kHeaderBytes || header.planes != 1 || header.compression != 0 ||
        (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24))
        return refuse(image, kBadHeader);

    size_t pos = kDibAt;
    if (header.width > 0 && header.height > 0) {
        // Check what the header promises against the bytes there before allocating anything.
        const uint64_t rowBytes = ((uint64_t(header.width) * bpp + 31) / 32) * 4;
        // Computed in 64 bits, so the largest positive 32-bit width and height cannot wrap. A
        // 24-bit image 5 wide and 2 high has (120 + 31) / 32 = 4 words, or 16 bytes, per row and
        // 32 bytes of pixels.
        const uint64_t imageBytes = rowBytes * uint64_t(header.height);
        const uint32_t colors = bpp <= 8 ? 1u << bpp : 0;
        if (header.sizeImage != imageBytes || header.clrUsed != colors || get32(record + kRecRowBytes) != rowBytes)
            return refuse(image, kInconsistent);
        // This one check covers the second header, the palette and the pixels, which is why the
        // copying below does not test pos again. The 5 x 2 example needs 40 + 0 + 32 = 72 bytes.
        const uint64_t dibBytes = kHeaderBytes + 4 * uint64_t(colors) + imageBytes;
        if (size - pos < dibBytes) return refuse(image, kTruncated);
        if (!DumpHeader(data + pos).sameAs(header)) return refuse(image, kInconsistent);
    }
    // Zero or negative sizes get the create error.
    if (!image.create(uint32_t(header.width), uint32_t(header.height), bpp, get32(record + kRecType))) return 0;

    // Steps over the second header, already compared with the first.
    pos += kHeaderBytes;
    for (uint32_t i = 0; i < image.numColors(); ++i, pos += 4) image.setPaletteColor(i, getRgb(data + pos));
    std::memcpy(image.bits(), data + pos, image.imageSize());
    pos += image.imageSize();
    applyRecord(record, image);

    if (!readPlane(data, size, pos, image, true)) return 0;
    if (!readPlane(data, size, pos, image, false)) return 0;
    // Set after the selection plane has been created, so the stored box is the one that stands,
    // whatever creating the mask did to it.
    image.info().selectionBox = Rect{getI32(record + kRecSelectionBox), getI32(record + kRecSelectionBox + 4),
                                     getI32(record + kRecSelectionBox + 8), getI32(record + kRecSelectionBox + 12)};

    bool hasLayers = false;
    if (!readFlag(data, size, pos, hasLayers, image)) return 0;
    if (hasLayers) {
        // If the flag was the very last byte, no bytes remain and the count check in readNested
        // refuses the dump.
        const size_t used = readNested(data + pos, size - pos, image.info().numLayers, kBadLayerCount, image,
                                       image.layers(), depth);
        if (used == 0) return 0;
        pos += used;
    }
    bool hasFrames = false;
    if (!readFlag(data, size, pos, hasFrames, image)) return 0;
    if (hasFrames) {
        const size_t used = readNested(data + pos, size - pos, image.info().numFrames, kBadFrameCount, image,
                                       image.frames(), depth);
        if (used == 0) return 0;
        pos += used;
    }
    return pos;
}

}  // namespace

// Gives 0 for an image without pixels or one nested too deeply, otherwise the exact capacity
// writeImageDump needs.
size_t imageDumpSize(const Image& image) { return dumpSize(image, 0); }

size_t writeImageDump(const Image& image, uint8_t* out, size_t capacity) {
    const size_t size = dumpSize(image, 0);
    // All refusals happen before the first byte is written, so a result of 0 leaves the buffer
    // untouched.
    if (size == 0 || !out || capacity < size) return 0;
    putDump(image, out);
    return size;
}

size_t readImageDump(const uint8_t* data, size_t size, Image& out) {
    // Decodes into a local image and moves it over only on success, so after a failure `out` keeps
    // its picture and takes just the error text. On success `out` is replaced as a whole,
    // including the error text stored in the dump.
    Image image;
    const size_t used = data ? readDump(data, size, image, 0) : refuse(image, kTruncated);
    if (used == 0) {
        out.setLastError(image.lastError());
        return 0;
    }
    out = std::move(image);
    return used;
}

}  // namespace kit
