/*
 * Builds the CANopen EDS text of the device. It writes fixed file, device and communication
 * sections, one object for each row of the SDO variables table, and the process-data words of
 * every PDO. LoadEdsVariables turns the table's row nodes into EdsVariables and throws on an
 * unreadable table, a non-element node or an index out of range. BuildEdsText then writes every
 * section, in a fixed order, into one EdsText buffer that CapacityFor sizes beforehand.
 * WriteEdsFile chains the two, saves the bytes whole, and then returns the findings of
 * EdsVariableWarnings, which never stop the file from being written.
 */
#include "edswriter.h"

#include "documents/documentnames.h"
#include "documents/error.h"
#include "documents/integertext.h"
#include "documents/pdotable.h"
#include "documents/savefile.h"
#include "documents/sdotable.h"
#include "memoryhint.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace trellim {

namespace {

using namespace std::string_view_literals;

// Neutral identity of the data sheet's author and the device's vendor.
constexpr std::string_view kAuthorAddress = "eds@trellim.invalid"sv;
constexpr std::string_view kVendorName = "Trellim Gateway Systems"sv;

// Each hex writer below indexes this table with one nibble (0 to 15), so every digit comes out
// upper-case.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The EDS is one large ASCII buffer written through a raw cursor: the
// largest file (some 360,000 sections) costs one allocation, no temporaries
// and no per-character bookkeeping.
class EdsText {
public:
    // The buffer is at least 1024 bytes, however small the estimate. Its bytes start uninitialised
    // because Take keeps only what lies before the cursor.
    explicit EdsText(qsizetype capacity)
        : bytes_(std::max<qsizetype>(capacity, 1024), Qt::Uninitialized),
          cursor_(bytes_.data()),
          end_(bytes_.data() + bytes_.size())
    {
        AdviseLargeBuffer(bytes_.data(), bytes_.size());
    }

    void Raw(std::string_view text)
    {
        // Every write calls Make first, because Make is the only place that checks for room before
        // end_.
        Make(qsizetype(text.size()));
        std::memcpy(cursor_, text.data(), text.size());
        cursor_ += text.size();
    }
    void Char(char c)
    {
        Make(1);
        *cursor_++ = c;
    }
    void EndLine() { Raw("\r\n"sv); }

    void Decimal(quint32 value)
    {
        // Digits come out lowest first into a stack array and are copied back in reverse. Ten
        // places hold the largest quint32, 4294967295. For 305 the array gets 5, 0, 3 and the
        // buffer gets "305". The do-while still writes one "0" for zero.
        char digits[10];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        Make(count);
        while (count > 0)
            *cursor_++ = digits[--count];
    }

    // Exactly `width` upper-case digits.
    void HexFixed(quint32 value, int width)
    {
        // Nibbles are taken from the top of the width downward. For value 0x2A and width 2 the
        // shifts are 4 and 0, giving "2A". Bits above the width are dropped.
        Make(width);
        for (int shift = (width - 1) * 4; shift >= 0; shift -= 4)
            *cursor_++ = kHexDigits[(value >> shift) & 0xF];
    }

    // Upper-case digits without leading zeros ("A", "1F").
    void HexShort(quint32 value)
    {
        // The loop starts at the top nibble and skips zero nibbles, but stops at shift 0 so that
        // zero still prints "0". For 0x1F it stops at shift 4 and writes the two digits "1F".
        int shift = 28;
        while (shift > 0 && ((value >> shift) & 0xF) == 0)
            shift -= 4;
        Make(shift / 4 + 1);
        for (; shift >= 0; shift -= 4)
            *cursor_++ = kHexDigits[(value >> shift) & 0xF];
    }

    void Section(std::string_view name)
    {
        Char('[');
        Raw(name);
        Raw("]\r\n"sv);
    }

    void Key(std::string_view key, std::string_view value)
    {
        Raw(key);
        Char('=');
        Raw(value);
        EndLine();
    }

    // "n=0xIIII", the line of an object list.
    void ListEntry(quint32 number, quint16 index)
    {
        Decimal(number);
        Raw("=0x"sv);
        HexFixed(index, 4);
        EndLine();
    }

