/*
 * Implements the new command. It creates a project folder through CreateProject with
 * WritePdoDefaults switched on, then reports the folder outcome first and any per-file failures
 * second. It returns 1 for a folder that exists or cannot be created, and for a created folder
 * whose files were not all written, and 0 otherwise.
 */
#include "commands.h"
#include "subcommand.h"

#include "workspace/newproject.h"

#include <QDir>

namespace trellim::cli {

int RunNewCommand(const QStringList& arguments)
{
    Subcommand command(arguments);
    QCommandLineParser& parser = command.parser();
    parser.setApplicationDescription(
        QStringLiteral("Creates a project as the new project dialog does: the folder PROJECT_FOLDER\n"
                       "(its parent folder must exist; an existing folder is refused), its bin\n"
                       "folder, pargen.xml with the default general parameters and var.xml with\n"
                       "an empty SDO table. It also writes pdo.xml with the PDO Setting dialog's\n"
                       "defaults (no PDO word mapped), which the dialog leaves to its first save:\n"
                       "without it the image cannot be composed."));
    if (const auto exitCode = command.Parse(QStringLiteral("PROJECT_FOLDER"), QStringLiteral("The folder to create.")))
        return *exitCode;
    // An empty PROJECT_FOLDER is refused as a usage error before any path is cleaned or any folder
    // is touched.
    if (command.Positional().isEmpty())
        return command.UsageError(QStringLiteral("PROJECT_FOLDER is empty"));

    // "Line3/" names the same folder as "Line3".
    // QDir::cleanPath turns "\\" into "/" on Windows only.
    const QString folder = PathArgument(QDir::cleanPath(command.Positional()));
    NewProjectSteps steps;
    // The default pdo.xml is written here at once, as the description says, so that an image can
    // be composed from the new project.
    steps.WritePdoDefaults = true;
    const NewProjectOutcome outcome = CreateProject(folder, steps);
    // Only a created folder goes on; the other two outcomes end the command before the file
    // failures are looked at.
    switch (outcome.Folder) {
    case NewProjectFolder::AlreadyExists:
        Print(stderr, QStringLiteral("%1: \"%2\" already exists; a new project needs a new folder\n")
                          .arg(command.Name(), folder));
        return 1;
    case NewProjectFolder::NotCreated:
        Print(
            stderr,
            QStringLiteral("%1: cannot create folder \"%2\": %3\n").arg(command.Name(), folder, outcome.FolderReason));
        return 1;
    case NewProjectFolder::Created:
        break;
    }
    // When some files failed, each failure is printed and the created folder is left in place; the
    // last message says the project is incomplete.
    if (!outcome.Failures.isEmpty()) {
        for (const Finding& failure : outcome.Failures)
            Print(stderr, QStringLiteral("%1: %2\n").arg(command.Name(), failure.Message));
        Print(stderr, QStringLiteral("%1: the folder \"%2\" was created, but the project is incomplete\n")
                          .arg(command.Name(), folder));
        return 1;
    }
    Print(stdout, QStringLiteral(
                      "Created project %1: bin, pargen.xml (defaults), var.xml (empty SDO table), pdo.xml (defaults)\n")
                      .arg(folder));
    return 0;
}

} // namespace trellim::cli
