/*
 * Builds one kit image from the raw frames of a scanned page. A single grey frame takes the grey
 * path, everything else the colour path, and the sizes of a frame are checked before its lines are
 * read, so the copying loops index without further tests. Lines arrive top first while image row 0
 * is the bottom one, hence the row number height - 1 - y throughout. A null pointer stands for
 * every failure, be it a bad frame or an image that could not be created.
 */
#include "frame/ScanImage.h"

#include <cstring>

namespace ravlo {
namespace {

// Sample x of a line as 8 bits.
uint8_t sample(const uint8_t* line, int depth, int index) {
    if (depth == 16) {
        uint16_t value;
        // Copied rather than cast, because the line need not be aligned for 16-bit access. The
        // shift then keeps the high byte: 0xABCD becomes 0xAB.
        std::memcpy(&value, line + 2 * index, 2);
        return uint8_t(value >> 8);
    }
    // The highest bit of a byte is its leftmost sample: index 10 tests mask 0x20 in byte 1.
    if (depth == 1) return (line[index / 8] & (0x80 >> (index % 8))) ? 0 : 255;
    return line[index];
}

// The height comes from the bytes received, and a partial last line is dropped: 250 bytes at 100
// per line make 2 lines.
int linesOf(const ScanFrame& frame) { return frame.bytesPerLine > 0 ? int(frame.data.size() / size_t(frame.bytesPerLine)) : 0; }

bool usable(const ScanFrame& frame, int samplesPerPixel) {
    if (frame.pixelsPerLine <= 0 || linesOf(frame) <= 0) return false;
    if (frame.depth != 1 && frame.depth != 8 && frame.depth != 16) return false;
    // Counted in 64 bits so that large widths do not overflow. 100 RGB pixels of 8 bits need 2400
    // bits, so 300 bytes per line pass, and longer, padded lines pass too.
    const int64_t bits = int64_t(frame.pixelsPerLine) * samplesPerPixel * frame.depth;
    return int64_t(frame.bytesPerLine) * 8 >= bits;
}

std::unique_ptr<kit::Image> greyPage(const ScanFrame& frame) {
    const int width = frame.pixelsPerLine, height = linesOf(frame);
    auto image = std::make_unique<kit::Image>();
    if (frame.depth == 1) {
        // Lineart keeps its bits: index 0 white, 1 black, as the scanner counts them.
        if (!image->create(uint32_t(width), uint32_t(height), 1)) return nullptr;
        image->setPaletteColor(0, kit::Rgb{255, 255, 255, 0});
        image->setPaletteColor(1, kit::Rgb{0, 0, 0, 0});
        // 10 pixels take 2 bytes. Padding after them in the scanner's line is not copied.
        const size_t bytes = size_t(width + 7) / 8;
        for (int y = 0; y < height; ++y)
            std::memcpy(image->row(uint32_t(height - 1 - y)), frame.data.data() + size_t(y) * frame.bytesPerLine, bytes);
        return image;
    }
    if (!image->create(uint32_t(width), uint32_t(height), 8)) return nullptr;
    image->setGreyPalette();
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = frame.data.data() + size_t(y) * frame.bytesPerLine;
        uint8_t* out = image->row(uint32_t(height - 1 - y));
        for (int x = 0; x < width; ++x) out[x] = sample(line, frame.depth, x);
    }
    return image;
}

// Colour from one RGB frame or from the three one-colour frames.
std::unique_ptr<kit::Image> colourPage(const std::vector<ScanFrame>& frames) {
    const ScanFrame* channel[3] = {nullptr, nullptr, nullptr};  // red, green, blue
    const bool interleaved = frames.size() == 1 && frames[0].format == ScanFormat::Rgb;
    if (!interleaved) {
        for (const ScanFrame& frame : frames) {
            // The three frames may come in any order; a grey or RGB frame among them gives -1 and
            // ends the attempt.
            const int c = frame.format == ScanFormat::Red ? 0 : frame.format == ScanFormat::Green ? 1 : frame.format == ScanFormat::Blue ? 2 : -1;
            if (c < 0 || !usable(frame, 1)) return nullptr;
            channel[c] = &frame;
        }
        // A missing colour is still null here. Red is checked first, so channel[0] is known to be
        // set before its sizes are compared.
        for (const ScanFrame* frame : channel)
            if (!frame || frame->pixelsPerLine != channel[0]->pixelsPerLine || linesOf(*frame) != linesOf(*channel[0]))
                return nullptr;
    } else if (!usable(frames[0], 3)) {
        return nullptr;
    }
    const ScanFrame& first = interleaved ? frames[0] : *channel[0];
    const int width = first.pixelsPerLine, height = linesOf(first);
    auto image = std::make_unique<kit::Image>();
    if (first.depth == 1 || !image->create(uint32_t(width), uint32_t(height), 24)) return nullptr;
    for (int y = 0; y < height; ++y) {
        uint8_t* out = image->row(uint32_t(height - 1 - y));
        for (int c = 0; c < 3; ++c) {
            const ScanFrame& frame = interleaved ? first : *channel[c];
            const uint8_t* line = frame.data.data() + size_t(y) * frame.bytesPerLine;
            // Image pixels are stored blue, green, red: the red sample of pixel 1 goes to out[5].
            for (int x = 0; x < width; ++x)
                out[3 * x + 2 - c] = interleaved ? sample(line, frame.depth, 3 * x + c) : sample(line, frame.depth, x);
        }
    }
    return image;
}

}  // namespace

std::unique_ptr<kit::Image> pageImage(const std::vector<ScanFrame>& frames, int dpi) {
    if (frames.empty()) return nullptr;
    std::unique_ptr<kit::Image> image;
    if (frames.size() == 1 && frames[0].format == ScanFormat::Grey)
        image = usable(frames[0], 1) ? greyPage(frames[0]) : nullptr;
    else
        image = colourPage(frames);
    // Without a known resolution the image keeps the one it was created with.
    if (image && dpi > 0) {
        image->setXDpi(dpi);
        image->setYDpi(dpi);
    }
    return image;
}

}  // namespace ravlo
