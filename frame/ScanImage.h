// A scanned page as SANE hands it over (rows from the top, samples of 1, 8 or 16 bits, grey,
// colour or one colour per frame) made into a kit image. No Qt: tested with made-up pages.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/Image.h"

namespace ravlo {

enum class ScanFormat { Grey, Rgb, Red, Green, Blue };

struct ScanFrame {
    ScanFormat format = ScanFormat::Grey;
    int depth = 8;              // bits per sample: 1, 8 or 16 (16-bit samples in host order)
    int bytesPerLine = 0;
    int pixelsPerLine = 0;
    std::vector<uint8_t> data;  // whole lines, the top line first
};

// The picture of a page: one grey or colour frame, or three one-colour frames. Lineart (1 bit,
// set = black) gives a 1-bit image, grey an 8-bit grey image, colour 24 bits; 16-bit samples
// keep their high byte. Null when the frames do not make a picture (sizes that disagree, no line).
std::unique_ptr<kit::Image> pageImage(const std::vector<ScanFrame>& frames, int dpi);

}  // namespace ravlo
