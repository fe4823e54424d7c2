/*
 * Drives an undo history through a one-pixel picture whose blue value tells which step is showing.
 * A change pushes the current state and then writes the pixel; undo and redo move between the
 * saved states while an edit count moves with them. That count decides whether the document is
 * modified: zero means saved, and other values, negative ones too, mean changed.
 */
#include <gtest/gtest.h>

#include "tests/TestUtil.h"
#include "document/core/UndoHistory.h"

namespace ravlo {
namespace {

// A history whose image is a 1x1 picture; each change writes its step number into the pixel.
struct History {
    UndoHistory h;
    History() {
        auto image = std::make_unique<kit::Image>();
        image->create(1, 1, 24);
        h.setImage(std::move(image));
    }
    // The push must come before the write, because it saves the state that undo returns to.
    void change(uint8_t value) {
        h.push();
        h.image()->setPixelColor(0, 0, kit::Rgb{value, 0, 0, 0});
    }
    uint8_t value() const { return h.image()->pixelColor(0, 0).blue; }
};

}  // namespace

// Nine pushes into eight places drop the oldest state, value 0, so undoing ends at 1. The edit
// count is then 9 - 8 = 1, which is why the document still counts as modified.
TEST(UndoHistory, KeepsTheLastEightSteps) {
    History t;
    for (uint8_t i = 1; i <= 9; ++i) t.change(i);
    EXPECT_EQ(t.h.undoCount(), 8);
    EXPECT_EQ(t.h.editCount(), 9);
    int undone = 0;
    while (t.h.canUndo()) {
        t.h.undo();
        ++undone;
    }
    EXPECT_EQ(undone, 8);
    EXPECT_EQ(t.value(), 1);  // the state before the first change is gone
    EXPECT_TRUE(t.h.modified());
    int redone = 0;
    while (t.h.canRedo()) {
        t.h.redo();
        ++redone;
    }
    EXPECT_EQ(redone, 8);
    EXPECT_EQ(t.value(), 9);
}

TEST(UndoHistory, ANewChangeDropsRedo) {
    History t;
    t.change(1);
    t.h.undo();
    EXPECT_TRUE(t.h.canRedo());
    EXPECT_FALSE(t.h.modified());
    t.change(2);
    EXPECT_FALSE(t.h.canRedo());
    EXPECT_EQ(t.h.undoCount(), 1);
}

// Saving sets the count to 0, and undoing past that point takes it to -1. Redo brings it back to
// 0, the saved state.
TEST(UndoHistory, SaveThenUndoIsModifiedAgain) {
    History t;
    t.change(1);
    t.h.setEditCount(0);  // saved
    t.h.undo();
    EXPECT_TRUE(t.h.modified());
    EXPECT_EQ(t.h.editCount(), -1);
    t.h.redo();
    EXPECT_FALSE(t.h.modified());
}

// The replaced count must be larger than the undo steps can take away, or undoing could reach 0
// and look saved.
TEST(UndoHistory, ReplacedImageStaysModifiedAfterEveryUndo) {
    History t;
    t.change(1);
    auto other = std::make_unique<kit::Image>();
    other->create(2, 2, 24);
    t.h.replaceImage(std::move(other));
    EXPECT_EQ(t.h.editCount(), UndoHistory::kReplacedEditCount);
    while (t.h.canUndo()) t.h.undo();
    EXPECT_TRUE(t.h.modified());
}

}  // namespace ravlo
