/*
 * Drives one Modbus TCP connection as a small state machine (Idle, Opening, Reading), fed by
 * socket signals and one single-shot watchdog timer. Open arms the watchdog and connects. Read
 * gives each request a fresh transaction, queues it in pending_ and writes it. SocketReadyRead
 * buffers bytes, matches each reply to a pending read, judges it and collects the results. Every
 * ending path (reply, loss, time-out, write failure) first clears the link's state through
 * EndReads or its own steps and only then calls Deliver, so callbacks see a settled link and may
 * start the next operation or Close it.
 */
#include "probe/modbustcplink.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace trellim {

// The socket and the watchdog are children of context_, and their handlers use context_ as their
// context, so deleting context_ ends the objects and the connections together.
ModbusTcpLink::ModbusTcpLink(QString address, std::uint16_t port, int timeoutMs)
    : address_(std::move(address)),
      port_(port),
      timeoutMs_(timeoutMs),
      context_(std::make_unique<QObject>()),
      socket_(new QTcpSocket(context_.get())),
      watchdog_(new QTimer(context_.get()))
{
    // Single shot: each phase arms the watchdog itself, so a firing always belongs to the
    // operation that armed it.
    watchdog_->setSingleShot(true);
    QObject::connect(watchdog_, &QTimer::timeout, context_.get(), [this] { WatchdogFired(); });
    QObject::connect(socket_, &QTcpSocket::connected, context_.get(), [this] { SocketConnected(); });
    QObject::connect(socket_, &QTcpSocket::readyRead, context_.get(), [this] { SocketReadyRead(); });
    // Both error and state signals go to SocketLost, which checks the state and the pending reads
    // itself; a second signal for the same loss finds nothing left to end.
    QObject::connect(socket_, &QTcpSocket::errorOccurred, context_.get(), [this] { SocketLost(); });
    QObject::connect(socket_, &QTcpSocket::stateChanged, context_.get(), [this] { SocketLost(); });
}

ModbusTcpLink::~ModbusTcpLink()
{
    // Close clears the pending reads and the phase before aborting, so the state change the abort
    // emits finds nothing to end in SocketLost.
    Close();
}

bool ModbusTcpLink::IsOpen() const
{
    return socket_->state() == QAbstractSocket::ConnectedState;
}

void ModbusTcpLink::Open(Opened opened)
{
    // Any earlier open or reads end without callbacks and the socket is reset, so each Open starts
    // on a new connection; answered_ then counts replies for this connection only.
    Close();
    answered_ = false;
    phase_ = Phase::Opening;
    opened_ = std::move(opened);
    // The system's own limit for opening a connection is minutes.
    watchdog_->start(std::max(timeoutMs_, 1));
    // State changes during the attempt reach SocketLost, which ends the opening only on
    // UnconnectedState.
    socket_->connectToHost(address_, port_);
}

void ModbusTcpLink::Read(int unit, int function, std::uint16_t address, std::uint16_t count, ReadDone done)
{
    ModbusRead read;
    // A 16-bit counter starting at 1; it wraps to 0 after 65535, so transactions repeat only after
    // 65536 reads.
    read.Transaction = nextTransaction_++;
    read.Unit = static_cast<std::uint8_t>(unit);
    read.Function = static_cast<std::uint8_t>(function);
    read.Address = address;
    read.Count = count;
    // With reads already in flight, received_ may hold part of their replies, so it is cleared
    // only when this read is the first.
    if (pending_.empty()) {
        received_.clear();
        // The one limit of this read: bytes that trickle in do not extend it.
        // With several in flight, each reply taken starts it again for the rest.
        watchdog_->start(std::max(timeoutMs_, 1));
    }
    pending_.push_back(Pending{read, std::move(done)});
    // Stays set until the link goes idle, even when the reads in flight drop back to one: send A,
    // then B, and after A's reply B alone still counts as overlapped.
    overlapped_ = overlapped_ || pending_.size() > 1;
    phase_ = Phase::Reading;
    const QByteArray frame = ModbusReadFrame(read);
    // A short write without overlap means this is the only read; it fails with the connection
    // dropped and closedBeforeReply set, since no reply can have come.
    if (socket_->write(frame) != frame.size()) {
        if (overlapped_) {
            LoseAll(true);
            return;
        }
        ProbeResult result;
        result.Reason = QStringLiteral("the request could not be sent (%1)").arg(socket_->errorString());
        FinishRead(result, true, true);
    }
}

