// The colour dialog of the parameter dialogs (fully open, any colour), shown through
// runDialog so tests can answer it, and the colour swatch buttons beside colour fields.
#pragma once

#include <QColor>

class QPushButton;
class QWidget;

namespace ravlo {

// Asks for a colour starting at `colour`; true (and `colour` set) when the user chose one.
bool pickColour(QWidget* parent, QColor& colour);
// Fills a button's face with a colour.
void paintSwatch(QPushButton* swatch, const QColor& colour);

}  // namespace ravlo
