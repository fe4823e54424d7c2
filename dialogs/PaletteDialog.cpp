// Palette: the entries of an indexed image as a grid of cells, each changed by a double
// click (its colour, or its alpha byte), palette files to load and save, and how a changed
// palette reaches the image (same indexes, nearest colours, or nearest with error diffusion).
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "app/MessageBox.h"
#include "dialogs/ColourPick.h"
#include "dialogs/CommandForm.h"
#include "dialogs/DialogRun.h"
#include "dialogs/Dialogs.h"
#include "dialogs/FileChoice.h"
#include "document/CommandDialogs.h"
#include "document/RavloDoc.h"
#include "document/RavloEvents.h"
#include "kit/formats/PaletteFile.h"
#include "kit/ops/Colour.h"

namespace ravlo {
namespace {

// Cells are 11 pixels wide on a 12 pixel pitch, which leaves a gap of one pixel between
// neighbours. Entry 17 is column 1 of row 1, so its cell starts at (26, 26).
constexpr int kOrigin = 14, kCell = 11, kPitch = 12, kColumns = 16;
// The values follow the order of the three radio buttons; loadOption() returns one of them and
// applyPalette() branches on it.
enum LoadOption { kKeepIndexes = 1, kNearest = 2, kDiffusion = 3 };

// The grid of cells, painted with the entries' colours (or their alpha as grey).
class PaletteGrid : public QWidget {
public:
    // The grid keeps a reference to the dialog's vector, not a copy, so an edited or loaded entry
    // shows after a plain update(). The vector must stay the same object for as long as the grid
    // paints.
    PaletteGrid(std::vector<kit::Rgb>& palette, QWidget* parent) : QWidget(parent), m_palette(palette) {
        // Without tracking, Qt sends move events only while a button is held, and the readout
        // would not follow a hovering mouse.
        setMouseTracking(true);
        // Room for 16 rows whatever the palette's size: 28 pixels of margin plus 192 of cells,
        // less the gap after the last one, gives 219 on each side.
        setFixedSize(2 * kOrigin + kColumns * kPitch - 1, 2 * kOrigin + kColumns * kPitch - 1);
    }
    // Set by the dialog and called with the index of an existing entry; an unset one is skipped.
    std::function<void(int)> hovered, doubleClicked;
    // Index of the entry last edited, drawn with a heavier outline; -1 marks none.
    int selected = -1;
    bool editAlpha = false;

