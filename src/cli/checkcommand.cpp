#include "commands.h"
#include "subcommand.h"

#include "check/projectcheck.h"
#include "documents/documentnames.h"
#include "documents/pdochecks.h"
#include "documents/sdochecks.h"
#include "probe/proberesult.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace trellim::cli {

namespace {

QString SeverityText(Severity level)
{
    return level == Severity::Error ? QStringLiteral("error") : QStringLiteral("warning");
}

// One line per finding: a parser's text spans several lines ("...\nLine: 2\n").
QString OneLine(const QString& message)
{
    QStringList parts;
    for (const QString& part : message.split(u'\n')) {
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    }
    return parts.join(u' ');
}

// "var.xml:3: error: message", "pdo.xml:TP1_W2: error: message", "pargen.xml:
// error: message", as compilers write.
QString FindingLine(const Finding& finding)
{
    return QStringLiteral("%1: %2: %3\n").arg(ProbePlaceText(finding), SeverityText(finding.Level), OneLine(finding.Message));
}

// The dialogs' checks name a grid column, the readers an XML element or attribute.
QString FieldKey(const Finding& finding)
{
    const QString& field = finding.Field;
    if (SdoColumnOfTitle(field) >= 0 || field == PdoAddDevColumn || field == PdoAddDataColumn || field == PdoDeltaSendColumn)
        return QStringLiteral("column");
    return finding.Document == VariablesFileName ? QStringLiteral("attribute") : QStringLiteral("element");
}

QJsonObject FindingObject(const Finding& finding)
{
    QJsonObject object{{QStringLiteral("file"), finding.Document},
                       {QStringLiteral("severity"), SeverityText(finding.Level)},
                       {QStringLiteral("message"), OneLine(finding.Message)}};
    if (finding.Row > 0)
        object.insert(QStringLiteral("row"), finding.Row);
    if (finding.Pdo > 0) {
        object.insert(QStringLiteral("pdo"), QStringLiteral("%1%2")
                                                 .arg(finding.Direction == PdoDirection::Transmit ? "TPDO" : "RPDO")
                                                 .arg(finding.Pdo));
        if (finding.Word > 0)
            object.insert(QStringLiteral("word"), finding.Word);
    }
    if (!finding.Field.isEmpty())
        object.insert(FieldKey(finding), finding.Field);
    return object;
}

QString Counted(qsizetype count, const char* noun)
{
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(noun)).arg(count == 1 ? "" : "s");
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
    qsizetype errors = 0;
    for (const Finding& finding : findings)
        errors += finding.Level == Severity::Error ? 1 : 0;

    if (parser.isSet(json)) {
        QJsonArray array;
        for (const Finding& finding : findings)
            array.append(FindingObject(finding));
        Print(stdout, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)));
    } else {
        for (const Finding& finding : findings)
            Print(stdout, FindingLine(finding));
        Print(stdout, QStringLiteral("%1, %2\n").arg(Counted(errors, "error"), Counted(findings.size() - errors, "warning")));
    }
    return errors > 0 ? 1 : 0;
}

} // namespace trellim::cli
