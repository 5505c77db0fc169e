// The device update dialog driven offscreen through its handlers.

#include "update/updatedialog.h"

#include "common/messagerecorder.h"
#include "testterminal.h"
#include "workspace/folders.h"
#include "workspace/updatelog.h"
#include "workspace/workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cerrno>
#ifdef Q_OS_UNIX
#include <csignal>
#endif

using namespace trellim;
using trellim::test::OpenDescriptorsOn;
using trellim::test::PseudoTerminal;

namespace {

// Expected message texts for the port checks. kCannotOpen is the whole text a failed Connect
// reports, and kSelectOnePort is only the start of what Next reports, which may carry more after
// it. kRealPort is the one hardware device that the connect tests open, and only when
// RealPortUnavailable finds it usable.
const QString kCannotOpen = QStringLiteral("Error!! Com Port cannot be open.");
const QString kSelectOnePort = QStringLiteral("Select one port.");
const QString kRealPort = QStringLiteral("/dev/ttyS0");

// One record per call the dialog makes to an injected runner, so a test can compare the executable
// path, the parameter string and the hidden flag of each call in order.
struct RunnerCall {
    QString exePath;
    QString parameters;
    bool hidden;
};

// Puts MASTER and PROJECTS directly under exeFolder, which the expected paths in the parameter
// tests rely on. ProjectName keeps a leading separator, so ProjectFolder is a plain concatenation.
// For example, with "/" as the separator, "/t" and "P1" give "/t/PROJECTS" + "/P1".
Workspace MakeWorkspace(const QString& exeFolder, const QString& project)
{
    Workspace workspace;
    workspace.ExeFolder = exeFolder;
    workspace.MasterFolder = JoinPath(exeFolder, QStringLiteral("MASTER"));
    workspace.ProjectsFolder = JoinPath(exeFolder, QStringLiteral("PROJECTS"));
    workspace.ProjectName = PathSeparator() + project;
    workspace.ProjectFolder = workspace.ProjectsFolder + workspace.ProjectName;
    return workspace;
}

// Holds the workspace the dialog points at, so that it is built first and outlives the dialog.
struct HeldWorkspace {
    Workspace workspace;
};

// The update dialog on project P1 of /t, listing the ports the test gives.
class DialogOnP1 : private HeldWorkspace, public UpdateDialog {
public:
    // Passes &workspace to the dialog, which is safe because bases are built in declaration order.
    // HeldWorkspace is listed first, so its member already exists when UpdateDialog is
    // constructed.
    explicit DialogOnP1(SerialPortSource ports = {})
        : HeldWorkspace{MakeWorkspace(QStringLiteral("/t"), QStringLiteral("P1"))},
          UpdateDialog(&workspace)
    {
        // An empty source is not passed on, so SetPortSource is called only when the test supplies
        // one.
        if (ports)
            SetPortSource(std::move(ports));
    }
};

// Looks up one of the four option boxes (CB_Firm, CB_RFirm, CB_Proj, CB_RProj) by object name.
QCheckBox* Box(UpdateDialog& dialog, const char* name)
{
    return dialog.findChild<QCheckBox*>(QLatin1String(name));
}

// LbButton4 is the Execute button on the options page; the layout test expects its caption to
// start as "Execute update firmware".
QPushButton* ExecuteButton(UpdateDialog& dialog)
{
    return dialog.findChild<QPushButton*>(QStringLiteral("LbButton4"));
}

// The status label on the options page, where the tests read messages about the run and about a
// missing firmware file.
QString UpdateLine(UpdateDialog& dialog)
{
    return dialog.findChild<QLabel*>(QStringLiteral("UpdateStatus"))->text();
}

// Page 2 as Next shows it, without a serial port to test first.
void ShowOptionsPage(UpdateDialog& dialog)
{
    // Switches the stacked widget straight to Panel1 without going through GoToOptions. No port
    // has been connected or handed on, so the Execute tests can run with only a listed port.
    dialog.findChild<QStackedWidget*>()->setCurrentWidget(dialog.findChild<QFrame*>(QStringLiteral("Panel1")));
}

// A left click as the window system would queue it, near the left edge
// where a check box has its indicator.
void PostClick(QWidget* widget)
{
    // The events are posted, not sent, so they wait in the queue until some event loop processes
    // them. In the busy test that loop is the one running during the update.
    const QPointF local(8, widget->height() / 2);
    const QPointF global = widget->mapToGlobal(local);
    // The press reports the left button as held and the release reports no buttons held, matching
    // what a real release carries.
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

// A Space press and release, posted so that they are queued like real key input. Space activates a
// focused push button or toggles a focused check box.
void PostSpace(QWidget* widget)
{
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " "));
}

// A stand-in updater in the workspace's executable folder: it appends one
// line per start to starts.txt, then runs the body.
QString WriteUpdater(const Workspace& workspace, const QByteArray& body)
{
    // The first argument "$1" is the port path, as the parameter tests show, so each start adds
    // one line and LineCount(starts) counts the starts.
    const QString starts = JoinPath(workspace.ExeFolder, QStringLiteral("starts.txt"));
    QFile script(JoinPath(workspace.ExeFolder, kUpdaterFileName));
    if (!script.open(QIODevice::WriteOnly))
        return {};
    // The body is appended after the logging line, so it runs only once the start has been
    // recorded.
    script.write("#!/bin/sh\necho \"$1\" >> '" + starts.toUtf8() + "'\n" + body);
    script.close();
    // Owner read, write and execute; without the execute bit the start fails with EACCES, as the
    // cannot-start test shows.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return starts;
}

// The firmware file in the workspace's MASTER folder, as a device's update files bring it.
void WriteFirmware(const Workspace& workspace)
{
    // An empty file is enough, because the tests only need the firmware file to be present for a
    // run to go ahead.
    QDir().mkpath(workspace.MasterFolder);
    QFile firmware(JoinPath(workspace.MasterFolder, kFirmwareFileName));
    // qFatal stops the whole test program, since no later check means anything without this file.
    if (!firmware.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(firmware.fileName()));
}

// Counts newline bytes. An unreadable or missing file counts as 0, so a script that was never
// written and one that never started read the same.
int LineCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // For example, two starts that each append "/dev/ttyUSB0\n" give 2.
    return int(file.readAll().count('\n'));
}

// The one real serial device tests may use; empty with the reason when none.
QString RealPortUnavailable()
{
    // The device must exist, open, and accept DTR; the pseudo-terminal test shows that a device
    // can open and still refuse DTR, so both steps are probed before a test relies on them.
    if (!QFile::exists(kRealPort))
        return QStringLiteral("no serial device %1 on this machine").arg(kRealPort);
    SerialPortWithHandlers probe;
    probe.SetDeviceName(kRealPort);
    try {
        probe.Open();
        // Any ECommError from Open or SetDTR is turned into the skip reason, with the library's
        // message attached.
        probe.SetDTR(true);
    } catch (const ECommError& error) {
        return QStringLiteral("%1 cannot be opened here: %2").arg(kRealPort, error.message());
    }
    return {};
}

} // namespace

// Lets QTest::addColumn and QFETCH carry SerialPortEntry values in the data tables.
Q_DECLARE_METATYPE(trellim::SerialPortEntry)

class UpdateDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs each private slot as one test. A slot ending in _data fills a table, and the
    // slot of the same name without that suffix runs once per row of it.
    void Layout_TextsNamesAndSize_data();
    void Layout_TextsNamesAndSize();
    void FormShow_StartsOnPageOneWithAFreshPortList();
    void OptionBoxes_KeepTheirStatesAcrossShowings();
    void Execute_ParameterString_data();
    void Execute_ParameterString();
    void Execute_StartsTheUpdaterWithTheSplitArguments();
    void Execute_InputDuringTheRun_IsDroppedWhileTheBusyLineRuns();
    void Execute_UpdaterOutlivesTheLimit_SaysItWasLeftRunning();
    void Execute_UpdaterCannotStart_ShowsPathAndReason_data();
    void Execute_UpdaterCannotStart_ShowsPathAndReason();
    void Execute_UpdaterInNeitherPlace_NamesBoth();
    void Next_BeforeConnect_AsksForAPort();
    void Options_CaptionAndCancel_FollowTheBoxes();
    void Options_MissingFirmware_FlaggedAndNotStarted();
    void Options_WrittenImage_Named();
    void Back_ReturnsToThePortPage_PortChosenAgain();
    void Connect_Fails_data();
    void Connect_Fails();
    void Connect_PseudoTerminal_DtrRefused_LeavesNothingOpen();
    void Connect_RealDevice_OpensTakesDtrAndNextReleasesIt();
    void Connect_Twice_ClosesTheFirstPort();
    void Close_ReleasesTheTestedPort();
    void ScanSerialPorts_ListsNamesWithDevicePaths();
    void Execute_EachRunLogged_data();
    void Execute_EachRunLogged();
    void Execute_StandInUpdater_DoneFailedCancelledLoggedInOrder();
    void Execute_LogCannotBeWritten_SaysSoAfterTheRun();
};

// One row per named widget with the exact text it should show. The double blank in Label4 is part
// of the expected text.
void UpdateDialogTest::Layout_TextsNamesAndSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("Label1") << "Label1"
                            << "Follow these steps to update the VU73915 from RS232:";
    QTest::newRow("Label2") << "Label2"
                            << "1 - Turn OFF the Device";
    QTest::newRow("Label3") << "Label3"
                            << "2 - Connect the RS232 cable";
    QTest::newRow("Label4") << "Label4"
                            << "3 - Select the  COM port and press the connect button";
    QTest::newRow("Label5") << "Label5"
                            << "4 - Turn ON the Device";
    QTest::newRow("Label6") << "Label6"
                            << "5 - Check the BOOT led. It must blink quickly";
    QTest::newRow("Label7") << "Label7"
                            << "Update Device Options";
    QTest::newRow("LbButton1") << "LbButton1"
                               << "Connect";
    QTest::newRow("LbButton2") << "LbButton2"
                               << "Next";
    QTest::newRow("LbButton3") << "LbButton3"
                               << "Cancel";
    QTest::newRow("LbButton4") << "LbButton4"
                               << "Execute update firmware";
    QTest::newRow("BackButton") << "BackButton"
                                << "< &Back";
    QTest::newRow("CB_Firm") << "CB_Firm"
                             << "Firmware";
    QTest::newRow("CB_RFirm") << "CB_RFirm"
                              << "Read Firmware when finish";
    QTest::newRow("CB_Proj") << "CB_Proj"
                             << "Project";
    QTest::newRow("CB_RProj") << "CB_RProj"
                              << "Read Project when finish";
}

void UpdateDialogTest::Layout_TextsNamesAndSize()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    DialogOnP1 dialog;

    // A missing name gives null, which the QVERIFY on the next step reports for that row instead
    // of crashing.
    QWidget* widget = dialog.findChild<QWidget*>(name);

    QVERIFY(widget);
    QString shown;
    // Push buttons and check boxes are both QAbstractButton, so one branch covers every button
    // row. A widget of neither kind leaves shown empty, and that fails the comparison.
    if (auto* label = qobject_cast<QLabel*>(widget))
        shown = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        shown = button->text();
    QCOMPARE(shown, text);
    // Every check-box row also expects the box to start checked. The window checks after it are
    // repeated on each row.
    if (auto* box = qobject_cast<QCheckBox*>(widget))
        QVERIFY(box->isChecked());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Update Firmware from Serial (RS232)"));
    QCOMPARE(dialog.size(), QSize(358, 210));
    QCOMPARE(dialog.findChild<QToolButton*>(QStringLiteral("LbButton5"))->toolTip(),
             QStringLiteral("Update COM Port List"));
    QVERIFY(!dialog.findChild<QComboBox*>(QStringLiteral("CB_Com"))->isEditable());
}

// The port source captures ports by reference, so each reassignment changes what the next
// FillPortList or FormShow sees. The first entry is expected to become current, and an empty list
// leaves no current index (-1).
void UpdateDialogTest::FormShow_StartsOnPageOneWithAFreshPortList()
{
    DialogOnP1 dialog;
    QList<SerialPortEntry> ports = {{"ttyS0", "/dev/ttyS0"}, {"ttyUSB0", "/dev/ttyUSB0"}};
    dialog.SetPortSource([&] { return ports; });
    auto* list = dialog.findChild<QComboBox*>(QStringLiteral("CB_Com"));

    dialog.show();

    QVERIFY(dialog.findChild<QFrame*>(QStringLiteral("Panel1"))->isHidden());
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("Label4"))->isVisible());
    QVERIFY(!dialog.PortConnected());
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentText(), QStringLiteral("ttyS0"));

    // Refilling must replace the list, not append to it: two entries become one.
    ports = {{"ttyUSB1", "/dev/ttyUSB1"}};
    dialog.FillPortList();
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->currentText(), QStringLiteral("ttyUSB1"));

    // FormShow rescans the ports as well, so clearing the list here leaves the combo box empty.
    ports.clear();
    dialog.FormShow();
    QCOMPARE(list->count(), 0);
    QCOMPARE(list->currentIndex(), -1);
}

// Hiding and showing the dialog again must not reset the boxes: the one box cleared before reject
// stays cleared, and the other three stay checked.
void UpdateDialogTest::OptionBoxes_KeepTheirStatesAcrossShowings()
{
    DialogOnP1 dialog([] { return QList<SerialPortEntry>(); });
    dialog.show();
    Box(dialog, "CB_RFirm")->setChecked(false);
    dialog.reject();

    dialog.show();

    QVERIFY(Box(dialog, "CB_Firm")->isChecked());
    QVERIFY(!Box(dialog, "CB_RFirm")->isChecked());
    QVERIFY(Box(dialog, "CB_Proj")->isChecked());
    QVERIFY(Box(dialog, "CB_RProj")->isChecked());
}

