// trellim-cli probe as a process against a Modbus server on 127.0.0.1: the
// lines in document order, the summary, JSON, the connection values from
// pargen.xml and the options, a device closing after each reply, and the exit
// codes.

#include "modbustestserver.h"
#include "pipelineserver.h"
#include "rawmodbusserver.h"

#include "common/testfiles.h"

#include "documents/pdosettings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using trellim::fixtures::WriteFile;
using trellim::test::ModbusTestServer;
using trellim::test::PipelineServer;
using trellim::test::RawModbusServer;
using trellim::test::SilentServer;

namespace {

// Built from the build's binary folder; initTestCase fails at once when the CLI is not there, so
// no test runs against a missing program.
const QString kCli = QStringLiteral(TRELLIM_BIN_DIR "/trellim-cli");

// What one run of the CLI left behind. exitCode stays -1 when the process hung past the wait or
// did not exit normally, so every exit-code check then fails instead of passing by chance.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the CLI while this process's event loop serves the test servers.
Run RunCli(const QStringList& arguments)
{
    // The spy's wait runs this process's event loop, so the servers held by the tests accept
    // connections and answer while the CLI runs; a blocking wait on the process would keep them
    // from serving.
    QProcess process;
    QSignalSpy finished(&process, &QProcess::finished);
    // Every run is the probe subcommand; the tests pass only the project folder and options.
    process.start(kCli, QStringList{QStringLiteral("probe")} + arguments);
    Run run;
    // Thirty seconds covers the slowest cases here, such as time-outs and retries; past that the
    // process is killed and reaped, and the empty Run is returned.
    if (!finished.wait(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // A crash yields -1, which no check expects, rather than whatever exit code the crashed
    // process reports.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QByteArray VarRow(int word, int quantity, int access, const char* b1 = "127")
{
    return QByteArray("<row Index=\"8192\" IP_Add_B1=\"") + b1
           + "\" IP_Add_B2=\"0\" IP_Add_B3=\"0\" IP_Add_B4=\"1\" Address_Word=\"" + QByteArray::number(word)
           + "\" Quantity=\"" + QByteArray::number(quantity) + "\" Read_Write=\"" + QByteArray::number(access)
           + "\" Mnemonic=\"m\"/>";
}

// pargen.xml with a time-out in milliseconds and a port. Both are bytes, not numbers, so tests can
// write texts the CLI must refuse, such as "abc" or "70000".
QByteArray Pargen(const QByteArray& port, const QByteArray& timeout = "1000")
{
    return "<General_Parameter><Time_Out>" + timeout + "</Time_Out><Port>" + port + "</Port></General_Parameter>";
}

} // namespace

// The tests share one ModbusTestServer and one project folder, so each test rewrites var.xml and
// pargen.xml and removes a pdo.xml an earlier test may have left; otherwise the PDO word would be
// probed as an extra row.
class CliProbeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QFile::exists(kCli));
        // The shared server takes a free port once; tests write that port into pargen.xml or pass
        // it with --port.
        QVERIFY(server_.Listen());
        QVERIFY(dir_.isValid());
        project_ = dir_.filePath(QStringLiteral("project"));
        QVERIFY(QDir().mkpath(project_));
    }

