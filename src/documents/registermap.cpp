/*
 * Imports a maker's register map, as delimited text or an .xlsx sheet, into rows of the SDO table.
 * MapReader looks for a header among the first non-empty lines and maps columns to fields, first
 * by names given with --column, then by usual names. Each later line becomes a RegisterMapRow or a
 * set of refusals. Finish moves rows, refusals, header or candidate and sheet into a
 * RegisterMapRead. RegisterMapToSdo then gives each row a free CANopen index from firstIndex,
 * appends to or replaces the table, and checks the whole grid, mapping faults back to map lines.
 * It then sets each row's value format at its new index.
 */
#include "registermap.h"

#include "delimitedtext.h"
#include "error.h"
#include "integertext.h"
#include "sdochecks.h"
#include "xlsxworkbook.h"
#include "xmldocument.h"

#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace trellim {

namespace {

// The most non-empty lines looked at for the header: title lines of a
// maker's export come before it, data never does.
constexpr int kHeaderSearchLines = 20;

// Indexed by the value of MapField, as are UsualNames and column_, so all three keep the order of
// the enumeration.
const std::array<const char*, MapFieldCount> kFieldNames = {"register", "name",   "type",  "access", "unit",
                                                            "scale",    "offset", "words", "order",  "area"};

QStringList Names(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* name : names)
        list << QLatin1String(name);
    return list;
}

// A header text as it is compared: lower case, without blanks, "_", "-" and ".".
QString HeaderKey(QStringView text)
{
    // Builds the key character by character: "Modbus Address" gives "modbusaddress", "Byte-Order"
    // gives "byteorder"; a "/" stays, so "R/W" gives "r/w".
    QString key;
    key.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace() && c != u'_' && c != u'-' && c != u'.')
            key += c.toLower();
    }
    return key;
}

// The usual names of each field, as header keys, in order of preference.
const QList<QStringList>& UsualNames()
{
    // Within a list earlier names are tried first, and fields are tried in this order, so when two
    // fields could claim one column the earlier field takes it.
    static const QList<QStringList> names = {
        Names({"register", "address", "reg", "registeraddress", "modbusaddress", "modbusregister", "regaddress"}),
        Names({"name", "description", "tag"}),
        Names({"type", "datatype", "format"}),
        Names({"access", "r/w", "rw"}),
        Names({"unit", "units"}),
        Names({"scale", "multiplier", "factor", "gain", "scalefactor"}),
        Names({"offset"}),
        Names({"words", "length", "count", "quantity"}),
        Names({"order", "byteorder", "wordorder", "swap", "endian", "endianness"}),
        Names({"area", "registertype", "table"}),
    };
    return names;
}

enum class Area { Unknown, Holding, Input };

// An empty cell states no area (Unknown); text that is neither a holding nor an input spelling
// gives nullopt. E.g. "Holding Registers" becomes "holdingregisters" and gives Holding.
std::optional<Area> AreaFromText(QStringView text)
{
    const QString key = HeaderKey(text);
    if (key.isEmpty())
        return Area::Unknown;
    static const QStringList holding = Names({"hr", "holding", "holdingregister", "holdingregisters", "4x", "4"});
    static const QStringList input = Names({"ir", "input", "inputregister", "inputregisters", "3x", "3"});
    if (holding.contains(key))
        return Area::Holding;
    if (input.contains(key))
        return Area::Input;
    return std::nullopt;
}

enum class AccessKind { Unknown, Read, ReadWrite };

// An empty cell is Unknown access, not an error; "Read-Only" becomes "readonly" and gives Read,
// "R/W" gives ReadWrite, anything else nullopt.
std::optional<AccessKind> AccessFromText(QStringView text)
{
    const QString key = HeaderKey(text);
    if (key.isEmpty())
        return AccessKind::Unknown;
    static const QStringList read = Names({"r", "ro", "read", "readonly"});
    static const QStringList write = Names({"r/w", "rw", "w", "wo", "write", "read/write", "readwrite", "writeonly"});
    if (read.contains(key))
        return AccessKind::Read;
    if (write.contains(key))
        return AccessKind::ReadWrite;
    return std::nullopt;
}

