/*
 * Carries out the `sdo` command and its three actions, export, import and import-map, which move
 * the SDO table (var.xml) and the per-row formats in the decoding.xml beside it to and from CSV or
 * a register map. Each action builds a Subcommand, lets it parse options and positionals, resolves
 * var.xml through the project folder, and ends with exit code 0, 1 after a reported failure, or 2
 * after a usage error. Export only reads the project. Import and import-map check their whole
 * input first and write nothing when any row fails. When decoding.xml must change too, they go
 * through WriteTableAndFormats, which writes decoding.xml before var.xml and puts it back when
 * var.xml cannot be written.
 */
#include "commands.h"
#include "subcommand.h"

#include "documents/error.h"
#include "documents/fileaccess.h"
#include "documents/integertext.h"
#include "documents/registermap.h"
#include "documents/savefile.h"
#include "documents/sdocsv.h"
#include "documents/sdovariables.h"
#include "documents/valueformats.h"
#include "workspace/projectpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace trellim::cli {

namespace {

// The help of `sdo` itself, shown for -h/--help and after a missing or unknown action; each
// action's own --help prints its parser description instead.
const char* const kSdoUsage = "Usage: trellim-cli sdo export PROJECT_FOLDER [--output FILE.csv]\n"
                              "       trellim-cli sdo import PROJECT_FOLDER FILE.csv\n"
                              "       trellim-cli sdo import-map PROJECT_FOLDER MAP --device IP --first-index N\n"
                              "              [--append] [--sheet NAME] [--one-based] [--column FIELD=HEADER ...]\n"
                              "\n"
                              "Exchanges the SDO table (var.xml) with spreadsheets as CSV: a header line\n"
                              "Index,Address,AddressWord,Quantity,ReadWrite,Mnemonic,Type,Order,Scale,Offset,Unit,\n"
                              "then one line per row with the cells as the SDO Setting dialog shows them.\n"
                              "Type to Unit are the row's engineering-value format (decoding.xml).\n"
                              "\n"
                              "  export   writes the table as CSV (comma separated, UTF-8, CR LF line ends)\n"
                              "           to standard output, or to FILE.csv with --output\n"
                              "  import   replaces var.xml with the rows of FILE.csv (comma, semicolon or tab\n"
                              "           separated) when every row passes the SDO Setting dialog's checks;\n"
                              "           otherwise lists every failing row and leaves var.xml untouched\n"
                              "  import-map  makes SDO rows of a device maker's register map (CSV or\n"
                              "           .xlsx): register numbers, types, access and units in the maker's\n"
                              "           spellings\n"
                              "\n"
                              "`trellim-cli sdo ACTION --help` explains each.\n";

// Names the project folder's var.xml, or says why there is none to use.
std::optional<QString> VariablesPathOf(const Subcommand& command, const QString& folderArgument)
{
    // ExistingProjectFolder has already printed why the folder is unusable, so callers only return
    // 1 on nullopt.
    const std::optional<QString> folder = command.ExistingProjectFolder(folderArgument);
    if (!folder)
        return std::nullopt;
    // The path is not checked here: export tests it with NothingAt, while the imports write it
    // whether or not it exists.
    return ProjectPaths(*folder).Variables;
}

// decoding.xml is looked for in whatever folder holds var.xml, so the pair always comes from one
// folder; "/p/var.xml" gives "/p/" joined with ValueFormatsFileName.
QString ValueFormatsPathBeside(const QString& variablesPath)
{
    return QFileInfo(variablesPath).dir().filePath(ValueFormatsFileName);
}

// Reads var.xml and decoding.xml, turns them into CSV text and sends the UTF-8 bytes to standard
// output or to the --output file; nothing is written when var.xml is missing or partly unreadable,
// or when the CSV is too large for import to read back.
int RunExport(const QStringList& arguments)
{
    Subcommand command(arguments);
    QCommandLineParser& parser = command.parser();
    parser.setApplicationDescription(
        QStringLiteral("Writes the project's SDO table as CSV: the header line\n"
                       "Index,Address,AddressWord,Quantity,ReadWrite,Mnemonic,Type,Order,Scale,Offset,Unit,\n"
                       "then one line per var.xml row with the cells as the SDO Setting dialog shows\n"
                       "them (index as \"$\" and four hex digits, dotted device address, access text)\n"
                       "and the row's format from decoding.xml (empty cells for a row without). Comma\n"
                       "separated, quoted where needed, UTF-8, CR LF line ends. A var.xml whose\n"
                       "reading stops early is not exported: its later rows would be missing."));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Write the CSV to FILE instead of standard output."),
                                    QStringLiteral("FILE"));
    parser.addOption(output);
    // Parse returns 0 after --help and 2 after a usage error; otherwise it has stored the one
    // required positional.
    if (const auto exitCode = command.Parse(QStringLiteral("PROJECT_FOLDER"), QStringLiteral("The project folder.")))
        return *exitCode;
    // isSet is true for `--output ""`, so without this check an empty value would neither go to
    // standard output nor name a file.
    if (parser.isSet(output) && parser.value(output).isEmpty())
        return command.UsageError(QStringLiteral("--output needs a file name"));

