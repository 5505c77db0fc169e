/*
 * Reads, writes and checks decoding.xml, which maps SDO indexes and PDO words to the format cells
 * their registers are decoded with. ValueFormatsFromBytes parses the XML and passes each child
 * element of the root to EntryReader. EntryReader checks the entry's key, keeps the first entry of
 * each key with its cells unresolved, and turns anything it drops into a warning that clears
 * Whole. ValueFormatsBytes writes the entries back in map order with Type and Order made
 * canonical. CurrentValueFormatKeys and DropGoneEntries remove entries whose row or word no longer
 * exists, and CheckValueFormats resolves each remaining entry against the project's rows and PDO
 * mapping to produce findings.
 */
#include "valueformats.h"

#include "documentnames.h"
#include "error.h"
#include "fileaccess.h"
#include "integertext.h"
#include "pdotable.h"
#include "savefile.h"
#include "sdovariables.h"
#include "xmldocument.h"

#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace trellim {

namespace {

const QString IndexAttribute = QStringLiteral("Index");
const QString PdoAttribute = QStringLiteral("Pdo");
const QString WordAttribute = QStringLiteral("Word");
// Positions must match the field order of ValueFormatTexts, because CellsOf and AppendCells both
// pair cells with these names by index.
const std::array<QString, 5> CellAttributes = {QStringLiteral("Type"), QStringLiteral("Order"), QStringLiteral("Scale"),
                                               QStringLiteral("Offset"), QStringLiteral("Unit")};

FindingPlace DocumentPlace()
{
    return FindingPlace::In(ValueFormatsFileName);
}

// A missing attribute becomes an empty cell, so an absent cell and an empty one read the same;
// texts are kept untrimmed for ResolveValueFormat to judge later.
ValueFormatTexts CellsOf(const QDomElement& element)
{
    std::array<QString, 5> cells;
    for (std::size_t i = 0; i < CellAttributes.size(); ++i)
        cells[i] = XmlDocument::Attribute(element, CellAttributes[i]).value_or(QString());
    return {cells[0], cells[1], cells[2], cells[3], cells[4]};
}

// The PDO named as pdo.xml's word elements start ("TP1", "RP3"), any letter case.
const PdoDescription* PdoNamed(const QString& name)
{
    // Searches PdoTable in order and compares the trimmed name case-insensitively, so " tp1 "
    // finds the same PDO as "TP1".
    for (const PdoDescription& pdo : PdoTable) {
        if (name.trimmed().compare(QLatin1String(pdo.WordPrefix), Qt::CaseInsensitive) == 0)
            return &pdo;
    }
    return nullptr;
}

QString PdoWordText(const PdoWordKey& key)
{
    return PdoWordName(key.Direction, key.Pdo, key.Word);
}

// Fills a ValueFormatsRead one element at a time, in document order; line_ is set at the start of
// each Read so every warning LeaveOut records carries that element's line.
class EntryReader {
public:
    explicit EntryReader(ValueFormatsRead& read) : read_(read) {}

