// The view's painter: draws shapes into the document's image pixel by pixel, in its pen style,
// width and colour. A preview records the old colour of every pixel it paints and puts them all
// back when it ends, so a shape shown while dragging leaves no mark.
#pragma once

#include <cstdint>
#include <functional>

#include "view/core/Shapes.h"

namespace ravlo {

class CPainter {
public:
    // Where the image to paint into is found (the document's current image, which changes
    // with undo and commands).
    using ImageSlot = std::function<kit::Image*()>;

    void bind(ImageSlot slot) { m_slot = std::move(slot); }
    kit::Image* image() const;
    bool isValid() const { return image() != nullptr; }

    int32_t lineStyle() const { return m_pen.style; }
    uint32_t width() const { return m_pen.width; }
    uint32_t colour() const { return m_colour; }
    const Pen& pen() const { return m_pen; }
    // kSolid or kDashed; other values are refused.
    bool setLineStyle(int32_t style);
    // 1 to 100; other values are refused.
    bool setWidth(uint32_t width);
    void setColour(uint32_t colour) { m_colour = colour & 0xFFFFFF; }

    bool line(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    bool rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, bool filled);
    bool ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom, bool filled);
    bool circle(int32_t cx, int32_t cy, int32_t px, int32_t py, bool filled);
    bool stroke(const std::vector<PaintPoint>& points);

    bool beginPreview();
    bool endPreview();
    bool recording() const { return m_recording; }

    // Copies `source` into the image with its top-left at the top-down point (x, y); pixels of
    // the source's transparent colour are skipped.
    bool pasteImage(const kit::Image& source, int32_t x, int32_t y);
    // The rectangle (right and bottom inclusive, top-down) into the image of `destination`.
    bool copyRegion(int32_t left, int32_t top, int32_t right, int32_t bottom, kit::Image& destination) const;

private:
    bool paint(PointList& points);
    void write(kit::Image& image, const PaintPoint& point) const;

    ImageSlot m_slot;
    Pen m_pen;
    uint32_t m_colour = 0;
    bool m_recording = false;
    PointList m_backup;
};

}  // namespace ravlo