// The tool's type name of a maker's spelling; nullopt when it is not known.
std::optional<QString> TypeFromText(QStringView text)
{
    // An empty cell gives an empty name, meaning no type stated, which differs from nullopt for an
    // unknown spelling; "UINT 16" becomes the key "uint16" and maps to "uint16".
    const QString key = HeaderKey(text);
    if (key.isEmpty())
        return QString();
    static const QList<std::pair<const char*, QStringList>> types = {
        {"uint16", Names({"u16", "uint16", "uint", "word", "unsigned16", "ushort"})},
        {"int16", Names({"s16", "int16", "int", "i16", "short", "signed16"})},
        {"uint32", Names({"u32", "uint32", "udint", "dword", "ulong", "unsigned32"})},
        {"int32", Names({"s32", "int32", "i32", "dint", "long", "signed32"})},
        {"float32", Names({"f32", "float", "float32", "real", "ieee754", "single"})},
        {"hex", Names({"hex"})},
        {"bits", Names({"bits", "bitfield", "bitmap"})},
    };
    for (const auto& [name, spellings] : types) {
        if (spellings.contains(key))
            return QString::fromLatin1(name);
    }
    return std::nullopt;
}

// The tool's order name of a maker's spelling for a type; nullopt when not known.
std::optional<QString> OrderFromText(QStringView text, bool wide)
{
    // Empty, "no", "none", "false" and "0" mean no order and give empty text; a spelling
    // ValueOrderFromText takes is used before the lists below are tried.
    const QString key = HeaderKey(text);
    if (key.isEmpty() || key == u"no" || key == u"none" || key == u"false" || key == u"0")
        return QString();
    if (const auto order = ValueOrderFromText(text))
        return ValueOrderName(*order);
    static const QStringList big = Names({"big", "bigendian", "be", "msbfirst", "highfirst", "normal"});
    static const QStringList little = Names({"little", "littleendian", "le", "lsbfirst"});
    static const QStringList wordSwap =
        Names({"swapped", "swap", "wordswap", "wordswapped", "swapwords", "yes", "true", "1", "littleendianwordswap",
               "bigendianwordswap", "lowfirst", "lowwordfirst"});
    static const QStringList byteSwap = Names({"byteswap", "byteswapped", "swapbytes"});
    // Big endian gives empty text, the same as no order. Little endian, word swap and byte swap
    // give DCBA, CDAB and BADC for a two-register type but BA for a one-register type; e.g. "swap"
    // on float32 gives CDAB.
    if (big.contains(key))
        return QStringLiteral("");
    if (little.contains(key))
        return wide ? QStringLiteral("DCBA") : QStringLiteral("BA");
    if (wordSwap.contains(key))
        return wide ? QStringLiteral("CDAB") : QStringLiteral("BA");
    if (byteSwap.contains(key))
        return wide ? QStringLiteral("BADC") : QStringLiteral("BA");
    return std::nullopt;
}

struct ParsedRegister {
    std::int32_t Address = 0; // 0-based, may be out of range
    Area Where = Area::Unknown;
};