// Each row gives the executable folder, the project, the chosen port, the four box states and the
// expected string, with %1 standing for the temporary root the test creates.
void UpdateDialogTest::Execute_ParameterString_data()
{
    QTest::addColumn<QString>("exeFolder");
    QTest::addColumn<QString>("project");
    QTest::addColumn<SerialPortEntry>("port");
    QTest::addColumn<QList<bool>>("boxes");
    QTest::addColumn<QString>("expected");

    const QList<bool> all = {true, true, true, true};
#ifdef Q_OS_WIN
    QTest::newRow("all checked, COM port and drive folders")
        << "T"
        << "P1" << SerialPortEntry{"COM3", "\\\\.\\COM3"} << all
        << "\\\\.\\COM3 FW FR PW PR \"%1\\T\\MASTER\\sim73915.sim\" \"%1\\T\\PROJECTS\\P1\\bin\\\"";
#endif
    // Folders in the platform's separator under the test's root (%1); the
    // port path as the list gives it.
    const auto expect = [](const QString& port, const char* tokens, QString master, QString bin) {
        // Converts '/' in the expected folders to the platform separator. Ports keep the path the
        // list gives.
        master.replace(u'/', PathSeparator());
        bin.replace(u'/', PathSeparator());
        return port + u' ' + QLatin1String(tokens) + u'"' + QStringLiteral("%1") + master + u'"' + u' ' + u'"'
               + QStringLiteral("%1") + bin + u'"';
    };
    // Converts to the platform separator and drops the leading one, so JoinPath(root, "T") later
    // lands under the root. For example, with "/" as the separator, "/opt/my tool" becomes "opt/my
    // tool".
    const auto native = [](QString path) { return path.replace(u'/', PathSeparator()).mid(1); };
    // Checked boxes give FW, FR, PW and PR in box order, and each unchecked box gives NO in its
    // place. So "read firmware alone" yields "NO FR NO NO", followed by the quoted firmware file
    // and the quoted bin folder with its trailing separator.
    QTest::newRow("all checked") << native("/T") << "P1" << SerialPortEntry{"ttyUSB0", "/dev/ttyUSB0"} << all
                                 << expect("/dev/ttyUSB0", "FW FR PW PR ", "/T/MASTER/sim73915.sim",
                                           "/T/PROJECTS/P1/bin/");
    QTest::newRow("all unchecked") << native("/T") << "P1" << SerialPortEntry{"ttyS12", "/dev/ttyS12"}
                                   << QList<bool>{false, false, false, false}
                                   << expect("/dev/ttyS12", "NO NO NO NO ", "/T/MASTER/sim73915.sim",
                                             "/T/PROJECTS/P1/bin/");
    QTest::newRow("read firmware alone") << native("/T") << "P1" << SerialPortEntry{"ttyS0", "/dev/ttyS0"}
                                         << QList<bool>{false, true, false, false}
                                         << expect("/dev/ttyS0", "NO FR NO NO ", "/T/MASTER/sim73915.sim",
                                                   "/T/PROJECTS/P1/bin/");
    QTest::newRow("project only") << native("/T") << "P1" << SerialPortEntry{"ttyS0", "/dev/ttyS0"}
                                  << QList<bool>{false, false, true, true}
                                  << expect("/dev/ttyS0", "NO NO PW PR ", "/T/MASTER/sim73915.sim",
                                            "/T/PROJECTS/P1/bin/");
    QTest::newRow("paths with blanks") << native("/opt/my tool") << "Plant 7"
                                       << SerialPortEntry{"ttyUSB0", "/dev/ttyUSB0"}
                                       << QList<bool>{true, false, true, false}
                                       << expect("/dev/ttyUSB0", "FW NO PW NO ", "/opt/my tool/MASTER/sim73915.sim",
                                                 "/opt/my tool/PROJECTS/Plant 7/bin/");
}

// The runner is replaced by a recorder that reports exit 0, so only the parameter string and
// executable path are checked, never a real start.
void UpdateDialogTest::Execute_ParameterString()
{
    QFETCH(QString, exeFolder);
    QFETCH(QString, project);
    QFETCH(SerialPortEntry, port);
    QFETCH(QList<bool>, boxes);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Native separators, because the expected strings from the data use the platform separator.
    const QString rootFolder = QDir::toNativeSeparators(root.path());
    expected = expected.arg(rootFolder);
    exeFolder = JoinPath(rootFolder, exeFolder);
    const Workspace workspace = MakeWorkspace(exeFolder, project);
    WriteFirmware(workspace);
    UpdateDialog dialog(&workspace);
    // "other" comes first in the list, so choosing index 1 shows that the string uses the current
    // selection and not simply the first port.
    dialog.SetPortSource([port] { return QList<SerialPortEntry>{{"other", "/dev/other"}, port}; });
    QList<RunnerCall> calls;
    dialog.SetRunner([&](const QString& exe, const QString& parameters, bool hidden) {
        calls.append({exe, parameters, hidden});
        return RunOutcome{RunOutcome::Kind::Exited, 0, 0, {}};
    });
    dialog.FormShow();
    dialog.findChild<QComboBox*>(QStringLiteral("CB_Com"))->setCurrentIndex(1);
    const char* names[] = {"CB_Firm", "CB_RFirm", "CB_Proj", "CB_RProj"};
    for (int i = 0; i < 4; ++i)
        Box(dialog, names[i])->setChecked(boxes.at(i));

    // Running twice must give the same parameters both times: the first run changes nothing that
    // the string depends on.
    dialog.RunUpdater();
    dialog.RunUpdater(); // Execute can be pressed again

    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls[0].parameters, expected);
    QCOMPARE(calls[0].exePath, JoinPath(exeFolder, kUpdaterFileName));
    QVERIFY(!calls[0].hidden);
    QCOMPARE(calls[1].parameters, expected);
}

// The real runner must hand over the quoted paths as single arguments even with blanks in them; a
// folder and a project name containing spaces exercise that.
void UpdateDialogTest::Execute_StartsTheUpdaterWithTheSplitArguments()
{
#ifndef Q_OS_UNIX
    QSKIP("the stand-in updater is a shell script");
#endif
    // QTemporaryDir replaces the trailing XXXXXX, and the blank in the template puts a space in
    // every path below it.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/trellim update XXXXXX"));
    QVERIFY(dir.isValid());
    const Workspace workspace = MakeWorkspace(dir.path(), QStringLiteral("My Project"));
    const QString record = dir.filePath(QStringLiteral("arguments.txt"));
    QFile script(JoinPath(workspace.ExeFolder, kUpdaterFileName));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Writes each argument the script receives on its own line, so the file shows exactly how the
    // parameter string was split.
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.toUtf8() + "'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    WriteFirmware(workspace);
    UpdateDialog dialog(&workspace); // the real runner
    dialog.SetPortSource([] { return QList<SerialPortEntry>{{"ttyUSB0", "/dev/ttyUSB0"}}; });
    dialog.FormShow();
    Box(dialog, "CB_Proj")->setChecked(false);

    dialog.RunUpdater();

    QFile written(record);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Clearing CB_Proj turns the third token into NO; the two paths arrive without their quotes.
    QCOMPARE(QString::fromUtf8(written.readAll()).split(u'\n', Qt::SkipEmptyParts),
             QStringList({"/dev/ttyUSB0", "FW", "FR", "NO", "PR", dir.path() + "/MASTER/sim73915.sim",
                          dir.path() + "/PROJECTS/My Project/bin/"}));
}

