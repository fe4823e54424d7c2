// The drawing surface of the metafile renderer: a 24-bit picture on a white background with the
// few primitives the records need, in output pixel coordinates (top-down, y = 0 the top row).
// Everything is clipped to the picture and to one clip rectangle.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kit/Image.h"
#include "kit/TextInfo.h"

namespace kit {

struct PointF {
    double x = 0, y = 0;
};
using Figure = std::vector<PointF>;

struct ClipBox {
    double left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};

// The colour of a fill at a pixel: solid, hatched or a tiled pattern.
using Paint = std::function<Rgb(int32_t x, int32_t y)>;

class MetafileCanvas {
public:
    // A white picture; fails with the kit's allocation texts.
    bool create(uint32_t width, uint32_t height, Image& target);
    // Draws nothing and only gathers the box of everything that would be drawn.
    void measure() { measuring_ = true; }
    // The gathered box; false when nothing was drawn.
    bool measured(ClipBox& box) const;
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

    void setClip(const ClipBox& clip);
    void resetClip();
    const ClipBox& clip() const { return clip_; }

    // Fills closed figures, by the even-odd rule or, with `winding`, the non-zero rule.
    void fill(const std::vector<Figure>& figures, bool winding, const Paint& paint);
    // Strokes an open (or, with `closed`, closed) line of the given width in pixels.
    void stroke(const Figure& line, bool closed, double width, Rgb colour);
    // Copies `source` (any depth) scaled to the box, nearest pixel.
    void blit(const Image& source, double left, double top, double right, double bottom);
    void setPixel(int32_t x, int32_t y, Rgb colour);
    // Draws text with its top-left corner at (x, y); the clip rectangle is not applied.
    void text(int32_t x, int32_t y, const TextInfo& info);
    // Draws text turned by `degrees` anticlockwise about (pivotX, pivotY); unturned, its
    // top-left corner would be (x, y). The clip rectangle applies.
    void turnedText(double x, double y, double pivotX, double pivotY, double degrees, const TextInfo& info);

private:
    bool inClip(int32_t x, int32_t y) const;
    void include(double x, double y);
    void put(int32_t x, int32_t y, Rgb colour);

    Image* image_ = nullptr;
    uint32_t width_ = 0, height_ = 0;
    ClipBox clip_;
    bool measuring_ = false;
    bool seen_ = false;
    ClipBox seenBox_;
};

}  // namespace kit
