#pragma once

#include "documents/generalparameters.h"
#include "documents/pdosettings.h"
#include "documents/sdovariables.h"

#include <QByteArray>

#include <array>
#include <cstdint>

namespace trellim {

// The flat layout of bank.bin: a 16-byte header of four u32 block offsets,
// the SDO table (10 bytes a row), the transmit PDO block (4 PDOs x 4 words x
// 8 bytes), the receive PDO block (4 x 4 x 6 bytes) and the 37-byte general
// block. Every multi-byte field is little-endian.

inline constexpr int kImageHeaderSize = 16;
inline constexpr int kSdoRecordSize = 10;
inline constexpr int kTransmitWordSize = 8;
inline constexpr int kReceiveWordSize = 6;
inline constexpr int kTransmitPdoBlockSize = PdoCount * PdoWordCount * kTransmitWordSize; // 128
inline constexpr int kReceivePdoBlockSize = PdoCount * PdoWordCount * kReceiveWordSize;   // 96
inline constexpr int kGeneralBlockSize = 37;

// Bytes of an image with this many SDO rows (277 with none).
constexpr int CompleteImageLength(int sdoRows)
{
    return kImageHeaderSize + kSdoRecordSize * sdoRows + kTransmitPdoBlockSize
           + kReceivePdoBlockSize + kGeneralBlockSize;
}

inline constexpr int kLargestImageLength = CompleteImageLength(SdoGridRowCount); // 14,277

// One field of the general block taken from an element of pargen.xml.
struct GeneralField {
    const char* element;
    int offset; // from the block's start
    int width;  // 1 or 2
    int adjustment = 0; // added to the element's value
};

// G + 0 to G + 24, in the order they are stored; CAN_Baud is stored plus one.
inline constexpr std::array<GeneralField, 23> kGeneralFields{{
    {GeneralParameterElements[0], 0, 1},
    {GeneralParameterElements[1], 1, 1, 1}, // pargen.xml counts baud rates from 0, the device from 1
    {GeneralParameterElements[2], 2, 1},
    {GeneralParameterElements[3], 3, 1},
    {GeneralParameterElements[4], 4, 1},
    {GeneralParameterElements[5], 5, 1},
    {GeneralParameterElements[6], 6, 1},
    {GeneralParameterElements[7], 7, 1},
    {GeneralParameterElements[8], 8, 1},
    {GeneralParameterElements[9], 9, 1},
    {GeneralParameterElements[10], 10, 1},
    {GeneralParameterElements[11], 11, 1},
    {GeneralParameterElements[12], 12, 1},
    {GeneralParameterElements[13], 13, 1},
    {GeneralParameterElements[14], 14, 1},
    {GeneralParameterElements[15], 15, 1},
    {GeneralParameterElements[16], 16, 2},
    {GeneralParameterElements[17], 18, 2},
    {GeneralParameterElements[18], 20, 1},
    {GeneralParameterElements[19], 21, 1},
    {GeneralParameterElements[20], 22, 1},
    {GeneralParameterElements[21], 23, 1},
    {GeneralParameterElements[22], 24, 1},
}};

inline constexpr int kGeneralSdoRowsOffset = 25;       // u16
inline constexpr int kGeneralTpdoDimensionsOffset = 27; // 4 x u8
inline constexpr int kGeneralRpdoDimensionsOffset = 31; // 4 x u8
inline constexpr int kGeneralDelayOffset = 35;          // u16 Delay_TCP_MR
inline constexpr std::uint16_t kDefaultDelayTcpMr = 100;
inline constexpr std::uint8_t kDefaultPdoDimension = 4;

// The CAN bit rate in kbit/s for an image baud code (1 to 8); 0 for any other code.
inline int BaudCodeKbits(int code)
{
    return code >= 1 && code <= static_cast<int>(BaudRateTable.size())
               ? QByteArray(BaudRateTable[static_cast<std::size_t>(code - 1)]).toInt()
               : 0;
}

} // namespace trellim
