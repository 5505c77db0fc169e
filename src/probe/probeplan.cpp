/*
 * Turns project documents into a ProbePlan: SDO grid rows and PDO words that pass their checks
 * become ProbeRequests, and what cannot be probed becomes an error Finding instead of stopping the
 * plan. PlanProjectProbe reads the variables document and passes its rows, optionally limited to a
 * range, to AddSdoRow, then the PDO settings to AddPdoWords when asked. Each row or word is
 * checked field by field and stops at its first problem, so it adds at most one Finding.
 * ReadProbeConnectionValues checks the port and the time-out separately, so one bad value does not
 * hide the other.
 */
#include "probe/probeplan.h"

#include "documents/documentnames.h"
#include "documents/generalparameters.h"
#include "documents/integertext.h"
#include "documents/sdotable.h"
#include "workspace/projectpaths.h"

namespace trellim {

namespace {

// Every problem a probe plan reports is an error.
Finding Problem(FindingRule rule, const FindingPlace& place, const QString& message)
{
    return Finding(Severity::Error, rule, place, message);
}

// The device of a dotted address text, or a problem: a device at 0.0.0.0
// would be a connection to this computer, not to a device.
std::optional<QString> Device(const QString& text, const FindingPlace& place, ProbePlan& plan)
{
    DeviceAddressBytes bytes{};
    if (!ParseDeviceAddress(text, bytes)) {
        plan.Problems << Problem(FindingRule::ProbeDeviceAddress, place,
                                 QStringLiteral("'%1' is not a device address").arg(text));
        return std::nullopt;
    }
    if (bytes == DeviceAddressBytes{}) {
        plan.Problems << Problem(FindingRule::ProbeDeviceAddress, place, QStringLiteral("no device address (0.0.0.0)"));
        return std::nullopt;
    }
    // The device text is rebuilt from the parsed bytes rather than kept as the row wrote it.
    return DeviceAddressText(bytes);
}

} // namespace

void AddSdoRow(ProbePlan& plan, const SdoGridRow& row, int rowNumber)
{
    const FindingPlace place = FindingPlace::In(VariablesFileName).AtRow(rowNumber);

    // Quantity is checked first, so a Quantity 0 row is skipped even when its other cells are bad.
    const auto quantity = ParseIntegerText(row.Quantity);
    if (!quantity || *quantity < 0 || *quantity > 255) {
        plan.Problems << Problem(FindingRule::ProbeQuantity, place.AtColumn(QStringLiteral("Quantity")),
                                 QStringLiteral("Quantity '%1' is not a number from 0 to 255").arg(row.Quantity));
        return;
    }
    if (*quantity == 0) {
        ++plan.SkippedRows;
        return;
    }
    const auto device = Device(row.Address, place.AtColumn(QStringLiteral("IP Address")), plan);
    if (!device)
        return;
    const auto address = ParseIntegerText(row.AddressWord);
    if (!address || *address < 0 || *address > 0xFFFF) {
        plan.Problems << Problem(
            FindingRule::ProbeRegisterAddress, place.AtColumn(QStringLiteral("Address Word")),
            QStringLiteral("Address Word '%1' is not a register address from 0 to 65535").arg(row.AddressWord));
        return;
    }
    // Example: word 65530 with Quantity 10 ends at 65539 and is refused; word 65535 with Quantity
    // 1 ends at 65535 and passes.
    if (*address + *quantity - 1 > 0xFFFF) {
        plan.Problems << Problem(
            FindingRule::ProbeRegisterRange, place.AtColumn(QStringLiteral("Quantity")),
            QStringLiteral("%1 words from word %2 go past register 65535").arg(*quantity).arg(*address));
        return;
    }
    const auto access = AccessCodeFromText(row.Access);
    if (!access) {
        plan.Problems << Problem(FindingRule::ProbeAccess, place.AtAttribute(QStringLiteral("Read_Write")),
                                 QStringLiteral("the access type is unknown"));
        return;
    }

    ProbeRequest request;
    // Port stays 0, so the probe's own port applies.
    request.Place = place;
    request.Device = *device;
    request.Address = static_cast<std::uint16_t>(*address);
    request.Quantity = *quantity;
    request.Access = *access;
    request.Mnemonic = row.Mnemonic;
    plan.Requests << request;
}

void AddPdoWords(ProbePlan& plan, const PdoSettings& settings)
{
    // Transmit before receive, then PDO and word in ascending order, which keeps the requests in
    // document order.
    for (const PdoDirection direction : {PdoDirection::Transmit, PdoDirection::Receive}) {
        for (int pdo = 1; pdo <= PdoCount; ++pdo) {
            for (int word = 1; word <= PdoWordCount; ++word) {
                // Words are numbered from 1 but stored from index 0.
                const PdoWordCells& cells = settings.Pdo(direction, pdo).Words[static_cast<std::size_t>(word - 1)];
                // A word missing either cell is left out silently; it is neither a problem nor a
                // skipped row.
                if (cells.AddDev.isEmpty() || cells.AddData.isEmpty())
                    continue;
                const FindingPlace place = FindingPlace::In(PdoFileName).AtPdo(direction, pdo, word);
                const auto device = Device(cells.AddDev, place.AtColumn(QStringLiteral("Add Dev")), plan);
                if (!device)
                    continue;
                const auto address = ParseIntegerText(cells.AddData);
                if (!address || *address < 0 || *address > 0xFFFF) {
                    plan.Problems << Problem(
                        FindingRule::ProbeRegisterAddress, place.AtColumn(QStringLiteral("Add Data")),
                        QStringLiteral("Add Data '%1' is not a register address from 0 to 65535").arg(cells.AddData));
                    continue;
                }
                ProbeRequest request;
                request.Place = place;
                request.Device = *device;
                request.Address = static_cast<std::uint16_t>(*address);
                request.Quantity = 1;
                // PDO words are always read as holding registers, one register each.
                request.Access = AccessReadHolding;
                request.Mnemonic = cells.Mnemonic;
                plan.Requests << request;
            }
        }
    }
}

ProbePlan PlanProjectProbe(const ProjectPaths& paths, std::optional<SdoRowRange> rows, bool pdoWords)
{
    ProbePlan plan;
    const SdoReadResult variables = SdoGridRead(ReadSdoTable(paths.Variables));
    const QList<SdoGridRow> whole = RowsReadWhole(variables);
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // Row numbers are 1-based and the range includes both ends; rows outside it are neither
        // planned nor counted as skipped.
        const int rowNumber = static_cast<int>(i) + 1;
        if (!rows || (rowNumber >= rows->First && rowNumber <= rows->Last))
            AddSdoRow(plan, whole.at(i), rowNumber);
    }
    // The document's stop is added after the rows it did give, so row problems come first.
    if (variables.Stop)
        plan.Problems << *variables.Stop;

