#pragma once

#include "documents/finding.h"
#include "documents/pdosettings.h"
#include "documents/sdovariables.h"
#include "documents/valueformats.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace trellim {

// The picture of a project's mapping: which registers of which Modbus TCP
// device feed which CANopen object.
//
// How it is laid out: two layers, one column each. The left column holds
// the devices in ascending address order, each a box around its register
// blocks: the registers of one device read or written alike (one Modbus
// function) whose addresses touch or overlap, in register order. The right
// column holds the SDO objects, grouped into ranges of running indexes that
// come from one device, in index order, and under them each PDO in use
// (transmit PDOs first, as pdo.xml orders them) with its four words. A box
// on the right is pulled level with the mean of the blocks that feed it, but
// never above the box before it, so the columns keep their order and no two
// boxes overlap; a line runs from each block to each range or PDO word it
// feeds. Long lists are cut: a block or range shows its first entries and
// counts the rest, so a box stays a few lines high whatever the table holds.

// What the picture is made from: the documents as the gateway reads them.
struct MapSource {
    QString ProjectName;
    QList<SdoGridRow> Rows;         // var.xml, at most the 1400 rows the gateway takes
    std::optional<PdoSettings> Pdo; // nullopt when the project has no readable pdo.xml
    ValueFormats Formats;           // decoding.xml; may be empty
    std::optional<int> NodeId;      // pargen.xml's CAN_Dev_ID; nullopt when it cannot be read
    Findings Problems;              // the project check's findings, marked on the boxes at their places
};

// Gathers the source of the project in folder through the documents'
// readers and the project check. Never throws: what cannot be read is left
// out and the check's findings say why.
MapSource ReadMapSource(const QString& folder);
// As ReadMapSource without the check (Problems empty), for a caller that has
// its findings already.
MapSource ReadMapDocuments(const QString& folder);

// How the gateway uses a register block or line: it reads the registers
// (read-only), reads and writes them, or only writes them (a receive PDO's
// word).
enum class MapAccess { Read, ReadWrite, Write };

enum class MapTone { Plain, Dimmed };

// One text line of a box; Place is what clicking it opens (none: the box's).
struct MapLine {
    QString Text;
    MapTone Tone = MapTone::Plain;
    std::optional<FindingPlace> Place;
};

struct MapBox {
    enum class Kind { Device, Block, SdoRange, Pdo };
    Kind Type = Kind::Block;
    QRectF Rect;
    QString Title;
    QList<MapLine> Lines;
    MapAccess Access = MapAccess::Read; // Block only
    // What clicking the box opens: a block's first row or word, a range's
    // first row, a PDO's first word; none for a device.
    std::optional<FindingPlace> Place;
    // The check's findings at the box's rows or words.
    int Errors = 0;
    int Warnings = 0;
    QStringList ProblemTexts; // "var.xml row 3: message", at most a few, then "... and n more"
};

struct MapLink {
    QPointF From; // a block's right edge
    QPointF To;   // a range's or PDO word's left edge
    MapAccess Access = MapAccess::Read;
    bool Carried = true; // false for a PDO word beyond its PDO's length: never read or written
};

struct MapLayout {
    QString Title;
    QSizeF Size;
    QList<MapBox> Boxes; // devices before their blocks, so that painting in order shows the blocks
    QList<MapLink> Links;
    int DeviceCount = 0;
    int BlockCount = 0;
    int PdoCount = 0;
    // SDO rows and PDO words with no usable device or register: not drawn on the left.
    int Unplaced = 0;
};

// Geometry, in points (pixels at 100 %).
namespace maplayout {
inline constexpr double Margin = 16;
inline constexpr double HeaderHeight = 64; // title, legend and column headings
inline constexpr double LineHeight = 15;
inline constexpr double Padding = 5;
inline constexpr double ColumnWidth = 340;
inline constexpr double Gap = 200; // between the columns, room for the lines
inline constexpr double BlockIndent = 10;
inline constexpr double BoxGap = 8;
inline constexpr double FontPixels = 11;
inline constexpr int ShownEntries = 3; // a longer list shows this many and counts the rest
} // namespace maplayout

// Lays the picture out. Never throws.
MapLayout LayOutMap(const MapSource& source);

// The place a click at point opens: a line's own place, else its box's
// (the innermost box); nullopt where nothing is.
std::optional<FindingPlace> MapPlaceAt(const MapLayout& layout, const QPointF& point);

// The innermost box at point; -1 for none.
int MapBoxAt(const MapLayout& layout, const QPointF& point);

} // namespace trellim
