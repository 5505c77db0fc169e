#pragma once

#include "documents/finding.h"
#include "documents/sdovariables.h"
#include "documents/valueformats.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

namespace trellim {

// A device maker's register list as CSV or .xlsx: one line per register (or
// value of several registers) with its number, name, data type, access, unit
// and so on, in the maker's own spellings. ReadRegisterMap turns it into rows
// the SDO table can take; RegisterMapToSdo places them in the table.

// The columns a map may have. A header cell names one by any of its usual
// names, letter case, blanks, "_", "-" and "." ignored:
//   Register: Register, Address, Reg, Register address, Modbus address
//   Name:     Name, Description, Tag
//   Type:     Type, Data type, Format
//   Access:   Access, R/W, RW
//   Unit:     Unit, Units
//   Scale:    Scale, Multiplier, Factor, Gain
//   Offset:   Offset
//   Words:    Words, Length, Count, Quantity
//   Order:    Order, Byte order, Word order, Swap, Endian
//   Area:     Area, Register type, Table
// A header naming a field twice uses the first; unknown columns are ignored.
enum class MapField { Register, Name, Type, Access, Unit, Scale, Offset, Words, Order, Area };
inline constexpr int MapFieldCount = 10;

// "register", "name", ... as --column takes them; MapFieldFromName reads them
// in any letter case.
QString MapFieldName(MapField field);
std::optional<MapField> MapFieldFromName(QStringView name);

struct RegisterMapOptions {
    // Plain and 0x numbers count from 1 (register 1 is protocol address 0).
    // 4xxxx/3xxxxx numbers always do.
    bool OneBased = false;
    // A header cell (matched as the usual names are) for a field, in place of
    // the usual names.
    QMap<MapField, QString> Columns;
    // Only the columns in Columns are read: no usual name is looked for.
    bool OnlyNamedColumns = false;
    // The sheet of an .xlsx map (letter case ignored); empty: the first.
    QString Sheet;
};

// One register line of the map.
struct RegisterMapRow {
    int Line = 0;                  // the 1-based line of the file
    std::uint16_t AddressWord = 0; // the protocol address (0-based)
    std::uint8_t Quantity = 1;
    std::uint8_t Access = AccessReadHolding; // an AccessCode
    QString Name;
    ValueFormatTexts Format; // canonical Type and Order; all empty for plain uint16

    bool operator==(const RegisterMapRow&) const = default;
};

// Largest map file read, and the most refusals listed (RefusedCount counts all).
inline constexpr qint64 RegisterMapMaxBytes = 16 * 1024 * 1024;
inline constexpr qsizetype RegisterMapMaxListedRefusals = 100;

struct RegisterMapRead {
    QList<RegisterMapRow> Rows; // in file order; to be used only when Refused is empty
    // The refused lines (or the whole file, at line 0) in line order, each at
    // the file name and line with a map.* rule and the reason.
    Findings Refused;
    qsizetype RefusedCount = 0;
    // The header line's cells, and for each MapField the one it was taken
    // from (-1: none); empty when no header was found.
    QStringList Header;
    QList<int> Columns;
    // With no header found: of the lines looked at, the one of the most
    // filled cells, whose columns the user may name.
    QStringList HeaderCandidate;
    // An .xlsx map's sheets, and the one read.
    QStringList Sheets;
    QString Sheet;
};

// Reads a register map: UTF-8 with or without byte order mark, Latin-1 when
// the bytes are not UTF-8; comma, semicolon or tab separated (as the header
// line is), a decimal comma in Scale and Offset where the separator is a
// semicolon. The header is the first of the first 20 non-empty lines that
// names a register column; lines before it are titles. Lines without a
// register number and with nothing but a name are section headings and
// skipped. Registers:
// - 4xxxx and 4xxxxx: holding register, counted from 40001/400001;
// - 3xxxx and 3xxxxx: input register, counted from 30001/300001;
// - other decimal numbers, 0x... hex and ...h hex: the protocol address,
//   less 1 with OneBased; the area column (HR/IR, holding/input) or the
//   access column's HR/IR gives holding or input, holding when none says.
// Types: U16 UINT16 UINT WORD, S16 INT16 INT SHORT, U32 UINT32 UDINT DWORD
// ULONG, S32 INT32 DINT LONG, F32 FLOAT FLOAT32 REAL, and the tool's own names;
// a 32-bit type takes 2 registers unless Words says more. Orders: ABCD, CDAB,
// BADC, DCBA, AB, BA, big/little endian, swapped (words swapped), byte
// swapped. Access: R, RO, read, read only -> read only; R/W, RW, W, write,
// read/write -> RW holding register; a writable input register is refused.
// Never throws; the time taken follows the rows kept (reading stops past
// SdoGridRowCount rows).
RegisterMapRead ReadRegisterMap(const QByteArray& bytes, const QString& fileName,
                                const RegisterMapOptions& options = {});

// True for an .xlsx map: bytes that begin as a zip archive, or a name ending
// in .xlsx (which is then refused clearly if it holds something else).
bool IsXlsxRegisterMap(const QByteArray& bytes, const QString& fileName);

// Reads a map file's bytes as .xlsx when IsXlsxRegisterMap says so (the
// sheet options.Sheet names, or the first; its rows are the lines, cells
// the columns, with the same header, column and row rules as CSV, numbers
// as the sheet shows them and no decimal comma), else as CSV. Throws
// trellim::Error naming the file when it is no workbook, its sheet is not
// there, or a part of it passes the bounds of XlsxLimits.
RegisterMapRead ReadRegisterMapFile(const QByteArray& bytes, const QString& fileName,
                                    const RegisterMapOptions& options = {});

struct RegisterMapSdo {
    QList<SdoRecord> SdoRows;     // the whole table to write
    QList<SdoGridRow> GridRows;   // the same table as the SDO dialog's cells
    ValueFormats Formats;         // decoding.xml with the table's SDO entries
    QList<std::uint16_t> Indexes; // the index each map row got, in map order
    Findings Failures;            // nothing is to be written unless empty
};

// Places the map's rows in the SDO table: each row gets the next index from
// firstIndex on that no row of the table uses, the device address given, its
// register, quantity, access and its name as Mnemonic (var.xml's Mnemonic
// takes any length, so the name is never cut). With append the rows follow
// the table's rows, else they replace them (and formats' SDO entries). The
// whole table passes the SDO setting dialog's checks and its 1400-row limit,
// the indexes stay within $2000..$5FFF and var.xml within what the tool reads
// back; any failure refuses the whole map. formats is decoding.xml as read:
// its PDO words are kept, an entry at an index given to a map row replaced
// by that row's format (or dropped).
RegisterMapSdo RegisterMapToSdo(const QList<RegisterMapRow>& map, const QList<SdoGridRow>& table,
                                const ValueFormats& formats, const QString& device, int firstIndex, bool append,
                                const QString& mapFileName);

} // namespace trellim
