// The two scanning dialogs: Select Source's device list and the source dialog of Acquire.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/MessageBox.h"
#include "dialogs/DialogRun.h"
#include "dialogs/ListChoice.h"
#include "frame/ScannerSession.h"

namespace ravlo {
namespace {

// A current value not among the choices leaves the first one selected. With no choices the box is
// greyed and its text reads as empty.
QComboBox* wordBox(QWidget* parent, int number, const QStringList& choices, const QString& current) {
    auto* box = new QComboBox(parent);
    setControlNumber(box, number);
    box->addItems(choices);
    box->setCurrentText(current);
    box->setEnabled(!choices.isEmpty());
    return box;
}

QDoubleSpinBox* areaBox(QWidget* parent, int number, const ScanOptions& o, double value) {
    auto* box = new QDoubleSpinBox(parent);
    setControlNumber(box, number);
    box->setRange(o.areaMin, o.areaMax);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" mm"));
    box->setValue(value);
    box->setEnabled(o.hasArea);
    return box;
}

// An empty text means there is nothing to report, so callers need not test first.
void showScanError(const QString& error) {
    if (!error.isEmpty()) showMessage(error, QMessageBox::Warning);
}

}  // namespace

// Returns true only when a row was picked; with no devices or a cancelled list the session keeps
// its present choice.
bool selectScannerSource(ScannerSession& session, QWidget* parent) {
    const QList<ScannerDevice> devices = session.devices();
    if (devices.isEmpty()) return false;
    QStringList items;
    int current = 0;
    for (const ScannerDevice& device : devices) {
        // The size before appending is the row this device will get. If the chosen device is no
        // longer present, row 0 stays selected.
        if (device.name == session.chosenDevice()) current = int(items.size());
        items.append(QStringLiteral("%1  %2").arg(device.name, device.description));
    }
    const int row = chooseFromList(QStringLiteral("Select Source"), items, current, parent);
    // Rows and devices share their index, since the loop adds one item for each device in order.
    if (row < 0 || row >= devices.size()) return false;
    session.chooseDevice(devices.at(row).name);
    return true;
}

// Opens the session once, then alternates between dialog and scan until the user closes the
// dialog. Pages go to the caller's sink during the scan, and errors are shown here, not returned.
void acquireFromScanner(ScannerSession& session, QWidget* parent, const ScannerSession::PageSink& page) {
    if (session.devices().isEmpty()) return;
    QString error;
    if (!session.open(error)) return showScanError(error);
    // Scan closes the dialog and scans; the dialog then comes back with the values used, until Close.
    for (;;) {
        // Read again in every round, so the dialog shows the values the session holds after the
        // last apply.
        const ScanOptions o = session.options();
        QDialog dialog(parent);
        dialog.setWindowTitle(QStringLiteral("Scan from %1").arg(session.chosenDevice()));
        auto* resolution = new QComboBox(&dialog);
        setControlNumber(resolution, 1201);
        // The number is stored as item data, so it can be read back without parsing the text "300
        // dpi".
        for (int r : o.resolutions) resolution->addItem(QStringLiteral("%1 dpi").arg(r), r);
        resolution->setCurrentIndex(int(o.resolutions.indexOf(o.resolution)));
        resolution->setEnabled(o.hasResolution);
        QComboBox* mode = wordBox(&dialog, 1202, o.modes, o.mode);
        QComboBox* source = wordBox(&dialog, 1203, o.sources, o.source);
        QDoubleSpinBox* left = areaBox(&dialog, 1204, o, o.left);
        QDoubleSpinBox* top = areaBox(&dialog, 1205, o, o.top);
        QDoubleSpinBox* right = areaBox(&dialog, 1206, o, o.right);
        QDoubleSpinBox* bottom = areaBox(&dialog, 1207, o, o.bottom);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("Resolution:"), resolution);
        form->addRow(QStringLiteral("Mode:"), mode);
        form->addRow(QStringLiteral("Source:"), source);
        form->addRow(QStringLiteral("Left:"), left);
        form->addRow(QStringLiteral("Top:"), top);
        form->addRow(QStringLiteral("Right:"), right);
        form->addRow(QStringLiteral("Bottom:"), bottom);
        auto* buttons = new QDialogButtonBox(&dialog);
        QPushButton* scan = buttons->addButton(QStringLiteral("Scan"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
        scan->setDefault(true);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addLayout(form);
        layout->addWidget(buttons);
        if (runDialog(dialog) != QDialog::Accepted) return;

        // Starting from a copy keeps the options that have no control in the dialog.
        ScanOptions chosen = o;
        chosen.resolution = resolution->currentData().toInt();
        chosen.mode = mode->currentText();
        chosen.source = source->currentText();
        chosen.left = left->value();
        chosen.top = top->value();
        chosen.right = right->value();
        chosen.bottom = bottom->value();
        session.apply(chosen, error);
        // A problem with the options is reported but does not stop the scan; the text is cleared
        // so that it is not shown again as the scan's error.
        if (!error.isEmpty()) {
            showScanError(error);
            error.clear();
        }
        QProgressDialog progress(QStringLiteral("Scanning..."), QStringLiteral("Cancel"), 0, 100, parent);
        progress.setWindowTitle(QStringLiteral("Acquire"));
        progress.setWindowModality(Qt::WindowModal);
        // Shows the progress at once instead of after Qt's default delay of four seconds.
        progress.setMinimumDuration(0);
        session.scan(page,
                     [&progress](int pageNumber, int percent) {
                         progress.setLabelText(QStringLiteral("Scanning page %1...").arg(pageNumber));
                         progress.setValue(percent);
                         // The scan runs in this same call, so a click on Cancel is noticed only
                         // if events are handled here; returning false then asks the scan to stop.
                         QApplication::processEvents();
                         return !progress.wasCanceled();
                     },
                     error);
        progress.close();
        // Whether the scan finished, failed or was cancelled, the loop goes on to a new dialog, so
        // another scan can be started with an empty error text.
        showScanError(error);
        error.clear();
    }
}

}  // namespace ravlo
