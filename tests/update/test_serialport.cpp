// The serial port object: its errors, its settings, and that a port it
// released is really released and silent.

#include "update/serialport.h"

#include "testterminal.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <memory>

using namespace trellim;
using trellim::test::OpenDescriptorsOn;
using trellim::test::PseudoTerminal;

namespace {

// Runs the call and returns the ECommError it throws (or fails the test).
template <typename Call>
std::optional<ECommError> CommErrorOf(Call call)
{
    // A call that throws nothing yields std::nullopt, so the callers' QVERIFY(error) fails.
    // Exceptions of other types pass straight through.
    try {
        call();
    } catch (const ECommError& error) {
        return error;
    }
    return std::nullopt;
}

// A closed port named after a fresh pseudo-terminal, with the character that
// raises OnRxFlag (none by default). The port is destroyed first.
struct PortOnTerminal {
    // Declared first, so the terminal exists before the port takes its path and is still there
    // when the port is destroyed.
    PseudoTerminal terminal;
    SerialPortWithHandlers comm;

    explicit PortOnTerminal(char eventChar = '\0')
    {
        // The constructor only names the device. Opening is left to each test.
        comm.SetDeviceName(terminal.Path());
        TCommEventChars chars;
        // Only EvtChar is set on a fresh TCommEventChars, which then replaces the port's event
        // characters.
        chars.EvtChar = eventChar;
        comm.SetEventChars(chars);
    }
};

} // namespace

class SerialPortTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Defaults_AreTheUpdateDialogsSettings();
    void Open_RefusedDevices_data();
    void Open_RefusedDevices();
    void Open_PseudoTerminal_OpensAndCloses();
    void Open_Twice_IsRefused();
    void DeviceName_ChangeWhileOpen();
    void SetDTR_WhenClosed();
    void SetDTR_OnPseudoTerminal_ReportsSystemCode();
    void LineSettings_QtCannotApply_AreRefused();
    void Destructor_ReleasesThePort();
    void Notifications_ReachHandlersUntilClose();
    void Notifications_HandlerClosingThePort_StopsTheRest();
};

void SerialPortTest::Defaults_AreTheUpdateDialogsSettings()
{
    SerialPortWithHandlers comm;

    QCOMPARE(comm.DeviceName(), QStringLiteral("Com2"));
    QCOMPARE(comm.BaudRate(), TBaudRate::br9600);
    QCOMPARE(BaudRateValue(comm.BaudRate()), 9600);
    QCOMPARE(BaudRateValue(TBaudRate::br3000000), 3000000);
    QCOMPARE(comm.Databits(), TDatabits::da8);
    QCOMPARE(comm.Parity(), TParity::paNone);
    QCOMPARE(comm.Stopbits(), TStopbits::sb10);
    QCOMPARE(comm.FlowControl(), TFlowControl::fcDefault);
    QCOMPARE(comm.Options(), TCommOptions());
    QCOMPARE(comm.ReadBufSize(), 4096);
    QCOMPARE(comm.WriteBufSize(), 2048);
    QCOMPARE(comm.MonitorEvents(), kAllCommEvents);
    const TCommEventChars& chars = comm.EventChars();
    const char actual[] = {chars.XonChar, chars.XoffChar, chars.ErrorChar, chars.EofChar, chars.EvtChar};
    // The explicit length of 5 makes the embedded zero bytes take part in the comparison. XON
    // (0x11) and XOFF (0x13) come first.
    QCOMPARE(QByteArray(actual, 5), QByteArray("\x11\x13\0\0\0", 5));
    QVERIFY(!comm.IsOpen());
}

void SerialPortTest::Open_RefusedDevices_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");

    // A file or a folder can be opened but is not a terminal, so the code is -1. A missing path or
    // an empty name gives ENOENT. Each message ends with a space.
    QTest::newRow("ordinary file") << "file"
                                   << "Invalid device handle, access denied (Error: -1) " << -1;
    QTest::newRow("folder") << "folder"
                            << "Invalid device handle, access denied (Error: -1) " << -1;
    QTest::newRow("missing device") << "missing"
                                    << "Error accessing specified device (Error: 2) " << ENOENT;
    QTest::newRow("empty name") << "empty"
                                << "Error accessing specified device (Error: 2) " << ENOENT;
}

