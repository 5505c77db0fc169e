/*
 * Implements the diff command. It compares two project folders, or one folder with the image that
 * its update log records as last sent, and prints the result as text or JSON. RunDiffCommand
 * parses the options, checks the folder count against --sent and resolves each folder.
 * CompareWithSent finds the last update entry, reads the kept image and checks its SHA-256 before
 * it compares anything. Both paths end in Report, which prints a ProjectDiff and turns it into one
 * of the three diff(1)-style exit codes.
 */
#include "commands.h"
#include "subcommand.h"

#include "check/projectdiff.h"
#include "documents/error.h"
#include "documents/fileaccess.h"
#include "workspace/folders.h"
#include "workspace/updatelog.h"

#include <QDir>
#include <QJsonDocument>

namespace trellim::cli {

namespace {

// diff's own exit codes, as diff(1) has them: the sides are the same, they
// differ, or they could not be compared.
constexpr int kEqual = 0;
constexpr int kDiffer = 1;
constexpr int kTrouble = 2;

// A kept image is at most the largest image; anything near a MiB is none.
constexpr qint64 kMaxSentImageBytes = 1024 * 1024;

// Prints the diff as indented JSON or as text and returns kEqual or kDiffer. A non-empty sent
// object goes under "sent", so JSON output names the image it was compared with. kTrouble is never
// returned from here; callers return it before they reach Report.
int Report(const ProjectDiff& diff, bool json, const QJsonObject& sent = {})
{
    if (json) {
        QJsonObject root = DiffJson(diff);
        if (!sent.isEmpty())
            root.insert(QStringLiteral("sent"), sent);
        Print(stdout, QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented)));
    } else {
        Print(stdout, DiffText(diff));
    }
    return diff.Equal() ? kEqual : kDiffer;
}

// Each failure before the comparison prints to stderr and returns kTrouble rather than comparing
// against unknown bytes. These failures are: no update entry, no hash in the entry, a kept file
// that cannot be read or is over kMaxSentImageBytes, and a hash mismatch.
int CompareWithSent(const Subcommand& command, const QString& folder, bool json)
{
    const std::optional<UpdateLogEntry> last = LastSentUpdate(folder);
    if (!last) {
        Print(stderr, QStringLiteral("%1: \"%2\" was never sent to a device: %3 records no update that wrote the "
                                     "project's image\n")
                          .arg(command.Name(), folder, QDir::toNativeSeparators(UpdateLogPath(folder))));
        return kTrouble;
    }
    const QString path = SentImagePath(folder, last->Sha256);
    QByteArray image;
    try {
        // An empty path is turned into an Error so that it shares the catch below with a failing
        // read and gets the same "not kept any more" message.
        if (path.isEmpty())
            throw Error(QStringLiteral("the update log names no image hash"));
        image = ReadRegularFile(path, kMaxSentImageBytes);
    } catch (const Error& error) {
        Print(stderr, QStringLiteral("%1: the image sent on %2 is not kept any more: %3\n")
                          .arg(command.Name(), last->Time.toString(Qt::ISODate), error.message()));
        return kTrouble;
    }
    // The kept file is hashed again, so only bytes whose SHA-256 equals the logged one are
    // compared. A file replaced after the update is refused.
    if (Sha256Hex(image) != last->Sha256) {
        Print(stderr, QStringLiteral("%1: the kept copy %2 is not the image sent (its hash differs from the update "
                                     "log's): it cannot be compared\n")
                          .arg(command.Name(), QDir::toNativeSeparators(path)));
        return kTrouble;
    }
    const QString when = last->Time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // In JSON mode this heading is left out so that stdout holds a single JSON document; the same
    // facts go into the "sent" object instead.
    if (!json)
        Print(stdout, QStringLiteral("Sent %1 on %2: %3 bytes, SHA-256 %4\n")
                          .arg(when, last->Port)
                          .arg(last->Size)
                          .arg(last->Sha256));
    const QJsonObject sent{
        {QStringLiteral("time"), last->Time.toString(Qt::ISODate)},
        {QStringLiteral("port"), last->Port},
        {QStringLiteral("sha256"), last->Sha256},
        {QStringLiteral("size"), last->Size},
    };
    return Report(CompareWithSentImage(folder, image), json, sent);
}

} // namespace

int RunDiffCommand(const QStringList& arguments)
{
    Subcommand command(arguments);
    QCommandLineParser& parser = command.parser();
    parser.setApplicationDescription(
        QStringLiteral("Compares two project folders document by document: a line per general\n"
                       "parameter, SDO row (matched by its CANopen index) and PDO word that differs,\n"
                       "with the old and new values, then how many bytes of the images they compose\n"
                       "differ. With --sent, compares the project's documents with the image last\n"
                       "sent to the device (bin/updates.log): what an update would change there.\n"
                       "Exits with 0 when they are the same, 1 when they differ, and 2 when they\n"
                       "cannot be compared: a usage error, a folder that does not exist, a project\n"
                       "never sent or whose image sent is no longer kept."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print the comparison as JSON."));
    const QCommandLineOption sent(QStringLiteral("sent"),
                                  QStringLiteral("Compare PROJECT_FOLDER with the image last sent to the device."));
    parser.addOption(json);
    parser.addOption(sent);
    // When Parse returns a value the command ends with that exit code, for instance after help or
    // a usage error.
    if (const auto exitCode =
            command.Parse({{QStringLiteral("PROJECT_FOLDER"), QStringLiteral("The older project.")},
                           {QStringLiteral("OTHER_FOLDER"), QStringLiteral("The newer project (not with --sent).")}},
                          1))
        return *exitCode;
    const QStringList folders = command.Positionals();
    // --sent compares a single folder, and a plain comparison needs two; these two checks refuse
    // the mismatched combinations.
    if (parser.isSet(sent) && folders.size() > 1)
        return command.UsageError(QStringLiteral("--sent compares one project with its image sent, not two projects"));
    if (!parser.isSet(sent) && folders.size() < 2)
        return command.UsageError(QStringLiteral("missing OTHER_FOLDER (or --sent)"));

    QStringList paths;
    // Every folder is resolved before any comparison, so a missing second folder ends the command
    // with kTrouble even when the first one exists.
    for (const QString& folder : folders) {
        const std::optional<QString> existing = command.ExistingProjectFolder(folder);
        if (!existing)
            return kTrouble;
        paths << *existing;
    }
    if (parser.isSet(sent))
        return CompareWithSent(command, paths.first(), parser.isSet(json));
    // Without --sent the first folder is the older project and the second the newer, as the
    // positional descriptions say.
    return Report(CompareProjects(paths.at(0), paths.at(1)), parser.isSet(json));
}

} // namespace trellim::cli
