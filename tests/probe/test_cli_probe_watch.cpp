// trellim-cli probe --watch as a process against a Modbus server on
// 127.0.0.1: the lines of the first round, the summary per device, --count,
// --record (and what a kill or a hang-up leaves of it), Ctrl+C, a device that
// closes after each reply, and the usage errors of the watch options.

#include "modbustestserver.h"
#include "rawmodbusserver.h"

#include "common/testfiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#endif

using trellim::fixtures::WriteFile;
using trellim::test::ModbusTestServer;
using trellim::test::RawModbusServer;

namespace {

// Path of the built command-line tool. The TRELLIM_BIN_DIR string literal is joined to the file
// name at compile time, and initTestCase checks that the file exists before any test runs.
const QString kCli = QStringLiteral(TRELLIM_BIN_DIR "/trellim-cli");

// Outcome of one CLI process. exitCode stays -1 when the process crashed, was killed by a signal,
// or had to be killed after hanging.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Waits for the process with a QSignalSpy, which runs the event loop while it waits, unlike a
// blocking waitForFinished. This lets the Modbus servers created in this thread go on answering
// the CLI.
Run Finish(QProcess& process)
{
    Run run;
    // A process that has already ended emits no further finished signal, so the wait is skipped
    // and the spy is not left waiting 30 s for nothing.
    if (process.state() != QProcess::NotRunning) {
        QSignalSpy finished(&process, &QProcess::finished);
        // On a hang the process is killed and its partial output is kept. The prefix on err makes
        // the failing assertion that prints err show why the run ended, and exitCode stays -1.
        if (!finished.wait(30000)) {
            process.kill();
            process.waitForFinished();
            run.out = QString::fromUtf8(process.readAllStandardOutput());
            run.err = QStringLiteral("(still running after 30 s) ") + QString::fromUtf8(process.readAllStandardError());
            return run;
        }
    }
    // Only a normal exit gives a real code. A crash or death by signal yields -1, so comparisons
    // against 0, 1 or 2 fail.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Prepends the probe subcommand and runs the tool to its end through Finish.
Run RunCli(const QStringList& arguments)
{
    QProcess process;
    process.start(kCli, QStringList{QStringLiteral("probe")} + arguments);
    return Finish(process);
}

// Returns an empty array when the file cannot be opened, so the checks on its content fail instead
// of crashing.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray VarRow(int word, int quantity)
{
    return "<row Index=\"8192\" IP_Add_B1=\"127\" IP_Add_B2=\"0\" IP_Add_B3=\"0\" IP_Add_B4=\"1\" Address_Word=\""
           + QByteArray::number(word) + "\" Quantity=\"" + QByteArray::number(quantity)
           + "\" Read_Write=\"0\" Mnemonic=\"m\"/>";
}

} // namespace

class CliProbeWatchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Sets up the shared project used by every test that passes no --port. var.xml gets two rows
    // (var.xml:1 at word 100 x2, var.xml:2 at word 7 x1), and pargen.xml points the CLI at
    // server_'s port.
    void initTestCase()
    {
        QVERIFY(QFile::exists(kCli));
        QVERIFY(server_.Listen());
        QVERIFY(dir_.isValid());
        project_ = dir_.filePath(QStringLiteral("project"));
        QVERIFY(QDir().mkpath(project_));
        WriteFile(project_ + QStringLiteral("/var.xml"),
                  "<C_TO_Customer_Protocol>" + VarRow(100, 2) + VarRow(7, 1) + "</C_TO_Customer_Protocol>");
        WriteFile(project_ + QStringLiteral("/pargen.xml"), "<General_Parameter><Time_Out>2000</Time_Out><Port>"
                                                                + QByteArray::number(server_.Port())
                                                                + "</Port></General_Parameter>");
    }

