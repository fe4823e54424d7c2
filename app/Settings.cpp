/*
 * Reads and writes the INI profile, with a short-lived QSettings object for each read or write;
 * its destruction at the end of the call writes pending changes out. The recent-file list is
 * changed as a whole: it is read, edited in memory and stored again as File1, File2 and so on.
 */
#include "app/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ravlo {

QString Settings::filePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Ravlo/Ravlo.ini");
}

std::unique_ptr<QSettings> Settings::open() {
    return std::make_unique<QSettings>(filePath(), QSettings::IniFormat);
}

static QString keyPath(const ProfileKey& key) {
    // QSettings keeps top-level keys in the INI file's [General] section.
    if (qstrcmp(key.section, "General") == 0) return QString::fromLatin1(key.key);
    return QString::fromLatin1(key.section) + QLatin1Char('/') + QString::fromLatin1(key.key);
}

int Settings::readInt(const ProfileKey& key) {
    bool ok = false;
    // A missing key gives an invalid QVariant, and text that is no number fails to convert; both
    // leave ok false, so the default is returned.
    int value = open()->value(keyPath(key)).toInt(&ok);
    return ok ? value : key.defaultValue;
}

QString Settings::readString(const ProfileKey& key) {
    QVariant v = open()->value(keyPath(key));
    // Only a missing key brings the default; a stored empty text is returned as it is.
    return v.isValid() ? v.toString() : QString::fromLatin1(key.defaultText ? key.defaultText : "");
}

void Settings::writeInt(const ProfileKey& key, int value) { open()->setValue(keyPath(key), value); }
void Settings::writeString(const ProfileKey& key, const QString& value) { open()->setValue(keyPath(key), value); }

QStringList Settings::recentFiles() {
    auto s = open();
    QStringList out;
    for (int i = 1; i <= kRecentFiles; ++i) {
        QString path = s->value(QStringLiteral("Recent File List/File%1").arg(i)).toString();
        if (!path.isEmpty()) out << path;
    }
    return out;
}

static void storeRecent(const QStringList& list) {
    auto s = Settings::open();
    // Without this, a list that got shorter would leave its old last entries behind.
    s->remove(QStringLiteral("Recent File List"));
    for (int i = 0; i < list.size() && i < Settings::kRecentFiles; ++i)
        s->setValue(QStringLiteral("Recent File List/File%1").arg(i + 1), list[i]);
}

void Settings::addRecentFile(const QString& path) {
    QString full = QFileInfo(path).absoluteFilePath();
    QStringList list = recentFiles();
    // Removing the path first moves a known file to the front instead of listing it twice.
    list.removeAll(full);
    list.prepend(full);
    storeRecent(list);
}

void Settings::removeRecentFile(const QString& path) {
    QStringList list = recentFiles();
    list.removeAll(path);
    storeRecent(list);
}

}  // namespace ravlo
