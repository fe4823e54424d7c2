/*
 * Holds the current image beside one array of copies that serves both directions: slots below
 * undoCount_ are undo steps, oldest first, and the slots from undoCount_ on hold redo steps. Undo
 * and redo swap the image with a slot, so no pixels are copied.
 */
#include "document/core/UndoHistory.h"

namespace ravlo {

void UndoHistory::replaceImage(std::unique_ptr<kit::Image> image) {
    if (image_) editCount_ = kReplacedEditCount;
    image_ = std::move(image);
}

void UndoHistory::push() {
    const int slot = beginPush();
    if (slot >= 0) fillSlot(slot, std::make_unique<kit::Image>(*image_));
}

int UndoHistory::beginPush() {
    if (undoCount_ >= kSlots) {
        // With eight steps stored the oldest is dropped and the others move down, which frees slot
        // 7 for the new copy.
        for (int i = 0; i + 1 < kSlots; ++i) slots_[i] = std::move(slots_[i + 1]);
        slots_[kSlots - 1].reset();
        undoCount_ = kSlots - 1;
    }
    for (int i = undoCount_; i < kSlots; ++i) slots_[i].reset();
    ++editCount_;
    if (!image_ || !image_->isValid()) return -1;
    return undoCount_++;
}

// A copy that could not be made leaves the slot empty: the steps before it are dropped too,
// as undo cannot get past it.
void UndoHistory::fillSlot(int slot, std::unique_ptr<kit::Image> copy) {
    if (slot < 0 || slot >= kSlots) return;
    if (copy && copy->isValid()) {
        slots_[slot] = std::move(copy);
        return;
    }
    for (int i = 0; i <= slot; ++i) slots_[i].reset();
    for (int i = slot + 1; i < kSlots; ++i) std::swap(slots_[i - slot - 1], slots_[i]);
    undoCount_ -= slot + 1;
}

void UndoHistory::undo() {
    if (!canUndo()) return;
    --undoCount_;
    // The image being undone lands in the slot just above the new count, where redo looks for it.
    std::swap(image_, slots_[undoCount_]);
    --editCount_;
}

void UndoHistory::redo() {
    if (!canRedo()) return;
    std::swap(image_, slots_[undoCount_]);
    ++undoCount_;
    ++editCount_;
}

}  // namespace ravlo
