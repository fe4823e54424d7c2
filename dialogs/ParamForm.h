// A dialog form built from an operation's parameter records: one row per parameter with the
// record's label and tool tip, an edit for numbers, a check box for flags, a drop-down list
// (or a group of radio buttons) for choices. Each control carries its number, so a dialog
// that is a plain form of an operation's parameters is this form and nothing more.
#pragma once

#include <QString>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "kit/catalogue/Catalogue.h"

class QGridLayout;
class QWidget;

namespace ravlo {

class FieldReader;
class ParameterStore;

struct FormField {
    const char* param;  // the parameter's name in the operation
    int control;        // number of its edit, check box or list
    // A choice shown as radio buttons: their numbers in the order of the choices (the group
    // box is titled with the parameter's label).
    std::vector<int> radios = {};
    const char* label = nullptr;  // in place of the parameter's own label
};

class ParamForm {
public:
    ParamForm(const kit::Operation& operation, std::initializer_list<FormField> fields);

    // Places the rows in `grid` from row `firstRow`; the controls become children of `owner`.
    void build(QWidget* owner, QGridLayout* grid, int firstRow = 0);
    // Shows the remembered values (the start values with `fromStart`: a dialog that always
    // opens on its presets).
    void load(const ParameterStore& store, bool fromStart = false);
    // Reads the controls into the store, each number checked against its parameter's range.
    bool read(ParameterStore& store, const FieldReader& reader) const;
    // The number of a field's control and the value a field shows (for linked fields).
    QWidget* control(std::string_view param) const;
    const kit::Operation& operation() const { return m_operation; }

private:
    struct Row {
        const kit::ParamSpec* spec;
        FormField field;
        QWidget* control = nullptr;
        std::vector<QWidget*> radios;
    };
    void show(const Row& row, double value) const;

    const kit::Operation& m_operation;
    std::vector<Row> m_rows;
};

// The catalogue's operation by name; the program cannot run without the ones it names.
const kit::Operation& catalogueOperation(const char* name);

}  // namespace ravlo
