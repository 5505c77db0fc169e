#pragma once

#include "documents/error.h"

#include <QList>
#include <QString>

#include <utility>

namespace trellim {

enum class PdoDirection { Transmit, Receive };

enum class Severity { Error, Warning };

// What a place's field names: a grid column (by its title), an XML element
// or an XML attribute.
enum class FieldKind { None, Column, Element, Attribute };

// Where in a project a finding is: the document, in it a table row (a line
// of a CSV file) or a PDO and one of its words, and the field.
struct FindingPlace {
    QString Document; // "pargen.xml", "var.xml", "pdo.xml" or a file name
    int Row = 0;      // 1-based table row or file line; 0 when none
    PdoDirection Direction = PdoDirection::Transmit;
    int Pdo = 0;  // 1-based PDO of Direction; 0 when none
    int Word = 0; // 1-based word of the PDO; 0 when none
    FieldKind Kind = FieldKind::None;
    QString Field; // the column title, element or attribute name; empty when none
    // Where in the document's text a parse error is: 1-based line and
    // column; 0 when none or not known.
    int Line = 0;
    int Column = 0;

    // The document alone; the other functions return a copy with one more part.
    static FindingPlace In(const QString& document);
    FindingPlace AtRow(int row) const;
    FindingPlace AtPdo(PdoDirection direction, int pdo, int word = 0) const;
    FindingPlace AtWord(int word) const;
    FindingPlace AtColumn(const QString& title) const;
    FindingPlace AtElement(const QString& name) const;
    FindingPlace AtAttribute(const QString& name) const;
    FindingPlace AtLine(int line, int column = 0) const;

    bool operator==(const FindingPlace&) const = default;
};

// Which check made a finding. Each has a short code that stays the same from
// release to release (FindingRuleCode), for tools that read the findings:
// code decides by the rule, never by the message, which is for people.
enum class FindingRule {
    None, // a finding made without a check (a default-made one)
    // Reading a document
    FileRead,            // file.read: the file cannot be opened or read, or is too large
    FileWrite,           // file.write: a file or folder cannot be written
    XmlParse,            // xml.parse: not well-formed XML, or refused by the loader's limits; Place has its line
    XmlElementMissing,   // xml.element-missing: a required element is missing
    XmlElementNotText,   // xml.element-not-text: an element holds elements where a text was expected
    XmlAttributeMissing, // xml.attribute-missing: a row lacks one of its attributes
    XmlValueEmpty,       // xml.value-empty: a number element or attribute is empty
    XmlValueNotInteger,  // xml.value-not-integer: a number element or attribute holds no integer
    XmlNotElement,       // xml.not-element: a comment or text stands where a row element was expected
    SdoTableStart,       // sdo.table-start: something precedes the SDO table in var.xml
    SdoRowLimit,         // sdo.row-limit: more rows than the SDO table takes
    // The project as a whole
    ProjectFolder,   // project.folder: the project folder cannot be read
    DocumentMissing, // project.document-missing: one of the three documents is missing
    ImageStop,       // image.stop: "Update Device" would stop composing the image
    BankDiffers,     // image.bank-differs: bin/bank.bin is not what the documents compose
    EdsStop,         // eds.stop: "Create EDS File" would stop
    EdsSharedIndex,  // eds.shared-index: several rows share a CANopen index
    EdsSubIndexFF,   // eds.sub-index-ff: Quantity 255 puts a word at the reserved sub-index FFh
    // The general parameter dialog's checks
    GeneralRange,            // pargen.range: a value outside its field's range
    GeneralTransmissionType, // pargen.trans-type: a transmission type that does not go with Sync
    // The SDO setting dialog's checks
    SdoIndexRange,     // sdo.index-range: CANopen index outside 0x2000..0x5FFF
    SdoAddress,        // sdo.address: not a device address
    SdoAddressWord,    // sdo.address-word: Address Word outside 0..65535
    SdoQuantity,       // sdo.quantity: Quantity outside 0..255
    SdoAccess,         // sdo.access: not one of the access texts
    SdoDuplicateIndex, // sdo.duplicate-index: an index used by an earlier row
    SdoRowsAfterEnd,   // sdo.rows-after-end: filled rows below the table's end
    SdoRegisterRange,  // sdo.register-range: registers past 65535
    // The PDO setting dialog's checks
    PdoAddress,     // pdo.address: not a device address
    PdoDataAddress, // pdo.data-address: Add Data outside 0..$FFFF
    PdoDeltaSend,   // pdo.delta-send: Delta Send outside 0..$FFFF
    // SDO table import from CSV
    CsvEncoding,   // csv.encoding: not UTF-8
    CsvQuote,      // csv.quote: a quoted cell is never closed
    CsvEmpty,      // csv.empty: no header line
    CsvHeader,     // csv.header: the header does not name the columns
    CsvRowLimit,   // csv.row-limit: more rows than the SDO table takes
    CsvCellCount,  // csv.cell-count: a line with another number of cells than the header
    CsvIndexEmpty, // csv.index-empty: a line without CANOpen Index
    CsvMnemonic,   // csv.mnemonic: a mnemonic var.xml cannot store
    CsvTooLarge,   // csv.too-large: the rows would make var.xml too large to read back
    CsvUnit,       // csv.unit: a unit decoding.xml cannot store
    // Register map import
    MapQuote,     // map.quote: a quoted cell is never closed
    MapHeader,    // map.header: no header line naming a register column, or a --column header not found
    MapRegister,  // map.register: a register number that cannot be read or is out of range
    MapType,      // map.type: a data type that is not known
    MapAccess,    // map.access: an access text that is not known, or a writable input register
    MapWords,     // map.words: a register count that is no number 1..255 or does not fit the type
    MapFormat,    // map.format: an order, scale, offset or unit that cannot be used
    MapName,      // map.name: a name var.xml cannot store
    MapDuplicate, // map.duplicate: a register given by an earlier line
    MapRowLimit,  // map.row-limit: more rows than the SDO table takes
    MapIndexes,   // map.indexes: no free CANopen index left for a row
    MapTooLarge,  // map.too-large: the table would make var.xml too large to read back
    // Engineering values (decoding.xml)
    ValuesUnknownType,         // values.unknown-type: a Type that is no known type name
    ValuesBadOrder,            // values.bad-order: an Order that is unknown or does not go with the type
    ValuesBadScale,            // values.bad-scale: a Scale or Offset that is no number, or that cannot apply
    ValuesWideTypeOneRegister, // values.wide-type-one-register: a 32-bit type on one register
    ValuesWideTypeOddCount,    // values.wide-type-odd-count: a 32-bit type on an odd number of registers
    ValuesRowGone,             // values.row-gone: an entry whose SDO row or PDO word is gone
    ValuesBadEntry,            // values.bad-entry: an element that is no entry, or whose key is unreadable
    ValuesDuplicateEntry,      // values.duplicate-entry: a second entry for the same row or word
    // The mapping as a whole
    MappingWordNotCarried, // mapping.word-not-carried: a PDO word mapped past its PDO's length
    MappingWrittenTwice,   // mapping.written-twice: a register written by two rows or words
    MappingWriteRead,      // mapping.write-read: a read-write row's register read by a read-only one
    MappingReadTwice,      // mapping.read-twice: a register read by two read-only rows or words
    // Modbus probe
    ProbeDeviceAddress,   // probe.device-address: no usable device address
    ProbeQuantity,        // probe.quantity: Quantity is not 0..255
    ProbeRegisterAddress, // probe.register-address: not a register address 0..65535
    ProbeRegisterRange,   // probe.register-range: the registers go past 65535
    ProbeAccess,          // probe.access: the access type is unknown
    ProbePort,            // probe.port: pargen.xml's Port is not a TCP port
    ProbeTimeout,         // probe.timeout: pargen.xml's time-out is not above 0
    ProbeRead,            // probe.read: the device did not answer the read
};

// The rule's stable code: "sdo.index-range", "xml.parse"; empty for None.
QString FindingRuleCode(FindingRule rule);

// One fault or remark about a project document: its severity, the rule that
// found it, its place and a message that never repeats the place (the
// formatters below put the two together). Readers report an early stop
// through it, the composer its stop, and the editor checks a list of them in
// the order they are checked.
struct Finding {
    Severity Level = Severity::Error;
    FindingRule Rule = FindingRule::None;
    FindingPlace Place;
    QString Message;

