#pragma once

#include "documents/finding.h"
#include "documents/valuedecoding.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

namespace trellim {

struct PdoSettings;
struct SdoGridRow;

// The side document of a project folder that holds how rows and PDO words
// are decoded into engineering values. The gateway's documents cannot hold
// it: the device's own tools read var.xml and pdo.xml and must find them
// exactly as they expect.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <Decoding>
//    <Sdo Index="$2000" Type="float32" Order="" Scale="" Offset="" Unit="V"/>
//    <PdoWord Pdo="TP1" Word="2" Type="int16" Order="" Scale="0.1" Offset="" Unit="°C"/>
//   </Decoding>
//
// An SDO row's entry is keyed by its CANopen index, so it follows the row
// when rows are inserted, deleted or moved; a PDO word's by the PDO, named as
// pdo.xml names it (PdoDescription::WordPrefix), and the word 1..4.
inline const QString ValueFormatsFileName = QStringLiteral("decoding.xml");
inline constexpr const char* ValueFormatsRootElement = "Decoding";
inline constexpr const char* ValueFormatsSdoElement = "Sdo";
inline constexpr const char* ValueFormatsPdoWordElement = "PdoWord";

// The largest decoding.xml read: far above an entry for each of 1400 rows
// and 32 PDO words.
inline constexpr qint64 ValueFormatsMaxBytes = 4 * 1024 * 1024;

struct PdoWordKey {
    PdoDirection Direction = PdoDirection::Transmit;
    int Pdo = 1;  // 1..PdoCount
    int Word = 1; // 1..PdoWordCount

    // Transmit PDOs first, then by PDO and word: the order of pdo.xml.
    auto operator<=>(const PdoWordKey&) const = default;
    bool operator==(const PdoWordKey&) const = default;
};

size_t qHash(const PdoWordKey& key, size_t seed = 0) noexcept;

struct ValueFormats {
    QMap<std::uint16_t, ValueFormatTexts> Sdo; // by CANopen index
    QMap<PdoWordKey, ValueFormatTexts> PdoWords;

    bool IsEmpty() const { return Sdo.isEmpty() && PdoWords.isEmpty(); }
    // The entry of a row or word; nullptr when it has none.
    const ValueFormatTexts* ForSdo(std::uint16_t index) const;
    const ValueFormatTexts* ForPdoWord(const PdoWordKey& key) const;
    // Sets an entry; an entry whose cells are all empty is removed.
    void SetSdo(std::uint16_t index, const ValueFormatTexts& texts);
    void SetPdoWord(const PdoWordKey& key, const ValueFormatTexts& texts);

    bool operator==(const ValueFormats&) const = default;
};

// The format a row or word is decoded with; nullopt when it has no entry or
// ResolveValueFormat refuses its entry: its registers are then shown raw.
std::optional<ValueFormat> UsableSdoFormat(const ValueFormats& formats, std::uint16_t index);
std::optional<ValueFormat> UsablePdoWordFormat(const ValueFormats& formats, const PdoWordKey& key);

struct ValueFormatsRead {
    ValueFormats Formats;
    // In document order: an unreadable or damaged file (an error with the
    // line of a parse error; Formats is then empty), and entries left out
    // (warnings with their line: an element that is no entry, a key that is
    // missing, unreadable or given twice; the first of a key is kept).
    Findings Problems;
    // False when anything of the file was left out, so that saving Formats
    // would lose it.
    bool Whole = true;
};

// Reads decoding.xml. No file gives no entries and no problems. Never
// throws; a file larger than ValueFormatsMaxBytes is refused whole. Cells
// are kept as the file holds them (an unknown type included) for
// CheckValueFormats to judge; a missing attribute is an empty cell.
ValueFormatsRead ReadValueFormats(const QString& path);
// As ReadValueFormats, from the file's bytes.
ValueFormatsRead ValueFormatsFromBytes(const QByteArray& bytes);

// The text of decoding.xml: a declaration, then one line per entry, SDO
// entries by index, then PDO words in pdo.xml's order, each with its five
// cells, Type and Order in their canonical names where they are known, the
// others as held; an entry with all cells empty is left out. Reading it back
// gives the same entries, and writing those the same bytes. Throws Error for
// a character XML cannot store or a document larger than the reader takes.
QByteArray ValueFormatsBytes(const ValueFormats& formats);
// Writes decoding.xml whole through SaveFileWhole: on failure the previous
// file stays as it was. Throws Error as ValueFormatsBytes and SaveFileWhole do.
void WriteValueFormats(const QString& path, const ValueFormats& formats);

// The keys of the rows and words that exist now: the CANopen index of every
// SDO row whose index text is one, and every PDO word 1..4 with a device
// address, Add Data or a mnemonic.
struct ValueFormatKeys {
    QSet<std::uint16_t> SdoIndexes;
    QSet<PdoWordKey> PdoWords;
};
ValueFormatKeys CurrentValueFormatKeys(const QList<SdoGridRow>& sdoRows, const PdoSettings& pdo);

// Removes the entries whose row or word is gone, so that they are never
// applied to another row; returns how many were removed.
int DropGoneEntries(ValueFormats& formats, const ValueFormatKeys& keys);

// The faults of the entries against the project's rows and words, in order:
// SDO entries in the order of their rows, then those whose row is gone, then
// PDO words in pdo.xml's order. Each is at the row (var.xml row n) or word
// (pdo.xml PDO and word) and the column of the cell (Type, Order, Scale,
// Offset), an entry whose row is gone at decoding.xml:
// - values.unknown-type, values.bad-order, values.bad-scale (errors): a cell
//   ResolveValueFormat refuses; the registers are shown raw;
// - values.bad-scale (warning): a Scale or Offset on hex or bits, which they
//   do not apply to;
// - values.wide-type-one-register (warning): a 32-bit type on a row of one
//   register or a PDO word, which gives no value;
// - values.wide-type-odd-count (warning): a 32-bit type on an odd number of
//   registers above 2, whose last register gives no value;
// - values.row-gone (warning): no row has the index or the word is not
//   mapped; the entry is dropped at the next save.
// A row whose index is shared with an earlier row is judged by the first.
Findings CheckValueFormats(const ValueFormats& formats, const QList<SdoGridRow>& sdoRows, const PdoSettings& pdo);

// The rule of a format cell that cannot be used: values.unknown-type for Type, values.bad-order
// for Order, values.bad-scale for Scale and Offset.
FindingRule ValueFormatFaultRule(const ValueFormatFault& fault);

} // namespace trellim
