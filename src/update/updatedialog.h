#pragma once

#include "gui/dialogframe.h"
#include "update/runandwait.h"
#include "update/serialport.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace trellim {

struct Workspace;

// One serial port as the port list shows it.
struct SerialPortEntry {
    QString name; // shown in the list: "COM3", "ttyUSB0"
    QString path; // opened by the port object: "\\.\COM3", "/dev/ttyUSB0"
};

using SerialPortSource = std::function<QList<SerialPortEntry>()>;
using UpdaterRunner = std::function<RunOutcome(const QString& exePath, const QString& parameters, bool hidden)>;

inline const QString kFirmwareFileName = QStringLiteral("sim73915.sim");
#ifdef Q_OS_WIN
inline const QString kUpdaterFileName = QStringLiteral("Ser_73915_Update.exe");
#else
inline const QString kUpdaterFileName = QStringLiteral("Ser_73915_Update");
#endif

// "Update Firmware from Serial (RS232)": picks and tests the COM port, then
// starts the external updater with the chosen options. Shown modally by the
// main window after bank.bin has been written. The four option boxes keep
// their states for the life of the dialog. A line on each page says how the
// last Connect and the last run of the updater went.
class UpdateDialog : public FramedDialog {
    Q_OBJECT
public:
    explicit UpdateDialog(const Workspace* workspace, QWidget* parent = nullptr);
    ~UpdateDialog() override;

    // Replaces how the updater is run (default: RunAndWait with its full limit).
    // The runner is expected to keep user input away while it waits, as
    // RunAndWait does.
    void SetRunner(UpdaterRunner runner);
    // Replaces where the port list comes from (default: ScanSerialPorts).
    void SetPortSource(SerialPortSource source);

    // The serial ports of this machine, in increasing order.
    static QList<SerialPortEntry> ScanSerialPorts();

    bool PortConnected() const { return portConnected_; }
    bool Updating() const { return updating_; }
    SerialPortWithHandlers& Port() { return *port_; }

    // The updater's path and parameter string as Execute passes them now.
    QString UpdaterPath() const;
    QString UpdaterParameters() const;
    // The four option tokens as Execute passes them now: "FW FR PW PR", "NO NO PW NO".
    QString UpdaterOptions() const;
    // The port Execute passes, as the update log names it: "/dev/ttyUSB0", "COM3".
    QString UpdaterPort() const;
    // The error for an updater that did not start: its path and the reason,
    // or every place it was looked for when it is in none of them, and then
    // where to put it.
    QString UpdaterNotStartedText(const QString& reason) const;
    // The firmware file Execute passes; empty when it is in none of its places.
    QString FirmwarePath() const;

    // The image the main window has just written, named on both pages.
    void SetWrittenImage(const QString& path, qint64 bytes);

public Q_SLOTS:
    void FormShow() override;
    void FormClose();
    // The refresh button beside the port list.
    void FillPortList();
    void ConnectPort();    // Connect
    void GoToOptions();    // Next
    void RunUpdater();     // Execute update firmware
    void BackToPortPage(); // from the options back to the port page

protected:
    void BuildContents() override;
    void done(int result) override;

private:
    void ShowOptionsPage(bool show);
    void ShowElapsed();
    void ShowOutcome(const RunOutcome& outcome);
    // Execute's caption names what the ticked options do.
    void ShowExecuteCaption();
    // What the options page says before a run: a missing firmware file, or
    // the image the updater takes.
    QString OptionsPageNote() const;
    QString MissingFirmwareText() const;

    const Workspace* workspace_;
    SerialPortWithHandlers* port_;
    bool portConnected_ = false;
    bool updating_ = false;
    UpdaterRunner runner_;
    SerialPortSource portSource_;

    // Page 1 picks and tests the port, page 2 (Panel1) holds the options.
    QStackedWidget* pages_;
    QWidget* portPage_;
    QComboBox* portList_;
    QToolButton* refreshButton_;
    QPushButton* connectButton_;
    QPushButton* nextButton_;
    QLabel* portStatus_; // how the last Connect went
    QPushButton* portCancelButton_;
    QFrame* optionsPage_;
    QCheckBox* firmware_;
    QCheckBox* readFirmware_;
    QCheckBox* project_;
    QCheckBox* readProject_;
    QPushButton* executeButton_;
    QPushButton* backButton_;    // options page: back to the port page
    QPushButton* optionsCancel_; // options page: closes the dialog
    QLabel* updateStatus_;       // the running updater, or how it ended
    QTimer* elapsedTimer_;       // refreshes the running line
    QElapsedTimer updateClock_;
    QString updatePort_;
    QString imagePath_;
    qint64 imageBytes_ = -1;
};

} // namespace trellim
