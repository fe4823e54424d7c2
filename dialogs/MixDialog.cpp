// Mix (165): one open document mixed into a copy of another with a raster operation at an
// offset, with a small preview of the result.
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/DialogRun.h"
#include "dialogs/NewImageDialogs.h"
#include "dialogs/NewImageSupport.h"
#include "document/CommandDialogs.h"
#include "document/MadeImages.h"
#include "document/RavloDoc.h"
#include "kit/ops/Geometry.h"
#include "view/QtImage.h"

namespace ravlo {
namespace {

constexpr int kPreviewSide = 200;

// Mixes `source` into a copy of `into` as the command does; the copy, or null on failure with
// the kit's reason in `error`.
std::unique_ptr<kit::Image> mixed(const kit::Image& into, const kit::Image& source, int op, int x, int y, bool alpha,
                                  std::string& error) {
    // Both images are copied, so neither of the caller's images changes whatever the operation
    // does. The second copy must outlive the call, because io holds its address.
    auto result = std::make_unique<kit::Image>(into);
    kit::Image other(source);
    kit::OpIo io{*result, {&other}};
    if (runNamedOperation("mix", io, {double(op), double(x), double(y), double(alpha)})) return result;
    // The text is copied out before the failed result is destroyed on return.
    error = result->lastError();
    return nullptr;
}

// Changing one of the three lists redraws the preview at once; the offsets and the alpha box take
// effect with Refresh Preview, the next list change or OK. The fields are public because runMix
// reads them after the dialog has closed.
class MixDialog : public QDialog {
public:
    explicit MixDialog(QWidget* parent) : QDialog(parent) {
        setWindowTitle(QStringLiteral("Mix"));
        auto* layout = new QHBoxLayout(this);
        auto* left = new QVBoxLayout;
        auto* form = new QFormLayout;
        dst = new QComboBox;
        src = new QComboBox;
        opType = new QComboBox;
        setControlNumber(dst, 1027);
        setControlNumber(src, 1028);
        setControlNumber(opType, 1029);
        addDocuments(dst, false);
        addDocuments(src, false);
        // With two or more documents the lists start on different ones: Dst on the first, Src on
        // the second.
        if (src->count() > 1) src->setCurrentIndex(1);
        // The row number is later passed as the first value of "mix", so the rows must stay in the
        // order of the catalogue's choices.
        for (const kit::ChoiceSpec& choice : kit::findOperation("mix")->params[0].choices)
            opType->addItem(QString::fromLatin1(choice.text));
        dst->setMinimumWidth(220);
        form->addRow(QStringLiteral("Dst :"), dst);
        form->addRow(QStringLiteral("Src :"), src);
        form->addRow(QStringLiteral("OpType :"), opType);
        x = numberField(1000, 0);
        y = numberField(1001, 0);
        form->addRow(QStringLiteral("X offset :"), x);
        form->addRow(QStringLiteral("Y offset :"), y);
        left->addLayout(form);
        alpha = new QCheckBox(QStringLiteral("Mix alpha channel"));
        setControlNumber(alpha, 1002);
        left->addWidget(alpha);
        left->addStretch(1);
        addOkCancel(*this, left);
        layout->addLayout(left);
        auto* right = new QVBoxLayout;
        preview = new QLabel;
        setControlNumber(preview, 1031);
        preview->setFixedSize(kPreviewSide + 4, kPreviewSide + 4);
        preview->setAlignment(Qt::AlignCenter);
        preview->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        right->addWidget(preview);
        auto* refresh = new QPushButton(QStringLiteral("Refresh Preview"));
        setControlNumber(refresh, 1030);
        right->addWidget(refresh);
        right->addStretch(1);
        layout->addLayout(right);
        connect(refresh, &QPushButton::clicked, this, &MixDialog::refreshPreview);
        // Connected after the lists are filled: the first item added to an empty combo box changes
        // its current index, which would run refreshPreview before the other widgets exist. The
        // call below draws the first preview instead.
        for (QComboBox* combo : {dst, src, opType})
            connect(combo, &QComboBox::currentIndexChanged, this, &MixDialog::refreshPreview);
        refreshPreview();
    }
    void accept() override {
        double dx, dy;
        // The first bad field ends the check and the dialog stays open. Decimals are then cut
        // toward zero, so 12.7 gives 12 and -3.9 gives -3.
        if (!readNumber(x, -kLimit, kLimit, dx) || !readNumber(y, -kLimit, kLimit, dy)) return;
        offsetX = int(dx);
        offsetY = int(dy);
        refreshPreview();
        QDialog::accept();
    }

