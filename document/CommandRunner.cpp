// The command runner of a document: the worker thread runs the operation on the image, the
// progress thread reports to the first view every 333 ms and announces the new image at the end.
#include <QCoreApplication>

#include "app/MessageBox.h"
#include "app/RavloApp.h"
#include "document/RavloDoc.h"
#include "document/RavloEvents.h"
#include "document/core/WorkerOperations.h"
#include "view/RavloView.h"

namespace ravlo {

bool CRavloDoc::StartCommand(int id) {
    waitForCommand();  // the threads of the previous command have ended; reap them
    m_nCommand = id;
    m_runParams = theApp()->m_params;  // the worker reads its own copy
    PushUndo();
    kit::Image* image = GetImage();
    if (!image) return true;
    image->progress() = 0;
    image->escape() = 0;
    {
        std::lock_guard lock(m_postMutex);
        m_bClosing = false;
    }
    m_hWorker = true;
    m_hProgress = true;
    m_worker = std::thread([this] { workerMain(); });
    m_progress = std::thread([this] { progressMain(); });
    return true;
}

void CRavloDoc::workerMain() {
    kit::Image* image = GetImage();
    if (!image) {
        m_hWorker = false;
        return;
    }
    BeginTiming();
    const bool ok = runWorkerOperation(m_nCommand, *image, m_runParams);
    EndTiming();
    image->progress() = 100;
    bool closing;
    {
        std::lock_guard lock(m_postMutex);
        closing = m_bClosing;
    }
    // A command stopped because its document closes reports nothing.
    if (!ok && !closing) postMessage(QString::fromUtf8(image->lastError()));
    m_hWorker = false;
}

void CRavloDoc::postToFirstView(int type, int percent) {
    auto receipt = std::make_shared<EventReceipt>();
    {
        std::lock_guard lock(m_postMutex);
        if (m_bClosing || m_views.isEmpty()) return;
        QCoreApplication::postEvent(m_views.first(), new RunnerEvent(QEvent::Type(type), percent, receipt));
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
        for (CRavloView* view : m_views) QCoreApplication::removePostedEvents(view, 0);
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
