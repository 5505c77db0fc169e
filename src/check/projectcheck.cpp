#include "projectcheck.h"

#include "documents/documentnames.h"
#include "documents/fileaccess.h"
#include "documents/generalparameters.h"
#include "documents/pdochecks.h"
#include "documents/pdosettings.h"
#include "documents/sdovariables.h"
#include "eds/edswriter.h"
#include "image/configurationimage.h"
#include "workspace/projectpaths.h"

#include <memory>

namespace trellim {

namespace {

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
}

void CheckVariablesDocument(const QString& path, Findings& findings)
{
    if (NothingAt(path)) {
        findings << DocumentFinding(Severity::Error, VariablesFileName,
                                    QStringLiteral("var.xml is missing: \"Update Device\" cannot compose the image"));
        return;
    }
    const SdoReadResult read = ReadSdoVariables(path);
    if (read.Stop) {
        Finding stop = *read.Stop;
        stop.Message += QStringLiteral(" Rows from there on are not used.");
        findings << stop;
    }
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
    findings << outcome.Warnings;
    if (outcome.Stop) {
        Finding stop = *outcome.Stop;
        stop.Message = QStringLiteral("\"Update Device\" would stop: ") + stop.Message;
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
        where.Message = QStringLiteral("\"Create EDS File\" would stop: ") + where.Message;
        findings << where;
        return;
    } catch (const Error&) {
        return; // a document that cannot be read is reported with var.xml
    }
    // Shared indexes are errors of the SDO table already.
    for (const Finding& warning : EdsVariableWarnings(writer.Variables())) {
        if (warning.Field != u"Index")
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