    void Read(const QDomElement& element)
    {
        // A line number that is not positive becomes 0.
        line_ = element.lineNumber() > 0 ? static_cast<int>(element.lineNumber()) : 0;
        const QString name = element.tagName();
        if (name == QLatin1String(ValueFormatsSdoElement))
            ReadSdo(element);
        else if (name == QLatin1String(ValueFormatsPdoWordElement))
            ReadPdoWord(element);
        else
            LeaveOut(FindingRule::ValuesBadEntry, {},
                     QStringLiteral("The element %1 is not an entry (%2 or %3); it is left out at the next save.")
                         .arg(name, QLatin1String(ValueFormatsSdoElement), QLatin1String(ValueFormatsPdoWordElement)));
    }

private:
    void ReadSdo(const QDomElement& element)
    {
        const auto text = XmlDocument::Attribute(element, IndexAttribute);
        if (!text) {
            LeaveOut(FindingRule::XmlAttributeMissing, IndexAttribute,
                     QStringLiteral("The Sdo entry has no attribute Index; it is left out at the next save."));
            return;
        }
        // Trimming lets blanks around the number pass, while the messages below quote the
        // untrimmed text as the file holds it.
        const auto index = ParseIntegerText(text->trimmed());
        if (!index || *index < 0 || *index > 0xFFFF) {
            LeaveOut(
                FindingRule::ValuesBadEntry, IndexAttribute,
                QStringLiteral("The Sdo entry's Index '%1' is not a CANopen index; it is left out at the next save.")
                    .arg(*text));
            return;
        }
        const auto key = static_cast<std::uint16_t>(*index);
        // Elements arrive in document order, so the earlier of two entries with the same index is
        // the one kept.
        if (read_.Formats.Sdo.contains(key)) {
            LeaveOut(FindingRule::ValuesDuplicateEntry, IndexAttribute,
                     QStringLiteral("A second entry for index %1; the first is kept, this one is left out at the next "
                                    "save.")
                         .arg(HexText(key)));
            return;
        }
        read_.Formats.Sdo.insert(key, CellsOf(element));
    }

    void ReadPdoWord(const QDomElement& element)
    {
        const auto pdoText = XmlDocument::Attribute(element, PdoAttribute);
        const auto wordText = XmlDocument::Attribute(element, WordAttribute);
        if (!pdoText || !wordText) {
            // When both attributes are missing, only Pdo is reported.
            const QString& missing = !pdoText ? PdoAttribute : WordAttribute;
            LeaveOut(
                FindingRule::XmlAttributeMissing, missing,
                QStringLiteral("The PdoWord entry has no attribute %1; it is left out at the next save.").arg(missing));
            return;
        }
        const PdoDescription* pdo = PdoNamed(*pdoText);
        if (!pdo) {
            LeaveOut(FindingRule::ValuesBadEntry, PdoAttribute,
                     QStringLiteral("The PdoWord entry's Pdo '%1' names no PDO (TP1 to TP4, RP1 to RP4); it is left "
                                    "out at the next save.")
                         .arg(*pdoText));
            return;
        }
        const auto word = ParseIntegerText(wordText->trimmed());
        if (!word || *word < 1 || *word > PdoWordCount) {
            LeaveOut(FindingRule::ValuesBadEntry, WordAttribute,
                     QStringLiteral("The PdoWord entry's Word '%1' is not a word 1 to %2; it is left out at the next "
                                    "save.")
                         .arg(*wordText)
                         .arg(PdoWordCount));
            return;
        }
        // The key takes its direction and number from the table entry rather than from the text,
        // so "tp1" and "TP1" give equal keys and count as duplicates.
        const PdoWordKey key{pdo->Direction, pdo->Number, *word};
        if (read_.Formats.PdoWords.contains(key)) {
            LeaveOut(FindingRule::ValuesDuplicateEntry, {},
                     QStringLiteral("A second entry for %1; the first is kept, this one is left out at the next save.")
                         .arg(PdoWordText(key)));
            return;
        }
        read_.Formats.PdoWords.insert(key, CellsOf(element));
    }

    // Every dropped entry is a warning and also clears Whole, which tells the caller that saving
    // Formats would lose part of the file.
    void LeaveOut(FindingRule rule, const QString& attribute, const QString& message)
    {
        read_.Problems.append(
            Finding(Severity::Warning, rule, DocumentPlace().AtLine(line_).AtAttribute(attribute), message));
        read_.Whole = false;
    }

