// The kit's image object: a device-independent bitmap (1, 4, 8 or 24 bits per pixel, rows
// bottom-up, padded to 4 bytes) with palette, alpha plane, selection mask, frames and the
// information record. Row 0 is the bottom row of the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/ImageInfo.h"

namespace kit {

// Largest pixel buffer the kit allocates; a file that declares more is refused.
inline constexpr uint64_t kMaxImageBytes = uint64_t{1} << 31;

class Image {
public:
    Image() = default;
    Image(uint32_t width, uint32_t height, uint32_t bpp, uint32_t type = kTypeUnknown);
    // Full copy: pixels, palette, information record, alpha plane, selection, frames and layers.
    Image(const Image& other);
    Image& operator=(const Image& other);
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;
    ~Image();

    // Allocates zeroed pixel storage; bpp other than 1, 4, 8 or 24 becomes 24. Drops alpha,
    // selection and frames. Fails with "Image::Create : width and height must be greater than zero"
    // or "Image::Create can't allocate memory".
    bool create(uint32_t width, uint32_t height, uint32_t bpp, uint32_t type = kTypeUnknown);
    // Frees pixels, alpha, selection, frames and layers; the information record stays.
    void destroy();
    // Takes the pixels, palette, alpha plane and selection of `result` (an image an operation
    // built beside this one) and keeps this image's record: type, options, resolution,
    // transparency, frames.
    void replacePixels(Image&& result);
    // As replacePixels for a result of the same size that brings only new pixels and palette
    // (a depth change): this image keeps its alpha plane and selection.
    void replacePixelsKeepPlanes(Image&& result);
    bool isValid() const { return pixels_ != nullptr; }

    uint32_t width() const { return static_cast<uint32_t>(header_.width); }
    uint32_t height() const { return static_cast<uint32_t>(header_.height); }
    uint32_t bpp() const { return header_.bitCount; }
    uint32_t rowBytes() const { return info_.rowBytes; }
    uint32_t imageSize() const { return header_.sizeImage; }
    uint8_t* bits() { return pixels_; }
    const uint8_t* bits() const { return pixels_; }
    // Row y counted from the bottom, as stored.
    uint8_t* row(uint32_t y) { return pixels_ + size_t(y) * info_.rowBytes; }
    const uint8_t* row(uint32_t y) const { return pixels_ + size_t(y) * info_.rowBytes; }
    const BitmapHeader& header() const { return header_; }
    ImageInfo& info() { return info_; }
    const ImageInfo& info() const { return info_; }
    uint32_t type() const { return info_.type; }
    void setType(uint32_t type) { info_.type = type; }

    // Palette: 2^bpp entries for indexed images, none for 24 bits.
    uint32_t numColors() const { return static_cast<uint32_t>(palette_.size()); }
    // Writable access forgets the remembered nearest-colour lookup, which may no longer hold.
    Rgb* palette() {
        info_.lastLookupValid = false;
        return palette_.data();
    }
    const Rgb* palette() const { return palette_.data(); }
    Rgb paletteColor(uint32_t index) const;
    void setPaletteColor(uint32_t index, Rgb color);
    void setPalette(const Rgb* colors, uint32_t count);
    void setGreyPalette();
    bool isGrey() const;  // indexed with a palette whose entries are all grey
    bool hasGreyRamp() const;  // the palette is the even ramp setGreyPalette makes
    // Index of the closest palette entry (the last lookup is remembered in the record).
    uint8_t nearestIndex(Rgb color);

    bool isInside(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < header_.width && y < header_.height;
    }
    // Colour of a pixel; with alpha, the alpha value goes into `reserved`. Outside: zero.
    Rgb pixelColor(int32_t x, int32_t y, bool withAlpha = true) const;
    // Sets a pixel; indexed images take the nearest palette entry. With setAlpha the
    // `reserved` byte goes into the alpha plane (when there is one).
    void setPixelColor(int32_t x, int32_t y, Rgb color, bool setAlpha = false);
    uint8_t pixelIndex(int32_t x, int32_t y) const;
    void setPixelIndex(int32_t x, int32_t y, uint8_t index);

    // Alpha plane: width*height bytes, bottom-up, no padding.
    bool alphaCreate();  // fully opaque
    void alphaDelete() { alpha_.reset(); }
    bool hasAlpha() const { return alpha_ != nullptr; }
    uint8_t* alphaPlane() { return alpha_.get(); }
    const uint8_t* alphaPlane() const { return alpha_.get(); }
    uint8_t alpha(int32_t x, int32_t y) const;
    void setAlpha(int32_t x, int32_t y, uint8_t value);

