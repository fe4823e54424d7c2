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
    setWindowTitle(doc->title());
    setWindowIcon(QIcon(QStringLiteral(":/ravlo.png")));
    connect(doc, &CRavloDoc::titleChanged, this, &QWidget::setWindowTitle);
    resize(360, 280);
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    const bool lastView = m_doc->views().size() <= 1;
    if (lastView && !m_doc->SaveModified()) {
        event->ignore();
        return;
    }
    event->accept();
    if (lastView) {
        CRavloDoc* doc = m_doc;
        // The document goes once this window has gone.
        QTimer::singleShot(0, theApp(), [doc] { theApp()->closeDocument(doc); });
    }
    if (CMainFrame* frame = theApp()->mainFrame()) QTimer::singleShot(0, frame, [frame] { frame->rebuildMenus(); });
}

}  // namespace ravlo
