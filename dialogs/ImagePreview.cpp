/*
 * Runs the form's operation on the visible part of the image and hands the result to the document
 * as a preview. A control change restarts a timer, and refresh does the work when it expires,
 * using a scratch store and a cropped copy so that neither the remembered parameters nor the image
 * change.
 */
#include "dialogs/ImagePreview.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <memory>

#include "dialogs/CommandForm.h"
#include "document/RavloDoc.h"
#include "document/core/ParameterStore.h"
#include "kit/ops/Geometry.h"

namespace ravlo {

namespace {
constexpr int kPauseMs = 150;
}

ImagePreview::ImagePreview(CommandForm& form, CRavloDoc& document, QCheckBox* box, std::string operation)
    : m_form(form), m_document(document), m_box(box), m_operation(std::move(operation)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kPauseMs);
    connect(&m_timer, &QTimer::timeout, this, &ImagePreview::refresh);
    // Only controls that exist now are connected, so the form must have its controls before the
    // preview is made.
    for (QLineEdit* edit : form.findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textChanged, this, &ImagePreview::schedule);
    for (QAbstractButton* button : form.findChildren<QAbstractButton*>())
        if (button->isCheckable()) connect(button, &QAbstractButton::toggled, this, &ImagePreview::schedule);
    for (QComboBox* combo : form.findChildren<QComboBox*>())
        connect(combo, &QComboBox::currentIndexChanged, this, &ImagePreview::schedule);
}

ImagePreview::~ImagePreview() { m_document.clearPreview(); }

// Starting a running timer restarts it: changes at 0, 100 and 200 ms give one refresh, at about
// 350 ms.
void ImagePreview::schedule() { m_timer.start(); }

// The union of what the views show; the whole image when no view says.
QRect ImagePreview::shownArea() const {
    // Needs an image; refresh checks for one before calling.
    const kit::Image* image = m_document.GetImage();
    const QRect whole(0, 0, int(image->width()), int(image->height()));
    QRect area;
    for (DocumentView* view : m_document.views()) area |= view->visibleImageRect();
    area &= whole;
    return area.isEmpty() ? whole : area;
}

void ImagePreview::refresh() {
    m_timer.stop();
    const kit::Image* image = m_document.GetImage();
    if (!m_box->isChecked() || !image || !image->isValid() || m_document.isBusy()) {
        m_document.clearPreview();
        return;
    }
    // The dialog's values go to a scratch store: the remembered ones change only on OK.
    ParameterStore scratch = m_form.parameterStore();
    std::string chosen;
    if (!m_form.storeFields(scratch, chosen, FieldReader(true))) return;  // keep the last good preview
    const std::string text = chosen.empty() ? m_operation : chosen;
    const kit::Operation* op = nullptr;
    kit::OpArgs args;
    std::string error;
    // A form may answer with an operation text containing "=", which is parsed with its own
    // arguments; a bare name takes its arguments from the scratch store.
    if (text.find('=') != std::string::npos) {
        if (!kit::parseOperation(text, op, args, error)) return;
    } else {
        op = kit::findOperation(text);
        if (!op) return;
        args = scratch.args(*op);
    }
    const QRect area = shownArea();
    auto part = std::make_shared<kit::Image>(*image);
    part->frames().clear();
    // Kit rows count from the bottom.
    const int height = int(image->height());
    // With an image height of 100, an area at top 10 and 20 high becomes rows 90 and 70.
    const kit::Rect rows{area.left(), height - area.top(), area.left() + area.width(), height - area.top() - area.height()};
    if (!kit::crop(*part, rows)) return;
    kit::OpIo io{*part};
    if (!kit::runOperation(*op, io, args)) return;
    m_document.setPreview(std::move(part), area);
}

}  // namespace ravlo
