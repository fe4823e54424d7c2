// Crops: to an upright rectangle of the kit, and to a turned rectangle drawn on screen.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/ops/Geometry.h"
#include "kit/ops/GeometrySupport.h"
#include "kit/ops/Parallel.h"
#include "kit/ops/Warp.h"

namespace kit {

namespace {

using namespace geometry;

// Copies the part of a plane that starts at column `left`, row `bottom`.
template <int Bpp>
void cropRows(const ConstPlane& from, const Plane& to, uint32_t left, uint32_t bottom, uint32_t first, uint32_t last) {
    for (uint32_t y = first; y < last; ++y) {
        const uint8_t* in = from.row(bottom + y);
        uint8_t* out = to.row(y);
        if constexpr (Bpp >= 8) {
            std::memcpy(out, in + size_t(left) * (Bpp / 8), size_t(to.width) * (Bpp / 8));
        } else {
            for (uint32_t x = 0; x < to.width; ++x) copyPixel<Bpp>(in, left + x, out, x);
        }
    }
}

}  // namespace

bool crop(Image& image, const Rect& rect) {
    const char* op = "Crop";
    if (!checkImage(image, op)) return false;
    const int64_t left = std::max<int64_t>(rect.left, 0), right = std::min<int64_t>(rect.right, image.width());
    const int64_t bottom = std::max<int64_t>(rect.bottom, 0), top = std::min<int64_t>(rect.top, image.height());
    if (left >= right || bottom >= top) return image.fail("Crop: the rectangle holds no pixel of the image");
    const uint32_t x0 = uint32_t(left), y0 = uint32_t(bottom);
    Image result;
    if (!makeResult(image, result, uint32_t(right - left), uint32_t(top - bottom), image.bpp(), image.hasAlpha()))
        return false;
    if (image.hasSelection() && !makeResultSelection(image, result)) return false;
    const Image& source = image;
    bool finished = true;
    withDepth(image.bpp(), [&]<int Bpp>() {
        finished = forEachRowBand(image, result.height(), result.rowBytes(), [&](uint32_t first, uint32_t last) {
            cropRows<Bpp>(pixelPlane(source), pixelPlane(result), x0, y0, first, last);
            if (source.hasAlpha()) cropRows<8>(alphaPlane(source), alphaPlane(result), x0, y0, first, last);
            if (source.hasSelection()) cropRows<8>(selectionPlane(source), selectionPlane(result), x0, y0, first, last);
        });
    });
    if (!finished) return failStopped(image, op);
    if (result.hasSelection()) result.updateSelectionBox();
    handOver(image, result);
    return true;
}

bool cropRotated(Image& image, int32_t x, int32_t y, int32_t width, int32_t height, double angleRadians) {
    const char* op = "CropRotated";
    if (!checkImage(image, op)) return false;
    if (!std::isfinite(angleRadians)) return image.fail("CropRotated: invalid angle");
    if (width <= 0 || height <= 0) return image.fail("Image::Create : width and height must be greater than zero");
    // View coordinates: y grows downwards. The width edge runs along u; the height edge along
    // the perpendicular v that leaves the top corner downwards (or to the right when flat).
    const double ux = std::cos(angleRadians), uy = std::sin(angleRadians);
    double vx = -uy, vy = ux;
    constexpr double flat = 1e-9;
    if (vy < -flat || (std::fabs(vy) <= flat && vx < 0)) {
        vx = -vx;
        vy = -vy;
    }
    // Result pixel (i, j), j counted from the top, reads view point corner + i·u + j·v. In kit
    // rows the result row is Y = height - 1 - j and the source row h - 1 - view y.
    const double lastRow = height - 1.0;
    const double sourceTop = image.height() - 1.0;
    WarpRequest request;
    request.op = op;
    request.width = uint32_t(width);
    request.height = uint32_t(height);
    request.map.x0 = x + lastRow * vx;
    request.map.xx = ux;
    request.map.xy = -vx;
    request.map.y0 = sourceTop - y - lastRow * vy;
    request.map.yx = -uy;
    request.map.yy = vy;
    // Bilinear where the depth can stay (24-bit, 8-bit grey); indexed images read nearest.
    const bool blends = image.bpp() == 24 || isGreyRamp(image);
    request.interpolation = blends ? kInterpolateBilinear : kInterpolateNearest;
    request.overflow = kOverflowBackground;
    request.fill = backgroundFill(image, nullptr, false);
    return warp(image, request);
}

}  // namespace kit
