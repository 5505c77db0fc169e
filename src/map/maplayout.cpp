/*
 * Lays out the mapping picture. The left column shows devices, each holding blocks of the
 * registers that SDO rows and PDO words touch. The right column shows SDO index ranges and PDOs,
 * with one link from each block to every right box or PDO line it feeds. MapBuilder first turns
 * parsable rows and filled PDO words into entries and chooses compact boxes from their count. It
 * then builds the right boxes without positions while recording each entry's target, stacks
 * devices and blocks on the left, places each right box near its sources and finally draws the
 * links. MapBoxAt and MapPlaceAt map a point back to a box and to the document place behind the
 * line under it.
 */
#include "maplayout.h"

#include "check/pdowords.h"
#include "documents/documentnames.h"
#include "documents/integertext.h"
#include "documents/pdochecks.h"
#include "documents/pdotable.h"
#include "documents/sdochecks.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <tuple>
#include <utility>

namespace trellim {

namespace {

using namespace maplayout;

// At most this many finding texts are listed in a box; the rest become one "... and N more" line.
constexpr int kListedProblems = 5;
// Above this many rows and words the boxes are compact: a line each.
constexpr qsizetype kDetailedEntries = 200;
// A compact line names at most this many entries, followed by an ellipsis.
constexpr qsizetype kNamedInCompactLine = 6;

enum class RegisterArea { Holding, Input };

// One SDO row or PDO word drawn in a register block.
struct Entry {
    // Points at the row's address-word column or the PDO word's AddData column.
    FindingPlace Place;
    // Groups entries by device; the left column orders devices by this key.
    quint32 DeviceKey = 0;
    QString Device;
    RegisterArea Area = RegisterArea::Holding;
    MapAccess Access = MapAccess::Read;
    int First = 0;
    // Number of registers covered. A zero quantity gives 0 here, and block extents treat it as one
    // register.
    int Count = 1;
    QString Mnemonic;
    QString Format; // "float32 V"; empty when none is known
    QString Target; // "$2000", "TPDO1_W2"
    // False for PDO words past the PDO's carried length; their lines are dimmed and their links
    // are marked.
    bool Carried = true;
    // Rows keep their row number, and PDO words get 100000 plus their entry index, which sorts
    // them after the row numbers.
    int Order = 0; // document order: rows, then PDO words
    // Where its line ends: a box, and in it a line (-1: the box's title).
    int TargetBox = -1;
    // The line inside that box, counted from 0 below the title; -1 ends the link at the title.
    int TargetLine = -1;
};

// Joins the trimmed type and unit with a space and omits whichever is empty; null texts give an
// empty string.
QString FormatText(const ValueFormatTexts* texts)
{
    if (!texts)
        return {};
    QStringList parts;
    if (!texts->Type.trimmed().isEmpty())
        parts << texts->Type.trimmed();
    if (!texts->Unit.trimmed().isEmpty())
        parts << texts->Unit.trimmed();
    return parts.join(u' ');
}

// First 100 with count 3 gives "100-102"; a count of 1 or 0 gives "100".
QString RegisterText(int first, int count)
{
    return count > 1 ? QStringLiteral("%1-%2").arg(first).arg(first + count - 1) : QString::number(first);
}

// Input registers are always read-only with function 4; holding registers follow the access.
QString AccessText(RegisterArea area, MapAccess access)
{
    if (area == RegisterArea::Input)
        return QStringLiteral("input, Fun 4, RO");
    switch (access) {
    case MapAccess::Read:
        return QStringLiteral("holding, Fun 3, RO");
    case MapAccess::ReadWrite:
        return QStringLiteral("holding, Fun 3,6, RW");
    case MapAccess::Write:
        return QStringLiteral("holding, Fun 6, written");
    }
    return {};
}

QString Counted(qsizetype count, const char* noun, const char* nouns)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? noun : nouns));
}

// As the report and the EDS write it: "COB-ID 0x185", "COB-ID 0x180 + Device ID".
QString CobIdText(const PdoDescription& pdo, std::optional<int> nodeId)
{
    // Three uppercase hex digits, zero-padded: base 0x180 with node 5 gives "COB-ID 0x185".
    // Without a node ID the base is printed followed by "+ Device ID".
    const auto hex = [](int value) { return QStringLiteral("%1").arg(value, 3, 16, QLatin1Char('0')).toUpper(); };
    if (nodeId)
        return QStringLiteral("COB-ID 0x") + hex(pdo.CobIdBase + *nodeId);
    return QStringLiteral("COB-ID 0x%1 + Device ID").arg(hex(pdo.CobIdBase));
}

