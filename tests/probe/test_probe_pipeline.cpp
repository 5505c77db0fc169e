// Requests kept in flight together (ProbeSettings::Pipeline): against devices
// that answer them out of order, serve one at a time, mix them up or close the
// connection, every row gets its own values, a device that cannot serve them
// is read one request at a time from then on (told once), and no row fails
// only because its request went out with others.

#include "loopbackread.h"
#include "pipelineserver.h"

#include "probe/modbusprobe.h"
#include "probe/registerwatch.h"

#include <QSignalSpy>
#include <QTest>

using namespace trellim;
using trellim::test::PipelineServer;
using trellim::test::Read;
using Behaviour = trellim::test::PipelineServer::Behaviour;

Q_DECLARE_METATYPE(trellim::test::PipelineServer::Behaviour)

namespace {

constexpr int TimeoutMs = 300;

// Nine reads a pass: eight short rows apart, and one of 130 registers that
// goes out in two requests.
QList<ProbeRequest> Rows(quint16 port)
{
    QList<ProbeRequest> rows;
    for (int i = 0; i < 8; ++i)
        rows << Read(i + 1, port, 10 * i, i % 2 + 1, i == 5 ? AccessReadInput : AccessReadHolding);
    rows << Read(9, port, 200, 130);
    return rows;
}
constexpr int RequestsAPass = 10;

ProbeSettings Settings()
{
    ProbeSettings settings;
    settings.TimeoutMs = TimeoutMs;
    settings.MaxGap = 0;
    settings.Pipeline = 4;
    return settings;
}

void CheckAnswer(const ProbeRequest& row, const ProbeResult& result)
{
    QVERIFY2(result.Answered(), qPrintable(result.Reason));
    QCOMPARE(result.Values.size(), row.Quantity);
    for (int i = 0; i < row.Quantity; ++i)
        QCOMPARE(static_cast<int>(result.Values.at(i)), 100 + row.Address + i);
}

} // namespace

class ProbePipelineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Probe_data()
    {
        // fellBack: the device cannot serve requests in flight together.
        // answered: honest replies the device sent (-1: not checked); 10
        // means no row was read twice.
        QTest::addColumn<Behaviour>("behaviour");
        QTest::addColumn<bool>("fellBack");
        QTest::addColumn<int>("answered");
        QTest::newRow("out of order") << Behaviour::OutOfOrder << false << RequestsAPass;
        QTest::newRow("one at a time") << Behaviour::OneAtATime << true << RequestsAPass;
        QTest::newRow("mixes up") << Behaviour::MixUp << true << -1;
        QTest::newRow("closes when several") << Behaviour::CloseWhenSeveral << true << RequestsAPass;
    }

    void Probe()
    {
        QFETCH(Behaviour, behaviour);
        QFETCH(bool, fellBack);
        QFETCH(int, answered);
        PipelineServer server(behaviour);
        const QList<ProbeRequest> rows = Rows(server.Port());
        ModbusProbe probe;
        QList<int> order;
        connect(&probe, &ModbusProbe::RowProbed, this, [&](int index, const ProbeResult& result) {
            order << index;
            CheckAnswer(rows.at(index), result);
        });
        QSignalSpy finished(&probe, &ModbusProbe::Finished);
        probe.Start(rows, Settings());
        QVERIFY(finished.wait(10000));

        QCOMPARE(order, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
        const QList<ProbeDeviceRequests> sent = probe.RequestsSent();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].PipelineFellBack, fellBack);
        // Those lost and sent again are counted.
        QCOMPARE(sent[0].Requests, server.received);
        // Several were in flight together.
        QVERIFY(server.mostWaiting > 1 || server.dropped > 0);
        if (!fellBack) {
            QCOMPARE(sent[0].Requests, RequestsAPass);
            QCOMPARE(server.connections, 1);
        } else {
            QVERIFY(sent[0].Requests > RequestsAPass);
        }
        if (answered >= 0)
            QCOMPARE(server.answered, answered);
    }

    void Probe_OneRequestInFlightByDefault()
    {
        PipelineServer server(Behaviour::OneAtATime);
        const QList<ProbeRequest> rows = Rows(server.Port());
        ProbeSettings settings = Settings();
        settings.Pipeline = 1;
        ModbusProbe probe;
        connect(&probe, &ModbusProbe::RowProbed, this,
                [&](int index, const ProbeResult& result) { CheckAnswer(rows.at(index), result); });
        QSignalSpy finished(&probe, &ModbusProbe::Finished);
        probe.Start(rows, settings);
        QVERIFY(finished.wait(10000));
        QCOMPARE(server.mostWaiting, 1);
        QCOMPARE(server.dropped, 0);
        QCOMPARE(probe.RequestsSent().at(0).Requests, RequestsAPass);
        QVERIFY(!probe.RequestsSent().at(0).PipelineFellBack);
    }

    // A silent device is no fault of pipelining: its rows time out as they
    // would one at a time, after as many time-outs in a row.
    void Probe_SilentDevice()
    {
        PipelineServer server(Behaviour::Silent);
        const QList<ProbeRequest> rows = Rows(server.Port());
        ModbusProbe probe;
        QList<ProbeStatus> statuses;
        connect(&probe, &ModbusProbe::RowProbed, this,
                [&](int, const ProbeResult& result) { statuses << result.Status; });
        QSignalSpy finished(&probe, &ModbusProbe::Finished);
        probe.Start(rows, Settings());
        QVERIFY(finished.wait(10000));
        QCOMPARE(statuses.size(), rows.size());
        QCOMPARE(statuses.count(ProbeStatus::TimedOut), 3);
        QCOMPARE(statuses.count(ProbeStatus::NotTried), rows.size() - 3);
        QVERIFY(!probe.RequestsSent().at(0).PipelineFellBack);
        QCOMPARE(probe.RequestsSent().at(0).Requests, server.received);
    }

    void Watch_data() { Probe_data(); }

    // Three rounds: every reading right, the fall-back told once, and the
    // passes after it one request at a time.
    void Watch()
    {
        QFETCH(Behaviour, behaviour);
        QFETCH(bool, fellBack);
        PipelineServer server(behaviour);
        const QList<ProbeRequest> rows = Rows(server.Port());
        WatchSettings settings;
        settings.Probe = Settings();
        settings.IntervalMs = WatchMinimumIntervalMs;
        settings.Rounds = 3;
        RegisterWatch watch;
        int readings = 0;
        connect(&watch, &RegisterWatch::RowRead, this, [&](int index, const WatchReading& reading) {
            ++readings;
            CheckAnswer(rows.at(index), reading.Result);
        });
        QSignalSpy told(&watch, &RegisterWatch::PipelineFellBack);
        QSignalSpy finished(&watch, &RegisterWatch::Finished);
        watch.Start(rows, settings);
        QVERIFY(finished.wait(20000));

        QCOMPARE(told.size(), fellBack ? 1 : 0);
        if (fellBack)
            QCOMPARE(told.at(0).at(0).toString(), QStringLiteral("127.0.0.1:%1").arg(server.Port()));
        const QList<WatchDeviceTally> tallies = watch.Tallies();
        QCOMPARE(tallies.size(), 1);
        // A pass that waited for a time-out may take the place of the round
        // that started meanwhile.
        QCOMPARE(readings, tallies[0].Passes * rows.size());
        QCOMPARE(tallies[0].Passes, fellBack ? tallies[0].Passes : 3);
        QVERIFY(tallies[0].Passes >= 2);
        QCOMPARE(tallies[0].PipelineFellBack, fellBack);
        QCOMPARE(tallies[0].Requests, server.received);
        QCOMPARE(watch.RequestsPerRound(), RequestsAPass);
        if (!fellBack)
            QCOMPARE(tallies[0].Requests, 3 * RequestsAPass);
    }
};

QTEST_GUILESS_MAIN(ProbePipelineTest)
#include "test_probe_pipeline.moc"
