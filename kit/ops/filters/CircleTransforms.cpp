// Circle transforms: punch, pinch, twirl, cylinder and ribbed glass, each a map from result
// pixels to source places read with bilinear interpolation.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/ops/filters/FilterFrame.h"
#include "kit/ops/filters/Filters.h"

namespace kit {
namespace {

// Bilinear read at (x, y), places past the edges clamped.
void readBilinear(const filters::FilterRows& rows, double x, double y, uint8_t* out) {
    // Both coordinates are clamped before they are cut to integers, so the cast rounds down and
    // x0, y0 always lie on the image.
    x = std::clamp(x, 0.0, double(rows.width - 1));
    y = std::clamp(y, 0.0, double(rows.height - 1));
    const int x0 = int(x), y0 = int(y);
    // The right neighbour needs its own limit, because only rows are clamped by in(): on the top
    // row y0 + 1 simply reads the same row again.
    const int x1 = std::min(x0 + 1, int(rows.width) - 1);
    // Fractions are in 256ths: x = 2.75 gives x0 = 2 and fx = 192, so the right pixel weighs 192
    // and the left one 64.
    const int fx = int((x - x0) * 256), fy = int((y - y0) * 256);
    const uint8_t* r0 = rows.in(y0);
    const uint8_t* r1 = rows.in(y0 + 1);
    const int ch = rows.channels;
    for (int c = 0; c < ch; ++c) {
        const int top = r0[x0 * ch + c] * (256 - fx) + r0[x1 * ch + c] * fx;
        const int bottom = r1[x0 * ch + c] * (256 - fx) + r1[x1 * ch + c] * fx;
        // The weights of the four pixels add up to 65536; adding half of that before the shift
        // rounds to nearest, and 255 everywhere still gives 255.
        out[c] = uint8_t((top * (256 - fy) + bottom * fy + (1 << 15)) >> 16);
    }
}

struct CircleMap {
    int type;
    double cx, cy, radius, strength;
    int coefficient;

    // The source place of result pixel (x, y); false when the pixel stays.
    bool source(double x, double y, double& sx, double& sy) const {
        const double dx = x - cx, dy = y - cy;
        const double distance = std::hypot(dx, dy);
        // Stopping at the rim keeps t below 1 and, for the cylinder, |dx| below the half chord, so
        // asin stays in its domain.
        if (distance >= radius) return false;
        const double t = distance / radius;
        switch (type) {
            case kCirclePunch:
            case kCirclePinch: {
                // At the exact centre t is 0 and the scale would be 0 / 0.
                if (distance == 0) return false;
                // With strength 1, punch squares t: at t = 0.5 the scale is 0.5, so the pixel
                // reads half as far out and the middle looks larger. Pinch takes the root: at t =
                // 0.25 the scale is 2.
                const double power = type == kCirclePunch ? 1 + strength : 1 / (1 + strength);
                const double scale = std::pow(t, power) / t;
                sx = cx + dx * scale, sy = cy + dy * scale;
                return true;
            }
            case kCircleTwirl: {
                // The turn fades to 0 at the rim, so the circle joins its surroundings without a
                // step: strength 1 turns the centre by 180 degrees and t = 0.5 by 45.
                const double angle = strength * std::numbers::pi * (1 - t) * (1 - t);
                const double c = std::cos(angle), s = std::sin(angle);
                sx = cx + dx * c - dy * s, sy = cy + dx * s + dy * c;
                return true;
            }
            case kCircleCylinder: {
                const double half = std::sqrt(radius * radius - dy * dy);
                // The ends of the chord map to themselves and the middle is stretched: dx = half /
                // 2 reads from half / 3.
                const double wrapped = half * std::asin(dx / half) * 2 / std::numbers::pi;
                sx = cx + dx + (wrapped - dx) * std::min(strength, 1.0), sy = y;
                return true;
            }
            default: {  // ribbed glass
                const int stripe = std::max(2, 8 * coefficient);
                // Flooring keeps the offset in 0..stripe - 1 left of the centre too: with stripe
                // 8, dx = -3 gives offset 5, and the pixel reads the place with offset 2.
                const int offset = int(std::floor(dx)) - int(std::floor(dx / stripe)) * stripe;
                sx = x - offset + (stripe - 1 - offset), sy = y;
                return true;
            }
        }
    }
};

}  // namespace

bool circleTransform(Image& image, int type, int radius, int coefficient) {
    if (!image.isValid()) return image.fail("CircleTransform: invalid image");
    // Needed because source() treats every type it has no case for as ribbed glass.
    if (type < kCirclePunch || type > kCircleBathroom) return image.fail("CircleTransform: unknown type");
    const double cx = (image.width() - 1) / 2.0, cy = (image.height() - 1) / 2.0;
    // The extra 1 puts the corner pixels strictly inside the default circle, as source() leaves
    // out distances equal to the radius.
    const CircleMap map{type, cx, cy, radius > 0 ? double(radius) : std::hypot(cx, cy) + 1, coefficient / 100.0,
                        coefficient};
    // The result goes to a second image, since a pixel may read source rows far from its own.
    return filters::runFilter(image, "CircleTransform", uint64_t(image.width()) * 40,
                              [&](const filters::FilterRows& rows, uint32_t first, uint32_t last) {
                                  const int ch = rows.channels;
                                  for (uint32_t y = first; y < last; ++y) {
                                      const uint8_t* s = rows.in(y);
                                      uint8_t* out = rows.out(y);
                                      for (uint32_t x = 0; x < rows.width; ++x) {
                                          double sx, sy;
                                          if (map.source(x, y, sx, sy)) readBilinear(rows, sx, sy, out + x * ch);
                                          else std::copy_n(s + x * ch, ch, out + x * ch);
                                      }
                                  }
                              });
}

}  // namespace kit