    // Five rows covering each outcome. Row 1 reads holding words 100-101 (1000 + address). Row 2
    // has Quantity 0 and is skipped without a line. Row 3, Read_Write 2, reads input registers,
    // 20000 + address. Row 4 has an invalid address. Row 5 asks for word 400, past the server's
    // 300 registers, so the server answers exception 02.
    void Probe_LinesInDocumentOrderAndSummary()
    {
        QFile::remove(project_ + QStringLiteral("/pdo.xml"));
        WriteFile(project_ + QStringLiteral("/var.xml"),
                  "<C_TO_Customer_Protocol>" + VarRow(100, 2, 0) + VarRow(5, 0, 0) + VarRow(7, 3, 2)
                      + VarRow(1, 1, 0, "999") + VarRow(400, 1, 1) + "</C_TO_Customer_Protocol>");
        WriteFile(project_ + QStringLiteral("/pargen.xml"), Pargen(QByteArray::number(server_.Port())));

        const Run run = RunCli({project_});
        // The same project run twice, once as text and once as JSON, so both outputs describe the
        // same probe.
        const Run json = RunCli({project_, QStringLiteral("--json")});

        // Exit code 1 because rows 4 and 5 were not answered.
        QCOMPARE(run.exitCode, 1);
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        // Four row lines and the summary; the skipped row has no line.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QStringLiteral("var.xml:1: ok: 127.0.0.1 word 100 x2: 1100 1101"));
        QCOMPARE(lines[1], QStringLiteral("var.xml:3: ok: 127.0.0.1 word 7 x3: 20007 20008 20009"));
        QCOMPARE(lines[2], QStringLiteral("var.xml:4: error: '999.0.0.1' is not a device address"));
        QCOMPARE(lines[3], QStringLiteral("var.xml:5: error: 127.0.0.1 word 400: 02 illegal data address"));
        // Only the start of the summary is fixed. The counts trace as follows: rows 1, 3 and 5
        // were sent and 2 answered; row 4 could not be probed; row 2 was skipped.
        QVERIFY2(lines[4].startsWith(QStringLiteral("2 of 3 rows answered, 1 did not; 1 row could not be probed; "
                                                    "1 row skipped (Quantity 0); 1 device, port %1, unit 255, ")
                                         .arg(server_.Port())),
                 qPrintable(lines[4]));
        // A row that could not be probed and one the device refused, each with its rule.
        const QJsonArray rows =
            QJsonDocument::fromJson(json.out.toUtf8()).object().value(QStringLiteral("rows")).toArray();
        // Four JSON rows: the skipped row is left out, so rows[2] is row 4 and rows[3] is row 5.
        QCOMPARE(rows.size(), 4);
        const QJsonObject notProbed = rows[2].toObject();
        QCOMPARE(notProbed.value(QStringLiteral("row")).toInt(), 4);
        QCOMPARE(notProbed.value(QStringLiteral("field")).toString(), QStringLiteral("IP Address"));
        QCOMPARE(notProbed.value(QStringLiteral("fieldKind")).toString(), QStringLiteral("column"));
        QCOMPARE(notProbed.value(QStringLiteral("rule")).toString(), QStringLiteral("probe.device-address"));
        QCOMPARE(notProbed.value(QStringLiteral("status")).toString(), QStringLiteral("not-probed"));
        const QJsonObject refused = rows[3].toObject();
        QCOMPARE(refused.value(QStringLiteral("document")).toString(), QStringLiteral("var.xml"));
        QCOMPARE(refused.value(QStringLiteral("row")).toInt(), 5);
        QCOMPARE(refused.value(QStringLiteral("rule")).toString(), QStringLiteral("probe.read"));
        QCOMPARE(refused.value(QStringLiteral("status")).toString(), QStringLiteral("exception"));
        QVERIFY(run.err.isEmpty());
    }

