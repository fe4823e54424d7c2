// The command runner of a document: the worker thread copies the image into the undo history
// and runs the command's catalogue operation on it; the progress thread reports to the first
// view every 333 ms and announces the new image at the end.
#include <QCoreApplication>

#include "document/RavloDoc.h"
#include "document/RavloEvents.h"

namespace ravlo {

bool CRavloDoc::StartCommand(CommandId id) {
    waitForCommand();  // the threads of the previous command have ended; reap them
    const Command* command = findCommand(id);
    if (!command || !operationArgs(*command, m_runOperation, m_runArgs)) return false;
    m_nCommand = id;
    kit::Image* image = GetImage();
    if (!image) return false;
    // The undo copy of a big image is the worker's first job, so the window never waits for it.
    const int undoSlot = m_history.beginPush();
    SetModifiedFlag(m_history.modified());
    image->progress() = 0;
    image->escape() = 0;
    {
        std::lock_guard lock(m_postMutex);
        m_bClosing = false;
    }
    m_hWorker = true;
    m_hProgress = true;
    m_worker = std::thread([this, undoSlot] { workerMain(undoSlot); });
    m_progress = std::thread([this] { progressMain(); });
    return true;
}

void CRavloDoc::workerMain(int undoSlot) {
    kit::Image* image = GetImage();
    if (undoSlot >= 0) m_history.fillSlot(undoSlot, std::make_unique<kit::Image>(*image));
    BeginTiming();
    kit::OpIo io{*image};
    const bool ok = kit::runOperation(*m_runOperation, io, m_runArgs);
    EndTiming();
    image->progress() = 100;
    bool closing;
    {
        std::lock_guard lock(m_postMutex);
        closing = m_bClosing;
    }
    // A command stopped because its document closes reports nothing.
    if (!ok && !closing) m_host->postMessage(QString::fromUtf8(image->lastError()));
    m_hWorker = false;
}

void CRavloDoc::postToFirstView(int type, int percent) {
    auto receipt = std::make_shared<EventReceipt>();
    {
        std::lock_guard lock(m_postMutex);
        if (m_bClosing || m_views.isEmpty()) return;
        QCoreApplication::postEvent(m_views.first()->eventTarget(), new RunnerEvent(QEvent::Type(type), percent, receipt));
    }
    receipt->wait();  // sent synchronously: the view has handled (or dropped) it
}

void CRavloDoc::progressMain() {
    auto closing = [this] {
        std::lock_guard lock(m_postMutex);
        return m_bClosing;
    };
    while (m_hWorker) {
        for (int slept = 0; slept < 333 && m_hWorker && !closing(); slept += 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        if (!m_hWorker || closing()) break;
        kit::Image* image = GetImage();
        if (!image || image->escaped()) break;
        postToFirstView(kProgressEvent, image->progress());
    }
    postToFirstView(kProgressEvent, 100);
    for (int slept = 0; slept < 111 && !closing(); slept += 3) std::this_thread::sleep_for(std::chrono::milliseconds(3));
    postToFirstView(kNewImageEvent, 0);
    m_hProgress = false;
}

void CRavloDoc::stopCommand() {
    if (!m_worker.joinable() && !m_progress.joinable()) return;
    const bool wasRunning = m_hWorker;
    {
        std::lock_guard lock(m_postMutex);
        m_bClosing = true;
        if (kit::Image* image = GetImage()) image->escape() = 1;
        // Events waiting for the interface thread would hold the progress thread forever.
        for (DocumentView* view : m_views) QCoreApplication::removePostedEvents(view->eventTarget(), 0);
    }
    if (m_worker.joinable()) m_worker.join();
    if (m_progress.joinable()) m_progress.join();
    if (kit::Image* image = GetImage()) image->escape() = 0;
    // The stopped command's half-done image is dropped: back to the image before it.
    if (wasRunning && m_history.canUndo()) {
        m_history.undo();
        SetModifiedFlag(m_history.modified());
    }
}

void CRavloDoc::waitForCommand() {
    while (m_hWorker || m_hProgress) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (m_worker.joinable()) m_worker.join();
    if (m_progress.joinable()) m_progress.join();
}

}  // namespace ravlo
