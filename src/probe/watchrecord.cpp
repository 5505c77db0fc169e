#include "probe/watchrecord.h"

namespace trellim {

namespace {

// Lines waiting past this are written at once, whatever the time.
constexpr qsizetype kMaxPending = 1 << 20;

QByteArray CsvField(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r'))
        return bytes;
    bytes.replace("\"", "\"\"");
    return '"' + bytes + '"';
}

} // namespace

QByteArray WatchRecordHeader()
{
    return QByteArrayLiteral("time,row,word,value,state,error\n");
}

QByteArray WatchRecordLine(const QDateTime& at, const QString& row, int word, std::uint16_t value)
{
    return CsvField(WatchTimeText(at)) + ',' + CsvField(row) + ',' + QByteArray::number(word) + ','
           + QByteArray::number(value) + ",ok,\n";
}

QByteArray WatchRecordFailureLine(const QDateTime& at, const QString& row, const ProbeResult& result)
{
    return CsvField(WatchTimeText(at)) + ',' + CsvField(row) + ",,," + ProbeStatusKey(result.Status).toUtf8() + ','
           + CsvField(result.Reason) + '\n';
}

QByteArray WatchRecordLines(const ProbeRequest& request, const WatchReading& reading)
{
    if (reading.Repeated)
        return {};
    const QString row = PlaceText(request.Place);
    if (!reading.Result.Answered())
        return WatchRecordFailureLine(reading.At, row, reading.Result);
    QByteArray lines;
    for (qsizetype i = 0; i < reading.Result.Values.size(); ++i)
        lines += WatchRecordLine(reading.At, row, static_cast<int>(i + 1), reading.Result.Values.at(i));
    return lines;
}

WatchRecordLog::WatchRecordLog(const QString& path) : file_(path) {}

WatchRecordLog::~WatchRecordLog()
{
    Close();
}

std::optional<QString> WatchRecordLog::Open()
{
    // Unbuffered: Flush hands each batch of lines to the system in one write,
    // so a kill leaves whole lines.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return QStringLiteral("Cannot create file \"%1\". %2").arg(file_.fileName(), file_.errorString());
    failure_.reset();
    pending_ = WatchRecordHeader();
    return Flush();
}

void WatchRecordLog::Append(const QByteArray& lines)
{
    if (!file_.isOpen() || failure_ || lines.isEmpty())
        return;
    pending_ += lines;
    if (sinceFlush_.hasExpired(FlushMs) || pending_.size() >= kMaxPending)
        Flush();
}

std::optional<QString> WatchRecordLog::Flush()
{
    sinceFlush_.start();
    if (failure_ || !file_.isOpen() || pending_.isEmpty())
        return failure_;
    const qint64 written = file_.write(pending_);
    if (written != pending_.size()) {
        failure_ = QStringLiteral("Cannot write file \"%1\". %2").arg(file_.fileName(), file_.errorString());
        file_.close();
    }
    pending_.clear();
    return failure_;
}

std::optional<QString> WatchRecordLog::Close()
{
    Flush();
    if (file_.isOpen())
        file_.close();
    return failure_;
}

} // namespace trellim
