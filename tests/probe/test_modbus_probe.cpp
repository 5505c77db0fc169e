// The probe engine against Modbus servers on 127.0.0.1: values of both read
// functions, long reads split at 125 words, exceptions, a refused connection,
// a device that never answers, several devices, and cancelling.

#include "loopbackread.h"
#include "modbustestserver.h"

#include "probe/modbusprobe.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <numeric>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace trellim;
using trellim::test::ClosedPort;
using trellim::test::ModbusTestServer;
using trellim::test::Read;
using trellim::test::SilentServer;

namespace {

// Builds count consecutive values starting at first. Sequence(1010, 2), for example, gives {1010,
// 1011}, the holding registers 10 and 11 of the test server.
QList<std::uint16_t> Sequence(int first, int count)
{
    QList<std::uint16_t> values(count);
    std::iota(values.begin(), values.end(), static_cast<std::uint16_t>(first));
    return values;
}

// Results are optional and indexed like the requests, so a row that never got RowProbed stays
// empty.
struct Outcome {
    QList<std::optional<ProbeResult>> results; // by request index
    int resultSignals = 0;
    bool finished = false;
    bool cancelled = false;
    QList<int> progress; // "done" of every Progress signal
};

// Connects the slots before Start so no signal is missed, then waits up to 20 s for Finished.
Outcome RunProbe(const QList<ProbeRequest>& requests, ProbeSettings settings = {})
{
    ModbusProbe probe;
    Outcome outcome;
    // Sized up front so the slot can assign by row index.
    outcome.results.resize(requests.size());
    QObject::connect(&probe, &ModbusProbe::RowProbed, [&](int index, const ProbeResult& result) {
        outcome.results[index] = result;
        ++outcome.resultSignals;
    });
    QObject::connect(&probe, &ModbusProbe::Progress, [&](int done, int) { outcome.progress << done; });
    QSignalSpy finished(&probe, &ModbusProbe::Finished);
    probe.Start(requests, settings);
    outcome.finished = finished.wait(20000);
    // Finished's first argument is the cancelled flag. It is read only when the signal actually
    // came, since the spy is empty otherwise.
    outcome.cancelled = outcome.finished && finished.first().first().toBool();
    return outcome;
}

} // namespace

class ModbusProbeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Three rows on one server: holding is read with function 3, input with 4, and a read-write
    // holding row also with 3. All three reads go over a single connection.
    void Probe_ReadsBothFunctionsOverOneConnection()
    {
        ModbusTestServer server;
        QVERIFY(server.Listen());
        const QList<ProbeRequest> requests{
            Read(1, server.Port(), 100, 2, AccessReadHolding),
            Read(2, server.Port(), 7, 3, AccessReadInput),
            Read(3, server.Port(), 0, 1, AccessReadWriteHolding),
        };

        const Outcome outcome = RunProbe(requests);

        QVERIFY(outcome.finished);
        QVERIFY(!outcome.cancelled);
        QCOMPARE(outcome.resultSignals, 3);
        QCOMPARE(outcome.results[0]->Status, ProbeStatus::Answered);
        QCOMPARE(outcome.results[0]->Values, (QList<std::uint16_t>{1100, 1101}));
        QCOMPARE(outcome.results[1]->Values, (QList<std::uint16_t>{20007, 20008, 20009}));
        QCOMPARE(outcome.results[2]->Values, (QList<std::uint16_t>{1000}));
        // Read-write rows are read too, and nothing is ever written.
        const QList<ModbusTestServer::Request> expected{{3, 100, 2}, {4, 7, 3}, {3, 0, 1}};
        QCOMPARE(server.requests, expected);
        QCOMPARE(server.connections, 1);
        // Progress reports 0 at the start and then once per finished row.
        QCOMPARE(outcome.progress, (QList<int>{0, 1, 2, 3}));
        QCOMPARE(ProbeResultText(requests[0], *outcome.results[0]),
                 QStringLiteral("ok: 127.0.0.1 word 100 x2: 1100 1101"));
    }

    // At most 125 words go in one read: 126 splits into 125 + 1, and 255 into 125 + 125 + 5.
    void Probe_SplitsReadsAbove125Words_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<std::uint8_t>("access");
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("125 in one") << 125 << std::uint8_t(AccessReadHolding) << QList<int>{125};
        QTest::newRow("126 in two") << 126 << std::uint8_t(AccessReadHolding) << QList<int>{125, 1};
        QTest::newRow("255 input in three") << 255 << std::uint8_t(AccessReadInput) << QList<int>{125, 125, 5};
    }

    void Probe_SplitsReadsAbove125Words()
    {
        QFETCH(int, quantity);
        QFETCH(std::uint8_t, access);
        QFETCH(QList<int>, counts);
        ModbusTestServer server;
        QVERIFY(server.Listen());

        const Outcome outcome = RunProbe({Read(1, server.Port(), 10, quantity, access)});

        QVERIFY(outcome.finished);
        QCOMPARE(outcome.results[0]->Status, ProbeStatus::Answered);
        // The server holds 1000 + address in holding registers and 20000 + address in input
        // registers.
        const int base = access == AccessReadInput ? 20000 : 1000;
        QCOMPARE(outcome.results[0]->Values, Sequence(base + 10, quantity));
        QCOMPARE(server.requests.size(), counts.size());
        // Each part starts where the previous one ended. For 255 words from 10 the parts start at
        // 10, 135 and 260.
        int address = 10;
        for (qsizetype i = 0; i < counts.size(); ++i) {
            const ModbusTestServer::Request expected{access == AccessReadInput ? 4 : 3, address, counts[i]};
            QCOMPARE(server.requests[i], expected);
            address += counts[i];
        }
    }

    void Probe_MergesRowsIntoFewReads_EachRowGetsItsOwnValues()
    {
        // A register holds 1000 + its address (input: 20000 + it): each row's
        // values show which registers it was given.
        ModbusTestServer server(400);
        // Holding rows 10-11, 12, 11-12, 16 and the PDO word at 11 span 10-16. The 3 unused
        // registers 13-15 fit MaxGap 3, so one read of 7 covers them all. Input rows 7-9 and 8
        // share a read of 3. Word 40 lies 23 past 16 and is read alone, and the 130-word row
        // splits into 125 + 5.
        QVERIFY(server.Listen());
        QList<ProbeRequest> requests{
            Read(1, server.Port(), 10, 2),                 // 10-11
            Read(2, server.Port(), 7, 3, AccessReadInput), // input 7-9
            Read(3, server.Port(), 12, 1),                 // touches row 1
            Read(4, server.Port(), 11, 2),                 // overlaps rows 1 and 3
            Read(5, server.Port(), 16, 1),                 // 3 spare registers after row 4
            Read(6, server.Port(), 8, 1, AccessReadInput), // inside row 2
            Read(7, server.Port(), 40, 1),                 // too far
            Read(8, server.Port(), 200, 130),              // longer than one read
        };
        // The PDO row comes from another file but is merged with the var.xml rows all the same.
        requests << Read(0, server.Port(), 11, 1); // a PDO word among the rows
        requests.last().Place = FindingPlace::In(QStringLiteral("pdo.xml")).AtPdo(PdoDirection::Transmit, 1, 1);
        ProbeSettings settings;
        settings.MaxGap = 3;

        ModbusProbe probe;
        Outcome outcome;
        outcome.results.resize(requests.size());
        // Only RowProbed is connected here: progress is not checked.
        QObject::connect(&probe, &ModbusProbe::RowProbed,
                         [&](int index, const ProbeResult& result) { outcome.results[index] = result; });
        QSignalSpy finished(&probe, &ModbusProbe::Finished);
        probe.Start(requests, settings);
        QVERIFY(finished.wait(20000));

        const QList<QList<std::uint16_t>> expected{
            Sequence(1010, 2),
            Sequence(20007, 3),
            {1012},
            Sequence(1011, 2),
            {1016},
            {20008},
            {1040},
            Sequence(1200, 130),
            {1011},
        };
        for (qsizetype i = 0; i < requests.size(); ++i) {
            QCOMPARE(outcome.results[i]->Status, ProbeStatus::Answered);
            QCOMPARE(outcome.results[i]->Values, expected[i]);
        }
        const QList<ModbusTestServer::Request> reads{{3, 10, 7}, {4, 7, 3}, {3, 40, 1}, {3, 200, 125}, {3, 325, 5}};
        QCOMPARE(server.requests, reads);
        // One entry per device, counting the 5 reads actually sent.
        QCOMPARE(probe.RequestsSent().size(), 1);
        QCOMPARE(probe.RequestsSent().first().Device, QStringLiteral("127.0.0.1:%1").arg(server.Port()));
        QCOMPARE(probe.RequestsSent().first().Requests, 5);
    }

    // holes makes the server refuse an unmapped register, and longestRead makes it refuse any read
    // longer than 2. Either way the merged read of 3-7 fails once and each of the five rows is
    // then read alone, giving 1 + 5 requests.
    void Probe_RefusedMergedReadIsReadRowByRow_data()
    {
        QTest::addColumn<QList<int>>("holes");
        QTest::addColumn<int>("longestRead");
        QTest::addColumn<int>("requests");
        // Rows at 3, 4, 6 and 7 and one on the unmapped register 5 itself:
        // one refused read, then one a row.
        QTest::newRow("02 for an unmapped register") << QList<int>{5} << 125 << 1 + 5;
        QTest::newRow("03 for a long read") << QList<int>{} << 2 << 1 + 5;
    }

    void Probe_RefusedMergedReadIsReadRowByRow()
    {
        QFETCH(QList<int>, holes);
        QFETCH(int, longestRead);
        QFETCH(int, requests);
        ModbusTestServer server;
        QVERIFY(server.Listen());
        server.holes = holes;
        server.longestRead = longestRead;
        const QList<ProbeRequest> rows{Read(1, server.Port(), 3), Read(2, server.Port(), 4), Read(3, server.Port(), 5),
                                       Read(4, server.Port(), 6), Read(5, server.Port(), 7)};

        const Outcome outcome = RunProbe(rows);

        QVERIFY(outcome.finished);
        QCOMPARE(outcome.resultSignals, 5);
        // Register 3 + i holds 1003 + i, so rows at indices 0, 1, 3 and 4 get 1003, 1004, 1006 and
        // 1007.
        for (const int i : {0, 1, 3, 4})
            QCOMPARE(outcome.results[i]->Values, QList<std::uint16_t>{static_cast<std::uint16_t>(1003 + i)});
        if (holes.isEmpty()) {
            QCOMPARE(outcome.results[2]->Values, QList<std::uint16_t>{1005});
        } else {
            // Refused on its own: reported as the device said.
            QCOMPARE(outcome.results[2]->Status, ProbeStatus::Exception);
            QCOMPARE(outcome.results[2]->ExceptionCode, 2);
        }
        QCOMPARE(server.requests.size(), requests);
        QCOMPARE(server.requests.first(), (ModbusTestServer::Request{3, 3, 5}));
        // Exceptions do not close the connection: all six requests share one.
        QCOMPARE(server.connections, 1);
    }

    void Probe_ReportsExceptionAndGoesOn()
    {
        // The map ends at 300: a read that passes it is refused by the device,
        // and the rows after it are still read.
        ModbusTestServer server;
        QVERIFY(server.Listen());
        const QList<ProbeRequest> requests{Read(1, server.Port(), 299, 2), Read(2, server.Port(), 5000, 1),
                                           Read(3, server.Port(), 4, 1)};

        const Outcome outcome = RunProbe(requests);

        QVERIFY(outcome.finished);
        for (const int i : {0, 1}) {
            QCOMPARE(outcome.results[i]->Status, ProbeStatus::Exception);
            QCOMPARE(outcome.results[i]->ExceptionCode, 2);
            QCOMPARE(outcome.results[i]->Reason, QStringLiteral("02 illegal data address"));
        }
        QCOMPARE(outcome.results[2]->Values, (QList<std::uint16_t>{1004}));
        // An exception gives a finding naming the row's place and word. An answered row gives
        // none, as the last check shows.
        const auto finding = ProbeFinding(requests[1], *outcome.results[1]);
        QVERIFY(finding);
        QCOMPARE(PlaceWords(finding->Place), QStringLiteral("var.xml row 2"));
        QCOMPARE(finding->Message, QStringLiteral("127.0.0.1 word 5000: 02 illegal data address"));
        QVERIFY(!ProbeFinding(requests[2], *outcome.results[2]));
    }

    // ClosedPort gives a port with nothing listening: each row of that device gets its own
    // ConnectionRefused result.
    void Probe_ClosedPortRefusesEveryRowOfTheDevice()
    {
        const quint16 port = ClosedPort();

        const Outcome outcome = RunProbe({Read(1, port, 0, 1), Read(2, port, 1, 1)});

        QVERIFY(outcome.finished);
        QCOMPARE(outcome.resultSignals, 2);
        for (const auto& result : outcome.results) {
            QCOMPARE(result->Status, ProbeStatus::ConnectionRefused);
            QCOMPARE(result->Reason, QStringLiteral("connection refused"));
        }
    }

    void Probe_SilentDeviceTimesOutThenIsGivenUp()
    {
        SilentServer server;
        QVERIFY(server.Listening());
        QList<ProbeRequest> requests;
        for (int row = 1; row <= 5; ++row)
            requests << Read(row, server.Port(), row * 10, 1);
        ProbeSettings settings;
        // The time-out value appears in the reason text, here "time-out after 150 ms".
        settings.TimeoutMs = 150;
        settings.TimeoutsBeforeGivingUp = 2;

        // After two time-outs the device is given up, and its remaining three rows get NotTried.
        const Outcome outcome = RunProbe(requests, settings);

        QVERIFY(outcome.finished);
        // A time-out drops the connection: the late reply must not be taken
        // for the next row's.
        QCOMPARE(server.connections, 2);
        for (const int i : {0, 1}) {
            QCOMPARE(outcome.results[i]->Status, ProbeStatus::TimedOut);
            QCOMPARE(outcome.results[i]->Reason, QStringLiteral("time-out after 150 ms"));
        }
        for (const int i : {2, 3, 4})
            QCOMPARE(outcome.results[i]->Status, ProbeStatus::NotTried);
        QCOMPARE(ProbeResultText(requests[0], *outcome.results[0]),
                 QStringLiteral("error: 127.0.0.1 word 10: time-out after 150 ms"));
    }

