/*
 * Plots the active document's histograms as line curves. The refresh method is a cheap check for
 * callers: it compares the document, image and edit count with what paintEvent last recorded and
 * asks for a repaint only on a difference. The toggles ask for a repaint directly, because they
 * change none of those three.
 */
#include "dialogs/HistogramPanel.h"

#include <QCheckBox>
#include <QPainter>
#include <QPushButton>

#include "dialogs/DialogRun.h"
#include "document/RavloDoc.h"
#include "view/core/HistogramPlot.h"

namespace ravlo {
namespace {

constexpr int kPanelWidth = 276;
constexpr int kPanelHeight = 220;
// Indexed by channel together with kChannelNames and m_channels, in the order the counts are
// stored.
const QColor kCurveColours[4] = {QColor(222, 0, 0), QColor(0, 222, 0), QColor(0, 0, 222), QColor(64, 64, 64)};
const char* const kChannelNames[4] = {"R", "G", "B", "gray"};

}  // namespace

HistogramPanel::HistogramPanel(ActiveDocument activeDocument, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_activeDocument(std::move(activeDocument)) {
    setWindowTitle(QStringLiteral("Histogram"));
    resize(kPanelWidth, kPanelHeight);
    setMinimumSize(kPanelWidth, 100);
    for (int c = 0; c < 4; ++c) {
        auto* button = new QPushButton(QString::fromLatin1(kChannelNames[c]), this);
        button->setCheckable(true);
        button->setChecked(true);
        button->setFlat(true);
        // The buttons start at 10, 60, 110 and 160; the last ends at 210, just before the log box
        // at 216.
        button->setGeometry(10 + 50 * c, 8, 50, 28);
        connect(button, &QPushButton::toggled, this, qOverload<>(&QWidget::update));
        m_channels[c] = button;
    }
    m_log = new QCheckBox(QStringLiteral("log"), this);
    setControlNumber(m_log, 1006);
    m_log->setChecked(true);
    m_log->setGeometry(216, 12, 56, 20);
    connect(m_log, &QCheckBox::toggled, this, qOverload<>(&QWidget::update));
}

void HistogramPanel::refresh() {
    // A hidden panel skips the check; showing it brings a paint event, which records the current
    // state.
    if (!isVisible()) return;
    CRavloDoc* doc = m_activeDocument();
    const void* image = doc ? doc->GetImage() : nullptr;
    const int edits = doc ? doc->editCount() : -1;
    // The edit count tells apart two states of the same image object.
    if (doc == m_shownDocument && image == m_shownImage && edits == m_shownEdits) return;
    update();
}

void HistogramPanel::paintGrid(QPainter& painter, int bottom) {
    painter.setPen(QPen(palette().color(QPalette::Dark), 1, Qt::DotLine));
    for (int x : kHistogramGridColumns) painter.drawLine(x, 40, x, bottom - 6);
    for (int y : histogramGridRows(bottom)) painter.drawLine(8, y, 268, y);
    painter.setPen(QPen(palette().color(QPalette::Shadow), 1));
    const QPoint frame[] = {{9, 38}, {9, bottom - 9}, {266, bottom - 9}, {266, 38}};
    painter.drawPolyline(frame, 4);
}

void HistogramPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int bottom = height();
    paintGrid(painter, bottom);
    CRavloDoc* doc = m_activeDocument();
    m_shownDocument = doc;
    m_shownImage = doc ? doc->GetImage() : nullptr;
    m_shownEdits = doc ? doc->editCount() : -1;
    if (!doc || !doc->GetImage() || doc->isBusy()) return;
    uint32_t largest = doc->histogramMax();
    // Zero leaves nothing to scale the curves by. One recount is tried, and if the maximum is
    // still zero only the grid is drawn.
    if (largest == 0) {
        doc->invalidateHistogram();  // never counted: count it now
        largest = doc->histogramMax();
        if (largest == 0) return;
    }
    const std::vector<uint32_t>& counts = doc->histogram();
    const bool logScale = m_log->isChecked();
    QPoint curve[256];
    for (int c = 0; c < 4; ++c) {
        if (!m_channels[c]->isChecked()) continue;
        // The counts lie in four runs of 256: level 10 of channel 2 is at index 522. Each level
        // takes one pixel across.
        for (int i = 0; i < 256; ++i)
            curve[i] = QPoint(kHistogramLeft + i, histogramY(counts[size_t(256 * c + i)], largest, bottom, bottom, logScale));
        painter.setPen(QPen(kCurveColours[c], 1));
        painter.drawPolyline(curve, 256);
    }
}

}  // namespace ravlo
