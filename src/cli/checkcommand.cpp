/*
 * Implements the check subcommand: it takes a project folder and an optional --json flag, runs
 * CheckProject once, and prints either the findings as an indented JSON array or one line per
 * finding followed by an error and warning tally. It exits with 1 when the folder is not a project
 * or any finding is an error, else with 0; Parse supplies the exit code of a usage error.
 */
#include "commands.h"
#include "subcommand.h"

#include "check/projectcheck.h"
#include "documents/finding.h"
#include "documents/findingjson.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace trellim::cli {

namespace {

// Adds "s" unless count is 1: 0 gives "0 errors", 1 gives "1 error", 3 gives "3 errors".
QString Counted(qsizetype count, const char* noun)
{
    return QStringLiteral("%1 %2%3")
        .arg(count)
        .arg(QLatin1String(noun))
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

int RunCheckCommand(const QStringList& arguments)
{
    Subcommand command(arguments);
    QCommandLineParser& parser = command.parser();
    parser.setApplicationDescription(
        QStringLiteral("Lists every fault of a project at once: documents that cannot be read, every\n"
                       "failing check of the three editors, whether \"Update Device\" would compose\n"
                       "the image, and what the EDS would hold that CANopen tools balk at.\n"
                       "Exits with 1 when there is an error; warnings alone exit with 0."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print the findings as a JSON array."));
    parser.addOption(json);
    if (const auto exitCode = command.Parse(QStringLiteral("PROJECT_FOLDER"), QStringLiteral("The project folder.")))
        return *exitCode;

    const std::optional<QString> projectFolder = command.ExistingProjectFolder(command.Positional());
    if (!projectFolder)
        return 1;
    const QString& folder = *projectFolder;

    const Findings findings = CheckProject(folder);
    // Every finding that is not an error counts as a warning in the tally.
    qsizetype errors = 0;
    for (const Finding& finding : findings)
        errors += finding.Level == Severity::Error ? 1 : 0;
    // A finding about the whole project (a folder that cannot be read, a
    // bank.bin that is not what the documents compose) is placed at the
    // folder, as compilers place one about no file at the program.
    const auto line = [&command](Finding finding) {
        // The finding is a copy, so filling in its document leaves the list untouched; the folder
        // is named as typed on the command line.
        if (finding.Place.Document.isEmpty())
            finding.Place.Document = command.Positional();
        return FindingLine(finding);
    };

    // The JSON output keeps the document empty for project-wide findings and prints no tally.
    if (parser.isSet(json)) {
        QJsonArray array;
        for (const Finding& finding : findings)
            array.append(FindingJson(finding));
        Print(stdout, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)));
    } else {
        for (const Finding& finding : findings)
            Print(stdout, line(finding) + u'\n');
        Print(stdout,
              QStringLiteral("%1, %2\n").arg(Counted(errors, "error"), Counted(findings.size() - errors, "warning")));
    }
    return errors > 0 ? 1 : 0;
}

} // namespace trellim::cli