    QByteArray Take()
    {
        // The array is cut to the bytes actually written and handed out by move. The cursor is
        // cleared, so Take is the last call on a text.
        bytes_.truncate(cursor_ - bytes_.data());
        cursor_ = end_ = nullptr;
        return std::move(bytes_);
    }

private:
    // Room for n more bytes; grows only when the size estimate was short.
    void Make(qsizetype n)
    {
        // The usual path is one pointer comparison. Growing at least doubles the array, or goes
        // further when n alone needs more, so a short estimate costs few reallocations.
        if (end_ - cursor_ >= n) [[likely]]
            return;
        const qsizetype used = cursor_ - bytes_.data();
        bytes_.resize(std::max(bytes_.size() * 2, used + n));
        // Resizing can move the data, so cursor_ and end_ are rebuilt from the offset already
        // used, and the new block goes to AdviseLargeBuffer again.
        cursor_ = bytes_.data() + used;
        end_ = bytes_.data() + bytes_.size();
        AdviseLargeBuffer(bytes_.data(), bytes_.size());
    }

    QByteArray bytes_;
    char* cursor_;
    char* end_;
};

// One single-value section of the fixed objects; an empty defaultValue
// leaves the DefaultValue line out.
void FixedValue(EdsText& text, std::string_view section, std::string_view name, std::string_view dataType,
                std::string_view access, std::string_view defaultValue, char pdoMapping = '0')
{
    // Process-data words are the only callers that pass pdoMapping '1'; every other section gets
    // 0. The trailing empty line closes the section, as it does after each section of the text.
    text.Section(section);
    text.Key("ParameterName"sv, name);
    text.Raw("ObjectType=0x07\r\n"sv);
    text.Key("DataType"sv, dataType);
    text.Key("AccessType"sv, access);
    if (!defaultValue.empty())
        text.Key("DefaultValue"sv, defaultValue);
    text.Raw("PDOMapping="sv);
    text.Char(pdoMapping);
    text.Raw("\r\n\r\n"sv);
}

void StructuredHead(EdsText& text, std::string_view section, int subNumber, std::string_view name)
{
    // SubNumber counts sub0 too. The identity object has subs 0 to 4 and says 5, and a variable
    // record of Quantity n says n + 1.
    text.Section(section);
    text.Raw("SubNumber="sv);
    text.Decimal(quint32(subNumber));
    text.EndLine();
    text.Key("ParameterName"sv, name);
    text.Raw("ObjectType=0x09\r\n\r\n"sv);
}

// Index as four upper-case hexadecimal digits, for names built at run time.
std::string Hex4(quint16 index)
{
    // The digits are filled from the last one backward, shifting index right by one nibble per
    // step, so 0x180 becomes "0180".
    std::string digits(4, '0');
    for (int i = 3; i >= 0; --i, index >>= 4)
        digits[size_t(i)] = kHexDigits[index & 0xF];
    return digits;
}

std::string Sub(quint16 index, int subIndex)
{
    // The sub-index is the single character '0' + subIndex, which gives names shaped like
    // "1280sub3". The variable words are named through HexShort in WriteVariableObjects instead.
    return Hex4(index) + "sub" + char('0' + subIndex);
}

// Upper-case hexadecimal digits without leading zeros: "180", "500".
std::string HexDigits(quint16 value)
{
    std::string digits = Hex4(value);
    // The erase stops one short of the whole string, so a zero value keeps one digit: "0000"
    // becomes "0", while "0180" becomes "180".
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    return digits;
}

// "Transmit PDO Communication Parameter 1"; the first receive PDO's objects
// carry no number.
std::string PdoObjectName(const PdoDescription& pdo, std::string_view kind)
{
    std::string name = pdo.Direction == PdoDirection::Transmit ? "Transmit" : "Receive";
    name += " PDO ";
    name += kind;
    name += " Parameter";
    // The first receive PDO's mapping object is "Receive PDO Mapping Parameter" and the second's
    // is "Receive PDO Mapping Parameter 2"; transmit names always end in their number.
    if (pdo.Direction == PdoDirection::Transmit || pdo.Number > 1)
        name += ' ' + std::to_string(pdo.Number);
    return name;
}

void WriteFileInfo(EdsText& text)
{
    text.Section("FileInfo"sv);
    // These header lines are literals, each ending in CR LF like every line of the EDS. Only
    // CreatedBy and ModifiedBy come from the constant.
    text.Raw("FileName=s1.eds\r\n"
             "FileVersion=1\r\n"
             "FileRevision=0\r\n"
             "EDSVersion=4.0\r\n"
             "Description=Example for CANopen Library.\r\n"
             "CreationTime=11:33AM\r\n"
             "CreationDate=10-16-2008\r\n"sv);
    text.Key("CreatedBy"sv, kAuthorAddress);
    text.Raw("ModificationTime=10:25AM\r\n"
             "ModificationDate=10-04-2010\r\n"sv);
    text.Key("ModifiedBy"sv, kAuthorAddress);
    text.EndLine();
}

void WriteDeviceInfo(EdsText& text)
{
    // The baud-rate flags and PDO counts are written as literals and are not taken from PdoTable.
    text.Section("DeviceInfo"sv);
    text.Key("VendorName"sv, kVendorName);
    text.Raw("VendorNumber=0x34\r\n"
             "ProductName=VIZadar Izurizo Vazorad \"s1\"\r\n"
             "ProductNumber=0x80015\r\n"
             "RevisionNumber=0x0\r\n"
             "OrderCode=0564/1\r\n"
             "BaudRate_10=1\r\n"
             "BaudRate_20=1\r\n"
             "BaudRate_50=1\r\n"
             "BaudRate_125=1\r\n"
             "BaudRate_250=1\r\n"
             "BaudRate_500=1\r\n"
             "BaudRate_800=0\r\n"
             "BaudRate_1000=1\r\n"
             "DynamicChannelsSupported=0\r\n"
             "GroupMessaging=0\r\n"
             "LSS_Supported=0\r\n"
             "Granularity=0\r\n"
             "SimpleBootUpSlave=1\r\n"
             "SimpleBootUpMaster=0\r\n"
             "NrOfRXPDO=4\r\n"
             "NrOfTXPDO=4\r\n"
             "\r\n"sv);
}

void WriteObjectLists(EdsText& text)
{
    // The Comments and DummyUsage sections are fixed: no comment lines, and Dummy0001 to Dummy0007
    // are each set to 0.
    text.Section("Comments"sv);
    text.Raw("Lines=0\r\n\r\n"sv);

    text.Section("DummyUsage"sv);
    for (int i = 1; i <= 7; ++i) {
        text.Raw("Dummy000"sv);
        text.Decimal(quint32(i));
        text.Raw("=0\r\n"sv);
    }
    text.EndLine();

    text.Section("MandatoryObjects"sv);
    text.Raw("SupportedObjects=3\r\n"
             "1=0x1000\r\n"
             "2=0x1001\r\n"
             "3=0x1018\r\n"
             "\r\n"sv);

    text.Section("OptionalObjects"sv);
    // This literal count has to equal the ListEntry lines written after it: the four fixed
    // indices, two objects for each PDO in each direction, and PdoWordCount words for each
    // PdoTable entry.
    text.Raw("SupportedObjects=52\r\n"sv);
    // number runs on through every loop below, so the entries are numbered from 1 with no gaps.
    quint32 number = 0;
    for (const quint16 index : std::initializer_list<quint16>{0x1005, 0x1008, 0x1017, 0x1280})
        text.ListEntry(++number, index);
    // The receive PDOs' communication and mapping objects, then the transmit
    // PDOs', then the words of every PDO.
    for (const PdoDirection direction : {PdoDirection::Receive, PdoDirection::Transmit}) {
        // Within each direction, the communication objects of all its PDOs come before their
        // mapping objects, with receive written before transmit.
        for (int pdo = 1; pdo <= PdoCount; ++pdo)
            text.ListEntry(++number, PdoOf(direction, pdo).CommunicationIndex);
        for (int pdo = 1; pdo <= PdoCount; ++pdo)
            text.ListEntry(++number, PdoOf(direction, pdo).MappingIndex);
    }
    // Then comes one entry per word, at FirstWordIndex plus the word's offset from 0, for each PDO
    // in PdoTable order.
    for (const PdoDescription& pdo : PdoTable) {
        for (int word = 0; word < PdoWordCount; ++word)
            text.ListEntry(++number, quint16(pdo.FirstWordIndex + word));
    }
    text.EndLine();
}

void WriteManufacturerList(EdsText& text, const EdsVariables& variables)
{
    text.Section("ManufacturerObjects"sv);
    text.Raw("SupportedObjects="sv);
    // The count is the number of rows, so an index used by two rows is listed twice, a case
    // EdsVariableWarnings reports. With no rows, the section holds only SupportedObjects=0.
    text.Decimal(quint32(variables.size()));
    text.EndLine();
    quint32 number = 0;
    for (const EdsVariable& variable : variables)
        text.ListEntry(++number, variable.Index);
    text.EndLine();
}

void WriteCommunicationObjects(EdsText& text)
{
    FixedValue(text, "1000"sv, "Device Type"sv, "0x0007"sv, "const"sv, "0x00020191"sv);
    FixedValue(text, "1001"sv, "Error Register"sv, "0x0005"sv, "ro"sv, "0x00"sv);
    FixedValue(text, "1005"sv, "COB-ID SYNC"sv, "0x0007"sv, "rw"sv, "0x80000080"sv);
    FixedValue(text, "1008"sv, "Manufacturer Device Name"sv, "0x0009"sv, "const"sv, "s1"sv);
    FixedValue(text, "1017"sv, "Producer Heartbeat Time"sv, "0x0006"sv, "rw"sv, "0x000003E8"sv);

    StructuredHead(text, "1018"sv, 5, "Identity Object"sv);
    FixedValue(text, "1018sub0"sv, "number of entries"sv, "0x0005"sv, "ro"sv, "0x4"sv);
    // The identity values pass an empty view, so their sections have no DefaultValue line.
    FixedValue(text, "1018sub1"sv, "Vendor Id"sv, "0x0007"sv, "ro"sv, {});
    FixedValue(text, "1018sub2"sv, "Product Code"sv, "0x0007"sv, "ro"sv, {});
    FixedValue(text, "1018sub3"sv, "Revision number"sv, "0x0007"sv, "ro"sv, {});
    FixedValue(text, "1018sub4"sv, "Serial number"sv, "0x0007"sv, "ro"sv, {});

    StructuredHead(text, "1280"sv, 4, "Client SDO Parameter 1"sv);
    FixedValue(text, "1280sub0"sv, "Number of Entries"sv, "0x0005"sv, "ro"sv, "0x03"sv);
    FixedValue(text, "1280sub1"sv, "COB-ID Client -> Server"sv, "0x0007"sv, "rw"sv, {});
    FixedValue(text, "1280sub2"sv, "COB-ID Server -> Client"sv, "0x0007"sv, "rw"sv, {});
    FixedValue(text, "1280sub3"sv, "Node ID of the SDO Server"sv, "0x0005"sv, "rw"sv, {});

    // Each mapping entry maps one UNSIGNED16 process-data word: index, sub 00, 0x10 bits.
    for (const PdoDirection direction : {PdoDirection::Receive, PdoDirection::Transmit}) {
        for (int number = 1; number <= PdoCount; ++number) {
            const PdoDescription& pdo = PdoOf(direction, number);
            // The COB-ID default is relative to the node id; for a CobIdBase of 0x180 it reads
            // "$NODEID+0x180".
            const std::string cobId = "$NODEID+0x" + HexDigits(pdo.CobIdBase);
            StructuredHead(text, Hex4(pdo.CommunicationIndex), 4, PdoObjectName(pdo, "Communication"sv));
            FixedValue(text, Sub(pdo.CommunicationIndex, 0), "Number of Entries"sv, "0x0005"sv, "ro"sv, "0x03"sv);
            FixedValue(text, Sub(pdo.CommunicationIndex, 1), "COB-ID"sv, "0x0007"sv, "rw"sv, cobId);
            FixedValue(text, Sub(pdo.CommunicationIndex, 2), "Transmission Type"sv, "0x0005"sv, "rw"sv, "0xFE"sv);
            FixedValue(text, Sub(pdo.CommunicationIndex, 3), "Inhibit Time"sv, "0x0006"sv, "rw"sv, "0x0"sv);
        }
        for (int number = 1; number <= PdoCount; ++number) {
            const PdoDescription& pdo = PdoOf(direction, number);
            StructuredHead(text, Hex4(pdo.MappingIndex), 5, PdoObjectName(pdo, "Mapping"sv));
            FixedValue(text, Sub(pdo.MappingIndex, 0), "Number of Entries"sv, "0x0005"sv, "ro"sv, "0x04"sv);
            for (int entry = 1; entry <= PdoWordCount; ++entry) {
                const std::string name = "Mapping Entry " + std::to_string(entry);
                // The mapped value is the word's index in four digits, then sub-index 00, then bit
                // length 10h, so a word at 6001h gives "0x60010010".
                const std::string mapped = "0x" + Hex4(quint16(pdo.FirstWordIndex + entry - 1)) + "0010";
                FixedValue(text, Sub(pdo.MappingIndex, entry), name, "0x0007"sv, "ro"sv, mapped);
            }
        }
    }
}

void WriteProcessDataObjects(EdsText& text)
{
    for (const PdoDescription& pdo : PdoTable) {
        for (int word = 1; word <= PdoWordCount; ++word) {
            // Words are named by the PDO's prefix and a number counted from 1.
            const std::string name = pdo.ObjectPrefix + std::to_string(word);
            FixedValue(text, Hex4(quint16(pdo.FirstWordIndex + word - 1)), name, "0x0006"sv, "rw"sv, "0x00"sv, '1');
        }
    }
}

// The lines every variable word shares after its name; only the access differs.
constexpr std::string_view kWordTailReadWrite = "ObjectType=0x07\r\n"
                                                "DataType=0x0006\r\n"
                                                "AccessType=rw\r\n"
                                                "DefaultValue=0x0000\r\n"
                                                "PDOMapping=0\r\n"
                                                "\r\n"sv;
constexpr std::string_view kWordTailReadOnly = "ObjectType=0x07\r\n"
                                               "DataType=0x0006\r\n"
                                               "AccessType=ro\r\n"
                                               "DefaultValue=0x0000\r\n"
                                               "PDOMapping=0\r\n"
                                               "\r\n"sv;

void WriteVariableObjects(EdsText& text, const EdsVariables& variables)
{
    quint32 number = 0;
    for (const EdsVariable& variable : variables) {
        ++number;
        // A ReadWrite of 1 selects rw; any other value selects ro.
        const std::string_view tail = variable.ReadWrite == 1 ? kWordTailReadWrite : kWordTailReadOnly;

        // A single word becomes a plain variable section at the row's index. Any other Quantity, 0
        // included, becomes a record with sub0 and one sub for each word.
        if (variable.Quantity == 1) {
            text.Char('[');
            text.HexFixed(variable.Index, 4);
            text.Raw("]\r\nParameterName=SDO_"sv);
            text.Decimal(number);
            text.EndLine();
            text.Raw(tail);
            continue;
        }

        text.Char('[');
        text.HexFixed(variable.Index, 4);
        text.Raw("]\r\nSubNumber="sv);
        // The addition is done in unsigned int, so Quantity 255 writes SubNumber=256 rather than
        // wrapping.
        text.Decimal(variable.Quantity + 1u);
        text.Raw("\r\nParameterName=SDO_"sv);
        text.Decimal(number);
        text.Raw("\r\nObjectType=0x09\r\n\r\n"sv);

        text.Char('[');
        text.HexFixed(variable.Index, 4);
        text.Raw("sub0]\r\n"
                 "ParameterName=Number of Entries\r\n"
                 "ObjectType=0x07\r\n"
                 "DataType=0x0005\r\n"
                 "AccessType=ro\r\n"
                 "DefaultValue=0x"sv);
        // sub0's default is Quantity as two hex digits, so 12 words give 0x0C.
        text.HexFixed(variable.Quantity, 2);
        text.Raw("\r\nPDOMapping=0\r\n\r\n"sv);

        // Each word is named after its row and word number ("SDO_3_Word_2"),
        // so a reader of the EDS can tell the words of one variable apart.
        for (quint32 sub = 1; sub <= variable.Quantity; ++sub) {
            // For example, row 3 at index 2100h with Quantity 2 gives [2100] with SubNumber=3,
            // [2100sub0] with default 0x02, then [2100sub1] and [2100sub2] named SDO_3_Word_1 and
            // SDO_3_Word_2. Sub-indices use HexShort, so word 12 is "subC".
            text.Char('[');
            text.HexFixed(variable.Index, 4);
            text.Raw("sub"sv);
            text.HexShort(sub);
            text.Raw("]\r\nParameterName=SDO_"sv);
            text.Decimal(number);
            text.Raw("_Word_"sv);
            text.Decimal(sub);
            text.EndLine();
            text.Raw(tail);
        }
    }
}

// A generous upper bound of the text's size, so the buffer is allocated once.
// Pages reserved but never written cost no resident memory.
qsizetype CapacityFor(const EdsVariables& variables)
{
    constexpr qsizetype kFixedText = 32 * 1024; // about 18 KB today
    constexpr qsizetype kPerVariable = 400;     // list line, object head and sub0
    constexpr qsizetype kPerWord = 150;         // one sub-index section
    // For two variables of Quantity 1 and 10, the bound is 32768 + 550 + 1900 = 35218 bytes. An
    // estimate that falls short costs only a reallocation in Make.
    qsizetype capacity = kFixedText;
    for (const EdsVariable& variable : variables)
        capacity += kPerVariable + kPerWord * variable.Quantity;
    return capacity;
}

// rowNumber counts the table's child nodes from 1.
EdsVariable VariableOf(const SdoTableNode& node, int rowNumber)
{
    // Every finding carries rowNumber, so an error points at the row's place in the variables
    // file.
    const FindingPlace place = FindingPlace::In(VariablesFileName).AtRow(rowNumber);
    // A comment or text node among the rows throws instead of being skipped, so row numbers stay
    // equal to node positions.
    if (!node.IsElement)
        throw FindingError(Finding(Severity::Error, FindingRule::XmlNotElement, place,
                                   QStringLiteral("a comment or text stands where a row element was expected")));
    const std::int32_t index = node.Numbers[SdoIndexNumber].Required(SdoIndexNumber, place);
    // The fixed objects of the EDS live outside 2000h to 5FFFh: a variable
    // there would collide with them (a second [1000], the PDO objects at
    // 6000h) or not be an object index at all.
    if (index < SdoFirstIndex || index > SdoLastIndex)
        throw FindingError(Finding(
            Severity::Error, FindingRule::SdoIndexRange, place.AtAttribute(QStringLiteral("Index")),
            QStringLiteral("CANopen index %1 is outside %2 to %3")
                .arg(HexText(static_cast<std::uint32_t>(index)), HexText(static_cast<std::uint32_t>(SdoFirstIndex)),
                     HexText(static_cast<std::uint32_t>(SdoLastIndex)))));
    EdsVariable variable;
    // The range check above guarantees that the index fits in 16 bits.
    variable.Index = static_cast<quint16>(index);
    variable.Quantity = static_cast<quint8>(node.Numbers[SdoQuantityNumber].Required(SdoQuantityNumber, place));
    variable.ReadWrite = static_cast<quint8>(node.Numbers[SdoReadWriteNumber].Required(SdoReadWriteNumber, place));
    return variable;
}

} // namespace

