// An MDI child window holding one view of a document. Closing the document's last window
// asks to save changes (stopping a running command first) and closes the document.
#pragma once

#include <QMdiSubWindow>

namespace ravlo {

class CRavloDoc;
class CRavloView;

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit CChildFrame(CRavloDoc* doc, QWidget* parent = nullptr);
    CRavloView* view() const { return m_view; }
    CRavloDoc* document() const { return m_doc; }
    // Titles of all windows of a document.
    static void retitle(CRavloDoc* doc);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CRavloDoc* m_doc;
    CRavloView* m_view;
};

}  // namespace ravlo
