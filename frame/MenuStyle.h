// The two menu looks: 0 "Default" (the platform's) and 1 "XP" (flat, with an icon gutter and a
// framed highlight). Both show the tool-bar icons.
#pragma once

class QMenuBar;

namespace ravlo {

void applyMenuStyle(QMenuBar* bar, int style);

}  // namespace ravlo