// Joins the parts that are not empty with " · ".
QString Joined(const QStringList& parts)
{
    QStringList kept;
    for (const QString& part : parts) {
        if (!part.isEmpty())
            kept << part;
    }
    return kept.join(QStringLiteral(" \u00B7 "));
}

// A box's lines: every entry when they are few, else the first ones and a
// count; in a compact picture one line naming the entries.
template <typename Text, typename Name>
QList<MapLine> ListLines(qsizetype count, bool compact, Text text, Name name)
{
    QList<MapLine> lines;
    // In compact mode a single entry gets no line, and callers add its mnemonic to the title
    // instead. Several entries share one line that carries the first entry's place.
    if (compact) {
        if (count == 1)
            return lines; // the box's title names it
        QStringList names;
        for (qsizetype i = 0; i < std::min<qsizetype>(count, kNamedInCompactLine); ++i)
            names << name(i);
        if (count > kNamedInCompactLine)
            names << QStringLiteral("\u2026");
        lines << MapLine{names.join(QStringLiteral(", ")), MapTone::Plain, text(0).Place};
        return lines;
    }
    // With ShownEntries + 1 entries, all of them are shown rather than replacing the last one by
    // an "… and 1 more" line of the same height. From ShownEntries + 2 entries on, only
    // ShownEntries are listed and the count line follows.
    const qsizetype shown = count <= ShownEntries + 1 ? count : ShownEntries;
    for (qsizetype i = 0; i < shown; ++i)
        lines << text(i);
    if (shown < count)
        lines << MapLine{QStringLiteral("\u2026 and %1 more").arg(count - shown), MapTone::Dimmed, std::nullopt};
    return lines;
}

double BoxHeight(qsizetype lines)
{
    // One line height for the title and one per line, plus padding above and below: three lines
    // take four line heights plus 2 x Padding.
    return LineHeight * static_cast<double>(lines + 1) + 2 * Padding;
}

// The findings at the rows and words of the project's documents.
class ProblemIndex {
public:
    // Stores pointers into findings, so those findings must outlive the index; they come from the
    // MapSource that the builder holds for the whole build. Row findings need Row > 0 and PDO
    // findings need Pdo > 0, where word 0 stands for the PDO as a whole.
    explicit ProblemIndex(const Findings& findings)
    {
        for (const Finding& finding : findings) {
            const FindingPlace& place = finding.Place;
            if (place.Document == VariablesFileName && place.Row > 0)
                rows_[place.Row] << &finding;
            else if (place.Document == PdoFileName && place.Pdo > 0)
                words_[WordKey(place.Direction, place.Pdo, place.Word)] << &finding;
        }
    }

    QList<const Finding*> AtRow(int row) const { return rows_.value(row); }
    QList<const Finding*> AtWord(PdoDirection direction, int pdo, int word) const
    {
        return words_.value(WordKey(direction, pdo, word));
    }
    // Any place outside var.xml is looked up as a PDO word.
    QList<const Finding*> At(const FindingPlace& place) const
    {
        if (place.Document == VariablesFileName)
            return AtRow(place.Row);
        return AtWord(place.Direction, place.Pdo, place.Word);
    }

private:
    static int WordKey(PdoDirection direction, int pdo, int word)
    {
        // Transmit adds 0 and receive adds 100, plus 10 per PDO number and then the word number:
        // receive PDO 3 word 2 gives 132. Keys stay unique while PDO and word numbers stay below
        // 10.
        return (direction == PdoDirection::Transmit ? 0 : 100) + pdo * 10 + word;
    }

    QHash<int, QList<const Finding*>> rows_;
    QHash<int, QList<const Finding*>> words_;
};

void MarkProblems(MapBox& box, const QList<const Finding*>& findings)
{
    // The same finding can arrive through several rows or words of one box, so it is counted and
    // listed once.
    QList<const Finding*> unique;
    for (const Finding* finding : findings) {
        if (!unique.contains(finding))
            unique << finding;
    }
    for (const Finding* finding : std::as_const(unique)) {
        (finding->Level == Severity::Error ? box.Errors : box.Warnings) += 1;
        if (box.ProblemTexts.size() < kListedProblems)
            box.ProblemTexts << MessageBoxText(*finding);
    }
    if (unique.size() > kListedProblems)
        box.ProblemTexts << QStringLiteral("... and %1 more").arg(unique.size() - kListedProblems);
}