    // The command on copies shrunk so that the source's longer side is at most 200 pixels.
    void refreshPreview() {
        CRavloDoc* s = chosenDocument(src);
        CRavloDoc* d = chosenDocument(dst);
        if (!s || !d) return;
        const kit::Image& source = *s->GetImage();
        const kit::Image& dest = *d->GetImage();
        // Capped at 1, so small images are not enlarged. An 800 by 600 source gives 0.25 and
        // becomes 200 by 150.
        const double f = std::min(1.0, double(kPreviewSide) / std::max(source.width(), source.height()));
        auto shrunk = [f](const kit::Image& image) {
            kit::Image small(image);
            // The lower bound keeps thin images alive: 2000 by 3 at factor 0.1 would otherwise be
            // 0 pixels high.
            kit::quickResample(small, std::max(1u, uint32_t(image.width() * f)), std::max(1u, uint32_t(image.height() * f)),
                               kit::kQuickNearest);
            return small;
        };
        // Both images and the offsets use the source's factor, which keeps their relative size and
        // place: at 0.25 a 1000 by 400 destination becomes 250 by 100 and an offset of 100 becomes
        // 25.
        const kit::Image smallSource = shrunk(source), smallDest = shrunk(dest);
        std::string error;
        previewFactor = f;
        // The order of the images must match the call in runMix, or the preview would differ from
        // the command's result. The copy of Src is the one that is changed.
        auto result = mixed(smallSource, smallDest, opType->currentIndex(), int(x->text().toInt() * f),
                            int(y->text().toInt() * f), alpha->isChecked(), error);
        if (!result) {
            preview->setText(QString::fromStdString(error));
            return;
        }
        if (alpha->isChecked() && result->hasAlpha()) {
            kit::OpIo io{*result};
            runNamedOperation("alpha-strip", io, {double(0xFFFFFF)});
        }
        preview->setPixmap(QPixmap::fromImage(toQImage(*result)));
    }

    QComboBox *dst, *src, *opType;
    QLineEdit *x, *y;
    QCheckBox* alpha;
    QLabel* preview;
    int offsetX = 0, offsetY = 0;
    double previewFactor = 1;

private:
    static constexpr double kLimit = 100000;
};

bool runMix(DialogRequest& request) {
    MixDialog dialog(request.parent);
    if (runDialog(dialog) != QDialog::Accepted) return false;
    CRavloDoc* s = chosenDocument(dialog.src);
    CRavloDoc* d = chosenDocument(dialog.dst);
    if (!s || !d) return false;
    std::string error;
    std::unique_ptr<kit::Image> result;
    {
        // The inner block ends the timing and the wait cursor before a message box or the new
        // document appears.
        CommandTiming timing(request.document);
        result = mixed(*s->GetImage(), *d->GetImage(), dialog.opType->currentIndex(), dialog.offsetX, dialog.offsetY,
                       dialog.alpha->isChecked(), error);
    }
    DocumentHost& host = *request.document.host();
    if (!result) {
        host.message(QString::fromStdString(error), QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    openMadeImage(host, std::move(result), QStringLiteral("Mix %1").arg(host.takeNewDocumentNumber() + 1));
    return true;
}

}  // namespace

void registerMixDialog() { registerCommandDialog(165, runMix); }

}  // namespace ravlo
