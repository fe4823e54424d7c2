// The frame every parameter dialog of an image command shares: its fields are read back
// into the parameter store on OK (with the field messages of a class-library dialog when a
// field does not parse or is out of range), it names the operation it wants run, and an
// optional Preview box shows the current values on the document's view.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <string>

class QBoxLayout;
class QCheckBox;
class QLineEdit;
class QVBoxLayout;

namespace ravlo {

class CRavloDoc;
class ImagePreview;
class ParameterStore;
struct DialogRequest;

// Reads numbers out of edit fields. Loud readers show the field message and put the focus
// on the field; quiet ones (the preview's) only fail.
class FieldReader {
public:
    explicit FieldReader(bool quiet) : m_quiet(quiet) {}
    bool readInt(QLineEdit* field, int& value) const;
    bool readInt(QLineEdit* field, int minimum, int maximum, int& value) const;
    bool readDouble(QLineEdit* field, double& value) const;
    bool readDouble(QLineEdit* field, double minimum, double maximum, double& value) const;
    // Reports a check of the dialog's own; false, for `return reader.fail(...)`.
    bool fail(QLineEdit* field, const QString& text) const;
    bool quiet() const { return m_quiet; }

private:
    bool m_quiet;
};

// How a number is shown in a field: whole numbers as they are, others with 6 significant digits.
QString fieldText(double value);
// Linked size fields: shows the typed whole number × `times` / `over`, rounded, in `other`
// (without telling `other`'s own listeners). Nothing when the typed text is not a number.
void followRatio(QLineEdit* typed, QLineEdit* other, double times, double over);

class CommandForm : public QDialog {
    Q_OBJECT
public:
    CommandForm(const QString& title, ParameterStore& store, QWidget* parent);
    ~CommandForm() override;

    // Reads every field into `store` and names the operation to run ("" for the command's
    // own); false when a field is wrong (with its message unless the reader is quiet).
    virtual bool storeFields(ParameterStore& store, std::string& operation, const FieldReader& reader) = 0;
    // The operation OK chose.
    const std::string& chosenOperation() const { return m_operation; }

    // Adds the Preview box (control 1090) under the fields: while it is checked the document's
    // views show `operation` (the command's, unless storeFields names another) run with the
    // current fields on their visible part.
    void addPreview(CRavloDoc& document, const char* operation);
    ParameterStore& parameterStore() const { return m_store; }
    // Adds OK (1) and Cancel (2) at the bottom right; call when the fields are in place.
    void finishLayout();

    // Shows the dialog through runDialog and, on OK, hands the chosen operation to the request.
    bool run(DialogRequest& request);
    // Adds the Preview box (for the command's operation, else `operation`) and OK and Cancel,
    // then runs the dialog.
    bool runWithPreview(DialogRequest& request, const char* operation = nullptr);

protected:
    QVBoxLayout* body() const { return m_body; }

private:
    void onOk();

    ParameterStore& m_store;
    QVBoxLayout* m_body;
    std::string m_operation;
    std::unique_ptr<ImagePreview> m_preview;
};

}  // namespace ravlo
