#pragma once

// The bytes of Modbus TCP replies for the stand-in devices of the probe's
// tests, whose registers hold 100 + address for both read functions.

#include <QByteArray>

namespace trellim::test {

inline QByteArray Word(int value)
{
    QByteArray word;
    word += static_cast<char>((value >> 8) & 0xFF);
    word += static_cast<char>(value & 0xFF);
    return word;
}

inline int WordAt(const QByteArray& bytes, int at)
{
    return (static_cast<quint8>(bytes.at(at)) << 8) | static_cast<quint8>(bytes.at(at + 1));
}

// Header fields, then the PDU; the length field counts unit and PDU.
inline QByteArray Frame(const QByteArray& transaction, int protocol, int unit, const QByteArray& pdu,
                        int lengthAdjust = 0)
{
    return transaction + Word(protocol) + Word(static_cast<int>(pdu.size()) + 1 + lengthAdjust)
           + static_cast<char>(unit) + pdu;
}

// The PDU answering a read of count registers from address.
inline QByteArray Registers(int function, int address, int count)
{
    QByteArray pdu(1, static_cast<char>(function));
    pdu += static_cast<char>(2 * count);
    for (int i = 0; i < count; ++i)
        pdu += Word(100 + address + i);
    return pdu;
}

// The honest reply to a 12-byte read request, under the given transaction.
inline QByteArray HonestReply(const QByteArray& request, const QByteArray& transaction)
{
    const int unit = static_cast<quint8>(request.at(6));
    const int function = static_cast<quint8>(request.at(7));
    return Frame(transaction, 0, unit, Registers(function, WordAt(request, 8), WordAt(request, 10)));
}

} // namespace trellim::test
