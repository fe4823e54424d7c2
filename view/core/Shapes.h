// The pixels of the painter's shapes: lines with a round pen, rectangles, ellipses, circles and
// pencil strokes, solid or dashed, as lists of PaintPoint in top-down image coordinates. Each
// point carries the image's colour there before painting; points outside the image are left out.
#pragma once

#include <cstdint>
#include <vector>

#include "document/core/ToolState.h"
#include "kit/Image.h"

namespace ravlo {

constexpr int32_t kSolid = 10;
constexpr int32_t kDashed = 20;

struct Pen {
    int32_t style = kSolid;
    uint32_t width = 1;  // 1 to 100
};

using PointList = std::vector<PaintPoint>;

// The colour of a top-down image point as 0x00BBGGRR.
uint32_t colourAt(const kit::Image& image, int32_t x, int32_t y);

void addLine(PointList& out, const kit::Image& image, const Pen& pen, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Corners inclusive; the outline grows inward with the pen width.
void addRectangle(PointList& out, const kit::Image& image, const Pen& pen, int32_t left, int32_t top, int32_t right,
                  int32_t bottom, bool filled);
// The ellipse inscribed in the box from (a, b) to (c, d).
void addEllipse(PointList& out, const kit::Image& image, const Pen& pen, int32_t a, int32_t b, int32_t c, int32_t d,
                bool filled);
// Centre (cx, cy), through (px, py).
void addCircle(PointList& out, const kit::Image& image, const Pen& pen, int32_t cx, int32_t cy, int32_t px,
               int32_t py, bool filled);
// The lines between consecutive points; nothing for fewer than two.
void addStroke(PointList& out, const kit::Image& image, const Pen& pen, const std::vector<PaintPoint>& points);

}  // namespace ravlo