    // Three rounds 100 ms apart with a CSV record. Values never change, so only the first round
    // prints row lines, and the summary counts all three rounds.
    void Watch_CountAndRecord()
    {
        const QString record = dir_.filePath(QStringLiteral("watch.csv"));
        server_.requests.clear();

        const Run run =
            RunCli({project_, QStringLiteral("--watch"), QStringLiteral("--interval"), QStringLiteral("100"),
                    QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("--record"), record});

        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        // SkipEmptyParts drops the empty piece after the final newline, so only real lines are
        // counted.
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        // Unchanged values: a line per row for the first answer only.
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines[0].endsWith(QStringLiteral(" var.xml:1: ok: 127.0.0.1 word 100 x2: 1100 1101")),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].endsWith(QStringLiteral(" var.xml:2: ok: 127.0.0.1 word 7 x1: 1007")), qPrintable(lines[1]));
        // Every change line starts with a "yyyy-MM-dd hh:mm:ss.zzz " timestamp; the line-0 checks
        // above match only its end.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "))
                     .match(lines[0])
                     .hasMatch(),
                 qPrintable(lines[0]));
        QVERIFY2(lines[2].startsWith(QStringLiteral("3 rounds of 2 rows, every 100 ms, in ")), qPrintable(lines[2]));
        QVERIFY2(lines[2].endsWith(QStringLiteral(" s, 2 requests a round")), qPrintable(lines[2]));
        // Per-device summary: 3 rounds of 2 requests give 6 answers and 6 requests.
        QCOMPARE(lines[3],
                 QStringLiteral("127.0.0.1:%1: 3 rounds, 6 answers, 0 time-outs, 6 requests").arg(server_.Port()));
        // The server must have seen exactly the 6 requests the summary reports.
        QCOMPARE(server_.requests.size(), 6);

        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> csv = file.readAll().split('\n');
        QCOMPARE(csv.size(), 1 + 3 * 3 + 1); // header, three registers a round, the last line's end
        QCOMPARE(csv.first(), QByteArray("time,row,word,value,state,error"));
        // The word column is the 1-based position inside the row: var.xml:1 covers words 100 and
        // 101, recorded as word 1 = 1100 and word 2 = 1101. The error field is empty on ok lines.
        QVERIFY2(csv[1].endsWith(",var.xml:1,1,1100,ok,"), csv[1].constData());
        QVERIFY2(csv[2].endsWith(",var.xml:1,2,1101,ok,"), csv[2].constData());
        QVERIFY2(csv[3].endsWith(",var.xml:2,1,1007,ok,"), csv[3].constData());
    }

    // Uses its own device through --port, which overrides the port from pargen.xml. --count 90 at
    // 100 ms keeps the watch going long enough to span the outage and the 5 s retry.
    void Watch_Outage_LinesInTimeOrder_RecoveryNotSilent_FailuresRecorded()
    {
        // The device goes away once its first answers are in, and comes back
        // a second later; it is tried again 5 s after it fell silent.
        ModbusTestServer device;
        QVERIFY(device.Listen());
        const QString record = dir_.filePath(QStringLiteral("outage.csv"));
        QProcess process;
        process.start(kCli,
                      {QStringLiteral("probe"), project_, QStringLiteral("--port"), QString::number(device.Port()),
                       QStringLiteral("--watch"), QStringLiteral("--interval"), QStringLiteral("100"),
                       QStringLiteral("--count"), QStringLiteral("90"), QStringLiteral("--record"), record});
        // Waits until the first round's two requests have arrived before taking the device away.
        QTRY_VERIFY_WITH_TIMEOUT(device.requests.size() >= 2, 10000);
        device.disconnectDevice();
        QTest::qWait(1000);
        // Listens again on the same port the CLI was given, so its next try after the silence can
        // succeed.
        device.setConnectionParameter(QModbusDevice::NetworkPortParameter, device.Port());
        QVERIFY(device.connectDevice());
        const Run run = Finish(process);

        // The run still ends, but exits 1 because errors were seen during the watch.
        QCOMPARE(run.exitCode, 1);
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        // Keeps only timestamped change lines, dropping the summary lines.
        QStringList changes;
        for (const QString& line : lines) {
            if (QRegularExpression(QStringLiteral("^\\d{4}-")).match(line).hasMatch())
                changes << line;
        }
        // The first 23 characters are the "yyyy-MM-dd hh:mm:ss.zzz" stamp, so string order equals
        // time order. Lines printed out of order would fail here.
        for (qsizetype i = 1; i < changes.size(); ++i)
            QVERIFY2(changes[i - 1].left(23) <= changes[i].left(23), qPrintable(changes.join(u'\n')));
        const auto firstError = std::find_if(changes.begin(), changes.end(), [](const QString& line) {
            return line.contains(QStringLiteral(": error: "));
        });
        QVERIFY2(firstError != changes.end(), qPrintable(run.out));
        // With nothing listening on the port, the first error must be a refused connection.
        QVERIFY2(firstError->endsWith(QStringLiteral(": connection refused")), qPrintable(*firstError));
        QVERIFY(std::any_of(firstError, changes.end(), [](const QString& line) {
            return line.endsWith(QStringLiteral("(device silent, tried again every 5 s)"));
        }));
        // Recovery must print an ok line again even though the values are the same as before the
        // outage.
        const auto back = std::find_if(firstError, changes.end(),
                                       [](const QString& line) { return line.contains(QStringLiteral(": ok: ")); });
        QVERIFY2(back != changes.end(), qPrintable(run.out));
        QVERIFY2(back->endsWith(QStringLiteral(" var.xml:1: ok: 127.0.0.1 word 100 x2: 1100 1101")), qPrintable(*back));

        const QByteArray csv = ReadAll(record);
        // An error line in the record has empty word and value fields, the state
        // connection-refused, and the error text. An ok line for row 1 must follow it.
        const qsizetype outage = csv.indexOf(",var.xml:1,,,connection-refused,connection refused\n");
        QVERIFY2(outage > 0, csv.constData());
        QVERIFY(csv.contains(",var.xml:2,,,connection-refused,connection refused\n"));
        QVERIFY(csv.indexOf(",var.xml:1,1,1100,ok,\n", outage) > outage);
    }

    void Watch_DeviceClosingAfterEachReply_EveryReadAnswered()
    {
        // A raw server that answers one request and then closes the connection.
        RawModbusServer closing(RawModbusServer::Behaviour::CloseAfterEachReply);
        QVERIFY(closing.Listening());

        // Three rounds of the two rows against the closing device.
        const Run run = RunCli({project_, QStringLiteral("--port"), QString::number(closing.Port()),
                                QStringLiteral("--watch"), QStringLiteral("--interval"), QStringLiteral("100"),
                                QStringLiteral("--count"), QStringLiteral("3")});

        QVERIFY2(run.exitCode == 0,
                 qPrintable(QStringLiteral("exit %1\n%2\n%3").arg(run.exitCode).arg(run.out, run.err)));
        // Every request after the first met a connection the device had closed.
        QVERIFY2(run.out.endsWith(QStringLiteral("127.0.0.1:%1: 3 rounds, 6 answers, 0 time-outs, "
                                                 "5 requests sent again on a new connection, 11 requests\n")
                                      .arg(closing.Port())),
                 qPrintable(run.out));
        // Requests sent again on a new connection must hide the closes entirely: no error appears
        // in the output.
        QVERIFY2(!run.out.contains(QStringLiteral("error")), qPrintable(run.out));
    }

    // A record in a directory that does not exist cannot be created, and the watch exits 1 with
    // the message on stderr.
    void Watch_RecordThatCannotBeWrittenFails()
    {
        const Run run = RunCli({project_, QStringLiteral("--watch"), QStringLiteral("--count"), QStringLiteral("1"),
                                QStringLiteral("--record"), dir_.filePath(QStringLiteral("absent/watch.csv"))});

        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("Cannot create file")), qPrintable(run.err));
