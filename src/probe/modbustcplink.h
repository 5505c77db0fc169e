#pragma once

#include "probe/modbusframe.h"
#include "probe/proberesult.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QObject;
class QTcpSocket;
class QTimer;

namespace trellim {

// One Modbus TCP connection to a device that reads registers, one request at
// a time. The link never trusts the device: opening and every read end
// within the time-out whatever arrives, only the reply to the read in work
// is taken, and it is checked before its values are (JudgeModbusReply).
// After a time-out, a reply that breaks the protocol, or bytes nobody asked
// for, the link drops the connection: the stream can no longer be trusted,
// and the next Open starts afresh.
//
// Each callback is called once, from the event loop, after the link has
// finished with the operation: it may start the next one or Close the link.
class ModbusTcpLink {
public:
    // nullopt when the connection is open, else why not.
    using Opened = std::function<void(const std::optional<ProbeResult>& failure)>;
    // Answered with the registers the device sent (possibly fewer than asked),
    // or why not.
    using ReadDone = std::function<void(const ProbeResult& result)>;

    ModbusTcpLink(QString address, std::uint16_t port, int timeoutMs);
    ~ModbusTcpLink();
    ModbusTcpLink(const ModbusTcpLink&) = delete;
    ModbusTcpLink& operator=(const ModbusTcpLink&) = delete;

    bool IsOpen() const;
    void Open(Opened opened);
    // Reads count (1 to 125) registers with function 3 or 4; the link must be
    // open and idle.
    void Read(int unit, int function, std::uint16_t address, std::uint16_t count, ReadDone done);
    // Drops the connection; the operation in work, if any, calls nothing back.
    void Close();
    // The last read failed because the connection was closed before any byte
    // of its reply came: the device closed it (some close after each reply),
    // or it was closed already when the request went out. The device has not
    // answered, so the read may be sent again on a new connection.
    bool ClosedBeforeReply() const { return closedBeforeReply_; }

private:
    enum class Phase { Idle, Opening, Reading };

    void SocketConnected();
    void SocketReadyRead();
    void SocketLost();
    void WatchdogFired();
    void FinishOpen(const std::optional<ProbeResult>& failure);
    void FinishRead(const ProbeResult& result, bool dropConnection, bool closedBeforeReply = false);
    ProbeResult OpenError() const;
    QString TimeoutText() const;

    QString address_;
    std::uint16_t port_;
    int timeoutMs_;
    // The parent of the socket and the watchdog, and the context of their
    // handlers: deleting it ends them all.
    std::unique_ptr<QObject> context_;
    QTcpSocket* socket_;
    QTimer* watchdog_;
    Phase phase_ = Phase::Idle;
    Opened opened_;
    ReadDone readDone_;
    ModbusRead read_;
    QByteArray received_;
    std::uint16_t nextTransaction_ = 1;
    bool closedBeforeReply_ = false;
};

} // namespace trellim
