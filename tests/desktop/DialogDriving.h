// Answering the command dialogs in the desktop tests: fill controls by their numbers, press
// OK or Cancel, and note whether OK was refused. With RAVLO_DIALOG_SHOTS set to a folder,
// every dialog shown is also saved there as a PNG (named by its title) for a look at it.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "DesktopTestSupport.h"
#include "dialogs/DialogRun.h"
#include "document/core/ParameterStore.h"

namespace ravlo::test {

class DialogAnswer {
public:
    // `fill` sets the controls; then OK (or Cancel with ok = false) is pressed.
    explicit DialogAnswer(std::function<void(QDialog&)> fill, bool ok = true) : m_fill(std::move(fill)), m_ok(ok) {
        setDialogDriver([this](QDialog& dialog) { return answer(dialog); });
    }
    ~DialogAnswer() { setDialogDriver({}); }

    int shown = 0;             // dialogs answered
    bool refused = false;      // OK did not close the dialog (a field was refused)
    QColor pickedColour;       // the colour dialog's answer, when one opens
    QString chosenFile;        // the file dialog's answer, when one opens
    std::function<void(QDialog&)> afterRefusal;  // runs while a refused dialog is still open

private:
    int answer(QDialog& dialog) {
        if (auto* colours = qobject_cast<QColorDialog*>(&dialog)) {
            if (!pickedColour.isValid()) return QDialog::Rejected;
            colours->setCurrentColor(pickedColour);
            return QDialog::Accepted;
        }
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            if (chosenFile.isEmpty()) return QDialog::Rejected;
            files->selectFile(chosenFile);
            return QDialog::Accepted;
        }
        ++shown;
        dialog.show();
        if (m_fill) m_fill(dialog);
        saveShot(dialog);
        auto* ok = controlOf<QPushButton>(dialog, m_ok ? 1 : 2);
        if (ok) ok->click();
        if (dialog.isVisible() && dialog.result() != QDialog::Accepted) {
            refused = m_ok;
            if (afterRefusal) afterRefusal(dialog);
            controlOf<QPushButton>(dialog, 2)->click();
        }
        dialog.hide();
        return dialog.result();
    }
    static void saveShot(QDialog& dialog) {
        const QString folder = qEnvironmentVariable("RAVLO_DIALOG_SHOTS");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        dialog.grab().save(folder + QLatin1Char('/') + dialog.windowTitle().simplified().replace(' ', '-') +
                           QStringLiteral(".png"));
    }

    std::function<void(QDialog&)> m_fill;
    bool m_ok;
};

// Starts the program with `image` as its document's picture.
inline CRavloDoc* openImage(Program& p, kit::Image image) {
    if (!p.start()) return nullptr;
    CRavloDoc* doc = p.activeDocument();
    doc->ReplaceImage(std::make_unique<kit::Image>(std::move(image)));
    return doc;
}
inline ParameterStore& store(Program& p) { return p.app().parameters(); }

inline void typeInto(QDialog& dialog, int number, const QString& text) {
    auto* edit = controlOf<QLineEdit>(dialog, number);
    if (!edit) qFatal("no edit %d", number);
    edit->setText(text);
}
inline QString textOf(QDialog& dialog, int number) {
    auto* edit = controlOf<QLineEdit>(dialog, number);
    if (!edit) qFatal("no edit %d", number);
    return edit->text();
}
inline void setChecked(QDialog& dialog, int number, bool on) {
    auto* button = controlOf<QAbstractButton>(dialog, number);
    if (!button) qFatal("no button %d", number);
    if (button->isChecked() != on) button->click();
}
inline bool isChecked(QDialog& dialog, int number) {
    auto* button = controlOf<QAbstractButton>(dialog, number);
    if (!button) qFatal("no button %d", number);
    return button->isChecked();
}
inline void choose(QDialog& dialog, int number, int index) {
    auto* list = controlOf<QComboBox>(dialog, number);
    if (!list) qFatal("no list %d", number);
    list->setCurrentIndex(index);
}
inline void press(QDialog& dialog, int number) {
    auto* button = controlOf<QPushButton>(dialog, number);
    if (!button) qFatal("no push button %d", number);
    button->click();
}

}  // namespace ravlo::test