class MapBuilder {
public:
    explicit MapBuilder(const MapSource& source) : source_(source), problems_(source.Problems) {}

    // The steps must run in this order. compact_ has to be set before any box builds its lines.
    // LayOutLeft fills entryBlock_, which PlaceRight reads, and PlaceRight sets rightOffset_,
    // which AddLinks uses. The layout is moved out at the end, so a builder is good for one Build.
    MapLayout Build()
    {
        layout_.Title = source_.ProjectName.isEmpty() ? QStringLiteral("Mapping")
                                                      : QStringLiteral("Mapping of %1").arg(source_.ProjectName);
        CollectRows();
        CollectPdoWords();
        compact_ = entries_.size() > kDetailedEntries;
        LayOutRight();
        LayOutLeft();
        PlaceRight();
        AddLinks();
        // The height reaches the lowest box of either column.
        double bottom = Margin + HeaderHeight;
        for (const MapBox& box : std::as_const(layout_.Boxes))
            bottom = std::max(bottom, box.Rect.bottom());
        layout_.Size = QSizeF(2 * Margin + 2 * ColumnWidth + Gap, bottom + Margin);
        return std::move(layout_);
    }

private:
    void CollectRows()
    {
        for (qsizetype i = 0; i < source_.Rows.size(); ++i) {
            const SdoGridRow& row = source_.Rows.at(i);
            const int number = static_cast<int>(i) + 1;
            DeviceAddressBytes bytes{};
            const std::optional<int> first = ParseRegisterAddress(row.AddressWord);
            const std::optional<std::int32_t> quantity = ParseIntegerText(row.Quantity);
            const std::optional<std::uint8_t> access = AccessCodeFromText(row.Access);
            // A row whose device, register, quantity or access does not parse, or whose quantity
            // is negative, is counted as unplaced and gets no entry. Its SDO range box is still
            // drawn.
            if (!ParseDeviceAddress(row.Address, bytes) || !first || !quantity || *quantity < 0 || !access) {
                ++layout_.Unplaced;
                continue;
            }
            Entry entry;
            entry.Place = FindingPlace::In(VariablesFileName)
                              .AtRow(number)
                              .AtColumn(SdoColumnTitles[static_cast<std::size_t>(SdoAddressWordColumn)]);
            entry.DeviceKey = DeviceAddressKey(bytes);
            entry.Device = DeviceAddressText(bytes);
            // Only the input-read code maps to input registers, and only the read-write holding
            // code becomes ReadWrite; every other code reads.
            entry.Area = *access == AccessReadInput ? RegisterArea::Input : RegisterArea::Holding;
            entry.Access = *access == AccessReadWriteHolding ? MapAccess::ReadWrite : MapAccess::Read;
            entry.First = *first;
            // Clipped so the range ends at LastRegisterAddress: starting one below it with
            // quantity 5 gives 2 registers.
            entry.Count = std::min<int>(*quantity, LastRegisterAddress + 1 - *first);
            entry.Mnemonic = row.Mnemonic;
            const std::optional<std::int32_t> index = ParseIntegerText(row.Index);
            // A format is looked up only for an index that fits in 16 bits.
            if (index && *index >= 0 && *index <= 0xFFFF)
                entry.Format = FormatText(source_.Formats.ForSdo(static_cast<std::uint16_t>(*index)));
            entry.Target = row.Index;
            entry.Order = number;
            entries_ << entry;
            // Lets LayOutRight find the entry of each row it puts in a range.
            rowEntry_.insert(number, static_cast<int>(entries_.size()) - 1);
        }
    }