    const auto variablesPath = VariablesPathOf(command, command.Positional());
    if (!variablesPath)
        return 1;
    // A missing var.xml gets its own message rather than whatever ReadSdoVariables would say.
    if (NothingAt(*variablesPath)) {
        Print(stderr, QStringLiteral("%1: the project has no var.xml (\"%2\")\n").arg(command.Name(), *variablesPath));
        return 1;
    }
    const SdoReadResult read = ReadSdoVariables(*variablesPath);
    // Stop marks a read that ended early; read.Rows then holds only the rows before it.
    if (read.Stop) {
        Print(stderr, QStringLiteral("%1: %2 Nothing was exported: the rows from there on would be missing.\n")
                          .arg(command.Name(), MessageBoxText(*read.Stop)));
        return 1;
    }
    // The formats read: what cannot be read is said, and its cells stay empty.
    const ValueFormatsRead formats = ReadValueFormats(ValueFormatsPathBeside(*variablesPath));
    // Problems in decoding.xml are only reported: the export goes on, and rows whose format could
    // not be read get empty format cells.
    for (const Finding& problem : formats.Problems)
        Print(stderr, FindingLine(problem) + u'\n');
    const QByteArray csv = WriteSdoCsv(read.Rows, formats.Formats).toUtf8();
    // A var.xml written by hand may give a CSV (quotes doubled, one-byte characters of another
    // encoding made UTF-8) that the import would refuse as too large.
    if (csv.size() > SdoCsvMaxBytes) {
        // The MiB figure is integer division, so it is rounded down when the limit is not a whole
        // number of MiB.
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
        // The UTF-8 bytes are written by count with fwrite rather than through Print, whose fputs
        // would stop at a NUL byte.
        std::fwrite(csv.constData(), 1, static_cast<std::size_t>(csv.size()), stdout);
        // A write error such as a full disk or a closed pipe may only show at the flush or in the
        // stream's error flag, so both are checked before success is reported.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            Print(stderr, QStringLiteral("%1: cannot write to standard output\n").arg(command.Name()));
            return 1;
        }
        return 0;
    }
    // PathArgument turns both separators into backslashes on Windows and leaves the name as given
    // elsewhere.
    const QString outputPath = PathArgument(parser.value(output));
    try {
        // SaveFileWhole reports failure by throwing Error, which becomes a message and exit code
        // 1.
        SaveFileWhole(outputPath, csv);
    } catch (const Error& error) {
        Print(stderr, QStringLiteral("%1: %2\n").arg(command.Name(), error.message()));
        return 1;
    }
    // The summary goes to standard output only here, when the CSV went to a file, so CSV sent to
    // standard output never has this line mixed in.
    Print(stdout, QStringLiteral("Wrote %1: %2 rows\n").arg(outputPath).arg(read.Rows.size()));
    return 0;
}

// decoding.xml as read, when it was read whole; else names what it holds
// that cannot be read, says why nothing is written and returns nullopt.
std::optional<ValueFormats> WholeValueFormats(const Subcommand& command, const QString& formatsPath,
                                              const QString& what)
{
    // Whole is false when part of the file could not be read; writing Formats back would then drop
    // that part, so the caller gets nullopt and writes nothing.
    const ValueFormatsRead current = ReadValueFormats(formatsPath);
    if (current.Whole)
        return current.Formats;
    for (const Finding& problem : current.Problems)
        Print(stderr, FindingLine(problem) + u'\n');
    // `what` names what was to be stored, e.g. "the formats of the CSV", and the message says that
    // var.xml is unchanged as well.
    Print(stderr, QStringLiteral("%1: %2 cannot be read whole, so %3 cannot go into it; "
                                 "var.xml and %2 were not changed\n")
                      .arg(command.Name(), ValueFormatsFileName, what));
    return std::nullopt;
}

