#pragma once

#include "probe/proberequest.h"
#include "probe/proberesult.h"
#include "probe/registerwatch.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

namespace trellim {

// A register watch as CSV: a line per register of each answer, and a line
// per read that failed, so that an outage shows as what it was:
//   time,row,word,value,state,error
//   2026-12-13 04:05:06.123,var.xml:3,1,4711,ok,
//   2026-12-13 04:05:07.124,var.xml:3,,,time-out,time-out after 1000 ms
// "row" is the place the row or PDO word has in the project, "word" counts
// the row's registers from 1, "value" is the register in decimal; "state" is
// "ok" for an answer, else the failure's key (time-out, exception,
// connection-refused, no-route, failed, not-tried), and "error" says why.
//
// A record of a project with engineering values (decoding.xml) has two more
// columns after these, "decoded" and "unit": the value with its format
// applied (ValueNumberText: "230.5", "-5", "0x1A2B", "NaN") and the unit,
// on the line of the register a value starts at (every register for the
// 16-bit types, the first of each pair for the 32-bit ones); both empty on
// the other lines, for rows without a format and for failed reads.
//   time,row,word,value,state,error,decoded,unit
//   2026-12-13 04:05:06.123,var.xml:3,1,17254,ok,,230.5,V
//   2026-12-13 04:05:06.123,var.xml:3,2,32768,ok,,,
enum class RecordColumns { Raw, WithDecoded };

QByteArray WatchRecordHeader(RecordColumns columns = RecordColumns::Raw);
QByteArray WatchRecordLine(const QDateTime& at, const QString& row, int word, std::uint16_t value);
// A line with the decoded columns; decoded and unit may be empty.
QByteArray WatchRecordDecodedLine(const QDateTime& at, const QString& row, int word, std::uint16_t value,
                                  const QString& decoded, const QString& unit);
// A read of row that failed, result saying why.
QByteArray WatchRecordFailureLine(const QDateTime& at, const QString& row, const ProbeResult& result,
                                  RecordColumns columns = RecordColumns::Raw);
// Every register of an answer, or the failure; nothing for a reading told
// again (WatchReading::Repeated). With RecordColumns::WithDecoded the
// registers' values in format (none: the decoded cells stay empty).
QByteArray WatchRecordLines(const ProbeRequest& request, const WatchReading& reading,
                            RecordColumns columns = RecordColumns::Raw,
                            const std::optional<ValueFormat>& format = std::nullopt);

// The record file of a watch, kept as a log: Open creates the named file at
// once and the lines appended reach it within a second, so a watch that is
// killed loses at most its last second. Lines wait in memory until Flush,
// which comes a second after the first line waiting at the latest (from the
// event loop, or from Append when the loop was held up); owners may flush
// at the end of each round too. A record that cannot be written stops
// growing and says so.
class WatchRecordLog {
public:
    static constexpr int FlushMs = 1000;

    explicit WatchRecordLog(const QString& path);
    ~WatchRecordLog(); // flushes
    WatchRecordLog(const WatchRecordLog&) = delete;
    WatchRecordLog& operator=(const WatchRecordLog&) = delete;

    // Creates the file (an existing one is replaced) with the header of
    // columns; nullopt on success, else why not.
    std::optional<QString> Open(RecordColumns columns = RecordColumns::Raw);
    // Goes on with a record the file already holds: lines go after it.
    std::optional<QString> Continue();
    // Called once, from the flush that failed (not from Close).
    void SetFailureHandler(std::function<void(const QString& failure)> handler) { onFailure_ = std::move(handler); }
    void Append(const QByteArray& lines);
    // Writes what waits; nullopt while every line so far is in the file.
    std::optional<QString> Flush();
    // Flushes and closes; nullopt when the record is whole.
    std::optional<QString> Close();
    QString Path() const { return file_.fileName(); }

private:
    std::optional<QString> OpenFile(QIODevice::OpenMode mode);

    QFile file_;
    QByteArray pending_;
    QElapsedTimer sinceFlush_;
    QTimer flushTimer_;
    std::optional<QString> failure_;
    std::function<void(const QString&)> onFailure_;
};

} // namespace trellim
