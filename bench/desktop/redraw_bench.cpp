// Redraw and open times of the desktop view on a 100-megapixel image.
// Usage: redraw_bench [WIDTH HEIGHT] [file-to-open]
// Prints, for every zoom step and for stretch, the time to draw a full 1920x1080 window
// (smoothing off and on), and the time to open a file against decoding it alone.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <cstdio>

#include "BenchProgram.h"
#include "app/RavloApp.h"
#include "document/RavloDoc.h"
#include "frame/MainFrame.h"
#include "view/RavloView.h"

using namespace ravlo;

namespace {

// Times the view's drawing by calling renderViewport directly on an offscreen platform, so no
// screen or window system takes part in the figures. A generated picture replaces the image of the
// document the application starts with, and each zoom step is drawn plain and smooth through the
// same view. Each figure is the shortest of several runs, in milliseconds, which leaves out runs
// slowed by other work on the machine. Opening a file is timed last, and only when one was named.
double bestOf(int runs, const std::function<void()>& work) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// Builds a 24-bit picture whose bytes change from pixel to pixel, with each value wrapping at 256:
// at x = 40, y = 10 the first byte is 290 - 256 = 34.
std::unique_ptr<kit::Image> picture(int w, int h) {
    auto image = std::make_unique<kit::Image>();
    image->create(uint32_t(w), uint32_t(h), 24);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = image->row(uint32_t(y));
        for (int x = 0; x < w; ++x) {
            row[3 * x] = uint8_t(x * 7 + y);
            row[3 * x + 1] = uint8_t(y * 3);
            row[3 * x + 2] = uint8_t((x ^ y) & 255);
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    const int w = argc > 2 ? std::atoi(argv[1]) : 12000;
    const int h = argc > 2 ? std::atoi(argv[2]) : 8400;
    // A single argument is the file; with a size given, the file comes third. Two arguments are a
    // size alone and leave the name empty, which skips the open test.
    const QString file = argc == 2 ? QString::fromLocal8Bit(argv[1]) : argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    printMessagesToStderr();
    CRavloApp app;
    if (!app.InitInstance({QStringLiteral("ravlo")})) return 1;
    CRavloDoc* doc = app.documents().first();
    doc->ReplaceImage(picture(w, h));
    CRavloView* view = viewsOf(doc).first();
    view->parentWidget()->showMaximized();
    view->resize(1920, 1080);
    // The viewport gets its size separately because a scroll area's frame and scroll bars would
    // otherwise take part of the 1920x1080.
    view->viewport()->resize(1920, 1080);
    doc->UpdateAllViews(1025);
    std::printf("image %dx%d (%.1f MP), window %dx%d\n", w, h, w * double(h) / 1e6, view->viewport()->width(),
                view->viewport()->height());
    std::printf("%-10s %12s %12s\n", "zoom", "plain ms", "smooth ms");
    const float steps[] = {0.125f, 0.25f, 0.5f, 0.75f, 1, 1.5f, 2, 4, 8, 16};
    double worst = 0;
    for (float zoom : steps) {
        doc->m_fZoom = zoom;
        doc->UpdateAllViews(1025);
        // Half of the scroll range shows the middle of the image. The maximum is read after the
        // views were updated, because the range depends on the zoom.
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum() / 2);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
        doc->m_bSmooth = false;
        double plain = bestOf(5, [&] { (void)view->renderViewport(); });
        doc->m_bSmooth = true;
        double smooth = bestOf(5, [&] { (void)view->renderViewport(); });
        worst = std::max({worst, plain, smooth});
        std::printf("%-10g %12.1f %12.1f\n", double(zoom), plain, smooth);
    }
    doc->m_bStretch = true;
    doc->m_bSmooth = false;
    doc->UpdateAllViews(0);
    double stretch = bestOf(5, [&] { (void)view->renderViewport(); });
    doc->m_bSmooth = true;
    double stretchSmooth = bestOf(5, [&] { (void)view->renderViewport(); });
    std::printf("%-10s %12.1f %12.1f\n", "stretch", stretch, stretchSmooth);
    worst = std::max({worst, stretch, stretchSmooth});
    std::printf("worst full-window redraw: %.1f ms\n", worst);

    if (!file.isEmpty()) {
        const std::string path = QFile::encodeName(file).toStdString();
        double decode = bestOf(3, [&] {
            kit::Image image;
            image.load(path);
        });
        double open = 1e9;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            CRavloDoc* opened = app.OpenDocumentFile(file);
            open = std::min(open, t.nsecsElapsed() / 1e6);
            // The clock was read before this, so closing is not counted in the open time.
            if (opened) app.closeDocument(opened);
        }
        std::printf("open %s: decode %.0f ms, open as document %.0f ms (%.2fx)\n", qPrintable(file), decode, open,
                    open / decode);
    }
    return 0;
}
