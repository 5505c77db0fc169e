/*
 * Implements the probe command, which reads the registers a project maps from its Modbus TCP
 * devices without writing to them. RunProbeCommand checks every option, fills ProbeSettings from
 * the options and, for what they leave open, from pargen.xml, then plans the requests with
 * PlanProjectProbe and reads the decoding.xml formats. In a single run, a ModbusProbe works inside
 * a local event loop and each result is stored in its Line. Lines print in document order as soon
 * as all earlier ones are known, then a text or JSON summary follows. With --watch, RunWatch
 * drives a RegisterWatch until its rounds end or a signal sets interrupted.
 */
#include "commands.h"
#include "subcommand.h"

#include "documents/findingjson.h"
#include "probe/modbusprobe.h"
#include "probe/probeplan.h"
#include "probe/registerwatch.h"
#include "probe/watchrecord.h"
#include "workspace/projectpaths.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <limits>
#include <optional>
#include <tuple>

namespace trellim::cli {

namespace {

// The longest time-out the command takes: an hour per request is already
// more than any device needs.
constexpr int kMaxTimeoutMs = 3600 * 1000;

// One output line: a request waiting for its result, or a row that could not
// be probed at all. Lines go out in document order.
struct Line {
    // The place the line is sorted by and printed under.
    FindingPlace Place;
    int Request = -1; // index into the probe's requests; -1 for a problem
    // Empty until ModbusProbe reports the request; printReady stops at the first request line
    // whose Result is still empty.
    std::optional<ProbeResult> Result;
    // The problem's message, already made one line; used only when Request is -1.
    QString Problem;
    FindingRule Rule = FindingRule::None; // the problem's
};

// Sort key: var.xml places come before pdo.xml ones, where a place with a PDO number or naming
// pdo.xml counts as pdo.xml. After that come row, transmit before receive, PDO and word. The tuple
// compares element by element, so var.xml row 3 gives (0, 3, ...) and comes before every PDO word,
// which starts with 1.
auto DocumentOrder(const FindingPlace& place)
{
    const int document = place.Pdo > 0 || place.Document == u"pdo.xml" ? 1 : 0;
    return std::make_tuple(document, place.Row, place.Direction == PdoDirection::Transmit ? 0 : 1, place.Pdo,
                           place.Word);
}

// Parses a decimal int and accepts it only within low to high, both included. Text that toInt
// rejects, such as "12ms", an empty string or a number too big for int, gives nullopt, and so does
// an out-of-range value.
std::optional<int> IntegerOption(const QString& text, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

// Accepts "A" or "A-B" in digits only: "7" gives rows 7 to 7 and "3-10" gives 3 to 10. "10-3",
// "0", "-5" and rows above SdoGridRowCount all give nullopt, which the caller reports as a usage
// error.
std::optional<SdoRowRange> ParseRowRange(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)(?:-(\\d+))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto first = IntegerOption(match.captured(1), 1, SdoGridRowCount);
    const auto last = match.captured(2).isEmpty() ? first : IntegerOption(match.captured(2), 1, SdoGridRowCount);
    if (!first || !last || *first > *last)
        return std::nullopt;
    return SdoRowRange{*first, *last};
}

// A decoded value as JSON: a number, or null for a float32 NaN or infinity,
// which JSON cannot hold (its text goes beside it). The number is the one its
// text shows, so a float32 keeps its own precision (230.5, 0.1).
QJsonValue ValueJson(const DecodedValue& value, const ValueFormat& format)
{
    // A non-finite number becomes null here, and InsertDecodedValues then adds its text beside it.
    if (!std::isfinite(value.Number))
        return QJsonValue(QJsonValue::Null);
    // Hex and Bits formats give the raw bits as the number instead of parsing the shown text.
    if (format.Type == ValueType::Hex || format.Type == ValueType::Bits)
        return static_cast<double>(value.Bits);
    return ValueNumberText(value, format).toDouble();
}

// The engineering values of an answer beside its raw words: "type", then
// "value" (and "valueText" when it is no finite number) for a row that gives
// one value, "decodedValues" (and "decodedValueTexts" when any is no finite
// number) for one that gives several, then "unit". Nothing for registers
// that give no value.
void InsertDecodedValues(QJsonObject& object, const ProbeResult& result, const ValueFormat& format)
{
    const QList<DecodedValue> values = DecodeValues(result.Values, format);
    if (values.isEmpty())
        return;
    object.insert(QStringLiteral("type"), ValueTypeName(format.Type));
    if (values.size() == 1) {
        const QJsonValue number = ValueJson(values.first(), format);
        object.insert(QStringLiteral("value"), number);
        if (number.isNull())
            object.insert(QStringLiteral("valueText"), ValueNumberText(values.first(), format));
    } else {
        QJsonArray numbers;
        QJsonArray texts;
        bool anyText = false;
        for (const DecodedValue& value : values) {
            const QJsonValue number = ValueJson(value, format);
            numbers.append(number);
            texts.append(ValueNumberText(value, format));
            // anyText becomes true once any value is null, and then every text is inserted. This
            // keeps decodedValueTexts the same length as decodedValues, so each index matches in
            // both.
            anyText = anyText || number.isNull();
        }
        object.insert(QStringLiteral("decodedValues"), numbers);
        if (anyText)
            object.insert(QStringLiteral("decodedValueTexts"), texts);
    }
    object.insert(QStringLiteral("unit"), format.Unit);
}

// Builds one entry of the JSON "rows" array. A problem line gives status "not-probed" with its
// rule, if any, and its error. A request line gives device, address, quantity and function, and
// then either the raw and decoded values or the failure's rule, reason and exception code. It
// dereferences line.Result, so a request line must already have been reported.
QJsonObject LineObject(const Line& line, const QList<ProbeRequest>& requests, const ProbeDecoding& decoding)
{
    QJsonObject object;
    InsertPlace(object, line.Place);
    if (line.Request < 0) {
        if (line.Rule != FindingRule::None)
            object.insert(QStringLiteral("rule"), FindingRuleCode(line.Rule));
        object.insert(QStringLiteral("status"), QStringLiteral("not-probed"));
        object.insert(QStringLiteral("error"), line.Problem);
        return object;
    }
    const ProbeRequest& request = requests.at(line.Request);
    object.insert(QStringLiteral("device"), request.Device);
    object.insert(QStringLiteral("address"), request.Address);
    object.insert(QStringLiteral("quantity"), request.Quantity);
    object.insert(QStringLiteral("function"), request.Function());
    const ProbeResult& result = *line.Result;
    object.insert(QStringLiteral("status"), ProbeStatusKey(result.Status));
    if (result.Answered()) {
        QJsonArray values;
        for (const std::uint16_t value : result.Values)
            values.append(value);
        object.insert(QStringLiteral("values"), values);
        // Decoded values are added only where decoding has a format for this request's index.
        if (const std::optional<ValueFormat> format = decoding.Of(line.Request))
            InsertDecodedValues(object, result, *format);
    } else {
        // The rule code is added only when ProbeFinding makes a finding from this failure; error
        // and, for a Modbus exception, exceptionCode are always set.
        if (const std::optional<Finding> failure = ProbeFinding(request, result))
            object.insert(QStringLiteral("rule"), FindingRuleCode(failure->Rule));
        object.insert(QStringLiteral("error"), result.Reason);
        if (result.Status == ProbeStatus::Exception)
            object.insert(QStringLiteral("exceptionCode"), result.ExceptionCode);
    }
    return object;
}

// Singular only for exactly one: 1 gives "1 row", while 0 and 2 give "0 rows" and "2 rows".
QString Rows(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(count);
}

// Counted(3, "round", "rounds") gives "3 rounds", and Counted(1, ...) gives "1 round".
QString Counted(int count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

// A device that could not serve the requests kept in flight at once.
QString PipelineFellBackText(const QString& device, int pipeline)
{
    return QStringLiteral("%1: the device did not serve %2 requests in flight; it is read one request at a time")
        .arg(device)
        .arg(pipeline);
}

// Requests the device met with a closed connection, sent again on a new one.
QString RetriedText(int count)
{
    return Counted(count, "request", "requests") + QStringLiteral(" sent again on a new connection");
}

// Set by Ctrl+C (SIGINT), SIGTERM or a hang-up (SIGHUP) while watching; the
// watch loop looks at it.
volatile std::sig_atomic_t interrupted = 0;

// The handler only stores to the sig_atomic_t flag; a timer in the event loop reads it and stops
// the watch. extern "C" gives the linkage std::signal expects.
extern "C" void Interrupt(int)
{
    interrupted = 1;
}

struct WatchOptions {
    int IntervalMs = WatchDefaultIntervalMs;
    // 0 leaves the number of rounds open: --count sets 1 or more, and without it the watch runs
    // until it is interrupted.
    int Rounds = 0;
    // Empty means no CSV record is written.
    QString RecordPath;
};

// Reads the plan's requests round after round, a line for each row whose
// state or values change, until the rounds are made or Ctrl+C; then a
// summary per device. Exit code 0 when every read was answered.
int RunWatch(const Subcommand& command, const ProbePlan& plan, const ProbeSettings& settings,
             const WatchOptions& options, const ProbeDecoding& decoding)
{
    // Plan problems are printed first, to stdout. They make the exit code 1 even when every read
    // answers, because allAnswered starts from Problems being empty.
    for (const Finding& problem : plan.Problems)
        Print(stdout, QStringLiteral("%1: error: %2\n").arg(PlaceText(problem.Place), OneLine(problem.Message)));
    if (plan.Requests.isEmpty()) {
        Print(stdout, QStringLiteral("Nothing to watch: no row or word maps a register.\n"));
        // With no request at all, the exit code depends only on whether the plan had problems.
        return plan.Problems.isEmpty() ? 0 : 1;
    }

    bool recordFailed = false;
    std::optional<WatchRecordLog> record;
    // The record is opened before the watch starts, so a file that cannot be opened ends the
    // command with 1 before any request is sent. It gets decoded columns only when decoding.xml
    // has entries.
    if (!options.RecordPath.isEmpty()) {
        record.emplace(options.RecordPath);
        if (const auto failure = record->Open(decoding.HasEntries ? RecordColumns::WithDecoded : RecordColumns::Raw)) {
            Print(stderr, QStringLiteral("%1: %2\n").arg(command.Name(), *failure));
            return 1;
        }
        // Said at once; the watch goes on.
        record->SetFailureHandler([&](const QString& failure) {
            recordFailed = true;
            Print(stderr, QStringLiteral("%1: %2\n").arg(command.Name(), failure));
        });
    }

    WatchSettings watchSettings;
    watchSettings.Probe = settings;
    watchSettings.IntervalMs = options.IntervalMs;
    watchSettings.Rounds = options.Rounds;

    RegisterWatch watch;
    QEventLoop loop;
    // The DeviceSilent state last printed for each request, so going silent or coming back prints
    // a line even when the values and state stay the same.
    QList<bool> silentShown(plan.Requests.size(), false);
    QObject::connect(&watch, &RegisterWatch::RowRead, &loop, [&](int index, const WatchReading& reading) {
        const ProbeRequest& request = plan.Requests.at(index);
        // Every reading goes to the record, changed or not; only the printing below is filtered to
        // changes.
        if (record)
            record->Append(WatchRecordLines(request, reading,
                                            decoding.HasEntries ? RecordColumns::WithDecoded : RecordColumns::Raw,
                                            decoding.Of(index)));
        const bool silentNews = reading.DeviceSilent != silentShown.at(index);
        if (!reading.StateChanged && !reading.ValuesChanged && !silentNews)
            return;
        silentShown[index] = reading.DeviceSilent;
        QString line = QStringLiteral("%1 %2: %3")
                           .arg(WatchTimeText(reading.At), PlaceText(request.Place),
                                ProbeResultText(request, reading.Result, decoding.Of(index)));
        if (reading.DeviceSilent)
            line += QStringLiteral(" (device silent, tried again every %1 s)").arg(watchSettings.SilentRetryMs / 1000);
        Print(stdout, line + u'\n');
        // Flushed after each line so that changes show at once when stdout is a pipe or a file.
        std::fflush(stdout);
    });
    QObject::connect(&watch, &RegisterWatch::PipelineFellBack, &loop, [&](const QString& device) {
        Print(stdout, QStringLiteral("%1 %2\n").arg(WatchTimeText(QDateTime::currentDateTime()),
                                                    PipelineFellBackText(device, watchSettings.Probe.Pipeline)));
        std::fflush(stdout);
    });
    QObject::connect(&watch, &RegisterWatch::RoundsDone, &loop, [&record] {
        if (record)
            record->Flush();
    });
    // Finished is the only thing that ends loop.exec(); a Stop from the interrupt check below
    // leads here only through this signal.
    QObject::connect(&watch, &RegisterWatch::Finished, &loop, [&loop] { loop.quit(); });

    // The flag is cleared before the handlers are installed, so only a signal during this watch
    // marks it interrupted.
    interrupted = 0;
    // The previous handlers are kept and put back after the loop, so a signal after the watch gets
    // its former handling again.
    const auto previousInt = std::signal(SIGINT, Interrupt);
    const auto previousTerm = std::signal(SIGTERM, Interrupt);
#ifdef SIGHUP
    const auto previousHangUp = std::signal(SIGHUP, Interrupt);
#endif
    // Polls the flag every 50 ms and calls Stop from within the event loop, since the signal
    // handler itself only sets the flag.
    QTimer interruptCheck;
    QObject::connect(&interruptCheck, &QTimer::timeout, &loop, [&watch] {
        if (interrupted)
            watch.Stop();
    });
    interruptCheck.start(50);

    QElapsedTimer clock;
    clock.start();
    watch.Start(plan.Requests, watchSettings);
    loop.exec();
    interruptCheck.stop();
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
#ifdef SIGHUP
    std::signal(SIGHUP, previousHangUp);
#endif
    // Seconds from Start to the end of the loop, shown with two decimals in the summary.
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;

    bool allAnswered = plan.Problems.isEmpty();
    // For example: "12 rounds of 3 rows, every 1000 ms, in 11.02 s, 2 requests a round
    // (interrupted)".
    Print(stdout, QStringLiteral("%1 of %2, every %3 ms, in %4 s, %5 a round%6\n")
                      .arg(Counted(watch.Rounds(), "round", "rounds"), Rows(plan.Requests.size()))
                      .arg(watchSettings.IntervalMs)
                      .arg(seconds, 0, 'f', 2)
                      .arg(Counted(watch.RequestsPerRound(), "request", "requests"))
                      .arg(interrupted ? QStringLiteral(" (interrupted)") : QString()));
    for (const WatchDeviceTally& tally : watch.Tallies()) {
        QString line =
            QStringLiteral("%1: %2, %3, %4")
                .arg(tally.Device, Counted(tally.Passes, "round", "rounds"),
                     Counted(tally.Answers, "answer", "answers"), Counted(tally.TimeOuts, "time-out", "time-outs"));
        if (tally.Failures > 0)
            line += QStringLiteral(", ") + Counted(tally.Failures, "other failure", "other failures");
        if (tally.Retries > 0)
            line += QStringLiteral(", ") + RetriedText(tally.Retries);
        line += QStringLiteral(", ") + Counted(tally.Requests, "request", "requests");
        if (tally.Silent)
            line += QStringLiteral(" (silent)");
        Print(stdout, line + u'\n');
        // Only time-outs and other failures count against success; retries and a silent device by
        // themselves do not.
        allAnswered = allAnswered && tally.TimeOuts == 0 && tally.Failures == 0;
    }
    // A record that fails to close makes the exit code 1 even when every read was answered. Its
    // message is printed only if the handler has not already reported a failure.
    if (record) {
        const auto failure = record->Close();
        if (failure && !recordFailed)
            Print(stderr, QStringLiteral("%1: %2\n").arg(command.Name(), *failure));
        if (failure)
            return 1;
    }
    return allAnswered ? 0 : 1;
}

} // namespace

int RunProbeCommand(const QStringList& arguments)
{
    Subcommand command(arguments);
    QCommandLineParser& parser = command.parser();
    parser.setApplicationDescription(
        QStringLiteral("Reads the registers that the project maps from the devices over Modbus TCP, so\n"
                       "that wrong device addresses, register addresses and access types show before\n"
                       "the gateway is programmed. Every var.xml row with a Quantity above 0 is read\n"
                       "(function 3 for holding registers, 4 for input registers), and every pdo.xml\n"
                       "word with a device address and Add Data (function 3, one word). Nothing is\n"
                       "written to the devices.\n"
                       "\n"
                       "One line per row, in document order, then a summary. Exit code 0 when every\n"
                       "row answered, 1 when any did not or could not be probed, 2 on usage errors.\n"
                       "\n"
                       "A row or word with a format in decoding.xml shows its engineering value with\n"
                       "its unit after the raw words (\"ok: 10.0.0.5 word 100 x2: 17254 32768 = 230.5 V\")."
                       "\n"
                       "\n"
                       "Rows of a device whose registers lie close together are read in one request\n"
                       "(at most 125 registers, across at most --max-gap unmapped ones); a device that\n"
                       "refuses such a read has its rows read one by one. The summary counts the\n"
                       "requests sent. One request is in flight per device at a time; --pipeline N\n"
                       "keeps up to N on its connection, and a device that drops or mixes them up is\n"
                       "read one request at a time, said once.\n"
                       "\n"
                       "With --watch the rows are read again every interval, as many requests in\n"
                       "flight per device, and a line with a time-stamp shows each row whose values or state\n"
                       "change. A device that stops answering is tried again only every 5 s. After\n"
                       "--count rounds or Ctrl+C a summary per device follows (rounds, answers,\n"
                       "time-outs); exit code 0 when every read was answered."));
    const QCommandLineOption rowsOption(QStringLiteral("rows"),
                                        QStringLiteral("Probe only var.xml rows A to B (1-based; \"A\" alone for one "
                                                       "row). The PDO words are then left out."),
                                        QStringLiteral("A-B"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("The devices' TCP port (default: \"Port\" of pargen.xml)."),
                                        QStringLiteral("N"));
    const QCommandLineOption timeoutOption(
        QStringLiteral("timeout"),
        QStringLiteral("Time-out per request and connection in ms (default: \"TimeOut (ms)\" of pargen.xml)."),
        QStringLiteral("MS"));
    const QCommandLineOption unitOption(QStringLiteral("unit"),
                                        QStringLiteral("The Modbus unit identifier, 0 to 255 (default: 255)."),
                                        QStringLiteral("N"));
    const QCommandLineOption maxGapOption(
        QStringLiteral("max-gap"),
        QStringLiteral("Read rows at most N unmapped registers apart in one request, 0 to %1 (default: %2; "
                       "0: only rows that overlap or lie next to each other).")
            .arg(ProbeMaxGapLimit)
            .arg(ProbeDefaultMaxGap),
        QStringLiteral("N"));
    const QCommandLineOption pipelineOption(
        QStringLiteral("pipeline"),
        QStringLiteral("Keep up to N requests in flight per device on its connection, 1 to %1 (default: 1).")
            .arg(ProbeMaxPipeline),
        QStringLiteral("N"));
    const QCommandLineOption jsonOption(QStringLiteral("json"), QStringLiteral("Print the results as JSON."));
    const QCommandLineOption watchOption(QStringLiteral("watch"),
                                         QStringLiteral("Read the rows again and again, printing each change."));
    const QCommandLineOption intervalOption(
        QStringLiteral("interval"),
        QStringLiteral("With --watch: ms between rounds, at least %1 (default: %2).")
            .arg(WatchMinimumIntervalMs)
            .arg(WatchDefaultIntervalMs),
        QStringLiteral("MS"));
    const QCommandLineOption countOption(QStringLiteral("count"),
                                         QStringLiteral("With --watch: stop after N rounds (default: at Ctrl+C)."),
                                         QStringLiteral("N"));
    const QCommandLineOption recordOption(
        QStringLiteral("record"),
        QStringLiteral("With --watch: write every answer and every failed read to FILE.csv as they come\n"
                       "(time,row,word,value,state,error; with decoding.xml also decoded,unit)."),
        QStringLiteral("FILE.csv"));
    parser.addOptions({rowsOption, portOption, timeoutOption, unitOption, maxGapOption, pipelineOption, jsonOption,
                       watchOption, intervalOption, countOption, recordOption});
    if (const auto exitCode = command.Parse(QStringLiteral("PROJECT_FOLDER"), QStringLiteral("The project folder.")))
        return *exitCode;

    // rows stays nullopt without --rows, which means every row, and the PDO words are probed as
    // well.
    std::optional<SdoRowRange> rows;
    if (parser.isSet(rowsOption)) {
        rows = ParseRowRange(parser.value(rowsOption));
        if (!rows)
            return command.UsageError(QStringLiteral("--rows takes A-B with 1 <= A <= B <= %1, not '%2'")
                                          .arg(SdoGridRowCount)
                                          .arg(parser.value(rowsOption)));
    }
    std::optional<int> port;
    // The assignment inside the condition keeps the parsed value. A set option that fails to parse
    // is a usage error, and an unset one stays nullopt for the defaults or pargen.xml to fill. The
    // same pattern serves --timeout, --unit, --max-gap and --pipeline.
    if (parser.isSet(portOption) && !(port = IntegerOption(parser.value(portOption), 1, 65535)))
        return command.UsageError(
            QStringLiteral("--port takes a TCP port from 1 to 65535, not '%1'").arg(parser.value(portOption)));
    std::optional<int> timeout;
    if (parser.isSet(timeoutOption) && !(timeout = IntegerOption(parser.value(timeoutOption), 1, kMaxTimeoutMs)))
        return command.UsageError(QStringLiteral("--timeout takes milliseconds from 1 to %1, not '%2'")
                                      .arg(kMaxTimeoutMs)
                                      .arg(parser.value(timeoutOption)));
    std::optional<int> unit;
    if (parser.isSet(unitOption) && !(unit = IntegerOption(parser.value(unitOption), 0, 255)))
        return command.UsageError(
            QStringLiteral("--unit takes a unit identifier from 0 to 255, not '%1'").arg(parser.value(unitOption)));
    std::optional<int> maxGap;
    if (parser.isSet(maxGapOption) && !(maxGap = IntegerOption(parser.value(maxGapOption), 0, ProbeMaxGapLimit)))
        return command.UsageError(QStringLiteral("--max-gap takes a number of registers from 0 to %1, not '%2'")
                                      .arg(ProbeMaxGapLimit)
                                      .arg(parser.value(maxGapOption)));
    std::optional<int> pipeline;
    if (parser.isSet(pipelineOption) && !(pipeline = IntegerOption(parser.value(pipelineOption), 1, ProbeMaxPipeline)))
        return command.UsageError(QStringLiteral("--pipeline takes a number of requests from 1 to %1, not '%2'")
                                      .arg(ProbeMaxPipeline)
                                      .arg(parser.value(pipelineOption)));
    const bool json = parser.isSet(jsonOption);
    const bool watching = parser.isSet(watchOption);
    WatchOptions watchOptions;
    // --interval, --count and --record are refused without --watch; names().first() gives the
    // option's name for the message, as in "--count goes with --watch".
    for (const QCommandLineOption* option : {&intervalOption, &countOption, &recordOption}) {
        if (parser.isSet(*option) && !watching)
            return command.UsageError(QStringLiteral("--%1 goes with --watch").arg(option->names().first()));
    }
    // --watch prints only text lines, so --json is refused with it.
    if (watching && json)
        return command.UsageError(QStringLiteral("--json does not go with --watch"));
    if (parser.isSet(intervalOption)) {
        // The upper bound for the interval reuses kMaxTimeoutMs, an hour; the lower bound is
        // WatchMinimumIntervalMs.
        const auto interval = IntegerOption(parser.value(intervalOption), WatchMinimumIntervalMs, kMaxTimeoutMs);
        if (!interval)
            return command.UsageError(QStringLiteral("--interval takes milliseconds from %1 to %2, not '%3'")
                                          .arg(WatchMinimumIntervalMs)
                                          .arg(kMaxTimeoutMs)
                                          .arg(parser.value(intervalOption)));
        watchOptions.IntervalMs = *interval;
    }
    if (parser.isSet(countOption)) {
        const auto count = IntegerOption(parser.value(countOption), 1, std::numeric_limits<int>::max());
        if (!count)
            return command.UsageError(
                QStringLiteral("--count takes a number of rounds from 1, not '%1'").arg(parser.value(countOption)));
        watchOptions.Rounds = *count;
    }
    if (parser.isSet(recordOption)) {
        // A --record value that PathArgument leaves empty is refused as a usage error.
        watchOptions.RecordPath = PathArgument(parser.value(recordOption));
        if (watchOptions.RecordPath.isEmpty())
            return command.UsageError(QStringLiteral("--record takes a file name"));
    }

    // The folder is checked only after all the options, so option errors are reported even when
    // the folder is wrong; a missing folder returns 1.
    const std::optional<QString> projectFolder = command.ExistingProjectFolder(command.Positional());
    if (!projectFolder)
        return 1;
    const QString& folder = *projectFolder;
    const ProjectPaths paths(folder);

    // pargen.xml is read only for what the options leave open.
    ProbeSettings settings;
    // Unit, MaxGap and Pipeline have defaults of their own and never come from pargen.xml.
    settings.Unit = unit.value_or(ProbeDefaultUnit);
    settings.MaxGap = maxGap.value_or(ProbeDefaultMaxGap);
    settings.Pipeline = pipeline.value_or(1);
    // pargen.xml is read only when --port or --timeout is missing.
    if (!port || !timeout) {
        const ProbeConnectionValues values = ReadProbeConnectionValues(paths.GeneralParameters);
        for (const Finding& problem : values.Problems) {
            // pargen.xml's port, its time-out, or the document itself.
            const bool portOnly = problem.Rule == FindingRule::ProbePort;
            const bool timeoutOnly = problem.Rule == FindingRule::ProbeTimeout;
            // A problem ends the command only if it concerns a value that is still needed. A port
            // problem is ignored when --port was given, and a time-out problem when --timeout was;
            // any other problem always counts. For example, --port 502 with a bad pargen.xml port
            // goes on, but a bad time-out without --timeout stops with 1.
            const bool matters = portOnly ? !port : timeoutOnly ? !timeout : true;
            if (matters) {
                Print(stderr, QStringLiteral("%1: %2; give %3\n")
                                  .arg(command.Name(), MessageBoxText(problem),
                                       portOnly      ? QStringLiteral("--port")
                                       : timeoutOnly ? QStringLiteral("--timeout")
                                                     : QStringLiteral("--port and --timeout")));
                return 1;
            }
        }
        if (!port)
            port = values.Port;
        if (!timeout)
            timeout = values.TimeoutMs;
    }
    // Both values are set by now, from the options or from pargen.xml.
    settings.Port = static_cast<std::uint16_t>(*port);
    settings.TimeoutMs = *timeout;

    // The third argument is true only without --rows, which matches the --rows help: PDO words are
    // left out when rows are chosen.
    const ProbePlan plan = PlanProjectProbe(paths, rows, !rows);
    // Formats are read for the planned requests and looked up later with decoding.Of(request
    // index).
    const ProbeDecoding decoding = ReadProbeDecoding(folder, plan.Requests);
    if (watching)
        return RunWatch(command, plan, settings, watchOptions, decoding);

    // One Line per request, in request order, then one per plan problem. stable_sort keeps that
    // order among lines with equal places.
    QList<Line> lines;
    for (qsizetype i = 0; i < plan.Requests.size(); ++i)
        lines << Line{plan.Requests.at(i).Place, static_cast<int>(i), std::nullopt, QString(), FindingRule::None};
    // A reader's message may quote the parser over several lines.
    for (const Finding& problem : plan.Problems)
        lines << Line{problem.Place, -1, std::nullopt, OneLine(problem.Message), problem.Rule};
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return DocumentOrder(a.Place) < DocumentOrder(b.Place); });
    // Maps each request index to its line after sorting, so a result that arrives by request index
    // lands in the right line. Every request has exactly one line.
    QList<qsizetype> lineOfRequest(plan.Requests.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i).Request >= 0)
            lineOfRequest[lines.at(i).Request] = i;

