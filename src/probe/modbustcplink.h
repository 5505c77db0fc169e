#pragma once

#include "probe/modbusframe.h"
#include "probe/proberesult.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class QTcpSocket;
class QTimer;

namespace trellim {

// One Modbus TCP connection to a device that reads registers. The link never
// trusts the device: opening and every read end within the time-out whatever
// arrives, only replies to reads in flight are taken, and each is checked
// before its values are (JudgeModbusReply). After a time-out, a reply that
// breaks the protocol, or bytes nobody asked for, the link drops the
// connection: the stream can no longer be trusted, and the next Open starts
// afresh.
//
// Several reads may be in flight at once; replies are matched to them by
// transaction, in whatever order they come. A device that cannot serve that
// (a reply matching no read in flight, a broken reply, no reply in time or
// the connection closed, once more than one read was in flight since the
// link was last idle) makes the link drop the connection and end every read
// in flight with LostToPipelining(): none of them was judged, and each may be
// sent again.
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
    // open. Reads already in flight stay so.
    void Read(int unit, int function, std::uint16_t address, std::uint16_t count, ReadDone done);
    // Reads sent whose reply has not come.
    int InFlight() const { return static_cast<int>(pending_.size()); }
    // Drops the connection; the operations in work, if any, call nothing back.
    void Close();
    // Valid inside a ReadDone, for its read.
    // The read failed because the connection was closed before any byte of
    // its reply came: the device closed it (some close after each reply), or
    // it was closed already when the request went out. The device has not
    // answered, so the read may be sent again on a new connection.
    bool ClosedBeforeReply() const { return closedBeforeReply_; }
    // The read was in flight with others when the device answered none of
    // them rightly (see above), or when a silent device's first read timed
    // out: it got no verdict of its own and may be sent again.
    bool LostToPipelining() const { return lost_; }
    // Of a read lost to pipelining: the device itself showed the fault (it
    // answered some reads but mixed, dropped or cut off others), rather than
    // merely staying silent.
    bool PipeliningFault() const { return pipeliningFault_; }

private:
    enum class Phase { Idle, Opening, Reading };
    struct Pending {
        ModbusRead Read;
        ReadDone Done;
    };
    struct Finished {
        ReadDone Done;
        ProbeResult Result;
        bool ClosedBeforeReply = false;
        bool Lost = false;
        bool Fault = false;
    };

    void SocketConnected();
    void SocketReadyRead();
    void SocketLost();
    void WatchdogFired();
    void FinishOpen(const std::optional<ProbeResult>& failure);
    void FinishRead(const ProbeResult& result, bool dropConnection, bool closedBeforeReply = false);
    // Ends every read in flight unjudged (see LostToPipelining).
    void LoseAll(bool fault);
    // Forgets every read in flight and goes idle, dropping the connection when asked; the
    // callers hand the reads' results on afterwards.
    void EndReads(bool dropConnection);
    void Deliver(const std::vector<Finished>& finished);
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
    std::vector<Pending> pending_; // in the order sent
    QByteArray received_;
    std::uint16_t nextTransaction_ = 1;
    bool closedBeforeReply_ = false;
    bool lost_ = false;
    bool pipeliningFault_ = false;
    // A reply was taken since the connection opened.
    bool answered_ = false;
    // More than one read was in flight since the link was last idle: a
    // fault now may come from serving them together.
    bool overlapped_ = false;
    // Bumped by Close: callbacks of reads ended together stop once one closed the link.
    quint64 generation_ = 0;
};

} // namespace trellim