    // Selection mask: width*height bytes, bottom-up, 0 = not selected.
    bool selectionCreate();  // nothing selected
    void selectionDelete();
    bool hasSelection() const { return selection_ != nullptr; }
    uint8_t* selectionMask() { return selection_.get(); }
    const uint8_t* selectionMask() const { return selection_.get(); }
    bool isSelected(int32_t x, int32_t y) const;  // true everywhere when there is no selection
    Rect selectionBox() const { return info_.selectionBox; }
    void updateSelectionBox();  // recomputes the box from the mask (kit rows)

    int32_t transIndex() const { return info_.transIndex; }
    void setTransIndex(int32_t index) { info_.transIndex = index; }
    Rgb transColor() const { return info_.transColor; }
    void setTransColor(Rgb color) { info_.transColor = color; }
    bool isTransparent() const { return info_.transIndex >= 0 || hasAlpha(); }

    int32_t xDpi() const { return info_.xDpi; }
    int32_t yDpi() const { return info_.yDpi; }
    void setXDpi(int32_t dpi);
    void setYDpi(int32_t dpi);
    float jpegQuality() const { return info_.jpegQuality; }
    void setJpegQuality(float q) { info_.jpegQuality = q; }
    uint32_t codecOption(uint32_t type) const { return info_.codecOptions[codecOptionSlot(type)]; }
    void setCodecOption(uint32_t option, uint32_t type) { info_.codecOptions[codecOptionSlot(type)] = option; }

    // Frames: after a load `numFrames` tells how many the file holds and `frame` which one is
    // here. With keepAllFrames set before the load, every frame is also kept as an image.
    int32_t numFrames() const { return info_.numFrames; }
    int32_t currentFrame() const { return info_.frame; }
    void selectFrame(int32_t index) { info_.frame = index; }
    bool keepAllFrames() const { return info_.keepAllFrames; }
    void setKeepAllFrames(bool keep) { info_.keepAllFrames = keep; }
    std::vector<std::unique_ptr<Image>>& frames() { return frames_; }
    const std::vector<std::unique_ptr<Image>>& frames() const { return frames_; }
    Image* frameImage(int32_t index);
    std::vector<std::unique_ptr<Image>>& layers() { return layers_; }
    const std::vector<std::unique_ptr<Image>>& layers() const { return layers_; }

    const char* lastError() const { return info_.lastError; }
    void setLastError(const char* text);
    void clearLastError() { info_.lastError[0] = 0; }
    // Sets the error text and returns false, for `return fail("...")`.
    bool fail(const char* text) {
        setLastError(text);
        return false;
    }
    // What a load left out of a damaged file ("" when it read everything). Not an error: the
    // image holds what could be decoded, and the rest is filled.
    const std::string& loadWarning() const { return loadWarning_; }
    void setLoadWarning(std::string text) { loadWarning_ = std::move(text); }
    std::atomic<int32_t>& progress() { return info_.progress; }
    std::atomic<int32_t>& escape() { return info_.escape; }
    bool escaped() const { return info_.escape.load(std::memory_order_relaxed) != 0; }

    // The device-independent bitmap: header, palette, pixel rows (size 40 + 4*colours + imageSize).
    size_t dibSize() const;
    void writeDib(uint8_t* out) const;

    // Loading and saving (ImageIO.cpp). Load keeps the frame request, keepAllFrames and the
    // codec options of the record; everything else comes from the file.
    bool load(const std::string& path, uint32_t type = kTypeUnknown);
    bool decode(const uint8_t* data, size_t size, uint32_t type = kTypeUnknown);
    bool save(const std::string& path, uint32_t type);
    bool encode(std::vector<uint8_t>& out, uint32_t type);

private:
    void copyFrom(const Image& other);

    BitmapHeader header_{};
    ImageInfo info_{};
    std::vector<Rgb> palette_;
    uint8_t* pixels_ = nullptr;  // from allocatePixels (PixelMemory.h), zeroed
    std::unique_ptr<uint8_t[]> alpha_;
    std::unique_ptr<uint8_t[]> selection_;
    std::vector<std::unique_ptr<Image>> frames_;
    std::vector<std::unique_ptr<Image>> layers_;
    std::string loadWarning_;
};

}  // namespace kit
