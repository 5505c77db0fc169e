// The probe, and one round of the register watch, against devices that break
// the protocol on purpose: whatever a device sends, every row ends within its
// time-out, is reported with what went wrong, and carries no value the device
// did not send.

#include "loopbackread.h"
#include "rawmodbusserver.h"

#include "probe/modbusprobe.h"
#include "probe/registerwatch.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace trellim;
using trellim::test::RawModbusServer;
using trellim::test::Read;
using Behaviour = trellim::test::RawModbusServer::Behaviour;

Q_DECLARE_METATYPE(trellim::test::RawModbusServer::Behaviour)

namespace {

constexpr int TimeoutMs = 300;

} // namespace

class ProbeHostileDevicesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Probe_HostileDevice_data()
    {
        // Two rows against one device: words 0 and 1 (holding 100 and 101),
        // then word 5 (105). Each expected line is the row's status key and
        // result text; a trailing "*" matches any rest. connections: how many
        // times the device was connected; a connection is dropped after any
        // fault, time-out or surplus byte and opened again for the next row.
        // retries: requests sent again on a new connection, the device having
        // closed the old one before answering.
        QTest::addColumn<Behaviour>("behaviour");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("connections");
        QTest::addColumn<int>("retries");

        const auto both = [](const QString& status, const QString& reason) {
            return QStringList{status + " error: 127.0.0.1 word 0: " + reason,
                               status + " error: 127.0.0.1 word 5: " + reason};
        };
        const QStringList honest{QStringLiteral("ok ok: 127.0.0.1 word 0 x2: 100 101"),
                                 QStringLiteral("ok ok: 127.0.0.1 word 5 x1: 105")};
        const QStringList timedOut{"time-out error: 127.0.0.1 word 0: time-out after 300 ms",
                                   "time-out error: 127.0.0.1 word 5: time-out after 300 ms"};

        QTest::newRow("honest") << Behaviour::Honest << honest << 1 << 0;
        QTest::newRow("one word per read") << Behaviour::OneWordPerRead << honest << 1 << 0;
        QTest::newRow("reply twice") << Behaviour::ReplyTwice << honest << 2 << 0;
        QTest::newRow("stale reply first")
            << Behaviour::StaleReplyFirst
            << QStringList{honest[0], "failed error: 127.0.0.1 word 5: reply for transaction 1, asked 2"} << 1 << 0;
        QTest::newRow("length too long") << Behaviour::LengthTooLong
                                         << QStringList{"failed error: 127.0.0.1 word 0: reply length 9, expected 7",
                                                        "failed error: 127.0.0.1 word 5: reply length 7, expected 5"}
                                         << 2 << 0;
        QTest::newRow("length 0") << Behaviour::LengthZero
                                  << QStringList{"failed error: 127.0.0.1 word 0: reply length 0, expected 7",
                                                 "failed error: 127.0.0.1 word 5: reply length 0, expected 5"}
                                  << 2 << 0;
        QTest::newRow("length FFFF") << Behaviour::LengthFFFF
                                     << QStringList{"failed error: 127.0.0.1 word 0: reply length 65535, expected 7",
                                                    "failed error: 127.0.0.1 word 5: reply length 65535, expected 5"}
                                     << 2 << 0;
        QTest::newRow("more words than asked")
            << Behaviour::MoreWordsThanAsked
            << QStringList{"failed error: 127.0.0.1 word 0: reply length 9, expected 7",
                           "failed error: 127.0.0.1 word 5: reply length 7, expected 5"}
            << 2 << 0;
        QTest::newRow("byte count wrong")
            << Behaviour::ByteCountWrong
            << QStringList{"failed error: 127.0.0.1 word 0: reply byte count 6, expected 4",
                           "failed error: 127.0.0.1 word 5: reply byte count 4, expected 2"}
            << 2 << 0;
        QTest::newRow("no words") << Behaviour::NoWords
                                  << QStringList{"failed error: 127.0.0.1 word 0: the device sent 0 of 2 words",
                                                 "failed error: 127.0.0.1 word 5: the device sent 0 of 1 words"}
                                  << 1 << 0;
        QTest::newRow("header only") << Behaviour::HeaderOnly
                                     << QStringList{timedOut[0] + " (reply incomplete, 7 of 13 bytes)",
                                                    timedOut[1] + " (reply incomplete, 7 of 11 bytes)"}
                                     << 2 << 0;
        QTest::newRow("all but the last byte") << Behaviour::AllButLastByte
                                               << QStringList{timedOut[0] + " (reply incomplete, 12 of 13 bytes)",
                                                              timedOut[1] + " (reply incomplete, 10 of 11 bytes)"}
                                               << 2 << 0;
        QTest::newRow("trickle") << Behaviour::Trickle
                                 << QStringList{timedOut[0] + " (reply incomplete, *",
                                                timedOut[1] + " (reply incomplete, *"}
                                 << 2 << 0;
        QTest::newRow("silent") << Behaviour::Silent << timedOut << 2 << 0;
        QTest::newRow("closes after each reply") << Behaviour::CloseAfterEachReply << honest << 2 << 1;
        // Sent again once, never twice, and never after part of a reply.
        QTest::newRow("closes on every request")
            << Behaviour::CloseOnRequest << both("failed", "the device closed the connection") << 4 << 2;
        QTest::newRow("close after header")
            << Behaviour::CloseAfterHeader << both("failed", "the device closed the connection") << 2 << 0;
        QTest::newRow("wrong unit") << Behaviour::WrongUnit << both("failed", "reply for unit 7, asked 255") << 2 << 0;
        QTest::newRow("wrong protocol") << Behaviour::WrongProtocol
                                        << both("failed", "reply for protocol identifier 1, asked 0") << 2 << 0;
        QTest::newRow("wrong function") << Behaviour::WrongFunction << both("failed", "reply for function 4, asked 3")
                                        << 2 << 0;
        QTest::newRow("exception 02") << Behaviour::Exception02 << both("exception", "02 illegal data address") << 1
                                      << 0;
        QTest::newRow("exception FF") << Behaviour::ExceptionFF << both("exception", "FF unknown exception") << 1 << 0;
        QTest::newRow("exception length wrong")
            << Behaviour::ExceptionLengthWrong << both("failed", "reply length 4, expected 3") << 2 << 0;
    }

    void Probe_HostileDevice()
    {
        CheckHostileDevice([](const QList<ProbeRequest>& requests, const ProbeSettings& settings, const RowSeen& seen) {
            ModbusProbe probe;
            connect(&probe, &ModbusProbe::RowProbed, &probe, seen);
            QSignalSpy finished(&probe, &ModbusProbe::Finished);
            probe.Start(requests, settings);
            // A row held past its time-out would hang here: the device never
            // closes the connection by itself.
            return finished.wait(10000);
        });
    }

    void Probe_HostileDevice_Pipelined_data() { Probe_HostileDevice_data(); }

    // Both reads in flight together: a row the device answers one at a time
    // is answered so still, and a failed one fails as it would, or is
    // answered after the device was read one request at a time.
    void Probe_HostileDevice_Pipelined()
    {
        CheckHostileDevice(
            [](const QList<ProbeRequest>& requests, const ProbeSettings& settings, const RowSeen& seen) {
                ModbusProbe probe;
                connect(&probe, &ModbusProbe::RowProbed, &probe, seen);
                QSignalSpy finished(&probe, &ModbusProbe::Finished);
                probe.Start(requests, settings);
                return finished.wait(10000);
            },
            4);
    }

    void Watch_HostileDevice_data() { Probe_HostileDevice_data(); }

    void Watch_HostileDevice()
    {
        CheckHostileDevice([](const QList<ProbeRequest>& requests, const ProbeSettings& settings, const RowSeen& seen) {
            WatchSettings watchSettings;
            watchSettings.Probe = settings;
            watchSettings.Rounds = 1;
            RegisterWatch watch;
            connect(&watch, &RegisterWatch::RowRead, &watch, [&seen](int index, const WatchReading& reading) {
                // A device gone silent has its rows told again, with the same result.
                if (!(reading.DeviceSilent && !reading.StateChanged))
                    seen(index, reading.Result);
            });
            QSignalSpy finished(&watch, &RegisterWatch::Finished);
            watch.Start(requests, watchSettings);
            return finished.wait(10000);
        });
    }