#ifdef Q_OS_LINUX
    void Probe_ConnectionThatNeverOpensTimesOut()
    {
        // A listening socket whose accept queue is full: the system drops
        // further connection requests, as a device that is switched off would.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0);
        // Backlog 0, and accept is never called, so queued connections are never taken.
        QVERIFY(::listen(fd, 0) == 0);
        QVERIFY(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0);
        const quint16 port = ntohs(address.sin_port);
        // Three pending connections fill the queue before the probe tries to connect.
        std::vector<std::unique_ptr<QTcpSocket>> fillers;
        for (int i = 0; i < 3; ++i) {
            fillers.push_back(std::make_unique<QTcpSocket>());
            fillers.back()->connectToHost(QHostAddress::LocalHost, port);
        }
        // Gives the filler connections time to reach the queue first.
        QTest::qWait(100);
        ProbeSettings settings;
        settings.TimeoutMs = 300;

        const Outcome outcome = RunProbe({Read(1, port, 0, 1), Read(2, port, 1, 1)}, settings);

        ::close(fd);
        QVERIFY(outcome.finished);
        for (const auto& result : outcome.results) {
            QCOMPARE(result->Status, ProbeStatus::TimedOut);
            // A connect that never completes is reported as a time-out with "(no connection)", not
            // as a refusal.
            QCOMPARE(result->Reason, QStringLiteral("time-out after 300 ms (no connection)"));
        }
    }
