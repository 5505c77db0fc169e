#include "probe/watchrecord.h"

namespace trellim {

namespace {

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
    return QByteArrayLiteral("time,row,word,value\n");
}

QByteArray WatchRecordLine(const QDateTime& at, const QString& row, int word, std::uint16_t value)
{
    return CsvField(WatchTimeText(at)) + ',' + CsvField(row) + ',' + QByteArray::number(word) + ','
           + QByteArray::number(value) + '\n';
}

QByteArray WatchRecordLines(const ProbeRequest& request, const WatchReading& reading)
{
    QByteArray lines;
    if (!reading.Result.Answered())
        return lines;
    const QString row = PlaceText(request.Place);
    for (qsizetype i = 0; i < reading.Result.Values.size(); ++i)
        lines += WatchRecordLine(reading.At, row, static_cast<int>(i + 1), reading.Result.Values.at(i));
    return lines;
}

WatchRecordFile::WatchRecordFile(const QString& path) : file_(path) {}

std::optional<QString> WatchRecordFile::Open()
{
    if (!file_.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot create file \"%1\". %2").arg(file_.fileName(), file_.errorString());
    Append(WatchRecordHeader());
    return std::nullopt;
}

void WatchRecordFile::Append(const QByteArray& lines)
{
    if (file_.isOpen() && !lines.isEmpty())
        file_.write(lines);
}

std::optional<QString> WatchRecordFile::Commit()
{
    if (!file_.isOpen() || !file_.commit())
        return QStringLiteral("Cannot write file \"%1\". %2").arg(file_.fileName(), file_.errorString());
    return std::nullopt;
}

} // namespace trellim
