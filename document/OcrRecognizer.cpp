/*
 * Runs text recognition as a background job that belongs to one document. recognize() asks the
 * installed chooser for a name, turns name and filter row into a format code, and creates a
 * RecognitionRun, whose thread calls recognizeToFile() on a copy of the image. The thread leaves
 * its error text in the run and queues finish() back to the run's own thread, which joins before
 * reading it. g_running links these parts: it is set when a run is built, blocks a second one, and
 * is what waitForRecognition() watches.
 */
#include "document/OcrRecognizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Ocr/job.h"
#include "document/DocumentHost.h"
#include "document/RavloDoc.h"
#include "kit/ops/Colour.h"

namespace ravlo {
namespace {

constexpr std::array<ResultFormat, 6> kFormats{{
    {"HTML files (*.html)", "*.html", 10, "HTML"},
    {"TeX files (*.tex)", "*.tex", 20, "TeX"},
    {"TXT (ASCII) (*.txt)", "*.txt", 30, "ASCII"},
    {"TXT (UTF8) (*.txt)", "*.txt", 40, "UTF8"},
    {"XML files (*.xml)", "*.xml", 50, "XML"},
    {"TXT (ISO8859_1) (*.txt)", "*.txt", 60, "ISO8859_1"},
}};

ResultFileChooser& chooser() {
    static ResultFileChooser installed;
    return installed;
}

std::atomic<bool> g_running{false};
std::mutex g_engine;  // the engine's job is process-wide

// Returns null for a code that is not in the table, which recognizeToFile() tests before it
// creates any file.
const char* formatWord(int code) {
    for (const ResultFormat& f : kFormats)
        if (f.code == code) return f.word;
    return nullptr;
}

// Runs the engine on the PNM file into the result file; its return value.
int runEngine(const QString& image, const QString& result, const char* format) {
    // The strings own the bytes that argv points into, so they have to outlive the engine call.
    // The closing null pointer follows the C convention for argv and is not counted in the length
    // passed on.
    std::vector<std::string> words{"Ravlo", "-i", QFile::encodeName(image).toStdString(), "-o",
                                   QFile::encodeName(result).toStdString(), "-f", format};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::lock_guard lock(g_engine);
    return ocr_main(int(words.size()), argv.data());
}

// The result's bytes under the destination name, replacing it only once they are complete.
bool moveResult(const QString& from, const QString& to, int& error) {
    // QSaveFile collects the bytes in a temporary file and gives it the destination name in
    // commit(). A short write returns before commit(), so a file already there keeps its old
    // contents.
    QFile source(from);
    QSaveFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly)) {
        error = errno;
        return false;
    }
    const QByteArray bytes = source.readAll();
    if (target.write(bytes) != bytes.size() || !target.commit()) {
        // errno can be zero when the failure was noticed by Qt and not by a system call; the Qt
        // error number then stands in for it in the message.
        error = errno != 0 ? errno : int(target.error());
        return false;
    }
    // Closed before the removal, because some platforms refuse to delete a file that is still
    // open.
    source.close();
    QFile::remove(from);
    return true;
}