    // Text and JSON runs where every probed row answers. Both runs take their port from --port,
    // not from pargen.xml, and the JSON run also passes --unit 255.
    void Probe_AllAnsweredExitsZero_WithPdoWordsAndJson()
    {
        WriteFile(project_ + QStringLiteral("/var.xml"),
                  "<C_TO_Customer_Protocol>" + VarRow(10, 1, 0) + VarRow(11, 0, 0) + "</C_TO_Customer_Protocol>");
        // pargen.xml names a port where nothing listens: --port overrides it.
        WriteFile(project_ + QStringLiteral("/pargen.xml"), Pargen("abc"));
        // Starts from the default PDO settings and fills only the first word of Transmit PDO 1, so
        // that word is the only PDO word probed. It is shown as TP1_W1, word "$1F", which is hex
        // for 31, and the server holds 1031 there.
        trellim::PdoSettings pdo = trellim::PdoDefaults();
        pdo.Pdo(trellim::PdoDirection::Transmit, 1).Words[0] = {
            QStringLiteral("127.0.0.1"), QStringLiteral("$1F"), {}, {}};
        trellim::WritePdoSettings(project_ + QStringLiteral("/pdo.xml"), pdo);

        // Both runs override the unusable pargen port with the shared server's port; without
        // --port they would fail as Probe_BadPargenValueWithoutOptionFails does.
        const Run text = RunCli({project_, QStringLiteral("--port"), QString::number(server_.Port())});
        const Run json = RunCli({project_, QStringLiteral("--port"), QString::number(server_.Port()),
                                 QStringLiteral("--json"), QStringLiteral("--unit"), QStringLiteral("255")});

        QCOMPARE(text.exitCode, 0);
        QVERIFY2(text.out.startsWith(QStringLiteral("var.xml:1: ok: 127.0.0.1 word 10 x1: 1010\n"
                                                    "pdo.xml:TP1_W1: ok: 127.0.0.1 word 31 x1: 1031\n"
                                                    "2 of 2 rows answered; 1 row skipped")),
                 qPrintable(text.out + text.err));
        QCOMPARE(json.exitCode, 0);
        const QJsonObject root = QJsonDocument::fromJson(json.out.toUtf8()).object();
        QCOMPARE(root.value(QStringLiteral("port")).toInt(), server_.Port());
        const QJsonArray rows = root.value(QStringLiteral("rows")).toArray();
        QCOMPARE(rows.size(), 2);
        // The place in the shape every command's JSON writes it.
        const QJsonObject word = rows[1].toObject();
        QCOMPARE(word.value(QStringLiteral("document")).toString(), QStringLiteral("pdo.xml"));
        QCOMPARE(word.value(QStringLiteral("pdo")).toString(), QStringLiteral("Transmit PDO 1"));
        QCOMPARE(word.value(QStringLiteral("word")).toInt(), 1);
        // A PDO word has a place of its own, the PDO and the word, in place of the row number and
        // rule that var.xml rows carry.
        QVERIFY(!word.contains(QStringLiteral("row")) && !word.contains(QStringLiteral("rule")));
        const QJsonObject row = rows.first().toObject();
        QCOMPARE(row.value(QStringLiteral("row")).toInt(), 1);
        QCOMPARE(row.value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
        // Read_Write 0 was read with function 3, holding registers.
        QCOMPARE(row.value(QStringLiteral("function")).toInt(), 3);
        QCOMPARE(row.value(QStringLiteral("values")).toArray(), QJsonArray{1010});
        QCOMPARE(root.value(QStringLiteral("summary")).toObject().value(QStringLiteral("skipped")).toInt(), 1);
        QCOMPARE(root.value(QStringLiteral("summary")).toObject().value(QStringLiteral("retried")).toInt(), 0);
    }

    // The raw server answers the first request on each connection and closes it on the next. Trace
    // for one run: row 1 answered on connection 1; row 20 closes connection 1 and is sent again on
    // connection 2; row 40 is handled the same way on connection 3. That gives 3 answers, 2
    // retries, 5 requests and 3 connections per run.
    void Probe_DeviceClosingAfterEachReply_EveryRowAnswered_RetriesCounted()
    {
        QFile::remove(project_ + QStringLiteral("/pdo.xml"));
        RawModbusServer closing(RawModbusServer::Behaviour::CloseAfterEachReply);
        QVERIFY(closing.Listening());
        // Rows far apart: a request each.
        WriteFile(project_ + QStringLiteral("/var.xml"), "<C_TO_Customer_Protocol>" + VarRow(1, 1, 0) + VarRow(20, 2, 0)
                                                             + VarRow(40, 1, 0) + "</C_TO_Customer_Protocol>");
        WriteFile(project_ + QStringLiteral("/pargen.xml"), Pargen(QByteArray::number(closing.Port())));

        // Both runs use the same raw server, so its connection count adds up across them.
        const Run text = RunCli({project_});
        const Run json = RunCli({project_, QStringLiteral("--json")});

        QCOMPARE(text.exitCode, 0);
        QVERIFY2(text.out.startsWith(
                     QStringLiteral("var.xml:1: ok: 127.0.0.1 word 1 x1: 101\n"
                                    "var.xml:2: ok: 127.0.0.1 word 20 x2: 120 121\n"
                                    "var.xml:3: ok: 127.0.0.1 word 40 x1: 140\n"
                                    "3 of 3 rows answered; 2 requests sent again on a new connection; 1 device,")),
                 qPrintable(text.out + text.err));
        QCOMPARE(json.exitCode, 0);
        const QJsonObject summary =
            QJsonDocument::fromJson(json.out.toUtf8()).object().value(QStringLiteral("summary")).toObject();
        QCOMPARE(summary.value(QStringLiteral("answered")).toInt(), 3);
        QCOMPARE(summary.value(QStringLiteral("retried")).toInt(), 2);
        QCOMPARE(summary.value(QStringLiteral("requests")).toInt(), 5);
        // Three connections per run times two runs.
        QCOMPARE(closing.connections, 6);
    }

    // The silent server accepts connections and never answers, so the row fails by time-out. The
    // limit comes from pargen.xml, 200 ms, and --rows 2 limits the probe to row 2 of the three.
    void Probe_TimeOutFromPargenAndRowsOption()
    {
        QFile::remove(project_ + QStringLiteral("/pdo.xml"));
        SilentServer silent;
        QVERIFY(silent.Listening());
        WriteFile(project_ + QStringLiteral("/var.xml"), "<C_TO_Customer_Protocol>" + VarRow(1, 1, 0) + VarRow(2, 1, 0)
                                                             + VarRow(3, 1, 0) + "</C_TO_Customer_Protocol>");
        WriteFile(project_ + QStringLiteral("/pargen.xml"), Pargen(QByteArray::number(silent.Port()), "200"));

        const Run run = RunCli({project_, QStringLiteral("--rows"), QStringLiteral("2")});

        QCOMPARE(run.exitCode, 1);
        // "1 row" with no plural: only the selected row counts toward the summary.
        QVERIFY2(run.out.startsWith(QStringLiteral("var.xml:2: error: 127.0.0.1 word 2: time-out after 200 ms\n"
                                                   "0 of 1 row answered, 1 did not;")),
                 qPrintable(run.out));
    }

    // Rows 10, 11-12 and 14 lie close together, and 40 lies far away. By default the CLI joins the
    // first three into one read of 10..14, five registers including unused word 13, so there are 2
    // requests. With --max-gap 0, only the rows that touch are joined: 10..12, then 14, then 40, 3
    // requests in all.
    void Probe_NeighboursReadTogether_RequestsCounted_MaxGap()
    {
        QFile::remove(project_ + QStringLiteral("/pdo.xml"));
        WriteFile(project_ + QStringLiteral("/var.xml"), "<C_TO_Customer_Protocol>" + VarRow(10, 1, 0)
                                                             + VarRow(11, 2, 0) + VarRow(14, 1, 0) + VarRow(40, 1, 0)
                                                             + "</C_TO_Customer_Protocol>");
        WriteFile(project_ + QStringLiteral("/pargen.xml"), Pargen(QByteArray::number(server_.Port())));

        // The shared server keeps every request it serves, so the list is cleared before each run
        // is counted.
        server_.requests.clear();
        const Run text = RunCli({project_});
        using Request = ModbusTestServer::Request;
        QCOMPARE(server_.requests, (QList<Request>{{3, 10, 5}, {3, 40, 1}}));
        server_.requests.clear();
        const Run json = RunCli({project_, QStringLiteral("--json"), QStringLiteral("--max-gap"), QStringLiteral("0")});
        QCOMPARE(server_.requests, (QList<Request>{{3, 10, 3}, {3, 14, 1}, {3, 40, 1}}));

        // Joined reads still give each row only its own words.
        QCOMPARE(text.exitCode, 0);
        QVERIFY2(text.out.startsWith(QStringLiteral("var.xml:1: ok: 127.0.0.1 word 10 x1: 1010\n"
                                                    "var.xml:2: ok: 127.0.0.1 word 11 x2: 1011 1012\n"
                                                    "var.xml:3: ok: 127.0.0.1 word 14 x1: 1014\n"
                                                    "var.xml:4: ok: 127.0.0.1 word 40 x1: 1040\n")),
                 qPrintable(text.out));
        QVERIFY2(text.out.contains(QStringLiteral(", unit 255, 2 requests, ")), qPrintable(text.out));
        QCOMPARE(json.exitCode, 0);
        const QJsonObject root = QJsonDocument::fromJson(json.out.toUtf8()).object();
        QCOMPARE(root.value(QStringLiteral("maxGap")).toInt(), 0);
        const QJsonObject summary = root.value(QStringLiteral("summary")).toObject();
        QCOMPARE(summary.value(QStringLiteral("requests")).toInt(), 3);
        const QJsonArray perDevice = summary.value(QStringLiteral("requestsPerDevice")).toArray();
        QCOMPARE(perDevice.size(), 1);
        QCOMPARE(perDevice[0].toObject().value(QStringLiteral("device")).toString(),
                 QStringLiteral("127.0.0.1:%1").arg(server_.Port()));
        QCOMPARE(perDevice[0].toObject().value(QStringLiteral("requests")).toInt(), 3);
    }

    // --pipeline 4: a device that answers requests in flight out of order has
    // every row right; one that drops those that come while it is busy is
    // read one request at a time, said once, and still has every row right.
    void Probe_Pipeline_DeviceThatCannotServeItFallsBack()
    {
        // Four rows far apart, so there are four requests. The expected row lines are the same for
        // both servers, which shows that answers are matched to requests and not to arrival order.
        QFile::remove(project_ + QStringLiteral("/pdo.xml"));
        WriteFile(project_ + QStringLiteral("/var.xml"), "<C_TO_Customer_Protocol>" + VarRow(1, 1, 0) + VarRow(20, 2, 0)
                                                             + VarRow(40, 1, 0) + VarRow(60, 1, 0)
                                                             + "</C_TO_Customer_Protocol>");
        const QString rows = QStringLiteral("var.xml:1: ok: 127.0.0.1 word 1 x1: 101\n"
                                            "var.xml:2: ok: 127.0.0.1 word 20 x2: 120 121\n"
                                            "var.xml:3: ok: 127.0.0.1 word 40 x1: 140\n"
                                            "var.xml:4: ok: 127.0.0.1 word 60 x1: 160\n");
        const QStringList options{QStringLiteral("--pipeline"), QStringLiteral("4")};

        PipelineServer outOfOrder(PipelineServer::Behaviour::OutOfOrder);
        // A short time-out, 300 ms, keeps the runs brief when requests go unanswered.
        WriteFile(project_ + QStringLiteral("/pargen.xml"), Pargen(QByteArray::number(outOfOrder.Port()), "300"));
        const Run inOrder = RunCli(QStringList{project_} + options);
        QCOMPARE(inOrder.exitCode, 0);
        QVERIFY2(inOrder.out.startsWith(rows
                                        + QStringLiteral("4 of 4 rows answered; 1 device, port %1, unit 255, "
                                                         "4 requests, ")
                                              .arg(outOfOrder.Port())),
                 qPrintable(inOrder.out + inOrder.err));
        // Proves that several requests really were waiting together at the server, so the right
        // rows came from handling reversed replies and not from a lack of pipelining.
        QVERIFY(outOfOrder.mostWaiting > 1);

        // This server drops every request that arrives while it serves another. The CLI must
        // notice, say so once, and fall back to one request at a time.
        PipelineServer oneAtATime(PipelineServer::Behaviour::OneAtATime);
        const QString device = QStringLiteral("127.0.0.1:%1").arg(oneAtATime.Port());
        WriteFile(project_ + QStringLiteral("/pargen.xml"), Pargen(QByteArray::number(oneAtATime.Port()), "300"));
        const Run text = RunCli(QStringList{project_} + options);
        const Run json = RunCli(QStringList{project_, QStringLiteral("--json")} + options);

        QCOMPARE(text.exitCode, 0);
        const QString told =
            device
            + QStringLiteral(": the device did not serve 4 requests in flight; it is read one request at a time\n");
        QVERIFY2(text.out.startsWith(rows + told + QStringLiteral("4 of 4 rows answered; 1 device,")),
                 qPrintable(text.out + text.err));
        // Only one "in flight" notice appears even though several requests were lost.
        QCOMPARE(text.out.count(QStringLiteral("in flight")), 1);
        QCOMPARE(json.exitCode, 0);
        const QJsonObject root = QJsonDocument::fromJson(json.out.toUtf8()).object();
        QCOMPARE(root.value(QStringLiteral("pipeline")).toInt(), 4);
        const QJsonObject summary = root.value(QStringLiteral("summary")).toObject();
        QCOMPARE(summary.value(QStringLiteral("answered")).toInt(), 4);
        const QJsonObject perDevice = summary.value(QStringLiteral("requestsPerDevice")).toArray().at(0).toObject();
        QCOMPARE(perDevice.value(QStringLiteral("device")).toString(), device);
        QCOMPARE(perDevice.value(QStringLiteral("pipelineFellBack")).toBool(), true);
        // The dropped requests were sent again, and count.
        QVERIFY(summary.value(QStringLiteral("requests")).toInt() > 4);
        // Four rows answered honestly in each of the two runs. Every other request the server
        // received was one it dropped, so received equals answered plus dropped.
        QCOMPARE(oneAtATime.answered, 8);
        QCOMPARE(oneAtATime.received, oneAtATime.answered + oneAtATime.dropped);
    }

    // 70000 is beyond the TCP port range. With no --port to override it, the CLI stops before
    // probing: exit 1, nothing on stdout, and the reason on stderr.
    void Probe_BadPargenValueWithoutOptionFails()
    {
        WriteFile(project_ + QStringLiteral("/pargen.xml"), Pargen("70000"));

        const Run run = RunCli({project_});

        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(
            run.err.contains(QStringLiteral("pargen.xml: Port '70000' is not a TCP port from 1 to 65535; give --port")),
            qPrintable(run.err));
    }

    // Each case gives a value just outside what the option accepts, or an unknown option. Every
    // one must end with usage exit code 2 and the named message on stderr.
    void Probe_UsageErrors_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        QTest::newRow("rows reversed") << QStringList{"--rows", "5-3"} << "--rows takes A-B";
        QTest::newRow("rows from 0") << QStringList{"--rows", "0-3"} << "--rows takes A-B";
        // "1401" is one row past the end of the grid the message refers to.
        QTest::newRow("rows past the grid") << QStringList{"--rows", "1-1401"} << "--rows takes A-B";
        QTest::newRow("port 0") << QStringList{"--port", "0"} << "--port takes a TCP port";
        QTest::newRow("port 65536") << QStringList{"--port", "65536"} << "--port takes a TCP port";
        QTest::newRow("time-out 0") << QStringList{"--timeout", "0"} << "--timeout takes milliseconds";
        QTest::newRow("unit 256") << QStringList{"--unit", "256"} << "--unit takes a unit identifier";
        QTest::newRow("max-gap -1") << QStringList{"--max-gap", "-1"} << "--max-gap takes a number of registers";
        QTest::newRow("max-gap 124") << QStringList{"--max-gap", "124"} << "--max-gap takes a number of registers";
        QTest::newRow("pipeline 0") << QStringList{"--pipeline", "0"} << "--pipeline takes a number of requests";
        QTest::newRow("pipeline 17") << QStringList{"--pipeline", "17"} << "--pipeline takes a number of requests";
        QTest::newRow("unknown option") << QStringList{"--write"} << "Unknown option 'write'";
    }

