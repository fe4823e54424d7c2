// The document's selection commands: Crop (to the turned Shift rectangle or to the selection's
// box), Remove Selection, the transparency pick and its removal, and the kit selection made from the
// polygon.
#include "document/RavloDoc.h"
#include "document/RavloEvents.h"
#include "document/core/SelectionGeometry.h"
#include "kit/ops/Geometry.h"
#include "kit/ops/selection/Selection.h"

namespace ravlo {

namespace {

// Reads the first five points without a range check, so the vector must hold at least five. The
// caller tests m_nSelPoints == 5 first.
std::array<ToolPoint, 5> rectangleOf(const std::vector<QPoint>& points) {
    std::array<ToolPoint, 5> out;
    for (int i = 0; i < 5; ++i) out[i] = {points[i].x(), points[i].y()};
    return out;
}

}  // namespace

// Returns true for the four commands handled here, even when a guard makes them do nothing, and
// false for any other id, so the caller can tell a refused command from a foreign one.
bool CRavloDoc::runSelectionCommand(CommandId id) {
    kit::Image* image = GetImage();
    switch (id) {
    case CommandId::Crop: {
        if (!image || isBusy() || !image->hasSelection()) return true;
        PushUndo();
        BeginTiming();
        bool ok;
        if (m_bRectSelection && m_nSelPoints == 5) {
            const RotatedCrop r = rotatedCropOf(rectangleOf(m_selPoints));
            ok = kit::cropRotated(*image, r.x, r.y, r.width, r.height, r.angle);
        } else {
            ok = kit::crop(*image, image->selectionBox());
        }
        EndTiming();
        // The polygon was drawn on the old picture.
        m_nSelPoints = 0;
        m_bRectSelection = false;
        if (!ok) message(QString::fromUtf8(image->lastError()));
        // A crop changes the picture itself, so the views get the new-image hint; the other
        // commands here pass 0.
        UpdateAllViews(kNewImageHint);
        RefreshStatusBar();
        return true;
    }
    case CommandId::RemoveSelection:
        if (image) image->selectionDelete();
        m_nSelPoints = 0;
        UpdateAllViews(0);
        return true;
    case CommandId::SetTransparency:
        // Changes nothing in the image yet: pickTransparency does the work with the point it is
        // given and clears the flag.
        m_bPickTransparency = true;
        return true;
    case CommandId::RemoveTransparency:
        if (!image || isBusy() || image->transIndex() < 0) return true;
        PushUndo();
        GetImage()->setTransIndex(-1);
        UpdateAllViews(0);
        return true;
    default: return false;
    }
}

void CRavloDoc::selectPolygon() {
    kit::Image* image = GetImage();
    if (!image) return;
    if (m_nSelPoints < 3) {
        image->selectionDelete();
        return;
    }
    // Closes the outline by repeating its first point: a triangle goes from 3 to 4 points. A
    // rectangle, or a full list, is left as it is.
    if (!m_bRectSelection && m_nSelPoints < kMaxSelectionPoints) m_selPoints[size_t(m_nSelPoints++)] = m_selPoints[0];
    const int h = int(image->height());
    std::vector<kit::Point> kitPoints;
    kitPoints.reserve(size_t(m_nSelPoints));
    // Kit rows run the other way from the document's: at height 100, y 0 becomes 99 and y 99
    // becomes 0.
    for (int i = 0; i < m_nSelPoints; ++i) kitPoints.push_back({m_selPoints[size_t(i)].x(), h - 1 - m_selPoints[size_t(i)].y()});
    BeginTiming();
    image->selectionDelete();
    kit::selectPolygon(*image, kitPoints, 255);
    EndTiming();
    RefreshStatusBar();
}

void CRavloDoc::pickTransparency(QPoint at) {
    // Cleared before the test below, so a point outside the image also ends the pick.
    m_bPickTransparency = false;
    kit::Image* image = GetImage();
    if (!image || !image->isInside(at.x(), at.y())) return;
    const int32_t row = int32_t(image->height()) - 1 - at.y();
    PushUndo();
    image = GetImage();
    // A true-colour image has index 0 everywhere: it becomes transparent by its colour.
    image->setTransIndex(image->pixelIndex(at.x(), row));
    image->setTransColor(image->pixelColor(at.x(), row, false));
    UpdateAllViews(0);
}

}  // namespace ravlo
