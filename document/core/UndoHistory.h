// A document's image with its undo history of eight full copies and its edit counter.
// The document is modified exactly when the edit counter is not 0.
#pragma once

#include <array>
#include <atomic>
#include <memory>

#include "kit/Image.h"

namespace ravlo {

class UndoHistory {
public:
    static constexpr int kSlots = 8;
    static constexpr int kReplacedEditCount = 0x3FFFFFFF;  // no run of undos gets back to 0

    kit::Image* image() const { return image_.get(); }
    // Takes the image; with an image already there the document counts as changed for good.
    void replaceImage(std::unique_ptr<kit::Image> image);
    // Sets the image of a freshly loaded or created document without touching the counter.
    void setImage(std::unique_ptr<kit::Image> image) { image_ = std::move(image); }
    std::unique_ptr<kit::Image> takeImage() { return std::move(image_); }

    // Stores a copy of the current image before a change; drops the redo steps.
    void push();
    // The same in two halves, so that the copy of a big image can be made off the interface
    // thread: the bookkeeping (returns the slot to fill, -1 for no image), then the copy.
    // Nothing else may touch the history between the two.
    int beginPush();
    void fillSlot(int slot, std::unique_ptr<kit::Image> copy);

    bool canUndo() const { return image_ && undoCount_ > 0 && slots_[undoCount_ - 1] != nullptr; }
    bool canRedo() const { return image_ && undoCount_ < kSlots && slots_[undoCount_] != nullptr; }
    void undo();
    void redo();

    int undoCount() const { return undoCount_; }
    int editCount() const { return editCount_; }
    void setEditCount(int count) { editCount_ = count; }
    bool modified() const { return editCount_ != 0; }
    const kit::Image* slot(int i) const { return slots_[i].get(); }

private:
    std::unique_ptr<kit::Image> image_;
    std::array<std::unique_ptr<kit::Image>, kSlots> slots_;
    std::atomic<int> undoCount_ = 0;  // read by the interface thread while the worker fills its slot
    int editCount_ = 0;
};

}  // namespace ravlo