// Writes decoding.xml, then var.xml; when var.xml cannot be written
// decoding.xml gets its old bytes back, so that either both change or
// neither. No file and no entries writes no file. Returns 0, or 1 after
// saying why nothing changed; formatsWritten tells whether decoding.xml was.
int WriteTableAndFormats(const Subcommand& command, const QString& variablesPath, const QList<SdoRecord>& rows,
                         const ValueFormats& formats, bool& formatsWritten)
{
    const QString formatsPath = ValueFormatsPathBeside(variablesPath);
    // Taken before anything is written, so the rollback below knows whether to restore the old
    // file or remove a new one.
    const bool existed = !NothingAt(formatsPath);
    // An existing file is rewritten even when formats is empty, so its old entries go; with no
    // file and no entries nothing is created and formatsWritten stays false.
    formatsWritten = existed || !formats.IsEmpty();
    std::optional<QByteArray> before;
    try {
        // The old bytes are kept before the write; a failure to read them, or in
        // WriteValueFormats, ends here, before var.xml is touched.
        if (existed)
            before = ReadRegularFile(formatsPath, ValueFormatsMaxBytes);
        // No entries and no file: nothing to keep.
        if (formatsWritten)
            WriteValueFormats(formatsPath, formats);
    } catch (const Error& error) {
        Print(stderr, QStringLiteral("%1: %2; var.xml and %3 were not changed\n")
                          .arg(command.Name(), error.message(), ValueFormatsFileName));
        return 1;
    }
    try {
        // var.xml comes second, so its failure is the one case that needs decoding.xml put back.
        WriteSdoVariables(variablesPath, rows);
    } catch (const Error& error) {
        QString restored;
        try {
            // Three cases: a file that existed gets its old bytes again; a file created from
            // non-empty formats is removed; with no file and no entries nothing was written and
            // nothing is undone.
            if (before)
                SaveFileWhole(formatsPath, *before);
            else if (!formats.IsEmpty())
                QFile::remove(formatsPath);
        } catch (const Error& restoreError) {
            // A failed restore is added to the var.xml error, so a single line tells the user that
            // the two files now disagree.
            restored =
                QStringLiteral(" (%1 could not be put back: %2)").arg(ValueFormatsFileName, restoreError.message());
        }
        Print(stderr, QStringLiteral("%1: %2%3\n").arg(command.Name(), error.message(), restored));
        return 1;
    }
    return 0;
}

// Writes decoding.xml, whose SDO entries become the file's, and var.xml. A
// decoding.xml that cannot be read whole is not replaced: what it holds
// beyond the SDO entries would be lost.
int ImportWithFormats(const Subcommand& command, const QString& variablesPath, const SdoCsvImport& imported)
{
    const QString formatsPath = ValueFormatsPathBeside(variablesPath);
    // The current decoding.xml is read whole because only its SDO entries are replaced; everything
    // else in it must be written back unchanged.
    std::optional<ValueFormats> formats =
        WholeValueFormats(command, formatsPath, QStringLiteral("the formats of the CSV"));
    if (!formats)
        return 1;
    // Precondition: imported.Formats is set, since RunImport calls this only when the CSV header
    // names format columns.
    formats->Sdo = imported.Formats->Sdo;
    bool formatsWritten = false;
    // On failure WriteTableAndFormats has already printed the reason, so its exit code is returned
    // as it is.
    if (const int exitCode = WriteTableAndFormats(command, variablesPath, imported.SdoRows, *formats, formatsWritten))
        return exitCode;
    Print(stdout, QStringLiteral("Wrote %1: %2 rows\n").arg(variablesPath).arg(imported.SdoRows.size()));
    // With no decoding.xml and no formats in the CSV, nothing was written, so no second line is
    // printed.
    if (formatsWritten)
        Print(stdout, QStringLiteral("Wrote %1: %2 row formats\n").arg(formatsPath).arg(formats->Sdo.size()));
    return 0;
}

