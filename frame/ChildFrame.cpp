/*
 * Ties one view of a document to one MDI window. The constructor makes the view and retitles the
 * document's windows; a close is either refused or accepted, with its follow-up work queued on
 * zero timers so that closeEvent returns first.
 */
#include "frame/ChildFrame.h"

#include <QCloseEvent>
#include <QTimer>

#include "app/RavloApp.h"
#include "document/RavloDoc.h"
#include "frame/MainFrame.h"
#include "view/RavloView.h"

namespace ravlo {

CChildFrame::CChildFrame(CRavloDoc* doc, QWidget* parent) : QMdiSubWindow(parent), m_doc(doc) {
    setAttribute(Qt::WA_DeleteOnClose);
    m_view = new CRavloView(doc, this);
    setWidget(m_view);
    setWindowIcon(QIcon(QStringLiteral(":/ravlo.png")));
    connect(doc, &CRavloDoc::titleChanged, this, [doc] { retitle(doc); });
    resize(360, 280);
    retitle(doc);
}

// With several windows on one image each is numbered: "name:1", "name:2".
void CChildFrame::retitle(CRavloDoc* doc) {
    const QList<CRavloView*> views = viewsOf(doc);
    for (int i = 0; i < views.size(); ++i) {
        QWidget* frame = views[i]->parentWidget();
        if (!frame) continue;
        frame->setWindowTitle(views.size() > 1 ? QStringLiteral("%1:%2").arg(doc->title()).arg(i + 1) : doc->title());
    }
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    // Just the last view asks about unsaved changes; when SaveModified returns false the event is
    // ignored and the window stays open.
    const bool lastView = m_doc->views().size() <= 1;
    if (lastView && !m_doc->SaveModified()) {
        event->ignore();
        return;
    }
    event->accept();
    CRavloDoc* doc = m_doc;
    if (lastView) {
        // The document goes once this window has gone.
        QTimer::singleShot(0, theApp(), [doc] { theApp()->closeDocument(doc); });
    } else {
        // The document may be closed before the timer fires, so it is looked up again before the
        // pointer is used.
        QTimer::singleShot(0, theApp(), [doc] {
            if (theApp()->documents().contains(doc)) retitle(doc);
        });
    }
    if (CMainFrame* frame = theApp()->mainFrame()) QTimer::singleShot(0, frame, [frame] { frame->rebuildMenus(); });
}

}  // namespace ravlo
