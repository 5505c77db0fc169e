/*
 * Checks the device address, data address and Delta Send cells of every PDO word. For a load that
 * stopped part way, it keeps only the findings for cells read before the stop. CheckPdoSettings
 * walks transmit then receive PDOs, word by word and cell by cell in loading order, so its
 * findings come out in that order. CheckPdoCellsReadBefore maps the stop and each finding to a
 * LoadingPosition and compares them; a finding's cell comes from its rule, and the stop's cell
 * from the element name it stopped on.
 */
#include "pdochecks.h"

#include "documentnames.h"
#include "integertext.h"

namespace trellim {

namespace {

bool IsWordValue(const QString& text)
{
    const auto value = ParseIntegerText(text);
    // Hexadecimal text above 7FFFFFFF parses as negative, so "$FFFFFFFF" fails here too.
    return value && *value >= 0 && *value <= 0xFFFF;
}

// Where a cell comes in loading order: PDO by PDO (transmit first), word by word, and in a
// word the device address, the register address, Delta Send, the mnemonic.
struct LoadingPosition {
    int Pdo = 0;  // 1..8: transmit 1..4, then receive 1..4
    int Word = 0; // 0: the PDO's own elements, before its words
    int Cell = 0;

    // The defaulted comparison orders by Pdo, then Word, then Cell, following the member order.
    auto operator<=>(const LoadingPosition&) const = default;
};

int PdoPosition(const FindingPlace& place)
{
    // Receive PDOs come after all transmit ones: receive PDO 1 is at position PdoCount + 1.
    return (place.Direction == PdoDirection::Transmit ? 0 : PdoCount) + place.Pdo;
}

// The cell a finding of CheckPdoSettings is about, by the check that made it.
int CellOfCheck(FindingRule rule)
{
    switch (rule) {
    case FindingRule::PdoAddress:
        return 0;
    case FindingRule::PdoDataAddress:
        return 1;
    default:
        return 2; // Delta Send
    }
}

int CellOfElement(const FindingPlace& place)
{
    const auto named = [&](PdoWordField field) {
        return place.Field == PdoWordElementName(place.Direction, place.Pdo, place.Word, field);
    };
    // All four address byte elements map to the one device address cell.
    if (named(PdoWordField::AddDevIpB1) || named(PdoWordField::AddDevIpB2) || named(PdoWordField::AddDevIpB3)
        || named(PdoWordField::AddDevIpB4))
        return 0;
    if (named(PdoWordField::AddData))
        return 1;
    if (named(PdoWordField::DeltaSend))
        return 2;
    return 3; // the mnemonic, read last
}

} // namespace

Findings CheckPdoCellsReadBefore(const PdoSettings& settings, const Finding& stop)
{
    const FindingPlace& at = stop.Place;
    // A stop that is not inside a PDO has no PDO cells before it, so no findings are returned.
    if (at.Pdo <= 0)
        return {};
    // A stop on a PDO's own elements (Word 0) uses cell 0, so only findings from earlier PDOs
    // count.
    const LoadingPosition stopped{PdoPosition(at), at.Word, at.Word > 0 ? CellOfElement(at) : 0};
    Findings readBefore;
    for (const Finding& finding : CheckPdoSettings(settings)) {
        const FindingPlace& place = finding.Place;
        // The test is strict. Stopped at Transmit PDO 2 word 3 on AddData (cell 1), that word's
        // PdoAddress finding is kept, its Delta Send finding is not, and every Transmit PDO 1
        // finding is kept.
        if (LoadingPosition{PdoPosition(place), place.Word, CellOfCheck(finding.Rule)} < stopped)
            readBefore << finding;
    }
    return readBefore;
}

Findings CheckPdoSettings(const PdoSettings& settings)
{
    Findings findings;
    for (const PdoDirection direction : {PdoDirection::Transmit, PdoDirection::Receive}) {
        const bool transmit = direction == PdoDirection::Transmit;
        for (int pdo = 1; pdo <= PdoCount; ++pdo) {
            // The PDO's number in the message is its place on the page.
            const QString prefix =
                (transmit ? QStringLiteral("Error in Transmit PDO%1!! ") : QStringLiteral("Error in Recive PDO%1!! "))
                    .arg(pdo);
            for (int w = 1; w <= PdoWordCount; ++w) {
                const PdoWordCells& word = settings.Pdo(direction, pdo).Words[static_cast<std::size_t>(w - 1)];
                const auto add = [&](FindingRule rule, const QString& column, const QString& message) {
                    findings.append(Finding(Severity::Error, rule,
                                            FindingPlace::In(PdoFileName).AtPdo(direction, pdo, w).AtColumn(column),
                                            prefix + message));
                };

                DeviceAddressBytes octets{};
                // Empty cells are not checked. The parsed octets are discarded; only the success
                // result is used.
                if (!word.AddDev.isEmpty() && !ParseDeviceAddress(word.AddDev, octets))
                    add(FindingRule::PdoAddress, PdoAddDevColumn,
                        QStringLiteral("Address Device TCP [") + word.AddDev
                            + QStringLiteral("] must be a valid TCP IP Address (Ex. 192.168.1.125). "));
                if (!word.AddData.isEmpty() && !IsWordValue(word.AddData))
                    add(FindingRule::PdoDataAddress, PdoAddDataColumn,
                        QStringLiteral("Address Data must be between 0 and $FFFF. "));
                // Delta Send is checked only for transmit PDOs.
                if (transmit && !word.DeltaSend.isEmpty() && !IsWordValue(word.DeltaSend))
                    add(FindingRule::PdoDeltaSend, PdoDeltaSendColumn,
                        QStringLiteral("Value of Delta Send must be between 0 and $FFFF. "));
            }
        }
    }
    return findings;
}

} // namespace trellim
