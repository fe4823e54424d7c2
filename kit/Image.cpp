/*
 * Holds a bitmap of 1, 4, 8 or 24 bits a pixel with its palette, optional alpha and selection
 * planes, and nested frames and layers. The pixel buffer is a raw pointer paired with
 * allocatePixels and releasePixels, while the planes and nested images free themselves. Creating,
 * copying and moving all pass through destroy, which keeps the rule that an image without pixels
 * has no size. Operations can build their result in a second image and hand it over with
 * replacePixels. The last palette search is cached in info_, so code that changes the palette must
 * clear lastLookupValid.
 */
#include "kit/Image.h"
#include "kit/PackedIndex.h"
#include "kit/PixelMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace kit {

// Copies field by field, with progress and escape going through load and store. A field added to
// the struct is lost on assignment unless it is added here too.
ImageInfo& ImageInfo::operator=(const ImageInfo& o) {
    if (this == &o) return *this;
    rowBytes = o.rowBytes;
    type = o.type;
    std::memcpy(lastError, o.lastError, sizeof lastError);
    progress.store(o.progress.load());
    escape.store(o.escape.load());
    transIndex = o.transIndex;
    transColor = o.transColor;
    jpegQuality = o.jpegQuality;
    jpegScale = o.jpegScale;
    frame = o.frame;
    numFrames = o.numFrames;
    frameDelay = o.frameDelay;
    xDpi = o.xDpi;
    yDpi = o.yDpi;
    selectionBox = o.selectionBox;
    alphaMax = o.alphaMax;
    alphaPaletteEnabled = o.alphaPaletteEnabled;
    paintingEnabled = o.paintingEnabled;
    xOffset = o.xOffset;
    yOffset = o.yOffset;
    std::memcpy(codecOptions, o.codecOptions, sizeof codecOptions);
    lastLookupColor = o.lastLookupColor;
    lastLookupIndex = o.lastLookupIndex;
    lastLookupValid = o.lastLookupValid;
    numLayers = o.numLayers;
    flags = o.flags;
    dispose = o.dispose;
    keepAllFrames = o.keepAllFrames;
    littleEndian = o.littleEndian;
    return *this;
}

namespace {

// Clamped: a damaged file may declare a resolution whose pels per metre do not fit.
int32_t dpiToPelsPerMeter(int32_t dpi) {
    // 10000 / 254 is the number of inches in a metre, and 0.5 rounds positive values: 96 dpi gives
    // 3779.53 + 0.5, stored as 3780.
    const double pels = dpi * 10000.0 / 254.0 + 0.5;
    return static_cast<int32_t>(std::clamp(pels, double(INT32_MIN), double(INT32_MAX)));
}

// Returns null instead of throwing when memory runs out, so callers must test the result.
std::unique_ptr<uint8_t[]> allocPlane(size_t size, uint8_t fill) {
    std::unique_ptr<uint8_t[]> plane(new (std::nothrow) uint8_t[size]);
    if (plane) std::memset(plane.get(), fill, size);
    return plane;
}

}  // namespace

// A constructor can't return create's false; a refused size shows as an image without pixels.
Image::Image(uint32_t width, uint32_t height, uint32_t bpp, uint32_t type) { create(width, height, bpp, type); }

Image::Image(const Image& other) { copyFrom(other); }

Image& Image::operator=(const Image& other) {
    // Copy first: `other` may be one of this image's own frames or layers.
    if (this != &other) *this = Image(other);
    return *this;
}

Image::Image(Image&& other) noexcept { *this = std::move(other); }

