/*
 * Builds the four status lines a project panel shows, one each for pargen.xml, var.xml, pdo.xml
 * and bin/bank.bin, each from its own function that checks whether the file is there, reads it
 * with the same readers the dialogs use and turns the outcome into text and a tone. The bank line
 * is judged against a freshly composed image when a comparison is given, or by file times when it
 * is not. It is then prefixed with what the update log says was last sent. Counting the changes
 * since that send decodes images, so each count is kept in a process-wide, mutex-guarded map keyed
 * by the folder's file sizes and times and the sent image's hash.
 */
#include "documentstatus.h"

#include "check/folderaccess.h"
#include "check/pdowords.h"
#include "check/projectdiff.h"
#include "documents/documentnames.h"
#include "documents/error.h"
#include "documents/fileaccess.h"
#include "documents/generalparameters.h"
#include "documents/pdosettings.h"
#include "documents/sdovariables.h"
#include "documents/xmldocument.h"
#include "image/imagecomposer.h"
#include "workspace/projectpaths.h"
#include "workspace/updatelog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>

#include <limits>
#include <memory>

namespace trellim {

namespace {

DocumentStatus Fault(const QString& document, const QString& text)
{
    return {document, text, StatusTone::Fault};
}

// The place of a finding in its document, without the document's name.
QString PlaceInDocument(FindingPlace place)
{
    // The status line already names the document, so the place is worded without it; trimmed drops
    // any whitespace left at the ends.
    place.Document.clear();
    return PlaceWords(place).trimmed();
}

DocumentStatus GeneralParametersStatus(const QString& path)
{
    const QString document = GeneralParametersFileName;
    if (NothingAt(path))
        return Fault(document, QStringLiteral("missing: General Parameter shows the defaults; press OK there once"));
    XmlDocument xml;
    try {
        // Load reports failure by throwing Error, which becomes a Fault line instead of leaving
        // the function.
        xml.Load(path);
    } catch (const Error&) {
        return Fault(document, QStringLiteral("cannot be read: General Parameter shows the defaults"));
    }
    // A document that loads but lacks the root element still gives the dialog nothing to read, so
    // it is a Fault too.
    if (xml.FirstTopLevelElement(QString::fromLatin1(GeneralParameterRoot)).isNull())
        return Fault(document, QStringLiteral("no General_Parameter element: General Parameter shows the defaults"));
    return {document, QStringLiteral("read")};
}

QString RowCount(qsizetype rows)
{
    // Gives "1 row" for one and "%1 rows" for any other count, including "0 rows".
    return rows == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(rows);
}

DocumentStatus VariablesStatus(const QString& path)
{
    const QString document = VariablesFileName;
    if (NothingAt(path))
        return Fault(document, QStringLiteral("missing: open SDO Setting and press OK once"));
    // The highest int as the limit reads every row, so rows past the gateway's grid are counted
    // here and judged below.
    const SdoReadResult read = ReadSdoVariables(path, std::numeric_limits<int>::max());
    if (read.Stop) {
        // A stop at row 0 or before means no row was read at all, so the dialog's table is empty.
        if (read.Stop->Place.Row <= 0)
            return Fault(document, QStringLiteral("cannot be read: SDO Setting shows an empty table"));
        // Rows before the stop are used: a stop at row 5 gives "reading stops at row 5: 4 rows
        // used".
        const qsizetype used = read.Stop->Place.Row - 1;
        return Fault(document,
                     QStringLiteral("reading stops at row %1: %2 used").arg(read.Stop->Place.Row).arg(RowCount(used)));
    }
    const qsizetype rows = read.Rows.size();
    // With SdoGridRowCount + 2 rows, the line names that count and "2 more than the" grid size, in
    // the Fault tone.
    if (rows > SdoGridRowCount)
        return Fault(document, QStringLiteral("%1, %2 more than the %3 the gateway takes")
                                   .arg(RowCount(rows))
                                   .arg(rows - SdoGridRowCount)
                                   .arg(SdoGridRowCount));
    return {document, RowCount(rows)};
}

// Splits the filled PDO words by whether the PDO's chosen length reaches them.
struct MappedWords {
    int Carried = 0; // within their PDO's length
    int Past = 0;    // filled in past it: the gateway never uses them
};

MappedWords CountMappedWords(const PdoSettings& settings)
{
    MappedWords count;
    // Transmit and receive PDOs are counted together, so the totals cover both directions.
    for (const auto* group : {&settings.Transmit, &settings.Receive}) {
        for (const PdoCells& cells : *group) {
            const int carried = PdoWordsCarried(cells);
            for (int w = 0; w < PdoWordCount; ++w) {
                // A word counts when it names a device or a register; with Length 1 (2 words
                // carried), filled words at indexes 0, 1 and 3 give Carried 2 and Past 1.
                if (PdoWordFilled(cells.Words[static_cast<std::size_t>(w)]))
                    ++(w < carried ? count.Carried : count.Past);
            }
        }
    }
    return count;
}

DocumentStatus PdoStatus(const QString& path)
{
    const QString document = PdoFileName;
    if (NothingAt(path))
        return Fault(document, QStringLiteral("missing: open PDO Setting and press OK once"));
    PdoSettings settings = PdoDefaults();
    const PdoLoadResult read = ReadPdoSettings(path, settings);
    if (read.Stop) {
        if (read.Stop->Place.Pdo <= 0)
            return Fault(document, QStringLiteral("cannot be read: PDO Setting shows empty PDOs"));
        return Fault(document, QStringLiteral("loading stops at %1: PDO Setting shows the cells read before")
                                   .arg(PlaceInDocument(read.Stop->Place)));
    }
    // The denominator is every word slot of both directions, not just those the lengths carry.
    constexpr int allWords = 2 * PdoCount * PdoWordCount;
    const MappedWords words = CountMappedWords(settings);
    const QString mapped = QStringLiteral("%1 of %2 words mapped").arg(words.Carried).arg(allWords);
    // No words past a length leaves the line in the Fine tone.
    if (words.Past == 0)
        return {document, mapped};
    // Words past a length raise Attention: one gives "…; 1 more word filled in past its PDO's
    // length, not sent".
    return {document,
            QStringLiteral("%1; %2 filled in past %3 PDO's length, not sent")
                .arg(mapped,
                     words.Past == 1 ? QStringLiteral("1 more word") : QStringLiteral("%1 more words").arg(words.Past),
                     words.Past == 1 ? QStringLiteral("its") : QStringLiteral("their")),
            StatusTone::Attention};
}

// "a", "a and b", "a, b and c".
QString Listed(const QStringList& names)
{
    // No names give an empty string and one name gives that name alone.
    if (names.size() <= 1)
        return names.join(QString());
    // For {"a", "b", "c"} this joins "a, b", then appends " and c".
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

// How bank.bin stands by the times of its sources, when the documents do
// not compose an image to compare it with.
DocumentStatus BankStatusByTimes(const ProjectPaths& paths, const QString& document, const QString& when,
                                 const QDateTime& written)
{
    QStringList newer;
    const std::pair<QString, QString> sources[] = {{GeneralParametersFileName, paths.GeneralParameters},
                                                   {VariablesFileName, paths.Variables},
                                                   {PdoFileName, paths.Pdo}};
    for (const auto& [name, path] : sources) {
        const QFileInfo source(path);
        // A source that is not a regular file is never counted as newer, and equal times count as
        // up to date because the test is strictly later.
        if (source.isFile() && source.lastModified() > written)
            newer << name;
    }
    if (!newer.isEmpty())
        return {document,
                QStringLiteral("older than %1 (written %2): \"Update Device\" writes it anew").arg(Listed(newer), when),
                StatusTone::Attention};
    return {document, QStringLiteral("up to date (written %1)").arg(when)};
}

DocumentStatus BankStatus(const ProjectPaths& paths, const std::optional<BankComparison>& comparison)
{
    const QString document = BinFolderName + u'/' + BankFileName;
    const QFileInfo bin(paths.BinFolder);
    // Without the bin folder the image cannot be written at all, so this line alone also stops
    // "Update Device".
    if (!bin.isDir()) {
        DocumentStatus status =
            Fault(document, QStringLiteral("no bin folder: \"Update Device\" cannot write the image"));
        status.StopsUpdateDevice = true;
        return status;
    }
    const QFileInfo bank(paths.Bank);
    // A symlink whose target is gone still counts as written, since exists() is false for it while
    // isSymLink() is true.
    if (!bank.exists() && !bank.isSymLink())
        return {document, QStringLiteral("not written yet: \"Update Device\" writes it")};
    const QDateTime written = bank.lastModified();
    const QString when = written.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // No comparison means the documents compose no image now, so only the sources' times can judge
    // the file.
    if (!comparison)
        return BankStatusByTimes(paths, document, when, written);
    switch (comparison->Match) {
    case BankMatch::Same:
        return {document, QStringLiteral("up to date (written %1)").arg(when)};
    case BankMatch::Differs:
        return {document,
                QStringLiteral("differs from what the documents compose now: %1").arg(BankDifferenceWords(*comparison)),
                StatusTone::Attention};
    case BankMatch::Unreadable:
        return {document,
                QStringLiteral("cannot be read (%1): \"Update Device\" writes it anew").arg(comparison->Reason),
                StatusTone::Attention};
    // NotWritten leaves the switch and gets the same words as a bank.bin that does not exist.
    case BankMatch::NotWritten:
        break;
    }
    return {document, QStringLiteral("not written yet: \"Update Device\" writes it")};
}

// The SHA-256 of the file's bytes; empty when it cannot be read.
QString FileSha256(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A file that cannot be opened or fully read yields an empty string, which never equals a
    // logged hash that is not empty.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    // toHex gives the 32-byte digest as 64 hex characters.
    return QString::fromLatin1(hash.result().toHex());
}

// How the documents stand against the image sent last.
struct SinceSent {
    // The kind chooses the words after "Sent … on …;" in SentWords.
    enum class Kind {
        Counted, // Changes holds the count (0: the documents compose the image sent)
        Changed, // they compose another image; the changes cannot be counted
        NoImage, // they compose no image now
        Unknown, // the log names no image: bank.bin could not be read when it was sent
    };
    // NoImage is the default that CountSinceSent keeps when the documents do not compose a
    // complete image.
    Kind How = Kind::NoImage;
    int Changes = 0;
};

// Counting decodes both images: the count is kept for the documents as they
// are (their sizes and times) and the image sent, so that the refreshes of
// an unchanged project do not count again.
class SinceSentCache {
public:
    std::optional<SinceSent> Find(const QString& key) const
    {
        // Both methods lock the one mutex, so the shared cache may be used from more than one
        // thread.
        const QMutexLocker lock(&mutex_);
        const auto found = counts_.constFind(key);
        return found == counts_.cend() ? std::nullopt : std::optional<SinceSent>(*found);
    }
    void Keep(const QString& key, const SinceSent& since)
    {
        const QMutexLocker lock(&mutex_);
        // Once 16 keys are kept, the whole map is cleared rather than one entry evicted, so the
        // cache never holds more than 16.
        if (counts_.size() >= kKept)
            counts_.clear();
        counts_.insert(key, since);
    }

private:
    static constexpr qsizetype kKept = 16;
    mutable QMutex mutex_;
    QHash<QString, SinceSent> counts_;
};

SinceSentCache& SinceSentCounts()
{
    // A function-local static is built once, on first use, and C++ makes that first construction
    // thread-safe.
    static SinceSentCache cache;
    return cache;
}

// The documents as they are now, by their sizes and times, with the image sent.
QString SinceSentKey(const ProjectPaths& paths, const QString& sentSha256)
{
    // Only files directly in the folder, hidden ones included and sorted by name, enter the key,
    // so bank.bin in bin/ does not; any save that changes a document's size or time gives a new
    // key.
    QString key = paths.Folder + u'\n' + sentSha256;
    const QFileInfoList files = QDir(paths.Folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& file : files) {
        key += QStringLiteral("\n%1 %2 %3")
                   .arg(file.fileName())
                   .arg(file.size())
                   .arg(file.lastModified().toMSecsSinceEpoch());
    }
    return key;
}

SinceSent CountSinceSent(const ProjectPaths& paths, const UpdateLogEntry& sent)
{
    const QString key = SinceSentKey(paths, sent.Sha256);
    // A kept count for the same files and the same sent image is returned without composing or
    // decoding anything.
    if (const std::optional<SinceSent> known = SinceSentCounts().Find(key))
        return *known;
    SinceSent since;
    const auto composer = std::make_unique<ImageComposer>();
    // When composition is incomplete, since stays NoImage and that outcome is kept too.
    if (composer->ComposeImage(paths.Variables, paths.Pdo, paths.GeneralParameters).Complete()) {
        // The documents compose exactly the image sent, so there are no changes to count.
        if (Sha256Hex(composer->Image()) == sent.Sha256) {
            since = {SinceSent::Kind::Counted, 0};
        } else {
            // The kept copy, when it is still the image sent.
            QFile copy(SentImagePath(paths.Folder, sent.Sha256));
            // The kept copy is read only when the log records a size of 0 or more, the copy opens
            // and its size matches that record; otherwise image stays empty.
            const QByteArray image = sent.Size >= 0 && copy.open(QIODevice::ReadOnly) && copy.size() == sent.Size
                                         ? copy.readAll()
                                         : QByteArray();
            // Changes are counted only against a copy whose hash is the sent one; otherwise
            // changes is -1.
            const int changes =
                !image.isEmpty() && Sha256Hex(image) == sent.Sha256 ? CountChangesSinceSent(paths.Folder, image) : -1;
            // The images differ, so a count of 0 or -1 cannot say "no changes": both become
            // Changed; a count of 3 becomes Counted with 3.
            since = changes > 0 ? SinceSent{SinceSent::Kind::Counted, changes} : SinceSent{SinceSent::Kind::Changed, 0};
        }
    }
    // Every outcome is kept, including NoImage and Changed.
    SinceSentCounts().Keep(key, since);
    return since;
}

// "2026-12-10 14:02" in the local time.
QString MinuteText(const QDateTime& time)
{
    // Times are shown in local time to the minute.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// "Sent 2026-12-10 14:02 on /dev/ttyUSB0; 3 changes since", from the last
// update that wrote the project, and a later one that failed or was
// cancelled after it; nothing when the project was never handed to the
// updater to write; true when any of it is worth a look.
std::optional<std::pair<QString, bool>> SentWords(const ProjectPaths& paths,
                                                  const std::optional<BankComparison>& comparison)
{
    const QList<UpdateLogEntry> runs = ReadUpdateLog(paths.Folder);
    std::optional<UpdateLogEntry> sent;
    std::optional<UpdateLogEntry> lastWrite; // the last run that had the project written, however it ended
    // Runs that did not write the project are skipped; the last writing run and the last one that
    // ended done are kept, in log order.
    for (const UpdateLogEntry& run : runs) {
        if (!WritesProject(run))
            continue;
        lastWrite = run;
        if (run.Outcome == kUpdateDone)
            sent = run;
    }
    // A later write that did not end well leaves the device's image in doubt.
    QString laterFailure;
    // Only a last writing run that did not end done adds words, either "was cancelled" or "failed"
    // after its time and port.
    if (lastWrite && lastWrite->Outcome != kUpdateDone)
        laterFailure = QStringLiteral("the update of %1 on %2 %3")
                           .arg(MinuteText(lastWrite->Time), lastWrite->Port,
                                lastWrite->Outcome == kUpdateCancelled ? QStringLiteral("was cancelled")
                                                                       : QStringLiteral("failed"));
    // With no successful send, nothing is added unless a write failed or was cancelled, which then
    // reads "Not sent yet: …" and asks for a look.
    if (!sent) {
        if (laterFailure.isEmpty())
            return std::nullopt;
        return std::pair(QStringLiteral("Not sent yet: ") + laterFailure, true);
    }
    SinceSent since;
    // A logged send without a hash means bank.bin could not be read when it was sent.
    if (sent->Sha256.isEmpty())
        since = {SinceSent::Kind::Unknown, 0};
    else if (comparison && comparison->Match == BankMatch::Same && FileSha256(paths.Bank) == sent->Sha256)
        since = {SinceSent::Kind::Counted, 0}; // bank.bin is both what the documents compose and what was sent
    else if (comparison)
        since = CountSinceSent(paths, *sent);
    QString words;
    switch (since.How) {
    case SinceSent::Kind::Counted:
        words = since.Changes == 0   ? QStringLiteral("no changes since")
                : since.Changes == 1 ? QStringLiteral("1 change since")
                                     : QStringLiteral("%1 changes since").arg(since.Changes);
        break;
    case SinceSent::Kind::Changed:
        words = QStringLiteral("changed since");
        break;
    case SinceSent::Kind::NoImage:
        words = QStringLiteral("the documents compose no image now");
        break;
    case SinceSent::Kind::Unknown:
        words = QStringLiteral("no record of the image sent");
        break;
    }
    // Only Counted with 0 changes counts as unchanged; every other kind and count asks for a look.
    const bool changed = since.How != SinceSent::Kind::Counted || since.Changes > 0;
    QString text = QStringLiteral("Sent %1 on %2; %3").arg(MinuteText(sent->Time), sent->Port, words);
    if (!laterFailure.isEmpty())
        text += QStringLiteral("; ") + laterFailure;
    // The flag is also raised by a later failed or cancelled write, even with no changes.
    return std::pair(text, changed || !laterFailure.isEmpty());
}

// The bank.bin line led by what was sent last, which a narrow panel keeps
// in view when it cuts the line short.
DocumentStatus WithSentWords(DocumentStatus status, const ProjectPaths& paths,
                             const std::optional<BankComparison>& comparison)
{
    const auto sent = SentWords(paths, comparison);
    if (!sent)
        return status;
    // The sent words lead, e.g. "Sent … on …; 3 changes since. On disk: up to date (written …)",
    // so a line cut short still shows them.
    status.Text = sent->first + QStringLiteral(". On disk: ") + status.Text;
    // Only a Fine line is raised to Attention; a Fault or Attention tone is kept.
    if (sent->second && status.Tone == StatusTone::Fine)
        status.Tone = StatusTone::Attention;
    return status;
}

std::optional<BankComparison> CompareBankWithDocuments(const ProjectPaths& paths)
{
    const auto composer = std::make_unique<ImageComposer>();
    // An incomplete composition gives nullopt, and the bank line then falls back to file times.
    if (!composer->ComposeImage(paths.Variables, paths.Pdo, paths.GeneralParameters).Complete())
        return std::nullopt;
    return CompareBank(paths.Bank, composer->Image());
}

} // namespace

QList<DocumentStatus> ProjectDocumentStatus(const QString& folder)
{
    // An unreadable folder is not composed from; the second overload then reports it on every
    // line.
    if (ProjectFolderUnreadable(folder))
        return ProjectDocumentStatus(folder, std::nullopt);
    return ProjectDocumentStatus(folder, CompareBankWithDocuments(ProjectPaths(folder)));
}

QList<DocumentStatus> ProjectDocumentStatus(const QString& folder, const std::optional<BankComparison>& bank)
{
    if (const std::optional<QString> unreadable = ProjectFolderUnreadable(folder)) {
        QList<DocumentStatus> statuses;
        for (const QString& document :
             {GeneralParametersFileName, VariablesFileName, PdoFileName, BinFolderName + u'/' + BankFileName})
            statuses << Fault(document, *unreadable);
        // The bank line, always last, is the one that stops "Update Device".
        statuses.last().StopsUpdateDevice = true;
        return statuses;
    }
    const ProjectPaths paths(folder);
    // The braced order matches the header's: pargen.xml, var.xml, pdo.xml, then bin/bank.bin.
    return {GeneralParametersStatus(paths.GeneralParameters), VariablesStatus(paths.Variables), PdoStatus(paths.Pdo),
            WithSentWords(BankStatus(paths, bank), paths, bank)};
}

} // namespace trellim