// A register cell: nullopt with why when it is no register number.
std::optional<ParsedRegister> ParseRegister(QString text, bool oneBased, QString& why)
{
    text = text.trimmed();
    ParsedRegister result;
    // "HR 100", "IR100": the area before the number.
    const QString upper = text.toUpper();
    // The two letters set the area and are cut off; the conventional 4xxxx reading below then does
    // not apply, so "HR40001" is address 40001, not holding register 0.
    if (upper.startsWith(u"HR") || upper.startsWith(u"IR")) {
        result.Where = upper.startsWith(u"HR") ? Area::Holding : Area::Input;
        text = text.sliced(2).trimmed();
    }
    bool ok = false;
    std::int64_t number = 0;
    bool conventional = false;
    // "0x10" and "10h" both give 16; a lone "h" is not taken as hex and fails as decimal.
    if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
        number = text.sliced(2).toLongLong(&ok, 16);
    } else if (text.endsWith(u'h', Qt::CaseInsensitive) && text.size() > 1) {
        number = text.chopped(1).toLongLong(&ok, 16);
    } else {
        // Only plain digits are taken, so a sign or blank inside the number refuses it.
        ok = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
        if (ok)
            number = text.toLongLong(&ok, 10);
        // 4xxxx / 4xxxxx and 3xxxx / 3xxxxx: the area in the first digit, counted from 1.
        if (ok && result.Where == Area::Unknown && (text.size() == 5 || text.size() == 6)
            && (text[0] == u'3' || text[0] == u'4')) {
            conventional = true;
            result.Where = text[0] == u'4' ? Area::Holding : Area::Input;
            const std::int64_t base = text.size() == 5 ? 10000 : 100000;
            // Worked: "40001" gives holding 40001 - 40000 - 1 = 0, "300010" gives input 300010 -
            // 300000 - 1 = 9, and "40000" gives -1 and is refused as below 40001.
            number = number - (text[0].digitValue() * base) - 1;
            if (number < 0) {
                why = QStringLiteral("register %1 is no register: %2 numbers start at %3")
                          .arg(text, text.size() == 5 ? QStringLiteral("5-digit") : QStringLiteral("6-digit"),
                               QString::number(text[0].digitValue() * base + 1));
                return std::nullopt;
            }
        }
    }
    if (!ok || number < 0) {
        why = QStringLiteral("'%1' is no register number (4xxxx, 3xxxx, a number or 0x hex)").arg(text);
        return std::nullopt;
    }
    // Counting from 1 applies only to plain numbers: with it "100" gives address 99 and "0" is
    // refused, while 4xxxx and 3xxxx numbers are already converted.
    if (!conventional && oneBased) {
        if (number == 0) {
            why = QStringLiteral("register 0 in a list counted from 1");
            return std::nullopt;
        }
        --number;
    }
    // Checked after the shift, so with counting from 1 "65536" gives 65535 and passes.
    if (number > 65535) {
        why = QStringLiteral("register %1 is past the last protocol address 65535").arg(text);
        return std::nullopt;
    }
    result.Address = static_cast<std::int32_t>(number);
    return result;
}

// Reads one map; header, columns, rows and refusals are kept in members and moved out by Finish,
// so one object serves one Run.
class MapReader {
public:
    MapReader(const QString& fileName, const RegisterMapOptions& options) : fileName_(fileName), options_(options) {}

    RegisterMapRead Run(const QByteArray& bytes)
    {
        // Text that is not valid UTF-8 is decoded again as Latin-1, so any byte sequence gives
        // text.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder(bytes);
        if (decoder.hasError())
            text = QString::fromLatin1(bytes); // every byte is a Latin-1 character
        QStringView view(text);
        if (view.startsWith(QChar::ByteOrderMark))
            view = view.sliced(1);
        // The header: each line looked at with the separator it uses itself, as title lines
        // before it may use another or none.
        qsizetype start = 0;
        int firstLine = 1;
        int looked = 0;
        bool headerFound = false;
        // Up to kHeaderSearchLines non-empty lines are tried, each with its own separator;
        // firstLine counts every physical line, blank ones too, so it ends as the header's line in
        // the file.
        while (!headerFound && looked < kHeaderSearchLines && start < view.size()) {
            qsizetype end = start;
            while (end < view.size() && view[end] != u'\r' && view[end] != u'\n')
                ++end;
            const QStringView lineText = view.sliced(start, end - start);
            if (!lineText.trimmed().isEmpty()) {
                ++looked;
                separator_ = DetectSeparator(lineText);
                DelimitedReader lineReader(lineText, separator_);
                QStringList headerCells;
                int unused = 0;
                // A line is a header only when it parses as one record without a quoting error and
                // ReadHeader finds its register column; each tried line also competes as the
                // candidate shown when none is found.
                headerFound = lineReader.Next(headerCells, unused) && !lineReader.Error() && ReadHeader(headerCells);
                KeepCandidate(headerCells);
            }
            if (headerFound)
                break;
            // Steps over "\r", "\n" or "\r\n" as one line end.
            start = end;
            if (start < view.size() && view[start] == u'\r')
                ++start;
            if (start < view.size() && view[start] == u'\n')
                ++start;
            ++firstLine;
        }
        if (!headerFound) {
            Refuse(FindingRule::MapHeader, 0, HeaderProblem());
            return Finish();
        }
        // Added to the reader's line numbers below so that refusals name lines of the file.
        lineOffset_ = firstLine - 1;
        // Reading restarts at the header with the header's separator, which then holds for the
        // rest of the file.
        DelimitedReader reader(view.sliced(start), separator_);
        QStringList cells;
        int line = 0;
        reader.Next(cells, line); // the header again
        while (reader.Next(cells, line)) {
            line += lineOffset_;
            // A quoting error ends reading; NotWellFormed keeps only that one refusal.
            if (reader.Error())
                return NotWellFormed(*reader.Error());
            if (!TakeLine(cells, line))
                break;
        }
        return Finish();
    }

