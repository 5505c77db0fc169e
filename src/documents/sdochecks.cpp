/*
 * Checks the SDO table's text cells before they are saved, turning table rows into SdoRecord
 * values and giving one Finding per refused cell. Each finding is placed at the variables file, a
 * 1-based row and a column title. CheckSdoGrid runs the checks in a fixed order: access texts on
 * every grid row, then CollectSdoRows up to the first row with an empty index, then duplicate
 * indexes over the collected records, then filled rows left beyond that end.
 * CheckSdoRegisterRanges runs apart from them and gives warnings rather than errors.
 */
#include "sdochecks.h"

#include "documentnames.h"
#include "integertext.h"

#include <QHash>

#include <algorithm>

namespace trellim {

// Indexed by column number: Failure looks titles up by it and SdoColumnOfTitle maps a title back
// to it, so the order must match the column constants.
const std::array<QString, 6> SdoColumnTitles = {
    QStringLiteral("CANOpen Index"), QStringLiteral("Address Device TCP"), QStringLiteral("Address Word"),
    QStringLiteral("Quantity"),      QStringLiteral("Read/Write"),         QStringLiteral("Mnemonic"),
};

namespace {

// column must lie within 0..5, since it indexes SdoColumnTitles directly.
Finding Failure(FindingRule rule, int row, int column, const QString& message)
{
    return Finding(
        Severity::Error, rule,
        FindingPlace::In(VariablesFileName).AtRow(row).AtColumn(SdoColumnTitles[static_cast<std::size_t>(column)]),
        message);
}

// A text that does not convert counts as -1, which every range refuses.
std::int32_t ValueOrMinusOne(const QString& text)
{
    return ParseIntegerText(text).value_or(-1);
}

bool InRange(std::int32_t value, std::int32_t low, std::int32_t high)
{
    // Both ends are inclusive.
    return value >= low && value <= high;
}

} // namespace

// The match is exact and case-sensitive; an unknown title gives -1.
int SdoColumnOfTitle(const QString& title)
{
    for (std::size_t i = 0; i < SdoColumnTitles.size(); ++i) {
        if (SdoColumnTitles[i] == title)
            return static_cast<int>(i);
    }
    return -1;
}

QString SdoAccessMessage(int line)
{
    QStringList quoted;
    for (const QString& text : AccessCodeTexts)
        quoted.append(u'"' + text + u'"');
    const QString ending = line > 0 ? QStringLiteral(" (Line %1). ").arg(line) : QStringLiteral(". ");
    return QStringLiteral("Error!! Read/Write must be ") + quoted.join(QStringLiteral(" or ")) + ending;
}

// Only non-empty texts are checked, and on every grid row, including rows past the table's end; an
// empty access in a table row is refused by CollectSdoRows instead.
Findings CheckSdoAccessTexts(const QList<SdoGridRow>& grid)
{
    Findings failures;
    for (qsizetype i = 0; i < grid.size(); ++i) {
        const QString& access = grid[i].Access;
        const int row = static_cast<int>(i) + 1;
        if (!access.isEmpty() && !AccessCodeFromText(access))
            failures.append(Failure(FindingRule::SdoAccess, row, SdoAccessColumn, SdoAccessMessage(row)));
    }
    return failures;
}

SdoCollection CollectSdoRows(const QList<SdoGridRow>& grid)
{
    SdoCollection collection;
    for (qsizetype i = 0; i < grid.size(); ++i) {
        const SdoGridRow& cells = grid[i];
        // The first empty Index ends the table, and later rows are not collected;
        // CheckSdoRowsAfterTableEnd reports any filled ones.
        if (cells.Index.isEmpty())
            break;
        const int row = static_cast<int>(i) + 1;
        SdoRecord record;

        // Each field is checked on its own, so one row can give several findings. The record is
        // appended even when fields fail, so SdoRows keeps one entry per table row, in row order.
        const std::int32_t index = ValueOrMinusOne(cells.Index);
        if (InRange(index, SdoFirstIndex, SdoLastIndex))
            record.Index = static_cast<std::uint16_t>(index);
        else
            collection.Failures.append(
                Failure(FindingRule::SdoIndexRange, row, SdoIndexColumn,
                        QStringLiteral("Error!! CANOpen Index must be between 0x2000 and 0x5FFF. ")));

        DeviceAddressBytes bytes{};
        if (!ParseDeviceAddress(cells.Address, bytes))
            collection.Failures.append(
                Failure(FindingRule::SdoAddress, row, SdoAddressColumn,
                        QStringLiteral("Error!! Address Device TCP [") + cells.Address
                            + QStringLiteral("] must be a valid TCP IP Address (Ex. 192.168.1.125). ")));
        // The bytes are copied whether or not the address was accepted.
        record.IpAddB1 = bytes[0];
        record.IpAddB2 = bytes[1];
        record.IpAddB3 = bytes[2];
        record.IpAddB4 = bytes[3];

        const std::int32_t word = ValueOrMinusOne(cells.AddressWord);
        if (InRange(word, 0, 65535))
            record.AddressWord = static_cast<std::uint16_t>(word);
        else
            collection.Failures.append(Failure(FindingRule::SdoAddressWord, row, SdoAddressWordColumn,
                                               QStringLiteral("Error!! Address Word must be between 0 and 65535. ")));

        const std::int32_t quantity = ValueOrMinusOne(cells.Quantity);
        // A quantity of 0 passes here, while SdoRegisterRangeProblem only looks at quantities
        // 1..255.
        if (InRange(quantity, 0, 255))
            record.Quantity = static_cast<std::uint8_t>(quantity);
        else
            collection.Failures.append(Failure(FindingRule::SdoQuantity, row, SdoQuantityColumn,
                                               QStringLiteral("Error!! Quantity must be between 0 and 255. ")));

        if (const auto code = AccessCodeFromText(cells.Access))
            record.ReadWrite = *code;
        else
            collection.Failures.append(Failure(FindingRule::SdoAccess, row, SdoAccessColumn, SdoAccessMessage()));

        record.Mnemonic = cells.Mnemonic;
        collection.SdoRows.append(record);
    }
    return collection;
}

Findings CheckSdoDuplicateIndexes(const QList<SdoRecord>& rows, const QList<int>& fileLines)
{
    // The place of the i-th row: its table row, or its line in a file.
    const auto placeOf = [&](qsizetype i) {
        // QList::value yields 0 for an i past the end of fileLines.
        return fileLines.isEmpty() ? static_cast<int>(i) + 1 : fileLines.value(i);
    };
    const QString unit = fileLines.isEmpty() ? QStringLiteral("row") : QStringLiteral("line");
    Findings failures;
    // Only the second use of an index is reported, naming the first. For example, 0x2000 at rows
    // 1, 3 and 5 gives one finding at row 3 that names row 1, and row 5 gets none.
    QHash<std::uint16_t, qsizetype> firstRow; // index -> row that used it first
    QHash<std::uint16_t, bool> reported;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const std::uint16_t index = rows[i].Index;
        if (index == 0)
            continue; // its index failed its own check, which already says so
        const auto first = firstRow.constFind(index);
        if (first == firstRow.cend()) {
            firstRow.insert(index, i);
            continue;
        }
        if (reported.value(index))
            continue;
        reported.insert(index, true);
        failures.append(Failure(FindingRule::SdoDuplicateIndex, placeOf(i), SdoIndexColumn,
                                QStringLiteral("Error!! CANOpen Index %1 is used in %2 %3 already. ")
                                    .arg(HexText(index), unit)
                                    .arg(placeOf(*first))));
    }
    return failures;
}