    // Lines are printed as soon as every line before them is known, so a long
    // probe shows its progress and the output still comes in document order.
    qsizetype printed = 0;
    const auto printReady = [&] {
        while (printed < lines.size()) {
            const Line& line = lines.at(printed);
            if (line.Request >= 0 && !line.Result)
                break;
            if (!json) {
                const QString text = line.Request >= 0 ? ProbeResultText(plan.Requests.at(line.Request), *line.Result,
                                                                         decoding.Of(line.Request))
                                                       : QStringLiteral("error: %1").arg(line.Problem);
                Print(stdout, QStringLiteral("%1: %2\n").arg(PlaceText(line.Place), text));
                std::fflush(stdout);
            }
            ++printed;
        }
    };
    // Problem lines that sort before the first request are printed before any request is sent.
    printReady();

    ModbusProbe probe;
    QEventLoop loop;
    // RowProbed gives the request index, which lineOfRequest turns into the line to fill.
    QObject::connect(&probe, &ModbusProbe::RowProbed, &loop, [&](int index, const ProbeResult& result) {
        lines[lineOfRequest.at(index)].Result = result;
        printReady();
    });
    QObject::connect(&probe, &ModbusProbe::Finished, &loop, [&loop] { loop.quit(); });
    QElapsedTimer clock;
    clock.start();
    probe.Start(plan.Requests, settings);
    loop.exec();
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;

