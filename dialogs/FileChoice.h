// The plain file dialog of the kernel and palette files ("Open file" / "Save file", one
// extension and "*.*"), shown through runDialog so tests can answer it; and whole-file reads
// and writes for those small files (a write replaces the old file only once complete).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

class QWidget;

namespace ravlo {

// The chosen name, or empty when cancelled. `extension` without the dot ("dat").
QString askFileName(QWidget* parent, bool save, const QString& extension);
// False when the file cannot be opened or written.
bool readWholeFile(const QString& path, QByteArray& bytes);
bool writeWholeFile(const QString& path, const std::vector<uint8_t>& bytes);

}  // namespace ravlo
