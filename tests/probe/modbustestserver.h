#pragma once

// A Modbus TCP device for tests: listens on 127.0.0.1 at a free port, holds
// holding registers (value 1000 + address) and input registers (value
// 20000 + address) from address 0, and records every request it serves and
// every connection it accepts. It can refuse, as many devices do, a read that
// covers a register it does not have (holes: exception 02) or one longer than
// it serves (longestRead: exception 03).

#include <QList>
#include <QModbusDataUnitMap>
#include <QModbusPdu>
#include <QModbusTcpServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

namespace trellim::test {

class ModbusTestServer : public QModbusTcpServer {
public:
    struct Request {
        int Function = 0;
        int Address = 0;
        int Count = 0;
        bool operator==(const Request&) const = default;
    };

    explicit ModbusTestServer(int registers = 300)
    {
        QModbusDataUnitMap map;
        map.insert(QModbusDataUnit::HoldingRegisters,
                   {QModbusDataUnit::HoldingRegisters, 0, static_cast<quint16>(registers)});
        map.insert(QModbusDataUnit::InputRegisters,
                   {QModbusDataUnit::InputRegisters, 0, static_cast<quint16>(registers)});
        setMap(map);
        for (int address = 0; address < registers; ++address) {
            setData(QModbusDataUnit::HoldingRegisters, static_cast<quint16>(address),
                    static_cast<quint16>(1000 + address));
            setData(QModbusDataUnit::InputRegisters, static_cast<quint16>(address),
                    static_cast<quint16>(20000 + address));
        }
        setServerAddress(255);
        installConnectionObserver(new Observer(this));
    }

    // Starts listening on 127.0.0.1; false when no port could be taken.
    bool Listen()
    {
        setConnectionParameter(QModbusDevice::NetworkAddressParameter, QStringLiteral("127.0.0.1"));
        setConnectionParameter(QModbusDevice::NetworkPortParameter, 0);
        if (!connectDevice())
            return false;
        // Port 0 lets the system pick; the listening socket knows which.
        const auto* listener = findChild<QTcpServer*>();
        port_ = listener ? listener->serverPort() : 0;
        return port_ != 0;
    }

    quint16 Port() const { return port_; }

    QList<Request> requests;
    int connections = 0;
    QList<int> holes;      // unmapped registers, holding and input alike
    int longestRead = 125; // registers one read may ask for

protected:
    QModbusResponse processRequest(const QModbusPdu& request) override
    {
        const QByteArray data = request.data();
        Request seen;
        seen.Function = request.functionCode();
        if (data.size() >= 4) {
            seen.Address = (static_cast<quint8>(data.at(0)) << 8) | static_cast<quint8>(data.at(1));
            seen.Count = (static_cast<quint8>(data.at(2)) << 8) | static_cast<quint8>(data.at(3));
        }
        requests << seen;
        if (seen.Function == 3 || seen.Function == 4) {
            for (const int hole : std::as_const(holes)) {
                if (hole >= seen.Address && hole < seen.Address + seen.Count)
                    return QModbusExceptionResponse(request.functionCode(),
                                                    QModbusExceptionResponse::IllegalDataAddress);
            }
            if (seen.Count > longestRead)
                return QModbusExceptionResponse(request.functionCode(), QModbusExceptionResponse::IllegalDataValue);
        }
        return QModbusTcpServer::processRequest(request);
    }

private:
    struct Observer : QModbusTcpConnectionObserver {
        explicit Observer(ModbusTestServer* server) : server_(server) {}
        bool acceptNewConnection(QTcpSocket*) override
        {
            ++server_->connections;
            return true;
        }
        ModbusTestServer* server_;
    };

    quint16 port_ = 0;
};

// A port on 127.0.0.1 where nothing listens: taken from the system, then freed.
inline quint16 ClosedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// Accepts connections on 127.0.0.1 and never answers: a device that hangs.
class SilentServer {
public:
    SilentServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { received += socket->readAll(); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    ++disconnections;
                    socket->deleteLater();
                });
            }
        });
    }
    quint16 Port() const { return server_.serverPort(); }
    bool Listening() const { return server_.isListening(); }

    int connections = 0;
    int disconnections = 0;
    QByteArray received; // every byte the clients sent

private:
    QTcpServer server_;
};

} // namespace trellim::test
