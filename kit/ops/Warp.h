// Affine warps: every destination pixel reads the source at an affine function of its place.
// Rotation, skew and the rotated crop are warps.
#pragma once

#include <cstdint>

#include "kit/Image.h"
#include "kit/ops/GeometrySupport.h"

namespace kit::geometry {

// Destination pixel (X, Y) reads the source at (x0 + X·xx + Y·xy, y0 + X·yx + Y·yy), kit
// coordinates with pixel centres at whole numbers.
struct AffineMap {
    double x0 = 0, y0 = 0;
    double xx = 1, xy = 0;
    double yx = 0, yy = 1;
};

struct WarpRequest {
    const char* op = "Warp";  // prefix of error texts
    uint32_t width = 0;       // size of the result
    uint32_t height = 0;
    AffineMap map;
    int interpolation = 2;  // codes of Geometry.h; nearest keeps the depth and palette
    int overflow = 2;
    Fill fill;
    bool keepSelection = false;  // same size: the selection mask stays; otherwise it is dropped
};

// Builds the warped picture (alpha plane too) and hands it to `image`.
bool warp(Image& image, const WarpRequest& request);

}  // namespace kit::geometry
