/*
 * Implements the "report" command-line subcommand and picks the Qt application type for the
 * process. The command reads the output file, format and page size options and checks the project
 * folder. It then gathers the project's report content, writes it as HTML or PDF and prints a
 * one-line summary to stdout. The format comes from the output path's extension unless --format
 * overrides it. Bad arguments go through the Subcommand's usage error, while other failures print
 * to stderr and return 1.
 */
#include "commands.h"
#include "subcommand.h"

#include "documents/error.h"
#include "report/reportcontent.h"
#include "report/reportoutline.h"
#include "report/reportwriter.h"
#include "workspace/folders.h"

#include <QDateTime>
#include <QGuiApplication>

#include <memory>

namespace trellim::cli {

namespace {

// Matches case-insensitively, so "PDF" and "Html" both work; any other name gives nullopt, which
// the caller turns into a usage error.
std::optional<ReportFormat> FormatNamed(const QString& name)
{
    if (name.compare(QStringLiteral("html"), Qt::CaseInsensitive) == 0)
        return ReportFormat::Html;
    if (name.compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0)
        return ReportFormat::Pdf;
    return std::nullopt;
}

// Uses the same case-insensitive matching as FormatNamed; an unknown size gives nullopt.
std::optional<ReportPageSize> PageNamed(const QString& name)
{
    if (name.compare(QStringLiteral("a4"), Qt::CaseInsensitive) == 0)
        return ReportPageSize::A4;
    if (name.compare(QStringLiteral("letter"), Qt::CaseInsensitive) == 0)
        return ReportPageSize::Letter;
    return std::nullopt;
}

// Adds a plural "s" for every count except one, e.g. Counted(0, "error") gives "0 errors" and
// Counted(1, "page") gives "1 page".
QString Counted(qsizetype count, const char* noun)
{
    return QStringLiteral("%1 %2%3")
        .arg(count)
        .arg(QLatin1String(noun))
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

// Only argv[1] is checked, so "report" or "map" must be the first argument for a GUI application
// to be created.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char* argv[])
{
    // A report or a picture lays out text, which needs fonts and so a GUI
    // application; a terminal without a display gets the offscreen platform.
    if (argc > 1 && (QByteArray(argv[1]) == "report" || QByteArray(argv[1]) == "map")) {
        // A platform the user already chose is kept; the variable must be set before the
        // QGuiApplication is constructed, because the platform is picked then.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

// Returns the process exit code: 0 on success, 1 for a missing folder, an unreadable project or a
// thrown Error, and whatever UsageError returns for bad options.
int RunReportCommand(const QStringList& arguments)
{
    Subcommand command(arguments);
    QCommandLineParser& parser = command.parser();
    parser.setApplicationDescription(
        QStringLiteral("Writes a report of the project for commissioning records: the general\n"
                       "parameters, the SDO table, the PDO mapping, a summary per Modbus device, the\n"
                       "project check's findings, the image and EDS the project composes to, and\n"
                       "what was last sent to the device (from bin/updates.log) with lines to sign.\n"
                       "A faulty project is reported too, with its faults. The format follows the\n"
                       "file name's extension (.html, .htm or .pdf) unless --format names it."));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Write the report to FILE (required)."), QStringLiteral("FILE"));
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("html or pdf."), QStringLiteral("FORMAT"));
    const QCommandLineOption page(
        QStringLiteral("page"), QStringLiteral("The PDF's page size: a4 (default) or letter."), QStringLiteral("SIZE"));
    parser.addOption(output);
    parser.addOption(format);
    parser.addOption(page);
    // A value here means parsing has already ended the run; an empty optional lets the command
    // continue.
    if (const auto exitCode = command.Parse(QStringLiteral("PROJECT_FOLDER"), QStringLiteral("The project folder.")))
        return *exitCode;
    if (!parser.isSet(output) || parser.value(output).isEmpty())
        return command.UsageError(QStringLiteral("--output needs a file name"));
    const QString path = WithNativeSeparators(parser.value(output));

    // When --format is set it fully replaces the extension's guess, so "-o out.html --format pdf"
    // writes a PDF named out.html; an unrecognised extension is only an error when --format is
    // absent.
    std::optional<ReportFormat> reportFormat = ReportFormatOfPath(path);
    if (parser.isSet(format)) {
        reportFormat = FormatNamed(parser.value(format));
        if (!reportFormat)
            return command.UsageError(QStringLiteral("unknown format '%1': use html or pdf").arg(parser.value(format)));
    } else if (!reportFormat) {
        return command.UsageError(
            QStringLiteral("cannot tell the format from '%1': name a .html or .pdf file, or use --format").arg(path));
    }
    ReportPageSize pageSize = ReportPageSize::A4;
    if (parser.isSet(page)) {
        const std::optional<ReportPageSize> named = PageNamed(parser.value(page));
        if (!named)
            return command.UsageError(
                QStringLiteral("unknown page size '%1': use a4 or letter").arg(parser.value(page)));
        pageSize = *named;
    }

    const std::optional<QString> projectFolder = command.ExistingProjectFolder(command.Positional());
    if (!projectFolder)
        return 1;
    const ReportContent content = GatherReportContent(*projectFolder, QDateTime::currentDateTime());
    // A report is still written when only some documents are readable; the command stops only when
    // none of them can be read.
    if (!content.AnyDocumentRead()) {
        Print(stderr, QStringLiteral("%1: nothing to report, no document of the project can be read: %2\n")
                          .arg(command.Name(), content.UnreadableReason()));
        return 1;
    }
    // Declared outside the try block so the result is still available for the summary after the
    // catch.
    WrittenReport written;
    try {
        written = WriteReportFile(BuildReportOutline(content), path, *reportFormat, pageSize);
    } catch (const Error& error) {
        Print(stderr, QStringLiteral("%1: %2\n").arg(command.Name(), error.message()));
        return 1;
    }
    // Every finding whose level is not Error is counted as a warning, e.g. 5 findings with 2
    // errors print "2 errors, 3 warnings".
    qsizetype errors = 0;
    for (const Finding& finding : content.Check)
        errors += finding.Level == Severity::Error ? 1 : 0;
    QString summary = QStringLiteral("Wrote %1: %2 bytes").arg(path).arg(written.Bytes);
    // The page count is added only when it is positive, so a zero count leaves it out of the
    // summary.
    if (written.Pages > 0)
        summary += QStringLiteral(", ") + Counted(written.Pages, "page");
    summary += QStringLiteral("; the project check found %1, %2\n")
                   .arg(Counted(errors, "error"), Counted(content.Check.size() - errors, "warning"));
    Print(stdout, summary);
    return 0;
}

} // namespace trellim::cli
