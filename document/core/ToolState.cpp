/*
 * Tracks a mouse drag as a small state machine: setTool picks the tool, addPoint feeds it, and the
 * read methods hand out points once the drag has enough of them. m_phase is shared: for shape
 * tools it counts the points set, and for Pick a value of 1 means that a return tool is stored.
 * The read methods check the tool as well as the phase, so data left from another tool is not
 * mistaken for their own.
 */
#include "document/core/ToolState.h"

#include <algorithm>

namespace ravlo {

bool isShapeTool(ToolCode tool) {
    switch (tool) {
    case ToolCode::Line: case ToolCode::Dash: case ToolCode::Rectangle: case ToolCode::FillRectangle:
    case ToolCode::Ellipse: case ToolCode::FillEllipse: case ToolCode::Circle:
        return true;
    default: return false;
    }
}

bool isPaintTool(ToolCode tool) { return tool == ToolCode::Pencil || isShapeTool(tool); }

bool ToolState::setTool(int32_t code) {
    const auto tool = ToolCode(code);
    switch (tool) {
    case ToolCode::Move: case ToolCode::Select: case ToolCode::Zoom: case ToolCode::Text: case ToolCode::Tracker:
    case ToolCode::FloodFill: case ToolCode::FloatText:
        break;
    case ToolCode::Pencil: m_stroke.clear(); break;
    case ToolCode::Pick: m_phase = 0; break;
    // Shape tools are accepted here and start with no points; for an unknown code the function
    // returns before m_tool is changed.
    default:
        if (!isShapeTool(tool)) return false;
        m_phase = 0;
        break;
    }
    m_tool = tool;
    return true;
}

bool ToolState::addPoint(int32_t x, int32_t y) {
    if (m_tool == ToolCode::Pencil) {
        m_stroke.push_back({x, y, 0, kPaint});
        return true;
    }
    if (!isShapeTool(m_tool)) return false;
    if (m_phase == 0) {
        m_first = {x, y};
        m_phase = 1;
    } else {
        // Later points keep replacing the second one while the first stays, so the shape follows
        // the pointer.
        m_second = {x, y};
        m_phase = 2;
    }
    return true;
}

bool ToolState::linePoints(ToolPoint& first, ToolPoint& second) const {
    if (m_phase != 2 || !(m_tool == ToolCode::Line || m_tool == ToolCode::Dash || m_tool == ToolCode::Circle))
        return false;
    first = m_first;
    second = m_second;
    return true;
}

bool ToolState::box(ToolBox& out) const {
    if (m_phase != 2 || !(m_tool == ToolCode::Rectangle || m_tool == ToolCode::FillRectangle ||
                          m_tool == ToolCode::Ellipse || m_tool == ToolCode::FillEllipse))
        return false;
    // The drag may run in any direction: from (8,2) to (3,9) the box is 3, 2, 8, 9.
    out = {std::min(m_first.x, m_second.x), std::min(m_first.y, m_second.y), std::max(m_first.x, m_second.x),
           std::max(m_first.y, m_second.y)};
    return true;
}

bool ToolState::strokePoints(std::vector<PaintPoint>& out) const {
    if (m_tool != ToolCode::Pencil || m_stroke.size() < 2) return false;
    out = m_stroke;
    return true;
}

void ToolState::beginPick(ToolCode previous) {
    if (m_tool != ToolCode::Pick) return;
    m_previous = previous;
    m_phase = 1;
}

bool ToolState::pickReturn(ToolCode& previous) const {
    // The phase is still 0 between choosing Pick and calling beginPick, and m_previous is not yet
    // valid for this pick.
    if (m_tool != ToolCode::Pick || m_phase <= 0) return false;
    previous = m_previous;
    return true;
}

}  // namespace ravlo
