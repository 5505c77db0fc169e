/*
 * Builds CSV lines for a register watch and writes them to a record file in batches.
 * WatchRecordLines chooses, for each reading, between nothing (a repeated reading), one failure
 * line, one raw line per register, or decoded lines where the decoded value and unit sit only on
 * the register a value starts at; every free text cell passes through CsvField. WatchRecordLog
 * collects lines in pending_ until Flush hands them to the file in one unbuffered write. Append
 * flushes at once when FlushMs have passed since the last flush or the backlog reaches
 * kMaxPending, and otherwise arms the single-shot timer. Open or Continue must come first, since
 * Append drops lines while the file is closed; after a failed write every later line is dropped.
 */
#include "probe/watchrecord.h"

namespace trellim {

namespace {

// Lines waiting past this are written at once, whatever the time.
constexpr qsizetype kMaxPending = 1 << 20;

// Quotes a field only when it holds a comma, a quote or a line break, doubling the quotes inside:
// a,"b" becomes "a,""b""".
QByteArray CsvField(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r'))
        return bytes;
    bytes.replace("\"", "\"\"");
    return '"' + bytes + '"';
}

} // namespace

QByteArray WatchRecordHeader(RecordColumns columns)
{
    return columns == RecordColumns::WithDecoded ? QByteArrayLiteral("time,row,word,value,state,error,decoded,unit\n")
                                                 : QByteArrayLiteral("time,row,word,value,state,error\n");
}

QByteArray WatchRecordLine(const QDateTime& at, const QString& row, int word, std::uint16_t value)
{
    // The trailing empty error cell gives six cells, matching the raw header.
    return CsvField(WatchTimeText(at)) + ',' + CsvField(row) + ',' + QByteArray::number(word) + ','
           + QByteArray::number(value) + ",ok,\n";
}

QByteArray WatchRecordDecodedLine(const QDateTime& at, const QString& row, int word, std::uint16_t value,
                                  const QString& decoded, const QString& unit)
{
    // ",ok,," leaves the error cell empty before decoded and unit, giving the eight cells of the
    // decoded header.
    return CsvField(WatchTimeText(at)) + ',' + CsvField(row) + ',' + QByteArray::number(word) + ','
           + QByteArray::number(value) + ",ok,," + CsvField(decoded) + ',' + CsvField(unit) + '\n';
}

QByteArray WatchRecordFailureLine(const QDateTime& at, const QString& row, const ProbeResult& result,
                                  RecordColumns columns)
{
    // Word and value stay empty; with decoded columns two more empty cells keep the line at eight
    // cells.
    return CsvField(WatchTimeText(at)) + ',' + CsvField(row) + ",,," + ProbeStatusKey(result.Status).toUtf8() + ','
           + CsvField(result.Reason) + (columns == RecordColumns::WithDecoded ? ",,\n" : "\n");
}

QByteArray WatchRecordLines(const ProbeRequest& request, const WatchReading& reading, RecordColumns columns,
                            const std::optional<ValueFormat>& format)
{
    if (reading.Repeated)
        return {};
    const QString row = PlaceText(request.Place);
    if (!reading.Result.Answered())
        return WatchRecordFailureLine(reading.At, row, reading.Result, columns);
    const QList<std::uint16_t>& words = reading.Result.Values;
    QByteArray lines;
    if (columns == RecordColumns::Raw) {
        // Words are numbered from 1 in the record, so index 0 is written as word 1.
        for (qsizetype i = 0; i < words.size(); ++i)
            lines += WatchRecordLine(reading.At, row, static_cast<int>(i + 1), words.at(i));
        return lines;
    }
    // Without a format, values is empty, so starts is false for every register and the decoded
    // cells stay blank; perValue 1 keeps the modulo below defined.
    const QList<DecodedValue> values = format ? DecodeValues(words, *format) : QList<DecodedValue>();
    const int perValue = format ? RegistersPerValue(format->Type) : 1;
    for (qsizetype i = 0; i < words.size(); ++i) {
        // The value that starts at this register, if one does.
        const qsizetype value = i % perValue == 0 ? i / perValue : -1;
        const bool starts = value >= 0 && value < values.size();
        lines += WatchRecordDecodedLine(reading.At, row, static_cast<int>(i + 1), words.at(i),
                                        starts ? ValueNumberText(values.at(value), *format) : QString(),
                                        starts ? format->Unit : QString());
    }
    return lines;
}

WatchRecordLog::WatchRecordLog(const QString& path) : file_(path)
{
    flushTimer_.setSingleShot(true);
    // The timer's flush runs from the event loop, covering lines that wait while no further Append
    // arrives.
    flushTimer_.callOnTimeout([this] { Flush(); });
}

WatchRecordLog::~WatchRecordLog()
{
    Close();
}

std::optional<QString> WatchRecordLog::Open(RecordColumns columns)
{
    if (auto failure = OpenFile(QIODevice::Truncate))
        return failure;
    // The header goes through Flush so it is on disk right after Open, and a failure to write it
    // is returned to the caller.
    pending_ = WatchRecordHeader(columns);
    return Flush();
}

std::optional<QString> WatchRecordLog::Continue()
{
    return OpenFile(QIODevice::Append);
}

std::optional<QString> WatchRecordLog::OpenFile(QIODevice::OpenMode mode)
{
    // Unbuffered: Flush hands each batch of lines to the system in one write,
    // so a kill leaves whole lines.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered | mode))
        return QStringLiteral("Cannot create file \"%1\". %2").arg(file_.fileName(), file_.errorString());
    // Reopening clears an earlier failure and drops lines still waiting, so Open and Continue
    // start from an empty backlog.
    failure_.reset();
    pending_.clear();
    sinceFlush_.start();
    return std::nullopt;
}

void WatchRecordLog::Append(const QByteArray& lines)
{
    if (!file_.isOpen() || failure_ || lines.isEmpty())
        return;
    pending_ += lines;
    // hasExpired covers a held-up event loop whose timer has not fired yet; the size limit bounds
    // memory however fast lines arrive.
    if (sinceFlush_.hasExpired(FlushMs) || pending_.size() >= kMaxPending)
        Flush();
    else if (!flushTimer_.isActive())
        flushTimer_.start(FlushMs);
}

std::optional<QString> WatchRecordLog::Flush()
{
    // The clock restarts and the timer stops even when nothing is written, so the next Append
    // measures its second from here.
    sinceFlush_.start();
    flushTimer_.stop();
    // An earlier failure is returned as it was: once set, no further write is tried.
    if (failure_ || !file_.isOpen() || pending_.isEmpty())
        return failure_;
    const qint64 written = file_.write(pending_);
    // Any count other than the full size, including -1 for an error, counts as a failed write.
    const bool whole = written == pending_.size();
    pending_.clear();
    if (!whole) {
        failure_ = QStringLiteral("Cannot write file \"%1\". %2").arg(file_.fileName(), file_.errorString());
        file_.close();
        if (onFailure_)
            onFailure_(*failure_);
    }
    return failure_;
}

std::optional<QString> WatchRecordLog::Close()
{
    // The caller hears of a failure from here.
    onFailure_ = nullptr;
    Flush();
    // A failed Flush has already closed the file, hence the check.
    if (file_.isOpen())
        file_.close();
    return failure_;
}

} // namespace trellim
