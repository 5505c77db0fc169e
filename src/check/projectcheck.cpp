#include "projectcheck.h"

#include "documents/documentnames.h"
#include "documents/fileaccess.h"
#include "documents/generalparameterchecks.h"
#include "documents/generalparameters.h"
#include "documents/pdochecks.h"
#include "documents/pdosettings.h"
#include "documents/sdochecks.h"
#include "documents/sdovariables.h"
#include "eds/edswriter.h"
#include "image/imagecomposer.h"
#include "workspace/projectpaths.h"

#include <limits>
#include <memory>

namespace trellim {

namespace {

// Messages written to stand alone begin with their place, which the check
// prints before every message already.
QString WithoutPlace(const Finding& finding)
{
    const QString place = finding.Place() + QStringLiteral(": ");
    return finding.Message.startsWith(place) ? finding.Message.mid(place.size()) : finding.Message;
}

Finding DocumentFinding(Severity level, const QString& document, const QString& message)
{
    Finding finding;
    finding.Level = level;
    finding.Document = document;
    finding.Message = message;
    return finding;
}

void CheckGeneralParametersDocument(const QString& path, Findings& findings)
{
    if (NothingAt(path)) {
        findings << DocumentFinding(Severity::Error, GeneralParametersFileName,
                                    QStringLiteral("pargen.xml is missing: \"Update Device\" cannot compose the image"));
        return;
    }
    GeneralParameters values = GeneralParameterDefaults();
    const GeneralParametersRead read = ReadGeneralParameters(path, values);
    if (read.Stop) {
        findings << *read.Stop;
        return;
    }
    findings << CheckGeneralParameters(values);
}

void CheckVariablesDocument(const QString& path, Findings& findings)
{
    if (NothingAt(path)) {
        findings << DocumentFinding(Severity::Error, VariablesFileName,
                                    QStringLiteral("var.xml is missing: \"Update Device\" cannot compose the image"));
        return;
    }
    // Every row, so that the rows past the grid can be counted.
    const SdoReadResult read = ReadSdoVariables(path, std::numeric_limits<int>::max());
    QList<SdoGridRow> rows = read.Rows;
    const qsizetype rowsInDocument = rows.size();
    if (read.Stop) {
        Finding stop = *read.Stop;
        stop.Message += QStringLiteral(" Rows from there on are not used.");
        findings << stop;
        // The row in hand holds only the cells read before the stop, which says why.
        if (stop.Row > 0 && stop.Row == rows.size())
            rows.removeLast();
    }
    if (rowsInDocument > SdoGridRowCount) {
        Finding beyond;
        beyond.Document = VariablesFileName;
        beyond.Row = SdoGridRowCount + 1;
        beyond.Message = QStringLiteral("The SDO table holds %1 rows; rows %2 to %1 are beyond the %3 the gateway takes: "
                                        "the image leaves them out and the SDO setting dialog drops them at its next "
                                        "save, while the EDS still lists them.")
                             .arg(rowsInDocument)
                             .arg(SdoGridRowCount + 1)
                             .arg(SdoGridRowCount);
        findings << beyond;
        rows.resize(SdoGridRowCount);
    }
    // The rows as the SDO setting dialog shows them, through its own checks.
    findings << CheckSdoGrid(rows).Failures;
}

void CheckPdoDocument(const QString& path, Findings& findings)
{
    if (NothingAt(path)) {
        findings << DocumentFinding(Severity::Warning, PdoFileName,
                                    QStringLiteral("pdo.xml is missing: the PDO setting dialog shows its defaults "
                                                   "and \"Update Device\" cannot compose the image until it is saved"));
        return;
    }
    PdoSettings settings = PdoDefaults();
    const PdoLoadResult read = ReadPdoSettings(path, settings);
    if (read.Stop) {
        findings << *read.Stop;
        return;
    }
    findings << CheckPdoSettings(settings);
}

void CheckComposition(const ProjectPaths& paths, Findings& findings)
{
    const auto composer = std::make_unique<ImageComposer>();
    const CompositionOutcome outcome = composer->ComposeImage(paths.Variables, paths.Pdo, paths.GeneralParameters);
    for (const Finding& warning : outcome.Warnings) {
        // Rows past the grid are errors of the SDO table already.
        if (!(warning.Document == VariablesFileName && warning.Row > SdoGridRowCount))
            findings << warning;
    }
    if (outcome.Stop) {
        Finding stop = *outcome.Stop;
        stop.Message = QStringLiteral("\"Update Device\" would stop: ") + WithoutPlace(stop);
        findings << stop;
    }
}

void CheckEds(const QString& variablesPath, Findings& findings)
{
    if (NothingAt(variablesPath))
        return;
    EdsWriter writer;
    try {
        writer.LoadEdsVariables(variablesPath);
    } catch (const FindingError& error) {
        Finding where = error.where();
        where.Message = QStringLiteral("\"Create EDS File\" would stop: ") + WithoutPlace(where);
        findings << where;
        return;
    } catch (const Error&) {
        return; // a document that cannot be read is reported with var.xml
    }
    // Shared indexes are errors of the SDO table already.
    for (Finding warning : EdsVariableWarnings(writer.Variables())) {
        if (warning.Field == u"Index")
            continue;
        warning.Message = WithoutPlace(warning);
        findings << warning;
    }
}

} // namespace

Findings CheckProject(const QString& folder)
{
    const ProjectPaths paths(folder);
    Findings findings;
    CheckGeneralParametersDocument(paths.GeneralParameters, findings);
    CheckVariablesDocument(paths.Variables, findings);
    CheckPdoDocument(paths.Pdo, findings);
    CheckComposition(paths, findings);
    CheckEds(paths.Variables, findings);
    return findings;
}

} // namespace trellim
