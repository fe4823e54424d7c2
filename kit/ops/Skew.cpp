// Shear by two slopes about a pivot, keeping the size.
#include <cmath>

#include "kit/ops/Geometry.h"
#include "kit/ops/GeometrySupport.h"
#include "kit/ops/Warp.h"

namespace kit {

bool skew(Image& image, double slopeX, double slopeY, int32_t pivotX, int32_t pivotY, bool interpolate) {
    using namespace geometry;
    const char* op = "Skew";
    if (!checkImage(image, op)) return false;
    if (!std::isfinite(slopeX) || !std::isfinite(slopeY)) return image.fail("Skew: invalid slope");
    // Forward: p' = M·p + t with M = [1 sx; sy 1], t = (-sx·py, -sy·px); the warp needs the inverse.
    const double det = 1.0 - slopeX * slopeY;
    if (std::fabs(det) < 1e-12) return image.fail("Skew: the slopes fold the image onto a line");
    const double tx = -slopeX * pivotY, ty = -slopeY * pivotX;
    WarpRequest request;
    request.op = op;
    request.width = image.width();
    request.height = image.height();
    request.map.xx = 1 / det;
    request.map.xy = -slopeX / det;
    request.map.yx = -slopeY / det;
    request.map.yy = 1 / det;
    request.map.x0 = -(tx - slopeX * ty) / det;
    request.map.y0 = -(ty - slopeY * tx) / det;
    request.interpolation = interpolate ? kInterpolateBilinear : kInterpolateNearest;
    request.overflow = kOverflowBackground;
    request.fill = backgroundFill(image, nullptr, false);
    request.keepSelection = true;
    return warp(image, request);
}

}  // namespace kit