Image& Image::operator=(Image&& other) noexcept {
    if (this == &other) return *this;
    // Take everything out of `other` before freeing ours: it may be one of our frames or layers.
    const BitmapHeader header = std::exchange(other.header_, BitmapHeader{});
    // The record is copied, not emptied: the moved-from image keeps its info_ while its header is
    // reset and its pixels are gone.
    const ImageInfo info = other.info_;
    std::vector<Rgb> palette = std::move(other.palette_);
    uint8_t* pixels = std::exchange(other.pixels_, nullptr);
    std::unique_ptr<uint8_t[]> alpha = std::move(other.alpha_);
    std::unique_ptr<uint8_t[]> selection = std::move(other.selection_);
    std::vector<std::unique_ptr<Image>> frames = std::move(other.frames_);
    std::vector<std::unique_ptr<Image>> layers = std::move(other.layers_);
    std::string warning = std::move(other.loadWarning_);
    // This may delete `other` itself, so the lines below use only the locals.
    destroy();
    header_ = header;
    info_ = info;
    palette_ = std::move(palette);
    pixels_ = pixels;
    alpha_ = std::move(alpha);
    selection_ = std::move(selection);
    frames_ = std::move(frames);
    layers_ = std::move(layers);
    loadWarning_ = std::move(warning);
    return *this;
}

Image::~Image() { destroy(); }

// Deep copy; nested images go through the copy constructor and so recurse. It destroys this image
// first, so `other` must not be one of its own frames or layers.
void Image::copyFrom(const Image& other) {
    destroy();
    header_ = other.header_;
    info_ = other.info_;
    palette_ = other.palette_;
    loadWarning_ = other.loadWarning_;
    if (other.pixels_) {
        pixels_ = allocatePixels(other.imageSize());
        if (!pixels_) {
            header_ = BitmapHeader{};
            setLastError("Image::Create can't allocate memory");
            return;
        }
        std::memcpy(pixels_, other.pixels_, other.imageSize());
    }
    // Planes hold one byte a pixel with no row padding, unlike the pixel rows, so their size is
    // plain width times height.
    const size_t plane = size_t(width()) * height();
    if (other.alpha_ && (alpha_ = allocPlane(plane, 0))) std::memcpy(alpha_.get(), other.alpha_.get(), plane);
    if (other.selection_ && (selection_ = allocPlane(plane, 0)))
        std::memcpy(selection_.get(), other.selection_.get(), plane);
    // Empty entries are kept so that the indexes of the others stay the same.
    for (const auto& f : other.frames_) frames_.push_back(f ? std::make_unique<Image>(*f) : nullptr);
    for (const auto& l : other.layers_) layers_.push_back(l ? std::make_unique<Image>(*l) : nullptr);
}

bool Image::create(uint32_t width, uint32_t height, uint32_t bpp, uint32_t type) {
    destroy();
    header_ = BitmapHeader{};
    // The header stores both sizes as signed 32-bit numbers, which sets the upper limit.
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu)
        return fail("Image::Create : width and height must be greater than zero");
    // Depths other than 1, 4 and 8, such as 16 or 32, become 24.
    if (bpp != 1 && bpp != 4 && bpp != 8) bpp = 24;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, so 16 bytes. At the largest accepted size the total is about 3 * 2^62, which
    // still fits 64 bits, so the check below sees the true value.
    const uint64_t rowBytes = ((uint64_t(width) * bpp + 31) / 32) * 4;
    const uint64_t total = rowBytes * height;
    // The alpha plane and selection come on top of the pixels, so keep room for them too.
    if (total > kMaxImageBytes || rowBytes > 0xffffffffu) return fail("Image::Create can't allocate memory");
    pixels_ = allocatePixels(size_t(total));
    if (!pixels_) return fail("Image::Create can't allocate memory");

    header_.width = static_cast<int32_t>(width);
    header_.height = static_cast<int32_t>(height);
    header_.bitCount = static_cast<uint16_t>(bpp);
    header_.sizeImage = static_cast<uint32_t>(total);
    // destroy leaves info_ alone, so a resolution set before create reaches the new header.
    header_.xPelsPerMeter = dpiToPelsPerMeter(info_.xDpi);
    header_.yPelsPerMeter = dpiToPelsPerMeter(info_.yDpi);
    const uint32_t colors = bpp <= 8 ? 1u << bpp : 0;
    header_.clrUsed = colors;
    palette_.assign(colors, Rgb{});
    if (colors) setGreyPalette();
    info_.rowBytes = static_cast<uint32_t>(rowBytes);
    info_.type = type;
    info_.lastLookupValid = false;
    info_.selectionBox = Rect{};
    return true;
}