// One run: its thread, the status bar's count of seconds, and the report at the end. A child
// of the document, so that closing the document waits for the engine.
class RecognitionRun : public QObject {
public:
    RecognitionRun(CRavloDoc& doc, const QString& destination, int format)
        : QObject(&doc), m_host(doc.host()), m_image(*doc.GetImage()) {
        g_running = true;
        m_clock.start();
        connect(&m_tick, &QTimer::timeout, this, [this] { showProgress(); });
        m_tick.start(1000);
        showProgress();
        // Started last, once the image copy, clock and timer are ready. From here until the join,
        // m_image and m_error belong to the thread.
        m_thread = std::thread([this, destination, format] {
            m_error = recognizeToFile(std::move(m_image), destination, format);
            QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
        });
    }
    // Joining blocks until the engine returns; destroying a std::thread that is still joinable
    // would end the program.
    ~RecognitionRun() override {
        if (m_thread.joinable()) m_thread.join();
        g_running = false;
    }

private:
    void showProgress() {
        m_host->setStatusText(0, QStringLiteral("Recognizing... %1 s").arg(m_clock.elapsed() / 1000));
    }
    void finish() {
        m_tick.stop();
        m_thread.join();
        g_running = false;
        m_host->setStatusText(0, QStringLiteral("Ready"));
        // Copied to locals so that nothing after deleteLater() needs this object, even if the
        // document closes while the message is up.
        const QString error = m_error;
        DocumentHost* host = m_host;
        deleteLater();
        if (!error.isEmpty()) host->message(error, QMessageBox::Warning, QMessageBox::Ok);
    }

    DocumentHost* m_host;
    kit::Image m_image;  // the document's image as it was when the command started; the run's own
    QElapsedTimer m_clock;
    QTimer m_tick;
    QString m_error;
    std::thread m_thread;
};

}  // namespace

std::span<const ResultFormat> resultFormats() { return kFormats; }

// With "a.txt", row 3 gives 40, while row 0 (HTML) does not match and the first txt row gives 30.
// The comparison is case-sensitive.
int resultFormatFor(const QString& path, int selectedRow) {
    const QString pattern = QStringLiteral("*.") + QFileInfo(path).suffix();
    int first = 0;
    for (int row = 0; row < int(kFormats.size()); ++row) {
        if (pattern != QLatin1String(kFormats[size_t(row)].pattern)) continue;
        if (row == selectedRow) return kFormats[size_t(row)].code;
        if (!first) first = kFormats[size_t(row)].code;
    }
    return first;
}

void setResultFileChooser(ResultFileChooser newChooser) { chooser() = std::move(newChooser); }

QString recognizeToFile(kit::Image image, const QString& destination, int formatCode) {
    const char* format = formatWord(formatCode);
    if (!format) return {};
    // Both temporary files live in a folder of this run's own, gone when the run ends.
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("RavloXXXXXX")));
    if (!QFileInfo(QDir::tempPath()).isDir()) return QStringLiteral("GetTempPath Failed!!");
    if (!folder.isValid()) return QStringLiteral("GetTempFileName Failed!!");
    const QString result = folder.filePath(QStringLiteral("result.tmp"));
    const QString picture = result + QStringLiteral(".pnm");
    if (!image.isValid()) return QStringLiteral("Image Is Not Valid!!");
    // Works on the by-value parameter, so the caller's image keeps its colours.
    if (!kit::greyScale(image)) return QStringLiteral("PreProcess Image Failed!!");
    if (!image.save(QFile::encodeName(picture).toStdString(), kit::kTypePnm)) return QStringLiteral("Save Temp Image Failed!!");
    if (runEngine(picture, result, format) != 0) return QStringLiteral("DoRecognize : Ocr Failed!!");
    if (!QFile::remove(picture)) return QStringLiteral("DeleteFile strTempFile Failed!!");
    int error = 0;
    if (!moveResult(result, destination, error)) return QStringLiteral("%1 MoveFile Failed!!").arg(error);
    return {};
}

void recognize(CRavloDoc& doc) {
    if (!chooser() || !doc.GetImage() || g_running) return;
    QString path = QStringLiteral("Recognize");
    int row = 0;
    if (!chooser()(path, row)) return;
    const int format = resultFormatFor(path, row);
    if (!format) return;  // an extension the table does not know: nothing to do
    // Not leaked: the document is its parent, and finish() schedules its deletion.
    new RecognitionRun(doc, path, format);
}

bool recognitionAvailable() { return chooser() && !g_running; }

void waitForRecognition() {
    while (g_running) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // processEvents() does not carry out deleteLater() requests, so they are sent here to have the
    // finished run gone on return.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace ravlo
