/*
 * Gathers, per Modbus device address, the registers that SDO rows and PDO words use.
 * SummariseDevices feeds each SDO row, then the words within each PDO's length, transmit before
 * receive, into a Summariser. It drops entries whose device address, register, quantity or access
 * do not parse and groups the rest in a map keyed by DeviceAddressKey, so devices come out in
 * ascending key order. Take then sorts each device's uses by kind and first register and counts
 * the distinct registers of each kind, merging overlapping ranges.
 */
#include "devicesummary.h"

#include "check/pdowords.h"
#include "documents/integertext.h"
#include "documents/pdotable.h"

#include <QMap>

#include <algorithm>
#include <utility>
#include <vector>

namespace trellim {

namespace {

// Sorts as numbers, so that 192.168.1.9 comes before 192.168.1.10.
using AddressKey = quint32;

// The number of distinct registers the uses of one kind cover.
int DistinctRegisters(const QList<RegisterUse>& uses, RegisterKind kind)
{
    // Half-open spans, so a span's length is end minus first.
    std::vector<std::pair<int, int>> spans; // [first, end)
    for (const RegisterUse& use : uses) {
        if (use.Kind == kind && use.Count > 0)
            spans.emplace_back(use.First, use.First + use.Count);
    }
    // Sorted by start, each span needs comparing only with the furthest end covered so far.
    std::sort(spans.begin(), spans.end());
    int count = 0;
    int coveredTo = -1;
    for (const auto& [first, end] : spans) {
        // For spans [0,4), [2,6) and [10,11): the first adds 4, the second starts counting at 4
        // and adds 2, the third adds 1, giving 7.
        const int from = std::max(first, coveredTo);
        if (end > from)
            count += end - from;
        coveredTo = std::max(coveredTo, end);
    }
    return count;
}

class Summariser {
public:
    void AddSdoRow(const SdoGridRow& row, int number)
    {
        DeviceAddressBytes bytes{};
        const std::optional<int> first = ParseRegisterAddress(row.AddressWord);
        const std::optional<std::int32_t> quantity = ParseIntegerText(row.Quantity);
        const std::optional<std::uint8_t> access = AccessCodeFromText(row.Access);
        // A row is left out unless all four cells parse and the quantity is positive.
        if (!ParseDeviceAddress(row.Address, bytes) || !first || !quantity || *quantity <= 0 || !access)
            return;
        RegisterUse use;
        // Only the input-read access maps to input registers; every other access code counts as
        // holding.
        use.Kind = *access == AccessReadInput ? RegisterKind::Input : RegisterKind::Holding;
        use.First = *first;
        // Registers past the last address do not exist; the check reports the row.
        use.Count = std::min<int>(*quantity, LastRegisterAddress + 1 - *first);
        // SDO registers are always read; only read-write holding access also writes them.
        use.Read = true;
        use.Written = *access == AccessReadWriteHolding;
        use.Source = QStringLiteral("SDO row %1").arg(number);
        use.Mnemonic = row.Mnemonic;
        Add(bytes, std::move(use));
    }

    void AddPdoWord(const PdoWordCells& word, PdoDirection direction, int pdo, int number)
    {
        DeviceAddressBytes bytes{};
        const std::optional<int> address = ParseRegisterAddress(word.AddData);
        // An empty device cell skips the word before parsing.
        if (word.AddDev.isEmpty() || !ParseDeviceAddress(word.AddDev, bytes) || !address)
            return;
        RegisterUse use;
        // PDO words keep the default Holding kind and cover a single register.
        use.First = *address;
        use.Count = 1;
        use.Read = direction == PdoDirection::Transmit;
        use.Written = direction == PdoDirection::Receive;
        use.Source = PdoWordName(direction, pdo, number);
        use.Mnemonic = word.Mnemonic;
        Add(bytes, std::move(use));
    }

    QList<DeviceSummary> Take()
    {
        QList<DeviceSummary> devices;
        devices.reserve(devices_.size());
        for (DeviceSummary& device : devices_) {
            // Stable: uses of one register keep their document order.
            std::stable_sort(device.Uses.begin(), device.Uses.end(), [](const RegisterUse& a, const RegisterUse& b) {
                return std::pair(a.Kind, a.First) < std::pair(b.Kind, b.First);
            });
            device.HoldingRegisters = DistinctRegisters(device.Uses, RegisterKind::Holding);
            device.InputRegisters = DistinctRegisters(device.Uses, RegisterKind::Input);
            // Each summary is moved out of devices_, so Take gives its results once.
            devices << std::move(device);
        }
        return devices;
    }

private:
    void Add(const DeviceAddressBytes& bytes, RegisterUse use)
    {
        // operator[] creates an empty summary on a device's first use, and its address text is set
        // just then.
        DeviceSummary& device = devices_[DeviceAddressKey(bytes)];
        if (device.Address.isEmpty())
            device.Address = DeviceAddressText(bytes);
        device.Uses << std::move(use);
    }

    QMap<AddressKey, DeviceSummary> devices_;
};

} // namespace

QList<DeviceSummary> SummariseDevices(const QList<SdoGridRow>& rows, const std::optional<PdoSettings>& pdo)
{
    Summariser summariser;
    for (qsizetype i = 0; i < rows.size(); ++i)
        summariser.AddSdoRow(rows.at(i), static_cast<int>(i) + 1);
    if (pdo) {
        // This order sets the document order kept among uses of one register: SDO rows, then
        // transmit words, then receive words.
        for (const PdoDirection direction : {PdoDirection::Transmit, PdoDirection::Receive}) {
            for (int n = 1; n <= PdoCount; ++n) {
                const PdoCells& cells = pdo->Pdo(direction, n);
                // Words past the PDO's length are never read or written.
                for (int w = 1; w <= PdoWordsCarried(cells); ++w)
                    summariser.AddPdoWord(cells.Words[static_cast<std::size_t>(w - 1)], direction, n, w);
            }
        }
    }
    return summariser.Take();
}

} // namespace trellim
