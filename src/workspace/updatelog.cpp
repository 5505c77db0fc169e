/*
 * Keeps a log of updater runs as one JSON object per line and a store of sent images named by
 * their SHA-256. AppendUpdateLog reads the whole current log, adds a line built by UpdateLogLine
 * and replaces the file through SaveFileWhole. ReadUpdateLog reads at most the last 8 MiB through
 * ReadLogBytes and parses each line with EntryOfLine, dropping lines that fail; LastSentUpdate
 * searches that list from its end. KeepSentImage stores an image under its hash, then PruneCopies
 * ranks every kept copy by the index of the last log entry naming its hash, so the log and the
 * sent folder are read together.
 */
#include "updatelog.h"

#include "documents/error.h"
#include "documents/savefile.h"
#include "workspace/folders.h"
#include "workspace/projectpaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>
#include <limits>

namespace trellim {

namespace {

const QString kLogFileName = QStringLiteral("updates.log");
const QString kSentFolderName = QStringLiteral("sent");
// Each kept copy is named by 64 hex digits plus this suffix; PruneCopies checks that exact length
// to recognise its own files.
const QString kImageSuffix = QStringLiteral(".bin");

// A log longer than this is read from its end: the newest entries are the
// ones asked for, and a hostile file cannot take the memory.
constexpr qint64 kLogReadLimit = 8 * 1024 * 1024;

// Accepts exactly 64 hex digits in either case, the length of a SHA-256 in hex; callers lower-case
// the text afterwards so that one hash always maps to one file name.
bool IsHexHash(const QString& text)
{
    if (text.size() != 64)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

QString SentFolder(const QString& projectFolder)
{
    return JoinPath(ProjectPaths(projectFolder).BinFolder, kSentFolderName);
}

// One value as compact JSON text, so that the line keeps its keys in the
// order a reader expects (time first), which QJsonObject would sort.
QByteArray JsonText(const QJsonValue& value)
{
    // Wrapping the value in an array lets Qt serialise a bare string or number. The compact text
    // is "[value]", and mid strips the two brackets: the string a"b becomes ["a\"b"], then "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Only a valid time and one of the three outcomes are required. Every other field falls back to
// empty or -1, so a line with a damaged hash or size is still kept as an entry.
std::optional<UpdateLogEntry> EntryOfLine(const QByteArray& line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    UpdateLogEntry entry;
    entry.Time = QDateTime::fromString(object.value(QLatin1String("time")).toString(), Qt::ISODateWithMs);
    if (!entry.Time.isValid())
        return std::nullopt;
    entry.Outcome = object.value(QLatin1String("outcome")).toString();
    if (entry.Outcome != kUpdateDone && entry.Outcome != kUpdateFailed && entry.Outcome != kUpdateCancelled)
        return std::nullopt;
    entry.Port = object.value(QLatin1String("port")).toString();
    entry.Options = object.value(QLatin1String("options")).toString();
    const QString sha = object.value(QLatin1String("sha256")).toString();
    // A hash that is not 64 hex digits is dropped without rejecting the entry, so any non-empty
    // Sha256 is lower-case hex.
    entry.Sha256 = IsHexHash(sha) ? sha.toLower() : QString();
    const QJsonValue size = object.value(QLatin1String("size"));
    // A negative, missing or non-numeric size becomes -1. toInteger also returns the default for a
    // fractional number such as 12.5.
    entry.Size = size.isDouble() && size.toDouble() >= 0 ? size.toInteger(-1) : -1;
    const QJsonValue exitCode = object.value(QLatin1String("exitCode"));
    // A missing exit code, or one outside the int range, becomes -1, the same value as "did not
    // start or did not end".
    const qint64 code = exitCode.toInteger(-1);
    entry.ExitCode = code >= std::numeric_limits<int>::min() && code <= std::numeric_limits<int>::max()
                         ? static_cast<int>(code)
                         : -1;
    entry.Version = object.value(QLatin1String("version")).toString();
    entry.Note = object.value(QLatin1String("note")).toString();
    return entry;
}

// A log that is missing or cannot be opened gives empty bytes, which ReadUpdateLog turns into no
// entries.
QByteArray ReadLogBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    if (size <= kLogReadLimit)
        return file.readAll();
    // From the end, without the line cut by the start of the read.
    if (!file.seek(size - kLogReadLimit))
        return {};
    const QByteArray tail = file.read(kLogReadLimit);
    const qsizetype lineEnd = tail.indexOf('\n');
    return lineEnd < 0 ? QByteArray() : tail.mid(lineEnd + 1);
}

// Without a project folder the paths would name the current folder's bin.
void RequireProjectFolder(const QString& projectFolder)
{
    if (projectFolder.isEmpty())
        throw Error(QStringLiteral("No project folder is open, so there is none to record the update in."));
}

// The copy of newestHash (when given) counts as the newest of all.
void PruneCopies(const QString& projectFolder, int keep, const QString& newestHash)
{
    // Files are removed only in the project's own folder, never through a link.
    if (projectFolder.isEmpty() || QFileInfo(SentFolder(projectFolder)).isSymLink())
        return;
    const QDir folder(SentFolder(projectFolder));
    if (!folder.exists())
        return;
    QHash<QString, qsizetype> lastNamed; // hash -> index of the last entry naming it
    const QList<UpdateLogEntry> entries = ReadUpdateLog(projectFolder);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!entries.at(i).Sha256.isEmpty())
            lastNamed.insert(entries.at(i).Sha256, i);
    }
    // entries.size() is one past the last index, so newestHash outranks every hash in the log,
    // even one that an earlier entry already names.
    if (!newestHash.isEmpty())
        lastNamed.insert(newestHash, entries.size());
    struct Copy {
        QString path;
        qsizetype named; // -1: no entry names it
        QDateTime modified;
    };
    QList<Copy> copies;
    // Hidden files are listed too; the name check below keeps only files with this module's own
    // naming pattern.
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("*") + kImageSuffix}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        const QString hash = name.left(name.size() - kImageSuffix.size());
        // Only names of exactly 64 hex digits plus .bin pass, so no other file in the folder is
        // ever counted or removed.
        if (name.size() != 64 + kImageSuffix.size() || !IsHexHash(hash))
            continue;
        // The hash is lower-cased because the log keys are lower-case; a copy that no entry names
        // gets -1 and sorts after every named copy.
        copies.append({file.filePath(), lastNamed.value(hash.toLower(), -1), file.lastModified().toUTC()});
    }
    if (copies.size() <= keep)
        return;
    // Newest first.
    std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
        if (a.named != b.named)
            return a.named > b.named;
        if (a.modified != b.modified)
            return a.modified > b.modified;
        return a.path < b.path;
    });
    // std::max turns a negative keep into 0, which removes every copy. Failed removals are
    // ignored.
    for (qsizetype i = std::max(keep, 0); i < copies.size(); ++i)
        QFile::remove(copies.at(i).path);
}

} // namespace

