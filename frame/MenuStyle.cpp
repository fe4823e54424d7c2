/*
 * Switches the look of the menus under a menu bar by giving each a style sheet, or an empty one
 * for the platform's look.
 */
#include "frame/MenuStyle.h"

#include <QMenuBar>

namespace ravlo {
namespace {

const char* const kXpStyle = R"(
QMenu { background: #fbfbf9; border: 1px solid #8a867a; padding: 2px 0px; }
QMenu::item { padding: 4px 28px 4px 34px; border: 1px solid transparent; margin: 0px 2px; }
QMenu::item:selected { background: #c1d2ee; border: 1px solid #316ac5; color: black; }
QMenu::item:disabled { color: #a0a0a0; }
QMenu::icon { padding-left: 6px; }
QMenu::icon:checked { background: #c1d2ee; border: 1px solid #316ac5; }
QMenu::separator { height: 1px; background: #c5c2b8; margin: 3px 4px 3px 32px; }
QMenu::indicator { width: 14px; height: 14px; left: 8px; }
)";

}  // namespace

// The two colour stops at 0.12 and 0.1201 make a sharp edge: in a menu 200 pixels wide the band
// takes 24.
void applyMenuStyle(QMenuBar* bar, int style) {
    // The icon gutter: a band in the menu's left part, drawn by the menus' background.
    const QString sheet = style == 1 ? QString::fromLatin1(kXpStyle) +
                                           QStringLiteral("QMenu { background: qlineargradient(x1:0, y1:0, x2:1, "
                                                          "y2:0, stop:0 #e9e7e0, stop:0.12 #e9e7e0, stop:0.1201 "
                                                          "#fbfbf9, stop:1 #fbfbf9); }")
                                     : QString();
    // The search goes through all levels, so submenus are included, but only menus that exist now;
    // rebuilt ones need another call.
    for (QMenu* menu : bar->findChildren<QMenu*>()) menu->setStyleSheet(sheet);
}

}  // namespace ravlo
