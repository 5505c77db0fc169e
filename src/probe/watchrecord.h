#pragma once

#include "probe/proberequest.h"
#include "probe/registerwatch.h"

#include <QByteArray>
#include <QDateTime>
#include <QSaveFile>
#include <QString>

#include <cstdint>
#include <optional>

namespace trellim {

// A register watch as CSV, one line per register of each answer:
//   time,row,word,value
//   2026-12-13 04:05:06.123,var.xml:3,1,4711
// "row" is the place the row or PDO word has in the project, "word" counts
// the row's registers from 1, "value" is the register in decimal.
QByteArray WatchRecordHeader();
QByteArray WatchRecordLine(const QDateTime& at, const QString& row, int word, std::uint16_t value);
// Every register of an answer; nothing for a read that was not answered.
QByteArray WatchRecordLines(const ProbeRequest& request, const WatchReading& reading);

// The record file of a watch: written as it goes to a file beside the
// target, which takes the target's place only at Commit, so an existing file
// stays whole until the record is complete.
class WatchRecordFile {
public:
    explicit WatchRecordFile(const QString& path);
    // The header is written; nullopt on success, else why not.
    std::optional<QString> Open();
    void Append(const QByteArray& lines);
    // nullopt when the record replaced the target.
    std::optional<QString> Commit();

private:
    QSaveFile file_;
};

} // namespace trellim