    ValueFormatsRead& read_;
    int line_ = 0;
};

void AppendCells(QString& out, const ValueFormatTexts& texts)
{
    // Type and Order are written in their canonical names where they are known; unknown texts and
    // the other cells are written as held, so the file can be read back unchanged.
    const ValueFormatTexts canonical = CanonicalValueFormatTexts(texts);
    const std::array<const QString*, 5> cells = {&canonical.Type, &canonical.Order, &canonical.Scale, &canonical.Offset,
                                                 &canonical.Unit};
    for (std::size_t i = 0; i < cells.size(); ++i)
        XmlDocument::AppendAttribute(out, CellAttributes[i], *cells[i]);
}

// The first row of each index, 1-based, and its Quantity (nullopt when its
// text is none).
struct SdoRowOf {
    int Row = 0;
    std::optional<std::int32_t> Quantity;
};

// Rows whose index text does not parse, or falls outside 0 to 0xFFFF, are skipped. For a repeated
// index only its first row counts: an index at positions 0 and 3 maps to Row 1. Quantity is
// nullopt when its text does not parse.
QMap<std::uint16_t, SdoRowOf> FirstRowsByIndex(const QList<SdoGridRow>& rows)
{
    QMap<std::uint16_t, SdoRowOf> first;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto index = ParseIntegerText(rows[i].Index);
        if (!index || *index < 0 || *index > 0xFFFF)
            continue;
        const auto key = static_cast<std::uint16_t>(*index);
        if (!first.contains(key))
            first.insert(key, {static_cast<int>(i + 1), ParseIntegerText(rows[i].Quantity)});
    }
    return first;
}

bool WordMapped(const PdoWordCells& cells)
{
    // A word counts as mapped when any one of the three cells has text.
    return !cells.AddDev.isEmpty() || !cells.AddData.isEmpty() || !cells.Mnemonic.isEmpty();
}

// The findings of one entry at place (a row or a word), which has registers
// registers (nullopt when not known).
void CheckEntry(Findings& findings, const ValueFormatTexts& texts, const FindingPlace& place,
                std::optional<std::int32_t> registers)
{
    // Each fault ResolveValueFormat reports becomes an error in the column titled after the
    // fault's field.
    const ValueFormatResolution resolution = ResolveValueFormat(texts);
    for (const ValueFormatFault& fault : resolution.Faults) {
        const FindingRule rule = ValueFormatFaultRule(fault);
        findings.append(
            Finding(Severity::Error, rule, place.AtColumn(ValueFormatFieldTitle(fault.Field)), fault.Message));
    }
    // A type that is known still says something about the registers when another cell is wrong.
    const auto type = ValueTypeFromText(texts.Type);
    if (!type)
        return;
    const QString typeColumn = ValueFormatFieldTitle(ValueFormatField::Type);
    // This is checked only when the whole format resolved. The column is Scale when Scale is not
    // 1, otherwise Offset: Scale "1" with Offset "5" is reported at Offset.
    if (resolution.Format && (*type == ValueType::Hex || *type == ValueType::Bits)) {
        const ValueFormat& format = *resolution.Format;
        if (format.Scale != 1 || format.Offset != 0) {
            const ValueFormatField field = format.Scale != 1 ? ValueFormatField::Scale : ValueFormatField::Offset;
            findings.append(Finding(Severity::Warning, FindingRule::ValuesBadScale,
                                    place.AtColumn(ValueFormatFieldTitle(field)),
                                    QStringLiteral("Scale and Offset do not apply to type %1, which shows the word "
                                                   "as it is.")
                                        .arg(ValueTypeName(*type))));
        }
    }
    // An unknown count (nullopt) or a count of 0 or less skips the register checks. A count of 1
    // warns about a single register, 3 warns about an odd count, and 2 or 4 pass.
    if (!IsWideType(*type) || !registers || *registers <= 0)
        return;
    if (*registers == 1)
        findings.append(Finding(Severity::Warning, FindingRule::ValuesWideTypeOneRegister, place.AtColumn(typeColumn),
                                QStringLiteral("Type %1 takes two registers, but this has one; its value is shown "
                                               "raw.")
                                    .arg(ValueTypeName(*type))));
    else if (*registers % 2 != 0)
        findings.append(Finding(Severity::Warning, FindingRule::ValuesWideTypeOddCount, place.AtColumn(typeColumn),
                                QStringLiteral("Type %1 takes two registers per value, but this has %2; the last "
                                               "register gives no value.")
                                    .arg(ValueTypeName(*type))
                                    .arg(*registers)));
}

} // namespace