void ModbusTcpLink::Close()
{
    // Bumping the generation stops a Deliver loop already running from calling any further
    // callbacks.
    ++generation_;
    phase_ = Phase::Idle;
    opened_ = nullptr;
    pending_.clear();
    overlapped_ = false;
    watchdog_->stop();
    received_.clear();
    // Its state changes come while Idle and are ignored.
    socket_->abort();
}

void ModbusTcpLink::SocketConnected()
{
    // A connected signal outside Opening is ignored; the watchdog or a failure already ended that
    // opening.
    if (phase_ == Phase::Opening)
        FinishOpen(std::nullopt);
}

namespace {

// The bytes from at on (what came after a reply) begin as a reply to one of
// the reads in flight other than skip would: its transaction, protocol 0.
// Too few bytes to tell fit.
template <typename PendingList>
bool NextReplyFits(const QByteArray& received, qsizetype at, const PendingList& pending, std::size_t skip)
{
    // Fewer than 2 bytes cannot show a transaction, so they count as fitting; the protocol field
    // is checked only once 4 bytes are there. Example: with read 2 pending, following bytes 00 02
    // 00 00 fit, 00 02 00 01 do not.
    const qsizetype rest = received.size() - at;
    if (rest < 2)
        return true;
    const auto transaction = static_cast<std::uint16_t>((static_cast<std::uint8_t>(received.at(at)) << 8)
                                                        | static_cast<std::uint8_t>(received.at(at + 1)));
    bool known = false;
    for (std::size_t i = 0; i < pending.size(); ++i)
        known = known || (i != skip && pending.at(i).Read.Transaction == transaction);
    if (rest >= 4 && (received.at(at + 2) != 0 || received.at(at + 3) != 0))
        return false;
    return known;
}

} // namespace

