/*
 * Turns an operation's parameter records into rows of controls and moves values between those
 * controls and the parameter store. The constructor ties each requested field to its record,
 * build() creates the controls, and load() and read() then walk the same rows in opposite
 * directions. Both need the controls, so build() has to come first. Every value travels as a
 * double: a flag as 0 or 1, a choice as its position in the list, a number as itself.
 */
#include "dialogs/ParamForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>
#include <climits>
#include <stdexcept>
#include <string>

#include "dialogs/CommandForm.h"
#include "dialogs/DialogRun.h"
#include "document/core/ParameterStore.h"

namespace ravlo {

// A name missing from the catalogue is a mistake in the program, not in the user's input, so it
// throws instead of returning null.
const kit::Operation& catalogueOperation(const char* name) {
    const kit::Operation* op = kit::findOperation(name);
    if (!op) throw std::logic_error(std::string("the catalogue has no operation ") + name);
    return *op;
}

// Rows follow the order of `fields`, not that of the operation's parameters. The form keeps a
// reference to the operation and pointers into its params, so the operation must outlive the form
// and its params must not move.
ParamForm::ParamForm(const kit::Operation& operation, std::initializer_list<FormField> fields) : m_operation(operation) {
    for (const FormField& field : fields) {
        const int index = operation.paramIndex(field.param);
        if (index < 0) throw std::logic_error(std::string("no parameter ") + field.param + " in " + operation.name);
        m_rows.push_back({&operation.params[size_t(index)], field, nullptr, {}});
    }
}

void ParamForm::build(QWidget* owner, QGridLayout* grid, int row) {
    for (Row& r : m_rows) {
        const kit::ParamSpec& spec = *r.spec;
        const QString label = QString::fromUtf8(r.field.label ? r.field.label : spec.label);
        const QString tip = QString::fromUtf8(spec.tip);
        QWidget* control = nullptr;
        if (spec.type == kit::ParamType::Bool) {
            control = new QCheckBox(label, owner);
            // The check box carries its own label, so it takes both columns and gets no caption.
            grid->addWidget(control, row, 0, 1, 2);
        } else if (spec.type == kit::ParamType::Choice && !r.field.radios.empty()) {
            auto* group = new QGroupBox(label, owner);
            auto* column = new QVBoxLayout(group);
            // Stops at the shorter of the two lists, so a choice without a control number gets no
            // button.
            for (size_t i = 0; i < spec.choices.size() && i < r.field.radios.size(); ++i) {
                auto* radio = new QRadioButton(QString::fromUtf8(spec.choices[i].text), group);
                setControlNumber(radio, r.field.radios[i]);
                column->addWidget(radio);
                r.radios.push_back(radio);
            }
            grid->addWidget(group, row, 0, 1, 2);
            control = group;
        } else {
            auto* caption = new QLabel(label, owner);
            if (spec.type == kit::ParamType::Choice) {
                auto* list = new QComboBox(owner);
                for (const kit::ChoiceSpec& choice : spec.choices) list->addItem(QString::fromUtf8(choice.text));
                control = list;
            } else {
                auto* edit = new QLineEdit(owner);
                edit->setMinimumWidth(80);
                control = edit;
            }
            // Lets a mnemonic in the caption move the focus to the control.
            caption->setBuddy(control);
            grid->addWidget(caption, row, 0);
            grid->addWidget(control, row, 1);
        }
        // Radio buttons already have their numbers, and their group box stays without one.
        if (r.radios.empty()) setControlNumber(control, r.field.control);
        control->setToolTip(tip);
        r.control = control;
        ++row;
    }
}

// The control's class decides how the value is shown. NaN, the mark of a missing value, selects
// the first entry of a list or radio group and leaves an edit empty.
void ParamForm::show(const Row& r, double value) const {
    const kit::ParamSpec& spec = *r.spec;
    if (auto* box = qobject_cast<QCheckBox*>(r.control)) {
        box->setChecked(value != 0);
    } else if (auto* list = qobject_cast<QComboBox*>(r.control)) {
        list->setCurrentIndex(std::isnan(value) ? 0 : int(value));
    } else if (!r.radios.empty()) {
        // A position outside the list checks the first button.
        const size_t at = std::isnan(value) || value < 0 || size_t(value) >= r.radios.size() ? 0 : size_t(value);
        qobject_cast<QRadioButton*>(r.radios[at])->setChecked(true);
    } else if (auto* edit = qobject_cast<QLineEdit*>(r.control)) {
        // Whole numbers are cut towards zero: 2.7 shows as 2 and -2.7 as -2.
        edit->setText(std::isnan(value) ? QString() : fieldText(spec.type == kit::ParamType::Int ? std::trunc(value) : value));
    }
}

void ParamForm::load(const ParameterStore& store, bool fromStart) {
    for (const Row& r : m_rows) show(r, fromStart ? r.spec->start : store.value(m_operation.name, r.spec->name));
}

// Stores row by row and stops at the first number the reader refuses; rows before it have been
// written by then.
bool ParamForm::read(ParameterStore& store, const FieldReader& reader) const {
    for (const Row& r : m_rows) {
        const kit::ParamSpec& spec = *r.spec;
        double value = 0;
        if (auto* box = qobject_cast<QCheckBox*>(r.control)) {
            value = box->isChecked() ? 1 : 0;
        } else if (auto* list = qobject_cast<QComboBox*>(r.control)) {
            // A list without a selection reports -1, which is stored as the first choice.
            value = std::max(0, list->currentIndex());
        } else if (!r.radios.empty()) {
            // The first checked button in list order; none checked gives the first.
            for (size_t i = 0; i < r.radios.size(); ++i)
                if (qobject_cast<QRadioButton*>(r.radios[i])->isChecked()) {
                    value = double(i);
                    break;
                }
        } else if (auto* edit = qobject_cast<QLineEdit*>(r.control)) {
            if (spec.type == kit::ParamType::Int) {
                int number = 0;
                // The record's limits are doubles and may lie outside int, where the conversion
                // would be undefined. A maximum of 1e10 becomes 2147483647.
                if (!reader.readInt(edit, int(std::max<double>(spec.minimum, INT32_MIN)),
                                    int(std::min<double>(spec.maximum, INT32_MAX)), number))
                    return false;
                value = number;
            } else if (!reader.readDouble(edit, spec.minimum, spec.maximum, value)) {
                return false;
            }
        }
        store.setValue(m_operation.name, spec.name, value);
    }
    return true;
}

// For a choice shown as radio buttons this is the group box. An unknown name gives null, as does
// any name before build().
QWidget* ParamForm::control(std::string_view param) const {
    for (const Row& r : m_rows)
        if (param == r.spec->name) return r.control;
    return nullptr;
}

}  // namespace ravlo