// The options run while the dialog keeps processing events. Input posted during the run must be
// dropped, while the status line keeps updating its elapsed time.
void UpdateDialogTest::Execute_InputDuringTheRun_IsDroppedWhileTheBusyLineRuns()
{
#ifndef Q_OS_UNIX
    QSKIP("the stand-in updater is a shell script");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Workspace workspace = MakeWorkspace(dir.path(), QStringLiteral("P1"));
    // The updater runs until the test lets it go (or gives up after 10 s).
    const QString release = dir.filePath(QStringLiteral("release"));
    // The script polls for the release file every 0.05 s for at most 200 rounds, about 10 s, and
    // then exits with code 7 either way.
    const QString starts =
        WriteUpdater(workspace, "i=0\nwhile [ ! -e '" + release.toUtf8()
                                    + "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\nexit 7\n");
    WriteFirmware(workspace);
    UpdateDialog dialog(&workspace);
    // The real runner, with a limit that ends the test soon should the wait block.
    dialog.SetRunner([](const QString& exe, const QString& parameters, bool hidden) {
        // 10000 ms matches the script's own 10 s loop.
        return RunAndWait(exe, parameters, hidden, 10000);
    });
    dialog.SetPortSource([] { return QList<SerialPortEntry>{{"ttyUSB0", "/dev/ttyUSB0"}}; });
    dialog.show();
    ShowOptionsPage(dialog);
    QPushButton* execute = ExecuteButton(dialog);
    QCheckBox* firmware = Box(dialog, "CB_Firm");
    // Collects any message boxes, so the test can require that a nonzero exit raises none.
    ScopedMessageRecorder recorder;
    // What the user sees and does during the run.
    QString busyLine;
    // Filled by the timers, which fire only while the run's event loop is going; values left at
    // their defaults show that the timers never fired.
    QString laterBusyLine;
    bool busyCursor = false;
    bool executeEnabled = true;
    // Fires about 0.2 s into the run. It records what the user would see, then queues a click and
    // a Space on Execute and a click on the Firmware box, all of which must be ignored.
    QTimer::singleShot(200, &dialog, [&] {
        busyLine = UpdateLine(dialog);
        // The override cursor is checked for null before its shape is read, since none may be set.
        busyCursor = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        executeEnabled = execute->isEnabled();
        PostClick(execute);
        PostSpace(execute);
        PostClick(firmware);
    });
    // Fires about 2.3 s in, so the elapsed count must have risen since the first look, for example
    // from 0:00 to 0:02.
    QTimer::singleShot(2300, &dialog, [&] {
        laterBusyLine = UpdateLine(dialog);
        // Queued just as the updater ends.
        PostClick(execute);
        // Creating the release file lets the script end, so the input queued here arrives just as
        // the run finishes and must still be dropped.
        PostClick(firmware);
        QFile flag(release);
        if (!flag.open(QIODevice::WriteOnly))
            qWarning("cannot let the stand-in updater go");
    });

    // Returns only when the run is over, since the two timers and the release happen inside this
    // call.
    execute->click();

    // One start, so neither the queued click nor the Space started a second run.
    QCOMPARE(LineCount(starts), 1);
    const QRegularExpression running(QStringLiteral("^Updater running on ttyUSB0: 0:(\\d\\d) elapsed$"));
    const QRegularExpressionMatch first = running.match(busyLine);
    const QRegularExpressionMatch later = running.match(laterBusyLine);
    QVERIFY2(first.hasMatch(), qPrintable(busyLine));
    QVERIFY2(later.hasMatch(), qPrintable(laterBusyLine));
    // Compares the seconds captured from the two readings of the status line.
    QVERIFY(later.captured(1).toInt() > first.captured(1).toInt()); // the line keeps counting
    QVERIFY(busyCursor);
    QVERIFY(!executeEnabled);
    QVERIFY(firmware->isChecked());
    // Flushes anything still queued; the start count must stay 1 and the box must stay checked.
    QCoreApplication::processEvents();
    QCOMPARE(LineCount(starts), 1); // nothing was left over to act now
    // A nonzero exit is reported only on the status line, and the dialog returns to idle: normal
    // cursor, Execute enabled, and Updating false.
    QCOMPARE(UpdateLine(dialog), QStringLiteral("The updater ended with exit code 7."));
    QVERIFY(recorder->entries.isEmpty());
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(execute->isEnabled());
    QVERIFY(!dialog.Updating());

    // The same synthetic input acts once the updater is done.
    PostClick(firmware);
    // The same posted events now take effect: the box clears and a second start is logged.
    PostClick(execute);
    QCoreApplication::processEvents();
    QVERIFY(!firmware->isChecked());
    QCOMPARE(LineCount(starts), 2);
}

// With a 0.3 s limit and a script that lives 5 s, the runner gives up waiting. The dialog must say
// the updater was left running and enable Execute again.
void UpdateDialogTest::Execute_UpdaterOutlivesTheLimit_SaysItWasLeftRunning()
{
#ifndef Q_OS_UNIX
    QSKIP("the stand-in updater is a shell script");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Workspace workspace = MakeWorkspace(dir.path(), QStringLiteral("P1"));
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    // The script stores its own pid and then uses exec, so the sleeping process keeps that pid and
    // can be found and killed afterwards.
    const QString starts = WriteUpdater(workspace, "echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 5\n");
    WriteFirmware(workspace);
    UpdateDialog dialog(&workspace);
    // The 300 ms limit appears in the status line as 0.3 s.
    dialog.SetRunner([](const QString& exe, const QString& parameters, bool hidden) {
        return RunAndWait(exe, parameters, hidden, 300);
    });
    dialog.SetPortSource([] { return QList<SerialPortEntry>{{"ttyUSB0", "/dev/ttyUSB0"}}; });
    dialog.show();
    ShowOptionsPage(dialog);

    ExecuteButton(dialog)->click();

    QCOMPARE(UpdateLine(dialog), QStringLiteral("The updater was still running after 0.3 s and was left running."));
    QVERIFY(ExecuteButton(dialog)->isEnabled());
    QCOMPARE(LineCount(starts), 1);
    QFile pid(pidFile);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    const qint64 updater = pid.readAll().trimmed().toLongLong();
    QVERIFY(updater > 0);
    // A /proc entry for the pid shows that the process was left alive and not ended by the dialog.
    QVERIFY(QFile::exists(QStringLiteral("/proc/%1").arg(updater)));
#ifdef Q_OS_UNIX
    ::kill(pid_t(updater), SIGKILL);
#endif
}

// A missing file gives ENOENT. A file that exists but was never made executable gives EACCES.
void UpdateDialogTest::Execute_UpdaterCannotStart_ShowsPathAndReason_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("reason");
    QTest::newRow("missing") << false << ENOENT;
    QTest::newRow("not executable") << true << EACCES;
}