void SerialPortTest::Open_RefusedDevices()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(int, code);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString name;
    if (kind == u"file") {
        // Opening the file for writing creates it, and it is closed when the block ends.
        name = dir.filePath(QStringLiteral("COM3"));
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (kind == u"folder") {
        name = dir.path();
    } else if (kind == u"missing") {
        name = dir.filePath(QStringLiteral("ttyMISSING"));
    }
    SerialPortWithHandlers comm;
    comm.SetDeviceName(name);

    const std::optional<ECommError> error = CommErrorOf([&] { comm.Open(); });

    QVERIFY(error);
    QCOMPARE(error->message(), text);
    QCOMPARE(error->code(), code);
    QVERIFY(!comm.IsOpen());
    // A refused open must not leave a descriptor on the device. The check is skipped for the empty
    // name.
    if (!name.isEmpty())
        QCOMPARE(OpenDescriptorsOn(name), 0);
}

void SerialPortTest::Open_PseudoTerminal_OpensAndCloses()
{
    PortOnTerminal port;
    PseudoTerminal& terminal = port.terminal;
    SerialPortWithHandlers& comm = port.comm;
    QVERIFY(terminal.IsValid());

    comm.Open();

    QVERIFY(comm.IsOpen());
    // Exactly one descriptor is held on the terminal while the port is open.
    QCOMPARE(OpenDescriptorsOn(terminal.Path()), 1);
    comm.Close();
    QVERIFY(!comm.IsOpen());
    QCOMPARE(OpenDescriptorsOn(terminal.Path()), 0);
    comm.Close(); // closing a closed port is harmless
    comm.Open();  // and the port can be opened again
    QVERIFY(comm.IsOpen());
}

void SerialPortTest::Open_Twice_IsRefused()
{
    PortOnTerminal port;
    PseudoTerminal& terminal = port.terminal;
    SerialPortWithHandlers& comm = port.comm;
    QVERIFY(terminal.IsValid());
    comm.Open();

    // The second Open throws but leaves the first opening intact, with still only one descriptor.
    const std::optional<ECommError> error = CommErrorOf([&] { comm.Open(); });

    QVERIFY(error);
    QCOMPARE(error->message(), QStringLiteral("Port already assigned (open) (Error: -1) "));
    QCOMPARE(error->code(), -1);
    QVERIFY(comm.IsOpen());
    QCOMPARE(OpenDescriptorsOn(terminal.Path()), 1);
}

void SerialPortTest::DeviceName_ChangeWhileOpen()
{
    PortOnTerminal port;
    PseudoTerminal& terminal = port.terminal;
    SerialPortWithHandlers& comm = port.comm;
    QVERIFY(terminal.IsValid());
    comm.Open();

    comm.SetDeviceName(terminal.Path()); // the same name never fails
    // A different name while the port is open is refused, and the old name is kept.
    const std::optional<ECommError> error = CommErrorOf([&] { comm.SetDeviceName(QStringLiteral("/dev/ttyS1")); });

    QVERIFY(error);
    QCOMPARE(error->message(), QStringLiteral("Port already assigned (open) (Error: -1) "));
    QCOMPARE(comm.DeviceName(), terminal.Path());
    comm.Close();
    // Once the port is closed, any name is accepted.
    comm.SetDeviceName(QStringLiteral("/dev/ttyS1"));
    QCOMPARE(comm.DeviceName(), QStringLiteral("/dev/ttyS1"));
}

void SerialPortTest::SetDTR_WhenClosed()
{
    SerialPortWithHandlers comm;

    // On a closed port the error carries -1, not a system code.
    const std::optional<ECommError> error = CommErrorOf([&] { comm.SetDTR(true); });

    QVERIFY(error);
    QCOMPARE(error->message(), QStringLiteral("Port not open, unable to complete operation (Error: -1) "));
    QCOMPARE(error->code(), -1);
}

void SerialPortTest::SetDTR_OnPseudoTerminal_ReportsSystemCode()
{
    // A pseudo-terminal has no modem lines: the system refuses DTR.
    PortOnTerminal port;
    PseudoTerminal& terminal = port.terminal;
    SerialPortWithHandlers& comm = port.comm;
    QVERIFY(terminal.IsValid());
    comm.Open();

    const std::optional<ECommError> error = CommErrorOf([&] { comm.SetDTR(true); });

    QVERIFY(error);
    // The code is the system's errno, and the message repeats it.
    QCOMPARE(error->code(), ENOTTY);
    QCOMPARE(error->message(), QStringLiteral("EscapeCommFunction failure (Error: %1) ").arg(ENOTTY));
}

