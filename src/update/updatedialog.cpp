/*
 * Walks the user through updating a device over a serial port on two stacked pages. On the port
 * page a port from the list is opened and DTR raised as a test; only that success sets
 * portConnected_, which Next requires. Next closes the port again, because the updater opens it
 * itself. On the options page four check boxes choose what the updater does, and Execute runs it
 * through runner_ while a timer refreshes an elapsed-time line. The outcome is shown, appended to
 * the project's update log, and the bank.bin read before the run may be kept as a copy. updating_
 * blocks a second run and Back while a run is under way, and FormShow resets both pages each time
 * the dialog is shown.
 */
#include "updatedialog.h"

#include "trellimversion.h"

#include "documents/error.h"
#include "gui/guardedaction.h"
#include "gui/messages.h"
#include "update/platform.h"
#include "update/runandwait.h"
#include "workspace/folders.h"
#include "workspace/projectpaths.h"
#include "workspace/updatelog.h"
#include "workspace/workspace.h"
#include "workspace/workspacelocation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace trellim {

namespace {

// Put before COM names by ScanSerialPorts so the list's data holds a full device path; UpdaterPort
// strips it again for the log.
const QString kDevicePrefix = QStringLiteral("\\\\.\\");

// How often the running line is refreshed.
constexpr int kElapsedRefreshMs = 250;

// "2:05" for 125 s.
QString MinutesAndSeconds(qint64 ms)
{
    // Milliseconds are truncated and minutes are never folded into hours: 1999 ms shows "0:01",
    // and 3725000 ms gives 3725 s, shown as "62:05".
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Word-wrapped, top-aligned and selectable by mouse, so a long error can be read in full and
// copied.
QLabel* MakeStatusLine(QWidget* parent, const char* name, QRect geometry)
{
    auto* line = new QLabel(parent);
    line->setObjectName(QLatin1String(name));
    line->setGeometry(geometry);
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return line;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // The width runs from x to 4 px short of the dialog's fixed 358 px width: x = 16 gives 338.
    label->setGeometry(x, y, 358 - x - 4, 18);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, QRect geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    // With auto-default off, a button does not become the default just because it has focus, so
    // Enter does not press it by accident.
    button->setAutoDefault(false);
    return button;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(x, y, 358 - x - 8, 20);
    // Every option box starts ticked; its width stops 8 px short of the dialog's right edge.
    box->setChecked(true);
    return box;
}

// "ttyS10" after "ttyS9": the number at the end of a name counts as a number.
bool PortNameLess(const QString& a, const QString& b)
{
    // Splits off the trailing run of digits: "ttyS9" becomes ("ttyS", 9) and "ttyS10" becomes
    // ("ttyS", 10), so the pairs order 9 before 10.
    const auto split = [](const QString& name) {
        qsizetype digits = name.size();
        while (digits > 0 && name.at(digits - 1).isDigit())
            --digits;
        // A name without trailing digits gets 0, because toLongLong of an empty string fails and
        // yields 0. "ttyS" and "ttyS0" therefore compare equal, and the stable sort keeps their
        // scan order.
        return std::pair(name.left(digits), name.mid(digits).toLongLong());
    };
    return split(a) < split(b);
}

// A bank.bin larger than this is hashed but not kept: no image the tool
// composes comes near it.
constexpr qint64 kLargestKeptImage = 16 * 1024 * 1024;

// The bank.bin handed to the updater, as it is when the updater starts.
struct HandedImage {
    // Filled only when the file is no larger than kLargestKeptImage and was read without error.
    QByteArray Bytes; // empty when not kept
    QString Sha256;   // empty when it cannot be read
    // Stays -1 whenever Problem is set.
    qint64 Size = -1;
    QString Problem; // why it cannot be read
};

HandedImage ReadHandedImage(const QString& path)
{
    HandedImage image;
    QFile file(path);
    // On an open failure only Problem is filled: no bytes, no hash, Size -1.
    if (!file.open(QIODevice::ReadOnly)) {
        image.Problem = file.errorString();
        return image;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A small file is read once, and the same bytes are both kept and hashed. A larger one is
    // streamed into the hash, and addData returns false if reading fails.
    if (file.size() <= kLargestKeptImage) {
        image.Bytes = file.readAll();
        hash.addData(image.Bytes);
    } else if (!hash.addData(&file)) {
        image.Problem = file.errorString();
        return image;
    }
    // readAll reports no failure itself, so the device error is checked afterwards; any bytes read
    // are dropped so that a partial image is never kept.
    if (file.error() != QFileDevice::NoError) {
        image.Problem = file.errorString();
        image.Bytes.clear();
        return image;
    }
    // Size and hash are set only after a read without error, so a Problem always goes with an
    // empty Sha256.
    image.Size = file.size();
    image.Sha256 = QString::fromLatin1(hash.result().toHex());
    return image;
}

// The log's entry for a run of the updater that ended with outcome. Only
// exit code 0 counts as done: a run whose end the tool did not see, or that
// ended any other way, may have left the device half programmed.
UpdateLogEntry EntryOfRun(const RunOutcome& outcome)
{
    UpdateLogEntry entry;
    // Starts from "failed, exit code unknown"; each case below overrides only what it can tell.
    // Exit code 3, for example, keeps "failed" with no note.
    entry.ExitCode = -1;
    entry.Outcome = kUpdateFailed;
    switch (outcome.kind) {
    case RunOutcome::Kind::NotStarted:
        entry.Note = QStringLiteral("The updater did not start: %1").arg(outcome.error);
        break;
    case RunOutcome::Kind::Exited:
        entry.ExitCode = static_cast<int>(outcome.code);
        if (outcome.code == 0)
            entry.Outcome = kUpdateDone;
        break;
    case RunOutcome::Kind::Signalled: {
        entry.Note = QStringLiteral("The updater was ended by signal %1.").arg(outcome.code);
#ifdef Q_OS_UNIX
        // Stopped by someone (interrupted, its terminal closed, killed) rather than failing by itself.
        const qint64 stops[] = {SIGINT, SIGTERM, SIGHUP, SIGKILL};
        // Only on Unix: SIGTERM marks the run cancelled, while a signal outside this list, such as
        // SIGSEGV, leaves it failed. Elsewhere a signalled run is always failed, and the signal
        // number never goes into ExitCode.
        if (std::find(std::begin(stops), std::end(stops), outcome.code) != std::end(stops))
            entry.Outcome = kUpdateCancelled;
#endif
        break;
    }
    case RunOutcome::Kind::Ended:
        entry.Note = QStringLiteral("The updater has ended; how is not known.");
        break;
    case RunOutcome::Kind::StillRunning:
        entry.Note = QStringLiteral("The updater was still running after %1 s and was left running; how it ended "
                                    "is not known.")
                         .arg(QString::number(outcome.limitMs / 1000.0));
        break;
    }
    return entry;
}

// Appends the run to the project's update log and keeps the image handed
// over when the project was written; what could not be done, in words.
QString RecordRun(const QString& projectFolder, const UpdateLogEntry& started, const RunOutcome& outcome,
                  const HandedImage& image)
{
    UpdateLogEntry entry = EntryOfRun(outcome);
    // Time, port, options and version come from the entry taken before the run; hash and size come
    // from the image read before the run.
    entry.Time = started.Time;
    entry.Port = started.Port;
    entry.Options = started.Options;
    entry.Version = started.Version;
    entry.Sha256 = image.Sha256;
    entry.Size = image.Size;
    if (!image.Problem.isEmpty()) {
        const QString unread = QStringLiteral("bank.bin could not be read: %1.").arg(image.Problem);
        // The unread-image note follows any note from the outcome, separated by one space.
        entry.Note = entry.Note.isEmpty() ? unread : entry.Note + u' ' + unread;
    }
    try {
        // When the log cannot be written, the function returns here, so no image copy is kept
        // either.
        AppendUpdateLog(projectFolder, entry);
    } catch (const Error& error) {
        return QStringLiteral("This run of the updater is not recorded in the project's update log: %1")
            .arg(error.message());
    }
    // The image the device was handed, so that it can be compared later.
    const bool handedOver = outcome.kind != RunOutcome::Kind::NotStarted && WritesProject(entry);
    // Nothing is kept when the image was too large to hold in memory or could not be read.
    if (!handedOver || image.Bytes.isEmpty() || image.Sha256.isEmpty())
        return {};
    try {
        KeepSentImage(projectFolder, image.Bytes);
    } catch (const Error& error) {
        return QStringLiteral("The run of the updater is recorded, but no copy of the image sent is kept: %1")
            .arg(error.message());
    }
    // An empty result means both the log entry and any image copy were written.
    return {};
}

} // namespace

UpdateDialog::UpdateDialog(const Workspace* workspace, QWidget* parent)
    : FramedDialog(parent, {}, Placement::CentreOfScreen),
      workspace_(workspace),
      port_(new SerialPortWithHandlers(this)),
      runner_([](const QString& exePath, const QString& parameters, bool hidden) {
          return RunAndWait(exePath, parameters, hidden);
      }),
      portSource_(&UpdateDialog::ScanSerialPorts)
{
    setObjectName(QStringLiteral("FBootSer"));
    port_->setObjectName(QStringLiteral("Comm1"));
    setWindowTitle(QStringLiteral("Update Firmware from Serial (RS232)"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Every child geometry below is an absolute position worked out against this fixed 358 px
    // width.
    setFixedSize(358, 210);

    // Only the current page is shown, so the keyboard cannot reach Connect
    // while the options are up.
    pages_ = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);

    // Created without a parent; addWidget reparents it into pages_, which then owns it.
    portPage_ = new QWidget;
    MakeLabel(portPage_, "Label1", QStringLiteral("Follow these steps to update the VU73915 from RS232:"), 8, 6);
    MakeLabel(portPage_, "Label2", QStringLiteral("1 - Turn OFF the Device"), 16, 28);
    MakeLabel(portPage_, "Label3", QStringLiteral("2 - Connect the RS232 cable"), 16, 46);
    MakeLabel(portPage_, "Label4", QStringLiteral("3 - Select the  COM port and press the connect button"), 16, 64);

    portList_ = new QComboBox(portPage_);
    portList_->setObjectName(QStringLiteral("CB_Com"));
    portList_->setEditable(false);
    portList_->setGeometry(32, 86, 110, 24);

    refreshButton_ = new QToolButton(portPage_);
    refreshButton_->setObjectName(QStringLiteral("LbButton5"));
    refreshButton_->setToolTip(QStringLiteral("Update COM Port List"));
    refreshButton_->setGeometry(146, 86, 24, 24);

    connectButton_ = MakeButton(portPage_, "LbButton1", QStringLiteral("Connect"), QRect(176, 85, 90, 26));
    portStatus_ = MakeStatusLine(portPage_, "PortStatus", QRect(32, 113, 358 - 32 - 4, 18));
    MakeLabel(portPage_, "Label5", QStringLiteral("4 - Turn ON the Device"), 16, 134);
    MakeLabel(portPage_, "Label6", QStringLiteral("5 - Check the BOOT led. It must blink quickly"), 16, 152);
    portCancelButton_ = MakeButton(portPage_, "LbButton3", QStringLiteral("Cancel"), QRect(180, 178, 82, 26));
    nextButton_ = MakeButton(portPage_, "LbButton2", QStringLiteral("Next"), QRect(268, 178, 82, 26));
    pages_->addWidget(portPage_);

    optionsPage_ = new QFrame;
    optionsPage_->setObjectName(QStringLiteral("Panel1"));
    optionsPage_->setFrameShape(QFrame::StyledPanel);
    MakeLabel(optionsPage_, "Label7", QStringLiteral("Update Device Options"), 8, 8);
    firmware_ = MakeCheckBox(optionsPage_, "CB_Firm", QStringLiteral("Firmware"), 24, 32);
    readFirmware_ = MakeCheckBox(optionsPage_, "CB_RFirm", QStringLiteral("Read Firmware when finish"), 48, 54);
    project_ = MakeCheckBox(optionsPage_, "CB_Proj", QStringLiteral("Project"), 24, 80);
    readProject_ = MakeCheckBox(optionsPage_, "CB_RProj", QStringLiteral("Read Project when finish"), 48, 102);
    executeButton_ =
        MakeButton(optionsPage_, "LbButton4", QStringLiteral("Execute update firmware"), QRect(90, 132, 176, 30));
    backButton_ = MakeButton(optionsPage_, "BackButton", QStringLiteral("< &Back"), QRect(8, 132, 76, 30));
    backButton_->setToolTip(QStringLiteral("Back to the choice of the COM port"));
    optionsCancel_ = MakeButton(optionsPage_, "OptionsCancel", QStringLiteral("Cancel"), QRect(272, 132, 78, 30));
    updateStatus_ = MakeStatusLine(optionsPage_, "UpdateStatus", QRect(8, 168, 358 - 16, 36));
    pages_->addWidget(optionsPage_);

    elapsedTimer_ = new QTimer(this);
    elapsedTimer_->setInterval(kElapsedRefreshMs);
    connect(elapsedTimer_, &QTimer::timeout, this, &UpdateDialog::ShowElapsed);

    OnClicked(connectButton_, [this] { ConnectPort(); });
    OnClicked(nextButton_, [this] { GoToOptions(); });
    // Both Cancel buttons reject, and reject passes through done(), which closes the port.
    connect(portCancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(optionsCancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Each toggle recomputes both the caption and whether Execute is enabled.
    for (QCheckBox* box : {firmware_, readFirmware_, project_, readProject_})
        connect(box, &QCheckBox::toggled, this, &UpdateDialog::ShowExecuteCaption);
    OnClicked(executeButton_, [this] { RunUpdater(); });
    OnClicked(refreshButton_, [this] { FillPortList(); });
    OnClicked(backButton_, [this] { BackToPortPage(); });
}

// The icon comes from the icon theme, slow to look up: at the first showing.
void UpdateDialog::BuildContents()
{
    refreshButton_->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
}

UpdateDialog::~UpdateDialog() = default; // the port object closes its port itself

void UpdateDialog::SetRunner(UpdaterRunner runner)
{
    runner_ = std::move(runner);
}

void UpdateDialog::SetPortSource(SerialPortSource source)
{
    portSource_ = std::move(source);
}

QList<SerialPortEntry> UpdateDialog::ScanSerialPorts()
{
    QList<SerialPortEntry> entries;
#ifdef Q_OS_WIN
    // Probes COM1 to COM256 in turn; each one found is listed by its name, with the prefixed path
    // as the item's data.
    for (int number = 1; number <= 256; ++number) {
        if (platform::ProbeComPort(number)) {
            const QString name = QStringLiteral("COM%1").arg(number);
            entries.append({name, kDevicePrefix + name});
        }
    }
#else
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        entries.append({info.portName(), info.systemLocation()});
    // The system's order is replaced by PortNameLess; the stable sort keeps the scan order of
    // names that compare equal.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SerialPortEntry& a, const SerialPortEntry& b) { return PortNameLess(a.name, b.name); });
#endif
    return entries;
}

void UpdateDialog::SetWrittenImage(const QString& path, qint64 bytes)
{
    // A negative byte count means no image was written; FormShow and OptionsPageNote check for >=
    // 0.
    imagePath_ = path;
    imageBytes_ = bytes;
}

void UpdateDialog::FormShow()
{
    // Every showing starts on the port page and forgets any earlier Connect, so the port must be
    // tested again.
    ShowOptionsPage(false);
    portConnected_ = false;
    portStatus_->clear();
    portStatus_->setToolTip(QString());
    if (imageBytes_ >= 0) {
        portStatus_->setText(QStringLiteral("Wrote bank.bin: %1 bytes").arg(imageBytes_));
        portStatus_->setToolTip(QDir::toNativeSeparators(imagePath_));
    }
    updateStatus_->clear();
    updateStatus_->setToolTip(QString());
    ShowExecuteCaption();
    // Refills the list and selects its first port, if there is one.
    FillPortList();
}

void UpdateDialog::ShowExecuteCaption()
{
    // Firmware takes priority over Project, which takes priority over read-back. With only Project
    // and Read Firmware ticked, the caption reads "Execute update project".
    const bool anything =
        firmware_->isChecked() || readFirmware_->isChecked() || project_->isChecked() || readProject_->isChecked();
    if (firmware_->isChecked())
        executeButton_->setText(QStringLiteral("Execute update firmware"));
    else if (project_->isChecked())
        executeButton_->setText(QStringLiteral("Execute update project"));
    else if (anything)
        executeButton_->setText(QStringLiteral("Execute read back"));
    else
        executeButton_->setText(QStringLiteral("Execute"));
    // With no option ticked the updater has nothing to do.
    executeButton_->setEnabled(anything && !updating_);
    executeButton_->setToolTip(anything ? QString() : QStringLiteral("Tick at least one option"));
}

QString UpdateDialog::FirmwarePath() const
{
    const QStringList places = FirmwarePlaces(*workspace_, kFirmwareFileName);
    const QString first = FirstExistingFile(places);
    // A path that exists but is not a regular file, such as a folder, gives an empty result, and
    // an empty result counts as missing firmware.
    return QFileInfo(first).isFile() ? first : QString();
}

QString UpdateDialog::MissingFirmwareText() const
{
    QStringList native;
    for (const QString& place : FirmwarePlaces(*workspace_, kFirmwareFileName))
        native << QDir::toNativeSeparators(place);
    // Every place searched is listed, joined by " and at ".
    return QStringLiteral("The firmware file %1 is missing (looked for at %2): copy it there, or untick "
                          "\"Firmware\" to leave the device's firmware as it is.")
        .arg(kFirmwareFileName, native.join(QStringLiteral(" and at ")));
}

QString UpdateDialog::OptionsPageNote() const
{
    // The status line has room for two short lines; its tooltip names the places.
    if (firmware_->isChecked() && FirmwarePath().isEmpty())
        return QStringLiteral("No %1 in MASTER: copy it there, or untick \"Firmware\".").arg(kFirmwareFileName);
    if (imageBytes_ >= 0)
        return QStringLiteral("The updater takes bank.bin (%1 bytes, written just now) from %2.")
            .arg(QString::number(imageBytes_), QDir::toNativeSeparators(QFileInfo(imagePath_).path()));
    return {};
}

void UpdateDialog::ShowOptionsPage(bool show)
{
    // The cast is needed because the two branches have different pointer types, QFrame* and
    // QWidget*.
    pages_->setCurrentWidget(show ? static_cast<QWidget*>(optionsPage_) : portPage_);
}

void UpdateDialog::FillPortList()
{
    portList_->clear();
    // A null port source gives an empty list instead of a call through an empty function.
    for (const SerialPortEntry& entry : portSource_ ? portSource_() : QList<SerialPortEntry>())
        portList_->addItem(entry.name, entry.path);
    // With no ports, index -1 leaves currentData empty, and ConnectPort then passes an empty
    // device name to the port object.
    portList_->setCurrentIndex(portList_->count() > 0 ? 0 : -1);
}

void UpdateDialog::BackToPortPage()
{
    // Ignored during a run; Back is disabled then as well.
    if (updating_)
        return;
    // The port was handed to the updater: it is chosen and tested again.
    portConnected_ = false;
    portStatus_->clear();
    portStatus_->setToolTip(QString());
    updateStatus_->clear();
    updateStatus_->setToolTip(QString());
    ShowOptionsPage(false);
    connectButton_->setFocus();
}

void UpdateDialog::ConnectPort()
{
    portConnected_ = false;
    portStatus_->clear();
    portStatus_->setToolTip(QString());
    // SetDeviceName refuses a different name while the port is open, so any port still open from
    // an earlier test is closed first. Close does nothing on a closed port.
    port_->Close();
    try {
        port_->SetDeviceName(portList_->currentData().toString());
        port_->Open();
        // Raising DTR is part of the test; a failure at any of the three steps lands in the catch,
        // and portConnected_ stays false.
        port_->SetDTR(true);
        portConnected_ = true;
        portStatus_->setText(
            QStringLiteral("%1 open: turn on the device, then press Next").arg(portList_->currentText()));
    } catch (const ECommError&) {
        // A port that failed its test is not kept open.
        port_->Close();
        Messages::Error(QStringLiteral("Error!! Com Port cannot be open."));
    }
}

void UpdateDialog::GoToOptions()
{
    // Only a successful ConnectPort sets this; FormShow, BackToPortPage and the start of
    // ConnectPort clear it.
    if (!portConnected_) {
        // A port in the list is not yet a tested one.
        const QString selected = portList_->currentText();
        Messages::Error(selected.isEmpty()
                            ? QStringLiteral("Select one port.")
                            : QStringLiteral("Select one port. %1 is selected but not connected: press Connect "
                                             "first, then Next.")
                                  .arg(selected));
        return;
    }
    ShowOptionsPage(true);
    updateStatus_->setText(OptionsPageNote());
    // The tooltip names every place searched, which the short status line has no room for.
    updateStatus_->setToolTip(firmware_->isChecked() && FirmwarePath().isEmpty() ? MissingFirmwareText() : QString());
    // The updater opens the port itself.
    port_->Close();
}

QString UpdateDialog::UpdaterPath() const
{
    return FirstExistingFile(UpdaterPlaces(*workspace_, kUpdaterFileName));
}

QString UpdateDialog::UpdaterNotStartedText(const QString& reason) const
{
    const QStringList places = UpdaterPlaces(*workspace_, kUpdaterFileName);
    const bool found =
        std::any_of(places.begin(), places.end(), [](const QString& place) { return QFileInfo::exists(place); });
    // The updater exists somewhere but could not be started; the path shown is the first existing
    // place.
    if (found)
        return QStringLiteral("The updater %1 cannot be started: %2.")
            .arg(QDir::toNativeSeparators(UpdaterPath()), reason);
    const QString putItThere =
        QStringLiteral("\n\nCopy the updater %1 from the device's update files to %2, next to the Trellim "
                       "program, then press Execute again.")
            .arg(kUpdaterFileName, QDir::toNativeSeparators(workspace_->ExeFolder));
    // With fewer than two places, the path shown is UpdaterPath's result, followed by the copy
    // hint.
    if (places.size() < 2)
        return QStringLiteral("The updater %1 cannot be started: %2.")
                   .arg(QDir::toNativeSeparators(UpdaterPath()), reason)
               + putItThere;
    QStringList native;
    for (const QString& place : places)
        native << QDir::toNativeSeparators(place);
    // With several places, all of them are named, joined by " nor at ".
    return QStringLiteral("The updater %1 cannot be started: it is neither at %2.")
               .arg(kUpdaterFileName, native.join(QStringLiteral(" nor at ")))
           + putItThere;
}

QString UpdateDialog::UpdaterOptions() const
{
    // Always four tokens in a fixed order, with NO for each unticked box: Firmware plus Read
    // Project gives "FW NO NO PR".
    return QStringList{firmware_->isChecked() ? QStringLiteral("FW") : QStringLiteral("NO"),
                       readFirmware_->isChecked() ? QStringLiteral("FR") : QStringLiteral("NO"),
                       project_->isChecked() ? QStringLiteral("PW") : QStringLiteral("NO"),
                       readProject_->isChecked() ? QStringLiteral("PR") : QStringLiteral("NO")}
        .join(u' ');
}

QString UpdateDialog::UpdaterPort() const
{
    const QString path = portList_->currentData().toString();
    // A path that carries the device prefix yields the bare port name; any other path is returned
    // whole.
    return path.startsWith(kDevicePrefix) ? path.mid(kDevicePrefix.size()) : path;
}

QString UpdateDialog::UpdaterParameters() const
{
    const QChar quote = u'"';
    // The port path goes unquoted; the firmware path and the bin folder are quoted, and the folder
    // ends with a separator. With Firmware unticked and no firmware file found, the firmware
    // argument is an empty quoted string.
    QString parameters = portList_->currentData().toString() + u' ';
    parameters += UpdaterOptions() + u' ';
    parameters += quote + FirstExistingFile(FirmwarePlaces(*workspace_, kFirmwareFileName)) + quote + u' ';
    parameters += quote + ProjectPaths(workspace_->ProjectFolder).BinFolder + PathSeparator() + quote;
    return parameters;
}

void UpdateDialog::RunUpdater()
{
    // With no runner set, Execute does nothing.
    if (updating_ || !runner_)
        return; // one run of the updater at a time
    // Checked before any state changes, so this early return leaves the buttons as they were.
    if (firmware_->isChecked() && FirmwarePath().isEmpty()) {
        updateStatus_->setText(OptionsPageNote());
        updateStatus_->setToolTip(MissingFirmwareText());
        Messages::Error(MissingFirmwareText());
        return;
    }
    updating_ = true;
    updateStatus_->setToolTip(QString());
    updatePort_ = portList_->currentText();
    // Remembered before Execute is disabled, because disabling it drops its focus; RunEnd gives
    // the focus back.
    const bool hadFocus = executeButton_->hasFocus();
    executeButton_->setEnabled(false);
    backButton_->setEnabled(false);
    optionsCancel_->setEnabled(false);
    updateClock_.start();
    ShowElapsed();
    elapsedTimer_->start();

    // Execute is available again however the run ends.
    struct RunEnd {
        UpdateDialog* dialog;
        bool focus;
        ~RunEnd()
        {
            dialog->elapsedTimer_->stop();
            dialog->updating_ = false;
            dialog->ShowExecuteCaption();
            dialog->backButton_->setEnabled(true);
            dialog->optionsCancel_->setEnabled(true);
            if (focus)
                dialog->executeButton_->setFocus();
        }
    };
    // What the log records of this run, taken as the updater starts.
    const QString projectFolder = workspace_->ProjectFolder;
    UpdateLogEntry started;
    started.Time = QDateTime::currentDateTime();
    // Pins the time to the local UTC offset in force at the start of the run, so the log keeps
    // that offset.
    started.Time = started.Time.toOffsetFromUtc(started.Time.offsetFromUtc());
    started.Port = UpdaterPort();
    started.Options = UpdaterOptions();
    started.Version = QStringLiteral(TRELLIM_VERSION);
    // Read before the updater starts, so the hash, size and kept copy describe the bank.bin the
    // updater was handed, whatever happens to the file during the run.
    const HandedImage image = ReadHandedImage(ProjectPaths(projectFolder).Bank);
    RunOutcome outcome;
    {
        // The scope ends before the outcome is shown and logged, so the controls are re-enabled
        // first.
        const RunEnd end{this, hadFocus};
        outcome = runner_(UpdaterPath(), UpdaterParameters(), false);
    }
    ShowOutcome(outcome);
    const QString notRecorded = RecordRun(projectFolder, started, outcome, image);
    // When the updater did not start, any recording problem is appended to the error; otherwise
    // the recording problem alone is shown as a warning.
    if (outcome.kind == RunOutcome::Kind::NotStarted)
        Messages::Error(UpdaterNotStartedText(outcome.error)
                        + (notRecorded.isEmpty() ? QString() : QStringLiteral("\n\n") + notRecorded));
    else if (!notRecorded.isEmpty())
        Messages::Warning(notRecorded);
}

void UpdateDialog::ShowElapsed()
{
    // Uses the port name captured when the run began, not the list's current selection.
    updateStatus_->setText(QStringLiteral("Updater running on %1: %2 elapsed")
                               .arg(updatePort_, MinutesAndSeconds(updateClock_.elapsed())));
}

void UpdateDialog::ShowOutcome(const RunOutcome& outcome)
{
    // The texts parallel the log notes written by EntryOfRun for the same kinds of outcome.
    switch (outcome.kind) {
    case RunOutcome::Kind::NotStarted:
        updateStatus_->setText(QStringLiteral("The updater did not start."));
        return;
    case RunOutcome::Kind::Exited:
        updateStatus_->setText(QStringLiteral("The updater ended with exit code %1.").arg(outcome.code));
        return;
    case RunOutcome::Kind::Signalled:
        updateStatus_->setText(QStringLiteral("The updater was ended by signal %1.").arg(outcome.code));
        return;
    case RunOutcome::Kind::Ended:
        updateStatus_->setText(QStringLiteral("The updater has ended."));
        return;
    case RunOutcome::Kind::StillRunning:
        updateStatus_->setText(QStringLiteral("The updater was still running after %1 s and was left running.")
                                   .arg(QString::number(outcome.limitMs / 1000.0)));
        return;
    }
}

void UpdateDialog::FormClose()
{
    port_->Close();
}

void UpdateDialog::done(int result)
{
    // Accept and reject both end here, so the port is closed however the dialog is dismissed.
    FormClose();
    QDialog::done(result);
}

} // namespace trellim
