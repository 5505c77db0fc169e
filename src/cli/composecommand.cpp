#include "commands.h"
#include "subcommand.h"

#include "documents/error.h"
#include "image/imagecomposer.h"
#include "workspace/folders.h"
#include "workspace/projectpaths.h"

#include <memory>

namespace trellim::cli {

int RunComposeCommand(const QStringList& arguments)
{
    Subcommand command(arguments);
    QCommandLineParser& parser = command.parser();
    parser.setApplicationDescription(
        QStringLiteral("Composes the configuration image from the project folder's var.xml, pdo.xml\n"
                       "and pargen.xml and writes it to PROJECT_FOLDER/bin/bank.bin. A composition\n"
                       "that fails writes nothing and says where and why it stopped."));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Write the image to FILE instead of bin/bank.bin."),
                                    QStringLiteral("FILE"));
    parser.addOption(output);
    if (const auto exitCode = command.Parse(QStringLiteral("PROJECT_FOLDER"), QStringLiteral("The project folder.")))
        return *exitCode;
    if (parser.isSet(output) && parser.value(output).isEmpty())
        return command.UsageError(QStringLiteral("--output needs a file name"));

    const std::optional<QString> projectFolder = command.ExistingProjectFolder(command.Positional());
    if (!projectFolder)
        return 1;
    const QString& folder = *projectFolder;
    const QString bankPath = parser.isSet(output)
                                 ? PathArgument(parser.value(output))
                                 : ProjectPaths(folder).Bank;

    const auto composer = std::make_unique<ImageComposer>();
    const ProjectPaths paths(folder);
    const CompositionOutcome outcome = composer->ComposeImage(paths.Variables, paths.Pdo, paths.GeneralParameters);
    for (const Finding& warning : outcome.Warnings)
        Print(stderr, QStringLiteral("%1: warning: %2\n").arg(command.Name(), warning.Message));
    if (outcome.Stop) {
        Print(stderr, QStringLiteral("%1: the composition failed, nothing was written: %2\n").arg(command.Name(), outcome.Stop->Message));
        return 1;
    }
    try {
        composer->WriteImageFile(bankPath);
    } catch (const Error& error) {
        Print(stderr, QStringLiteral("%1: %2\n").arg(command.Name(), error.message()));
        return 1;
    }
    Print(stdout, QStringLiteral("Wrote %1: %2 bytes, %3 SDO rows\n")
                      .arg(bankPath)
                      .arg(outcome.Length)
                      .arg(outcome.SdoRows));
    return 0;
}

} // namespace trellim::cli
