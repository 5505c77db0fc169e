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
QByteArray WatchRecordHeader();
QByteArray WatchRecordLine(const QDateTime& at, const QString& row, int word, std::uint16_t value);
// A read of row that failed, result saying why.
QByteArray WatchRecordFailureLine(const QDateTime& at, const QString& row, const ProbeResult& result);
// Every register of an answer, or the failure; nothing for a reading told
// again (WatchReading::Repeated).
QByteArray WatchRecordLines(const ProbeRequest& request, const WatchReading& reading);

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

    // Creates the file (an existing one is replaced) with the header;
    // nullopt on success, else why not.
    std::optional<QString> Open();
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
