#include "document/core/UndoHistory.h"

namespace ravlo {

void UndoHistory::replaceImage(std::unique_ptr<kit::Image> image) {
    if (image_) editCount_ = kReplacedEditCount;
    image_ = std::move(image);
}

void UndoHistory::push() {
    if (undoCount_ >= kSlots) {
        for (int i = 0; i + 1 < kSlots; ++i) slots_[i] = std::move(slots_[i + 1]);
        slots_[kSlots - 1].reset();
        undoCount_ = kSlots - 1;
    }
    for (int i = undoCount_; i < kSlots; ++i) slots_[i].reset();
    if (image_ && image_->isValid()) {
        auto copy = std::make_unique<kit::Image>(*image_);
        if (copy->isValid()) slots_[undoCount_++] = std::move(copy);
    }
    ++editCount_;
}

void UndoHistory::undo() {
    if (!canUndo()) return;
    --undoCount_;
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
