#include "projectcheck.h"

#include "check/bankcomparison.h"
#include "check/folderaccess.h"
#include "check/mappingchecks.h"
#include "documents/documentnames.h"
#include "documents/fileaccess.h"
#include "documents/generalparameterchecks.h"
#include "documents/generalparameters.h"
#include "documents/pdochecks.h"
#include "documents/pdosettings.h"
#include "documents/sdochecks.h"
#include "documents/sdotable.h"
#include "documents/valueformats.h"
#include "documents/xmldocument.h"
#include "eds/edswriter.h"
#include "image/imagecomposer.h"
#include "workspace/projectpaths.h"

#include <QDir>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace trellim {

namespace {

// The dialog and the reader take every field's default from a document without
// General_Parameter, which composing refuses.
std::optional<Finding> MissingGeneralParameterRoot(const QString& path)
{
    XmlDocument document;
    try {
        document.Load(path);
    } catch (const Error&) {
        return std::nullopt; // the reader's stop says why
    }
    const QString rootName = QString::fromLatin1(GeneralParameterRoot);
    if (!document.FirstTopLevelElement(rootName).isNull())
        return std::nullopt;
    const QDomElement top = document.FirstTopLevelElement(QString());
    return Finding(Severity::Error, FindingRule::XmlElementMissing,
                   FindingPlace::In(GeneralParametersFileName).AtElement(rootName),
                   QStringLiteral("The top-level element is %1, not %2: every field takes its default (the "
                                  "General Parameter dialog shows the defaults and its OK saves them)")
                       .arg(top.tagName(), rootName));
}

void CheckGeneralParametersDocument(const QString& path, Findings& findings)
{
    if (NothingAt(path)) {
        findings << Finding(Severity::Error, FindingRule::DocumentMissing, FindingPlace::In(GeneralParametersFileName),
                            QStringLiteral("The document is missing: \"Update Device\" cannot compose the image"));
        return;
    }
    GeneralParameters values = GeneralParameterDefaults();
    const GeneralParametersRead read = ReadGeneralParameters(path, values);
    if (read.Stop) {
        findings << *read.Stop;
        return;
    }
    if (const std::optional<Finding> root = MissingGeneralParameterRoot(path))
        findings << *root;
    findings << CheckGeneralParameters(values);
}

// rows learns the rows of the table the gateway takes, as read whole.
void CheckVariablesDocument(const SdoTableRead& variables, Findings& findings, QList<SdoGridRow>& rows)
{
    if (!variables.Found) {
        findings << Finding(Severity::Error, FindingRule::DocumentMissing, FindingPlace::In(VariablesFileName),
                            QStringLiteral("The document is missing: \"Update Device\" cannot compose the image"));
        return;
    }
    // Every row, so that the rows past the grid can be counted.
    const SdoReadResult read = SdoGridRead(variables, std::numeric_limits<int>::max());
    const qsizetype rowsInDocument = read.Rows.size();
    if (read.Stop) {
        Finding stop = *read.Stop;
        stop.Message += QStringLiteral(" Rows from there on are not used.");
        findings << stop;
    }
    rows = RowsReadWhole(read);
    if (rowsInDocument > SdoGridRowCount) {
        findings << Finding(Severity::Error, FindingRule::SdoRowLimit,
                            FindingPlace::In(VariablesFileName).AtRow(SdoGridRowCount + 1),
                            QStringLiteral("The SDO table holds %1 rows, %2 more than the %3 the gateway takes: the "
                                           "image leaves them out and the SDO setting dialog drops them at its next "
                                           "save, while the EDS still lists them.")
                                .arg(rowsInDocument)
                                .arg(rowsInDocument - SdoGridRowCount)
                                .arg(SdoGridRowCount));
        rows.resize(SdoGridRowCount);
    }
    // The rows as the SDO setting dialog shows them, through its own checks.
    findings << CheckSdoGrid(rows).Failures;
    findings << CheckSdoRegisterRanges(rows);
}

// settings learns the cells read, before the stop when reading stops.
void CheckPdoDocument(const QString& path, Findings& findings, PdoSettings& settings)
{
    if (NothingAt(path)) {
        findings << Finding(Severity::Warning, FindingRule::DocumentMissing, FindingPlace::In(PdoFileName),
                            QStringLiteral("The document is missing: the PDO setting dialog shows its defaults "
                                           "and \"Update Device\" cannot compose the image until it is saved: open PDO "
                                           "Setting and press OK once"));
        return;
    }
    const PdoLoadResult read = ReadPdoSettings(path, settings);
    if (read.Stop) {
        // The dialog shows the cells read before the stop, and its OK checks them.
        findings << CheckPdoCellsReadBefore(settings, *read.Stop);
        findings << *read.Stop;
        return;
    }
    findings << CheckPdoSettings(settings);
}

// decoding.xml, when the project has one: a file that cannot be read, entries
// left out, and the faults of the entries against the rows and words the
// gateway's documents hold now. The gateway's documents are only read.
void CheckValueFormatsDocument(const ProjectPaths& paths, const SdoTableRead& variables, Findings& findings)
{
    const QString path = QDir(paths.Folder).filePath(ValueFormatsFileName);
    if (NothingAt(path))
        return;
    const ValueFormatsRead read = ReadValueFormats(path);
    findings << read.Problems;
    if (read.Formats.IsEmpty())
        return;
    QList<SdoGridRow> rows;
    if (variables.Found)
        rows = RowsReadWhole(SdoGridRead(variables));
    PdoSettings pdo = PdoDefaults();
    if (!NothingAt(paths.Pdo))
        ReadPdoSettings(paths.Pdo, pdo); // its faults are reported with pdo.xml
    findings << CheckValueFormats(read.Formats, rows, pdo);
}

// bank, when given, learns how bin/bank.bin stands against a complete
// composition; it stays nullopt when the composition stops.
void CheckComposition(const ProjectPaths& paths, const SdoTableRead& variables, Findings& findings,
                      std::optional<BankComparison>& bank)
{
    const auto composer = std::make_unique<ImageComposer>();
    const CompositionOutcome outcome = composer->ComposeImage(variables, paths.Pdo, paths.GeneralParameters);
    for (const Finding& warning : outcome.Warnings) {
        // Rows past the grid are errors of the SDO table already.
        if (warning.Rule != FindingRule::SdoRowLimit)
            findings << warning;
    }
    if (outcome.Stop) {
        Finding stop = *outcome.Stop;
        stop.Rule = FindingRule::ImageStop;
        stop.Message.prepend(QStringLiteral("\"Update Device\" would stop: "));
        findings << stop;
        return;
    }
    bank = CompareBank(paths.Bank, composer->Image());
    if (const std::optional<Finding> differs = BankDifferenceFinding(*bank))
        findings << *differs;
}

void CheckEds(const SdoTableRead& variables, Findings& findings)
{
    if (!variables.Found)
        return;
    EdsWriter writer;
    try {
        writer.LoadEdsVariables(variables);
    } catch (const FindingError& error) {
        Finding where = error.where();
        where.Rule = FindingRule::EdsStop;
        where.Message.prepend(QStringLiteral("\"Create EDS File\" would stop: "));
        findings << where;
        return;
    } catch (const Error&) {
        return; // a document that cannot be read is reported with var.xml
    }
    // Shared indexes are errors of the SDO table already.
    for (const Finding& warning : EdsVariableWarnings(writer.Variables())) {
        if (warning.Rule != FindingRule::EdsSharedIndex)
            findings << warning;
    }
}

} // namespace

