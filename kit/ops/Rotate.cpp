// Rotation by any angle about the image centre.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/ops/Geometry.h"
#include "kit/ops/GeometrySupport.h"
#include "kit/ops/Interpolation.h"
#include "kit/ops/Warp.h"

namespace kit {

namespace {

using namespace geometry;

// Side of the box that holds a turned side pair; a hair of slack keeps 90° from gaining a pixel.
uint32_t boundingSide(double along, double across) {
    const double side = std::ceil(along + across - 1e-6);
    return static_cast<uint32_t>(std::clamp(side, 1.0, 4294967295.0));
}

}  // namespace

bool rotate(Image& image, double angleDegrees, int interpolation, int overflow, const Rgb* replacement,
            bool optimizeRightAngles, bool keepSize) {
    const char* op = "Rotate";
    if (!checkImage(image, op)) return false;
    if (!std::isfinite(angleDegrees)) return image.fail("Rotate: invalid angle");
    if (!checkCodes(image, op, interpolation, overflow)) return false;
    double turn = std::fmod(angleDegrees, 360.0);
    if (turn < 0) turn += 360.0;

    if (optimizeRightAngles) {
        const double quarters = turn / 90.0;
        const double whole = std::round(quarters);
        if (std::fabs(quarters - whole) < 1e-9) {
            switch (int(whole) % 4) {
                case 1: return rotateLeft(image);
                case 2: return reflect(image, true, true, true, op);
                case 3: return rotateRight(image);
                default: return true;
            }
        }
    }

    // Kit coordinates point y upwards, so a counter-clockwise turn on screen is the usual
    // mathematical rotation; each destination pixel reads the source turned back.
    const double radians = turn * std::numbers::pi / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    const uint32_t w = image.width(), h = image.height();
    WarpRequest request;
    request.op = op;
    request.width = keepSize ? w : boundingSide(std::fabs(w * c), std::fabs(h * s));
    request.height = keepSize ? h : boundingSide(std::fabs(w * s), std::fabs(h * c));
    const double dcx = (request.width - 1) / 2.0, dcy = (request.height - 1) / 2.0;
    const double scx = (w - 1) / 2.0, scy = (h - 1) / 2.0;
    request.map = AffineMap{scx - c * dcx - s * dcy, scy + s * dcx - c * dcy, c, s, -s, c};
    request.interpolation = interpolation;
    request.overflow = overflow;
    request.fill = backgroundFill(image, replacement, overflow == kOverflowTransparent);
    request.keepSelection = keepSize;
    return warp(image, request);
}

}  // namespace kit
