/*
 * Builds the Modbus TCP request frame for a register read, and judges the bytes received for it as
 * they arrive. JudgeModbusReply checks each header field as soon as its bytes are present, so a
 * broken reply is reported early. It reports Incomplete, with FrameSize set once the length field
 * is in, until the whole frame has come. Only then does it take the register values or the
 * exception code. The small helpers read and write big-endian words and build the fault texts.
 */
#include "probe/modbusframe.h"

namespace trellim {

namespace {

constexpr qsizetype HeaderSize = 7; // transaction, protocol, length, unit
// The high bit of the function byte marks an exception reply: 0x83 answers function 3.
constexpr std::uint8_t ExceptionFlag = 0x80;

void AppendWord(QByteArray& frame, std::uint16_t word)
{
    // High byte first: 0x1234 goes out as 0x12, then 0x34.
    frame.append(static_cast<char>(word >> 8));
    frame.append(static_cast<char>(word & 0xFF));
}

std::uint8_t Byte(const QByteArray& bytes, qsizetype at)
{
    return static_cast<std::uint8_t>(bytes.at(at));
}

std::uint16_t Word(const QByteArray& bytes, qsizetype at)
{
    // Bytes 0x01 0x2C give 0x012C, that is 300.
    return static_cast<std::uint16_t>((Byte(bytes, at) << 8) | Byte(bytes, at + 1));
}

ModbusReplyVerdict Fault(const QString& text)
{
    ModbusReplyVerdict verdict;
    verdict.Verdict = ModbusReplyVerdict::Kind::Fault;
    verdict.Fault = text;
    return verdict;
}

QString Mismatch(const char* field, int got, int asked)
{
    return QStringLiteral("reply for %1 %2, asked %3").arg(QLatin1String(field)).arg(got).arg(asked);
}

QString LengthFault(int length, int expected)
{
    return QStringLiteral("reply length %1, expected %2").arg(length).arg(expected);
}

} // namespace

QByteArray ModbusReadFrame(const ModbusRead& read)
{
    QByteArray frame;
    // 7 header bytes, then function, address and count: 12 bytes in all.
    frame.reserve(HeaderSize + 5);
    AppendWord(frame, read.Transaction);
    AppendWord(frame, 0);
    // The length 6 counts unit, function, address and count (1 + 1 + 2 + 2).
    AppendWord(frame, 6);
    frame.append(static_cast<char>(read.Unit));
    frame.append(static_cast<char>(read.Function));
    AppendWord(frame, read.Address);
    AppendWord(frame, read.Count);
    return frame;
}

ModbusReplyVerdict JudgeModbusReply(const ModbusRead& read, const QByteArray& received)
{
    ModbusReplyVerdict verdict;
    // The length field counts the unit byte and the PDU: 3 for an exception
    // (unit, function, code), 3 + 2n for n registers.
    const int longest = 3 + 2 * read.Count;
    // Each check runs only once its bytes are present, so a partial buffer can fail before the
    // rest arrives.
    if (received.size() >= 2 && Word(received, 0) != read.Transaction)
        return Fault(Mismatch("transaction", Word(received, 0), read.Transaction));
    if (received.size() >= 4 && Word(received, 2) != 0)
        return Fault(Mismatch("protocol identifier", Word(received, 2), 0));
    // Without the length field the frame size is unknown: Incomplete with FrameSize 0.
    if (received.size() < 6)
        return verdict;
    const int length = Word(received, 4);
    if (length < 3 || length > longest)
        return Fault(LengthFault(length, longest));
    // The 6 bytes up to the length field plus length: for 10 registers, length 23 and a frame of
    // 29 bytes.
    verdict.FrameSize = 6 + length;
    if (received.size() >= HeaderSize && Byte(received, 6) != read.Unit)
        return Fault(Mismatch("unit", Byte(received, 6), read.Unit));
    if (received.size() < HeaderSize + 1)
        return verdict;

    const std::uint8_t function = Byte(received, HeaderSize);
    // The flag is masked off first, so an exception reply still has to name the function asked
    // for.
    if ((function & ~ExceptionFlag) != read.Function)
        return Fault(Mismatch("function", function & ~ExceptionFlag, read.Function));
    const bool exception = (function & ExceptionFlag) != 0;
    if (exception && length != 3)
        return Fault(LengthFault(length, 3));
    if (!exception) {
        // An even length holds half a register.
        if (length % 2 == 0)
            return Fault(LengthFault(length, longest));
        // The byte count leaves out unit, function and itself: length 23 means 20 bytes.
        if (received.size() >= HeaderSize + 2 && Byte(received, HeaderSize + 1) != length - 3)
            return Fault(
                QStringLiteral("reply byte count %1, expected %2").arg(Byte(received, HeaderSize + 1)).arg(length - 3));
    }
    if (received.size() < verdict.FrameSize)
        return verdict;

    if (exception) {
        verdict.Verdict = ModbusReplyVerdict::Kind::Exception;
        verdict.ExceptionCode = Byte(received, HeaderSize + 1);
        return verdict;
    }
    verdict.Verdict = ModbusReplyVerdict::Kind::Values;
    // Length 23 gives (23 - 3) / 2 = 10 registers.
    const int count = (length - 3) / 2;
    verdict.Values.reserve(count);
    for (int i = 0; i < count; ++i)
        verdict.Values << Word(received, HeaderSize + 2 + 2 * i);
    return verdict;
}

} // namespace trellim