void UpdateDialogTest::Execute_UpdaterCannotStart_ShowsPathAndReason()
{
#ifndef Q_OS_UNIX
    QSKIP("the reasons are POSIX error numbers");
#endif
    QFETCH(bool, present);
    QFETCH(int, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Workspace workspace = MakeWorkspace(dir.path(), QStringLiteral("P1"));
    const QString updater = JoinPath(workspace.ExeFolder, kUpdaterFileName);
    // Written without setPermissions, so the file lacks the execute bit.
    if (present) {
        QFile file(updater);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexit 0\n");
    }
    WriteFirmware(workspace);
    UpdateDialog dialog(&workspace);
    dialog.SetPortSource([] { return QList<SerialPortEntry>{{"ttyUSB0", "/dev/ttyUSB0"}}; });
    dialog.show();
    ShowOptionsPage(dialog);
    ScopedMessageRecorder recorder;

    ExecuteButton(dialog)->click();

    // A missing updater says where to put it.
    const QString whatToDo = present ? QString()
                                     : QStringLiteral("\n\nCopy the updater %1 from the device's update files to %2, "
                                                      "next to the Trellim program, then press Execute again.")
                                           .arg(kUpdaterFileName, QDir::toNativeSeparators(dir.path()));
    // The one message names the full path and the system text for the errno. Only the missing case
    // appends the advice naming the folder of the program.
    QCOMPARE(recorder->Texts(),
             QStringList{QStringLiteral("The updater %1 cannot be started: %2.").arg(updater, qt_error_string(reason))
                         + whatToDo});
    QCOMPARE(recorder->entries[0].kind, MessageKind::Error);
    QCOMPARE(UpdateLine(dialog), QStringLiteral("The updater did not start."));
    QVERIFY(ExecuteButton(dialog)->isEnabled());
}

// ExeFolder and WorkspaceFolder are separate temporary folders, and neither holds the updater, so
// the message must name both places.
void UpdateDialogTest::Execute_UpdaterInNeitherPlace_NamesBoth()
{
    QTemporaryDir exeFolder;
    QTemporaryDir workspaceFolder;
    Workspace workspace = MakeWorkspace(workspaceFolder.path(), QStringLiteral("P1"));
    // MakeWorkspace put MASTER under workspaceFolder; only ExeFolder is moved afterwards, so the
    // firmware is still found and the run fails solely on the updater.
    workspace.WorkspaceFolder = workspaceFolder.path();
    workspace.ExeFolder = exeFolder.path();
    WriteFirmware(workspace);
    UpdateDialog dialog(&workspace);
    dialog.SetPortSource([] { return QList<SerialPortEntry>{{"ttyUSB0", "/dev/ttyUSB0"}}; });
    dialog.show();
    ShowOptionsPage(dialog);
    ScopedMessageRecorder recorder;

    ExecuteButton(dialog)->click();

    // Both searched paths use native separators, and the advice names the executable folder, not
    // the workspace one.
    QCOMPARE(
        recorder->Texts(),
        QStringList{QStringLiteral("The updater %1 cannot be started: it is neither at %2 nor at %3.")
                        .arg(kUpdaterFileName, QDir::toNativeSeparators(JoinPath(exeFolder.path(), kUpdaterFileName)),
                             QDir::toNativeSeparators(JoinPath(workspaceFolder.path(), kUpdaterFileName)))
                    + QStringLiteral("\n\nCopy the updater %1 from the device's update files to %2, "
                                     "next to the Trellim program, then press Execute again.")
                          .arg(kUpdaterFileName, QDir::toNativeSeparators(exeFolder.path()))});
    QCOMPARE(UpdateLine(dialog), QStringLiteral("The updater did not start."));
}

// Back from the options page raises no message and shows page 0.
void UpdateDialogTest::Back_ReturnsToThePortPage_PortChosenAgain()
{
    QTemporaryDir folder;
    Workspace workspace = MakeWorkspace(folder.path(), QStringLiteral("P1"));
    UpdateDialog dialog(&workspace);
    dialog.SetPortSource([] { return QList<SerialPortEntry>{{"ttyUSB0", "/dev/ttyUSB0"}}; });
    dialog.show();
    ShowOptionsPage(dialog);
    auto* pages = dialog.findChild<QStackedWidget*>();
    ScopedMessageRecorder recorder;

    dialog.findChild<QPushButton*>(QStringLiteral("BackButton"))->click();

    // Compared by object name, which is the page that the Back click is expected to bring back.
    QCOMPARE(pages->currentWidget()->objectName(), pages->widget(0)->objectName());
    QVERIFY(recorder->Texts().isEmpty());
    // The port went to the updater: Next asks for one again.
    dialog.findChild<QPushButton*>(QStringLiteral("LbButton2"))->click();
    QCOMPARE(recorder->Texts().size(), 1);
    QVERIFY(recorder->Texts().first().startsWith(kSelectOnePort));
    QCOMPARE(pages->currentIndex(), 0);
}

void UpdateDialogTest::Next_BeforeConnect_AsksForAPort()
{
    // A port shown in the list is not yet a tested one: the message says to connect it.
    QList<SerialPortEntry> ports = {{"ttyS0", "/dev/ttyS0"}};
    DialogOnP1 dialog([&ports] { return ports; });
    dialog.show();
    ScopedMessageRecorder recorder;

    // The first Next, with ttyS0 listed but not connected, gives the long message. The second,
    // after the list is emptied, gives the bare kSelectOnePort text.
    dialog.findChild<QPushButton*>(QStringLiteral("LbButton2"))->click();
    ports.clear();
    dialog.FillPortList();
    dialog.findChild<QPushButton*>(QStringLiteral("LbButton2"))->click();

    QCOMPARE(recorder->Texts(),
             QStringList({kSelectOnePort + " ttyS0 is selected but not connected: press Connect first, then Next.",
                          kSelectOnePort}));
    QCOMPARE(recorder->entries[0].kind, MessageKind::Error);
    // Page 1 stays in place after both refusals.
    QVERIFY(dialog.findChild<QFrame*>(QStringLiteral("Panel1"))->isHidden());
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("Label1"))->isVisible());
}

// The caption follows the first checked box in the order Firmware, Project, read back. With no box
// checked the button reads "Execute" and is disabled. The last row checks that it is enabled again
// afterwards.
void UpdateDialogTest::Options_CaptionAndCancel_FollowTheBoxes()
{
    DialogOnP1 dialog([] { return QList<SerialPortEntry>{{"ttyS0", "/dev/ttyS0"}}; });
    dialog.show();
    ShowOptionsPage(dialog);
    QPushButton* execute = ExecuteButton(dialog);
    struct Case {
        QList<bool> boxes; // Firmware, Read Firmware, Project, Read Project
        QString caption;
        bool enabled;
    };
    // For example, {false, true, true, true} has Project as the first checked writing box, so the
    // caption is "Execute update project".
    const Case cases[] = {
        {{true, true, true, true}, "Execute update firmware", true},
        {{false, true, true, true}, "Execute update project", true},
        {{false, true, false, false}, "Execute read back", true},
        {{false, false, false, false}, "Execute", false},
        {{true, false, false, false}, "Execute update firmware", true},
    };
    for (const Case& c : cases) {
        const char* names[] = {"CB_Firm", "CB_RFirm", "CB_Proj", "CB_RProj"};
        for (int i = 0; i < 4; ++i)
            Box(dialog, names[i])->setChecked(c.boxes.at(i));
        QCOMPARE(execute->text(), c.caption);
        QCOMPARE(execute->isEnabled(), c.enabled);
    }
    // The boxes stay independent: reading the firmware back needs no writing of it.
    QVERIFY(Box(dialog, "CB_RFirm")->isEnabled());

    // A separate Cancel on the options page; it must be visible, must not overlap Execute, and
    // must reject the dialog.
    auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("OptionsCancel"));
    QVERIFY(cancel && cancel->isVisible());
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QVERIFY(!cancel->geometry().intersects(execute->geometry()));
    cancel->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
}

