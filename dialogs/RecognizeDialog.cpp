// The save dialog of Recognize: where the recognised text goes and in which of the six formats.
#include <QFileDialog>

#include "dialogs/DialogRun.h"
#include "dialogs/Dialogs.h"
#include "document/OcrRecognizer.h"

namespace ravlo {
namespace {

bool chooseResultFile(QString& path, int& selectedRow) {
    QStringList filters;
    for (const ResultFormat& format : resultFormats()) filters << QString::fromLatin1(format.filter);
    QFileDialog dialog(nullptr, QStringLiteral("Save Result"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QStringLiteral("html"));
    dialog.selectFile(path);
    if (runDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().first();
    selectedRow = int(filters.indexOf(dialog.selectedNameFilter()));
    return true;
}

}  // namespace

void registerRecognizeDialog() { setResultFileChooser(chooseResultFile); }

}  // namespace ravlo
