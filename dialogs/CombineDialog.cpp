// Combine (159): grey images from any open documents put together as the channels of one
// colour image, with an optional alpha channel, in a new document.
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <array>

#include "dialogs/DialogRun.h"
#include "dialogs/NewImageDialogs.h"
#include "dialogs/NewImageSupport.h"
#include "document/CommandDialogs.h"
#include "document/MadeImages.h"
#include "document/RavloDoc.h"

namespace ravlo {
namespace {

// Builds a colour image from channels picked in open documents. runCombine shows the dialog, then
// combine() reads the choices straight from its public combo boxes, so the dialog object must
// outlive the call. component() turns each chosen source into a grey image of its own; the first
// three are merged by the "combine" operation and a fourth, if chosen, is added by "alpha-set". A
// failure travels back as a null image with its reason in `error`, which runCombine shows.
class CombineDialog : public QDialog {
public:
    explicit CombineDialog(QWidget* parent) : QDialog(parent) {
        setWindowTitle(QStringLiteral("Combine"));
        auto* layout = new QVBoxLayout(this);
        auto* grid = new QGridLayout;
        static constexpr const char* kLabels[] = {"Red / H /  Y /  X channel source:", "Green / S / U /  I /  Y channel source:",
                                                  "Blue / L /  V / Q /  Z channel source:", "Alpha channel source:"};
        static constexpr int kDocumentControls[] = {1010, 1011, 1012, 1013};
        static constexpr int kChannelControls[] = {1014, 1018, 1019, 1020};
        // The colour rows start at red, green and blue and the alpha row at gray, so choosing one
        // colour document in the first three rows takes it apart into its own channels.
        static constexpr int kStartChannels[] = {1, 2, 3, 0};
        for (int i = 0; i < 4; ++i) {
            documents[i] = new QComboBox;
            channels[i] = new QComboBox;
            setControlNumber(documents[i], kDocumentControls[i]);
            setControlNumber(channels[i], kChannelControls[i]);
            // The flag is true for the alpha row alone, the one row that combine() accepts without
            // a document.
            addDocuments(documents[i], i == 3);
            documents[i]->setMinimumWidth(200);
            // The position of an item is the `source` number component() expects, so the order
            // matters.
            channels[i]->addItems({QStringLiteral("gray"), QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")});
            channels[i]->setCurrentIndex(kStartChannels[i]);
            grid->addWidget(new QLabel(QString::fromLatin1(kLabels[i])), i, 0);
            grid->addWidget(documents[i], i, 1);
            grid->addWidget(channels[i], i, 2);
        }
        space = new QComboBox;
        setControlNumber(space, 1015);
        // The index goes to the "combine" operation as its parameter, from 0 for RGB to 4 for XYZ;
        // reordering the items would change the colour space used.
        space->addItems({QStringLiteral("RGB"), QStringLiteral("HSL"), QStringLiteral("YUV"), QStringLiteral("YIQ"), QStringLiteral("XYZ")});
        grid->addWidget(new QLabel(QStringLiteral("Color Space")), 4, 0);
        grid->addWidget(space, 4, 1);
        layout->addLayout(grid);
        addOkCancel(*this, layout);
    }
    std::array<QComboBox*, 4> documents{}, channels{};
    QComboBox* space;
};

// The grey image a component takes from a document: 0 the image made grey, 1 to 3 its red,
// green or blue channel.
std::unique_ptr<kit::Image> component(const kit::Image& image, int source, std::string& error) {
    // The operations run on a copy, so the document's image stays as it is. For "grayscale" the
    // copy itself is the result; for "split" the results are the outputs and the copy is dropped.
    auto copy = std::make_unique<kit::Image>(image);
    kit::OpIo io{*copy};
    if (source == 0) {
        if (runNamedOperation("grayscale", io, {})) return copy;
    } else if (runNamedOperation("split", io, {0}) && size_t(source) <= io.outputs.size()) {
        // Sources count from 1 and outputs from 0: green, source 2, is outputs[1].
        return std::move(io.outputs[size_t(source) - 1]);
    }
    error = copy->lastError();
    return nullptr;
}

// The combined image, or null with the kit's reason.
std::unique_ptr<kit::Image> combine(const CombineDialog& dialog, std::string& error) {
    std::array<std::unique_ptr<kit::Image>, 4> parts;
    for (int i = 0; i < 4; ++i) {
        CRavloDoc* doc = chosenDocument(dialog.documents[i]);
        if (!doc) {
            // Only the alpha channel may be left out; parts[3] then stays null.
            if (i == 3) continue;
            error = "Combine: a channel source is missing";
            return nullptr;
        }
        parts[i] = component(*doc->GetImage(), dialog.channels[i]->currentIndex(), error);
        if (!parts[i]) return nullptr;
    }
    // The first channel's image becomes the result: "combine" runs on it with the other two as
    // inputs. `parts` keeps owning those two, as the OpIo gets plain pointers.
    auto result = std::move(parts[0]);
    kit::OpIo io{*result, {parts[1].get(), parts[2].get()}};
    if (!runNamedOperation("combine", io, {double(dialog.space->currentIndex())})) {
        error = result->lastError();
        return nullptr;
    }
    // Alpha comes after the merge, because it is set on the finished colour image.
    if (parts[3]) {
        kit::OpIo alpha{*result, {parts[3].get()}};
        if (!runNamedOperation("alpha-set", alpha, {})) {
            error = result->lastError();
            return nullptr;
        }
    }
    return result;
}

bool runCombine(DialogRequest& request) {
    CombineDialog dialog(request.parent);
    if (runDialog(dialog) != QDialog::Accepted) return false;
    std::string error;
    std::unique_ptr<kit::Image> result;
    {
        // The braces end the timing before a message box can open, so the user's time to answer it
        // is outside.
        CommandTiming timing(request.document);
        result = combine(dialog, error);
    }
    DocumentHost& host = *request.document.host();
    if (!result) {
        host.message(QString::fromStdString(error), QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    // The document number is taken only here, so a failed combination does not use one up.
    openMadeImage(host, std::move(result), QStringLiteral("NewImage%1").arg(host.takeNewDocumentNumber()));
    return true;
}

}  // namespace

void registerCombineDialog() { registerCommandDialog(159, runCombine); }

}  // namespace ravlo
