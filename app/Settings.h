// The profile: an INI file at $XDG_CONFIG_HOME/Ravlo/Ravlo.ini (~/.config/Ravlo/Ravlo.ini),
// read through the key table of app/core/ProfileValues.h.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

#include "app/core/ProfileValues.h"

namespace ravlo {

class Settings {
public:
    static QString filePath();
    static std::unique_ptr<QSettings> open();

    static int readInt(const ProfileKey& key);
    static QString readString(const ProfileKey& key);
    static void writeInt(const ProfileKey& key, int value);
    static void writeString(const ProfileKey& key, const QString& value);

    // The recent-file list, newest first, at most 9 entries.
    static constexpr int kRecentFiles = 9;
    static QStringList recentFiles();
    static void addRecentFile(const QString& path);
    static void removeRecentFile(const QString& path);
};

}  // namespace ravlo
