// A started program for the desktop tests: its own profile folder, the message boxes replaced
// by a recorder that answers from a queue, and helpers to wait for commands.
#pragma once

#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <memory>

#include "app/RavloApp.h"
#include "document/RavloDoc.h"
#include "frame/MainFrame.h"
#include "view/RavloView.h"

namespace ravlo::test {

struct Message {
    QString text;
    QMessageBox::Icon icon;
};

class Program {
public:
    // Points the profile at a fresh folder; `ini` is written to Ravlo.ini before start-up.
    explicit Program(const QString& ini = QString());
    ~Program();

    bool start(const QStringList& arguments = {});
    // Closes the main window as the user would (writes the profile); the program stays alive.
    void closeMainWindow();

    CRavloApp& app() { return *m_app; }
    CMainFrame& frame() { return *m_app->mainFrame(); }
    CRavloDoc* activeDocument() { return m_app->activeDocument(); }
    QString iniPath() const;
    QString dataPath(const QString& name) const { return m_data.filePath(name); }

    // Messages shown so far; answers are taken from the front of `answers` (OK/Yes by default).
    QList<Message> messages;
    std::deque<QMessageBox::StandardButton> answers;

private:
    QTemporaryDir m_config;
    QTemporaryDir m_data;
    std::unique_ptr<CRavloApp> m_app;
};

// Writes a kit image to a file of the given type.
bool writeImage(const QString& path, const kit::Image& image, int type);
// A 24-bit test picture.
kit::Image testPicture(int width, int height);
// Waits (processing events) until the document's command and its messages have ended.
void waitIdle(CRavloDoc* doc);

}  // namespace ravlo::test
