/*
 * Builds the report's outline from a ReportContent. BuildReportOutline calls one function per
 * section in a fixed order, and each turns the content into blocks: subheadings, paragraphs, field
 * lists, tables or a picture, with a tone for warnings and errors. The section functions only read
 * content; small helpers make the blocks and the texts of numbers, dates, places and document
 * states. A section whose document is missing or unreadable starts with the note from
 * DocumentNotes, then shows what was read or stops.
 */
#include "reportoutline.h"

#include "documents/documentnames.h"
#include "documents/integertext.h"
#include "documents/pdotable.h"
#include "documents/sdochecks.h"

#include <QLocale>
#include <QSet>

#include <array>
#include <initializer_list>

namespace trellim {

namespace {

using Kind = ReportBlock::Kind;

// Each block maker sets Type and only the member that kind uses; the other members keep their
// defaults.
ReportBlock Subheading(const QString& text)
{
    ReportBlock block;
    block.Type = Kind::Subheading;
    block.Text = text;
    return block;
}

ReportBlock Paragraph(const QString& text, RowTone tone = RowTone::Plain)
{
    ReportBlock block;
    block.Type = Kind::Paragraph;
    block.Text = text;
    block.Tone = tone;
    return block;
}

ReportBlock FieldsBlock(ReportFields fields)
{
    ReportBlock block;
    block.Type = Kind::Fields;
    block.Fields = std::move(fields);
    return block;
}

ReportBlock TableBlock(ReportTable table)
{
    ReportBlock block;
    block.Type = Kind::Table;
    block.Table = std::move(table);
    return block;
}

QString Number(qsizetype value)
{
    // Digits are always grouped in the US English way, whatever the system locale, so 12345 gives
    // "12,345".
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(static_cast<qlonglong>(value));
}

QString Counted(qsizetype count, const QString& singular, const QString& plural)
{
    // Only a count of exactly 1 takes the singular, so zero reads "0 errors".
    return Number(count) + u' ' + (count == 1 ? singular : plural);
}

QString YesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

// "var.xml row 812, Address Device TCP"
QString PlaceInWords(const Finding& finding)
{
    QString place = PlaceWords(finding.Place);
    // The field is added only when the place names one.
    if (!finding.Place.Field.isEmpty())
        place += QStringLiteral(", ") + finding.Place.Field;
    return place;
}

// "2024-05-01 14:03:07 (UTC+02:00)"
QString DateTimeText(const QDateTime& when)
{
    // offsetFromUtc is in seconds. The sign is written apart, and hours and minutes come from the
    // absolute value. So -19800 gives 330 minutes and "(UTC-05:30)", and zero gives "(UTC+00:00)".
    const int offset = when.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
           + QStringLiteral(" (UTC%1%2:%3)")
                 .arg(offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                 .arg(minutes / 60, 2, 10, QChar(u'0'))
                 .arg(minutes % 60, 2, 10, QChar(u'0'));
}

QString DocumentState(const DocumentRead& read)
{
    // Three outcomes come from Found, Stop and GaveValues: not found, read with no stop, or
    // stopped. For a stopped read, GaveValues tells a partial read from none.
    if (!read.Found)
        return QStringLiteral("missing");
    if (!read.Stop)
        return QStringLiteral("read");
    return (read.GaveValues ? QStringLiteral("read in part: ") : QStringLiteral("cannot be read: "))
           + OneLine(read.Stop->Message);
}

// The paragraph that says why a section shows nothing or only part of a
// document; empty when the document was read whole.
QList<ReportBlock> DocumentNotes(const DocumentRead& read, const QString& nothing)
{
    // A missing document is a warning and a stop is an error. The nothing text completes the
    // sentence only when no values were given. A partial read instead says that the part read is
    // shown.
    if (!read.Found)
        return {Paragraph(QStringLiteral("%1 is missing: %2").arg(read.Name, nothing), RowTone::Warning)};
    if (!read.Stop)
        return {};
    if (!read.GaveValues)
        return {
            Paragraph(QStringLiteral("%1 cannot be read: %2 %3").arg(read.Name, OneLine(read.Stop->Message), nothing),
                      RowTone::Error)};
    return {Paragraph(QStringLiteral("%1 could be read only in part: %2 What was read before is shown.")
                          .arg(read.Name, OneLine(read.Stop->Message)),
                      RowTone::Error)};
}

ReportSection ProjectSection(const ReportContent& content)
{
    // The anchor is the id that the HTML contents list links to, and the title is its heading.
    ReportSection section{QStringLiteral("project"), QStringLiteral("Project"), {}};
    // Every document's state is listed, even a missing one, so this section always has all seven
    // fields.
    section.Blocks << FieldsBlock({
        {QStringLiteral("Project"), content.ProjectName},
        {QStringLiteral("Folder"), content.ProjectFolder},
        {QStringLiteral("Report created"), DateTimeText(content.Created)},
        {QStringLiteral("Tool version"), QStringLiteral("Trellim %1").arg(content.ToolVersion)},
        {GeneralParametersFileName, DocumentState(content.GeneralParametersDocument)},
        {VariablesFileName, DocumentState(content.VariablesDocument)},
        {PdoFileName, DocumentState(content.PdoDocument)},
    });
    return section;
}

QString DottedAddress(const std::array<QString, 4>& parts)
{
    // Joins the four texts with dots, unchanged.
    return QStringList(parts.begin(), parts.end()).join(u'.');
}

// value, and for each of elements whose value the reading rules replaced
// what pargen.xml holds: "1 (fallback: CAN_Dev_ID holds elements, not a text)".
QString WithFallbacks(const ReportContent& content, QString value, std::initializer_list<const char*> elements)
{
    QStringList notes;
    // The outer loop runs over the fallbacks, so the notes come in the order of GeneralFallbacks,
    // not of elements. A fallback for an element outside elements is skipped. A missing element
    // reads "X is missing"; otherwise the note gives what the element holds.
    for (const GeneralParameterFallback& fallback : content.GeneralFallbacks) {
        for (const char* element : elements) {
            if (qstrcmp(fallback.Field->Element, element) != 0)
                continue;
            notes << (fallback.Missing ? QStringLiteral("%1 is missing").arg(QLatin1String(element))
                                       : QStringLiteral("%1 holds %2").arg(QLatin1String(element), fallback.Holds));
        }
    }
    // The value is returned unchanged when no element of the line fell back.
    if (!notes.isEmpty())
        value += QStringLiteral(" (fallback: %1)").arg(notes.join(QStringLiteral("; ")));
    return value;
}

// A line of general parameters: the label of the first of elements as the
// General Parameter dialog shows it (without the blank after "Delay"), and
// value with the fallbacks of all of elements.
std::pair<QString, QString> Line(const ReportContent& content, QString value,
                                 std::initializer_list<const char*> elements)
{
    // elements must not be empty, since the label comes from its first element.
    return {GeneralParameterLabel(*elements.begin()).trimmed(), WithFallbacks(content, std::move(value), elements)};
}

ReportSection GeneralSection(const ReportContent& content)
{
    ReportSection section{QStringLiteral("general-parameters"), QStringLiteral("General Parameters"), {}};
    section.Blocks << DocumentNotes(content.GeneralParametersDocument,
                                    QStringLiteral("there are no general parameters to show."));
    // Without parsed parameters the section holds only the document's notes.
    if (!content.General)
        return section;
    const GeneralParameters& values = *content.General;
    if (!content.GeneralFallbacks.isEmpty())
        section.Blocks << Paragraph(
            QStringLiteral("%1 of pargen.xml cannot be used as the file holds them: the values the "
                           "General Parameter dialog shows instead are given, marked \"fallback\".")
                .arg(Counted(content.GeneralFallbacks.size(), QStringLiteral("value"), QStringLiteral("values"))),
            RowTone::Warning);
    // CanBaud indexes BaudRateTable. A negative or too-large index reads "none selected" instead
    // of reading outside the table.
    const QString baud =
        values.CanBaud >= 0 && values.CanBaud < static_cast<int>(BaudRateTable.size())
            ? QStringLiteral("%1 kbit/s").arg(QLatin1String(BaudRateTable[static_cast<std::size_t>(values.CanBaud)]))
            : QStringLiteral("none selected");
    section.Blocks << Subheading(QStringLiteral("CANopen"));
    section.Blocks << FieldsBlock({
        Line(content, QString::number(values.CanDevId), {"CAN_Dev_ID"}),
        Line(content, baud, {"CAN_Baud"}),
        Line(content, YesNo(values.CanStart), {"CAN_Start"}),
        Line(content, YesNo(values.CanNetStart), {"CAN_Net_Start"}),
        Line(content, QStringLiteral("%1 sec.").arg(values.CanNsDelay), {"CAN_NS_Delay"}),
    });
    section.Blocks << Subheading(QStringLiteral("TPDO Type"));
    section.Blocks << FieldsBlock({
        Line(content, YesNo(values.CanTpdoSync), {"CAN_TPDO_Sync"}),
        Line(content, QString::number(values.CanTpdoTransType), {"CAN_TPDO_TransType"}),
        Line(content, YesNo(values.CanTpdoOnChange), {"CAN_TPDO_On_Change"}),
    });
    section.Blocks << Subheading(QStringLiteral("Ethernet"));
    // Each address line names all four parts, so a fallback in any part shows on it. The gateway
    // line also names Enable_Gat. When the gateway is off, its address is still shown, marked as
    // not used.
    section.Blocks << FieldsBlock({
        Line(content, DottedAddress(values.TcpIp), {"TCP_IP_1", "TCP_IP_2", "TCP_IP_3", "TCP_IP_4"}),
        Line(content, DottedAddress(values.TcpSub), {"TCP_SUB_1", "TCP_SUB_2", "TCP_SUB_3", "TCP_SUB_4"}),
        Line(content,
             values.EnableGat ? DottedAddress(values.TcpGat)
                              : QStringLiteral("not used (address %1 kept)").arg(DottedAddress(values.TcpGat)),
             {"Enable_Gat", "TCP_GAT_1", "TCP_GAT_2", "TCP_GAT_3", "TCP_GAT_4"}),
        Line(content, values.Port, {"Port"}),
        Line(content, values.TimeOut, {"Time_Out"}),
        Line(content, QStringLiteral("%1 ms").arg(values.DelayTcpMr), {"Delay_TCP_MR"}),
    });
    return section;
}

QString SubIndexRange(const SdoReportRow& row)
{
    // A FirstSubIndex of 0 gives an empty cell. Otherwise both ends are written in upper-case hex,
    // so first 1 and last 10 give "sub1–subA".
    if (row.FirstSubIndex == 0)
        return {};
    return QStringLiteral("sub%1\u2013sub%2")
        .arg(QString::number(row.FirstSubIndex, 16).toUpper(), QString::number(row.LastSubIndex, 16).toUpper());
}

// The Type and Unit cells of an entry: the type in its canonical name (with
// the byte order when one is given; uint16 when the entry names none), the
// unit; empty for no entry.
QStringList FormatCells(const ValueFormatTexts* entry)
{
    // A null entry gives two empty cells, so rows without an entry keep the column count.
    if (!entry)
        return {QString(), QString()};
    const ValueFormatTexts texts = CanonicalValueFormatTexts(*entry);
    QString type = texts.Type.isEmpty() ? ValueTypeName(ValueType::UInt16) : texts.Type;
    if (!texts.Order.isEmpty())
        type += u' ' + texts.Order;
    return {type, texts.Unit};
}

ReportSection SdoSection(const ReportContent& content)
{
    ReportSection section{QStringLiteral("sdo-table"), QStringLiteral("SDO Table"), {}};
    section.Blocks << DocumentNotes(content.VariablesDocument, QStringLiteral("the project has no SDO variables."));
    // When nothing could be read, DocumentNotes has already said why and no table follows. A
    // partial read still shows its rows.
    if (!content.VariablesDocument.GaveValues)
        return section;
    if (content.SdoRows.isEmpty()) {
        section.Blocks << Paragraph(QStringLiteral("The SDO table has no rows."));
        return section;
    }
    section.Blocks << Paragraph(
        QStringLiteral("%1. EDS sub-indexes are those of the words of a row whose Quantity is "
                       "above 1; a row of one word is an object of its own.")
            .arg(Counted(content.SdoRows.size(), QStringLiteral("row"), QStringLiteral("rows"))));
    ReportTable table;
    table.Header << QStringLiteral("Row");
    for (const QString& title : SdoColumnTitles)
        table.Header << title;
    // The engineering values' columns only for a project that has them.
    const bool formats = !content.Formats.IsEmpty();
    if (formats)
        table.Header << ValueFormatFieldTitle(ValueFormatField::Type) << ValueUnitTitle;
    table.Header << QStringLiteral("EDS Sub-Indexes");
    // Ten widths go with the two format columns and eight without, one per header column, so
    // AppendTable applies them.
    table.ColumnPercents =
        formats ? QList<int>{5, 8, 13, 6, 7, 21, 16, 8, 6, 10} : QList<int>{5, 8, 14, 7, 7, 26, 21, 12};
    table.Rows.reserve(content.SdoRows.size());
    int number = 0;
    QSet<std::uint16_t> indexesSeen; // a shared index's entry is the first row's
    for (const SdoReportRow& row : content.SdoRows) {
        const SdoGridRow& cells = row.Cells;
        // Rows are numbered from 1 in the order of SdoRows.
        QStringList line{QString::number(++number),
                         cells.Index,
                         cells.Address,
                         cells.AddressWord,
                         cells.Quantity,
                         cells.Access,
                         cells.Mnemonic};
        if (formats) {
            const ValueFormatTexts* entry = nullptr;
            // An Index cell that does not parse, or lies outside 0 to 0xFFFF, leaves entry null,
            // so Type and Unit stay empty.
            const auto index = ParseIntegerText(cells.Index);
            if (index && *index >= 0 && *index <= 0xFFFF) {
                const auto key = static_cast<std::uint16_t>(*index);
                // Only the first row with a given index asks ForSdo. Later rows with that index
                // get empty cells.
                if (!indexesSeen.contains(key))
                    entry = content.Formats.ForSdo(key);
                indexesSeen.insert(key);
            }
            line << FormatCells(entry);
        }
        line << SubIndexRange(row);
        table.Rows << line;
    }
    section.Blocks << TableBlock(std::move(table));
    return section;
}

QString Hex(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QChar(u'0')).toUpper();
}

// The COB-ID, the objects and the length of one PDO, as the EDS describes them.
QString PdoLine(const ReportContent& content, PdoDirection direction, int pdo, const PdoCells& cells)
{
    // The direction and number pick the PDO's description, which gives the COB-ID base and the two
    // object indexes.
    const PdoDescription& described = PdoOf(direction, pdo);
    const int base = described.CobIdBase;
    QString cobId = QStringLiteral("0x%1 + Device ID").arg(Hex(base, 3));
    // With general parameters the COB-ID is worked out. A base of 0x200 and device ID 5 give
    // "0x205 (0x200 + Device ID 5)". Without them only the formula is shown.
    if (content.General)
        cobId = QStringLiteral("0x%1 (%2 %3)")
                    .arg(Hex(base + content.General->CanDevId, 3), cobId)
                    .arg(content.General->CanDevId);
    // Length is a position: L stands for L+1 words of two bytes each, so 3 gives "8 bytes (words 1
    // to 4)". A value outside 0 to PdoLengthPositionCount-1 reads "none selected".
    const QString length =
        cells.Length >= 0 && cells.Length < PdoLengthPositionCount
            ? QStringLiteral("%1 bytes (words 1 to %2)").arg(2 * (cells.Length + 1)).arg(cells.Length + 1)
            : QStringLiteral("none selected");
    return QStringLiteral("COB-ID %1. Length %2. Objects %3h and %4h.")
        .arg(cobId, length, Hex(described.CommunicationIndex, 4), Hex(described.MappingIndex, 4));
}

ReportSection PdoSection(const ReportContent& content)
{
    ReportSection section{QStringLiteral("pdo-mapping"), QStringLiteral("PDO Mapping"), {}};
    section.Blocks << DocumentNotes(content.PdoDocument, QStringLiteral("no PDO is mapped."));
    // Without parsed PDO cells, only the document's notes remain.
    if (!content.Pdo)
        return section;
    for (const PdoDirection direction : {PdoDirection::Transmit, PdoDirection::Receive}) {
        const bool transmit = direction == PdoDirection::Transmit;
        // Every PDO of both directions gets a subheading, a line and a table of all PdoWordCount
        // words, whether mapped or not.
        for (int pdo = 1; pdo <= PdoCount; ++pdo) {
            const PdoCells& cells = content.Pdo->Pdo(direction, pdo);
            section.Blocks << Subheading(PdoName(direction, pdo));
            section.Blocks << Paragraph(PdoLine(content, direction, pdo, cells));
            ReportTable table;
            table.Header << QStringLiteral("Word") << QStringLiteral("Index") << QStringLiteral("Add Dev")
                         << QStringLiteral("Add Data");
            // Only transmit PDOs have the Delta Send column. The width lists hold 8 or 7 entries
            // with the format columns and 6 or 5 without, one per header column.
            if (transmit)
                table.Header << QStringLiteral("Delta Send");
            table.Header << QStringLiteral("Mnemonic");
            const bool formats = !content.Formats.IsEmpty();
            if (formats) {
                table.Header << ValueFormatFieldTitle(ValueFormatField::Type) << ValueUnitTitle;
                table.ColumnPercents =
                    transmit ? QList<int>{7, 9, 18, 13, 12, 21, 12, 8} : QList<int>{8, 10, 20, 14, 28, 12, 8};
            } else {
                table.ColumnPercents = transmit ? QList<int>{8, 10, 20, 14, 14, 34} : QList<int>{8, 10, 20, 14, 48};
            }
            const int firstWord = PdoOf(direction, pdo).FirstWordIndex;
            for (int word = 1; word <= PdoWordCount; ++word) {
                const PdoWordCells& cell = cells.Words[static_cast<std::size_t>(word - 1)];
                // The Index cell is the word's object index: FirstWordIndex plus the word number
                // minus 1, in four hex digits.
                QStringList row{QString::number(word), Hex(firstWord + word - 1, 4), cell.AddDev, cell.AddData};
                if (transmit)
                    row << cell.DeltaSend;
                row << cell.Mnemonic;
                if (formats) {
                    // An entry of a word that is not mapped is dropped at the next save.
                    const bool mapped = !cell.AddDev.isEmpty() || !cell.AddData.isEmpty() || !cell.Mnemonic.isEmpty();
                    // A word counts as mapped when Add Dev, Add Data or Mnemonic has text. An
                    // unmapped word gets empty format cells.
                    row << FormatCells(mapped ? content.Formats.ForPdoWord({direction, pdo, word}) : nullptr);
                }
                table.Rows << row;
            }
            section.Blocks << TableBlock(std::move(table));
        }
    }
    return section;
}

QString AccessText(const RegisterUse& use)
{
    // A use that is neither read nor written reads "read".
    if (use.Read && use.Written)
        return QStringLiteral("read, write");
    return use.Written ? QStringLiteral("write") : QStringLiteral("read");
}

ReportSection DeviceSection(const ReportContent& content)
{
    ReportSection section{QStringLiteral("device-summary"), QStringLiteral("Device Summary"), {}};
    if (content.Devices.isEmpty()) {
        section.Blocks << Paragraph(QStringLiteral("No SDO row or PDO word names a Modbus device."));
        return section;
    }
    section.Blocks << Paragraph(
        QStringLiteral("%1 on Modbus TCP. Under each device, the registers the gateway reads or "
                       "writes and the SDO rows and PDO words that use them.")
            .arg(Counted(content.Devices.size(), QStringLiteral("device"), QStringLiteral("devices"))));
    ReportTable table;
    table.Header = {QStringLiteral("Registers"), QStringLiteral("Type"), QStringLiteral("Access"),
                    QStringLiteral("Used by"), QStringLiteral("Mnemonic")};
    table.ColumnPercents = {16, 12, 12, 28, 32};
    // Each device opens with a one-cell Group row that AppendTable spans across all five columns.
    // Every append to Rows is paired with one to Tones, so the tones stay in step with the rows.
    for (const DeviceSummary& device : content.Devices) {
        table.Rows << QStringList{
            QStringLiteral("Device %1: %2 in all, %3 holding, %4 input")
                .arg(device.Address,
                     Counted(device.TotalRegisters(), QStringLiteral("register"), QStringLiteral("registers")),
                     Number(device.HoldingRegisters), Number(device.InputRegisters))};
        table.Tones << RowTone::Group;
        for (const RegisterUse& use : device.Uses) {
            // A count of 1 shows one number. Otherwise the range runs from first to last
            // inclusive, so First 100 with Count 3 gives "100–102".
            const QString registers = use.Count == 1
                                          ? QString::number(use.First)
                                          : QStringLiteral("%1\u2013%2").arg(use.First).arg(use.First + use.Count - 1);
            table.Rows << QStringList{
                registers, use.Kind == RegisterKind::Input ? QStringLiteral("input") : QStringLiteral("holding"),
                AccessText(use), use.Source, use.Mnemonic};
            table.Tones << RowTone::Plain;
        }
    }
    section.Blocks << TableBlock(std::move(table));
    return section;
}

ReportSection MappingSection(const ReportContent& content)
{
    ReportSection section{QStringLiteral("mapping"), QStringLiteral("Mapping"), {}};
    // The map source is drawn from the same content as the tables: the SDO cells, the PDO cells,
    // the formats, the node ID from CanDevId when general parameters were read, and the check's
    // findings.
    MapSource source;
    source.ProjectName = content.ProjectName;
    for (const SdoReportRow& row : content.SdoRows)
        source.Rows << row.Cells;
    source.Pdo = content.Pdo;
    source.Formats = content.Formats;
    if (content.General)
        source.NodeId = content.General->CanDevId;
    source.Problems = content.Check;
    // The layout is held by a shared pointer, and the picture block takes over that ownership.
    auto layout = std::make_shared<MapLayout>(LayOutMap(source));
    // With no boxes there is nothing to draw, and the device section's sentence stands in for the
    // picture.
    if (layout->Boxes.isEmpty()) {
        section.Blocks << Paragraph(QStringLiteral("No SDO row or PDO word names a Modbus device."));
        return section;
    }
    section.Blocks << Paragraph(
        QStringLiteral("Left, each Modbus TCP device with its register blocks; right, the SDO objects and the PDOs "
                       "in use; a line from each block to what it feeds. A block with findings of the project "
                       "check has a coloured frame."));
    ReportBlock picture;
    picture.Type = Kind::Picture;
    picture.Picture = std::move(layout);
    section.Blocks << picture;
    return section;
}

ReportSection CheckSection(const ReportContent& content)
{
    ReportSection section{QStringLiteral("project-check"), QStringLiteral("Project Check"), {}};
    if (content.Check.isEmpty()) {
        section.Blocks << Paragraph(QStringLiteral("No problems found"));
        return section;
    }
    qsizetype errors = 0;
    // Every finding not of level Error counts as a warning, so errors and warnings add up to all
    // the findings.
    for (const Finding& finding : content.Check)
        errors += finding.Level == Severity::Error ? 1 : 0;
    section.Blocks << Paragraph(
        QStringLiteral("%1, %2.").arg(
            Counted(errors, QStringLiteral("error"), QStringLiteral("errors")),
            Counted(content.Check.size() - errors, QStringLiteral("warning"), QStringLiteral("warnings"))),
        errors > 0 ? RowTone::Error : RowTone::Warning);
    ReportTable table;
    table.Header = {QStringLiteral("Severity"), QStringLiteral("Place"), QStringLiteral("Message")};
    table.ColumnPercents = {11, 25, 64};
    for (const Finding& finding : content.Check) {
        const bool error = finding.Level == Severity::Error;
        table.Rows << QStringList{error ? QStringLiteral("error") : QStringLiteral("warning"), PlaceInWords(finding),
                                  OneLine(finding.Message)};
        table.Tones << (error ? RowTone::Error : RowTone::Warning);
    }
    section.Blocks << TableBlock(std::move(table));
    return section;
}

void AddComposedFile(ReportFields& fields, const QString& name, const ComposedFile& file, const QString& stopping)
{
    // A stop gives one field saying where and why. A composed file gives two fields, its size and
    // its SHA-256.
    if (file.Stop) {
        const QString message = OneLine(file.Stop->Message);
        fields.append({name, QStringLiteral("%1 at %2: %3").arg(stopping, PlaceInWords(*file.Stop), message)});
        return;
    }
    fields.append({name, Counted(file.Size, QStringLiteral("byte"), QStringLiteral("bytes"))});
    fields.append({QStringLiteral("SHA-256"), QString::fromLatin1(file.Sha256)});
}

ReportSection OutputSection(const ReportContent& content)
{
    ReportSection section{QStringLiteral("image-and-eds"), QStringLiteral("Image and EDS"), {}};
    section.Blocks << Paragraph(QStringLiteral("What \"Update Device\" and \"Create EDS File\" would write from the "
                                               "documents as they are now."));
    ReportFields fields;
    AddComposedFile(fields, QStringLiteral("Configuration image (%1)").arg(BankFileName), content.Image,
                    QStringLiteral("Composing would stop"));
    AddComposedFile(fields, QStringLiteral("EDS file"), content.Eds, QStringLiteral("Writing would stop"));
    section.Blocks << FieldsBlock(std::move(fields));
    return section;
}

// "a", "a and b", "a, b and c".
QString Listed(const QStringList& names)
{
    // Zero names give an empty string and one gives the name itself. With more names the last is
    // joined by "and", with no comma before it.
    if (names.size() <= 1)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

QString OutcomeWords(const UpdateLogEntry& run)
{
    QString words = run.Outcome == kUpdateCancelled ? QStringLiteral("was cancelled") : QStringLiteral("failed");
    // A negative exit code is left out of the words.
    if (run.ExitCode >= 0)
        words += QStringLiteral(" (exit code %1)").arg(run.ExitCode);
    return words;
}

// What the device was given, as the update log records it, against the
// documents and bank.bin now; then lines to sign for the printed record.
ReportSection CommissionedSection(const ReportContent& content)
{
    ReportSection section{QStringLiteral("as-commissioned"), QStringLiteral("As commissioned"), {}};
    const CommissionedState& state = content.Commissioned;
    const std::optional<UpdateLogEntry>& sent = state.LastSent;
    // With no recorded update there is a warning and no last-update fields, but the bank on disk
    // and the sign-off still follow.
    if (!sent)
        section.Blocks << Paragraph(
            QStringLiteral("No update that wrote the project to the device is recorded in bin/updates.log."),
            RowTone::Warning);
    // A later failed or cancelled run is reported whether or not an earlier sent update is
    // recorded.
    if (state.LaterRun)
        section.Blocks << Paragraph(
            QStringLiteral("The last run of the updater, %1 on %2, %3: the device may hold "
                           "neither the image sent before nor the one handed over then.")
                .arg(DateTimeText(state.LaterRun->Time), state.LaterRun->Port, OutcomeWords(*state.LaterRun)),
            RowTone::Error);
    ReportFields fields;
    if (sent) {
        fields.append({QStringLiteral("Last update"), DateTimeText(sent->Time)});
        fields.append({QStringLiteral("Port"), sent->Port});
        fields.append({QStringLiteral("Options"), sent->Options});
        fields.append({QStringLiteral("Image sent"),
                       sent->Size >= 0 ? Counted(sent->Size, QStringLiteral("byte"), QStringLiteral("bytes"))
                                       : QStringLiteral("size not recorded")});
        fields.append(
            {QStringLiteral("SHA-256"), sent->Sha256.isEmpty() ? QStringLiteral("not recorded") : sent->Sha256});
        QString compose;
        // The checks run in order: no complete image now, then an equal hash, then changes since.
        // A differing image with no counted change reads a bare "No".
        if (!content.Image.Complete())
            compose = QStringLiteral("No: they compose no image now");
        else if (QString::fromLatin1(content.Image.Sha256) == sent->Sha256)
            compose = QStringLiteral("Yes");
        else if (state.ChangesSinceSent > 0)
            compose = QStringLiteral("No: %1 since")
                          .arg(Counted(state.ChangesSinceSent, QStringLiteral("change"), QStringLiteral("changes")));
        else
            compose = QStringLiteral("No");
        fields.append({QStringLiteral("Documents compose the image sent"), compose});
    }
    // A negative BankSize means no bank file was found, and its hash and age are left out.
    if (state.BankSize < 0) {
        fields.append({QStringLiteral("%1 on disk").arg(BankFileName), QStringLiteral("not written")});
    } else {
        fields.append({QStringLiteral("%1 on disk").arg(BankFileName),
                       QStringLiteral("%1, written %2")
                           .arg(Counted(state.BankSize, QStringLiteral("byte"), QStringLiteral("bytes")),
                                DateTimeText(state.BankWritten))});
        fields.append({QStringLiteral("SHA-256"), QString::fromLatin1(state.BankSha256)});
        fields.append({QStringLiteral("Older than the documents"),
                       state.NewerDocuments.isEmpty()
                           ? QStringLiteral("No")
                           : QStringLiteral("Yes: %1 changed since").arg(Listed(state.NewerDocuments))});
    }
    section.Blocks << FieldsBlock(std::move(fields));
    section.Blocks << Subheading(QStringLiteral("Sign-off"));
    // A line to write on, in print as on screen.
    const QString blank(40, u'_');
    section.Blocks << FieldsBlock({{QStringLiteral("Commissioned by"), blank},
                                   {QStringLiteral("Date"), blank},
                                   {QStringLiteral("Signature"), blank}});
    return section;
}

} // namespace

ReportOutline BuildReportOutline(const ReportContent& content)
{
    ReportOutline outline;
    // The title repeats the project name, which may be empty.
    outline.Title = QStringLiteral("Project Report: %1").arg(content.ProjectName);
    outline.ProjectName = content.ProjectName;
    // This order is the order of the contents list and of the printed sections.
    outline.Sections = {ProjectSection(content), GeneralSection(content), SdoSection(content),
                        PdoSection(content),     DeviceSection(content),  MappingSection(content),
                        CheckSection(content),   OutputSection(content),  CommissionedSection(content)};
    return outline;
}

} // namespace trellim
