// The current mouse tool of a document and the points of the drag in progress: the first and
// second point of a shape tool, the stroke of the pencil, and the tool a Pick returns to.
#pragma once

#include <cstdint>
#include <vector>

namespace ravlo {

enum class ToolCode : int32_t {
    Move = 10, Select = 20, Zoom = 30, Text = 40, Tracker = 50, FloodFill = 60, Pencil = 70, Line = 80,
    Dash = 85, Rectangle = 90, FillRectangle = 100, Ellipse = 110, FillEllipse = 120, Circle = 130,
    FloatText = 140, Pick = 150,
};

// A pixel of a shape: top-down image position, colour 0x00BBGGRR, and whether it is painted
// (kPaint) or left as a gap of a dashed shape (kGap).
struct PaintPoint {
    int32_t x = 0, y = 0;
    uint32_t colour = 0;
    int32_t kind = 10;
    friend bool operator==(const PaintPoint&, const PaintPoint&) = default;
};
constexpr int32_t kPaint = 10;
constexpr int32_t kGap = 30;

struct ToolPoint {
    int32_t x = 0, y = 0;
    friend bool operator==(const ToolPoint&, const ToolPoint&) = default;
};

struct ToolBox {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const ToolBox&, const ToolBox&) = default;
};

// The tools that draw a shape from two points (Line to Circle).
bool isShapeTool(ToolCode tool);
// Pencil and the shape tools: the tools that paint with the view's painter.
bool isPaintTool(ToolCode tool);

class ToolState {
public:
    ToolCode tool() const { return m_tool; }
    ToolCode previousTool() const { return m_previous; }
    int32_t phase() const { return m_phase; }
    ToolPoint firstPoint() const { return m_first; }
    ToolPoint secondPoint() const { return m_second; }
    const std::vector<PaintPoint>& stroke() const { return m_stroke; }

    // Makes `code` the current tool and resets the drag; false (nothing changes) for a code
    // that is not a tool.
    bool setTool(int32_t code);
    bool setTool(ToolCode code) { return setTool(int32_t(code)); }
    // The next point of the drag: a stroke point, the first point, or the (new) second point.
    bool addPoint(int32_t x, int32_t y);
    // Line, Dash and Circle with both points set.
    bool linePoints(ToolPoint& first, ToolPoint& second) const;
    // Rectangle, Fill Rectangle, Ellipse and Fill Ellipse with both points: the normalized box.
    bool box(ToolBox& out) const;
    // Pencil with more than one point.
    bool strokePoints(std::vector<PaintPoint>& out) const;
    // While the tool is Pick: remembers the tool to go back to after a pick.
    void beginPick(ToolCode previous);
    // The tool to go back to after a pick, when a pick is pending.
    bool pickReturn(ToolCode& previous) const;

private:
    ToolCode m_tool = ToolCode::Move;
    ToolCode m_previous = ToolCode::Move;
    int32_t m_phase = 0;
    ToolPoint m_first, m_second;
    std::vector<PaintPoint> m_stroke;
};

}  // namespace ravlo