Findings CheckProject(const QString& folder)
{
    const std::atomic_bool never{false};
    std::optional<BankComparison> bank;
    return CheckProject(folder, never, bank);
}

Findings CheckProject(const QString& folder, const std::atomic_bool& cancelled, std::optional<BankComparison>& bank)
{
    bank.reset();
    if (const std::optional<QString> unreadable = ProjectFolderUnreadable(folder))
        return {Finding(Severity::Error, FindingRule::ProjectFolder, FindingPlace(), *unreadable)};
    const ProjectPaths paths(folder);
    // var.xml is read once, for its own check, the image and the EDS.
    const SdoTableRead variables = ReadSdoTable(paths.Variables);
    Findings findings;
    QList<SdoGridRow> rows;
    PdoSettings pdo = PdoDefaults();
    const std::function<void()> steps[] = {
        [&] { CheckGeneralParametersDocument(paths.GeneralParameters, findings); },
        [&] { CheckVariablesDocument(variables, findings, rows); },
        [&] { CheckPdoDocument(paths.Pdo, findings, pdo); },
        [&] { CheckValueFormatsDocument(paths, variables, findings); },
        [&] { findings << CheckMapping(rows, pdo); },
        [&] { CheckComposition(paths, variables, findings, bank); },
        [&] { CheckEds(variables, findings); },
    };
    for (const auto& step : steps) {
        if (cancelled)
            break;
        step();
    }
    return findings;
}

std::optional<ProjectStep> StepStoppedBy(const Finding& finding)
{
    if (finding.Level != Severity::Error)
        return std::nullopt;
    switch (finding.Rule) {
    case FindingRule::ImageStop:
        return ProjectStep::UpdateDevice;
    case FindingRule::EdsStop:
        return ProjectStep::CreateEdsFile;
    default:
        return std::nullopt;
    }
}

} // namespace trellim
