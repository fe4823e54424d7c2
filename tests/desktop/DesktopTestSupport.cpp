/*
 * Runs the whole application inside the test process, with a temporary profile and with message
 * boxes answered by code. The constructor prepares both, then start() creates the application; the
 * accessors for the frame and document dereference it, so they are valid only after start().
 */
#include "DesktopTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include "app/MessageBox.h"
#include "tests/TestUtil.h"

namespace ravlo::test {

Program::Program(const QString& ini) {
    // Set before start() creates the application, so that it finds the temporary profile.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    if (!ini.isEmpty()) {
        QDir().mkpath(m_config.path() + QStringLiteral("/Ravlo"));
        QFile file(iniPath());
        file.open(QIODevice::WriteOnly);
        file.write(ini.toUtf8());
    }
    setMessageHandler([this](const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) {
        messages.append({text, icon});
        if (!answers.empty()) {
            auto answer = answers.front();
            answers.pop_front();
            return answer;
        }
        // With no queued answer, OK is chosen if the box offers it, otherwise Yes.
        return (buttons & QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::Yes;
    });
}

Program::~Program() {
    // The application goes first, so messages during its shutdown still reach the handler, which
    // uses this object.
    m_app.reset();
    setMessageHandler({});
}

QString Program::iniPath() const { return m_config.path() + QStringLiteral("/Ravlo/Ravlo.ini"); }

bool Program::start(const QStringList& arguments) {
    m_app = std::make_unique<CRavloApp>();
    return m_app->InitInstance(QStringList{QStringLiteral("ravlo")} + arguments);
}

void Program::closeMainWindow() {
    frame().close();
    QApplication::processEvents();
}

bool writeImage(const QString& path, const kit::Image& image, int type) {
    kit::Image copy(image);
    return copy.save(QFile::encodeName(path).toStdString(), uint32_t(type));
}

kit::Image testPicture(int width, int height) { return testutil::makeColourImage(uint32_t(width), uint32_t(height)); }

void waitIdle(CRavloDoc* doc) {
    doc->waitForCommand();
    QApplication::processEvents();
}

}  // namespace ravlo::test