    // A sheet's rows as lines: the header among its first non-empty rows, the rows below it.
    RegisterMapRead Run(XlsxWorkbook& workbook)
    {
        int looked = 0;
        bool headerFound = false;
        // Blank rows are skipped without counting; returning false ends reading, after
        // kHeaderSearchLines rows without a header or when TakeLine stops. Workbook line numbers
        // are used as they are, and separator_ stays "," so decimal commas are not replaced.
        sheet_ = workbook.ReadSheet(options_.Sheet, [&](const QStringList& cells, int line) {
            if (headerFound)
                return TakeLine(cells, line);
            if (std::all_of(cells.begin(), cells.end(), [](const QString& cell) { return cell.trimmed().isEmpty(); }))
                return true;
            headerFound = ReadHeader(cells);
            KeepCandidate(cells);
            return headerFound || ++looked < kHeaderSearchLines;
        });
        if (!headerFound)
            Refuse(FindingRule::MapHeader, 0, HeaderProblem());
        return Finish();
    }

private:
    // One line below the header; false when reading is to stop there.
    bool TakeLine(const QStringList& cells, int line)
    {
        // Only a name, or nothing, means a heading or blank line; any other filled field refuses
        // the line for its missing register. Reading goes on in both cases.
        if (Cell(cells, MapField::Register).isEmpty()) {
            // A section heading ("Phase values") or a blank line; a line with more is a row
            // whose register is missing.
            bool more = false;
            for (int f = 0; f < MapFieldCount; ++f) {
                if (f != int(MapField::Name) && f != int(MapField::Register) && !Cell(cells, MapField(f)).isEmpty())
                    more = true;
            }
            if (more)
                Refuse(FindingRule::MapRegister, line, QStringLiteral("the line has no register number"));
            return true;
        }
        // rowsRead_ counts every line with a register, refused or not, so the first line past
        // SdoGridRowCount of them is refused and reading stops there.
        if (++rowsRead_ > SdoGridRowCount) {
            Refuse(FindingRule::MapRowLimit, line,
                   QStringLiteral("the map holds more than %1 registers, the most the SDO table takes; "
                                  "this line and the rest of the file were not read")
                       .arg(SdoGridRowCount));
            return false;
        }
        ReadRow(cells, line);
        return true;
    }

    // A field without a column, or a short line without that cell, reads as empty text.
    QString Cell(const QStringList& cells, MapField field) const
    {
        const int at = column_[int(field)];
        return at >= 0 ? cells.value(at).trimmed() : QString();
    }

    // Takes the line as header when it names a register column (or every
    // column --column names); the first column of each field wins.
    bool ReadHeader(const QStringList& cells)
    {
        // Called once per candidate line, so the columns of a rejected line are cleared first.
        column_.fill(-1);
        QList<QString> keys;
        for (const QString& cell : cells)
            keys << HeaderKey(cell);
        // Columns named explicitly first, so that no usual name takes one of them for another field.
        for (auto it = options_.Columns.constBegin(); it != options_.Columns.constEnd(); ++it) {
            // A named column missing from the line rejects it as header.
            column_[int(it.key())] = int(keys.indexOf(HeaderKey(it.value())));
            if (column_[int(it.key())] < 0)
                return false;
        }
        for (int f = 0; f < MapFieldCount; ++f) {
            if (options_.OnlyNamedColumns || options_.Columns.contains(MapField(f)))
                continue;
            for (const QString& name : UsualNames()[f]) {
                const qsizetype at = keys.indexOf(name);
                // A usual name is taken only for a column no field holds yet; e.g. in "Address,
                // Description, Type" register takes column 0, name 1 and type 2.
                if (at >= 0 && !column_.contains(int(at))) {
                    column_[f] = int(at);
                    break;
                }
            }
        }
        if (column_[int(MapField::Register)] < 0)
            return false;
        // header_ is set only on acceptance, which Finish uses to tell a found header from none.
        header_ = cells;
        return true;
    }

