// The tools' cursors by resource number (182 pencil to 192 pen), 32 × 32 with their hot spots.
#pragma once

#include <QCursor>

namespace ravlo {

enum CursorId {
    kCursorPencil = 182, kCursorBucket = 183, kCursorCross = 184, kCursorPipette = 186, kCursorHand = 188,
    kCursorGrab = 189, kCursorMagnifier = 190, kCursorTextHand = 191, kCursorPen = 192,
};

const QCursor& toolCursor(int id);

}  // namespace ravlo