// Leaves info_ and loadWarning_ as they are, so the resolution and the last error outlive the
// pixels.
void Image::destroy() {
    releasePixels(pixels_);
    pixels_ = nullptr;
    // Without pixels the image has no size or palette, so loops over it do nothing.
    header_ = BitmapHeader{};
    palette_.clear();
    alpha_.reset();
    selection_.reset();
    frames_.clear();
    layers_.clear();
}

// Takes over the pixels, palette, planes and selection box of `result`, but keeps this image's
// resolution, type, frames and layers. `result` ends without pixels, so its header is cleared as
// well.
void Image::replacePixels(Image&& result) {
    if (&result == this) return;
    releasePixels(pixels_);
    const int32_t xPels = header_.xPelsPerMeter, yPels = header_.yPelsPerMeter;
    header_ = result.header_;
    header_.xPelsPerMeter = xPels;
    header_.yPelsPerMeter = yPels;
    info_.rowBytes = result.info_.rowBytes;
    info_.selectionBox = result.info_.selectionBox;
    info_.lastLookupValid = false;
    palette_ = std::move(result.palette_);
    pixels_ = std::exchange(result.pixels_, nullptr);
    alpha_ = std::move(result.alpha_);
    selection_ = std::move(result.selection_);
    result.header_ = BitmapHeader{};
}

void Image::replacePixelsKeepPlanes(Image&& result) {
    if (&result == this) return;
    // Compare sizes and set the planes aside first: replacePixels overwrites them and empties the
    // header of `result`. With equal sizes this image's planes win over those of `result`;
    // otherwise the ones that came with `result` stay.
    const bool sameSize = result.width() == width() && result.height() == height();
    auto alpha = std::move(alpha_);
    auto selection = std::move(selection_);
    const Rect box = info_.selectionBox;
    replacePixels(std::move(result));
    if (!sameSize) return;  // planes of another size would not fit the new pixels
    alpha_ = std::move(alpha);
    selection_ = std::move(selection);
    info_.selectionBox = box;
}

Rgb Image::paletteColor(uint32_t index) const { return index < palette_.size() ? palette_[index] : Rgb{}; }

void Image::setPaletteColor(uint32_t index, Rgb color) {
    if (index < palette_.size()) palette_[index] = color;
    info_.lastLookupValid = false;
}

// Extra colours are ignored, and a short list leaves the remaining entries unchanged.
void Image::setPalette(const Rgb* colors, uint32_t count) {
    const uint32_t n = std::min<uint32_t>(count, numColors());
    std::copy(colors, colors + n, palette_.begin());
    info_.lastLookupValid = false;
}

void Image::setGreyPalette() {
    const uint32_t n = numColors();
    for (uint32_t i = 0; i < n; ++i) {
        // Spreads the entries evenly from 0 to 255: with 16 colours the step is 17, with 2 they
        // are 0 and 255. The test on n avoids a division by zero.
        const auto v = static_cast<uint8_t>(n > 1 ? i * 255 / (n - 1) : 0);
        palette_[i] = Rgb{v, v, v, 0};
    }
    info_.lastLookupValid = false;
}

// Accepts grey entries in any order, so an index need not follow brightness; hasGreyRamp checks
// for that. An image without a palette is not grey here.
bool Image::isGrey() const {
    if (palette_.empty()) return false;
    return std::all_of(palette_.begin(), palette_.end(),
                       [](const Rgb& c) { return c.red == c.green && c.green == c.blue; });
}

bool Image::hasGreyRamp() const {
    const uint32_t n = numColors();
    if (n < 2) return false;
    for (uint32_t i = 0; i < n; ++i) {
        // Must stay the same formula as in setGreyPalette, or a palette made there would no longer
        // be recognised.
        const auto v = static_cast<uint8_t>(i * 255 / (n - 1));
        if (palette_[i].red != v || palette_[i].green != v || palette_[i].blue != v) return false;
    }
    return true;
}