void EdsWriter::LoadEdsVariables(const QString& variablesPath)
{
    // Reads the table file and converts it through the overload below.
    LoadEdsVariables(ReadSdoTable(variablesPath));
}

void EdsWriter::LoadEdsVariables(const SdoTableRead& table)
{
    // variables_ is cleared first and replaced only after every row has converted, so a throw
    // part-way leaves it empty rather than half-filled.
    variables_.clear();
    // A missing table is not an error; the EDS is then built with an empty manufacturer list.
    if (!table.Found)
        return;
    if (table.Unreadable) {
        // An unreadable table throws: an XML parse problem as XmlParseError, anything else as an
        // Error carrying the stop's message.
        if (table.ParseProblem)
            throw XmlParseError(*table.ParseProblem);
        throw Error(table.Stop->Message);
    }
    // The table is the first top-level node. A hand-made file that starts
    // with a declaration or comment would give an EDS without its variables
    // while the device serves them: refuse it rather than write that.
    if (table.Stop)
        throw FindingError(*table.Stop);
    EdsVariables rows;
    rows.reserve(static_cast<std::size_t>(table.Nodes.size()));
    for (const SdoTableNode& node : table.Nodes)
        rows.push_back(VariableOf(node, static_cast<int>(rows.size()) + 1));
    variables_ = std::move(rows);
}

