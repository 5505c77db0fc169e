#pragma once

#include "documents/pdosettings.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

namespace trellim {

// One of the eight PDOs and every name and number the tool knows it by: in
// pdo.xml, in the PDO setting dialog, in the EDS and on the CAN bus.
//
// Number counts the PDOs of one direction from 1 as pdo.xml, the image and
// the EDS do. The dialog's texts number the third and fourth PDOs of a page
// otherwise (receive PDO 3 is captioned "Receive PDO 4", transmit PDO 3's
// words are described "TPDO4_W1" and on): users know the PDOs by those
// captions, so PdoName gives the caption.
struct PdoDescription {
    PdoDirection Direction;
    int Number;                       // 1..4 among the PDOs of Direction
    const char* Caption;              // the dialog's panel caption: "Receive PDO 4"
    const char* Description;          // the dialog's Description column: this and the word number
    const char* Element;              // its element in pdo.xml: "Recive_PDO3"
    const char* WordPrefix;           // starts its word and length elements: "RP3" in "RP3_W2_Add_Data"
    const char* ObjectPrefix;         // the EDS names its words' objects this and the word number
    std::uint16_t CommunicationIndex; // its communication parameter object in the EDS
    std::uint16_t MappingIndex;       // its mapping parameter object in the EDS
    std::uint16_t FirstWordIndex;     // the process-data object of word 1; word w is this + w - 1
    std::uint16_t CobIdBase;          // its COB-ID is this plus the device's node ID
};

// Transmit PDOs 1 to 4, then receive PDOs 1 to 4: the order of pdo.xml.
// clang-format off
inline constexpr std::array<PdoDescription, 8> PdoTable{{
    {PdoDirection::Transmit, 1, "Transmit PDO 1", "TPDO1_W", "Trasmite_PDO1", "TP1", "TPDO1_W", 0x1800, 0x1A00, 0x6000, 0x180},
    {PdoDirection::Transmit, 2, "Transmit PDO 2", "TPDO2_W", "Trasmite_PDO2", "TP2", "TPDO2_W", 0x1801, 0x1A01, 0x6010, 0x280},
    {PdoDirection::Transmit, 3, "Transmit PDO 3", "TPDO4_W", "Trasmite_PDO3", "TP3", "TPDO3_W", 0x1802, 0x1A02, 0x6020, 0x380},
    {PdoDirection::Transmit, 4, "Transmit PDO 4", "TPDO5_W", "Trasmite_PDO4", "TP4", "TPDO4_W", 0x1803, 0x1A03, 0x6030, 0x480},
    {PdoDirection::Receive, 1, "Receive PDO 1", "RPDO1_W", "Recive_PDO1", "RP1", "RPDO1_W", 0x1400, 0x1600, 0x6100, 0x200},
    {PdoDirection::Receive, 2, "Receive PDO 2", "RPDO2_W", "Recive_PDO2", "RP2", "RPDO2_W", 0x1401, 0x1601, 0x6110, 0x300},
    {PdoDirection::Receive, 3, "Receive PDO 4", "RPDO4_W", "Recive_PDO3", "RP3", "RPDO3_W", 0x1402, 0x1602, 0x6120, 0x400},
    {PdoDirection::Receive, 4, "Receive PDO 5", "RPDO5_W", "Recive_PDO4", "RP4", "RPDO4_W", 0x1403, 0x1603, 0x6130, 0x500},
}};
// clang-format on

// The entry of a PDO; pdo 1..PdoCount.
constexpr const PdoDescription& PdoOf(PdoDirection direction, int pdo)
{
    return PdoTable[static_cast<std::size_t>((direction == PdoDirection::Transmit ? 0 : PdoCount) + pdo - 1)];
}

// Whether PdoOf finds every PDO at its place in the table.
constexpr bool PdoTableInOrder()
{
    for (int pdo = 1; pdo <= PdoCount; ++pdo) {
        for (const PdoDirection direction : {PdoDirection::Transmit, PdoDirection::Receive}) {
            if (PdoOf(direction, pdo).Direction != direction || PdoOf(direction, pdo).Number != pdo)
                return false;
        }
    }
    return true;
}

static_assert(PdoTable.size() == 2 * PdoCount && PdoTableInOrder());

// How every surface (report, problems, watch) names a PDO: its dialog
// caption, "Transmit PDO 3", "Receive PDO 4" for receive PDO 3.
inline QString PdoName(PdoDirection direction, int pdo)
{
    return QLatin1String(PdoOf(direction, pdo).Caption);
}

// A word of a PDO named the same way: "Receive PDO 4 word 2".
inline QString PdoWordName(PdoDirection direction, int pdo, int word)
{
    return PdoName(direction, pdo) + QStringLiteral(" word ") + QString::number(word);
}

} // namespace trellim