    if (pdoWords) {
        // Values loaded over the defaults are still planned when loading stopped early.
        PdoSettings settings = PdoDefaults();
        const PdoLoadResult loaded = ReadPdoSettings(paths.Pdo, settings);
        AddPdoWords(plan, settings);
        if (loaded.Stop)
            plan.Problems << *loaded.Stop;
    }
    return plan;
}

ProbeConnectionValues ReadProbeConnectionValues(const QString& generalParametersPath)
{
    ProbeConnectionValues result;
    GeneralParameters values = GeneralParameterDefaults();
    const GeneralParametersRead read = ReadGeneralParameters(generalParametersPath, values);
    // When the document stops, both values stay nullopt and the stop is the only problem.
    if (read.Stop) {
        result.Problems << *read.Stop;
        return result;
    }
    const FindingPlace place = FindingPlace::In(GeneralParametersFileName);

    const auto port = ParseIntegerText(values.Port);
    // Port 0 is refused; the range is 1 to 65535.
    if (port && *port >= 1 && *port <= 0xFFFF)
        result.Port = static_cast<std::uint16_t>(*port);
    else
        result.Problems << Problem(FindingRule::ProbePort, place.AtElement(QStringLiteral("Port")),
                                   QStringLiteral("Port '%1' is not a TCP port from 1 to 65535").arg(values.Port));

    const auto timeout = ParseIntegerText(values.TimeOut);
    if (timeout && *timeout > 0)
        result.TimeoutMs = *timeout;
    else
        result.Problems << Problem(FindingRule::ProbeTimeout, place.AtElement(QStringLiteral("Time_Out")),
                                   QStringLiteral("TimeOut (ms) '%1' is not a time above 0").arg(values.TimeOut));
    return result;
}

} // namespace trellim
