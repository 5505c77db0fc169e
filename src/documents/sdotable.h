#pragma once

#include "documents/finding.h"
#include "documents/sdovariables.h"
#include "documents/tablereader.h"
#include "documents/xmlparseerror.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace trellim {

// The number attributes of a row: the first eight of SdoRowAttributes
// (Index to Read_Write; Mnemonic is text).
inline constexpr std::size_t SdoNumberCount = 8;
enum SdoNumberAttribute : std::size_t {
    SdoIndexNumber = 0,
    SdoAddressWordNumber = 5,
    SdoQuantityNumber = 6,
    SdoReadWriteNumber = 7,
};

// One number attribute of a row as found.
struct SdoNumber {
    enum class State : std::uint8_t { Missing, Empty, NotInteger, Integer };
    State Found = State::Missing;
    std::int32_t Value = 0; // when Integer
    QString Text;           // when NotInteger: the text as written

    // The value; otherwise throws FindingError at place, with the attribute
    // as its field: "attribute Quantity is missing", "... is empty", "...
    // holds 'abc', which is not a valid integer value".
    std::int32_t Required(std::size_t attribute, const FindingPlace& place) const;
};

// One child node of the SDO table, in document order. A node that is not an
// element (a comment, text, CDATA, a processing instruction) has no values.
struct SdoTableNode {
    bool IsElement = false;
    std::array<SdoNumber, SdoNumberCount> Numbers;
    // The first of the nine attributes the row lacks, as an index into
    // SdoRowAttributes; -1 when it has them all.
    int FirstMissing = -1;
    // The grid's texts; the cells from the first missing attribute on are empty.
    SdoGridRow Grid;
};

} // namespace trellim

// Every member moves by its bytes, so a growing list of nodes is moved with realloc.
Q_DECLARE_TYPEINFO(trellim::SdoTableNode, Q_RELOCATABLE_TYPE);

namespace trellim {

// var.xml as read once, for every consumer: the dialog's grid, the check, the
// report, the probe plan, the image and the EDS. Each one stops at the rows
// by its own rule; the reader itself only stops at the document.
struct SdoTableRead {
    bool Found = false;        // a file (or something else) is at the path
    QList<SdoTableNode> Nodes; // every child node of the table, when it starts the document
    // Set when no node was read: the file cannot be read or is not well-formed
    // (Unreadable; row 0 and the reader's reason), or a declaration, comment or
    // processing instruction comes before the table (Head names it).
    std::optional<Finding> Stop;
    bool Unreadable = false;
    // Why and where, when Unreadable because the text is not well-formed.
    std::optional<XmlParseProblem> ParseProblem;
    TableHead Head; // the document's first top-level node
};

// Reads var.xml; never throws. No file gives Found false and, as Stop, the
// reason the file cannot be opened.
SdoTableRead ReadSdoTable(const QString& path);

// Why a table that does not start its document is not read, in the words of every reader of
// var.xml, as a clause: "the SDO table does not start the document (a comment comes before
// it); remove what precedes the table". The reader's stop makes a sentence of it.
QString SdoTableStartProblem(const TableHead& head);
// As ReadSdoTable, from the document's bytes, streamed without building a tree.
SdoTableRead SdoTableFromBytes(const QByteArray& bytes);

// The rows as the SDO grid takes them: at most maxRows, up to the first node
// that is not an element or the first row missing an attribute (that row
// kept with the cells read before it). No file gives an empty, complete
// result.
SdoReadResult SdoGridRead(const SdoTableRead& table, int maxRows = SdoGridRowCount);

// The rows of a grid read without the last one when reading stopped inside
// it (it then holds only the cells read before the stop).
QList<SdoGridRow> RowsReadWhole(const SdoReadResult& read);

} // namespace trellim
