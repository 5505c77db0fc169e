#pragma once

#include "documents/finding.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace trellim {

// One SDO variable as the SDO setting dialog collects it.
struct SdoRecord {
    std::uint16_t Index = 0;
    std::uint8_t IpAddB1 = 0;
    std::uint8_t IpAddB2 = 0;
    std::uint8_t IpAddB3 = 0;
    std::uint8_t IpAddB4 = 0;
    std::uint16_t AddressWord = 0;
    std::uint8_t Quantity = 0;
    std::uint8_t ReadWrite = 0; // access code, see AccessCodeText
    QString Mnemonic;

    bool operator==(const SdoRecord&) const = default;
};

// Read_Write codes.
enum AccessCode : std::uint8_t {
    AccessReadHolding = 0,      // "RO - Holding Register (Fun 3)"
    AccessReadWriteHolding = 1, // "RW - Holding Register (Fun 3,6)"
    AccessReadInput = 2,        // "RO - Input Register (Fun 4)"
};

// The three access texts in code order.
extern const std::array<QString, 3> AccessCodeTexts;
// The text of an access code; empty for any other value.
QString AccessCodeText(std::int64_t code);
// The code of an access text (exact match); nullopt for any other text.
std::optional<std::uint8_t> AccessCodeFromText(const QString& text);

// The most SDO rows a project uses: the dialog grid holds 1400 data rows and
// the image takes the first 1400 of a longer table.
inline constexpr int SdoGridRowCount = 1400;
// The CANopen indexes an SDO variable may take (manufacturer-specific objects).
inline constexpr std::int32_t SdoFirstIndex = 0x2000;
inline constexpr std::int32_t SdoLastIndex = 0x5FFF;
// The element and attribute names of var.xml, attributes in the order they are written.
inline constexpr const char* SdoRootElement = "C_TO_Customer_Protocol";
inline constexpr const char* SdoRowElement = "row";
extern const std::array<const char*, 9> SdoRowAttributes;

// One row of var.xml as grid texts, columns "CANOpen Index" to "Mnemonic".
struct SdoGridRow {
    QString Index;       // "$" + at least four upper-case hex digits ("$0000" when unconvertible)
    QString Address;     // the four IP_Add_B texts joined by ".", unconverted
    QString AddressWord; // decimal ("0" when unconvertible)
    QString Quantity;    // decimal ("0" when unconvertible)
    QString Access;      // access text; empty for an unknown code
    QString Mnemonic;    // as stored

    bool operator==(const SdoGridRow&) const = default;
};

struct SdoReadResult {
    // Rows in document order; after an early stop the last row keeps the cells filled so far.
    QList<SdoGridRow> Rows;
    // Set when rows of the document were left unread (a missing attribute, a child that is
    // not an element, a table longer than the grid, a first node that is not the table, or a
    // file that cannot be loaded): saving now would lose them. Its place holds the 1-based
    // document row at which reading stopped (0 when it stopped before any row), its Field the missing
    // attribute, and its Message why it stopped, a sentence for the user.
    std::optional<Finding> Stop;
};

// Reads var.xml into grid texts, at most maxRows rows. No file gives an empty, complete result.
// Never throws: an unreadable or not well-formed file gives no rows and a Stop with the
// parser's text.
SdoReadResult ReadSdoVariables(const QString& path, int maxRows = SdoGridRowCount);
// As ReadSdoVariables, from the document's bytes (its first top-level node is the table),
// streamed without building a tree.
SdoReadResult SdoVariablesFromBytes(const QByteArray& bytes, int maxRows = SdoGridRowCount);

// The text of var.xml: C_TO_Customer_Protocol with one row per record, nine attributes in
// order, numbers in decimal, as XmlDocument::ToBytes writes such a tree. Throws Error for a
// mnemonic character XML cannot store.
QByteArray SdoVariablesBytes(const QList<SdoRecord>& rows);
// Writes var.xml, replacing the file; throws Error on failure (the previous file stays whole),
// a table too large for the tool to read back included.
void WriteSdoVariables(const QString& path, const QList<SdoRecord>& rows);

} // namespace trellim
