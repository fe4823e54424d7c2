/*
 * Asks for one file name through runDialog, and separately reads or replaces a whole file in a
 * single call, with no state kept between calls.
 */
#include "dialogs/FileChoice.h"

#include <QFile>
#include <QFileDialog>
#include <QSaveFile>

#include "dialogs/DialogRun.h"

namespace ravlo {

QString askFileName(QWidget* parent, bool save, const QString& extension) {
    QFileDialog dialog(parent, save ? QObject::tr("Save file") : QObject::tr("Open file"));
    // Qt's own dialog has widgets a driver can reach; a native one does not.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("*.%1 (*.%1)").arg(extension), QStringLiteral("*.* (*)")});
    dialog.setDefaultSuffix(extension);
    if (runDialog(dialog) != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}

bool readWholeFile(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    bytes = file.readAll();
    return true;
}

bool writeWholeFile(const QString& path, const std::vector<uint8_t>& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // The result of write is not needed here: after a failed write, commit returns false and
    // leaves the old file alone.
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    return file.commit();
}

}  // namespace ravlo
