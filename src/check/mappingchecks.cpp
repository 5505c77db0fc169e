/*
 * Turns each usable SDO row and each carried PDO word into a span of registers on one device and
 * area. PDO words filled in past their PDO's length get a warning of their own and take no further
 * part. CheckOverlaps then compares each span with the earlier spans of the same device and area,
 * in document order, and classifies each shared register span under one of three rules. Each later
 * place gets at most one warning per rule. The findings are finally stable-sorted into document
 * order.
 */
#include "check/mappingchecks.h"

#include "check/pdowords.h"
#include "documents/documentnames.h"
#include "documents/integertext.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>

namespace trellim {

namespace {

// The registers one row or word reaches.
struct MappedRegisters {
    // Place is where a warning about this span is reported, and First and Last bound the span
    // inclusively.
    FindingPlace Place;
    QString Device; // dotted, canonical
    bool Input = false;
    int First = 0;
    int Last = 0;
    bool Reads = false;
    bool Writes = false;
    // ReadWriteRow is set only for read-write holding SDO rows, which both read and write; receive
    // words write without it.
    bool ReadWriteRow = false;

    // True for SDO rows that only read and for transmit words.
    bool ReadOnly() const { return Reads && !Writes; }
};

enum class Overlap { None, WrittenTwice, WriteRead, ReadTwice };
// OverlapKinds counts the kinds after None, and a kind's array index is its value minus one.
constexpr int OverlapKinds = 3;

Overlap Classify(const MappedRegisters& earlier, const MappedRegisters& later)
{
    // Writing twice is tested first, so two read-write rows sharing registers count as written
    // twice, not as write-read.
    if (earlier.Writes && later.Writes)
        return Overlap::WrittenTwice;
    // Write-read needs a read-write SDO row on one side and a read-only place on the other; a
    // receive word against a read-only place does not qualify.
    if ((later.ReadWriteRow && earlier.ReadOnly()) || (earlier.ReadWriteRow && later.ReadOnly()))
        return Overlap::WriteRead;
    if (earlier.ReadOnly() && later.ReadOnly())
        return Overlap::ReadTwice;
    // A receive word and a transmit word on the same register, for example, give no warning.
    return Overlap::None; // a receive word's register read back elsewhere
}

std::optional<QString> CanonicalDevice(const QString& text)
{
    DeviceAddressBytes bytes{};
    // Text that does not parse, or that parses to all-zero bytes, names no device.
    if (!ParseDeviceAddress(text, bytes) || bytes == DeviceAddressBytes{})
        return std::nullopt;
    // The canonical text makes different spellings of one device fall into the same group.
    return DeviceAddressText(bytes);
}

// Both bounds are inclusive; text that is not an integer or is out of range gives nullopt.
std::optional<int> Number(const QString& text, int low, int high)
{
    const auto value = ParseIntegerText(text);
    if (!value || *value < low || *value > high)
        return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<MappedRegisters> SdoRowRegisters(const SdoGridRow& row, int rowNumber)
{
    const auto device = CanonicalDevice(row.Address);
    const auto first = ParseRegisterAddress(row.AddressWord);
    // A quantity outside 1 to 255, or any unreadable cell, leaves the row out, since its own
    // checks report it.
    const auto quantity = Number(row.Quantity, 1, 255);
    const auto access = AccessCodeFromText(row.Access);
    if (!device || !first || !quantity || !access)
        return std::nullopt;
    MappedRegisters mapped;
    mapped.Place = FindingPlace::In(VariablesFileName).AtRow(rowNumber).AtColumn(QStringLiteral("Address Word"));
    mapped.Device = *device;
    mapped.Input = *access == AccessReadInput;
    mapped.First = *first;
    // The span is clipped at LastRegisterAddress: starting one below it with quantity 5 ends at
    // LastRegisterAddress.
    mapped.Last = std::min(*first + *quantity - 1, LastRegisterAddress);
    // Every SDO row reads, and only read-write holding rows also write.
    mapped.Reads = true;
    mapped.Writes = *access == AccessReadWriteHolding;
    mapped.ReadWriteRow = mapped.Writes;
    return mapped;
}

QString RegisterText(int first, int last)
{
    // Gives "Register 40" for one register or "Registers 40-42" for a span.
    return first == last ? QStringLiteral("Register %1").arg(first)
                         : QStringLiteral("Registers %1-%2").arg(first).arg(last);
}

QString OverlapMessage(Overlap kind, const MappedRegisters& later, const MappedRegisters& earlier, int others)
{
    // The message names only the shared part: a later span 10-20 against an earlier 15-30 gives
    // 15-20.
    const int first = std::max(later.First, earlier.First);
    const int last = std::min(later.Last, earlier.Last);
    const bool several = first != last;
    QString what;
    switch (kind) {
    case Overlap::WrittenTwice:
        what = several ? QStringLiteral("are also written by %1") : QStringLiteral("is also written by %1");
        break;
    case Overlap::WriteRead:
        // The wording takes the later place's side: "written here" when it is the read-write row.
        what = later.ReadWriteRow ? (several ? QStringLiteral("are written here and read as read-only by %1")
                                             : QStringLiteral("is written here and read as read-only by %1"))
                                  : (several ? QStringLiteral("are read here as read-only and written by %1")
                                             : QStringLiteral("is read here as read-only and written by %1"));
        break;
    case Overlap::ReadTwice:
    case Overlap::None:
        what = several ? QStringLiteral("are also read by %1") : QStringLiteral("is also read by %1");
        break;
    }
    QString message = QStringLiteral("%1 of %2 (%3) %4")
                          .arg(RegisterText(first, last), later.Device,
                               later.Input ? QStringLiteral("input registers") : QStringLiteral("holding registers"),
                               what.arg(PlaceWords(earlier.Place)));
    // others counts the further earlier places of this kind beyond the one named.
    if (others == 1)
        message += QStringLiteral(" and 1 more place");
    else if (others > 1)
        message += QStringLiteral(" and %1 more places").arg(others);
    return message;
}

FindingRule OverlapRule(Overlap kind)
{
    switch (kind) {
    case Overlap::WrittenTwice:
        return FindingRule::MappingWrittenTwice;
    case Overlap::WriteRead:
        return FindingRule::MappingWriteRead;
    case Overlap::ReadTwice:
    case Overlap::None:
        break;
    }
    // Read-twice and None both fall through to the read-twice rule, and CheckOverlaps never passes
    // None.
    return FindingRule::MappingReadTwice;
}

// One warning per rule for each place that shares registers with earlier ones.
void CheckOverlaps(const QList<MappedRegisters>& mapped, Findings& findings)
{
    // Places of one device and area, in document order.
    QHash<QString, QList<qsizetype>> groups;
    for (qsizetype i = 0; i < mapped.size(); ++i) {
        const MappedRegisters& later = mapped.at(i);
        // The key appends 'i' or 'h' to the device, so input and holding registers of one device
        // are never compared.
        QList<qsizetype>& group = groups[later.Device + (later.Input ? QLatin1Char('i') : QLatin1Char('h'))];
        std::array<std::optional<qsizetype>, OverlapKinds> firstOther;
        std::array<int, OverlapKinds> others{};
        for (const qsizetype j : group) {
            const MappedRegisters& earlier = mapped.at(j);
            // Spans that share no register are skipped.
            if (earlier.Last < later.First || later.Last < earlier.First)
                continue;
            const Overlap kind = Classify(earlier, later);
            if (kind == Overlap::None)
                continue;
            // WrittenTwice maps to index 0, WriteRead to 1 and ReadTwice to 2.
            const auto k = static_cast<std::size_t>(static_cast<int>(kind) - 1);
            if (firstOther[k])
                ++others[k];
            else
                firstOther[k] = j;
        }
        for (std::size_t k = 0; k < firstOther.size(); ++k) {
            if (!firstOther[k])
                continue;
            const auto kind = static_cast<Overlap>(static_cast<int>(k) + 1);
            findings << Finding(Severity::Warning, OverlapRule(kind), later.Place,
                                OverlapMessage(kind, later, mapped.at(*firstOther[k]), others[k]));
        }
        // A place joins its group only after the comparison, so it never meets itself and every
        // later place meets it.
        group << i;
    }
}

} // namespace

Findings CheckMapping(const QList<SdoGridRow>& rows, const PdoSettings& pdo)
{
    Findings findings;
    QList<MappedRegisters> mapped;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // Row numbers are 1-based, as the findings show them.
        if (const auto registers = SdoRowRegisters(rows.at(r), static_cast<int>(r + 1)))
            mapped << *registers;
    }
    for (const PdoDirection direction : {PdoDirection::Transmit, PdoDirection::Receive}) {
        const bool transmit = direction == PdoDirection::Transmit;
        for (int p = 1; p <= PdoCount; ++p) {
            const PdoCells& cells = pdo.Pdo(direction, p);
            const int carried = PdoWordsCarried(cells);
            for (int w = 1; w <= PdoWordCount; ++w) {
                const PdoWordCells& word = cells.Words[static_cast<std::size_t>(w - 1)];
                const auto device = CanonicalDevice(word.AddDev);
                const auto address = ParseRegisterAddress(word.AddData);
                if (!device || !address)
                    continue;
                const FindingPlace place = FindingPlace::In(PdoFileName).AtPdo(direction, p, w);
                // Words past the PDO's length are warned about and then left out, so they take no
                // part in overlaps.
                if (w > carried) {
                    findings << Finding(
                        Severity::Warning, FindingRule::MappingWordNotCarried,
                        place.AtColumn(QStringLiteral("Add Data")),
                        QStringLiteral(
                            "The word maps register %1 of %2, but the PDO carries %3: the gateway never %4 it")
                            .arg(*address)
                            .arg(*device,
                                 carried == 0 ? QStringLiteral("no words")
                                              : (carried == 1 ? QStringLiteral("only word 1")
                                                              : QStringLiteral("only words 1 to %1").arg(carried)),
                                 transmit ? QStringLiteral("reads") : QStringLiteral("writes")));
                    continue;
                }
                MappedRegisters registers;
                registers.Place = place.AtColumn(QStringLiteral("Add Data"));
                registers.Device = *device;
                registers.First = *address;
                registers.Last = *address;
                // A transmit word reads one holding register and a receive word writes one; Input
                // stays false for both.
                registers.Reads = transmit;
                registers.Writes = !transmit;
                mapped << registers;
            }
        }
    }
    CheckOverlaps(mapped, findings);
    // Document order: the SDO rows, then the transmit and the receive words.
    const auto order = [](const Finding& finding) {
        const FindingPlace& place = finding.Place;
        // Sorting by this tuple puts var.xml before pdo.xml, then orders by row, transmit before
        // receive, then PDO and word; the stable sort keeps findings with equal keys in the order
        // they were added.
        return std::tuple(place.Document == PdoFileName, place.Row, place.Direction == PdoDirection::Receive, place.Pdo,
                          place.Word);
    };
    std::stable_sort(findings.begin(), findings.end(),
                     [&](const Finding& a, const Finding& b) { return order(a) < order(b); });
    return findings;
}

} // namespace trellim