    static QRect cellRect(int i) {
        return QRect((i % kColumns) * kPitch + kOrigin, (i / kColumns) * kPitch + kOrigin, kCell, kCell);
    }
    // Gives the entry under a point, or -1 in the margins and past the last entry. A gap pixel
    // belongs to the cell before it: x = 25 gives 11 / 12 = column 0.
    int cellAt(QPoint p) const {
        // Tested before the division, which rounds towards zero: x = 5 would give -9 / 12 = 0 and
        // make the margin part of column 0.
        if (p.x() < kOrigin || p.y() < kOrigin) return -1;
        const int column = (p.x() - kOrigin) / kPitch, row = (p.y() - kOrigin) / kPitch;
        const int index = row * kColumns + column;
        // The column needs its own test. At x = 206 in the first row the column is 16 and the
        // index 16, which is really the first cell of the second row.
        return column < kColumns && index < int(m_palette.size()) ? index : -1;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (int i = 0; i < int(m_palette.size()); ++i) {
            const kit::Rgb c = m_palette[size_t(i)];
            const QColor fill = editAlpha ? QColor(c.reserved, c.reserved, c.reserved) : QColor(c.red, c.green, c.blue);
            const QRect r = cellRect(i);
            painter.fillRect(r, fill);
            const bool chosen = i == selected;
            painter.setPen(QPen(palette().color(chosen ? QPalette::Shadow : QPalette::Dark), chosen ? 2 : 1));
            // drawRect() with a one pixel pen covers one pixel more than the rectangle's width and
            // height, so the shrunken rectangle keeps the outline on the cell's own edge.
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const int i = cellAt(event->position().toPoint());
        if (i >= 0 && hovered) hovered(i);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        const int i = cellAt(event->position().toPoint());
        if (i >= 0 && doubleClicked) doubleClicked(i);
    }

private:
    std::vector<kit::Rgb>& m_palette;
};

// Works on its own copy of the image's palette. Edits and loaded files change that copy and set
// m_changed; the image stays as it was until askPalette() hands entries() to applyPalette() after
// OK.
class PaletteDialog : public QDialog {
public:
    PaletteDialog(const kit::Image& image, QWidget* parent)
        : QDialog(parent), m_palette(image.palette(), image.palette() + image.numColors()) {
        setWindowTitle(tr("Palette"));
        m_grid = new PaletteGrid(m_palette, this);
        setControlNumber(m_grid, 1000);
        auto* load = new QPushButton(tr("Load ..."), this);
        auto* save = new QPushButton(tr("Save ..."), this);
        setControlNumber(load, 1006);
        setControlNumber(save, 1007);
        auto* options = new QGroupBox(tr("Load Options"), this);
        auto* optionColumn = new QVBoxLayout(options);
        const char* const optionTexts[3] = {"Maintain indexes", "Nearest color matching", "Error diffusion dithering"};
        for (int i = 0; i < 3; ++i) {
            m_options[i] = new QRadioButton(tr(optionTexts[i]), options);
            // Numbers 1003 to 1005, in the order of LoadOption.
            setControlNumber(m_options[i], 1003 + i);
            optionColumn->addWidget(m_options[i]);
        }
        m_options[0]->setChecked(true);
        m_editAlpha = new QCheckBox(tr("Edit alpha component"), this);
        setControlNumber(m_editAlpha, 1008);
        m_info = new QLabel(QStringLiteral(" I = 0, RGBA = (0,0,0,0)"), this);
        setControlNumber(m_info, 1009);
        // Reserves the width of the longest readout, so that the dialog, which is sized by its
        // layout, does not change width as the mouse moves over the cells.
        m_info->setMinimumWidth(m_info->fontMetrics().horizontalAdvance(QStringLiteral(" I : 255, RGBA : 255, 255, 255, 255 ")));
        auto* ok = new QPushButton(tr("OK"), this);
        auto* cancel = new QPushButton(tr("Cancel"), this);
        setControlNumber(ok, 1);
        setControlNumber(cancel, 2);
        ok->setDefault(true);

        auto* side = new QVBoxLayout;
        auto* files = new QHBoxLayout;
        files->addWidget(load);
        files->addWidget(save);
        side->addLayout(files);
        side->addWidget(options);
        side->addWidget(m_editAlpha);
        side->addWidget(m_info);
        side->addStretch();
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        side->addLayout(buttons);
        auto* layout = new QHBoxLayout(this);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(m_grid, 0, Qt::AlignTop);
        layout->addLayout(side);

        m_grid->hovered = [this](int i) { showEntry(i); };
        m_grid->doubleClicked = [this](int i) { editCell(i); };
        // Switches what the cells show and what a double click edits; the entries themselves stay
        // the same, so this does not count as a change.
        connect(m_editAlpha, &QCheckBox::toggled, this, [this](bool on) {
            m_grid->editAlpha = on;
            m_grid->update();
        });
        connect(load, &QPushButton::clicked, this, &PaletteDialog::loadFile);
        connect(save, &QPushButton::clicked, this, &PaletteDialog::saveFile);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }

