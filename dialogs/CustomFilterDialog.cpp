// Custom filter: a 5 x 5 grid of kernel cells (its centre for a 3 x 3 kernel), divisor and
// bias, nine presets, and kernel files to load and save. The grid is remembered as a whole;
// the convolution gets the centre or the whole grid by the size.
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string>

#include "app/MessageBox.h"
#include "dialogs/CommandForm.h"
#include "dialogs/DialogRun.h"
#include "dialogs/Dialogs.h"
#include "dialogs/FileChoice.h"
#include "document/CommandDialogs.h"
#include "document/core/ParameterStore.h"
#include "kit/formats/KernelFile.h"

namespace ravlo {
namespace {

// Edits a convolution kernel as a grid of 25 integer fields. A kit::Kernel carries the state
// between the parts: showKernel writes one into the fields and readKernel reads one back, and the
// store, presets, loading and saving all go through these two. Presets and files change only the
// fields, so Cancel drops them. On OK storeFields writes the kernel twice, once as dialog values
// for the next opening and once as the parameters the "convolve" operation runs with.
constexpr const char* kOp = "convolve";
// The grid's edit controls, cell 0 first.
constexpr int kCellControls[25] = {1048, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016,
                                   1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028};

// cell / 5 is the row and cell % 5 the column. Cell 6 (row 1, column 1) is an inner cell, cell 9
// (row 1, column 4) an outer one.
bool isOuterCell(int cell) { return cell / 5 == 0 || cell / 5 == 4 || cell % 5 == 0 || cell % 5 == 4; }
std::string cellName(int cell) { return "cell" + std::to_string(cell); }

// The remembered kernel: the whole grid, its size, divisor and bias.
kit::Kernel rememberedKernel(ParameterStore& store) {
    // With nothing remembered the result is a 3 x 3 kernel of ones with divisor 9 and bias 0,
    // which is a plain average of the neighbourhood.
    kit::Kernel k;
    k.size = int32_t(store.dialogValue(kOp, "kernelSize", 3));
    k.bias = int32_t(store.dialogValue(kOp, "kernelBias", 0));
    k.divisor = int32_t(store.dialogValue(kOp, "kernelDivisor", 9));
    for (int i = 0; i < 25; ++i) k.cells[size_t(i)] = int32_t(store.dialogValue(kOp, cellName(i), 1));
    return k;
}

class CustomFilterDialog : public CommandForm {
public:
    explicit CustomFilterDialog(ParameterStore& store, QWidget* parent)
        : CommandForm(tr("Custom Filter"), store, parent) {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(4);
        for (int i = 0; i < 25; ++i) {
            m_cells[i] = new QLineEdit(this);
            setControlNumber(m_cells[i], kCellControls[i]);
            m_cells[i]->setFixedWidth(44);
            m_cells[i]->setAlignment(Qt::AlignRight);
            // Cells run row by row: cell 7 lands in row 1, column 2.
            grid->addWidget(m_cells[i], i / 5, i % 5);
        }

        auto* size = new QGroupBox(tr("Size"), this);
        auto* sizeColumn = new QVBoxLayout(size);
        m_size3 = new QRadioButton(tr("&3 x 3"), size);
        m_size5 = new QRadioButton(tr("&5 x 5"), size);
        setControlNumber(m_size3, 1003);
        setControlNumber(m_size5, 1004);
        sizeColumn->addWidget(m_size3);
        sizeColumn->addWidget(m_size5);

        auto* modifiers = new QGroupBox(tr("Modifiers"), this);
        auto* modifierGrid = new QGridLayout(modifiers);
        m_divisor = new QLineEdit(modifiers);
        m_bias = new QLineEdit(modifiers);
        setControlNumber(m_divisor, 1049);
        setControlNumber(m_bias, 1050);
        for (QLineEdit* e : {m_divisor, m_bias}) e->setFixedWidth(60);
        modifierGrid->addWidget(new QLabel(tr("Divisor:"), modifiers), 0, 0);
        modifierGrid->addWidget(m_divisor, 0, 1);
        modifierGrid->addWidget(new QLabel(tr("Bias:"), modifiers), 1, 0);
        modifierGrid->addWidget(m_bias, 1, 1);

        m_presets = new QComboBox(this);
        setControlNumber(m_presets, 1041);
        for (const kit::KernelPreset& preset : kit::kernelPresets()) m_presets->addItem(QString::fromUtf8(preset.name));
        // The fields are about to show the remembered kernel, so no preset is named as the current
        // one.
        m_presets->setCurrentIndex(-1);
        auto* load = new QPushButton(tr("Load ..."), this);
        auto* save = new QPushButton(tr("Save ..."), this);
        setControlNumber(load, 1029);
        setControlNumber(save, 1030);
        load->setIcon(QIcon::fromTheme(QStringLiteral("document-open")));
        save->setIcon(QIcon::fromTheme(QStringLiteral("document-save")));

        auto* side = new QVBoxLayout;
        side->addWidget(size);
        side->addWidget(modifiers);
        side->addStretch();
        auto* top = new QHBoxLayout;
        top->addLayout(grid);
        top->addSpacing(8);
        top->addLayout(side);
        body()->addLayout(top);
        auto* bottom = new QHBoxLayout;
        bottom->addWidget(new QLabel(tr("Presets:"), this));
        bottom->addWidget(m_presets, 1);
        bottom->addSpacing(8);
        bottom->addWidget(load);
        bottom->addWidget(save);
        body()->addLayout(bottom);

        // Comes before the connections, so setting the radio here triggers no slot; showKernel
        // calls enableCells itself.
        showKernel(rememberedKernel(store));
        // One radio is enough: the two share a group box and exclude each other, so a change of
        // size toggles m_size3 either way.
        connect(m_size3, &QRadioButton::toggled, this, &CustomFilterDialog::enableCells);
        // activated is sent for a choice by the user only, so setting the index to -1 in code does
        // not reach choosePreset.
        connect(m_presets, &QComboBox::activated, this, &CustomFilterDialog::choosePreset);
        connect(load, &QPushButton::clicked, this, &CustomFilterDialog::loadFile);
        connect(save, &QPushButton::clicked, this, &CustomFilterDialog::saveFile);
        // The buttons are added here, so the dialog is shown with run(); runWithPreview would add
        // a second pair.
        finishLayout();
    }

