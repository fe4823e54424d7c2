/*
 * Draws shapes in two stages: a shape method has the points listed together with the colours the
 * image holds now, then paint() writes the pen colour over them. While a preview is on, paint()
 * also appends the list to the backup, which endPreview() writes back in reverse. The target image
 * is asked for anew in every operation and not kept. Callers count rows from the top and the image
 * from the bottom, so rows are flipped wherever pixels are touched.
 */
#include "view/core/Painter.h"

#include "kit/ops/Geometry.h"
#include "kit/ops/mix/Mix.h"

namespace ravlo {

kit::Image* CPainter::image() const {
    kit::Image* image = m_slot ? m_slot() : nullptr;
    return image && image->isValid() ? image : nullptr;
}

bool CPainter::setLineStyle(int32_t style) {
    if (style != kSolid && style != kDashed) return false;
    m_pen.style = style;
    return true;
}

bool CPainter::setWidth(uint32_t width) {
    if (width < 1 || width > 100) return false;
    m_pen.width = width;
    return true;
}

void CPainter::write(kit::Image& image, const PaintPoint& point) const {
    const kit::Rgb c{uint8_t(point.colour >> 16), uint8_t(point.colour >> 8), uint8_t(point.colour), 0};
    image.setPixelColor(point.x, int32_t(image.height()) - 1 - point.y, c, false);
}

// All old colours are read while the list is built, before any pixel is written, so the
// backup restores the image exactly even where the shape crosses itself.
bool CPainter::paint(PointList& points) {
    kit::Image* target = image();
    if (!target) return false;
    // The backup must be taken before the loop replaces the old colours. Gap points are saved as
    // well; restoring them is harmless, since they carry their own old colour.
    if (m_recording) m_backup.insert(m_backup.end(), points.begin(), points.end());
    for (PaintPoint& p : points) {
        p.colour = m_colour;
        if (p.kind == kPaint) write(*target, p);
    }
    return true;
}

bool CPainter::line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const kit::Image* target = image();
    if (!target) return false;
    PointList points;
    addLine(points, *target, m_pen, x1, y1, x2, y2);
    return paint(points);
}

bool CPainter::rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, bool filled) {
    const kit::Image* target = image();
    if (!target) return false;
    PointList points;
    addRectangle(points, *target, m_pen, left, top, right, bottom, filled);
    return paint(points);
}

bool CPainter::ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom, bool filled) {
    const kit::Image* target = image();
    if (!target) return false;
    PointList points;
    addEllipse(points, *target, m_pen, left, top, right, bottom, filled);
    return paint(points);
}

bool CPainter::circle(int32_t cx, int32_t cy, int32_t px, int32_t py, bool filled) {
    const kit::Image* target = image();
    if (!target) return false;
    PointList points;
    addCircle(points, *target, m_pen, cx, cy, px, py, filled);
    return paint(points);
}

bool CPainter::stroke(const std::vector<PaintPoint>& strokePoints) {
    const kit::Image* target = image();
    if (!target) return false;
    PointList points;
    addStroke(points, *target, m_pen, strokePoints);
    return paint(points);
}

bool CPainter::beginPreview() {
    if (!image()) return false;
    m_recording = true;
    // An earlier backup is dropped here, not replayed, so endPreview() has to come before the next
    // preview if its shapes are to vanish.
    m_backup.clear();
    return true;
}

bool CPainter::endPreview() {
    // The backup goes into whatever image the slot returns now, so that must still be the one
    // painted on. With no image the backup is discarded and the result is false.
    kit::Image* target = image();
    m_recording = false;
    // Last painted, first restored: where two shapes of one preview cross, the second read the
    // first one's colour.
    if (target)
        for (auto p = m_backup.rbegin(); p != m_backup.rend(); ++p) write(*target, *p);
    m_backup.clear();
    return target != nullptr;
}

bool CPainter::pasteImage(const kit::Image& source, int32_t x, int32_t y) {
    kit::Image* target = image();
    if (!target || !source.isValid()) return false;
    // A picture with an alpha plane is blended, so its fully transparent pixels change nothing.
    const int op = source.hasAlpha() ? kit::kOpSrcBlend : kit::kOpSrcCopy;
    // The offset is that of the source's bottom row, counted from the bottom: a 20-row source at y
    // = 10 in a 100-row image starts at row 70 and ends at row 89, which is top-down row 10.
    return kit::mix(*target, source, op, x, int32_t(target->height()) - y - int32_t(source.height()), false);
}

bool CPainter::copyRegion(int32_t left, int32_t top, int32_t right, int32_t bottom, kit::Image& destination) const {
    const kit::Image* source = image();
    if (!source) return false;
    const auto h = int32_t(source->height());
    kit::Image copy(*source);
    copy.frames().clear();
    copy.selectionDelete();
    // The upper and right edges are exclusive: with h = 100, top 10 and bottom 19 become 90 and
    // 80, ten rows. The work is done on a copy, so a failed crop leaves the destination as it was.
    if (!kit::crop(copy, kit::Rect{left, h - top, right + 1, h - 1 - bottom})) return false;
    destination = std::move(copy);
    return true;
}

}  // namespace ravlo
