// A small dialog that offers a list (control 1001) with OK and Cancel, as Capture and Select
// Source show their windows and devices.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace ravlo {

// The chosen row, or -1 when the dialog was cancelled. `current` starts selected. `extra`, when
// given, is a row of further controls between the list and the buttons; the dialog owns it.
int chooseFromList(const QString& title, const QStringList& items, int current, QWidget* parent,
                   QWidget* extra = nullptr);

}  // namespace ravlo
