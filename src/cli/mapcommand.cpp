/*
 * Implements the map command. It works out the picture format from --format or from the output
 * file's extension, lays out the project's mapping with LayOutMap from ReadMapSource, and writes
 * it with WriteMapFile. It then prints a summary with the layout's counts. Usage errors about the
 * output name and format are reported before the project folder is looked at.
 */
#include "commands.h"
#include "subcommand.h"

#include "documents/error.h"
#include "map/maplayout.h"
#include "map/mappainter.h"
#include "workspace/folders.h"

namespace trellim::cli {

namespace {

// Matches a --format value without regard to case, so "SVG" and "svg" are the same. Any other text
// gives nullopt, which the caller turns into a usage error.
std::optional<MapFormat> MapFormatNamed(const QString& name)
{
    if (name.compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0)
        return MapFormat::Svg;
    if (name.compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0)
        return MapFormat::Png;
    if (name.compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0)
        return MapFormat::Pdf;
    return std::nullopt;
}

} // namespace

int RunMapCommand(const QStringList& arguments)
{
    Subcommand command(arguments);
    QCommandLineParser& parser = command.parser();
    parser.setApplicationDescription(
        QStringLiteral("Draws the project's mapping: on the left each Modbus TCP device with its\n"
                       "register blocks, on the right the SDO objects and the PDOs in use, and a\n"
                       "line from each block to what it feeds. The project check's findings are\n"
                       "marked on the blocks they concern. The format follows the file name's\n"
                       "extension (.svg, .png or .pdf) unless --format names it."));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Write the picture to FILE (required)."), QStringLiteral("FILE"));
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("svg, png or pdf."),
                                    QStringLiteral("FORMAT"));
    parser.addOption(output);
    parser.addOption(format);
    if (const auto exitCode = command.Parse(QStringLiteral("PROJECT_FOLDER"), QStringLiteral("The project folder.")))
        return *exitCode;
    if (!parser.isSet(output) || parser.value(output).isEmpty())
        return command.UsageError(QStringLiteral("--output needs a file name"));
    const QString path = WithNativeSeparators(parser.value(output));
    // --format wins over the extension: when it is set it replaces whatever the extension gave, so
    // "map.png" with --format svg writes SVG into map.png.
    std::optional<MapFormat> mapFormat = MapFormatOfPath(path);
    if (parser.isSet(format)) {
        mapFormat = MapFormatNamed(parser.value(format));
        if (!mapFormat)
            return command.UsageError(
                QStringLiteral("unknown format '%1': use svg, png or pdf").arg(parser.value(format)));
    } else if (!mapFormat) {
        return command.UsageError(
            QStringLiteral("cannot tell the format from '%1': name a .svg, .png or .pdf file, or use --format")
                .arg(path));
    }

    // A missing project folder is bad input, so it returns 1 rather than a usage error.
    const std::optional<QString> projectFolder = command.ExistingProjectFolder(command.Positional());
    if (!projectFolder)
        return 1;
    const MapLayout layout = LayOutMap(ReadMapSource(*projectFolder));
    qsizetype bytes = 0;
    try {
        // WriteMapFile returns the number of bytes written, which the summary reports; a failure
        // comes as an Error and returns 1.
        bytes = WriteMapFile(layout, path, *mapFormat);
    } catch (const Error& error) {
        Print(stderr, QStringLiteral("%1: %2\n").arg(command.Name(), error.message()));
        return 1;
    }
    QString summary = QStringLiteral("Wrote %1: %2 bytes; %3 device(s), %4 block(s), %5 PDO(s) in use")
                          .arg(path)
                          .arg(bytes)
                          .arg(layout.DeviceCount)
                          .arg(layout.BlockCount)
                          .arg(layout.PdoCount);
    // Rows or words that could not be placed still count as success (exit 0); the summary points
    // to the check command for the details.
    if (layout.Unplaced > 0)
        summary += QStringLiteral("; %1 row(s) or word(s) not drawn, see trellim-cli check").arg(layout.Unplaced);
    Print(stdout, summary + u'\n');
    return 0;
}

} // namespace trellim::cli
