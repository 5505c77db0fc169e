#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace trellim {

// A read of holding (function 3) or input registers (function 4) as one
// Modbus TCP frame carries it.
struct ModbusRead {
    std::uint16_t Transaction = 0;
    std::uint8_t Unit = 0;
    std::uint8_t Function = 3;
    std::uint16_t Address = 0;
    std::uint16_t Count = 1; // 1 to 125
};

// The request frame: MBAP header (transaction, protocol 0, length 6, unit),
// then function, first register and count, all big-endian.
QByteArray ModbusReadFrame(const ModbusRead& read);

// What the bytes received for a read say so far.
struct ModbusReplyVerdict {
    enum class Kind {
        Incomplete, // a sound beginning; the rest has not arrived
        Values,     // Values holds the registers; fewer than asked is possible
        Exception,  // ExceptionCode holds the code the device sent (0 to 255)
        Fault,      // the reply breaks the protocol; Fault says how
    };
    Kind Verdict = Kind::Incomplete;
    QList<std::uint16_t> Values;
    int ExceptionCode = 0;
    QString Fault;           // "reply for unit 7, asked 255"
    qsizetype FrameSize = 0; // bytes of the reply once known (Incomplete: 0 while the header is short)
};

// Judges the bytes received since the read was sent. Every field is checked
// before a value is taken: transaction, protocol, unit, function, the
// length and the byte count. A fault is reported as soon as the bytes show
// it, without waiting for a length the header announces. Bytes past the
// reply are not looked at.
ModbusReplyVerdict JudgeModbusReply(const ModbusRead& read, const QByteArray& received);

} // namespace trellim
