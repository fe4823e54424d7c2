// The remembered parameters of the image commands' dialogs. One record for the whole program;
// it starts from these values at every start and is never stored.
#pragma once

#include <cstdint>

#include "kit/ImageInfo.h"

namespace ravlo {

using ColorRef = uint32_t;  // 0x00BBGGRR

// Holds the starting values of the image commands' parameters as plain members without methods or
// checks, so code that fills it must keep the values in range itself. The uint8_t members wrap
// above 255, 256 becoming 0; signed offsets and larger sizes use int32_t.
struct CommandParams {
    kit::Rgb floodColor{255, 255, 255, 0};
    uint8_t floodTolerance = 0;
    uint8_t floodOpacity = 255;
    bool floodSelect = false;

    int32_t kernel5[25] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int32_t kernel3[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Size 3 and divisor 9 go with kernel3, whose nine ones add up to 9; the ones in kernel5 add
    // up to 25.
    int32_t kernelSize = 3;
    int32_t kernelBias = 0;
    int32_t kernelDivisor = 9;

    float rotateAngle = 12.345f;
    int32_t rotateInterpolation = 1;  // "Bilinear"
    int32_t rotateOverflow = 0;       // "Background (or [0,0] color)"
    bool rotateKeepSize = true;

    bool resampleByFactor = true;
    float resampleFactor = 2.0f;
    int32_t resampleWidth = 100;
    int32_t resampleHeight = 100;
    bool resampleKeepRatio = true;
    uint8_t resampleInterpolation = 2;  // "Bilinear 2 (pixel center)"

    int32_t skewPivotX = 0, skewPivotY = 0;
    float skewSlopeX = 0, skewSlopeY = 0;  // set by the dialog
    float skewX = 5.5f, skewY = -5.0f;
    bool skewInterpolate = true;

    uint8_t ditherMethod = 0;
    uint8_t thresholdLevel = 128;
    bool thresholdPreserve = false;

    uint8_t colorizeMode = 0;
    uint8_t colorizeBlend = 50;
    uint8_t colorizeSaturation = 12;
    uint8_t colorizeHue = 50;
    // These need a signed type: blue starts at -50.
    int32_t shiftRed = 50, shiftGreen = 0, shiftBlue = -50;
    uint8_t solarizeLevel = 128;
    bool solarizeLinked = true;

    float gamma = 1.23f;
    float gammaRed = 0.9f, gammaGreen = 1.1f, gammaBlue = 1.2f;
    bool gammaIndependent = false;

    uint8_t increaseBpp = 24;
    uint8_t decreaseBpp = 4;
    uint8_t decreasePalette = 1;  // "Optimized"
    bool decreaseErrorDiffusion = false;
    bool decreaseLimitColors = false;
    // Needs a wider type than the uint8_t of its neighbours, since 256 is one above what that
    // holds.
    int32_t decreaseMaxColors = 256;

    bool canvasBySides = false;
    int32_t canvasWidth = 800, canvasHeight = 600;
    int32_t canvasLeft = 20, canvasRight = 20, canvasTop = 10, canvasBottom = 10;
    bool canvasCenterH = true, canvasCenterV = true;
    bool canvasKeepRatio = false;
    bool canvasUseImageBackground = false;
    // ColorRef keeps red in the low byte: pure red would be 0x0000FF and pure blue 0xFF0000. White
    // and black read the same in either order.
    ColorRef canvasColor = 0xFFFFFF;

    int32_t shadowDx = -5, shadowDy = 5;
    uint8_t shadowRadius = 7;
    ColorRef shadowColor = 0x000000;
    ColorRef shadowBackground = 0xFFFFFF;
    uint8_t shadowIntensity = 128;
    bool shadowRelative = false;
};

}  // namespace ravlo