// No WriteFirmware here, so the first Execute must stop before the runner. It raises one error,
// puts a short line on the status label, and shows the full message as that label's tooltip.
void UpdateDialogTest::Options_MissingFirmware_FlaggedAndNotStarted()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Workspace workspace = MakeWorkspace(dir.path(), QStringLiteral("P1"));
    UpdateDialog dialog(&workspace);
    dialog.SetPortSource([] { return QList<SerialPortEntry>{{"ttyUSB0", "/dev/ttyUSB0"}}; });
    QList<QString> runs;
    dialog.SetRunner([&](const QString&, const QString& parameters, bool) {
        runs << parameters;
        return RunOutcome{RunOutcome::Kind::Exited, 0, 0, {}};
    });
    dialog.show();
    ShowOptionsPage(dialog);
    ScopedMessageRecorder recorder;

    // The runner recorder stays empty after this click, so nothing was started.
    ExecuteButton(dialog)->click();

    const QString missing = QStringLiteral("The firmware file sim73915.sim is missing (looked for at %1): copy it "
                                           "there, or untick \"Firmware\" to leave the device's firmware as it is.")
                                .arg(QDir::toNativeSeparators(JoinPath(workspace.MasterFolder, kFirmwareFileName)));
    QCOMPARE(recorder->Texts(), QStringList{missing});
    QCOMPARE(recorder->entries[0].kind, MessageKind::Error);
    QCOMPARE(UpdateLine(dialog), QStringLiteral("No sim73915.sim in MASTER: copy it there, or untick \"Firmware\"."));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("UpdateStatus"))->toolTip(), missing);
    QVERIFY(runs.isEmpty());

    // Without "Firmware" the updater needs no firmware file.
    Box(dialog, "CB_Firm")->setChecked(false);
    ExecuteButton(dialog)->click();
    QCOMPARE(runs.size(), 1);
    QVERIFY2(runs[0].contains(" NO FR PW PR "), qPrintable(runs[0]));

    // With the file written and Firmware checked again, the run goes ahead without a second
    // message; the total stays 1.
    Box(dialog, "CB_Firm")->setChecked(true);
    WriteFirmware(workspace);
    ExecuteButton(dialog)->click();
    QCOMPARE(runs.size(), 2);
    QCOMPARE(recorder->Texts().size(), 1);
}

// SetWrittenImage before show puts the file name and byte count on the port status line, with the
// full native path in the tooltip; the count is shown as given.
void UpdateDialogTest::Options_WrittenImage_Named()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Workspace workspace = MakeWorkspace(dir.path(), QStringLiteral("P1"));
    WriteFirmware(workspace);
    UpdateDialog dialog(&workspace);
    dialog.SetPortSource([] { return QList<SerialPortEntry>{{"ttyUSB0", "/dev/ttyUSB0"}}; });
    const QString bank = JoinPath(workspace.ProjectFolder, QStringLiteral("bin/bank.bin"));

    dialog.SetWrittenImage(bank, 307);
    dialog.show();

    auto* portLine = dialog.findChild<QLabel*>(QStringLiteral("PortStatus"));
    QCOMPARE(portLine->text(), QStringLiteral("Wrote bank.bin: 307 bytes"));
    QCOMPARE(portLine->toolTip(), QDir::toNativeSeparators(bank));
}

// A path with no device, a regular file, and an empty list; each must fail Connect.
void UpdateDialogTest::Connect_Fails_data()
{
    QTest::addColumn<QList<SerialPortEntry>>("ports");
    QTest::newRow("missing device") << QList<SerialPortEntry>{{"ttyGONE", "/dev/ttyGONE_trellim"}};
    QTest::newRow("ordinary file") << QList<SerialPortEntry>{{"passwd", "/etc/passwd"}};
    QTest::newRow("no port listed") << QList<SerialPortEntry>{};
}

// Each row expects the open failure followed by Next's refusal, an empty port status line, and no
// open port. With no port listed, Connect still reports kCannotOpen.
void UpdateDialogTest::Connect_Fails()
{
    QFETCH(QList<SerialPortEntry>, ports);
    DialogOnP1 dialog([ports] { return ports; });
    dialog.show();
    ScopedMessageRecorder recorder;

    dialog.ConnectPort();
    dialog.GoToOptions();

    QCOMPARE(recorder->Texts().size(), 2);
    QCOMPARE(recorder->Texts().at(0), kCannotOpen);
    QVERIFY(recorder->Texts().at(1).startsWith(kSelectOnePort));
    QCOMPARE(recorder->entries[0].kind, MessageKind::Error);
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("PortStatus"))->text().isEmpty());
    QVERIFY(!dialog.PortConnected());
    QVERIFY(!dialog.Port().IsOpen());
}

// A pseudo-terminal opens but refuses DTR. Connect must report failure and leave no descriptor
// open on it, which OpenDescriptorsOn counts.
void UpdateDialogTest::Connect_PseudoTerminal_DtrRefused_LeavesNothingOpen()
{
    PseudoTerminal terminal;
    if (!terminal.IsValid())
        QSKIP("no pseudo-terminal on this system");
    DialogOnP1 dialog([&] { return QList<SerialPortEntry>{{"pts", terminal.Path()}}; });
    dialog.show();
    ScopedMessageRecorder recorder;

    dialog.ConnectPort();

    // The terminal opens, but it has no DTR line to raise.
    QCOMPARE(recorder->Texts(), QStringList{kCannotOpen});
    QVERIFY(!dialog.PortConnected());
    QVERIFY(!dialog.Port().IsOpen());
    QCOMPARE(OpenDescriptorsOn(terminal.Path()), 0);
}

// Runs only with a usable kRealPort. Connect holds exactly one descriptor on it; GoToOptions must
// release it and show Panel1 at the origin with the page 1 widgets hidden.
void UpdateDialogTest::Connect_RealDevice_OpensTakesDtrAndNextReleasesIt()
{
    if (const QString reason = RealPortUnavailable(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    DialogOnP1 dialog([] { return QList<SerialPortEntry>{{"ttyS0", kRealPort}}; });
    QStringList parameters;
    dialog.SetRunner([&](const QString&, const QString& p, bool) {
        parameters.append(p);
        return RunOutcome{RunOutcome::Kind::Exited, 0, 0, {}};
    });
    dialog.show();
    ScopedMessageRecorder recorder;

    dialog.ConnectPort();

    QVERIFY(recorder->entries.isEmpty());
    QVERIFY(dialog.PortConnected());
    QVERIFY(dialog.Port().IsOpen());
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("PortStatus"))->text(),
             QStringLiteral("ttyS0 open: turn on the device, then press Next"));
    // One descriptor means the dialog opened the port once and keeps it open until Next.
    QCOMPARE(OpenDescriptorsOn(kRealPort), 1);

    dialog.GoToOptions();

    QVERIFY(recorder->entries.isEmpty());
    QVERIFY(dialog.findChild<QFrame*>(QStringLiteral("Panel1"))->isVisible());
    QCOMPARE(dialog.findChild<QFrame*>(QStringLiteral("Panel1"))->pos(), QPoint(0, 0));
    QVERIFY(!dialog.findChild<QLabel*>(QStringLiteral("Label1"))->isVisible());
    QVERIFY(!dialog.findChild<QToolButton*>(QStringLiteral("LbButton5"))->isVisible());
    QVERIFY(!dialog.Port().IsOpen());
    QCOMPARE(OpenDescriptorsOn(kRealPort), 0);
    // /t/MASTER holds no firmware: the options say so on arrival.
    QVERIFY2(UpdateLine(dialog).startsWith(QStringLiteral("No sim73915.sim in MASTER")),
             qPrintable(UpdateLine(dialog)));

    // /t/MASTER holds no firmware file, so Firmware is cleared to let the run go ahead; the string
    // then starts with the port path and "NO FR PW PR".
    Box(dialog, "CB_Firm")->setChecked(false);
    dialog.RunUpdater();
    QCOMPARE(parameters.size(), 1);
    QVERIFY(parameters[0].startsWith(QStringLiteral("/dev/ttyS0 NO FR PW PR \"")));
}