void ModbusTcpLink::SocketReadyRead()
{
    // Bytes are drained from the socket even when they will be thrown away.
    const QByteArray bytes = socket_->readAll();
    if (pending_.empty()) {
        // Nothing was asked: a late or repeated reply. The stream is out of
        // step with the requests, so the next read starts on a new connection.
        if (phase_ == Phase::Idle)
            socket_->abort();
        return;
    }
    received_ += bytes;
    std::vector<Finished> finished;
    bool drop = false;
    // Takes as many complete replies as the buffer holds, always from its start.
    while (!pending_.empty() && !received_.isEmpty()) {
        std::size_t at = 0;
        // Without overlap the one read in flight is at 0 and JudgeModbusReply alone checks the
        // reply against it.
        if (overlapped_) {
            if (received_.size() < 2)
                break;
            const auto transaction = static_cast<std::uint16_t>((static_cast<std::uint8_t>(received_.at(0)) << 8)
                                                                | static_cast<std::uint8_t>(received_.at(1)));
            while (at < pending_.size() && pending_.at(at).Read.Transaction != transaction)
                ++at;
            if (at == pending_.size()) {
                // A reply to none of the reads in flight: the device mixes them up.
                drop = true;
                break;
            }
        }
        const ModbusReplyVerdict verdict = JudgeModbusReply(pending_.at(at).Read, received_);
        if (verdict.Verdict == ModbusReplyVerdict::Kind::Incomplete)
            break;
        // With several reads in flight, a broken reply cannot be pinned on one of them, so all are
        // lost instead of one judged.
        if (verdict.Verdict == ModbusReplyVerdict::Kind::Fault && overlapped_) {
            drop = true;
            break;
        }
        // FrameSize is the offset where the next reply should begin; its first bytes must name
        // another read in flight.
        if (overlapped_ && verdict.Verdict != ModbusReplyVerdict::Kind::Fault
            && !NextReplyFits(received_, verdict.FrameSize, pending_, at)) {
            // The bytes after it are no reply to a read in flight: the stream
            // is out of step, and this reply may have taken bytes of the next.
            drop = true;
            break;
        }
        Finished done;
        // The callback is moved out before the entry is erased.
        done.Done = std::move(pending_[at].Done);
        switch (verdict.Verdict) {
        case ModbusReplyVerdict::Kind::Incomplete:
            break;
        case ModbusReplyVerdict::Kind::Values:
            done.Result.Status = ProbeStatus::Answered;
            done.Result.Values = verdict.Values;
            break;
        case ModbusReplyVerdict::Kind::Exception:
            done.Result.Status = ProbeStatus::Exception;
            done.Result.ExceptionCode = verdict.ExceptionCode;
            done.Result.Reason = ModbusExceptionText(verdict.ExceptionCode);
            break;
        case ModbusReplyVerdict::Kind::Fault:
            done.Result.Reason = verdict.Fault;
            break;
        }
        finished.push_back(std::move(done));
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(at));
        // A broken reply to a lone read ends that read with its reason and drops the connection.
        if (verdict.Verdict == ModbusReplyVerdict::Kind::Fault) {
            drop = true;
            break;
        }
        // answered_ lets WatchdogFired tell a device that answers but mixes replies from a silent
        // one.
        answered_ = true;
        received_.remove(0, verdict.FrameSize);
        // Bytes past the last reply answer nothing that was asked.
        if (pending_.empty() && !received_.isEmpty())
            drop = true;
    }
    if (drop) {
        // The reads still in flight get no result of their own; they are marked lost with the
        // device at fault.
        for (Pending& pending : pending_) {
            Finished lost;
            lost.Done = std::move(pending.Done);
            lost.Lost = true;
            lost.Fault = true;
            finished.push_back(std::move(lost));
        }
        pending_.clear();
        overlapped_ = false;
    }
    if (pending_.empty()) {
        watchdog_->stop();
        phase_ = Phase::Idle;
        received_.clear();
        overlapped_ = false;
    } else if (!finished.empty()) {
        watchdog_->start(std::max(timeoutMs_, 1));
    }
    // The abort comes after the state is cleared and before Deliver, so callbacks see the link
    // closed.
    if (drop)
        socket_->abort();
    // Delivered last, after every state change, so a callback may Read again or Close.
    Deliver(finished);
}

void ModbusTcpLink::SocketLost()
{
    if (phase_ == Phase::Opening) {
        // Only a failed attempt ends the opening; the watchdog covers the rest.
        if (socket_->state() == QAbstractSocket::UnconnectedState)
            FinishOpen(OpenError());
        return;
    }
    // State changes also fire while connected and during closes; only a lost connection with reads
    // in flight ends them.
    if (!pending_.empty() && socket_->state() != QAbstractSocket::ConnectedState) {
        if (overlapped_) {
            LoseAll(true);
            return;
        }
        ProbeResult result;
        result.Reason = QStringLiteral("the device closed the connection");
        // The read counts as closed before its reply only when no byte of a reply had come.
        FinishRead(result, true, received_.isEmpty());
    }
}

void ModbusTcpLink::WatchdogFired()
{
    if (phase_ == Phase::Opening) {
        ProbeResult result;
        result.Status = ProbeStatus::TimedOut;
        result.Reason = TimeoutText() + QStringLiteral(" (no connection)");
        FinishOpen(result);
        return;
    }
    if (pending_.empty())
        return;
    ProbeResult result;
    result.Status = ProbeStatus::TimedOut;
    result.Reason = TimeoutText();
    if (overlapped_) {
        // Answers or partial bytes show the device talks but cannot serve overlapped reads, which
        // counts as a fault.
        if (answered_ || !received_.isEmpty()) {
            // It answers, but not all it was sent at once.
            LoseAll(true);
            return;
        }
        // A silent device: its first read timed out, the others were never
        // answered and go again.
        std::vector<Finished> finished;
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            Finished done;
            done.Done = std::move(pending_[i].Done);
            // Only the oldest read is charged with the time-out; the others are lost without fault
            // and may go again.
            if (i == 0)
                done.Result = result;
            else
                done.Lost = true;
            finished.push_back(std::move(done));
        }
        EndReads(true);
        Deliver(finished);
        return;
    }
    if (!received_.isEmpty()) {
        // When JudgeModbusReply gives no frame size yet, the text counts the bytes against the
        // 7-byte header; otherwise, e.g. 9 of 13 bytes.
        const qsizetype expected = JudgeModbusReply(pending_.front().Read, received_).FrameSize;
        result.Reason += expected > 0
                             ? QStringLiteral(" (reply incomplete, %1 of %2 bytes)").arg(received_.size()).arg(expected)
                             : QStringLiteral(" (reply incomplete, %1 of 7 header bytes)").arg(received_.size());
    }
    // A timed-out lone read drops the connection, since a late reply would otherwise be taken for
    // the next read.
    FinishRead(result, true);
}