    bool storeFields(ParameterStore& store, std::string& operation, const FieldReader& reader) override {
        kit::Kernel k;
        // Nothing is written until the whole kernel has parsed.
        if (!readKernel(reader, k)) return false;
        store.setDialogValue(kOp, "kernelSize", k.size);
        store.setDialogValue(kOp, "kernelBias", k.bias);
        store.setDialogValue(kOp, "kernelDivisor", k.divisor);
        // The outer ring is remembered for a 3 x 3 kernel too, so it is back when the user returns
        // to 5 x 5.
        for (int i = 0; i < 25; ++i) store.setDialogValue(kOp, cellName(i), k.cells[size_t(i)]);
        // The convolution's cells: the centre (K1 to K9) of a 3 x 3 kernel, else the grid.
        store.setValue(kOp, "size", k.size == 5 ? 1 : 0);
        store.setValue(kOp, "divisor", k.divisor);
        store.setValue(kOp, "bias", k.bias);
        // For a 3 x 3 kernel, k1 to k9 take the cells listed in kKernelCentre and k10 to k25
        // become 0, so no number of an earlier 5 x 5 kernel stays behind in them.
        for (int i = 0; i < 25; ++i) {
            const int32_t value = k.size == 5 ? k.cells[size_t(i)] : i < 9 ? k.cells[size_t(kit::kKernelCentre[size_t(i)])] : 0;
            // Parameter names count from 1 and cells from 0: in a 5 x 5 kernel cell 0 is k1 and
            // cell 24 is k25.
            store.setValue(kOp, "k" + std::to_string(i + 1), value);
        }
        operation = kOp;
        return true;
    }

private:
    // Reads the disabled outer cells as well, so they must hold integers even for a 3 x 3 kernel.
    // It stops at the first wrong field, when `k` may already be partly filled; callers that need
    // a whole kernel check the result.
    bool readKernel(const FieldReader& reader, kit::Kernel& k) const {
        for (int i = 0; i < 25; ++i) {
            int value = 0;
            if (!reader.readInt(m_cells[i], value)) return false;
            k.cells[size_t(i)] = value;
        }
        int divisor = 0, bias = 0;
        if (!reader.readInt(m_divisor, divisor) || !reader.readInt(m_bias, bias)) return false;
        k.divisor = divisor;
        k.bias = bias;
        k.size = m_size5->isChecked() ? 5 : 3;
        return true;
    }
    // Replaces the contents of all fields. A size other than 5 is shown as 3 x 3.
    void showKernel(const kit::Kernel& k) {
        for (int i = 0; i < 25; ++i) m_cells[i]->setText(QString::number(k.cells[size_t(i)]));
        m_divisor->setText(QString::number(k.divisor));
        m_bias->setText(QString::number(k.bias));
        (k.size == 5 ? m_size5 : m_size3)->setChecked(true);
        // Needed besides the toggled signal, which is not sent when the radio was already checked.
        enableCells();
    }
    // A 3 x 3 kernel disables the outer ring; the values there stay.
    void enableCells() {
        const bool all = m_size5->isChecked();
        for (int i = 0; i < 25; ++i)
            if (isOuterCell(i)) m_cells[i]->setEnabled(all);
    }
    void choosePreset(int index) {
        // Keeps an index of -1, or one past the list, from reaching the preset table.
        if (index < 0 || size_t(index) >= kit::kernelPresets().size()) return;
        showKernel(kit::gridOf(kit::kernelPresets()[size_t(index)]));
    }
    void loadFile() {
        const QString path = askFileName(this, false, QStringLiteral("dat"));
        QByteArray bytes;
        if (path.isEmpty() || !readWholeFile(path, bytes)) return;
        // What the file does not reach keeps what the fields show.
        kit::Kernel k;
        // Quiet, because a field that does not parse is no reason to complain when a file is about
        // to replace it.
        readKernel(FieldReader(true), k);
        // Unreadable contents end here, before showKernel, so the fields stay as they were.
        if (!kit::decodeKernel(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), k)) {
            showMessage(QStringLiteral("Unknown contents!"), QMessageBox::Warning);
            return;
        }
        showKernel(k);
        // A kernel from a file is not the preset chosen earlier, so that name is cleared.
        m_presets->setCurrentIndex(-1);
    }
    void saveFile() {
        kit::Kernel k;
        // The fields are checked before a file name is asked for, so a wrong one is reported first
        // and no file is touched.
        if (!readKernel(FieldReader(false), k)) return;
        const QString path = askFileName(this, true, QStringLiteral("dat"));
        if (!path.isEmpty()) writeWholeFile(path, kit::encodeKernel(k));
    }

    QLineEdit* m_cells[25];
    QRadioButton *m_size3, *m_size5;
    QLineEdit *m_divisor, *m_bias;
    QComboBox* m_presets;
};

bool askCustomFilter(DialogRequest& request) {
    CustomFilterDialog dialog(request.parameters, request.parent);
    return dialog.run(request);
}

}  // namespace

void registerCustomFilterDialog() { registerCommandDialog(170, askCustomFilter); }

}  // namespace ravlo