#ifdef Q_OS_LINUX
        // Opened, but no line can be written: the disk is full.
        const Run full = RunCli({project_, QStringLiteral("--watch"), QStringLiteral("--count"), QStringLiteral("1"),
                                 QStringLiteral("--record"), QStringLiteral("/dev/full")});
        // /dev/full opens but every write fails, so the failure shows up on writing rather than on
        // opening.
        QCOMPARE(full.exitCode, 1);
        QVERIFY2(full.err.contains(QStringLiteral("Cannot write file \"/dev/full\"")), qPrintable(full.err));
#endif
    }

#ifdef Q_OS_UNIX
    // Without --count the watch runs until signalled. The test waits for the first output so
    // SIGINT arrives after a round was printed.
    void Watch_CtrlCEndsWithTheSummary()
    {
        QProcess process;
        process.start(kCli, {QStringLiteral("probe"), project_, QStringLiteral("--watch"), QStringLiteral("--interval"),
                             QStringLiteral("100")});
        QSignalSpy output(&process, &QProcess::readyReadStandardOutput);
        QVERIFY(output.wait(10000));

        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        const Run run = Finish(process);

        // Ctrl+C is a normal end: exit 0, an " (interrupted)" mark, then the device summary line.
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(QStringLiteral(" (interrupted)\n127.0.0.1:%1: ").arg(server_.Port())),
                 qPrintable(run.out));
    }

    // SIGKILL cannot be caught by the process; SIGHUP can, so the two rows expect different
    // outcomes.
    void Watch_RecordHoldsEveryRowButTheLastSecond_OnKillOrHangUp_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("kill -9") << static_cast<int>(SIGKILL);
        QTest::newRow("hang-up") << static_cast<int>(SIGHUP);
    }

    void Watch_RecordHoldsEveryRowButTheLastSecond_OnKillOrHangUp()
    {
        QFETCH(int, signal);
        const QString record = dir_.filePath(QStringLiteral("killed.csv"));
        // Removes the file left by the previous data row, so the exists check below waits for this
        // run's record.
        QFile::remove(record);
        // Clears the count so the samples hold only this run's requests.
        server_.requests.clear();
        QProcess process;
        process.start(kCli, {QStringLiteral("probe"), project_, QStringLiteral("--watch"), QStringLiteral("--interval"),
                             QStringLiteral("100"), QStringLiteral("--record"), record});
        // The record exists once the watch has opened it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
        // What the device had answered, and when.
        QList<std::pair<qint64, qsizetype>> served;
        QElapsedTimer clock;
        clock.start();
        // Samples every 50 ms for 3 s, recording how many requests the device had answered at that
        // time.
        while (clock.elapsed() < 3000) {
            served.append({clock.elapsed(), server_.requests.size()});
            QTest::qWait(50);
        }

        ::kill(static_cast<pid_t>(process.processId()), signal);
        const qint64 signalledAt = clock.elapsed();
        const Run run = Finish(process);

        const QByteArray csv = ReadAll(record);
        QVERIFY(csv.endsWith('\n'));
        // chopped(1) removes the final newline, so split yields no empty last piece.
        const QList<QByteArray> lines = csv.chopped(1).split('\n');
        QCOMPARE(lines.first(), QByteArray("time,row,word,value,state,error"));
        qsizetype reads = 0; // a line with word 1 for each answered read
        for (const QByteArray& line : lines.mid(1)) {
            const QList<QByteArray> fields = line.split(',');
            // Every line has six fields and state ok, since the device never fails here.
            QCOMPARE(fields.size(), 6);
            QCOMPARE(fields[4], QByteArray("ok"));
            // Each round writes one word-1 line per row, that is one per request, so this count
            // can be set against the server's request count.
            reads += fields[2] == "1" ? 1 : 0;
        }
        if (signal == SIGKILL) {
            // Written within a second; one more second for a loaded machine.
            qsizetype answeredBefore = 0;
            // Takes the last sample at least 2 s before the signal. With the signal at 3000 ms,
            // for example, that is the count at 1000 ms or earlier.
            for (const auto& [at, count] : served) {
                if (at <= signalledAt - 2000)
                    answeredBefore = count;
            }
            // Guards against an empty window, which would make the next check pass trivially.
            QVERIFY(answeredBefore > 0);
            QVERIFY2(reads >= answeredBefore, qPrintable(QStringLiteral("%1 of %2").arg(reads).arg(answeredBefore)));
        } else {
            // A hang-up ends the watch as Ctrl+C does: summary, whole record.
            QCOMPARE(run.exitCode, 0);
            // Captures the answers count from the summary. Every answer must be in the record, so
            // the file was completely written when the process ended.
            const QRegularExpressionMatch answers =
                QRegularExpression(
                    QStringLiteral(" \\(interrupted\\)\n127\\.0\\.0\\.1:\\d+: \\d+ rounds?, (\\d+) answers?,"))
                    .match(run.out);
            QVERIFY2(answers.hasMatch(), qPrintable(run.out));
            QCOMPARE(reads, answers.captured(1).toLongLong());
        }
    }
