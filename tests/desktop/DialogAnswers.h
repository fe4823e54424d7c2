// Answering the command dialogs in tests, and pictures of them: with RAVLO_DIALOG_PICTURES set
// to a folder, the tests save each dialog as it looks when first shown, for a person to look at.
#pragma once

#include <QDialog>
#include <QDir>
#include <functional>

#include "dialogs/DialogRun.h"

namespace ravlo::test {

// Answers the next dialogs: `fill` works the controls, then OK (or Cancel) is pressed.
inline void answer(std::function<void(QDialog&)> fill, bool ok = true) {
    setDialogDriver([fill, ok](QDialog& dialog) {
        fill(dialog);
        if (!ok) return int(QDialog::Rejected);
        dialog.accept();
        return dialog.result();
    });
}

inline void saveDialogPicture(QWidget& dialog, const QString& name) {
    const QString folder = qEnvironmentVariable("RAVLO_DIALOG_PICTURES");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    dialog.adjustSize();
    dialog.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

}  // namespace ravlo::test
