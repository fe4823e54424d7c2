// One open image: the image with its undo history, loading and saving, the running command,
// and the view state that all views of the image share.
#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/core/CommandParams.h"
#include "document/core/UndoHistory.h"
#include "kit/Exif.h"
#include "kit/Image.h"

namespace ravlo {

class CRavloView;

struct CommandUiState {
    bool enabled = false;
    bool checked = false;
    QString caption;  // empty: keep the table's caption
};

class CRavloDoc : public QObject {
    Q_OBJECT
public:
    explicit CRavloDoc(QObject* parent = nullptr);
    ~CRavloDoc() override;

    // Title and path; the title carries " * " while the document is modified.
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString pathName() const { return m_pathName; }
    void setPathName(const QString& path);
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified);

    kit::Image* GetImage() const { return m_history.image(); }
    void ReplaceImage(std::unique_ptr<kit::Image> image);
    void PushUndo();
    void Undo();
    void Redo();
    const UndoHistory& history() const { return m_history; }
    int editCount() const { return m_history.editCount(); }

    void RefreshStatusBar();
    void BeginTiming();
    void EndTiming();
    float elapsed() const { return m_fElapsed; }

    bool OnNewDocument();
    bool OnOpenDocument(const QString& path);
    bool OnSaveDocument(const QString& path);
    bool DoSave(const QString& path, bool replace);
    // Asks whether to save a modified document; false when the user cancels.
    bool SaveModified();

    // Command runner.
    bool StartCommand(int id);
    bool isBusy() const { return m_hWorker.load(); }
    // Stops a running command (escape flag) and waits for its threads; used when closing.
    void stopCommand();
    void waitForCommand();  // tests: waits until the worker and the progress thread have ended

    // Views.
    void addView(CRavloView* view);
    void removeView(CRavloView* view);
    QList<CRavloView*> views() const;
    void UpdateAllViews(int hint);

    // Commands that the document handles.
    bool handlesCommand(int id) const;
    CommandUiState commandState(int id) const;
    void onCommand(int id);

    // Frames and animation.
    void previousFrame();
    void nextFrame();
    void setPlayAnimation(bool on);
    bool framesInMemory() const;

    // Shared view state.
    float m_fZoom = 1.0f;
    bool m_bStretch = false;
    bool m_bSmooth = false;
    bool m_bPickTransparency = false;
    bool m_bPlayAnimation = false;
    int m_nCommand = 0;
    std::vector<QPoint> m_selPoints = std::vector<QPoint>(8000);
    int m_nSelPoints = 0;
    bool m_bRectSelection = false;
    kit::ExifInfo m_exif;
    // Histogram of the image (red, green, blue, grey tables of 256) and its largest count;
    // counted when first asked for after the image changed.
    const std::vector<uint32_t>& histogram();
    uint32_t histogramMax();
    void invalidateHistogram() { m_histogramStale = true; }
    void clearHistogram();

signals:
    void titleChanged(const QString& title);
    void commandFinished();

private:
    void showFrame(int index);
    void zoomIn();
    void zoomOut();
    void duplicate();
    void workerMain();
    void progressMain();
    void postToFirstView(int type, int percent);
    void setImageFresh(std::unique_ptr<kit::Image> image);

    QString m_title;
    QString m_pathName;
    bool m_bModified = false;
    UndoHistory m_history;
    QList<CRavloView*> m_views;

    CommandParams m_runParams;
    std::atomic<bool> m_hWorker{false};
    std::atomic<bool> m_hProgress{false};
    std::thread m_worker;
    std::thread m_progress;
    mutable std::mutex m_postMutex;  // guards m_views against the progress thread and m_bClosing
    bool m_bClosing = false;
    std::chrono::steady_clock::time_point m_perfStart, m_perfStop;
    float m_fElapsed = 0;
    std::vector<uint32_t> m_histogram = std::vector<uint32_t>(4 * 256);
    uint32_t m_histogramMax = 0;
    bool m_histogramStale = false;
};

}  // namespace ravlo
