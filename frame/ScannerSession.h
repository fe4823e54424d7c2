// Scanning through SANE: the devices, the chosen source, the open device with its options,
// and the scan of every page the device has. Without SANE or without devices the commands
// do nothing and show nothing.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "kit/Image.h"

class QWidget;

namespace ravlo {

struct ScannerDevice {
    QString name;         // "test:0"
    QString description;  // vendor, model, type
};

// The device's choices for the scan dialog, in the device's own units.
struct ScanOptions {
    QStringList modes, sources;
    QString mode, source;
    QList<int> resolutions;        // offered steps (a range gives a few of its values)
    int resolution = 0;
    double areaMin = 0, areaMax = 0;  // bounds of each corner coordinate (mm)
    double left = 0, top = 0, right = 0, bottom = 0;
    bool hasResolution = false, hasArea = false;
};

class ScannerSession {
public:
    ScannerSession();
    ~ScannerSession();
    ScannerSession(const ScannerSession&) = delete;
    ScannerSession& operator=(const ScannerSession&) = delete;

    // The devices SANE offers (empty without SANE).
    QList<ScannerDevice> devices();
    QString chosenDevice() const { return m_chosen; }
    void chooseDevice(const QString& name);

    // Opens the chosen device (the first one when none is chosen); the device stays open
    // between scans. False and `error` set when it cannot be opened; false without a device.
    bool open(QString& error);
    bool isOpen() const { return m_handle != nullptr; }
    void close();
    ScanOptions options();
    // Sets an option of the open device by its name to a text value (a word, a number).
    bool setOption(const char* name, const QString& value, QString& error);
    void apply(const ScanOptions& options, QString& error);

    // Scans one page, or every page of a feeder, handing each picture to `page`. `progress`
    // hears of each page's percentage and returns false to cancel. Returns the pages scanned;
    // device errors go to `error`.
    using PageSink = std::function<void(std::unique_ptr<kit::Image>)>;
    using Progress = std::function<bool(int page, int percent)>;
    int scan(const PageSink& page, const Progress& progress, QString& error);

private:
    bool init();
    bool feederSelected();
    std::unique_ptr<kit::Image> scanPage(const Progress& progress, int pageNumber, int& status);

    bool m_initialised = false;
    QString m_chosen;
    void* m_handle = nullptr;  // SANE_Handle
};

// The dialogs of the two commands, shown through runDialog.
// Select Source: the list of devices (1001); true when a device was chosen.
bool selectScannerSource(ScannerSession& session, QWidget* parent);
// Acquire: the source dialog (resolution 1201, mode 1202, source 1203, area 1204 to 1207,
// Scan and Close); each Scan scans and hands the pages to `page`, until Close. Device errors
// are shown as messages.
void acquireFromScanner(ScannerSession& session, QWidget* parent, const ScannerSession::PageSink& page);

}  // namespace ravlo
