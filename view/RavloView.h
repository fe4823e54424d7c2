// The view of one open image: draws it zoomed or stretched over the hatch, keeps the scroll
// range and the child frame in step with the image, writes the status-bar texts, handles the
// command runner's messages, frames, animation and printing.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QImage>
#include <memory>

#include "document/DocumentHost.h"
#include "document/core/CommandTarget.h"
#include "view/core/RegionRenderer.h"

class QPrinter;

namespace ravlo {

class CRavloDoc;
class ViewTools;

class CRavloView : public QAbstractScrollArea, public DocumentView, public CommandTarget {
    Q_OBJECT
public:
    explicit CRavloView(CRavloDoc* doc, QWidget* parent = nullptr);
    ~CRavloView() override;

    CRavloDoc* GetDocument() const { return m_pDocument; }
    void OnUpdate(int hint) override;
    QObject* eventTarget() override { return this; }

    // The commands of the view: zoom, stretch and smoothing, print.
    bool hasHandler(CommandId id) const override;
    void runCommand(CommandId id) override;
    CommandUi commandUi(CommandId id) const override;
    // Client position to top-down image coordinates.
    QPoint toImage(QPoint client) const;
    // Top-down image position to client position.
    QPoint toClient(QPoint image) const;
    // The mouse tools, the painter and the floating windows of this view.
    ViewTools& tools() { return *m_tools; }
    QSize scrollRangeSize() const { return m_range; }
    QPoint scrollPosition() const;

    // Animation timer (timer 2): a period in ms, or -1 to stop it.
    void setAnimationTimer(int periodMs) override;
    bool animationRunning() const { return m_animation.isActive(); }

    void OnFilePrint();
    // PasteTo: the clipboard's picture floats at the window's top left until the user drops it
    // with a click; while one floats, PasteTo does nothing.
    void pasteTo();
    // Prints the image onto a printer that is set up already (tests print to PDF).
    void printImage(QPrinter& printer);

    // Renders the visible part into an image the size of the viewport (also used by paint).
    QImage renderViewport() const;
    QRect visibleImageRect() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void customEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void zoomIn();
    void zoomOut();
    void fitToWindow();
    void setZoom(float zoom, QPoint anchor);
    void setRangeFromImage();
    void updateScrollBars();
    void fitChildFrame();
    void drawPreview(QImage& out, const RenderRegion& region, const kit::Image& image) const;

    CRavloDoc* m_pDocument;
    QSize m_range;
    QImage m_lastFrame;  // what was shown last; painted while a command changes the image
    QBasicTimer m_animation;
    bool m_firstUpdate = true;
    std::unique_ptr<ViewTools> m_tools;
};

// The windows of a document, in the order they were opened.
QList<CRavloView*> viewsOf(const CRavloDoc* doc);

}  // namespace ravlo