// Searches for the smallest squared distance, and the lowest index wins a tie. In a 16-step grey
// ramp, (10, 10, 10) is 300 from entry 0 and 3 * 49 = 147 from entry 1, so it gives 1. Runs of one
// colour are answered from the cache. As the call writes that cache, two threads must not use it
// on one image at once.
uint8_t Image::nearestIndex(Rgb color) {
    if (palette_.empty()) return 0;
    // Colours that differ only in this byte share one cached answer.
    color.reserved = 0;
    if (info_.lastLookupValid && info_.lastLookupColor == color) return info_.lastLookupIndex;
    uint32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (uint32_t i = 0; i < palette_.size(); ++i) {
        const int db = palette_[i].blue - color.blue;
        const int dg = palette_[i].green - color.green;
        const int dr = palette_[i].red - color.red;
        const int64_t d = int64_t(db) * db + int64_t(dg) * dg + int64_t(dr) * dr;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    info_.lastLookupColor = color;
    info_.lastLookupIndex = static_cast<uint8_t>(best);
    info_.lastLookupValid = true;
    return static_cast<uint8_t>(best);
}

// A 24-bit image has no indexes and gives 0, as do points outside; callers can't tell that from a
// real index 0.
uint8_t Image::pixelIndex(int32_t x, int32_t y) const {
    if (!pixels_ || !isInside(x, y) || bpp() > 8) return 0;
    return indexAt(row(static_cast<uint32_t>(y)), bpp(), uint32_t(x));
}

void Image::setPixelIndex(int32_t x, int32_t y, uint8_t index) {
    if (!pixels_ || !isInside(x, y) || bpp() > 8) return;
    setIndexAt(row(static_cast<uint32_t>(y)), bpp(), uint32_t(x), index);
}

Rgb Image::pixelColor(int32_t x, int32_t y, bool withAlpha) const {
    if (!pixels_ || !isInside(x, y)) return Rgb{};
    Rgb c;
    if (bpp() == 24) {
        const uint8_t* p = row(static_cast<uint32_t>(y)) + size_t(x) * 3;
        c = Rgb{p[0], p[1], p[2], 0};
    } else {
        c = paletteColor(pixelIndex(x, y));
        // The palette's fourth byte is not alpha, so it is dropped before the plane's value may
        // take its place.
        c.reserved = 0;
    }
    if (withAlpha) c.reserved = alpha_ ? alpha(x, y) : 255;
    return c;
}

// With a palette the nearest entry is stored, so reading the pixel back may give another colour.
// Alpha is written only if the plane already exists; it is not created here.
void Image::setPixelColor(int32_t x, int32_t y, Rgb color, bool setAlpha) {
    if (!pixels_ || !isInside(x, y)) return;
    if (bpp() == 24) {
        uint8_t* p = row(static_cast<uint32_t>(y)) + size_t(x) * 3;
        p[0] = color.blue;
        p[1] = color.green;
        p[2] = color.red;
    } else {
        setPixelIndex(x, y, nearestIndex(color));
    }
    // The parameter hides the method of the same name, hence `this->`.
    if (setAlpha && alpha_) this->setAlpha(x, y, color.reserved);
}

// A new plane starts fully opaque at 255. An existing one keeps its values, whereas
// selectionCreate clears the one it finds.
bool Image::alphaCreate() {
    if (!pixels_) return false;
    if (alpha_) return true;
    alpha_ = allocPlane(size_t(width()) * height(), 255);
    return alpha_ != nullptr;
}

uint8_t Image::alpha(int32_t x, int32_t y) const {
    if (!alpha_ || !isInside(x, y)) return 255;
    // Widened before multiplying, so the offset of a large picture does not wrap at 32 bits.
    return alpha_[size_t(y) * width() + x];
}

void Image::setAlpha(int32_t x, int32_t y, uint8_t value) {
    if (alpha_ && isInside(x, y)) alpha_[size_t(y) * width() + x] = value;
}

bool Image::selectionCreate() {
    if (!pixels_) return false;
    const size_t plane = size_t(width()) * height();
    if (selection_)
        std::memset(selection_.get(), 0, plane);
    else
        selection_ = allocPlane(plane, 0);
    info_.selectionBox = Rect{};
    return selection_ != nullptr;
}

void Image::selectionDelete() {
    selection_.reset();
    info_.selectionBox = Rect{};
}

// Without a selection plane every point counts as selected, even one outside the image; with a
// plane, points outside do not.
bool Image::isSelected(int32_t x, int32_t y) const {
    if (!selection_) return true;
    return isInside(x, y) && selection_[size_t(y) * width() + x] != 0;
}

// Scans the whole plane, so call it after the selection changes. Starting from an inside-out box
// lets the first selected pixel set all four sides: pixels (3, 2) and (5, 4) give left 3, right 6,
// bottom 2, top 5.
void Image::updateSelectionBox() {
    // The box is left/bottom inclusive, right/top exclusive, in kit rows (top above bottom).
    Rect box{int32_t(width()), 0, 0, int32_t(height())};
    if (!selection_) {
        info_.selectionBox = Rect{0, int32_t(height()), int32_t(width()), 0};
        return;
    }
    bool any = false;
    for (uint32_t y = 0; y < height(); ++y) {
        const uint8_t* r = selection_.get() + size_t(y) * width();
        for (uint32_t x = 0; x < width(); ++x) {
            if (!r[x]) continue;
            any = true;
            box.left = std::min<int32_t>(box.left, x);
            box.right = std::max<int32_t>(box.right, x + 1);
            box.bottom = std::min<int32_t>(box.bottom, y);
            box.top = std::max<int32_t>(box.top, y + 1);
        }
    }
    // With nothing selected, the inside-out starting values must not get out.
    info_.selectionBox = any ? box : Rect{};
}

// The resolution lives in both info_ and the header; set them together, since create derives the
// header's value from info_.
void Image::setXDpi(int32_t dpi) {
    info_.xDpi = dpi;
    header_.xPelsPerMeter = dpiToPelsPerMeter(dpi);
}

void Image::setYDpi(int32_t dpi) {
    info_.yDpi = dpi;
    header_.yPelsPerMeter = dpiToPelsPerMeter(dpi);
}

// The image keeps ownership, so the pointer lasts only as long as the frame stays in the list.
Image* Image::frameImage(int32_t index) {
    if (index < 0 || size_t(index) >= frames_.size()) return nullptr;
    return frames_[size_t(index)].get();
}

// Null clears the message; longer text is cut to leave room for the closing NUL.
void Image::setLastError(const char* text) {
    // memmove: the text may come from this very record.
    const size_t length = text ? strnlen(text, kErrorTextSize - 1) : 0;
    if (length) std::memmove(info_.lastError, text, length);
    info_.lastError[length] = 0;
}

size_t Image::dibSize() const {
    if (!pixels_) return 0;
    // A 40-byte header, 4 bytes for each palette entry, then the pixels: 10 x 10 at 8 bits needs
    // 40 + 1024 + 120 = 1184 bytes.
    return 40 + 4 * palette_.size() + imageSize();
}

// Writes exactly dibSize() bytes, so `out` must have that much room. The numbers go out byte by
// byte, lowest first, whatever the byte order of the machine, and each helper moves `out` on; the
// order of the calls is therefore the layout.
void Image::writeDib(uint8_t* out) const {
    if (!pixels_) return;
    auto put16 = [&out](uint16_t v) {
        out[0] = uint8_t(v);
        out[1] = uint8_t(v >> 8);
        out += 2;
    };
    auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out[i] = uint8_t(v >> (8 * i));
        out += 4;
    };
    put32(header_.size);
    put32(uint32_t(header_.width));
    put32(uint32_t(header_.height));
    put16(header_.planes);
    put16(header_.bitCount);
    put32(header_.compression);
    put32(header_.sizeImage);
    put32(uint32_t(header_.xPelsPerMeter));
    put32(uint32_t(header_.yPelsPerMeter));
    put32(header_.clrUsed);
    put32(header_.clrImportant);
    for (const Rgb& c : palette_) {
        out[0] = c.blue;
        out[1] = c.green;
        out[2] = c.red;
        out[3] = c.reserved;
        out += 4;
    }
    std::memcpy(out, pixels_, imageSize());
}

}  // namespace kit
