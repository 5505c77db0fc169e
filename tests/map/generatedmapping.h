#pragma once

// A generated mapping of any size: rows spread evenly over devices, each
// device's rows in runs of five neighbouring two-register rows (one block
// each), the third run read-write, and a few PDO words on the first devices,
// one of them past its PDO's length.

#include "map/maplayout.h"

#include <algorithm>

namespace trellim::maptest {

inline QString DeviceAddress(int device)
{
    return QStringLiteral("10.0.%1.%2").arg(device / 200).arg(device % 200 + 1);
}

inline MapSource GeneratedMapping(int rowCount, int deviceCount)
{
    MapSource source;
    source.ProjectName = QStringLiteral("Generated");
    source.NodeId = 5;
    const int perDevice = std::max(1, (rowCount + deviceCount - 1) / deviceCount);
    for (int i = 0; i < rowCount; ++i) {
        const int device = i / perDevice;
        const int k = i % perDevice;
        SdoGridRow row;
        row.Index = QStringLiteral("$%1").arg(0x2000 + i, 4, 16, QLatin1Char('0')).toUpper();
        row.Address = DeviceAddress(device);
        row.AddressWord = QString::number((k / 5) * 100 + (k % 5) * 2);
        row.Quantity = QStringLiteral("2");
        row.Access = AccessCodeTexts[k / 5 == 2 ? 1 : 0];
        row.Mnemonic = QStringLiteral("Value %1 of device %2").arg(k).arg(device);
        source.Rows << row;
        source.Formats.SetSdo(static_cast<std::uint16_t>(0x2000 + i),
                              ValueFormatTexts{QStringLiteral("float32"), {}, {}, {}, QStringLiteral("V")});
    }
    PdoSettings pdo = PdoDefaults();
    PdoCells& transmit = pdo.Pdo(PdoDirection::Transmit, 1);
    transmit.Length = 1; // words 1 and 2 carried
    for (int w = 0; w < 3; ++w) {
        transmit.Words[static_cast<std::size_t>(w)].AddDev = DeviceAddress(0);
        transmit.Words[static_cast<std::size_t>(w)].AddData = QString::number(1000 + w);
        transmit.Words[static_cast<std::size_t>(w)].Mnemonic = QStringLiteral("Status %1").arg(w + 1);
    }
    PdoCells& receive = pdo.Pdo(PdoDirection::Receive, 3);
    receive.Words[0].AddDev = DeviceAddress(std::min(1, deviceCount - 1));
    receive.Words[0].AddData = QStringLiteral("$10");
    receive.Words[0].Mnemonic = QStringLiteral("Setpoint");
    source.Pdo = pdo;
    return source;
}

} // namespace trellim::maptest