size_t qHash(const PdoWordKey& key, size_t seed) noexcept
{
    // Folds the key into one integer: Transmit adds 0 and Receive adds 64. For example, Receive
    // PDO 2 word 3 hashes 64 + 16 + 3 = 83.
    return ::qHash((key.Direction == PdoDirection::Transmit ? 0 : 64) + key.Pdo * 8 + key.Word, seed);
}

const ValueFormatTexts* ValueFormats::ForSdo(std::uint16_t index) const
{
    // The returned pointer points into Sdo, so it is valid only while Sdo is unchanged.
    const auto found = Sdo.constFind(index);
    return found == Sdo.constEnd() ? nullptr : &*found;
}

const ValueFormatTexts* ValueFormats::ForPdoWord(const PdoWordKey& key) const
{
    const auto found = PdoWords.constFind(key);
    return found == PdoWords.constEnd() ? nullptr : &*found;
}

void ValueFormats::SetSdo(std::uint16_t index, const ValueFormatTexts& texts)
{
    // Removing all-empty entries keeps the map free of entries the writer would skip anyway, so a
    // stored entry always has at least one cell.
    if (texts.Empty())
        Sdo.remove(index);
    else
        Sdo.insert(index, texts);
}

void ValueFormats::SetPdoWord(const PdoWordKey& key, const ValueFormatTexts& texts)
{
    if (texts.Empty())
        PdoWords.remove(key);
    else
        PdoWords.insert(key, texts);
}

std::optional<ValueFormat> UsableSdoFormat(const ValueFormats& formats, std::uint16_t index)
{
    const ValueFormatTexts* texts = formats.ForSdo(index);
    // Resolves the texts again on every call. Any fault gives nullopt, the same as having no
    // entry.
    return texts ? ResolveValueFormat(*texts).Format : std::nullopt;
}

std::optional<ValueFormat> UsablePdoWordFormat(const ValueFormats& formats, const PdoWordKey& key)
{
    const ValueFormatTexts* texts = formats.ForPdoWord(key);
    return texts ? ResolveValueFormat(*texts).Format : std::nullopt;
}

ValueFormatsRead ValueFormatsFromBytes(const QByteArray& bytes)
{
    ValueFormatsRead read;
    XmlDocument document;
    // A document that does not load yields one failure finding and empty Formats, with Whole
    // cleared.
    try {
        document.LoadFromBytes(bytes);
    } catch (const Error& error) {
        read.Problems.append(ReadFailure(DocumentPlace(), error));
        read.Whole = false;
        return read;
    }
    const QDomElement root = document.FirstTopLevelElement(QLatin1String(ValueFormatsRootElement));
    if (root.isNull()) {
        read.Problems.append(Finding(Severity::Error, FindingRule::XmlElementMissing,
                                     DocumentPlace().AtElement(QLatin1String(ValueFormatsRootElement)),
                                     QStringLiteral("The element %1 is missing; no value is decoded.")
                                         .arg(QLatin1String(ValueFormatsRootElement))));
        read.Whole = false;
        return read;
    }
    EntryReader reader(read);
    // Only element children are handed to the reader; other node kinds under the root are passed
    // over without a finding.
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isElement())
            reader.Read(node.toElement());
    }
    return read;
}

ValueFormatsRead ReadValueFormats(const QString& path)
{
    // A missing file is a default result: no entries, no problems, and Whole still true.
    if (NothingAt(path))
        return {};
    QByteArray bytes;
    try {
        bytes = ReadRegularFile(path, ValueFormatsMaxBytes);
    } catch (const Error& error) {
        ValueFormatsRead read;
        read.Problems.append(ReadFailure(DocumentPlace(), error));
        read.Whole = false;
        return read;
    }
    return ValueFormatsFromBytes(bytes);
}

