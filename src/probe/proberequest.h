#pragma once

#include "documents/finding.h"
#include "documents/sdovariables.h"

#include <QString>

#include <cstdint>

namespace trellim {

// The most registers one Modbus read may ask for; longer reads are split.
inline constexpr int ModbusMaxReadWords = 125;
// The unit identifier of devices reached directly over TCP.
inline constexpr int ProbeDefaultUnit = 255;
// Rows at most this many unmapped registers apart are read in one request:
// a read of a few spare registers costs less than a second round trip.
inline constexpr int ProbeDefaultMaxGap = 4;
// The largest gap the probe bridges.
inline constexpr int ProbeMaxGapLimit = ModbusMaxReadWords - 2;
// The most requests the probe keeps in flight on one connection.
inline constexpr int ProbeMaxPipeline = 16;

// One read the probe makes: an SDO row or a PDO word, the device it maps to
// and its registers.
struct ProbeRequest {
    // Where the registers are mapped: Document with Row, or with Pdo,
    // Direction and Word.
    FindingPlace Place;
    QString Device;                          // dotted IPv4 address, "10.0.0.5"
    std::uint16_t Port = 0;                  // 0: the probe's port (ProbeSettings::Port)
    std::uint16_t Address = 0;               // first register
    int Quantity = 1;                        // registers, 1 to 255
    std::uint8_t Access = AccessReadHolding; // function 4 for AccessReadInput, else 3
    QString Mnemonic;                        // the row's or word's name, for people; may be empty

    // The Modbus function the read uses.
    int Function() const { return Access == AccessReadInput ? 4 : 3; }

    bool operator==(const ProbeRequest&) const = default;
};

struct ProbeSettings {
    std::uint16_t Port = 502;
    int TimeoutMs = 1000;        // per request, and for opening a connection
    int Unit = ProbeDefaultUnit; // 0 to 255
    int ParallelDevices = 16;    // devices talked to at once
    // After this many time-outs in a row a device's remaining rows are not
    // tried: a device that never answers would otherwise cost a time-out per row.
    int TimeoutsBeforeGivingUp = 3;
    // Rows of a device this many unmapped registers apart or closer are read
    // together (0: only rows that overlap or touch); see PlanRegisterReads.
    int MaxGap = ProbeDefaultMaxGap;
    // Requests a device may have in flight at once on its connection
    // (1 to ProbeMaxPipeline); a device that cannot serve them falls back to one.
    int Pipeline = 1;
};

} // namespace trellim