// Reads the CSV named by the second positional, lets ImportSdoCsv check every row, and writes
// var.xml, plus decoding.xml when the CSV has format columns, only when no row fails.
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
                       "Lines whose cells are all empty are skipped.\n"
                       "The header may also name Type, Order, Scale, Offset and Unit, each row's\n"
                       "engineering-value format: their rows then replace the SDO entries of\n"
                       "decoding.xml (PDO words keep theirs). A file without them leaves decoding.xml\n"
                       "as it is."));
    // Both positionals are required; missing or extra ones end here with exit code 2.
    if (const auto exitCode = command.Parse({{QStringLiteral("PROJECT_FOLDER"), QStringLiteral("The project folder.")},
                                             {QStringLiteral("FILE.csv"), QStringLiteral("The CSV file to read.")}}))
        return *exitCode;

    const auto variablesPath = VariablesPathOf(command, command.Positionals().at(0));
    if (!variablesPath)
        return 1;
    const QString csvPath = PathArgument(command.Positionals().at(1));
    QByteArray bytes;
    try {
        // The size limit is the same SdoCsvMaxBytes that export checks, so anything export writes
        // can be read back here.
        bytes = ReadRegularFile(csvPath, SdoCsvMaxBytes);
    } catch (const Error& error) {
        Print(stderr, QStringLiteral("%1: %2\n").arg(command.Name(), error.message()));
        return 1;
    }

    // csvPath is passed only so that each failure can name the file and line.
    const SdoCsvImport imported = ImportSdoCsv(bytes, csvPath);
    // Any failure at all leaves var.xml unchanged; import never writes only the good rows.
    if (!imported.Failures.isEmpty()) {
        for (const Finding& failure : imported.Failures) {
            Print(stderr, FindingLine(failure) + u'\n');
        }
        // Failures may be cut short while FailureCount counts them all: 250 failures with 100
        // listed print "250 errors (the first 100 listed)".
        const QString listed = imported.FailureCount > imported.Failures.size()
                                   ? QStringLiteral(" (the first %1 listed)").arg(imported.Failures.size())
                                   : QString();
        Print(stderr, QStringLiteral("%1: %2 error%3%4; var.xml was not changed\n")
                          .arg(command.Name())
                          .arg(imported.FailureCount)
                          .arg(imported.FailureCount == 1 ? QString() : QStringLiteral("s"), listed));
        return 1;
    }
    // Without format columns only var.xml is written and decoding.xml is not read or touched.
    if (!imported.Formats) {
        try {
            WriteSdoVariables(*variablesPath, imported.SdoRows);
        } catch (const Error& error) {
            Print(stderr, QStringLiteral("%1: %2\n").arg(command.Name(), error.message()));
            return 1;
        }
        Print(stdout, QStringLiteral("Wrote %1: %2 rows\n").arg(*variablesPath).arg(imported.SdoRows.size()));
        return 0;
    }
    return ImportWithFormats(command, *variablesPath, imported);
}

// Lists the failures of an import, then the count; returns 1.
int RefuseImport(const Subcommand& command, const Findings& failures, qsizetype count)
{
    // count is the total, which may exceed the failures listed; the summary then says how many
    // were shown, as in RunImport.
    for (const Finding& failure : failures)
        Print(stderr, FindingLine(failure) + u'\n');
    const QString listed =
        count > failures.size() ? QStringLiteral(" (the first %1 listed)").arg(failures.size()) : QString();
    Print(stderr, QStringLiteral("%1: %2 error%3%4; var.xml was not changed\n")
                      .arg(command.Name())
                      .arg(count)
                      .arg(count == 1 ? QString() : QStringLiteral("s"), listed));
    return 1;
}

