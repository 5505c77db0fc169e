#include "commands.h"
#include "subcommand.h"

#include "documents/error.h"
#include "documents/fileaccess.h"
#include "documents/savefile.h"
#include "documents/sdocsv.h"
#include "documents/sdovariables.h"
#include "workspace/projectpaths.h"

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace trellim::cli {

namespace {

const char* const kSdoUsage = "Usage: trellim-cli sdo export PROJECT_FOLDER [--output FILE.csv]\n"
                              "       trellim-cli sdo import PROJECT_FOLDER FILE.csv\n"
                              "\n"
                              "Exchanges the SDO table (var.xml) with spreadsheets as CSV: a header line\n"
                              "Index,Address,AddressWord,Quantity,ReadWrite,Mnemonic, then one line per row\n"
                              "with the cells as the SDO Setting dialog shows them.\n"
                              "\n"
                              "  export   writes the table as CSV (comma separated, UTF-8, CR LF line ends)\n"
                              "           to standard output, or to FILE.csv with --output\n"
                              "  import   replaces var.xml with the rows of FILE.csv (comma, semicolon or tab\n"
                              "           separated) when every row passes the SDO Setting dialog's checks;\n"
                              "           otherwise lists every failing row and leaves var.xml untouched\n"
                              "\n"
                              "`trellim-cli sdo export --help` and `trellim-cli sdo import --help` explain each.\n";

// Names the project folder's var.xml, or says why there is none to use.
std::optional<QString> VariablesPathOf(const Subcommand& command, const QString& folderArgument)
{
    const std::optional<QString> folder = command.ExistingProjectFolder(folderArgument);
    if (!folder)
        return std::nullopt;
    return ProjectPaths(*folder).Variables;
}

int RunExport(const QStringList& arguments)
{
    Subcommand command(arguments);
    QCommandLineParser& parser = command.parser();
    parser.setApplicationDescription(
        QStringLiteral("Writes the project's SDO table as CSV: the header line\n"
                       "Index,Address,AddressWord,Quantity,ReadWrite,Mnemonic, then one line per\n"
                       "var.xml row with the cells as the SDO Setting dialog shows them (index as\n"
                       "\"$\" and four hex digits, dotted device address, access text). Comma\n"
                       "separated, quoted where needed, UTF-8, CR LF line ends. A var.xml whose\n"
                       "reading stops early is not exported: its later rows would be missing."));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Write the CSV to FILE instead of standard output."),
                                    QStringLiteral("FILE"));
    parser.addOption(output);
    if (const auto exitCode = command.Parse(QStringLiteral("PROJECT_FOLDER"), QStringLiteral("The project folder.")))
        return *exitCode;
    if (parser.isSet(output) && parser.value(output).isEmpty())
        return command.UsageError(QStringLiteral("--output needs a file name"));

    const auto variablesPath = VariablesPathOf(command, command.Positional());
    if (!variablesPath)
        return 1;
    if (NothingAt(*variablesPath)) {
        Print(stderr, QStringLiteral("%1: the project has no var.xml (\"%2\")\n").arg(command.Name(), *variablesPath));
        return 1;
    }
    const SdoReadResult read = ReadSdoVariables(*variablesPath);
    if (read.Stop) {
        Print(stderr, QStringLiteral("%1: %2 Nothing was exported: the rows from there on would be missing.\n")
                          .arg(command.Name(), MessageBoxText(*read.Stop)));
        return 1;
    }
    const QByteArray csv = WriteSdoCsv(read.Rows).toUtf8();
    // A var.xml written by hand may give a CSV (quotes doubled, one-byte characters of another
    // encoding made UTF-8) that the import would refuse as too large.
    if (csv.size() > SdoCsvMaxBytes) {
        Print(stderr, QStringLiteral("%1: the CSV would take %2 bytes, more than the %3 MiB sdo import reads back; "
                                     "nothing was exported\n")
                          .arg(command.Name())
                          .arg(csv.size())
                          .arg(SdoCsvMaxBytes / (1024 * 1024)));
        return 1;
    }
    if (!parser.isSet(output)) {
#ifdef Q_OS_WIN
        _setmode(_fileno(stdout), _O_BINARY); // CR LF as written, not CR CR LF
#endif
        std::fwrite(csv.constData(), 1, static_cast<std::size_t>(csv.size()), stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            Print(stderr, QStringLiteral("%1: cannot write to standard output\n").arg(command.Name()));
            return 1;
        }
        return 0;
    }
    const QString outputPath = PathArgument(parser.value(output));
    try {
        SaveFileWhole(outputPath, csv);
    } catch (const Error& error) {
        Print(stderr, QStringLiteral("%1: %2\n").arg(command.Name(), error.message()));
        return 1;
    }
    Print(stdout, QStringLiteral("Wrote %1: %2 rows\n").arg(outputPath).arg(read.Rows.size()));
    return 0;
}

int RunImport(const QStringList& arguments)
{
    Subcommand command(arguments);
    QCommandLineParser& parser = command.parser();
    parser.setApplicationDescription(
        QStringLiteral("Replaces the project's var.xml with the rows of a CSV file. The file is UTF-8,\n"
                       "comma, semicolon or tab separated (as its header line is), and starts with\n"
                       "the header line Index,Address,AddressWord,Quantity,ReadWrite,Mnemonic (any\n"
                       "order). Every row passes the SDO Setting dialog's checks, no two rows share\n"
                       "an index, and there are at most 1400 rows; otherwise every failing row is\n"
                       "listed as FILE.csv:LINE: error: message and var.xml is left untouched.\n"
                       "Lines whose cells are all empty are skipped."));
    if (const auto exitCode = command.Parse({{QStringLiteral("PROJECT_FOLDER"), QStringLiteral("The project folder.")},
                                             {QStringLiteral("FILE.csv"), QStringLiteral("The CSV file to read.")}}))
        return *exitCode;

    const auto variablesPath = VariablesPathOf(command, command.Positionals().at(0));
    if (!variablesPath)
        return 1;
    const QString csvPath = PathArgument(command.Positionals().at(1));
    QByteArray bytes;
    try {
        bytes = ReadRegularFile(csvPath, SdoCsvMaxBytes);
    } catch (const Error& error) {
        Print(stderr, QStringLiteral("%1: %2\n").arg(command.Name(), error.message()));
        return 1;
    }

    const SdoCsvImport imported = ImportSdoCsv(bytes, csvPath);
    if (!imported.Failures.isEmpty()) {
        for (const Finding& failure : imported.Failures) {
            Print(stderr, FindingLine(failure) + u'\n');
        }
        const QString listed = imported.FailureCount > imported.Failures.size()
                                   ? QStringLiteral(" (the first %1 listed)").arg(imported.Failures.size())
                                   : QString();
        Print(stderr, QStringLiteral("%1: %2 error%3%4; var.xml was not changed\n")
                          .arg(command.Name())
                          .arg(imported.FailureCount)
                          .arg(imported.FailureCount == 1 ? QString() : QStringLiteral("s"), listed));
        return 1;
    }
    try {
        WriteSdoVariables(*variablesPath, imported.SdoRows);
    } catch (const Error& error) {
        Print(stderr, QStringLiteral("%1: %2\n").arg(command.Name(), error.message()));
        return 1;
    }
    Print(stdout, QStringLiteral("Wrote %1: %2 rows\n").arg(*variablesPath).arg(imported.SdoRows.size()));
    return 0;
}

} // namespace

int RunSdoCommand(const QStringList& arguments)
{
    const QString name = arguments.value(0, QStringLiteral("trellim-cli sdo"));
    const QString action = arguments.value(1);
    if (action == u"export" || action == u"import") {
        QStringList actionArguments = arguments.mid(2);
        actionArguments.prepend(name + u' ' + action);
        return action == u"export" ? RunExport(actionArguments) : RunImport(actionArguments);
    }
    if (action == u"-h" || action == u"--help") {
        Print(stdout, QString::fromLatin1(kSdoUsage));
        return 0;
    }
    const QString reason = action.isEmpty() ? QStringLiteral("missing export or import")
                                            : QStringLiteral("unknown action '%1'; use export or import").arg(action);
    Print(stderr, QStringLiteral("%1: %2\n\n%3").arg(name, reason, QString::fromLatin1(kSdoUsage)));
    return 2;
}

} // namespace trellim::cli