    void CollectPdoWords()
    {
        if (!source_.Pdo)
            return;
        for (const PdoDescription& pdo : PdoTable) {
            const PdoCells& cells = source_.Pdo->Pdo(pdo.Direction, pdo.Number);
            const int carried = PdoWordsCarried(cells);
            for (int w = 1; w <= PdoWordCount; ++w) {
                const PdoWordCells& word = cells.Words[static_cast<std::size_t>(w - 1)];
                // Empty words are skipped without a count; filled words that do not parse count as
                // unplaced.
                if (!PdoWordFilled(word))
                    continue;
                DeviceAddressBytes bytes{};
                const std::optional<int> address = ParseRegisterAddress(word.AddData);
                if (word.AddDev.isEmpty() || !ParseDeviceAddress(word.AddDev, bytes) || !address) {
                    ++layout_.Unplaced;
                    continue;
                }
                Entry entry;
                entry.Place =
                    FindingPlace::In(PdoFileName).AtPdo(pdo.Direction, pdo.Number, w).AtColumn(PdoAddDataColumn);
                entry.DeviceKey = DeviceAddressKey(bytes);
                entry.Device = DeviceAddressText(bytes);
                // Transmit words read registers and receive words write them. Count stays 1, since
                // a word covers one register.
                entry.Access = pdo.Direction == PdoDirection::Transmit ? MapAccess::Read : MapAccess::Write;
                entry.First = *address;
                entry.Mnemonic = word.Mnemonic;
                entry.Format = FormatText(source_.Formats.ForPdoWord(PdoWordKey{pdo.Direction, pdo.Number, w}));
                entry.Target = QLatin1String(pdo.Description) + QString::number(w);
                entry.Carried = w <= carried;
                entry.Order = 100000 + static_cast<int>(entries_.size());
                entries_ << entry;
            }
        }
    }