QByteArray EdsWriter::BuildEdsText(const EdsVariables& variables)
{
    // The buffer is sized once from the variables, and the sections are then written in the order
    // they appear in the file.
    EdsText text(CapacityFor(variables));
    WriteFileInfo(text);
    WriteDeviceInfo(text);
    WriteObjectLists(text);
    WriteManufacturerList(text, variables);
    WriteCommunicationObjects(text);
    WriteVariableObjects(text, variables);
    WriteProcessDataObjects(text);
    return text.Take();
}

Findings EdsWriter::WriteEdsFile(const QString& variablesPath, const QString& outputPath)
{
    return WriteEdsFile(ReadSdoTable(variablesPath), outputPath);
}

Findings EdsWriter::WriteEdsFile(const SdoTableRead& table, const QString& outputPath)
{
    // LoadEdsVariables throws before SaveFileWhole runs, so a bad table writes nothing to
    // outputPath. The warnings are computed only after the file is saved.
    LoadEdsVariables(table);
    SaveFileWhole(outputPath, BuildEdsText(variables_));
    return EdsVariableWarnings(variables_);
}

Findings EdsVariableWarnings(const EdsVariables& variables)
{
    const auto warningAt = [](FindingRule rule, int row, const FindingPlace& field, const QString& message) {
        return Finding(Severity::Warning, rule, field.AtRow(row), message);
    };
    const FindingPlace indexAttribute = FindingPlace::In(VariablesFileName).AtAttribute(QStringLiteral("Index"));
    const FindingPlace quantityColumn = FindingPlace::In(VariablesFileName).AtColumn(QStringLiteral("Quantity"));

    // (index, row) pairs grouped by index, rows ascending within a group.
    std::vector<std::pair<quint16, int>> byIndex;
    // Pairs sort by index, then by row, so each index's rows form one run that begins with its
    // lowest row.
    byIndex.reserve(variables.size());
    for (std::size_t i = 0; i < variables.size(); ++i)
        byIndex.emplace_back(variables[i].Index, static_cast<int>(i) + 1);
    std::sort(byIndex.begin(), byIndex.end());

    Findings warnings;
    // The loop moves group itself: the inner loop carries it to the end of the run, so an index
    // used by a single row goes straight on to the next run.
    for (auto group = byIndex.cbegin(); group != byIndex.cend();) {
        const quint16 index = group->first;
        const auto end =
            std::find_if(group, byIndex.cend(), [index](const auto& entry) { return entry.first != index; });
        const int firstRow = group->second;
        QStringList others;
        for (++group; group != end; ++group)
            others << QString::number(group->second);
        if (others.isEmpty())
            continue;
        // The list reads "row 5" for one other row and "rows 5, 7 and 9" for several. For example,
        // index 2100h at rows 2, 5 and 9 gives one warning on row 2 that names rows 5 and 9.
        const QString last = others.takeLast();
        const QString rows = others.isEmpty()
                                 ? QStringLiteral("row ") + last
                                 : QStringLiteral("rows %1 and %2").arg(others.join(QStringLiteral(", ")), last);
        // The section name drops the first character of HexText's text so that it reads like the
        // [XXXX] headers of the file.
        warnings << warningAt(FindingRule::EdsSharedIndex, firstRow, indexAttribute,
                              QStringLiteral("CANopen index %1 is used by %2 too; the EDS then holds several [%3] "
                                             "sections, which CANopen tools refuse or read as one")
                                  .arg(HexText(index), rows, HexText(index).mid(1)));
    }
    for (std::size_t i = 0; i < variables.size(); ++i) {
        if (variables[i].Quantity == 255)
            warnings << warningAt(FindingRule::EdsSubIndexFF, static_cast<int>(i) + 1, quantityColumn,
                                  QStringLiteral("Quantity 255 puts word 255 at sub-index FFh, which CANopen reserves; "
                                                 "at most 254 words describe cleanly"));
    }
    // A stable sort orders the warnings by row and, within a row, keeps the shared-index warning
    // ahead of the sub-index one, in the order they were appended.
    std::stable_sort(warnings.begin(), warnings.end(),
                     [](const Finding& a, const Finding& b) { return a.Place.Row < b.Place.Row; });
    return warnings;
}

} // namespace trellim
