// One open image: the image with its undo history, loading and saving, the running command,
// and the view state that all views of the image share. What it needs from the program above
// it comes through its DocumentHost; its windows are DocumentViews.
#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "document/DocumentHost.h"
#include "document/core/CommandTable.h"
#include "document/core/CommandTarget.h"
#include "document/core/ToolState.h"
#include "document/core/UndoHistory.h"
#include "kit/Exif.h"
#include "kit/Image.h"
#include "kit/catalogue/Catalogue.h"

namespace ravlo {

class CRavloDoc : public QObject, public CommandTarget {
    Q_OBJECT
public:
    explicit CRavloDoc(DocumentHost* host, QObject* parent = nullptr);
    ~CRavloDoc() override;

    DocumentHost* host() const { return m_host; }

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

    // Command runner: the command's catalogue operation on the worker thread.
    bool StartCommand(CommandId id);
    bool isBusy() const { return m_hWorker.load(); }
    // Stops a running command (escape flag) and waits for its threads; used when closing.
    void stopCommand();
    void waitForCommand();  // waits until the worker and the progress thread have ended

    // Views.
    void addView(DocumentView* view);
    void removeView(DocumentView* view);
    QList<DocumentView*> views() const;
    void UpdateAllViews(int hint);

    // The commands the document owns.
    bool hasHandler(CommandId id) const override;
    void runCommand(CommandId id) override;
    CommandUi commandUi(CommandId id) const override;

    // Copy puts the picture (or its selected part) on the clipboard. (PasteTo belongs to the
    // view: the picture floats there until the user drops it.)
    void copyToClipboard();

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
    CommandId m_nCommand = CommandId::None;
    std::vector<QPoint> m_selPoints = std::vector<QPoint>(8000);
    int m_nSelPoints = 0;
    bool m_bRectSelection = false;
    ToolState m_tool;
    // The selection commands (Crop, Remove Selection, Set Transparency... (click)) and the
    // kit selection made from the polygon when a selection drag ends.
    bool runSelectionCommand(CommandId id);
    void selectPolygon();
    // Completes a pending transparency pick at a top-down image point.
    void pickTransparency(QPoint at);
    kit::ExifInfo m_exif;
    // Histogram of the image (red, green, blue, grey tables of 256) and its largest count;
    // counted when first asked for after the image changed.
    const std::vector<uint32_t>& histogram();
    uint32_t histogramMax();
    void invalidateHistogram() { m_histogramStale = true; }
    void clearHistogram();

    // A dialog's preview: the views draw `image` in place of the document's pixels at `area`
    // (top-down image pixels) until it is cleared. The document's image never changes for it.
    void setPreview(std::shared_ptr<const kit::Image> image, QRect area);
    void clearPreview();
    const kit::Image* previewImage() const { return m_preview.get(); }
    QRect previewArea() const { return m_previewArea; }

signals:
    void titleChanged(const QString& title);
    void commandFinished();

private:
    QMessageBox::StandardButton message(const QString& text, QMessageBox::Icon icon = QMessageBox::Warning,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    void showFrame(int index);
    void duplicate();
    void runOnInterfaceThread(const Command& command, const kit::Operation& op, const kit::OpArgs& args);
    bool askDialog(const Command& command);
    bool operationArgs(const Command& command, const kit::Operation*& op, kit::OpArgs& args) const;
    const char* operationText(const Command& command) const;
    void workerMain(int undoSlot);
    void progressMain();
    void postToFirstView(int type, int percent);
    void setImageFresh(std::unique_ptr<kit::Image> image);

    DocumentHost* m_host;
    QString m_title;
    QString m_pathName;
    bool m_bModified = false;
    UndoHistory m_history;
    QList<DocumentView*> m_views;

    const kit::Operation* m_runOperation = nullptr;  // the worker's operation and its values
    kit::OpArgs m_runArgs;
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
    CommandId m_dialogCommand = CommandId::None;  // the operation a dialog chose for its command
    std::string m_dialogOperation;
    std::shared_ptr<const kit::Image> m_preview;
    QRect m_previewArea;
};

}  // namespace ravlo