// Connecting the same port again must not fail as already open, and must still leave exactly one
// descriptor. A later failed connect on another port must close the first and clear the status
// line.
void UpdateDialogTest::Connect_Twice_ClosesTheFirstPort()
{
    if (const QString reason = RealPortUnavailable(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    DialogOnP1 dialog([] { return QList<SerialPortEntry>{{"ttyS0", kRealPort}, {"ttyGONE", "/dev/ttyGONE_trellim"}}; });
    dialog.show();
    auto* list = dialog.findChild<QComboBox*>(QStringLiteral("CB_Com"));
    ScopedMessageRecorder recorder;

    dialog.ConnectPort();
    dialog.ConnectPort();

    QVERIFY(recorder->entries.isEmpty()); // not "already open": the first port was closed
    QVERIFY(dialog.PortConnected());
    QCOMPARE(OpenDescriptorsOn(kRealPort), 1);

    // Index 1 is the missing device, so this Connect fails.
    list->setCurrentIndex(1);
    dialog.ConnectPort();

    QCOMPARE(recorder->Texts(), QStringList{kCannotOpen});
    QVERIFY(!dialog.PortConnected());
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("PortStatus"))->text().isEmpty());
    QCOMPARE(OpenDescriptorsOn(kRealPort), 0);
}