    // The boxes of the right column, without their final height: SDO ranges, then PDOs.
    void LayOutRight()
    {
        struct IndexedRow {
            int Index;
            int Row;
        };
        // Every row is included, parsed or not, and an unreadable index sorts as 0. The stable
        // sort keeps document order among equal indexes.
        QList<IndexedRow> rows;
        for (qsizetype i = 0; i < source_.Rows.size(); ++i) {
            const std::optional<std::int32_t> index = ParseIntegerText(source_.Rows.at(i).Index);
            rows << IndexedRow{index.value_or(0), static_cast<int>(i) + 1};
        }
        std::stable_sort(rows.begin(), rows.end(),
                         [](const IndexedRow& a, const IndexedRow& b) { return a.Index < b.Index; });
        // Runs of indexes that go on by one (or repeat) and whose rows name one device.
        QList<QList<IndexedRow>> ranges;
        for (const IndexedRow& row : std::as_const(rows)) {
            const QString& device = source_.Rows.at(row.Row - 1).Address;
            if (!ranges.isEmpty()) {
                const IndexedRow& last = ranges.last().last();
                // Indexes 8192, 8193, 8193, 8195 on one device give a range of three rows and a
                // separate range for 8195. The device test compares the address text exactly as
                // written.
                if ((row.Index == last.Index || row.Index == last.Index + 1)
                    && device == source_.Rows.at(last.Row - 1).Address) {
                    ranges.last() << row;
                    continue;
                }
            }
            ranges << QList<IndexedRow>{row};
        }
        for (const QList<IndexedRow>& range : std::as_const(ranges)) {
            MapBox box;
            box.Type = MapBox::Kind::SdoRange;
            const QString first = source_.Rows.at(range.first().Row - 1).Index;
            const QString last = source_.Rows.at(range.last().Row - 1).Index;
            // The title uses the first and last rows' index text and the first row's device
            // address.
            box.Title = Joined({first == last ? first : first + u'-' + last,
                                range.size() > 1 ? Counted(range.size(), "object", "objects") : QString(),
                                source_.Rows.at(range.first().Row - 1).Address});
            const auto rowOf = [&](qsizetype i) -> const SdoGridRow& { return source_.Rows.at(range.at(i).Row - 1); };
            box.Lines = ListLines(
                range.size(), compact_,
                [&](qsizetype i) {
                    return MapLine{Joined({rowOf(i).Index, rowOf(i).Mnemonic}), MapTone::Plain,
                                   FindingPlace::In(VariablesFileName)
                                       .AtRow(range.at(i).Row)
                                       .AtColumn(SdoColumnTitles[static_cast<std::size_t>(SdoIndexColumn)])};
                },
                [&](qsizetype i) { return rowOf(i).Mnemonic.isEmpty() ? rowOf(i).Index : rowOf(i).Mnemonic; });
            box.Place = FindingPlace::In(VariablesFileName)
                            .AtRow(range.first().Row)
                            .AtColumn(SdoColumnTitles[static_cast<std::size_t>(SdoIndexColumn)]);
            QList<const Finding*> findings;
            for (const IndexedRow& row : range) {
                findings << problems_.AtRow(row.Row);
                // The entry targets this range box, whose index in right_ is its coming position.
                // TargetLine stays -1, so the link ends at the title.
                if (const auto found = rowEntry_.constFind(row.Row); found != rowEntry_.cend())
                    entries_[*found].TargetBox = static_cast<int>(right_.size());
            }
            // A compact box with one row has no lines, so the row's mnemonic joins the title.
            if (compact_ && range.size() == 1)
                box.Title = Joined({box.Title, source_.Rows.at(range.first().Row - 1).Mnemonic});
            MarkProblems(box, findings);
            box.Rect = QRectF(0, 0, ColumnWidth, BoxHeight(box.Lines.size()));
            right_ << box;
        }
        if (!source_.Pdo)
            return;
        for (const PdoDescription& pdo : PdoTable) {
            const PdoCells& cells = source_.Pdo->Pdo(pdo.Direction, pdo.Number);
            // A PDO with no filled word gets no box.
            if (std::none_of(cells.Words.begin(), cells.Words.end(), PdoWordFilled))
                continue;
            MapBox box;
            box.Type = MapBox::Kind::Pdo;
            const int carried = PdoWordsCarried(cells);
            // The length counts 2 bytes for each carried word.
            box.Title = Joined({PdoName(pdo.Direction, pdo.Number), CobIdText(pdo, source_.NodeId),
                                QStringLiteral("%1 bytes").arg(2 * carried)});
            // Starts with the findings on the PDO as a whole (word 0), then adds each word's
            // findings in the loop.
            QList<const Finding*> findings = problems_.AtWord(pdo.Direction, pdo.Number, 0);
            for (int w = 1; w <= PdoWordCount; ++w) {
                const PdoWordCells& word = cells.Words[static_cast<std::size_t>(w - 1)];
                const QString name = QLatin1String(pdo.Description) + QString::number(w);
                const QString format = FormatText(source_.Formats.ForPdoWord(PdoWordKey{pdo.Direction, pdo.Number, w}));
                QString text = PdoWordFilled(word)
                                   ? Joined({name, word.AddDev + u':' + word.AddData, word.Mnemonic, format})
                                   : Joined({name, QStringLiteral("not used")});
                if (w > carried)
                    text += QStringLiteral(" (not carried)");
                // Words past the carried count and unused words are dimmed; each line's place
                // opens that word's AddData cell.
                box.Lines << MapLine{
                    text, w > carried || !PdoWordFilled(word) ? MapTone::Dimmed : MapTone::Plain,
                    FindingPlace::In(PdoFileName).AtPdo(pdo.Direction, pdo.Number, w).AtColumn(PdoAddDataColumn)};
                findings << problems_.AtWord(pdo.Direction, pdo.Number, w);
                // Entries of this word link to line w of the box, which is index w - 1 below the
                // title.
                for (Entry& entry : entries_) {
                    if (entry.Place.Document == PdoFileName && entry.Place.Direction == pdo.Direction
                        && entry.Place.Pdo == pdo.Number && entry.Place.Word == w) {
                        entry.TargetBox = static_cast<int>(right_.size());
                        entry.TargetLine = w - 1;
                    }
                }
            }
            // Clicking the box outside its lines opens word 1.
            box.Place = box.Lines.first().Place;
            MarkProblems(box, findings);
            box.Rect = QRectF(0, 0, ColumnWidth, BoxHeight(box.Lines.size()));
            right_ << box;
            ++layout_.PdoCount;
        }
    }

