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
    return kImageHeaderSize + kSdoRecordSize * sdoRows + kTransmitPdoBlockSize + kReceivePdoBlockSize
           + kGeneralBlockSize;
}

inline constexpr int kLargestImageLength = CompleteImageLength(SdoGridRowCount); // 14,277

// The general block stores every field of pargen.xml at its ImageOffset: all
// but Delay_TCP_MR in G + 0 to G + 24, Delay_TCP_MR after the PDO lengths.
inline constexpr int kGeneralSdoRowsOffset = 25;        // u16
inline constexpr int kGeneralTpdoDimensionsOffset = 27; // 4 x u8
inline constexpr int kGeneralRpdoDimensionsOffset = 31; // 4 x u8
inline constexpr int kGeneralDelayOffset = 35;          // u16 Delay_TCP_MR
inline constexpr std::uint16_t kDefaultDelayTcpMr = 100;
inline constexpr std::uint8_t kDefaultPdoDimension = 4;
static_assert(GeneralParameterFields.back().ImageOffset == kGeneralDelayOffset);

// Whether the field is one of G + 0 to G + 24, which the composition requires.
constexpr bool IsGeneralFixedField(const GeneralParameterField& field)
{
    return field.ImageOffset < kGeneralSdoRowsOffset;
}

// The CAN bit rate in kbit/s for an image baud code (1 to 8); 0 for any other code.
inline int BaudCodeKbits(int code)
{
    return code >= 1 && code <= static_cast<int>(BaudRateTable.size())
               ? QByteArray(BaudRateTable[static_cast<std::size_t>(code - 1)]).toInt()
               : 0;
}

} // namespace trellim