// Cancel on page 1 must reject the dialog and close the connected port.
void UpdateDialogTest::Close_ReleasesTheTestedPort()
{
    if (const QString reason = RealPortUnavailable(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    DialogOnP1 dialog([] { return QList<SerialPortEntry>{{"ttyS0", kRealPort}}; });
    dialog.show();
    dialog.ConnectPort();
    QVERIFY(dialog.PortConnected());

    dialog.findChild<QPushButton*>(QStringLiteral("LbButton3"))->click(); // Cancel

    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.Port().IsOpen());
    QCOMPARE(OpenDescriptorsOn(kRealPort), 0);
}

// Checks only the entries found; an empty scan passes. Each path must end with its name and be
// absolute on Unix, or in \\.\COM form on Windows.
void UpdateDialogTest::ScanSerialPorts_ListsNamesWithDevicePaths()
{
    const QList<SerialPortEntry> ports = UpdateDialog::ScanSerialPorts();

    for (const SerialPortEntry& port : ports) {
        QVERIFY2(port.path.endsWith(port.name), qPrintable(port.path));
#ifdef Q_OS_WIN
        QVERIFY2(port.path.startsWith(QStringLiteral("\\\\.\\COM")), qPrintable(port.path));
#else
        QVERIFY2(port.path.startsWith(u'/'), qPrintable(port.path));
#endif
    }
}

// Lets RunOutcome values be placed in the data table below.
Q_DECLARE_METATYPE(trellim::RunOutcome)

void UpdateDialogTest::Execute_EachRunLogged_data()
{
    // Per row: the runner's reported outcome, whether Project is checked, the expected log outcome
    // and exit code, the note, and whether the image copy is kept.
    QTest::addColumn<RunOutcome>("outcome");
    QTest::addColumn<bool>("project");
    QTest::addColumn<QString>("expectedOutcome");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("kept");
    using Kind = RunOutcome::Kind;
    // A clean exit keeps the image only when Project was checked; the second row shows the image
    // is not kept without it.
    QTest::newRow("exit 0") << RunOutcome{Kind::Exited, 0, 0, {}} << true << kUpdateDone << 0 << QString() << true;
    QTest::newRow("exit 0, project not written")
        << RunOutcome{Kind::Exited, 0, 0, {}} << false << kUpdateDone << 0 << QString() << false;
    QTest::newRow("exit 3") << RunOutcome{Kind::Exited, 3, 0, {}} << true << kUpdateFailed << 3 << QString() << true;
    // Only this row also raises a message box. The exit code is logged as -1 and the note carries
    // the reason.
    QTest::newRow("not started") << RunOutcome{Kind::NotStarted, 0, 0, QStringLiteral("Permission denied")} << true
                                 << kUpdateFailed << -1
                                 << QStringLiteral("The updater did not start: Permission denied") << false;
    // The 150000 in the third field appears in the note as 150 s.
    QTest::newRow("still running") << RunOutcome{Kind::StillRunning, 0, 150000, {}} << true << kUpdateFailed << -1
                                   << QStringLiteral("The updater was still running after 150 s and was left "
                                                     "running; how it ended is not known.")
                                   << true;
    QTest::newRow("ended somehow") << RunOutcome{Kind::Ended, 0, 0, {}} << true << kUpdateFailed << -1
                                   << QStringLiteral("The updater has ended; how is not known.") << true;
#ifdef Q_OS_UNIX
    // SIGTERM is logged as cancelled and SIGSEGV as failed; both note the signal number.
    QTest::newRow("terminated") << RunOutcome{Kind::Signalled, SIGTERM, 0, {}} << true << kUpdateCancelled << -1
                                << QStringLiteral("The updater was ended by signal %1.").arg(SIGTERM) << true;
    QTest::newRow("crashed") << RunOutcome{Kind::Signalled, SIGSEGV, 0, {}} << true << kUpdateFailed << -1
                             << QStringLiteral("The updater was ended by signal %1.").arg(SIGSEGV) << true;
#endif
}

// Whatever the runner reports, one entry with the port, the options and the
// image handed over; the image is kept when the updater had it written.
void UpdateDialogTest::Execute_EachRunLogged()
{
    // bank.bin holds known bytes, so the log's hash and size can be checked against them whether
    // or not Project was checked.
    QFETCH(RunOutcome, outcome);
    QFETCH(bool, project);
    QFETCH(QString, expectedOutcome);
    QFETCH(int, exitCode);
    QFETCH(QString, note);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Workspace workspace = MakeWorkspace(dir.path(), QStringLiteral("P1"));
    WriteFirmware(workspace);
    QVERIFY(QDir().mkpath(JoinPath(workspace.ProjectFolder, QStringLiteral("bin"))));
    const QByteArray image("the image handed over");
    QFile bank(JoinPath(workspace.ProjectFolder, QStringLiteral("bin/bank.bin")));
    QVERIFY(bank.open(QIODevice::WriteOnly) && bank.write(image) == image.size());
    bank.close();
    UpdateDialog dialog(&workspace);
    dialog.SetPortSource([] { return QList<SerialPortEntry>{{"ttyUSB0", "/dev/ttyUSB0"}}; });
    // The runner returns the row's outcome without starting anything.
    dialog.SetRunner([&](const QString&, const QString&, bool) { return outcome; });
    dialog.FormShow();
    Box(dialog, "CB_RFirm")->setChecked(false);
    Box(dialog, "CB_Proj")->setChecked(project);
    ScopedMessageRecorder recorder;
    // Set one second back so that a log time kept to whole seconds still passes the lower bound.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    dialog.RunUpdater();

    const QList<UpdateLogEntry> entries = ReadUpdateLog(workspace.ProjectFolder);
    QCOMPARE(entries.size(), 1);
    const UpdateLogEntry& entry = entries.first();
    QVERIFY(entry.Time >= before && entry.Time <= QDateTime::currentDateTime());
    // The entry must carry the local time's UTC offset.
    QCOMPARE(entry.Time.offsetFromUtc(), QDateTime::currentDateTime().offsetFromUtc());
    QCOMPARE(entry.Port, QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(entry.Options, project ? QStringLiteral("FW NO PW PR") : QStringLiteral("FW NO NO PR"));
    QCOMPARE(entry.Sha256, Sha256Hex(image));
    QCOMPARE(entry.Size, image.size());
    QCOMPARE(entry.ExitCode, exitCode);
    QCOMPARE(entry.Outcome, expectedOutcome);
    QCOMPARE(entry.Note, note);
    QVERIFY(!entry.Version.isEmpty());
    // SentImagePath is looked up by the logged hash; the copy exists only on rows that keep it.
    QCOMPARE(QFile::exists(SentImagePath(workspace.ProjectFolder, entry.Sha256)), kept);
    // The not-started box is the one message; a logged run adds none.
    QCOMPARE(recorder->entries.size(), outcome.kind == RunOutcome::Kind::NotStarted ? 1 : 0);
}

// The real runner with a stand-in updater: a run that succeeds, one that
// fails and one stopped from outside leave three lines, oldest first, each
// with the image it was handed.
void UpdateDialogTest::Execute_StandInUpdater_DoneFailedCancelledLoggedInOrder()
{
#ifndef Q_OS_UNIX
    // The real runner with a script whose ending is read from a file, so three runs in one dialog
    // give done, failed and cancelled entries.
    QSKIP("the stand-in updater is a shell script");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Workspace workspace = MakeWorkspace(dir.path(), QStringLiteral("P1"));
    // Written before each run: "0" and "5" become exit codes, while "stop" makes the script send
    // itself SIGTERM, so its sleep is normally never reached.
    const QString how = dir.filePath(QStringLiteral("how"));
    // Ends as the file "how" says: an exit code, or "stop" to be terminated.
    WriteUpdater(workspace, "h=$(cat '" + how.toUtf8()
                                + "')\nif [ \"$h\" = stop ]; then kill -TERM $$; sleep 5; fi\n"
                                  "exit $h\n");
    WriteFirmware(workspace);
    const QString bankPath = JoinPath(workspace.ProjectFolder, QStringLiteral("bin/bank.bin"));
    QVERIFY(QDir().mkpath(QFileInfo(bankPath).path()));
    UpdateDialog dialog(&workspace);
    dialog.SetRunner([](const QString& exe, const QString& parameters, bool hidden) {
        return RunAndWait(exe, parameters, hidden, 10000);
    });
    dialog.SetPortSource([] { return QList<SerialPortEntry>{{"ttyUSB0", "/dev/ttyUSB0"}}; });
    dialog.FormShow();
    ScopedMessageRecorder recorder;
    // Rewrites both the ending file and bank.bin before each run, so each log entry must carry the
    // hash of the image present at that run.
    const auto run = [&](const QByteArray& ending, const QByteArray& image) {
        QFile endingFile(how);
        QFile bank(bankPath);
        if (!endingFile.open(QIODevice::WriteOnly) || endingFile.write(ending) != ending.size()
            || !bank.open(QIODevice::WriteOnly) || bank.write(image) != image.size())
            qFatal("cannot prepare the run");
        endingFile.close();
        bank.close();
        dialog.RunUpdater();
    };

    // The runs go in order, and the log must list them oldest first with times that never
    // decrease.
    run("0", "first image");
    run("5", "second image");
    run("stop", "third image");

    const QList<UpdateLogEntry> entries = ReadUpdateLog(workspace.ProjectFolder);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0].Outcome, kUpdateDone);
    QCOMPARE(entries[0].ExitCode, 0);
    QCOMPARE(entries[0].Sha256, Sha256Hex("first image"));
    QCOMPARE(entries[1].Outcome, kUpdateFailed);
    QCOMPARE(entries[1].ExitCode, 5);
    QCOMPARE(entries[1].Sha256, Sha256Hex("second image"));
    QCOMPARE(entries[2].Outcome, kUpdateCancelled);
    QCOMPARE(entries[2].Sha256, Sha256Hex("third image"));
    QVERIFY(entries[0].Time <= entries[1].Time && entries[1].Time <= entries[2].Time);
    // Only the run that ended done counts as the last sent update, even though all three images
    // are kept.
    QCOMPARE(LastSentUpdate(workspace.ProjectFolder)->Sha256, Sha256Hex("first image"));
    for (const char* image : {"first image", "second image", "third image"})
        QVERIFY(QFile::exists(SentImagePath(workspace.ProjectFolder, Sha256Hex(image))));
    QVERIFY(recorder->entries.isEmpty());
}

// A folder sits where the log file would be. The run must still happen and report its exit on the
// status line, followed by a single warning saying the run was not logged.
void UpdateDialogTest::Execute_LogCannotBeWritten_SaysSoAfterTheRun()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Workspace workspace = MakeWorkspace(dir.path(), QStringLiteral("P1"));
    WriteFirmware(workspace);
    // A folder where the log would be.
    QVERIFY(QDir().mkpath(JoinPath(workspace.ProjectFolder, QStringLiteral("bin/updates.log"))));
    UpdateDialog dialog(&workspace);
    dialog.SetPortSource([] { return QList<SerialPortEntry>{{"ttyUSB0", "/dev/ttyUSB0"}}; });
    int runs = 0;
    dialog.SetRunner([&](const QString&, const QString&, bool) {
        ++runs;
        return RunOutcome{RunOutcome::Kind::Exited, 0, 0, {}};
    });
    dialog.FormShow();
    ScopedMessageRecorder recorder;

    dialog.RunUpdater();

    QCOMPARE(runs, 1);
    // The normal status line is kept; the log failure is reported only through the warning.
    QCOMPARE(UpdateLine(dialog), QStringLiteral("The updater ended with exit code 0."));
    QCOMPARE(recorder->entries.size(), 1);
    QCOMPARE(recorder->entries[0].kind, MessageKind::Warning);
    QVERIFY2(recorder->entries[0].text.startsWith(
                 QStringLiteral("This run of the updater is not recorded in the project's update log: ")),
             qPrintable(recorder->entries[0].text));
}

// Creates the application object and runs every test slot. The generated moc file is included
// after it because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(UpdateDialogTest)
#include "test_updatedialog.moc"