QString UpdateLogPath(const QString& projectFolder)
{
    return JoinPath(ProjectPaths(projectFolder).BinFolder, kLogFileName);
}

// Trimming also strips the \r left by CRLF line ends, and blank lines are skipped, so they never
// count as damaged entries.
QList<UpdateLogEntry> ReadUpdateLog(const QString& projectFolder)
{
    QList<UpdateLogEntry> entries;
    const QByteArray bytes = ReadLogBytes(UpdateLogPath(projectFolder));
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (std::optional<UpdateLogEntry> entry = EntryOfLine(trimmed))
            entries.append(std::move(*entry));
    }
    return entries;
}

bool WritesProject(const UpdateLogEntry& entry)
{
    // PW must be a whole space-separated token: "NO NO PW NO" matches, but a token that only
    // contains PW does not.
    return entry.Options.split(u' ', Qt::SkipEmptyParts).contains(QLatin1String("PW"));
}

std::optional<UpdateLogEntry> LastSentUpdate(const QString& projectFolder)
{
    const QList<UpdateLogEntry> entries = ReadUpdateLog(projectFolder);
    // The walk goes from the end, so the newest qualifying entry wins. For a large log, only the
    // tail that was read is searched.
    for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry) {
        if (entry->Outcome == kUpdateDone && WritesProject(*entry))
            return *entry;
    }
    return std::nullopt;
}

