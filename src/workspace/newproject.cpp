/*
 * Creates a new project folder step by step and collects what failed instead of throwing.
 * CreateProject refuses a folder already there and stops only when the folder itself cannot be
 * made; then it makes bin, calls FolderCreated, writes pargen.xml (or lets the caller's step do
 * it), the empty var.xml and, when asked, pdo.xml. Each later failure becomes a Finding placed at
 * that name, and the steps after it still run.
 */
#include "newproject.h"

#include "documents/documentnames.h"
#include "documents/error.h"
#include "documents/generalparameters.h"
#include "documents/pdosettings.h"
#include "documents/sdovariables.h"
#include "workspace/folders.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <system_error>

namespace trellim {

bool IsProjectFolderName(const QString& name)
{
    // A name of blanks alone would make a folder nobody can see in a list.
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(u'/') || name.contains(u'\\') || QDir::isAbsolutePath(name))
        return false;
#ifdef Q_OS_WIN
    // "C:x" names a folder relative to another drive's current folder.
    if (name.contains(u':'))
        return false;
#endif
    return true;
}

std::optional<QString> CreateFolderOrReason(const QString& path)
{
#ifdef Q_OS_WIN
    // The same conversion as the folders' own: wide on Windows, encoded bytes elsewhere.
    const std::filesystem::path native(path.toStdWString());
#else
    const std::filesystem::path native(QFile::encodeName(path).toStdString());
#endif
    std::error_code error;
    if (std::filesystem::create_directory(native, error))
        return std::nullopt;
    // create_directory returns false without an error when the folder is already there.
    if (!error)
        return QStringLiteral("A folder of that name already exists.");
    // The message as the system writes it, since it follows a full sentence in the finding.
    return QString::fromLocal8Bit(error.message());
}

NewProjectOutcome CreateProject(const QString& folder, const NewProjectSteps& steps)
{
    NewProjectOutcome outcome;
    // Checked before anything is made, so a folder already there is never written into.
    if (FolderExists(folder)) {
        outcome.Folder = NewProjectFolder::AlreadyExists;
        return outcome;
    }
    // A missing parent or a refusal: Folder stays NotCreated and only FolderReason is set.
    if (const auto reason = CreateFolderOrReason(folder)) {
        outcome.FolderReason = *reason;
        return outcome;
    }
    outcome.Folder = NewProjectFolder::Created;

    const ProjectPaths paths(folder);
    if (const auto reason = CreateFolderOrReason(paths.BinFolder))
        outcome.Failures << Finding(Severity::Error, FindingRule::FileWrite, FindingPlace::In(BinFolderName),
                                    QStringLiteral("Cannot create folder \"%1\". %2").arg(paths.BinFolder, *reason));
    // Runs whether or not bin could be made.
    if (steps.FolderCreated)
        steps.FolderCreated(paths);

    if (steps.WriteGeneralParameters) {
        // The caller's step writes instead; its result is not looked at and its failure is not in
        // Failures.
        steps.WriteGeneralParameters(paths);
    } else {
        try {
            WriteGeneralParameters(paths.GeneralParameters, GeneralParameterDefaults());
        } catch (const Error& error) {
            outcome.Failures << Finding(Severity::Error, FindingRule::FileWrite,
                                        FindingPlace::In(GeneralParametersFileName), error.message());
        }
    }
    // A new project starts with an empty table, never with rows of another project.
    try {
        WriteSdoVariables(paths.Variables, {});
    } catch (const Error& error) {
        outcome.Failures << Finding(Severity::Error, FindingRule::FileWrite, FindingPlace::In(VariablesFileName),
                                    error.message());
    }
    if (steps.WritePdoDefaults) {
        try {
            WritePdoSettings(paths.Pdo, PdoDefaults());
        } catch (const Error& error) {
            outcome.Failures << Finding(Severity::Error, FindingRule::FileWrite, FindingPlace::In(PdoFileName),
                                        error.message());
        }
    }
    return outcome;
}

} // namespace trellim