void ModbusTcpLink::FinishOpen(const std::optional<ProbeResult>& failure)
{
    watchdog_->stop();
    phase_ = Phase::Idle;
    if (failure)
        socket_->abort();
    // opened_ is cleared before the call, so a callback that calls Open again keeps its own
    // handler.
    const Opened opened = std::exchange(opened_, nullptr);
    if (opened)
        opened(failure);
}

void ModbusTcpLink::FinishRead(const ProbeResult& result, bool dropConnection, bool closedBeforeReply)
{
    std::vector<Finished> finished;
    for (Pending& pending : pending_) {
        Finished done;
        done.Done = std::move(pending.Done);
        done.Result = result;
        done.ClosedBeforeReply = closedBeforeReply;
        finished.push_back(std::move(done));
    }
    EndReads(dropConnection);
    Deliver(finished);
}

void ModbusTcpLink::LoseAll(bool fault)
{
    std::vector<Finished> finished;
    for (Pending& pending : pending_) {
        Finished done;
        done.Done = std::move(pending.Done);
        done.Lost = true;
        done.Fault = fault;
        finished.push_back(std::move(done));
    }
    EndReads(true);
    Deliver(finished);
}

void ModbusTcpLink::EndReads(bool dropConnection)
{
    pending_.clear();
    overlapped_ = false;
    watchdog_->stop();
    phase_ = Phase::Idle;
    received_.clear();
    if (dropConnection)
        socket_->abort();
}

void ModbusTcpLink::Deliver(const std::vector<Finished>& finished)
{
    // The generation when delivery began; a callback that closes the link ends the loop.
    const quint64 generation = generation_;
    for (const Finished& done : finished) {
        if (generation != generation_)
            return;
        // The flags are set just before each callback, so the accessors describe only the read
        // being delivered.
        closedBeforeReply_ = done.ClosedBeforeReply;
        lost_ = done.Lost;
        pipeliningFault_ = done.Fault;
        if (done.Done)
            done.Done(done.Result);
    }
}

ProbeResult ModbusTcpLink::OpenError() const
{
    ProbeResult result;
    result.Status = ProbeStatus::Failed;
    // Refused maps to ConnectionRefused, network and host errors to NoRoute, a socket time-out to
    // TimedOut; any other error stays Failed with the socket's text.
    switch (socket_->error()) {
    case QAbstractSocket::ConnectionRefusedError:
        result.Status = ProbeStatus::ConnectionRefused;
        result.Reason = QStringLiteral("connection refused");
        break;
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::HostNotFoundError:
        result.Status = ProbeStatus::NoRoute;
        result.Reason = QStringLiteral("no route (%1)").arg(socket_->errorString());
        break;
    case QAbstractSocket::SocketTimeoutError:
        result.Status = ProbeStatus::TimedOut;
        result.Reason = TimeoutText() + QStringLiteral(" (no connection)");
        break;
    default:
        result.Reason = QStringLiteral("no connection (%1)").arg(socket_->errorString());
        break;
    }
    return result;
}

QString ModbusTcpLink::TimeoutText() const
{
    return QStringLiteral("time-out after %1 ms").arg(timeoutMs_);
}

} // namespace trellim
