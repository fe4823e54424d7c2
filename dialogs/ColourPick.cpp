/*
 * Shows Qt's own colour dialog through runDialog and paints button faces with a style sheet.
 */
#include "dialogs/ColourPick.h"

#include <QColorDialog>
#include <QPushButton>

#include "dialogs/DialogRun.h"

namespace ravlo {

bool pickColour(QWidget* parent, QColor& colour) {
    QColorDialog dialog(colour, parent);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (runDialog(dialog) != QDialog::Accepted || !dialog.currentColor().isValid()) return false;
    colour = dialog.currentColor();
    return true;
}

void paintSwatch(QPushButton* swatch, const QColor& colour) {
    // name() gives the colour as #rrggbb, so its alpha has no effect on the swatch.
    swatch->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid palette(dark); }")
                              .arg(colour.name()));
}

}  // namespace ravlo
