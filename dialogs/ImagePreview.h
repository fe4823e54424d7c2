// The Preview box of a parameter dialog: while it is checked, every change of the dialog's
// fields (after a short pause) runs the operation with those values on a copy of the part of
// the image the views show, and the views draw that in place of the document's pixels. The
// document itself never changes; the preview goes when the box is cleared or the dialog ends.
#pragma once

#include <QObject>
#include <QRect>
#include <QTimer>
#include <string>

class QCheckBox;

namespace ravlo {

class CommandForm;
class CRavloDoc;

class ImagePreview : public QObject {
public:
    ImagePreview(CommandForm& form, CRavloDoc& document, QCheckBox* box, std::string operation);
    ~ImagePreview() override;

    // Recomputes after a short pause (typing a number does not run the operation per key).
    void schedule();
    // Recomputes now.
    void refresh();

private:
    QRect shownArea() const;

    CommandForm& m_form;
    CRavloDoc& m_document;
    QCheckBox* m_box;
    std::string m_operation;
    QTimer m_timer;
};

}  // namespace ravlo
