// How long the window waits when an image command starts on a big image.
// Usage: command_stall_bench [WIDTH HEIGHT]   (default 12000 x 8400, about 100 megapixels)
// Prints, for a few commands, the time from the command to its return on the interface thread
// (the worker has started by then), the longest gap between two ticks of a 5 ms timer on the
// interface thread while the command runs, and the command's own time.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "BenchProgram.h"
#include "app/RavloApp.h"
#include "document/RavloDoc.h"
#include "frame/MainFrame.h"

using namespace ravlo;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    const int w = argc > 2 ? std::atoi(argv[1]) : 12000;
    const int h = argc > 2 ? std::atoi(argv[2]) : 8400;
    printMessagesToStderr();
    CRavloApp app;
    if (!app.InitInstance({QStringLiteral("ravlo")})) return 1;
    CRavloDoc* doc = app.documents().first();
    auto image = std::make_unique<kit::Image>();
    image->create(uint32_t(w), uint32_t(h), 24);
    for (int y = 0; y < h; ++y) std::memset(image->row(uint32_t(y)), y & 255, size_t(w) * 3);
    doc->ReplaceImage(std::move(image));
    doc->UpdateAllViews(1025);
    std::printf("%d x %d (%.0f megapixels)\n", w, h, double(w) * h / 1e6);
    std::printf("%-16s %14s %18s %12s\n", "command", "start (ms)", "longest stall (ms)", "run (s)");
    const struct {
        CommandId id;
        const char* name;
    } commands[] = {{CommandId::Negative, "Negative"}, {CommandId::Mirror, "Mirror"}, {CommandId::Lighten, "Lighten"}};
    for (const auto& c : commands) {
        QElapsedTimer clock;
        qint64 last = 0, longest = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
        app.mainFrame()->onCommand(c.id);
        const double start = clock.nsecsElapsed() / 1e6;
        last = clock.elapsed();
        ticker.start();
        while (doc->isBusy()) QApplication::processEvents(QEventLoop::AllEvents, 5);
        doc->waitForCommand();
        ticker.stop();
        std::printf("%-16s %14.1f %18lld %12.3f\n", c.name, start, static_cast<long long>(std::max<qint64>(longest, qint64(start))),
                    double(doc->elapsed()));
    }
    return 0;
}