    // Of the lines looked at for the header, the one of the most filled cells (the first of
    // them): what the user most likely sees as the header when none is recognised.
    void KeepCandidate(const QStringList& cells)
    {
        const auto filled = [](const QStringList& list) {
            return std::count_if(list.begin(), list.end(),
                                 [](const QString& cell) { return !cell.trimmed().isEmpty(); });
        };
        if (filled(cells) > filled(candidate_))
            candidate_ = cells;
    }

    QString HeaderProblem() const
    {
        if (!options_.Columns.isEmpty()) {
            QStringList named;
            for (auto it = options_.Columns.constBegin(); it != options_.Columns.constEnd(); ++it)
                named << QStringLiteral("%1=\"%2\"").arg(MapFieldName(it.key()), it.value());
            return QStringLiteral("no header line in the first %1 lines has the columns %2 and a register column")
                .arg(kHeaderSearchLines)
                .arg(named.join(QStringLiteral(", ")));
        }
        return QStringLiteral("no header line in the first %1 lines names a register column (Register, Address or "
                              "Reg); name it with --column register=HEADER")
            .arg(kHeaderSearchLines);
    }

    void ReadRow(const QStringList& cells, int line)
    {
        // Every check below runs even after a refusal, so one line reports all its faults; the row
        // is taken only when refused_ has not grown.
        const qsizetype refusedBefore = refused_.size();
        QString why;
        const std::optional<ParsedRegister> parsed =
            ParseRegister(Cell(cells, MapField::Register), options_.OneBased, why);
        if (!parsed)
            Refuse(FindingRule::MapRegister, line, why);

        // The area: the number's, the area column's or the access column's HR/IR.
        Area area = parsed ? parsed->Where : Area::Unknown;
        // takeArea returns false only for an unknown spelling, which quiet leaves unreported; an
        // empty cell changes nothing. A stated area differing from the number's is refused:
        // "30001" with area "HR" is reported as an input register the line calls HR.
        const auto takeArea = [&](const QString& text, bool quiet) {
            const std::optional<Area> stated = AreaFromText(text);
            if (!stated) {
                if (!quiet)
                    Refuse(FindingRule::MapRegister, line,
                           QStringLiteral("area '%1' is not known; use HR/holding or IR/input").arg(text));
                return false;
            }
            if (*stated == Area::Unknown)
                return true;
            if (area != Area::Unknown && area != *stated && parsed) {
                Refuse(FindingRule::MapRegister, line,
                       QStringLiteral("register %1 is a %2 register, but the line says %3")
                           .arg(Cell(cells, MapField::Register),
                                area == Area::Holding ? QStringLiteral("holding") : QStringLiteral("input"), text));
                return true;
            }
            area = *stated;
            return true;
        };
        takeArea(Cell(cells, MapField::Area), false);
        const QString accessText = Cell(cells, MapField::Access);
        std::optional<AccessKind> access = AccessFromText(accessText);
        // An access cell holding an area word such as "HR" or "input" sets the area and leaves
        // access unknown; only text that is neither is refused.
        if (!access && takeArea(accessText, true))
            access = AccessKind::Unknown;
        if (!access) {
            Refuse(FindingRule::MapAccess, line,
                   QStringLiteral("access '%1' is not known; use R, RO or read for read only, RW, R/W or W for "
                                  "writable")
                       .arg(accessText));
        }
        // No area from number, area column or access column means holding.
        if (area == Area::Unknown)
            area = Area::Holding;
        std::uint8_t code = AccessReadHolding;
        // Unknown access counts as read; a writable input register is refused, a writable holding
        // one gets the read-write code.
        if (area == Area::Input) {
            code = AccessReadInput;
            if (access == AccessKind::ReadWrite)
                Refuse(FindingRule::MapAccess, line,
                       QStringLiteral("register %1 is an input register, which cannot be written (access '%2')")
                           .arg(Cell(cells, MapField::Register), accessText));
        } else if (access == AccessKind::ReadWrite) {
            code = AccessReadWriteHolding;
        }

        const QString typeText = Cell(cells, MapField::Type);
        const std::optional<QString> type = TypeFromText(typeText);
        if (!type)
            Refuse(FindingRule::MapType, line,
                   QStringLiteral("type '%1' is not known; use U16, S16, U32, S32, F32 or the like").arg(typeText));
        // A type ValueTypeFromText does not take counts as UInt16, so only a known wide type takes
        // two registers.
        const bool wide = type && IsWideType(ValueTypeFromText(*type).value_or(ValueType::UInt16));

        // The Words column overrides the type's count: float32 with "4" gives 4 registers, with
        // "3" is refused as odd, and "0" or "300" is refused.
        int quantity = wide ? 2 : 1;
        const QString wordsText = Cell(cells, MapField::Words);
        if (!wordsText.isEmpty()) {
            bool ok = false;
            const int words = wordsText.toInt(&ok);
            if (!ok || words < 1 || words > 255)
                Refuse(FindingRule::MapWords, line,
                       QStringLiteral("register count '%1' is not a number of 1 to 255").arg(wordsText));
            else if (wide && words % 2 != 0)
                Refuse(FindingRule::MapWords, line,
                       QStringLiteral("type %1 takes 2 registers a value, not %2").arg(typeText, wordsText));
            else
                quantity = words;
        }
        // E.g. address 65535 with 2 registers ends at 65536 and is refused.
        if (parsed && parsed->Address + quantity - 1 > 65535)
            Refuse(FindingRule::MapRegister, line,
                   QStringLiteral("the %1 registers from address %2 go past 65535").arg(quantity).arg(parsed->Address));

        ValueFormatTexts format;
        format.Type = type.value_or(QString());
        if (format.Type == u"uint16")
            format.Type.clear(); // the default: no entry needed
        const QString orderText = Cell(cells, MapField::Order);
        const std::optional<QString> order = OrderFromText(orderText, wide);
        if (!order)
            Refuse(FindingRule::MapFormat, line, QStringLiteral("byte order '%1' is not known").arg(orderText));
        else
            format.Order = *order;
        // "uint16" was cleared as the default but comes back when an order is stated: type "U16"
        // with order "swap" gives uint16 with order BA.
        if (!format.Order.isEmpty() && format.Type.isEmpty() && type)
            format.Type = QStringLiteral("uint16"); // an order needs its type said
        // A decimal comma goes with a semicolon separator.
        const auto number = [&](MapField field) {
            QString text = Cell(cells, field);
            if (separator_ == u';')
                text.replace(u',', u'.');
            return text;
        };
        format.Scale = number(MapField::Scale);
        format.Offset = number(MapField::Offset);
        format.Unit = Cell(cells, MapField::Unit);
        // Checked only when type and order are both known, as either unknown is refused already:
        // first by ResolveValueFormat's faults, then by encoding it as the only SDO format entry,
        // whose Error becomes a refusal.
        if (type && order) {
            for (const ValueFormatFault& fault : ResolveValueFormat(format).Faults)
                Refuse(FindingRule::MapFormat, line, fault.Message);
            try {
                ValueFormats one;
                one.SetSdo(0, format);
                ValueFormatsBytes(one);
            } catch (const Error& error) {
                Refuse(FindingRule::MapFormat, line, error.message());
            }
        }
        const QString name = Cell(cells, MapField::Name);
        // The name is checked by encoding a one-record var.xml with it; an Error there refuses the
        // line.
        try {
            SdoVariablesBytes({SdoRecord{0, 0, 0, 0, 0, 0, 0, 0, name}});
        } catch (const Error& error) {
            Refuse(FindingRule::MapName, line, error.message());
        }
        if (refused_.size() != refusedBefore)
            return;

        // Input addresses are moved past 0xFFFF, so holding 5 and input 5 get different keys; only
        // a second line with the same area and address is refused, pointing at the first.
        const std::uint32_t key = (area == Area::Input ? 0x10000u : 0u) | std::uint32_t(parsed->Address);
        const auto earlier = firstLine_.constFind(key);
        if (earlier != firstLine_.constEnd()) {
            Refuse(FindingRule::MapDuplicate, line,
                   QStringLiteral("%1 register %2 is given by line %3 already")
                       .arg(area == Area::Input ? QStringLiteral("input") : QStringLiteral("holding"))
                       .arg(parsed->Address)
                       .arg(*earlier));
            return;
        }
        firstLine_.insert(key, line);
        rows_ << RegisterMapRow{line, std::uint16_t(parsed->Address), std::uint8_t(quantity), code, name, format};
    }

