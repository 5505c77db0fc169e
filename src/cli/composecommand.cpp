/*
 * Implements the compose subcommand: it composes the image from the project's var.xml, pdo.xml and
 * pargen.xml, then runs the project check, and writes the image only when the composition did not
 * stop and the check found no error or --allow-errors was given. Composition warnings and each
 * check error go to stderr; the written path, length and SDO row count go to stdout. It exits with
 * 0 after writing and with 1 on a missing folder, a stopped composition, blocking errors or a
 * failed write.
 */
#include "commands.h"
#include "subcommand.h"

#include "check/projectcheck.h"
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
                       "that fails writes nothing and says where and why it stopped. A project that\n"
                       "the check finds errors in (see the check command) writes nothing either\n"
                       "and names the errors, unless --allow-errors is given."));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Write the image to FILE instead of bin/bank.bin."),
                                    QStringLiteral("FILE"));
    parser.addOption(output);
    const QCommandLineOption allowErrors(
        QStringLiteral("allow-errors"),
        QStringLiteral("Write the image exactly as the documents say even when the check finds errors."));
    parser.addOption(allowErrors);
    if (const auto exitCode = command.Parse(QStringLiteral("PROJECT_FOLDER"), QStringLiteral("The project folder.")))
        return *exitCode;
    // An --output with an empty value is a usage error rather than a fallback to bin/bank.bin.
    if (parser.isSet(output) && parser.value(output).isEmpty())
        return command.UsageError(QStringLiteral("--output needs a file name"));

    const std::optional<QString> projectFolder = command.ExistingProjectFolder(command.Positional());
    if (!projectFolder)
        return 1;
    const QString& folder = *projectFolder;
    const QString bankPath = parser.isSet(output) ? PathArgument(parser.value(output)) : ProjectPaths(folder).Bank;

    // WriteImageFile takes no image, so the same composer must both compose and write.
    const auto composer = std::make_unique<ImageComposer>();
    const ProjectPaths paths(folder);
    const CompositionOutcome outcome = composer->ComposeImage(paths.Variables, paths.Pdo, paths.GeneralParameters);
    for (const Finding& warning : outcome.Warnings)
        Print(stderr, QStringLiteral("%1: warning: %2\n").arg(command.Name(), MessageBoxText(warning)));
    // A stopped composition returns before the check runs, so its errors are not listed.
    if (outcome.Stop) {
        Print(stderr, QStringLiteral("%1: the composition failed, nothing was written: %2\n")
                          .arg(command.Name(), MessageBoxText(*outcome.Stop)));
        return 1;
    }
    // An image that composes can still carry what the checks call wrong:
    // a byte cut from 300, two rows on one CANopen index.
    qsizetype errors = 0;
    for (const Finding& finding : CheckProject(folder)) {
        if (finding.Level != Severity::Error)
            continue;
        ++errors;
        Print(stderr, QStringLiteral("%1: error: %2\n").arg(command.Name(), MessageBoxText(finding)));
    }
    // One gives "1 error", four give "4 errors".
    const QString errorCount = errors == 1 ? QStringLiteral("1 error") : QStringLiteral("%1 errors").arg(errors);
    if (errors > 0 && !parser.isSet(allowErrors)) {
        Print(stderr, QStringLiteral("%1: the project has %2, nothing was written: fix them, or pass --allow-errors "
                                     "to write the image as the documents say\n")
                          .arg(command.Name(), errorCount));
        return 1;
    }
    // With --allow-errors the errors are only announced and the write goes ahead.
    if (errors > 0)
        Print(stderr,
              QStringLiteral("%1: --allow-errors: writing the image with %2\n").arg(command.Name(), errorCount));
    // Only a failure thrown as Error is caught; it exits with 1 after the image was composed and
    // checked.
    try {
        composer->WriteImageFile(bankPath);
    } catch (const Error& error) {
        Print(stderr, QStringLiteral("%1: %2\n").arg(command.Name(), error.message()));
        return 1;
    }
    Print(stdout,
          QStringLiteral("Wrote %1: %2 bytes, %3 SDO rows\n").arg(bankPath).arg(outcome.Length).arg(outcome.SdoRows));
    return 0;
}

} // namespace trellim::cli