bool IsFilledSdoRow(const SdoGridRow& row)
{
    // A cell of only blanks counts as empty.
    for (const QString* cell :
         {&row.Index, &row.Address, &row.AddressWord, &row.Quantity, &row.Access, &row.Mnemonic}) {
        if (!cell->trimmed().isEmpty())
            return true;
    }
    return false;
}

std::optional<Finding> CheckSdoRowsAfterTableEnd(const QList<SdoGridRow>& grid)
{
    // With no empty index, end equals the grid size and the loop below does not run. For example,
    // with rows 1-2 filled, row 3's index empty and rows 5 and 7 filled: end=2, first=4, last=6,
    // giving "Row 3 has no CANopen Index, so rows 5 to 7 would not be saved."
    const auto endAt =
        std::find_if(grid.cbegin(), grid.cend(), [](const SdoGridRow& row) { return row.Index.isEmpty(); });
    const qsizetype end = endAt - grid.cbegin();
    qsizetype first = -1, last = -1;
    // The end row's own other cells are not counted: clearing an index is how
    // a row at the end of the table is let go.
    for (qsizetype i = end + 1; i < grid.size(); ++i) {
        if (!IsFilledSdoRow(grid[i]))
            continue;
        if (first < 0)
            first = i;
        last = i;
    }
    if (first < 0)
        return std::nullopt;
    const int endRow = static_cast<int>(end) + 1;
    const QString lost = first == last
                             ? QStringLiteral("so row %1 would not be saved").arg(first + 1)
                             : QStringLiteral("so rows %1 to %2 would not be saved").arg(first + 1).arg(last + 1);
    return Failure(FindingRule::SdoRowsAfterEnd, endRow, SdoIndexColumn,
                   QStringLiteral("Row %1 has no CANopen Index, %2. Fill row %1 or delete it.").arg(endRow).arg(lost));
}