int RunImportMap(const QStringList& arguments)
{
    Subcommand command(arguments);
    QCommandLineParser& parser = command.parser();
    parser.setApplicationDescription(
        QStringLiteral("Makes SDO rows of a device maker's register map, a CSV or .xlsx file with\n"
                       "a header line: one row per map line, the device address given, CANopen\n"
                       "indexes from --first-index on (indexes the table uses are skipped), the\n"
                       "name as Mnemonic and the type, byte order, scale, offset and unit as the\n"
                       "row's format in decoding.xml. The rows replace the table, or follow it\n"
                       "with --append.\n"
                       "\n"
                       "The file is comma, semicolon (a decimal comma then allowed) or tab\n"
                       "separated, UTF-8 or Latin-1; title lines before the header are skipped.\n"
                       "An .xlsx workbook (known by its content) is read from its first sheet, or\n"
                       "the one --sheet names; its rows are the lines, with numbers as the sheet\n"
                       "shows them.\n"
                       "Columns are found by their usual names (Register/Address/Reg, Name/\n"
                       "Description/Tag, Type/Data type/Format, Access/R/W, Unit, Scale/Multiplier/\n"
                       "Factor/Gain, Offset, Words/Length/Count, Order/Byte order/Swap, Area), or\n"
                       "named with --column. Registers 4xxxx/4xxxxx are holding, 3xxxx/3xxxxx input\n"
                       "registers counted from 1; plain numbers and 0x hex are protocol addresses\n"
                       "(counted from 0 unless --one-based). Types such as U16, S16, U32, DINT, FLOAT\n"
                       "and REAL give the Type and Quantity 2 for 32 bits; R/RO/read is read only,\n"
                       "RW/R/W/W a RW holding register, and a writable input register is refused.\n"
                       "\n"
                       "Any refused line (FILE.csv:LINE: error: reason), a table the rows would not\n"
                       "fit (1400 rows, indexes to $5FFF) or a row failing the SDO Setting dialog's\n"
                       "checks leaves var.xml and decoding.xml untouched. Importing the same map for\n"
                       "several devices reuses a device's register list."));
    const QCommandLineOption device(QStringLiteral("device"), QStringLiteral("The device's address (a.b.c.d)."),
                                    QStringLiteral("IP"));
    const QCommandLineOption firstIndex(QStringLiteral("first-index"),
                                        QStringLiteral("The first CANopen index to give ($2100, 0x2100 or 8448)."),
                                        QStringLiteral("N"));
    const QCommandLineOption append(QStringLiteral("append"),
                                    QStringLiteral("Add the rows after the table's last row instead of replacing it."));
    const QCommandLineOption oneBased(QStringLiteral("one-based"),
                                      QStringLiteral("Plain and 0x register numbers count from 1."));
    const QCommandLineOption column(QStringLiteral("column"),
                                    QStringLiteral("Take the column HEADER for FIELD (register, name, type, access, "
                                                   "unit, scale, offset, words, order or area); repeatable."),
                                    QStringLiteral("FIELD=HEADER"));
    const QCommandLineOption sheet(QStringLiteral("sheet"),
                                   QStringLiteral("The sheet of an .xlsx map to read (the first by default)."),
                                   QStringLiteral("NAME"));
    parser.addOptions({device, firstIndex, append, sheet, oneBased, column});
    if (const auto exitCode =
            command.Parse({{QStringLiteral("PROJECT_FOLDER"), QStringLiteral("The project folder.")},
                           {QStringLiteral("MAP"), QStringLiteral("The register map to read (CSV or .xlsx).")}}))
        return *exitCode;
    // Only presence and non-blank text are checked here; the address itself is left to
    // RegisterMapToSdo.
    if (!parser.isSet(device) || parser.value(device).trimmed().isEmpty())
        return command.UsageError(QStringLiteral("--device IP is required"));
    if (!parser.isSet(firstIndex))
        return command.UsageError(QStringLiteral("--first-index N is required"));
    // The value is trimmed before parsing, but the error message quotes it as typed; its range is
    // not checked here.
    const std::optional<std::int32_t> first = ParseIntegerText(parser.value(firstIndex).trimmed());
    if (!first)
        return command.UsageError(
            QStringLiteral("--first-index: %1").arg(InvalidIntegerMessage(parser.value(firstIndex))));
    RegisterMapOptions options;
    options.OneBased = parser.isSet(oneBased);
    options.Sheet = parser.value(sheet).trimmed();
    // Each FIELD=HEADER needs a known field name before the first '=', and a header that is not
    // blank after it: "name = Tag" maps name to "Tag"; "=Tag" or "name" alone is a usage error.
    // The || stops before sliced is reached when field is nullopt.
    for (const QString& value : parser.values(column)) {
        const qsizetype equals = value.indexOf(u'=');
        const std::optional<MapField> field =
            equals > 0 ? MapFieldFromName(QStringView(value).first(equals).trimmed()) : std::nullopt;
        if (!field || value.sliced(equals + 1).trimmed().isEmpty())
            return command.UsageError(
                QStringLiteral("--column '%1': use FIELD=HEADER with FIELD one of register, name, "
                               "type, access, unit, scale, offset, words, order, area")
                    .arg(value));
        options.Columns.insert(*field, value.sliced(equals + 1).trimmed());
    }

    // The project folder is checked only after every option has passed, so usage errors come
    // first.
    const auto variablesPath = VariablesPathOf(command, command.Positionals().at(0));
    if (!variablesPath)
        return 1;
    const QString mapPath = PathArgument(command.Positionals().at(1));
    RegisterMapRead map;
    try {
        const QByteArray bytes = ReadRegularFile(mapPath, RegisterMapMaxBytes);
        // --sheet is refused for a file that is not an xlsx workbook, judged from its bytes and
        // path.
        if (!options.Sheet.isEmpty() && !IsXlsxRegisterMap(bytes, mapPath))
            return command.UsageError(QStringLiteral("--sheet: %1 is a CSV file, which has no sheets").arg(mapPath));
        map = ReadRegisterMapFile(bytes, mapPath, options);
    } catch (const Error& error) {
        Print(stderr, QStringLiteral("%1: %2\n").arg(command.Name(), error.message()));
        return 1;
    }
    // RefusedCount may exceed the refused lines kept, as with ImportSdoCsv's failures.
    if (!map.Refused.isEmpty())
        return RefuseImport(command, map.Refused, map.RefusedCount);
    // A map whose header is found but with no register rows below it is an error, not an empty
    // import.
    if (map.Rows.isEmpty()) {
        Print(stderr, QStringLiteral("%1: %2 names no register below its header; var.xml was not changed\n")
                          .arg(command.Name(), mapPath));
        return 1;
    }

    QList<SdoGridRow> table;
    // Only with --append is the current table read; without it table stays empty and the map's
    // rows replace var.xml. A partial read is refused because writing it back would drop the rows
    // after the stop.
    if (parser.isSet(append)) {
        const SdoReadResult read = ReadSdoVariables(*variablesPath);
        if (read.Stop) {
            Print(stderr, QStringLiteral("%1: %2 Nothing was imported: the rows from there on would be lost.\n")
                              .arg(command.Name(), MessageBoxText(*read.Stop)));
            return 1;
        }
        table = read.Rows;
    }
    // decoding.xml is read whole in both modes, since the new formats are added to what it already
    // holds.
    const std::optional<ValueFormats> formats =
        WholeValueFormats(command, ValueFormatsPathBeside(*variablesPath), QStringLiteral("the formats of the map"));
    if (!formats)
        return 1;
    const QString deviceText = parser.value(device).trimmed();
    const RegisterMapSdo placed =
        RegisterMapToSdo(map.Rows, table, *formats, deviceText, *first, parser.isSet(append), mapPath);
    // There is no separate total here, so the count is the number of failures listed.
    if (!placed.Failures.isEmpty())
        return RefuseImport(command, placed.Failures, placed.Failures.size());
    bool formatsWritten = false;
    if (const int exitCode =
            WriteTableAndFormats(command, *variablesPath, placed.SdoRows, placed.Formats, formatsWritten))
        return exitCode;
    const qsizetype count = placed.Indexes.size();
    // A summary of the indexes given: the first and the last of placed.Indexes joined by a dash,
    // or the single index when there is one.
    const QString indexes = count == 1 ? HexText(placed.Indexes.first())
                                       : HexText(placed.Indexes.first()) + u'-' + HexText(placed.Indexes.last());
    Print(stdout, QStringLiteral("Imported %1 register%2 of %3 as %4\n")
                      .arg(count)
                      .arg(count == 1 ? QString() : QStringLiteral("s"), deviceText, indexes));
    return 0;
}

} // namespace

