#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace trellim {

// The record of every run of the updater, one JSON object a line in the
// project's bin/updates.log, and a copy of each configuration image sent,
// bin/sent/<sha256>.bin, so that what the device holds can be compared later.

// How a run of the updater ended.
inline const QString kUpdateDone = QStringLiteral("done");           // exit code 0
inline const QString kUpdateFailed = QStringLiteral("failed");       // did not start, or any other end
inline const QString kUpdateCancelled = QStringLiteral("cancelled"); // stopped before it ended

// The kept images: the newest this many.
inline constexpr int kKeptSentImages = 20;

struct UpdateLogEntry {
    QDateTime Time;   // when the updater was started, with the local offset from UTC
    QString Port;     // "/dev/ttyUSB0", "COM3"
    QString Options;  // the updater's four option tokens: "FW FR PW PR", "NO NO PW NO"
    QString Sha256;   // of the bank.bin handed over: 64 hex digits, lower case; empty when it could not be read
    qint64 Size = -1; // its size in bytes; -1 when it could not be read
    int ExitCode = 0; // the updater's exit code; -1 when it did not start or did not end
    QString Outcome;  // kUpdateDone, kUpdateFailed or kUpdateCancelled
    QString Version;  // the tool's version
    QString Note;     // how it ended, in words, where the exit code does not say it; may be empty
};

// bin/updates.log of the project.
QString UpdateLogPath(const QString& projectFolder);

// The entries of the log, oldest first. A line that is not a readable entry
// (damaged, cut short, hand-edited) is skipped; a missing or unreadable log
// gives none. Never throws.
QList<UpdateLogEntry> ReadUpdateLog(const QString& projectFolder);

// The last entry that ended "done" with the project written ("PW" among its
// options): what the device holds as far as the tool knows. Nothing when
// there is none. Never throws.
std::optional<UpdateLogEntry> LastSentUpdate(const QString& projectFolder);

// True when the entry's options had the updater write the project's image.
bool WritesProject(const UpdateLogEntry& entry);

// The kept copy of the image with this hash, bin/sent/<sha256>.bin (the file
// may have been pruned since). Empty when the text is not 64 hex digits, so
// that a hash read from a file can never name another path.
QString SentImagePath(const QString& projectFolder, const QString& sha256);

// The SHA-256 of the bytes, 64 lower-case hex digits.
QString Sha256Hex(const QByteArray& bytes);

// Appends the entry as one line to the log, creating bin/ and the log when
// missing. The file is replaced whole through a temporary file, with every
// earlier byte kept as it was; a last line without its line end gets one
// first. Throws trellim::Error naming the file when it cannot be written
// (or no project folder is given); the previous log then stays whole.
void AppendUpdateLog(const QString& projectFolder, const UpdateLogEntry& entry);

// The entry as its line in the log, without the line end.
QByteArray UpdateLogLine(const UpdateLogEntry& entry);

// Keeps a copy of the image under bin/sent/ named by its hash (an existing
// copy of the same bytes is left as it is), then removes the oldest copies
// beyond kKeptSentImages. Returns the copy's path. Throws trellim::Error when
// the copy cannot be written, or bin/sent is a link (it is not followed).
QString KeepSentImage(const QString& projectFolder, const QByteArray& image);

// Removes the kept copies beyond the newest `keep`: a copy is as new as the
// last log entry that names its hash, and copies no entry names are older
// than every named one (among themselves by their file times). Only files
// named <64 hex digits>.bin are touched, and none when bin/sent is a link.
// Errors are ignored.
void PruneSentImages(const QString& projectFolder, int keep = kKeptSentImages);

} // namespace trellim
