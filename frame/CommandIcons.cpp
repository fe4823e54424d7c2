/*
 * Turns a command's icon name into a QIcon: names starting with ":/icons/" bypass the theme, and a
 * missing name gives a null icon.
 */
#include "frame/CommandIcons.h"

namespace ravlo {

QIcon commandIcon(const Command& command) {
    if (!command.icon) return {};
    QString name = QString::fromUtf8(command.icon);
    const bool bundledOnly = name.startsWith(QStringLiteral(":/icons/"));
    if (bundledOnly) name = name.mid(8);
    const QIcon bundled(QStringLiteral(":/icons/%1.png").arg(name));
    if (bundledOnly) return bundled;
    return QIcon::fromTheme(name, bundled);
}

}  // namespace ravlo