    void LayOutLeft()
    {
        // QMap orders devices by ascending key, which sets their order from top to bottom.
        QMap<quint32, QList<int>> devices;
        for (qsizetype i = 0; i < entries_.size(); ++i)
            devices[entries_.at(i).DeviceKey] << static_cast<int>(i);
        double y = Margin + HeaderHeight;
        const double left = Margin;
        for (QList<int>& members : devices) {
            // Sorting by area, access, first register and then document order puts the registers
            // of each future block side by side.
            std::stable_sort(members.begin(), members.end(), [this](int a, int b) {
                const Entry& x = entries_.at(a);
                const Entry& z = entries_.at(b);
                return std::tuple(x.Area, x.Access, x.First, x.Order) < std::tuple(z.Area, z.Access, z.First, z.Order);
            });
            // Registers of one function that touch or overlap make a block.
            QList<QList<int>> blocks;
            int blockEnd = -1;
            for (const int member : std::as_const(members)) {
                const Entry& entry = entries_.at(member);
                if (!blocks.isEmpty()) {
                    const Entry& head = entries_.at(blocks.last().first());
                    // An entry joins the block when area and access match and it starts no more
                    // than one past the block's end. Holding read entries 100-101 and 102 form one
                    // block ending at 102, and a following 104 starts another.
                    if (head.Area == entry.Area && head.Access == entry.Access && entry.First <= blockEnd + 1) {
                        blocks.last() << member;
                        blockEnd = std::max(blockEnd, entry.First + std::max(entry.Count, 1) - 1);
                        continue;
                    }
                }
                blocks << QList<int>{member};
                blockEnd = entry.First + std::max(entry.Count, 1) - 1;
            }

            MapBox device;
            device.Type = MapBox::Kind::Device;
            device.Title = Joined({entries_.at(members.first()).Device, Counted(blocks.size(), "block", "blocks")});
            // The device box is added before its blocks, so hit-testing from the end finds a block
            // first. Its rectangle is set once the blocks are stacked.
            const qsizetype deviceIndex = layout_.Boxes.size();
            layout_.Boxes << device;
            ++layout_.DeviceCount;
            // Blocks start below the device's title line.
            double blockTop = y + LineHeight + Padding;
            for (const QList<int>& block : std::as_const(blocks)) {
                const Entry& head = entries_.at(block.first());
                int first = head.First;
                int last = head.First;
                for (const int member : block) {
                    first = std::min(first, entries_.at(member).First);
                    last = std::max(last, entries_.at(member).First + std::max(entries_.at(member).Count, 1) - 1);
                }
                MapBox box;
                box.Type = MapBox::Kind::Block;
                box.Access = head.Access;
                box.Title = Joined({QStringLiteral("%1 (%2)").arg(RegisterText(first, last - first + 1),
                                                                  AccessText(head.Area, head.Access)),
                                    block.size() > 1 ? Counted(block.size(), "entry", "entries") : QString()});
                box.Lines = ListLines(
                    block.size(), compact_,
                    [&](qsizetype i) {
                        const Entry& entry = entries_.at(block.at(i));
                        return MapLine{Joined({RegisterText(entry.First, entry.Count), entry.Mnemonic, entry.Format,
                                               QStringLiteral("\u2192 ") + entry.Target}),
                                       entry.Carried ? MapTone::Plain : MapTone::Dimmed, entry.Place};
                    },
                    [&](qsizetype i) {
                        const Entry& entry = entries_.at(block.at(i));
                        return entry.Mnemonic.isEmpty() ? RegisterText(entry.First, entry.Count) : entry.Mnemonic;
                    });
                // The first row or word in document order.
                const int firstOrder = *std::min_element(block.begin(), block.end(), [this](int a, int b) {
                    return entries_.at(a).Order < entries_.at(b).Order;
                });
                box.Place = entries_.at(firstOrder).Place;
                if (compact_ && block.size() == 1)
                    box.Title = Joined({box.Title, head.Mnemonic, QStringLiteral("\u2192 ") + head.Target});
                QList<const Finding*> findings;
                for (const int member : block)
                    findings << problems_.At(entries_.at(member).Place);
                MarkProblems(box, findings);
                box.Rect =
                    QRectF(left + BlockIndent, blockTop, ColumnWidth - 2 * BlockIndent, BoxHeight(box.Lines.size()));
                for (const int member : block)
                    entryBlock_.insert(member, static_cast<int>(layout_.Boxes.size()));
                blockTop = box.Rect.bottom() + BoxGap;
                layout_.Boxes << box;
                ++layout_.BlockCount;
            }
            // The device box spans its title and all of its blocks, and ends one BoxGap below the
            // last block.
            layout_.Boxes[deviceIndex].Rect = QRectF(left, y, ColumnWidth, blockTop - y);
            y = blockTop + BoxGap;
        }
    }

