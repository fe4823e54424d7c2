/*
 * Builds a list dialog on the stack, runs it through runDialog and turns the outcome into a row
 * number, with -1 standing for no choice.
 */
#include "dialogs/ListChoice.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

#include "dialogs/DialogRun.h"

namespace ravlo {

int chooseFromList(const QString& title, const QStringList& items, int current, QWidget* parent, QWidget* extra) {
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* list = new QListWidget(&dialog);
    setControlNumber(list, 1001);
    list->addItems(items);
    list->setCurrentRow(current);
    // Measured after addItems, because the width hint comes from the rows already in the list.
    list->setMinimumWidth(list->sizeHintForColumn(0) + 24);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    if (extra) layout->addWidget(extra);
    layout->addWidget(buttons);
    if (runDialog(dialog) != QDialog::Accepted) return -1;
    // With an empty list there is no current row, so OK also gives -1.
    return list->currentRow();
}

}  // namespace ravlo