    const std::vector<kit::Rgb>& entries() const { return m_palette; }
    bool changed() const { return m_changed; }
    // Despite the group's title the choice also applies to cells edited by hand, since
    // applyPalette() uses it for whatever changed the palette.
    int loadOption() const { return m_options[2]->isChecked() ? kDiffusion : m_options[1]->isChecked() ? kNearest : kKeepIndexes; }
    // Edits either the colour or the alpha byte of one entry and leaves the other part alone.
    // Alpha goes to the colour picker as a grey with three equal components.
    void editCell(int i) {
        kit::Rgb& entry = m_palette[size_t(i)];
        QColor colour = m_grid->editAlpha ? QColor(entry.reserved, entry.reserved, entry.reserved)
                                          : QColor(entry.red, entry.green, entry.blue);
        if (!pickColour(this, colour)) return;
        if (m_grid->editAlpha) {
            // Only the red component is taken back as alpha: picking (200, 100, 50) stores 200.
            entry.reserved = uint8_t(colour.red());
        } else {
            entry.red = uint8_t(colour.red());
            entry.green = uint8_t(colour.green());
            entry.blue = uint8_t(colour.blue());
        }
        m_grid->selected = i;
        m_changed = true;
        m_grid->update();
    }

private:
    void showEntry(int i) {
        const kit::Rgb c = m_palette[size_t(i)];
        m_info->setText(QStringLiteral(" I : %1, RGBA : %2, %3, %4, %5").arg(i).arg(c.red).arg(c.green).arg(c.blue).arg(c.reserved));
    }
    void loadFile() {
        const QString path = askFileName(this, false, QStringLiteral("pal"));
        QByteArray bytes;
        if (path.isEmpty() || !readWholeFile(path, bytes)) return;
        // The file is decoded into a copy, so the two refusals below return with the current
        // entries untouched.
        std::vector<kit::Rgb> loaded = m_palette;
        switch (kit::loadPalette(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), loaded)) {
        case kit::PaletteLoad::TooManyColours: showMessage(QStringLiteral("Too much colors!"), QMessageBox::Warning); return;
        case kit::PaletteLoad::Unknown: showMessage(QStringLiteral("Unknown contents!"), QMessageBox::Warning); return;
        // This case only warns; the loaded entries are still taken over.
        case kit::PaletteLoad::CountMismatch:
            showMessage(QStringLiteral("Warning: numcolors doesn't match"), QMessageBox::Warning);
            break;
        case kit::PaletteLoad::Loaded: break;
        }
        // Assigning to the member replaces its contents but not the vector object, so the grid's
        // reference stays good.
        m_palette = std::move(loaded);
        m_changed = true;
        m_grid->update();
    }
    void saveFile() {
        const QString path = askFileName(this, true, QStringLiteral("pal"));
        // Writes the entries as they stand in the dialog, including edits not yet confirmed with
        // OK.
        if (!path.isEmpty()) writeWholeFile(path, kit::encodeRiffPalette(m_palette));
    }

    std::vector<kit::Rgb> m_palette;
    bool m_changed = false;
    PaletteGrid* m_grid;
    QRadioButton* m_options[3];
    QCheckBox* m_editAlpha;
    QLabel* m_info;
};

// The changed palette reaches the image by the chosen option; one undo step.
bool applyPalette(CRavloDoc& document, const std::vector<kit::Rgb>& palette, int option) {
    // Taken before the image is touched, so undo returns both the old palette and the old pixels.
    document.PushUndo();
    kit::Image& image = *document.GetImage();
    bool ok = true;
    if (option == kKeepIndexes) {
        // Only the colour table changes: a pixel with index 5 keeps it and takes on whatever
        // colour entry 5 now has.
        image.setPalette(palette.data(), uint32_t(palette.size()));
    } else {
        // Read first, because the image is at 24 bits after the next step. Going from 8 to 24 and
        // back to 8 bits turns the indexes into real colours, which can then be matched against
        // the new palette.
        const uint32_t bpp = image.bpp();
        ok = kit::increaseBpp(image, 24) && kit::decreaseBpp(image, bpp, option == kDiffusion, palette.data());
        if (!ok) showMessage(QString::fromUtf8(image.lastError()), QMessageBox::Warning);
    }
    document.UpdateAllViews(kNewImageHint);
    document.RefreshStatusBar();
    return ok;
}

// False means that nothing was applied: no indexed image, Cancel, or OK without a changed entry.
// Choosing another load option alone is therefore no change.
bool askPalette(DialogRequest& request) {
    const kit::Image* image = request.document.GetImage();
    if (!image || !image->isValid() || image->numColors() == 0) return false;
    PaletteDialog dialog(*image, request.parent);
    if (runDialog(dialog) != QDialog::Accepted || !dialog.changed()) return false;
    applyPalette(request.document, dialog.entries(), dialog.loadOption());
    return true;
}

}  // namespace

void registerPaletteDialog() { registerCommandDialog(158, askPalette); }

}  // namespace ravlo
