// Graph data extraction: reads the curve of a plotted chart out of an image as tab-separated
// numbers, one line per image column that holds curve pixels, and the dialog's preview of
// which pixels count as the curve. No window code here.
#pragma once

#include <cstdint>
#include <string>

#include "kit/Image.h"

namespace ravlo {

struct GraphDataParams {
    float xMin = 0, xMax = 100, yMin = 0, yMax = 100;  // what the image's edges stand for
    uint8_t threshold = 200;       // grey mode: curve pixels are darker than this
    uint32_t matchColour = 0;      // colour mode: curve pixels are exactly this (0x00BBGGRR)
    bool outputMinMax = true;      // lowest and highest curve row of each column
    bool outputAverage = true;     // their middle
    bool greyMode = true;          // false: match the colour
    bool logX = false, logY = false;
};

struct GraphDataResult {
    bool ok = false;      // false: `message` says why and there is no text
    std::string text;     // header line and one line per point, "\r\n" after each
    int points = 0;       // columns that held curve pixels
    std::string message;  // the refusal, or "%d points saved to clipboard"
};

// The table of a curve; `image` may be null (refused with a message).
GraphDataResult extractGraphData(const kit::Image* image, const GraphDataParams& params);

// The preview: the image's pixels (without selection and alpha), with `show` the curve pixels
// in black on white, raised to 24 bits and resampled to 150 x 90. False on failure.
bool graphPreview(const kit::Image& image, const GraphDataParams& params, bool show, kit::Image& out);

inline constexpr uint32_t kGraphPreviewWidth = 150;
inline constexpr uint32_t kGraphPreviewHeight = 90;

}  // namespace ravlo