    RegisterMapRead NotWellFormed(const Finding& error)
    {
        // Earlier refusals and their count are dropped so the quoting error is the only one
        // reported, at its file line; rows taken before it are still returned.
        refused_.clear();
        refusedCount_ = 0;
        Refuse(FindingRule::MapQuote, error.Place.Row + lineOffset_,
               QStringLiteral("the file is not well-formed: %1").arg(error.Message));
        return Finish();
    }

    // Refusals come in line order (the row limit's last): past the listed ones only the count
    // grows, so a file of bad lines takes no more memory than a good one.
    void Refuse(FindingRule rule, int line, const QString& message)
    {
        ++refusedCount_;
        if (refused_.size() < RegisterMapMaxListedRefusals)
            refused_ << Finding(Severity::Error, rule, FindingPlace::In(fileName_).AtRow(line), message);
    }

    RegisterMapRead Finish()
    {
        RegisterMapRead result;
        // Stable, so a line's refusals keep their order, and the header refusal at row 0 comes
        // first. Header and Columns are filled only when a header was accepted, otherwise
        // HeaderCandidate.
        std::stable_sort(refused_.begin(), refused_.end(),
                         [](const Finding& a, const Finding& b) { return a.Place.Row < b.Place.Row; });
        result.RefusedCount = refusedCount_;
        result.Refused = std::move(refused_);
        result.Rows = std::move(rows_);
        if (!header_.isEmpty()) {
            result.Header = header_;
            result.Columns = column_;
        } else {
            result.HeaderCandidate = candidate_;
        }
        result.Sheet = sheet_;
        return result;
    }

