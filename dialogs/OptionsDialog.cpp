/*
 * Shows the save options of the image formats and writes them back on OK. A SaveOptions object
 * carries the values through: runForDocument fills it from the image, the dialog edits it by
 * reference, and after OK the values go to the image and partly to the program. Stored codes
 * become rows of radio buttons when the dialog is built, and the checked rows become codes again
 * in accept(), so the order of the rows is part of the stored format.
 */
#include "dialogs/OptionsDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/MessageBox.h"
#include "app/RavloApp.h"
#include "app/core/ExifSummary.h"
#include "dialogs/DialogRun.h"
#include "dialogs/Dialogs.h"
#include "dialogs/NewImageSupport.h"
#include "document/CommandDialogs.h"
#include "document/RavloDoc.h"

namespace ravlo {
namespace {

// One radio button of a group. Its place in the list, not its control number, becomes its id; the
// text is read as Latin-1.
struct Choice {
    int control;
    const char* text;
};

class OptionsDialog : public QDialog {
public:
    // `values` must outlive the dialog: it supplies the start values here, and accept() and the
    // Exif button use it later.
    OptionsDialog(SaveOptions& values, QWidget* parent) : QDialog(parent), m_values(values) {
        setWindowTitle(QStringLiteral("Options"));
        auto* layout = new QVBoxLayout(this);
        auto* form = new QFormLayout;
        m_quality = numberField(1000, double(values.jpegQuality));
        m_xDpi = numberField(1001, values.xDpi);
        m_yDpi = numberField(1002, values.yDpi);
        form->addRow(QStringLiteral("JPEG quality [0 ... 100]"), m_quality);
        form->addRow(QStringLiteral("X resolution [DPI]"), m_xDpi);
        form->addRow(QStringLiteral("Y resolution [DPI]"), m_yDpi);
        layout->addLayout(form);

        auto* grid = new QGridLayout;
        // tiffChoice turns the stored code into a row and accept() looks the code up again in
        // tiffCodes(), so these seven rows must match that table's order.
        m_tiff = group(grid, 0, 0, 3, QStringLiteral("TIFF"),
                       {{1003, "Default : auto"}, {1004, "none"}, {1005, "RLE"}, {1006, "Fax"}, {1007, "Packbits"}, {1008, "Jpeg"}, {1009, "LZW"}},
                       tiffChoice(values.tiff));
        // GIF, like PNG and RAW below, stores the row number itself as its code. Moving a row
        // would change what stored options mean.
        m_gif = group(grid, 0, 1, 1, QStringLiteral("GIF"), {{1010, "Default : LZW"}, {1011, "None"}, {1012, "RLE"}},
                      plainChoice(values.gif, 3));
        m_png = group(grid, 1, 1, 1, QStringLiteral("PNG"), {{1013, "Default : not interlaced"}, {1014, "interlaced"}},
                      plainChoice(values.png, 2));
        m_raw = group(grid, 2, 1, 1, QStringLiteral("RAW"),
                      {{1020, "LIN interp. (default)"}, {1021, "VNG interp."}, {1022, "PPG interp."}, {1023, "AHD interp."}},
                      plainChoice(values.raw, 4));
        // One JPEG code holds three settings: jpegChoice takes it apart here and jpegOptions puts
        // it together again in accept().
        const JpegChoice jpeg = jpegChoice(values.jpeg);
        m_jpeg = group(grid, 0, 2, 1, QStringLiteral("JPEG"), {{1015, "Default : baseline"}, {1016, "progressive"}},
                       jpeg.progressive ? 1 : 0);
        m_optimize = new QCheckBox(QStringLiteral("Optimize"));
        setControlNumber(m_optimize, 1032);
        m_optimize->setChecked(jpeg.optimize);
        // The group's box is reached through its first radio button, whose parent it became when
        // group() laid it out. The cast relies on group() using a QVBoxLayout.
        auto* jpegColumn = static_cast<QVBoxLayout*>(m_jpeg->buttons().first()->parentWidget()->layout());
        // The column holds two radio buttons and a stretch, so count() - 1 is 2 and the check box
        // lands just above the stretch.
        jpegColumn->insertWidget(jpegColumn->count() - 1, m_optimize);
        m_subsampling = group(grid, 1, 2, 2, QStringLiteral("Sub sampling"),
                              {{1017, "4:1:1 (high - default)"}, {1018, "4:2:2 (medium)"}, {1019, "4:4:4 (none)"}},
                              jpeg.subsampling);
        layout->addLayout(grid);

        auto* exif = new QPushButton(style()->standardIcon(QStyle::SP_MessageBoxQuestion), QStringLiteral("Exif"));
        setControlNumber(exif, 3);
        // `exif` may be null; the disabled button then keeps the handler below from following it.
        exif->setEnabled(values.exif && values.exif->hasExif);
        connect(exif, &QPushButton::clicked, this, [this] {
            showMessage(QString::fromStdString(exifSummary(*m_values.exif)), QMessageBox::Question);
        });
        auto* row = new QHBoxLayout;
        row->addWidget(exif);
        layout->addLayout(row);
        addOkCancel(*this, row);
    }