#endif

    void Probe_SendsTheUnitIdentifierAndReadFunction()
    {
        SilentServer server;
        QVERIFY(server.Listening());
        ProbeSettings settings;
        // Short time-out: the silent server never replies, and only the first request's bytes are
        // checked.
        settings.TimeoutMs = 50;
        settings.Unit = 7;

        RunProbe({Read(1, server.Port(), 0x0102, 200, AccessReadInput)}, settings);

        // MBAP header (transaction, protocol 0, length 6, unit), then function 4,
        // address 0102h, count 125: the first part of the split read.
        QCOMPARE(server.received.size(), 12);
        // mid(2) skips the transaction identifier, whose value the test does not fix.
        QCOMPARE(server.received.mid(2), QByteArray::fromHex("0000000607040102007D"));
    }

    void Probe_DeviceThatClosesIsConnectedAgainForTheNextRow()
    {
        // Hangs up on every request: each row is sent once more on a new
        // connection, fails on its own, and the next row opens a new
        // connection instead of failing unseen.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        int connections = 0;
        connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                ++connections;
                // Hangs up on the first byte of any request without answering.
                connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->disconnectFromHost(); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });

        const Outcome outcome = RunProbe({Read(1, server.serverPort(), 0, 1), Read(2, server.serverPort(), 10, 1),
                                          Read(3, server.serverPort(), 20, 1)});

        QVERIFY(outcome.finished);
        QCOMPARE(outcome.resultSignals, 3);
        for (const auto& result : outcome.results) {
            QCOMPARE(result->Reason, QStringLiteral("the device closed the connection"));
            // Each row is sent once more on a new connection before failing, so Retries is 1.
            QCOMPARE(result->Retries, 1);
        }
        // Three rows, each sent on two connections, give 6 connections in all.
        QCOMPARE(connections, 6);
    }

    void Probe_SeveralDevicesEachOnItsOwnConnection()
    {
        // More devices than run at once, one of them refusing: every row gets
        // its own result and each device is connected once.
        std::vector<std::unique_ptr<ModbusTestServer>> servers;
        QList<ProbeRequest> requests;
        for (int device = 0; device < 5; ++device) {
            servers.push_back(std::make_unique<ModbusTestServer>());
            QVERIFY(servers.back()->Listen());
        }
        const quint16 closed = ClosedPort();
        for (int row = 0; row < 30; ++row) {
            // Six targets round-robin: five servers plus the closed port, five rows each. The
            // access kind cycles with row % 3.
            const int device = row % 6;
            requests << Read(row + 1, device < 5 ? servers[device]->Port() : closed, row, 2,
                             static_cast<std::uint8_t>(row % 3));
        }
        ProbeSettings settings;
        // Fewer parallel slots than the six targets, so devices must take turns.
        settings.ParallelDevices = 2;
        settings.MaxGap = 0; // a device's rows lie four registers apart: a read each

        const Outcome outcome = RunProbe(requests, settings);

        QVERIFY(outcome.finished);
        QCOMPARE(outcome.resultSignals, 30);
        for (int row = 0; row < 30; ++row) {
            const ProbeResult& result = *outcome.results[row];
            if (row % 6 == 5) {
                QCOMPARE(result.Status, ProbeStatus::ConnectionRefused);
                continue;
            }
            // Rows whose row % 3 equals AccessReadInput read input registers, based at 20000.
            const int base = row % 3 == AccessReadInput ? 20000 : 1000;
            QCOMPARE(result.Values, Sequence(base + row, 2));
        }
        for (const auto& server : servers) {
            QCOMPARE(server->connections, 1);
            QCOMPARE(server->requests.size(), 5);
        }
        QCOMPARE(outcome.progress.last(), 30);
    }

    // Even with no rows, Finished is not emitted inside Start. The probe counts as running until
    // the event loop delivers Finished(false).
    void Probe_EmptyListFinishesFromTheEventLoop()
    {
        ModbusProbe probe;
        QSignalSpy finished(&probe, &ModbusProbe::Finished);

        probe.Start({}, {});

        QCOMPARE(finished.size(), 0);
        QVERIFY(probe.IsRunning());
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(!probe.IsRunning());
    }

    // The silent device's rows stay pending for up to 5 s while the answering device's rows
    // produce results. Cancelling on the fifth result must end everything at once.
    void Cancel_StopsAtOnceAndClosesTheConnections()
    {
        SilentServer silent;
        ModbusTestServer answering;
        QVERIFY(silent.Listening());
        QVERIFY(answering.Listen());
        QList<ProbeRequest> requests{Read(1, silent.Port(), 0, 1), Read(2, silent.Port(), 1, 1)};
        for (int row = 3; row <= 40; ++row)
            requests << Read(row, answering.Port(), row, 1);
        ProbeSettings settings;
        settings.TimeoutMs = 5000;
        ModbusProbe probe;
        int results = 0;
        QSignalSpy finished(&probe, &ModbusProbe::Finished);
        // Cancel from inside a result, as a dialog's slot may.
        connect(&probe, &ModbusProbe::RowProbed, &probe, [&](int, const ProbeResult&) {
            if (++results == 5)
                probe.Cancel();
        });

        probe.Start(requests, settings);
        // Finished must arrive long before the 5 s time-out would have ended the silent rows.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);

        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(!probe.IsRunning());
        QCOMPARE(results, 5);
        // Cancel closes the silent device's connection, and that device was connected only once.
        QTRY_COMPARE_WITH_TIMEOUT(silent.disconnections, silent.connections, 5000);
        QCOMPARE(silent.connections, 1);
        // Nothing follows a cancel, and a new probe can start on the same object.
        QTest::qWait(200);
        QCOMPARE(results, 5);
        QCOMPARE(finished.size(), 1);

        // The same object accepts a new Start after a cancel, and that run finishes normally with
        // one more result.
        probe.Start({Read(1, answering.Port(), 3, 1)}, settings);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.last().first().toBool(), false);
        QCOMPARE(results, 6);
    }
};

QTEST_GUILESS_MAIN(ModbusProbeTest)
#include "test_modbus_probe.moc"