    Finding() = default;
    Finding(Severity level, FindingRule rule, FindingPlace place, QString message)
        : Level(level),
          Rule(rule),
          Place(std::move(place)),
          Message(std::move(message))
    {}

    bool operator==(const Finding&) const = default;
};

using Findings = QList<Finding>;

// The place as compilers write it: "var.xml:12", "pdo.xml:TP1_W2",
// "pdo.xml:RP3" for a PDO without word, the document alone for neither.
QString PlaceText(const FindingPlace& place);

// The place in words, a PDO named by its dialog caption: "var.xml row 3", "pdo.xml Transmit
// PDO 2 word 3", "pdo.xml Receive PDO 4" (receive PDO 3), "pargen.xml".
QString PlaceWords(const FindingPlace& place);

// One line of text from a message that spans several (a parser's reason,
// "Line: n" and the offending text): the lines trimmed, blank ones dropped,
// joined by blanks.
QString OneLine(const QString& message);

// A finding as compilers report one, on one line and without line end:
// "var.xml:3: error: message", "pdo.xml:TP1_W2: warning: message".
QString FindingLine(const Finding& finding);

// A finding as a sentence for a message box or a line of prose: "var.xml
// row 3: message"; the message alone when the finding has no document.
QString MessageBoxText(const Finding& finding);

// The error of reading a document at place as a finding with error's text:
// an XmlParseError gives rule XmlParse and its line and column, any other
// error FileRead.
Finding ReadFailure(const FindingPlace& place, const Error& error);

// An error that knows where it happened; its text is MessageBoxText(where).
class FindingError : public Error {
public:
    explicit FindingError(Finding where) : Error(MessageBoxText(where)), where_(std::move(where)) {}
    const Finding& where() const noexcept { return where_; }

private:
    Finding where_;
};

} // namespace trellim