    // The fields are checked against their ranges; the choices become their codes.
    void accept() override {
        double quality, x, y;
        // The three fields are checked before anything is written, so a bad one leaves the
        // caller's values as they were. DPI decimals are cut, 72.9 to 72, while the quality keeps
        // its own.
        if (!readNumber(m_quality, 0, 100, quality) || !readNumber(m_xDpi, 0, 10000, x) || !readNumber(m_yDpi, 0, 10000, y))
            return;
        m_values.jpegQuality = float(quality);
        m_values.xDpi = int32_t(x);
        m_values.yDpi = uint32_t(y);
        m_values.tiff = tiffCodes()[size_t(m_tiff->checkedId())];
        m_values.gif = uint32_t(m_gif->checkedId());
        m_values.png = uint32_t(m_png->checkedId());
        m_values.raw = uint32_t(m_raw->checkedId());
        m_values.jpeg = jpegOptions({m_jpeg->checkedId() == 1, m_optimize->isChecked(), m_subsampling->checkedId()});
        QDialog::accept();
    }

private:
    // A box of radio buttons numbered 0, 1, ... in the button group, with `checked` on.
    QButtonGroup* group(QGridLayout* grid, int row, int column, int rowSpan, const QString& title,
                        std::initializer_list<Choice> choices, int checked) {
        auto* box = new QGroupBox(title);
        auto* column_ = new QVBoxLayout(box);
        auto* buttons = new QButtonGroup(box);
        int id = 0;
        for (const Choice& choice : choices) {
            auto* radio = new QRadioButton(QString::fromLatin1(choice.text));
            setControlNumber(radio, choice.control);
            // The explicit id makes checkedId() a row number. Without one, QButtonGroup hands out
            // negative ids, starting at -2.
            buttons->addButton(radio, id);
            // `checked` has to be one of the rows; otherwise no button is on and checkedId() gives
            // -1, which accept() cannot use as a row.
            radio->setChecked(id == checked);
            column_->addWidget(radio);
            ++id;
        }
        column_->addStretch(1);
        grid->addWidget(box, row, column, rowSpan, 1);
        return buttons;
    }

    SaveOptions& m_values;
    QLineEdit *m_quality, *m_xDpi, *m_yDpi;
    QButtonGroup *m_tiff, *m_gif, *m_png, *m_raw, *m_jpeg, *m_subsampling;
    QCheckBox* m_optimize;
};

// With a document: the image's own options, which also become the program's JPEG and RAW ones.
bool runForDocument(DialogRequest& request) {
    kit::Image* image = request.document.GetImage();
    if (!image) return false;
    SaveOptions values;
    values.jpegQuality = image->jpegQuality();
    values.xDpi = image->xDpi();
    // SaveOptions keeps this value unsigned, so a negative one becomes 0 first; converted
    // directly, -1 would turn into 4294967295.
    values.yDpi = uint32_t(std::max(0, image->yDpi()));
    values.tiff = image->codecOption(kit::kTypeTif);
    values.gif = image->codecOption(kit::kTypeGif);
    values.png = image->codecOption(kit::kTypePng);
    values.jpeg = image->codecOption(kit::kTypeJpg);
    values.raw = image->codecOption(kit::kTypeRaw);
    // Just the address is passed, so the document's Exif data must stay in place while the dialog
    // runs.
    values.exif = &request.document.m_exif;
    // On Cancel neither the image nor the program's settings have been touched.
    if (!runOptionsDialog(values, request.parent)) return false;
    image->setJpegQuality(values.jpegQuality);
    image->setXDpi(values.xDpi);
    image->setYDpi(int32_t(values.yDpi));
    image->setCodecOption(values.tiff, kit::kTypeTif);
    image->setCodecOption(values.gif, kit::kTypeGif);
    image->setCodecOption(values.png, kit::kTypePng);
    image->setCodecOption(values.jpeg, kit::kTypeJpg);
    image->setCodecOption(values.raw, kit::kTypeRaw);
    if (CRavloApp* app = theApp()) {
        app->m_fJpegQuality = values.jpegQuality;
        app->m_nJpegOptions = int(values.jpeg);
        app->m_nRawOptions = int(values.raw);
    }
    return true;
}

}  // namespace

// Needs no document, just the values to edit. They change only when the result is true.
bool runOptionsDialog(SaveOptions& values, QWidget* parent) {
    OptionsDialog dialog(values, parent);
    return runDialog(dialog) == QDialog::Accepted;
}

void registerOptionsDialog() { registerCommandDialog(145, runForDocument); }

}  // namespace ravlo