    // The project folder always comes first, so only the options cause the failure.
    void Probe_UsageErrors()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, message);

        const Run run = RunCli(QStringList{project_} + options);

        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }

    // Rows and a PDO word with formats in decoding.xml: the value with its
    // unit after the raw words, in the text, the JSON and the watch's record;
    // a row without a format, and a 32-bit type on one register, stay raw.
    void Probe_TypedRows_ValuesBesideTheRawWords()
    {
        const auto row = [](const char* index, int word, int quantity) {
            return QByteArray("<row Index=\"") + index
                   + "\" IP_Add_B1=\"127\" IP_Add_B2=\"0\" IP_Add_B3=\"0\" IP_Add_B4=\"1\" Address_Word=\""
                   + QByteArray::number(word) + "\" Quantity=\"" + QByteArray::number(quantity)
                   + "\" Read_Write=\"0\" Mnemonic=\"m\"/>";
        };
        // 230.5 as float32 ABCD, a float32 NaN, -50 as int16, 100000 and 7 as uint32 CDAB.
        const QList<quint16> words = {0x4366, 0x8000, 0x7FC0, 0x0000, 0xFFCE, 0x86A0, 0x0001, 0x0007, 0x0000};
        for (int i = 0; i < words.size(); ++i)
            server_.setData(QModbusDataUnit::HoldingRegisters, static_cast<quint16>(250 + i), words[i]);
        WriteFile(project_ + QStringLiteral("/var.xml"),
                  "<C_TO_Customer_Protocol>" + row("$2000", 250, 2) + row("$2001", 252, 2) + row("$2002", 254, 1)
                      + row("$2003", 10, 1) + row("$2004", 255, 4) + row("$2005", 11, 1) + "</C_TO_Customer_Protocol>");
        WriteFile(project_ + QStringLiteral("/pargen.xml"), Pargen(QByteArray::number(server_.Port())));
        trellim::PdoSettings pdo = trellim::PdoDefaults();
        pdo.Pdo(trellim::PdoDirection::Transmit, 1).Words[0] = {
            QStringLiteral("127.0.0.1"), QStringLiteral("$1F"), {}, {}};
        trellim::WritePdoSettings(project_ + QStringLiteral("/pdo.xml"), pdo);
        WriteFile(project_ + QStringLiteral("/decoding.xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Decoding>\n"
                  " <Sdo Index=\"$2000\" Type=\"float32\" Unit=\"V\"/>\n"
                  " <Sdo Index=\"$2001\" Type=\"float32\" Unit=\"V\"/>\n"
                  " <Sdo Index=\"$2002\" Type=\"int16\" Scale=\"0.1\" Unit=\"A\"/>\n"
                  " <Sdo Index=\"$2004\" Type=\"uint32\" Order=\"CDAB\" Unit=\"kWh\"/>\n"
                  " <Sdo Index=\"$2005\" Type=\"float32\"/>\n"
                  " <PdoWord Pdo=\"TP1\" Word=\"1\" Type=\"hex\"/>\n"
                  "</Decoding>\n");
        const QString record = dir_.filePath(QStringLiteral("typed.csv"));

        const Run text = RunCli({project_});
        const Run json = RunCli({project_, QStringLiteral("--json")});
        const Run watch =
            RunCli({project_, QStringLiteral("--watch"), QStringLiteral("--count"), QStringLiteral("1"),
                    QStringLiteral("--interval"), QStringLiteral("100"), QStringLiteral("--record"), record});
        // Removed right after the three runs so the typed formats do not change the raw output of
        // later tests.
        QFile::remove(project_ + QStringLiteral("/decoding.xml"));

        QCOMPARE(text.exitCode, 0);
        // Only the first seven lines are compared, one per row and the PDO word, and the summary
        // after them is left out.
        QCOMPARE(text.out.split(u'\n').mid(0, 7),
                 (QStringList{"var.xml:1: ok: 127.0.0.1 word 250 x2: 17254 32768 = 230.5 V",
                              "var.xml:2: ok: 127.0.0.1 word 252 x2: 32704 0 = NaN V",
                              "var.xml:3: ok: 127.0.0.1 word 254 x1: 65486 = -5 A",
                              "var.xml:4: ok: 127.0.0.1 word 10 x1: 1010",
                              "var.xml:5: ok: 127.0.0.1 word 255 x4: 34464 1 7 0 = 100000 kWh, 7 kWh",
                              "var.xml:6: ok: 127.0.0.1 word 11 x1: 1011",
                              "pdo.xml:TP1_W1: ok: 127.0.0.1 word 31 x1: 1031 = 0x0407"}));

        QCOMPARE(json.exitCode, 0);
        const QJsonArray rows =
            QJsonDocument::fromJson(json.out.toUtf8()).object().value(QStringLiteral("rows")).toArray();
        QCOMPARE(rows.size(), 7);
        const auto object = [&rows](int i) { return rows[i].toObject(); };
        QCOMPARE(object(0).value(QStringLiteral("values")).toArray(), (QJsonArray{17254, 32768}));
        QCOMPARE(object(0).value(QStringLiteral("type")).toString(), QStringLiteral("float32"));
        QCOMPARE(object(0).value(QStringLiteral("value")).toDouble(), 230.5);
        QCOMPARE(object(0).value(QStringLiteral("unit")).toString(), QStringLiteral("V"));
        // valueText appears only when the decoded value has no JSON number, as with NaN, where
        // value is null.
        QVERIFY(!object(0).contains(QStringLiteral("valueText")));
        QVERIFY(object(1).value(QStringLiteral("value")).isNull());
        QCOMPARE(object(1).value(QStringLiteral("valueText")).toString(), QStringLiteral("NaN"));
        QCOMPARE(object(2).value(QStringLiteral("value")).toDouble(), -5.0);
        for (const int untyped : {3, 5}) {
            for (const char* key : {"type", "value", "decodedValues", "unit"})
                QVERIFY2(!object(untyped).contains(QLatin1String(key)), key);
        }
        // Two decoded values from one row go into decodedValues in place of a single value.
        QCOMPARE(object(4).value(QStringLiteral("decodedValues")).toArray(), (QJsonArray{100000, 7}));
        QVERIFY(!object(4).contains(QStringLiteral("value"))
                && !object(4).contains(QStringLiteral("decodedValueTexts")));
        // The hex format still gives the number in JSON; the hex text appears only in the text
        // output.
        QCOMPARE(object(6).value(QStringLiteral("value")).toInt(), 1031);
        QCOMPARE(object(6).value(QStringLiteral("unit")).toString(), QString());

        // --watch with --count 1 takes a single sample, 100 ms apart, and records it to a CSV
        // file.
        QCOMPARE(watch.exitCode, 0);
        QVERIFY2(watch.out.contains(QStringLiteral(" var.xml:1: ok: 127.0.0.1 word 250 x2: 17254 32768 = 230.5 V\n")),
                 qPrintable(watch.out));
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList lines;
        // Each CSV line starts with a time, which differs between runs, so everything up to the
        // first comma is dropped before comparing.
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                lines << QString::fromUtf8(line.mid(line.indexOf(',') + 1)); // without the time
        }
        QCOMPARE(lines.value(0), QStringLiteral("row,word,value,state,error,decoded,unit"));
        // One CSV line for each word. The decoded value and unit sit on the word where a value
        // starts, so row 5's second uint32 shows on word 3, and the other words of a typed value
        // leave decoded empty.
        for (const char* expected : {"var.xml:1,1,17254,ok,,230.5,V", "var.xml:1,2,32768,ok,,,",
                                     "var.xml:2,1,32704,ok,,NaN,V", "var.xml:4,1,1010,ok,,,", "var.xml:5,3,7,ok,,7,kWh",
                                     "var.xml:6,1,1011,ok,,,", "pdo.xml:TP1_W1,1,1031,ok,,0x0407,"})
            QVERIFY2(lines.contains(QLatin1String(expected)), expected);
    }

    // The folder is never created, so the CLI exits with 1 and reports it on stderr.
    void Probe_MissingFolderFails()
    {
        const Run run = RunCli({dir_.filePath(QStringLiteral("absent"))});

        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains(QStringLiteral("does not exist")));
    }

private:
    // One Modbus server with 300 registers that most tests use.
    // Probe_TypedRows_ValuesBesideTheRawWords changes its words 250..258 for the tests that run
    // after it.
    ModbusTestServer server_;
    QTemporaryDir dir_;
    QString project_;
};

// A QCoreApplication without a GUI provides the event loop that QProcess, the spies and the test
// servers need.
QTEST_GUILESS_MAIN(CliProbeTest)
#include "test_cli_probe.moc"
