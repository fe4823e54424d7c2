// What a document needs from the program above it: messages, the remembered parameters, the
// save dialog, the recent-file list, status texts and new documents for the images it makes.
#pragma once

#include <QMessageBox>
#include <QRect>
#include <QString>

class QWidget;

namespace ravlo {

class CRavloDoc;
class ParameterStore;

class DocumentHost {
public:
    virtual ~DocumentHost() = default;
    virtual QMessageBox::StandardButton message(const QString& text, QMessageBox::Icon icon,
                                                QMessageBox::StandardButtons buttons) = 0;
    // Shows a message later on the interface thread; safe from any thread.
    virtual void postMessage(const QString& text) = 0;
    virtual ParameterStore& parameters() = 0;
    // The window the command dialogs belong to.
    virtual QWidget* dialogParent() = 0;
    // The save dialog: `name` in and out; `type` is the image's type in and the chosen
    // filter's type out. False when cancelled.
    virtual bool promptSaveName(QString& name, int& type) = 0;
    virtual void addRecentFile(const QString& path) = 0;
    virtual void setStatusText(int pane, const QString& text) = 0;
    // A new document with its window, for an image a command makes; null on failure.
    virtual CRavloDoc* newDocument() = 0;
    // The number for the next made document's title ("Copy %d of ..."); counts up.
    virtual int takeNewDocumentNumber() = 0;
};

// A window that shows a document: told of changes, and the receiver of the command runner's
// progress (1026) and new-image (1025) events.
class DocumentView {
public:
    virtual ~DocumentView() = default;
    virtual void OnUpdate(int hint) = 0;
    virtual QObject* eventTarget() = 0;
    // Animation timer: a period in ms, or -1 to stop it.
    virtual void setAnimationTimer(int periodMs) = 0;
    // The part of the image the window shows (top-down image pixels); empty when unknown.
    virtual QRect visibleImageRect() const { return {}; }
};

}  // namespace ravlo