QString SentImagePath(const QString& projectFolder, const QString& sha256)
{
    if (!IsHexHash(sha256))
        return {};
    return JoinPath(SentFolder(projectFolder), sha256.toLower() + kImageSuffix);
}

QString Sha256Hex(const QByteArray& bytes)
{
    // toHex gives lower-case digits, matching the names that SentImagePath builds.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray UpdateLogLine(const UpdateLogEntry& entry)
{
    // Keys and values each pass through JsonText so strings are escaped. Joining the fields by
    // hand keeps this order with no spaces.
    const auto field = [](const char* key, const QJsonValue& value) {
        return JsonText(QLatin1String(key)) + ':' + JsonText(value);
    };
    QByteArrayList fields;
    // With the offset from UTC, so that the line says the time as the user saw it.
    const QDateTime time = entry.Time.toOffsetFromUtc(entry.Time.offsetFromUtc());
    fields << field("time", time.toString(Qt::ISODate)) << field("port", entry.Port) << field("options", entry.Options)
           << field("sha256", entry.Sha256) << field("size", QJsonValue(entry.Size))
           << field("exitCode", entry.ExitCode) << field("outcome", entry.Outcome) << field("version", entry.Version);
    // An empty note is omitted; EntryOfLine reads a missing note back as empty, so the round trip
    // is the same.
    if (!entry.Note.isEmpty())
        fields << field("note", entry.Note);
    return '{' + fields.join(',') + '}';
}

void AppendUpdateLog(const QString& projectFolder, const UpdateLogEntry& entry)
{
    RequireProjectFolder(projectFolder);
    const ProjectPaths paths(projectFolder);
    if (const std::optional<QString> reason = ForceFoldersOrReason(paths.BinFolder))
        throw Error(
            QStringLiteral("Cannot create folder \"%1\". %2").arg(QDir::toNativeSeparators(paths.BinFolder), *reason));
    const QString path = UpdateLogPath(projectFolder);
    QByteArray bytes;
    // A log that exists but cannot be read throws instead of being replaced by only the new line,
    // which would lose every earlier entry.
    if (QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(
                QStringLiteral("Cannot read file \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString()));
        // The whole file is read here, not the 8 MiB tail, because SaveFileWhole replaces the file
        // and every earlier byte must be rewritten.
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw Error(
                QStringLiteral("Cannot read file \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    // Example: if the existing bytes end in "...}" with no newline, a '\n' is added first, so two
    // entries never share a line.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += '\n';
    bytes += UpdateLogLine(entry) + '\n';
    SaveFileWhole(path, bytes);
}

QString KeepSentImage(const QString& projectFolder, const QByteArray& image)
{
    RequireProjectFolder(projectFolder);
    const QString sha = Sha256Hex(image);
    const QString folder = SentFolder(projectFolder);
    // The link check comes before ForceFoldersOrReason, so nothing is created or written through a
    // linked bin/sent.
    if (QFileInfo(folder).isSymLink())
        throw Error(QStringLiteral("The folder \"%1\" is a link: the image sent is kept only in the project's own "
                                   "bin folder.")
                        .arg(QDir::toNativeSeparators(folder)));
    if (const std::optional<QString> reason = ForceFoldersOrReason(folder))
        throw Error(QStringLiteral("Cannot create folder \"%1\". %2").arg(QDir::toNativeSeparators(folder), *reason));
    QString path = SentImagePath(projectFolder, sha);
    QFile existing(path);
    // The bytes are compared, not just the name, so a truncated or damaged copy under the right
    // name is rewritten. A missing file fails to open and is written.
    const bool same =
        existing.open(QIODevice::ReadOnly) && existing.size() == image.size() && existing.readAll() == image;
    existing.close();
    if (!same)
        SaveFileWhole(path, image);
    // Passing this hash as the newest means the copy just kept is never the one removed, even
    // before its log entry has been appended.
    PruneCopies(projectFolder, kKeptSentImages, sha);
    return path;
}

void PruneSentImages(const QString& projectFolder, int keep)
{
    PruneCopies(projectFolder, keep, QString());
}

} // namespace trellim
