// The two messages the command runner sends to a document's first view: progress (1026, with
// the percentage) and new image (1025). The sender waits until the view has handled each one.
#pragma once

#include <QEvent>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace ravlo {

constexpr QEvent::Type kNewImageEvent = static_cast<QEvent::Type>(1025);
constexpr QEvent::Type kProgressEvent = static_cast<QEvent::Type>(1026);
constexpr int kNewImageHint = 1025;

// Lets the sending thread wait until the event was handled, or until the wait is given up.
class EventReceipt {
public:
    void handled() {
        std::lock_guard lock(mutex_);
        done_ = true;
        cv_.notify_all();
    }
    // Waits until handled or until `abandon()`.
    void wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return done_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
};

class RunnerEvent : public QEvent {
public:
    RunnerEvent(QEvent::Type type, int percent, std::shared_ptr<EventReceipt> receipt)
        : QEvent(type), percent_(percent), receipt_(std::move(receipt)) {}
    ~RunnerEvent() override {
        if (receipt_) receipt_->handled();  // also when the view went away before handling it
    }
    int percent() const { return percent_; }

private:
    int percent_;
    std::shared_ptr<EventReceipt> receipt_;
};

}  // namespace ravlo