private:
    using RowSeen = std::function<void(int index, const ProbeResult& result)>;
    // Reads the requests once with settings, reporting each row's result to
    // the callback; false when it did not finish.
    using ReadOnce = std::function<bool(const QList<ProbeRequest>&, const ProbeSettings&, const RowSeen&)>;

    void CheckHostileDevice(const ReadOnce& readOnce, int pipeline = 1)
    {
        QFETCH(Behaviour, behaviour);
        QFETCH(QStringList, expected);
        QFETCH(int, connections);
        QFETCH(int, retries);
        RawModbusServer server(behaviour);
        QVERIFY(server.Listening());
        const QList<ProbeRequest> requests{Read(1, server.Port(), 0, 2), Read(2, server.Port(), 5, 1)};
        ProbeSettings settings;
        settings.TimeoutMs = TimeoutMs;
        settings.MaxGap = 0; // two reads: registers 2 to 4 lie between the rows
        settings.Pipeline = pipeline;
        const QStringList honest{QStringLiteral("ok ok: 127.0.0.1 word 0 x2: 100 101"),
                                 QStringLiteral("ok ok: 127.0.0.1 word 5 x1: 105")};
        QList<ProbeResult> results;
        QList<qint64> rowTimes;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(readOnce(requests, settings, [&](int index, const ProbeResult& result) {
            QCOMPARE(index, results.size());
            results << result;
            rowTimes << clock.restart();
        }));

        QCOMPARE(results.size(), 2);
        for (qsizetype i = 0; i < results.size(); ++i) {
            const ProbeResult& result = results[i];
            const QString text = ProbeStatusKey(result.Status) + u' ' + ProbeResultText(requests[i], result);
            const QString transaction = QStringLiteral("reply for transaction ");
            if (pipeline > 1 && text == honest[i])
                ;                                                       // read again one request at a time
            else if (pipeline > 1 && expected[i].contains(transaction)) // requests sent again have other numbers
                QCOMPARE(text.left(text.indexOf(transaction)), expected[i].left(expected[i].indexOf(transaction)));
            else if (expected[i].endsWith(u'*'))
                QVERIFY2(text.startsWith(expected[i].chopped(1)), qPrintable(text));
            else
                QCOMPARE(text, expected[i]);
            // Bounded by the time-out, not by the device: the slack is for a
            // loaded machine.
            QVERIFY2(rowTimes[i] < TimeoutMs + 2000, qPrintable(QString::number(rowTimes[i])));
            if (!result.Answered())
                QVERIFY(result.Values.isEmpty());
            if (result.Status == ProbeStatus::Exception) {
                QVERIFY(result.ExceptionCode >= 0 && result.ExceptionCode <= 255);
                QCOMPARE(result.Reason, ModbusExceptionText(result.ExceptionCode));
            }
        }
        if (pipeline > 1)
            return; // a device read one request at a time after all needs more connections
        QCOMPARE(server.connections, connections);
        QCOMPARE(results[0].Retries + results[1].Retries, retries);
    }
};

QTEST_GUILESS_MAIN(ProbeHostileDevicesTest)
#include "test_probe_hostile_devices.moc"