    // Each right box level with the mean of its sources, below the one before.
    void PlaceRight()
    {
        // Collects, for each right box, the tops of the blocks whose entries target it; a block
        // adds its top once per entry, which weights the mean.
        QList<QList<double>> sources(right_.size());
        for (qsizetype i = 0; i < entries_.size(); ++i) {
            const Entry& entry = entries_.at(i);
            if (entry.TargetBox >= 0 && entryBlock_.contains(static_cast<int>(i)))
                sources[entry.TargetBox] << layout_.Boxes.at(entryBlock_.value(static_cast<int>(i))).Rect.top();
        }
        double y = Margin + HeaderHeight;
        const double left = Margin + ColumnWidth + Gap;
        // Right boxes follow all left boxes; this is the index of the first right box.
        rightOffset_ = static_cast<int>(layout_.Boxes.size());
        for (qsizetype i = 0; i < right_.size(); ++i) {
            MapBox box = right_.at(i);
            double top = y;
            if (!sources.at(i).isEmpty()) {
                const double mean = std::accumulate(sources.at(i).begin(), sources.at(i).end(), 0.0)
                                    / static_cast<double>(sources.at(i).size());
                // A box sits at the mean of its sources' tops but never above the previous box's
                // bottom plus a gap. Sources at 100 and 300 with the column already reaching 250
                // put it at 250. Boxes without sources simply stack.
                top = std::max(y, mean);
            }
            box.Rect = QRectF(left, top, ColumnWidth, box.Rect.height());
            y = box.Rect.bottom() + BoxGap;
            layout_.Boxes << box;
        }
    }

    void AddLinks()
    {
        QSet<std::pair<int, int>> drawn; // block, target box and line
        for (qsizetype i = 0; i < entries_.size(); ++i) {
            const Entry& entry = entries_.at(i);
            if (entry.TargetBox < 0 || !entryBlock_.contains(static_cast<int>(i)))
                continue;
            const int blockIndex = entryBlock_.value(static_cast<int>(i));
            const int target = rightOffset_ + entry.TargetBox;
            // TargetLine runs from -1 to 3, so adding 1 keeps it between 0 and 4, below the factor
            // 8, and each box and line gets its own key. Several entries of one block that feed
            // the same line therefore draw one link.
            const int key = target * 8 + entry.TargetLine + 1;
            if (drawn.contains({blockIndex, key}))
                continue;
            drawn.insert({blockIndex, key});
            const QRectF& from = layout_.Boxes.at(blockIndex).Rect;
            const QRectF& to = layout_.Boxes.at(target).Rect;
            // The title takes the first line, so line k of the box starts at LineHeight x (k + 1).
            const double lineTop = entry.TargetLine < 0 ? 0 : LineHeight * (entry.TargetLine + 1);
            MapLink link;
            // Links leave from the middle of the block's title line.
            link.From = QPointF(from.right(), from.top() + Padding + LineHeight / 2);
            link.To = QPointF(to.left(), to.top() + Padding + lineTop + LineHeight / 2);
            link.Access = entry.Access;
            link.Carried = entry.Carried;
            layout_.Links << link;
        }
    }

    const MapSource& source_;
    ProblemIndex problems_;
    MapLayout layout_;
    QList<Entry> entries_;
    QHash<int, int> rowEntry_;   // SDO row number -> entry
    QHash<int, int> entryBlock_; // entry -> its block's box
    QList<MapBox> right_;
    int rightOffset_ = 0;
    bool compact_ = false; // a line per box: the project is large
};

} // namespace

MapLayout LayOutMap(const MapSource& source)
{
    return MapBuilder(source).Build();
}

int MapBoxAt(const MapLayout& layout, const QPointF& point)
{
    // Blocks follow their device, so the last hit is the innermost.
    for (qsizetype i = layout.Boxes.size() - 1; i >= 0; --i) {
        if (layout.Boxes.at(i).Rect.contains(point))
            return static_cast<int>(i);
    }
    // No box contains the point.
    return -1;
}

std::optional<FindingPlace> MapPlaceAt(const MapLayout& layout, const QPointF& point)
{
    const int index = MapBoxAt(layout, point);
    if (index < 0)
        return std::nullopt;
    const MapBox& box = layout.Boxes.at(index);
    const double offset = point.y() - box.Rect.top() - Padding - LineHeight;
    if (offset >= 0) {
        const auto line = static_cast<qsizetype>(offset / LineHeight);
        // Lines without a place, such as the "… and N more" line, fall back to the box's place, as
        // do points on the title and padding.
        if (line < box.Lines.size() && box.Lines.at(line).Place)
            return box.Lines.at(line).Place;
    }
    return box.Place;
}

} // namespace trellim
