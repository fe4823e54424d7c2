// What the dialogs of the commands that make new images share: the lists of open documents,
// OK and Cancel, colour buttons, checked number fields, and running a catalogue operation.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <initializer_list>

#include "kit/catalogue/Catalogue.h"

class QBoxLayout;

namespace ravlo {

class CRavloDoc;

// Every open document by title, in document order; "(None)" first when asked.
void addDocuments(QComboBox* combo, bool withNone);
// The document of the combo's current item; null for "(None)" or a document closed since.
CRavloDoc* chosenDocument(const QComboBox* combo);

// OK (control 1) and Cancel (2) with their icons, right-aligned in a row added to `layout`.
// OK accepts the dialog; the dialog's accept() may check its fields first.
QPushButton* addOkCancel(QDialog& dialog, QBoxLayout* layout);

// A whole or decimal number in a field, checked against its range on OK. On failure the user
// is told the range, the field gets the focus and false comes back.
bool readNumber(QLineEdit* field, double minimum, double maximum, double& value);
QLineEdit* numberField(int control, double value, int width = 80);

// A button that shows a colour and lets the user choose another in the colour dialog.
class ColourButton : public QPushButton {
    Q_OBJECT
public:
    ColourButton(int control, uint32_t rgb, QWidget* parent = nullptr);
    uint32_t rgb() const { return m_rgb; }  // 0xRRGGBB
    void setRgb(uint32_t rgb);

private:
    void choose();
    uint32_t m_rgb;
};

// Runs a catalogue operation with the values given in order (the rest keep their start
// values); false leaves the kit's reason in io.image.lastError().
bool runNamedOperation(std::string_view name, kit::OpIo& io, std::initializer_list<double> values);

// The wait cursor and the source document's timing and status bar around a command's work.
class CommandTiming {
public:
    explicit CommandTiming(CRavloDoc& source);
    ~CommandTiming();

private:
    CRavloDoc& m_source;
};

}  // namespace ravlo