void SerialPortTest::LineSettings_QtCannotApply_AreRefused()
{
    PortOnTerminal port;
    PseudoTerminal& terminal = port.terminal;
    SerialPortWithHandlers& comm = port.comm;
    QVERIFY(terminal.IsValid());
    // Four data bits cannot be applied, so Open fails with EINVAL.
    comm.SetDatabits(TDatabits::da4);

    std::optional<ECommError> error = CommErrorOf([&] { comm.Open(); });

    QVERIFY(error);
    QCOMPARE(error->message(), QStringLiteral("Error updating DataControlBlock (Error: %1) ").arg(EINVAL));
    QVERIFY(comm.IsOpen()); // left open until Close, which releases it
    comm.Close();
    QCOMPARE(OpenDescriptorsOn(terminal.Path()), 0);

    comm.SetDatabits(TDatabits::da8);
    comm.Open();
    // DTR flow control is refused on the open port. reason() gives the message without its code
    // suffix.
    error = CommErrorOf([&] { comm.SetFlowControl(TFlowControl::fcDTR); });
    QVERIFY(error);
    QCOMPARE(error->reason(), QStringLiteral("Error updating DataControlBlock"));
    // On the same open port these settings are then accepted without an exception.
    comm.SetFlowControl(TFlowControl::fcNone);
    comm.SetBaudRate(TBaudRate::br115200);
}

void SerialPortTest::Destructor_ReleasesThePort()
{
    PseudoTerminal terminal;
    QVERIFY(terminal.IsValid());
    // Held in a unique_ptr so the port can be destroyed at a chosen point while the terminal lives
    // on.
    auto comm = std::make_unique<SerialPortWithHandlers>();
    comm->SetDeviceName(terminal.Path());
    comm->Open();
    QCOMPARE(OpenDescriptorsOn(terminal.Path()), 1);

    // Destroys the port while it is still open, without calling Close.
    comm.reset();

    QCOMPARE(OpenDescriptorsOn(terminal.Path()), 0);
}

void SerialPortTest::Notifications_ReachHandlersUntilClose()
{
    // A newline is the character that raises OnRxFlag.
    PortOnTerminal port('\n');
    PseudoTerminal& terminal = port.terminal;
    SerialPortWithHandlers& comm = port.comm;
    QVERIFY(terminal.IsValid());
    qint64 received = 0;
    int flags = 0;
    // The count reaches 5 after "d\n", so it covers all bytes received so far, not only the latest
    // chunk.
    comm.OnRxChar = [&](qint64 count) { received = count; };
    comm.OnRxFlag = [&] { ++flags; };
    comm.Open();

    QVERIFY(terminal.Send("abc"));
    QTRY_COMPARE(received, 3);
    // No flag is raised until the event character arrives.
    QCOMPARE(flags, 0);
    QVERIFY(terminal.Send("d\n"));
    QTRY_COMPARE(received, 5);
    QCOMPARE(flags, 1);

    comm.Close();
    QVERIFY(terminal.Send("more\n"));
    // Leaves time for any late notification before checking that none came after Close.
    QTest::qWait(200);
    QCOMPARE(received, 5);
    QCOMPARE(flags, 1);
}

void SerialPortTest::Notifications_HandlerClosingThePort_StopsTheRest()
{
    PortOnTerminal port('x');
    PseudoTerminal& terminal = port.terminal;
    SerialPortWithHandlers& comm = port.comm;
    QVERIFY(terminal.IsValid());
    bool flagged = false;
    // Closes the port from inside the character notification.
    comm.OnRxChar = [&](qint64) { comm.Close(); };
    comm.OnRxFlag = [&] { flagged = true; };
    comm.Open();

    // "x" is both a received character and the event character, so both handlers are due. Closing
    // in OnRxChar must keep OnRxFlag from running.
    QVERIFY(terminal.Send("x"));
    QTRY_VERIFY(!comm.IsOpen());
    // A short wait lets any still-pending flag notification show up.
    QTest::qWait(50);

    QVERIFY(!flagged);
    // Closing from inside a handler still releases the descriptor.
    QCOMPARE(OpenDescriptorsOn(terminal.Path()), 0);
}

QTEST_GUILESS_MAIN(SerialPortTest)
#include "test_serialport.moc"