SdoCheckResult CheckSdoGrid(const QList<SdoGridRow>& grid)
{
    SdoCheckResult result;
    // The findings keep this order: access texts, field checks, duplicates, then rows after the
    // end.
    result.Failures = CheckSdoAccessTexts(grid);
    SdoCollection collection = CollectSdoRows(grid);
    result.Failures += collection.Failures;
    // No file lines are passed, so duplicates are placed at table rows and worded with "row".
    result.Failures += CheckSdoDuplicateIndexes(collection.SdoRows);
    if (const auto afterEnd = CheckSdoRowsAfterTableEnd(grid))
        result.Failures += *afterEnd;
    result.SdoRows = std::move(collection.SdoRows);
    return result;
}

std::optional<QString> SdoRegisterRangeProblem(const SdoGridRow& row)
{
    const std::int32_t word = ValueOrMinusOne(row.AddressWord);
    const std::int32_t quantity = ValueOrMinusOne(row.Quantity);
    // Values failing their own range are left to the other checks. For example, word 65530 with
    // quantity 10 ends at 65539, past 65535, so a problem is returned. The sum stays at most
    // 65535+254, so it cannot overflow.
    if (!InRange(word, 0, 65535) || !InRange(quantity, 1, 255) || word + quantity - 1 <= 65535)
        return std::nullopt;
    return QStringLiteral("Quantity %1 from Address Word %2 goes past register 65535 (up to %3): the device has no "
                          "such registers, so the gateway cannot serve them.")
        .arg(quantity)
        .arg(word)
        .arg(word + quantity - 1);
}

Findings CheckSdoRegisterRanges(const QList<SdoGridRow>& grid)
{
    Findings warnings;
    // It stops at the first empty index, as CollectSdoRows does. Each finding is built with
    // Failure and then lowered to a warning, so it does not block saving as an error would.
    for (qsizetype i = 0; i < grid.size() && !grid[i].Index.isEmpty(); ++i) {
        if (const auto problem = SdoRegisterRangeProblem(grid[i])) {
            Finding warning =
                Failure(FindingRule::SdoRegisterRange, static_cast<int>(i) + 1, SdoAddressWordColumn, *problem);
            warning.Level = Severity::Warning;
            warnings.append(warning);
        }
    }
    return warnings;
}

} // namespace trellim
