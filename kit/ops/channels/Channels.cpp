// Channel splits and combines.
#include "kit/ops/channels/Channels.h"

#include <array>
#include <cstdio>

#include "kit/ops/Parallel.h"
#include "kit/ops/PixelMap.h"

namespace kit {

// Splits an image into grey planes and builds images or alpha planes from grey levels, a row at a
// time. Splits and combines run over bands of rows and convert each pixel through toChannels or
// fromChannels. Their results are gathered in local images and handed over only after the last
// row, so a failed or stopped run leaves the caller's output as it was. Combining and setting
// alpha share one reader, which hides differences in depth and size between the images.
bool splitChannels(Image& image, int space, std::vector<std::unique_ptr<Image>>& channels) {
    constexpr const char* op = "SplitChannels";
    if (!detail::requireImage(image, op)) return false;
    const int count = channelCount(space);
    if (!count) return image.fail("SplitChannels: wrong colorspace");
    const uint32_t width = image.width(), height = image.height();
    std::vector<std::unique_ptr<Image>> made;
    for (int c = 0; c < count; ++c) {
        auto plane = std::make_unique<Image>();
        if (!plane->create(width, height, 8)) return image.fail(plane->lastError());
        plane->setGreyPalette();
        made.push_back(std::move(plane));
    }
    const bool done = forEachRowBand(image, height, uint64_t(width) * 12, [&](uint32_t first, uint32_t last) {
        // Every band has its own buffer, and bands cover different rows of the planes, so no
        // locking is needed.
        std::vector<uint8_t> bgr(size_t(width) * 3);
        uint8_t* out[4] = {};
        for (uint32_t y = first; y < last; ++y) {
            detail::readBgrRow(image, y, bgr.data());
            for (int c = 0; c < count; ++c) out[c] = made[size_t(c)]->row(y);
            const uint8_t* p = bgr.data();
            // RGB needs no conversion, only the reordering of blue, green, red into three planes.
            if (space == kSpaceRgb) {
                for (uint32_t x = 0; x < width; ++x, p += 3) out[0][x] = p[2], out[1][x] = p[1], out[2][x] = p[0];
                continue;
            }
            uint8_t value[4];
            for (uint32_t x = 0; x < width; ++x, p += 3) {
                toChannels(space, rgb(p[2], p[1], p[0]), value);
                for (int c = 0; c < count; ++c) out[c][x] = value[c];
            }
        }
    });
    if (!done) return detail::failStopped(image, op);
    channels = std::move(made);
    return true;
}

namespace {

// Grey levels of a row of any image; zeros beyond its width or height.
struct GreyReader {
    // Held by reference, so the image must outlive the reader. It has to stay declared before
    // paletteGrey, whose initialiser reads it.
    const Image& image;
    std::array<uint8_t, 256> paletteGrey = detail::paletteGreyLevels(image);

    void read(uint32_t y, uint32_t width, uint8_t* out) const {
        // Cleared first, so whatever the image doesn't cover stays 0, including whole rows below
        // its last one.
        std::fill(out, out + width, uint8_t(0));
        if (y >= image.height()) return;
        // A row is read at the image's full width, which would run past the end of out when the
        // image is wider. It then goes through a temporary row, of which the first width levels
        // are kept.
        if (image.width() >= width) {
            std::vector<uint8_t> row(image.width());
            detail::readGreyRow(image, y, paletteGrey, row.data());
            std::copy_n(row.begin(), width, out);
        } else {
            detail::readGreyRow(image, y, paletteGrey, out);
        }
    }
};

}  // namespace

bool combineChannels(Image& result, const Image* const* channels, int count, int space) {
    if (channelCount(space) != count) return result.fail("CombineChannels: wrong colorspace");
    for (int c = 0; c < count; ++c)
        if (!channels[c] || !channels[c]->isValid()) return result.fail("CombineChannels: invalid image");
    // The first channel sets the size; larger images are cropped to it and smaller ones padded
    // with 0.
    const uint32_t width = channels[0]->width(), height = channels[0]->height();
    Image made;
    if (!made.create(width, height, 24)) return result.fail(made.lastError());
    std::vector<GreyReader> readers;
    for (int c = 0; c < count; ++c) readers.push_back(GreyReader{*channels[c]});
    const bool done = forEachRowBand(result, height, uint64_t(width) * 12, [&](uint32_t first, uint32_t last) {
        // Four planes of width bytes one after another: with a width of 100, channel 2 starts at
        // byte 200. Spaces with three channels leave the last one unused.
        std::vector<uint8_t> planes(size_t(width) * 4);
        for (uint32_t y = first; y < last; ++y) {
            for (int c = 0; c < count; ++c) readers[size_t(c)].read(y, width, planes.data() + size_t(c) * width);
            uint8_t* p = made.row(y);
            // Zeroed so that the fourth entry is defined when count is 3.
            uint8_t value[4] = {};
            for (uint32_t x = 0; x < width; ++x, p += 3) {
                for (int c = 0; c < count; ++c) value[c] = planes[size_t(c) * width + x];
                const Rgb colour = fromChannels(space, value);
                p[0] = colour.blue, p[1] = colour.green, p[2] = colour.red;
            }
        }
    });
    if (!done) return detail::failStopped(result, "CombineChannels");
    // result gives up its old pixels only here, once all rows are complete.
    result.replacePixels(std::move(made));
    return true;
}

bool setAlphaFromImage(Image& image, const Image& source) {
    if (!detail::requireImage(image, "SetAlpha")) return false;
    if (!source.isValid()) return image.fail("SetAlpha: invalid alpha image");
    if (!image.hasAlpha() && !image.alphaCreate()) return image.fail("SetAlpha: can't allocate memory");
    const uint32_t width = image.width();
    const GreyReader reader{source};
    for (uint32_t y = 0; y < image.height(); ++y) {
        uint8_t* alpha = image.alphaPlane() + size_t(y) * width;
        reader.read(y, width, alpha);
        // The reader pads with 0, which would mean transparent, so the padding is replaced by
        // opaque 255. With a source 60 wide and an image 100 wide, columns 60 to 99 are set here.
        for (uint32_t x = std::min(width, source.width()); x < width; ++x) alpha[x] = 255;
        // Rows below the source were read as zeros over their full width, and the loop above
        // covers only the columns to the right of it.
        if (y >= source.height()) std::fill(alpha, alpha + width, uint8_t(255));
    }
    return true;
}

}  // namespace kit