#endif

    // Each bad option combination, paired with the text expected on stderr.
    void Watch_UsageErrors_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        QTest::newRow("interval below 100")
            << QStringList{"--watch", "--interval", "99"} << "--interval takes milliseconds from 100";
        QTest::newRow("count 0") << QStringList{"--watch", "--count", "0"} << "--count takes a number of rounds";
        QTest::newRow("count without watch") << QStringList{"--count", "3"} << "--count goes with --watch";
        QTest::newRow("record without watch") << QStringList{"--record", "a.csv"} << "--record goes with --watch";
        QTest::newRow("json with watch") << QStringList{"--watch", "--json"} << "--json does not go with --watch";
    }

    // Usage errors end with exit code 2 and the message on stderr.
    void Watch_UsageErrors()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, message);

        // The project path comes first, then the watch options under test.
        const Run run = RunCli(QStringList{project_} + options);

        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }

private:
    // Shared device whose port is written into pargen.xml. It listens for the whole test case.
    ModbusTestServer server_;
    // Holds the project, records and CSV files, and is deleted with its contents when the test
    // object is destroyed.
    QTemporaryDir dir_;
    QString project_;
};

// Runs the tests under a QCoreApplication with no GUI, which is enough for processes and sockets.
QTEST_GUILESS_MAIN(CliProbeWatchTest)
#include "test_cli_probe_watch.moc"