    QString fileName_;
    RegisterMapOptions options_;
    // The header line's separator; it stays "," for a workbook.
    QChar separator_ = u',';
    // Per MapField, the column index in the line; -1 when the field has no column.
    QList<int> column_ = QList<int>(MapFieldCount, -1);
    int lineOffset_ = 0;                  // the file lines before the header
    int rowsRead_ = 0;                    // lines below the header with a register
    QStringList header_;                  // the header line's cells, once found
    QStringList candidate_;               // the likeliest header while none is found
    QString sheet_;                       // the sheet read, of an .xlsx map
    QHash<std::uint32_t, int> firstLine_; // area and address -> the line that gives it
    QList<RegisterMapRow> rows_;
    Findings refused_;
    qsizetype refusedCount_ = 0;
};

} // namespace

QString MapFieldName(MapField field)
{
    return QString::fromLatin1(kFieldNames[std::size_t(field)]);
}

std::optional<MapField> MapFieldFromName(QStringView name)
{
    for (int f = 0; f < MapFieldCount; ++f) {
        // Case does not matter: "Register" and "REGISTER" both give MapField::Register.
        if (name.compare(QLatin1String(kFieldNames[std::size_t(f)]), Qt::CaseInsensitive) == 0)
            return MapField(f);
    }
    return std::nullopt;
}

RegisterMapRead ReadRegisterMap(const QByteArray& bytes, const QString& fileName, const RegisterMapOptions& options)
{
    return MapReader(fileName, options).Run(bytes);
}

bool IsXlsxRegisterMap(const QByteArray& bytes, const QString& fileName)
{
    // The zip signature or the .xlsx extension chooses the workbook path; either alone is enough.
    return LooksLikeZip(bytes) || fileName.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
}

RegisterMapRead ReadRegisterMapFile(const QByteArray& bytes, const QString& fileName, const RegisterMapOptions& options)
{
    if (!IsXlsxRegisterMap(bytes, fileName))
        return ReadRegisterMap(bytes, fileName, options);
    XlsxWorkbook workbook(bytes, fileName);
    RegisterMapRead read = MapReader(fileName, options).Run(workbook);
    read.Sheets = workbook.SheetNames();
    return read;
}