QByteArray ValueFormatsBytes(const ValueFormats& formats)
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<%1>\n")
                      .arg(QLatin1String(ValueFormatsRootElement));
    // QMap iterates in key order, so SDO entries come out by ascending index and PDO words in
    // PdoWordKey order, which makes the output the same for equal maps.
    for (auto entry = formats.Sdo.cbegin(); entry != formats.Sdo.cend(); ++entry) {
        if (entry.value().Empty())
            continue;
        out += QStringLiteral(" <") + QLatin1String(ValueFormatsSdoElement);
        XmlDocument::AppendAttribute(out, IndexAttribute, HexText(entry.key()));
        AppendCells(out, entry.value());
        out += QStringLiteral("/>\n");
    }
    for (auto entry = formats.PdoWords.cbegin(); entry != formats.PdoWords.cend(); ++entry) {
        const PdoWordKey& key = entry.key();
        // Keys outside 1..PdoCount or 1..PdoWordCount are not written, so PdoOf is only reached
        // with a PDO and word in range.
        if (entry.value().Empty() || key.Pdo < 1 || key.Pdo > PdoCount || key.Word < 1 || key.Word > PdoWordCount)
            continue;
        out += QStringLiteral(" <") + QLatin1String(ValueFormatsPdoWordElement);
        XmlDocument::AppendAttribute(out, PdoAttribute, QLatin1String(PdoOf(key.Direction, key.Pdo).WordPrefix));
        XmlDocument::AppendAttribute(out, WordAttribute, QString::number(key.Word));
        AppendCells(out, entry.value());
        out += QStringLiteral("/>\n");
    }
    out += QStringLiteral("</%1>\n").arg(QLatin1String(ValueFormatsRootElement));
    QByteArray bytes = out.toUtf8();
    // The limit is checked on the encoded UTF-8 bytes, the same measure the reader applies, and
    // the throw comes before anything is written.
    if (bytes.size() > ValueFormatsMaxBytes)
        throw Error(QStringLiteral("The decoding entries would take %1 bytes, more than the %2 MiB this tool reads "
                                   "back. Nothing was written.")
                        .arg(bytes.size())
                        .arg(ValueFormatsMaxBytes / (1024 * 1024)));
    return bytes;
}

void WriteValueFormats(const QString& path, const ValueFormats& formats)
{
    // The bytes are built completely before SaveFileWhole runs, so an Error from ValueFormatsBytes
    // leaves the file untouched.
    SaveFileWhole(path, ValueFormatsBytes(formats));
}

ValueFormatKeys CurrentValueFormatKeys(const QList<SdoGridRow>& sdoRows, const PdoSettings& pdo)
{
    ValueFormatKeys keys;
    for (const SdoGridRow& row : sdoRows) {
        // Uses the same parse and range rule as FirstRowsByIndex, so an index this keeps is one
        // CheckValueFormats finds a row for.
        const auto index = ParseIntegerText(row.Index);
        if (index && *index >= 0 && *index <= 0xFFFF)
            keys.SdoIndexes.insert(static_cast<std::uint16_t>(*index));
    }
    for (const PdoDirection direction : {PdoDirection::Transmit, PdoDirection::Receive}) {
        for (int p = 1; p <= PdoCount; ++p) {
            for (int w = 1; w <= PdoWordCount; ++w) {
                // Words is indexed from 0, hence w - 1 for word w.
                if (WordMapped(pdo.Pdo(direction, p).Words[static_cast<std::size_t>(w - 1)]))
                    keys.PdoWords.insert({direction, p, w});
            }
        }
    }
    return keys;
}