// arguments[0] is the name as typed and arguments[1] the action. An action gets the rest with
// "name action" as its own [0]: ["trellim-cli sdo", "import", "p", "a.csv"] becomes
// RunImport(["trellim-cli sdo import", "p", "a.csv"]), so its messages and usage line name the
// action.
int RunSdoCommand(const QStringList& arguments)
{
    const QString name = arguments.value(0, QStringLiteral("trellim-cli sdo"));
    const QString action = arguments.value(1);
    if (action == u"export" || action == u"import" || action == u"import-map") {
        QStringList actionArguments = arguments.mid(2);
        actionArguments.prepend(name + u' ' + action);
        if (action == u"import-map")
            return RunImportMap(actionArguments);
        return action == u"export" ? RunExport(actionArguments) : RunImport(actionArguments);
    }
    if (action == u"-h" || action == u"--help") {
        Print(stdout, QString::fromLatin1(kSdoUsage));
        return 0;
    }
    const QString reason = action.isEmpty()
                               ? QStringLiteral("missing export, import or import-map")
                               : QStringLiteral("unknown action '%1'; use export, import or import-map").arg(action);
    // A missing or unknown action prints the reason and the usage and ends with exit code 2, like
    // the actions' own usage errors.
    Print(stderr, QStringLiteral("%1: %2\n\n%3").arg(name, reason, QString::fromLatin1(kSdoUsage)));
    return 2;
}

} // namespace trellim::cli