RegisterMapSdo RegisterMapToSdo(const QList<RegisterMapRow>& map, const QList<SdoGridRow>& table,
                                const ValueFormats& formats, const QString& device, int firstIndex, bool append,
                                const QString& mapFileName)
{
    RegisterMapSdo result;
    const auto fail = [&](FindingRule rule, const FindingPlace& place, const QString& message) {
        result.Failures << Finding(Severity::Error, rule, place, message);
    };
    const FindingPlace mapPlace = FindingPlace::In(mapFileName);

    // The device address and the first index pass the dialog's cell checks once, not on every row.
    {
        // A probe row with the first index, the device and fixed values for the other cells goes
        // through the row checks once; its faults are placed in the map file at the failing column
        // and end the import.
        const SdoGridRow probe{HexText(std::uint32_t(firstIndex)), device,   QStringLiteral("0"), QStringLiteral("1"),
                               AccessCodeTexts[AccessReadHolding], QString()};
        for (Finding failure : CollectSdoRows({probe}).Failures) {
            failure.Place = mapPlace.AtColumn(failure.Place.Field);
            result.Failures << failure;
        }
        if (!result.Failures.isEmpty())
            return result;
    }

    // Appending starts from the table's rows, replacing from none; a total over SdoGridRowCount
    // imports nothing.
    QList<SdoGridRow> grid = append ? table : QList<SdoGridRow>{};
    const qsizetype before = grid.size();
    if (before + map.size() > SdoGridRowCount) {
        fail(FindingRule::SdoRowLimit, mapPlace,
             QStringLiteral("the map's %1 registers and the table's %2 rows make %3, more than the %4 rows the SDO "
                            "table takes; nothing was imported")
                 .arg(map.size())
                 .arg(before)
                 .arg(before + map.size())
                 .arg(SdoGridRowCount));
        return result;
    }
    // Indexes already in the table are taken; a row whose index is not an integer takes none.
    QSet<std::int32_t> used;
    for (const SdoGridRow& row : grid) {
        if (const auto index = ParseIntegerText(row.Index))
            used.insert(*index);
    }
    std::int32_t next = firstIndex;
    for (const RegisterMapRow& row : map) {
        // Each row takes the next free index from firstIndex: with the table at 0x2000 and 0x2001
        // and firstIndex 0x2000, the map's rows get 0x2002, 0x2003 and on; past SdoLastIndex the
        // import ends.
        while (used.contains(next))
            ++next;
        if (next > SdoLastIndex) {
            fail(FindingRule::MapIndexes, mapPlace.AtRow(row.Line),
                 QStringLiteral("no free CANopen index from %1 to %2 is left for this line; give a lower "
                                "--first-index")
                     .arg(HexText(std::uint32_t(firstIndex)), HexText(SdoLastIndex)));
            return result;
        }
        used.insert(next);
        result.Indexes << std::uint16_t(next);
        grid << SdoGridRow{HexText(std::uint32_t(next)),     device,
                           QString::number(row.AddressWord), QString::number(row.Quantity),
                           AccessCodeTexts[row.Access],      row.Name};
        ++next;
    }

    // The whole table as OK checks it: the table's own rows by their var.xml row, the map's by their line.
    SdoCheckResult checked = CheckSdoGrid(grid);
    for (Finding failure : checked.Failures) {
        const int row = failure.Place.Row;
        // Grid rows count from 1, so row before + 1 is map[0]: with 3 table rows a fault at row 5
        // belongs to map[1] and is reported at its map line; faults in table rows keep their own
        // row.
        if (row > before && row - before <= map.size())
            failure.Place = mapPlace.AtRow(map[row - before - 1].Line).AtColumn(failure.Place.Field);
        result.Failures << failure;
    }
    if (!result.Failures.isEmpty())
        return result;
    // The encoded var.xml must stay within XmlDocument::kMaxBytes; an Error while encoding is
    // reported as a name fault.
    try {
        const qsizetype size = SdoVariablesBytes(checked.SdoRows).size();
        if (size > XmlDocument::kMaxBytes) {
            fail(FindingRule::MapTooLarge, mapPlace,
                 QStringLiteral("var.xml would take %1 bytes, more than the %2 MiB the tool reads back")
                     .arg(size)
                     .arg(XmlDocument::kMaxBytes / (1024 * 1024)));
            return result;
        }
    } catch (const Error& error) {
        fail(FindingRule::MapName, mapPlace, error.message());
        return result;
    }
    result.SdoRows = std::move(checked.SdoRows);
    result.GridRows = std::move(grid);
    result.Formats = formats;
    // Replacing drops the old SDO formats, appending keeps them. Indexes[i] belongs to map[i], as
    // one index was added per row.
    if (!append)
        result.Formats.Sdo.clear();
    // An entry left at an index a map row now takes would decode that row: the row's own replaces it.
    for (qsizetype i = 0; i < map.size(); ++i)
        result.Formats.SetSdo(result.Indexes[i], map[i].Format);
    return result;
}

} // namespace trellim
