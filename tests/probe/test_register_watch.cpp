// The register watch against Modbus servers on 127.0.0.1: changes reported
// once each, rounds counted, one request in flight on a slow device, a silent
// device left alone between tries while the others go on, rows stopped one by
// one, an outage told in time order and recorded, and the CSV record as a log.

#include "loopbackread.h"
#include "modbustestserver.h"

#include "probe/registerwatch.h"
#include "probe/watchrecord.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>

using namespace trellim;
using trellim::test::ModbusTestServer;
using trellim::test::Read;
using trellim::test::SilentServer;

namespace {

// Settings for a quick test: the shortest interval the watch accepts, the given number of rounds
// and a 2 s time-out. Rounds of 0 leave the watch running until it is stopped, which the stop
// tests rely on.
WatchSettings Fast(int rounds)
{
    WatchSettings settings;
    settings.IntervalMs = WatchMinimumIntervalMs;
    settings.Rounds = rounds;
    settings.Probe.TimeoutMs = 2000;
    return settings;
}

// Every reading of a watch, by row.
struct Log {
    // One list of readings per row index, kept in the order they arrived.
    QList<QList<WatchReading>> rows;
    // False when Finished did not come within the wait.
    bool finished = false;
};

// Connects RowRead before Start so no reading of the first round is missed, then waits up to 30 s
// for Finished.
Log Watch(RegisterWatch& watch, const QList<ProbeRequest>& requests, const WatchSettings& settings)
{
    Log log;
    log.rows.resize(requests.size());
    QObject::connect(&watch, &RegisterWatch::RowRead, &watch,
                     [&log](int index, const WatchReading& reading) { log.rows[index] << reading; });
    QSignalSpy finished(&watch, &RegisterWatch::Finished);
    watch.Start(requests, settings);
    log.finished = finished.wait(30000);
    return log;
}

// Counts the readings whose flag is set. The flag is given as a member pointer, such as
// &WatchReading::ValuesChanged.
int Count(const QList<WatchReading>& readings, bool WatchReading::*flag)
{
    return static_cast<int>(
        std::count_if(readings.begin(), readings.end(), [flag](const WatchReading& r) { return r.*flag; }));
}

// Answers each read of one holding register with 7, a fixed time after it
// came, and counts how many reads it holds at once.
class SlowServer {
public:
    // Listens on a free local port picked by the system, and serves each accepted socket whenever
    // data arrives on it.
    explicit SlowServer(int delayMs) : delayMs_(delayMs)
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Serve(socket); });
        });
    }
    quint16 Port() const { return server_.serverPort(); }

    // Reads taken in, replies not yet sent, and the largest number of unsent replies at any one
    // time.
    int requests = 0;
    int outstanding = 0;
    int mostOutstanding = 0;

private:
    // Splits the incoming bytes into 12-byte requests, the same size the silent-device test counts
    // per read. Each request is held for delayMs_ before the reply. A partial request stays in
    // pending_ until the rest arrives.
    void Serve(QTcpSocket* socket)
    {
        pending_ += socket->readAll();
        while (pending_.size() >= 12) {
            const QByteArray request = pending_.left(12);
            pending_.remove(0, 12);
            ++requests;
            // A read is counted on arrival and dropped when its reply is sent, so mostOutstanding
            // is the peak number of reads held at once.
            mostOutstanding = std::max(mostOutstanding, ++outstanding);
            // With the socket as context, the reply is dropped if the socket is gone before the
            // delay ends.
            QTimer::singleShot(delayMs_, socket, [this, socket, request] {
                --outstanding;
                // The reply reuses the request's first four bytes and its bytes 6 and 7, so it
                // matches the request it answers.
                QByteArray reply = request.left(4);
                reply += QByteArray::fromHex("0005") + request.mid(6, 2) + QByteArray::fromHex("020007");
                socket->write(reply);
            });
        }
    }

    QTcpServer server_;
    int delayMs_;
    QByteArray pending_;
};

} // namespace

class RegisterWatchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // server_ stands in as the normal device for most tests, so it must be listening before any of
    // them runs.
    void initTestCase() { QVERIFY(server_.Listen()); }

    void Watch_ReportsEachChangeOnce()
    {
        // Row 1's register changes before rounds 3 and 5; row 2's never does.
        RegisterWatch watch;
        // The round number is written into register 10 as the round starts, so that round's
        // reading is the first to see the new value.
        connect(&watch, &RegisterWatch::RoundStarted, this, [this](int round) {
            if (round == 3 || round == 5)
                server_.setData(QModbusDataUnit::HoldingRegisters, 10, static_cast<quint16>(round));
        });
        // Register 20 is read as 2 words. The test server's values here are 1000 plus the
        // register, so 1020 and 1021.
        const QList<ProbeRequest> requests{Read(1, server_.Port(), 10), Read(2, server_.Port(), 20, 2)};

        const Log log = Watch(watch, requests, Fast(6));

        QVERIFY(log.finished);
        QCOMPARE(watch.Rounds(), 6);
        QCOMPARE(log.rows[0].size(), 6);
        QCOMPARE(log.rows[1].size(), 6);
        QList<int> changedIn;
        for (const WatchReading& reading : log.rows[0]) {
            if (reading.ValuesChanged)
                changedIn << reading.Round;
        }
        QCOMPARE(changedIn, (QList<int>{3, 5}));
        QCOMPARE(log.rows[0].last().Result.Values, QList<std::uint16_t>{5});
        QCOMPARE(Count(log.rows[1], &WatchReading::ValuesChanged), 0);
        QCOMPARE(log.rows[1].first().Result.Values, (QList<std::uint16_t>{1020, 1021}));
        // The state is news once, with the first answer.
        QCOMPARE(Count(log.rows[0], &WatchReading::StateChanged), 1);
        QVERIFY(log.rows[0].first().StateChanged);
        // Puts register 10 back to 1010 for the later tests that share server_.
        server_.setData(QModbusDataUnit::HoldingRegisters, 10, 1010);
    }

    void Watch_ReadsEachRowOncePerRound_OverOneConnection()
    {
        RegisterWatch watch;
        // Rows on registers 1, 2 and 3 merge into one read of 3 registers from register 1.
        const QList<ProbeRequest> requests{Read(1, server_.Port(), 1), Read(2, server_.Port(), 2),
                                           Read(3, server_.Port(), 3)};
        // The shared server's request log is emptied and its connection count noted, so only this
        // watch's traffic is measured.
        server_.requests.clear();
        const int connectionsBefore = server_.connections;

        const Log log = Watch(watch, requests, Fast(4));

        QVERIFY(log.finished);
        // Three rows next to each other: one read a round.
        QCOMPARE(server_.requests.size(), 4);
        QCOMPARE(server_.requests.first(), (ModbusTestServer::Request{3, 1, 3}));
        QCOMPARE(server_.connections - connectionsBefore, 1);
        const QList<WatchDeviceTally> tallies = watch.Tallies();
        QCOMPARE(tallies.size(), 1);
        QCOMPARE(tallies[0].Device, QStringLiteral("127.0.0.1:%1").arg(server_.Port()));
        QCOMPARE(tallies[0].Passes, 4);
        // Answers counts rows, 3 per round. Requests counts reads sent, 1 per round.
        QCOMPARE(tallies[0].Answers, 12);
        QCOMPARE(tallies[0].TimeOuts, 0);
        QCOMPARE(tallies[0].Requests, 4);
        QCOMPARE(watch.RequestsPerRound(), 1);
        QList<int> rounds;
        // Round numbers start at 1.
        for (const WatchReading& reading : log.rows[2])
            rounds << reading.Round;
        QCOMPARE(rounds, (QList<int>{1, 2, 3, 4}));
    }

    void Watch_RefusedMergedReadIsSplitOnce_TheSplitKeptForLaterRounds()
    {
        // Rows 1 and 3 with the unmapped register 2 between them: the first
        // round's merged read is refused, every round after reads them apart.
        ModbusTestServer device;
        QVERIFY(device.Listen());
        // The hole makes the server refuse any read that touches register 2.
        device.holes = {2};
        RegisterWatch watch;
        const QList<ProbeRequest> requests{Read(1, device.Port(), 1), Read(2, device.Port(), 3),
                                           Read(3, device.Port(), 10), Read(4, device.Port(), 11)};

        const Log log = Watch(watch, requests, Fast(4));

        QVERIFY(log.finished);
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(log.rows[row].size(), 4);
            for (const WatchReading& reading : log.rows[row])
                QCOMPARE(reading.Result.Values,
                         QList<std::uint16_t>{static_cast<std::uint16_t>(1000 + requests[row].Address)});
        }
        // Round 1: the refused read of 1-3, then 1 and 3 alone, and 10-11;
        // each later round: 1, 3 and 10-11.
        using Request = ModbusTestServer::Request;
        // Each Request is the function, the first register and the register count.
        const QList<Request> firstRound{{3, 1, 3}, {3, 1, 1}, {3, 3, 1}, {3, 10, 2}};
        QCOMPARE(device.requests.mid(0, 4), firstRound);
        QCOMPARE(device.requests.size(), 4 + 3 * 3);
        QCOMPARE(device.requests.mid(4, 3), (QList<Request>{{3, 1, 1}, {3, 3, 1}, {3, 10, 2}}));
        // 13 = 4 in round 1 plus 3 in each of the 3 later rounds. The refused read is split
        // without counting as a failure.
        QCOMPARE(watch.Tallies().first().Requests, 13);
        QCOMPARE(watch.Tallies().first().Failures, 0);
        QCOMPARE(watch.RequestsPerRound(), 3);
    }

    void Watch_IntervalBelowMinimumIsRaised()
    {
        RegisterWatch watch;
        WatchSettings settings = Fast(1);
        // The interval is below WatchMinimumIntervalMs, so Start raises it. The defaults of a
        // fresh WatchSettings are checked alongside.
        settings.IntervalMs = 5;

        watch.Start({Read(1, server_.Port(), 1)}, settings);

        QCOMPARE(watch.Settings().IntervalMs, WatchMinimumIntervalMs);
        QCOMPARE(WatchSettings().IntervalMs, 500);
        QCOMPARE(WatchSettings().SilentRetryMs, 5000);
        // Stops the watch started here so it does not run on past the test.
        watch.Stop();
    }

    void Watch_SlowDeviceNeverHoldsTwoRequests()
    {
        // Each answer takes three intervals: rounds that start meanwhile wait
        // for it, and run back to back at most once.
        SlowServer slow(300);
        RegisterWatch watch;
        // Registers 0 and 50 are read as two requests each pass, which the last check below counts
        // on.
        const QList<ProbeRequest> requests{Read(1, slow.Port(), 0), Read(2, slow.Port(), 50)};

        const Log log = Watch(watch, requests, Fast(4));

        QVERIFY(log.finished);
        // Even with two reads to make, the second goes out only after the first is answered.
        QCOMPARE(slow.mostOutstanding, 1);
        // Four rounds each sending both reads would make 8 requests. Fewer shows that rounds
        // starting during a wait added no requests.
        QVERIFY2(slow.requests < 4 * 2, qPrintable(QString::number(slow.requests)));
        QCOMPARE(slow.requests, 2 * watch.Tallies().first().Passes);
        QCOMPARE(log.rows[0].first().Result.Values, QList<std::uint16_t>{7});
    }

    void Watch_SilentDeviceBackedOffWhileOthersGoOn()
    {
        SilentServer silent;
        QVERIFY(silent.Listening());
        RegisterWatch watch;
        WatchSettings settings = Fast(8);
        // A 150 ms time-out and a retry time far longer than 8 rounds take, so the silent device
        // is tried only once.
        settings.Probe.TimeoutMs = 150;
        settings.SilentRetryMs = 60000;
        // Two rows are on the silent server, and one is on server_, which must keep all 8 of its
        // rounds.
        const QList<ProbeRequest> requests{Read(1, silent.Port(), 0), Read(2, silent.Port(), 10),
                                           Read(3, server_.Port(), 3)};

        const Log log = Watch(watch, requests, settings);

        QVERIFY(log.finished);
        // One pass: two reads of 12 bytes, each timed out, then nothing more.
        QCOMPARE(silent.received.size(), 2 * 12);
        QCOMPARE(log.rows[2].size(), 8);
        // Tallies follow the order of each device's first row, so the silent device comes first
        // and server_ last.
        const WatchDeviceTally silentTally = watch.Tallies().first();
        QCOMPARE(silentTally.Passes, 1);
        QCOMPARE(silentTally.TimeOuts, 2);
        QVERIFY(silentTally.Silent);
        QVERIFY(!watch.Tallies().last().Silent);
        // Each silent row: its time-out, then the same said again as silent.
        QCOMPARE(log.rows[0].size(), 2);
        QCOMPARE(log.rows[0].first().Result.Status, ProbeStatus::TimedOut);
        QVERIFY(!log.rows[0].first().DeviceSilent);
        QVERIFY(log.rows[0].last().DeviceSilent);
        QVERIFY(!log.rows[0].last().StateChanged);
    }

    void Watch_RefusedDeviceIsTriedAgainAfterTheRetryTime()
    {
        RegisterWatch watch;
        WatchSettings settings = Fast(0);
        // With 0 rounds the watch runs until Stop. The refused device may be tried again only
        // after 1000 ms.
        settings.SilentRetryMs = 1000;
        QList<int> refusedIn;
        // Stops the watch once refusals have been seen in two different rounds.
        connect(&watch, &RegisterWatch::RowRead, this, [&](int, const WatchReading& reading) {
            if (reading.Result.Status == ProbeStatus::ConnectionRefused && !refusedIn.contains(reading.Round))
                refusedIn << reading.Round;
            if (refusedIn.size() == 2)
                watch.Stop();
        });
        QSignalSpy finished(&watch, &RegisterWatch::Finished);

        watch.Start({Read(1, trellim::test::ClosedPort(), 0)}, settings);

        QVERIFY(finished.wait(10000));
        // Two tries a second apart, with rounds between them that left the device alone.
        QCOMPARE(watch.Tallies().first().Passes, 2);
        QCOMPARE(refusedIn.first(), 1);
        // A second try in round 2 would mean no round was spent leaving the device alone.
        QVERIFY2(refusedIn.last() > 2, qPrintable(QString::number(refusedIn.last())));
    }

    void Watch_StopRowEndsItsReads_LastRowEndsTheWatch()
    {
        RegisterWatch watch;
        QList<int> reads(2);
        // Row 0 stops after its round 2 reading and row 1 after its round 4 reading. Stopping the
        // last row is what ends the watch and sends Finished.
        connect(&watch, &RegisterWatch::RowRead, this, [&](int index, const WatchReading& reading) {
            ++reads[index];
            if (index == 0 && reading.Round == 2)
                watch.StopRow(0);
            if (index == 1 && reading.Round == 4)
                watch.StopRow(1);
        });
        QSignalSpy finished(&watch, &RegisterWatch::Finished);

        watch.Start({Read(1, server_.Port(), 1), Read(2, server_.Port(), 2)}, Fast(0));

        QVERIFY(finished.wait(10000));
        QCOMPARE(reads, (QList<int>{2, 4}));
        QVERIFY(!watch.IsRunning());
        QVERIFY(!watch.IsWatching(0));
        // Waits longer to show that a stopped watch sends no late readings.
        QTest::qWait(300);
        QCOMPARE(reads, (QList<int>{2, 4}));
    }

    void Watch_OutageIsToldInTimeOrder_RecordedAndEndsOnTheFirstAnswer()
    {
        // The device goes away before round 3 and comes back before round 10.
        ModbusTestServer device;
        QVERIFY(device.Listen());
        RegisterWatch watch;
        // 16 rounds, with the time-out and retry both at 300 ms, so the returned device is tried
        // again within the rounds left after round 10.
        WatchSettings settings = Fast(16);
        settings.Probe.TimeoutMs = 300;
        settings.SilentRetryMs = 300;
        connect(&watch, &RegisterWatch::RoundStarted, this, [&](int round) {
            if (round == 3)
                device.disconnectDevice();
            if (round == 10) {
                // Sets the port again to the one it had, so the watch finds the device where it
                // was.
                device.setConnectionParameter(QModbusDevice::NetworkPortParameter, device.Port());
                QVERIFY(device.connectDevice());
            }
        });
        const QList<ProbeRequest> requests{Read(1, device.Port(), 10), Read(2, device.Port(), 20, 2)};
        QList<WatchReading> told;
        QByteArray record;
        // Keeps every reading in the order it was told, together with the CSV lines it leaves,
        // taken from the row's request.
        connect(&watch, &RegisterWatch::RowRead, this, [&](int index, const WatchReading& reading) {
            told << reading;
            record += WatchRecordLines(requests.at(index), reading);
        });

        const Log log = Watch(watch, requests, settings);

        QVERIFY(log.finished);
        // The At of each reading told must never go backwards.
        for (qsizetype i = 1; i < told.size(); ++i)
            QVERIFY2(told[i - 1].At <= told[i].At, qPrintable(QString::number(i)));
        const QList<WatchReading>& row = log.rows[0];
        const auto firstFailure =
            std::find_if(row.begin(), row.end(), [](const WatchReading& r) { return !r.Result.Answered(); });
        QVERIFY(firstFailure != row.end());
        // With the server gone, the connection is refused rather than timed out.
        QCOMPARE(firstFailure->Result.Status, ProbeStatus::ConnectionRefused);
        QVERIFY(std::any_of(firstFailure, row.end(), [](const WatchReading& r) { return r.DeviceSilent; }));
        const auto back =
            std::find_if(firstFailure, row.end(), [](const WatchReading& r) { return r.Result.Answered(); });
        QVERIFY(back != row.end());
        // The first answer after the outage is news and ends the silence.
        QVERIFY(back->StateChanged);
        QVERIFY(!back->DeviceSilent);
        QVERIFY(!watch.Tallies().first().Silent);

        // A line per failed read, none for the rows told again as silent.
        const int failures = static_cast<int>(std::count_if(
            told.begin(), told.end(), [](const WatchReading& r) { return !r.Result.Answered() && !r.Repeated; }));
        // Rows 1 and 2 each fail at least once.
        QVERIFY(failures >= 2);
        // Each failure that is not a repeat leaves one line with word and value empty, so these
        // lines match the failures one for one.
        QCOMPARE(static_cast<int>(record.count(",,,connection-refused,connection refused\n")), failures);
        QVERIFY(record.contains(",var.xml:2,,,connection-refused,"));
        // Row 2's word 2, read as 1021, must appear both before and after the first refused line.
        const qsizetype outage = record.indexOf(",,,connection-refused,");
        QVERIFY(record.lastIndexOf(",var.xml:2,2,1021,ok,\n", outage) > 0);
        QVERIFY(record.indexOf(",var.xml:2,2,1021,ok,\n", outage) > outage);
    }

    void Record_Lines()
    {
        // Row 3 on port 502, reading 2 words from register 100.
        const ProbeRequest request = Read(3, 502, 100, 2);
        WatchReading reading;
        reading.At = QDateTime(QDate(2026, 12, 13), QTime(4, 5, 6, 7));
        reading.Result.Status = ProbeStatus::Answered;
        reading.Result.Values = {17, 65535};
        WatchReading failed = reading;
        // The message holds a comma and quotes, so its CSV field is quoted and the inner quotes
        // are doubled.
        failed.Result = ProbeResult{ProbeStatus::Exception, {}, 2, QStringLiteral("02 illegal data address, \"x\""), 0};
        WatchReading repeated = failed;
        // A repeated reading writes no line, so the expected text ends with the failure.
        repeated.Repeated = true;

        // An answer gives one line per word, numbered from 1. A failure gives one line with word
        // and value empty.
        QCOMPARE(WatchRecordHeader() + WatchRecordLines(request, reading) + WatchRecordLines(request, failed)
                     + WatchRecordLines(request, repeated),
                 QByteArray("time,row,word,value,state,error\n"
                            "2026-12-13 04:05:06.007,var.xml:3,1,17,ok,\n"
                            "2026-12-13 04:05:06.007,var.xml:3,2,65535,ok,\n"
                            "2026-12-13 04:05:06.007,var.xml:3,,,exception,\"02 illegal data address, \"\"x\"\"\"\n"));
    }

    void RecordLog_FileExistsAtOnce_LinesReachItWithinASecond_ContinuedAfterWhatItHolds()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("watch.csv"));
        const auto onDisk = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
        };
        const QByteArray first = WatchRecordLine(QDateTime::currentDateTime(), QStringLiteral("var.xml:1"), 1, 5);
        const QByteArray second = WatchRecordLine(QDateTime::currentDateTime(), QStringLiteral("var.xml:1"), 1, 6);

        WatchRecordLog log(path);
        // Open returns an error text only on failure, and it writes the header at once.
        QVERIFY(!log.Open());
        QCOMPARE(onDisk(), WatchRecordHeader());
        log.Append(first);
        // Append alone writes nothing. The line waits for the flush timer.
        QCOMPARE(onDisk(), WatchRecordHeader());
        QTRY_COMPARE_WITH_TIMEOUT(onDisk(), WatchRecordHeader() + first, WatchRecordLog::FlushMs + 500);
        // With the event loop held up, the next line a second later takes
        // the waiting one along.
        log.Append(second);
        // Sleeping blocks the event loop, so the timer cannot flush. The next Append, coming after
        // FlushMs, writes the waiting line along with its own.
        QThread::msleep(WatchRecordLog::FlushMs + 100);
        log.Append(first);
        QCOMPARE(onDisk(), WatchRecordHeader() + first + second + first);
        log.Append(second);
        // Flush writes whatever is waiting and, like Open and Close, returns nothing on success.
        QVERIFY(!log.Flush());
        QCOMPARE(onDisk(), WatchRecordHeader() + first + second + first + second);
        QVERIFY(!log.Close());

        // A record taken up again goes on after what the file holds.
        WatchRecordLog continued(path);
        // Continue reopens the file without writing a second header, so new lines go after what it
        // already holds.
        QVERIFY(!continued.Continue());
        continued.Append(first);
        QVERIFY(!continued.Close());
        QCOMPARE(onDisk(), WatchRecordHeader() + first + second + first + second + first);

        // A file in a missing directory cannot be opened, and Open explains why with a non-empty
        // text.
        QVERIFY(!WatchRecordLog(dir.filePath(QStringLiteral("absent/watch.csv"))).Open().value_or(QString()).isEmpty());
    }

private:
    // The Modbus test server shared across the tests, listening from initTestCase onward. A test
    // that changes its data puts the data back.
    ModbusTestServer server_;
};

// Sockets and timers need only a core event loop, with no GUI.
QTEST_GUILESS_MAIN(RegisterWatchTest)
#include "test_register_watch.moc"