    // answered counts answered results only, so failed, which is probed minus answered, also
    // includes any request left without a result. devices counts distinct device names.
    qsizetype answered = 0;
    int retried = 0;
    QSet<QString> devices;
    for (const Line& line : lines) {
        if (line.Request >= 0) {
            devices.insert(plan.Requests.at(line.Request).Device);
            if (line.Result && line.Result->Answered())
                ++answered;
            if (line.Result)
                retried += line.Result->Retries;
        }
    }
    const qsizetype probed = plan.Requests.size();
    const qsizetype notProbed = plan.Problems.size();
    // Request counts come from the probe itself, because rows read together share one request;
    // requests can therefore be fewer than probed.
    const QList<ProbeDeviceRequests> sent = probe.RequestsSent();
    int requests = 0;
    for (const ProbeDeviceRequests& device : sent)
        requests += device.Requests;

    if (json) {
        QJsonArray perDevice;
        for (const ProbeDeviceRequests& device : sent) {
            QJsonObject entry{{QStringLiteral("device"), device.Device}, {QStringLiteral("requests"), device.Requests}};
            // pipelineFellBack appears only when more than one request in flight was asked for.
            if (settings.Pipeline > 1)
                entry.insert(QStringLiteral("pipelineFellBack"), device.PipelineFellBack);
            perDevice.append(entry);
        }
        QJsonArray entries;
        for (const Line& line : lines)
            entries.append(LineObject(line, plan.Requests, decoding));
        const QJsonObject root{
            {QStringLiteral("project"), folder},
            {QStringLiteral("port"), settings.Port},
            {QStringLiteral("timeoutMs"), settings.TimeoutMs},
            {QStringLiteral("unit"), settings.Unit},
            {QStringLiteral("maxGap"), settings.MaxGap},
            {QStringLiteral("pipeline"), settings.Pipeline},
            {QStringLiteral("rows"), entries},
            {QStringLiteral("summary"), QJsonObject{{QStringLiteral("probed"), probed},
                                                    {QStringLiteral("answered"), answered},
                                                    {QStringLiteral("failed"), probed - answered},
                                                    {QStringLiteral("notProbed"), notProbed},
                                                    {QStringLiteral("skipped"), plan.SkippedRows},
                                                    {QStringLiteral("retried"), retried},
                                                    {QStringLiteral("devices"), devices.size()},
                                                    {QStringLiteral("requests"), requests},
                                                    {QStringLiteral("requestsPerDevice"), perDevice},
                                                    {QStringLiteral("seconds"), seconds}}},
        };
        Print(stdout, QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented)));
    } else if (probed == 0 && notProbed == 0) {
        // For example: "Nothing to probe: no var.xml row with a Quantity above 0 in rows 3-5. 2
        // rows skipped (Quantity 0)."
        Print(stdout,
              QStringLiteral("Nothing to probe: no var.xml row with a Quantity above 0%1.%2\n")
                  .arg(rows ? QStringLiteral(" in rows %1-%2").arg(rows->First).arg(rows->Last)
                            : QStringLiteral(" and no pdo.xml word with a device address and Add Data"))
                  .arg(plan.SkippedRows > 0 ? QStringLiteral(" %1 skipped (Quantity 0).").arg(Rows(plan.SkippedRows))
                                            : QString()));
    } else {
        // In text mode each pipeline fallback is reported once per device here, before the
        // summary.
        for (const ProbeDeviceRequests& device : sent) {
            if (device.PipelineFellBack)
                Print(stdout, PipelineFellBackText(device.Device, settings.Pipeline) + u'\n');
        }
        QString summary = QStringLiteral("%1 of %2 answered").arg(answered).arg(Rows(probed));
        if (probed > answered)
            summary += QStringLiteral(", %1 did not").arg(probed - answered);
        if (notProbed > 0)
            summary += QStringLiteral("; %1 could not be probed").arg(Rows(notProbed));
        if (plan.SkippedRows > 0)
            summary += QStringLiteral("; %1 skipped (Quantity 0)").arg(Rows(plan.SkippedRows));
        if (retried > 0)
            summary += QStringLiteral("; ") + RetriedText(retried);
        // For example: "; 2 devices, port 502, unit 255, 4 requests, 1.23 s".
        summary += QStringLiteral("; %1 device%2, port %3, unit %4, %5, %6 s\n")
                       .arg(devices.size())
                       .arg(devices.size() == 1 ? QString() : QStringLiteral("s"))
                       .arg(settings.Port)
                       .arg(settings.Unit)
                       .arg(Counted(requests, "request", "requests"))
                       .arg(seconds, 0, 'f', 2);
        // The per-device request counts get a line of their own only when more than one device was
        // sent requests.
        if (sent.size() > 1) {
            QStringList perDevice;
            for (const ProbeDeviceRequests& device : sent)
                perDevice << QStringLiteral("%1 %2").arg(device.Device).arg(device.Requests);
            summary += QStringLiteral("Requests per device: %1\n").arg(perDevice.join(QStringLiteral(", ")));
        }
        Print(stdout, summary);
    }
    // 0 only when every planned request answered and no row was left unprobed; an empty plan with
    // no problems also gives 0.
    return answered == probed && notProbed == 0 ? 0 : 1;
}

} // namespace trellim::cli
