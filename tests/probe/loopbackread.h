#pragma once

// The request the probe tests read with: registers of a device on 127.0.0.1
// at port, as row of var.xml asks for them.

#include "probe/proberequest.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>

namespace trellim::test {

inline ProbeRequest Read(int row, quint16 port, int address, int quantity = 1, std::uint8_t access = AccessReadHolding)
{
    ProbeRequest request;
    request.Place.Document = QStringLiteral("var.xml");
    request.Place.Row = row;
    request.Device = QStringLiteral("127.0.0.1");
    request.Port = port;
    request.Address = static_cast<std::uint16_t>(address);
    request.Quantity = quantity;
    request.Access = access;
    return request;
}

} // namespace trellim::test