int DropGoneEntries(ValueFormats& formats, const ValueFormatKeys& keys)
{
    // The result is the drop in combined size: 5 SDO and 2 word entries before, and 4 and 1 after,
    // returns 2.
    const qsizetype before = formats.Sdo.size() + formats.PdoWords.size();
    formats.Sdo.removeIf([&keys](const auto& entry) { return !keys.SdoIndexes.contains(entry.key()); });
    formats.PdoWords.removeIf([&keys](const auto& entry) { return !keys.PdoWords.contains(entry.key()); });
    return static_cast<int>(before - formats.Sdo.size() - formats.PdoWords.size());
}

FindingRule ValueFormatFaultRule(const ValueFormatFault& fault)
{
    switch (fault.Field) {
    case ValueFormatField::Type:
        return FindingRule::ValuesUnknownType;
    case ValueFormatField::Order:
        return FindingRule::ValuesBadOrder;
    case ValueFormatField::Scale:
    case ValueFormatField::Offset:
        // Scale and Offset leave the switch and share values.bad-scale with any other field value.
        break;
    }
    return FindingRule::ValuesBadScale;
}

Findings CheckValueFormats(const ValueFormats& formats, const QList<SdoGridRow>& sdoRows, const PdoSettings& pdo)
{
    Findings findings;
    const QMap<std::uint16_t, SdoRowOf> firstRows = FirstRowsByIndex(sdoRows);

    // Entries in the order of their rows.
    struct RowEntry {
        int Row;
        std::uint16_t Index;
        std::optional<std::int32_t> Quantity;
    };
    QList<RowEntry> byRow;
    // Sdo iterates by index, not by row, so the entries are collected with their first row and
    // then sorted to report them in row order.
    for (auto entry = formats.Sdo.cbegin(); entry != formats.Sdo.cend(); ++entry) {
        if (const auto row = firstRows.constFind(entry.key()); row != firstRows.cend())
            byRow.append({row->Row, entry.key(), row->Quantity});
    }
    std::sort(byRow.begin(), byRow.end(), [](const RowEntry& a, const RowEntry& b) { return a.Row < b.Row; });
    for (const RowEntry& entry : byRow)
        CheckEntry(findings, *formats.ForSdo(entry.Index), FindingPlace::In(VariablesFileName).AtRow(entry.Row),
                   entry.Quantity);
    // Entries with no row are reported in a second pass, after all row findings, in index order.
    for (auto entry = formats.Sdo.cbegin(); entry != formats.Sdo.cend(); ++entry) {
        if (!firstRows.contains(entry.key()))
            findings.append(Finding(Severity::Warning, FindingRule::ValuesRowGone,
                                    DocumentPlace().AtAttribute(IndexAttribute),
                                    QStringLiteral("No SDO row has index %1; its entry is dropped at the next save.")
                                        .arg(HexText(entry.key()))));
    }

    for (auto entry = formats.PdoWords.cbegin(); entry != formats.PdoWords.cend(); ++entry) {
        const PdoWordKey& key = entry.key();
        const bool known = key.Pdo >= 1 && key.Pdo <= PdoCount && key.Word >= 1 && key.Word <= PdoWordCount;
        // A mapped word is checked as one register, so a 32-bit type on any PDO word always gets
        // the one-register warning.
        if (known && WordMapped(pdo.Pdo(key.Direction, key.Pdo).Words[static_cast<std::size_t>(key.Word - 1)]))
            CheckEntry(findings, entry.value(), FindingPlace::In(PdoFileName).AtPdo(key.Direction, key.Pdo, key.Word),
                       1);
        else
            findings.append(Finding(Severity::Warning, FindingRule::ValuesRowGone,
                                    known ? DocumentPlace().AtPdo(key.Direction, key.Pdo, key.Word) : DocumentPlace(),
                                    QStringLiteral("%1 is not mapped; its entry is dropped at the next save.")
                                        .arg(known ? PdoWordText(key) : QStringLiteral("The PDO word"))));
    }
    return findings;
}

} // namespace trellim
