#include "probe/modbustcplink.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace trellim {

ModbusTcpLink::ModbusTcpLink(QString address, std::uint16_t port, int timeoutMs)
    : address_(std::move(address)),
      port_(port),
      timeoutMs_(timeoutMs),
      context_(std::make_unique<QObject>()),
      socket_(new QTcpSocket(context_.get())),
      watchdog_(new QTimer(context_.get()))
{
    watchdog_->setSingleShot(true);
    QObject::connect(watchdog_, &QTimer::timeout, context_.get(), [this] { WatchdogFired(); });
    QObject::connect(socket_, &QTcpSocket::connected, context_.get(), [this] { SocketConnected(); });
    QObject::connect(socket_, &QTcpSocket::readyRead, context_.get(), [this] { SocketReadyRead(); });
    QObject::connect(socket_, &QTcpSocket::errorOccurred, context_.get(), [this] { SocketLost(); });
    QObject::connect(socket_, &QTcpSocket::stateChanged, context_.get(), [this] { SocketLost(); });
}

ModbusTcpLink::~ModbusTcpLink()
{
    Close();
}

bool ModbusTcpLink::IsOpen() const
{
    return socket_->state() == QAbstractSocket::ConnectedState;
}

void ModbusTcpLink::Open(Opened opened)
{
    Close();
    phase_ = Phase::Opening;
    opened_ = std::move(opened);
    // The system's own limit for opening a connection is minutes.
    watchdog_->start(std::max(timeoutMs_, 1));
    socket_->connectToHost(address_, port_);
}

void ModbusTcpLink::Read(int unit, int function, std::uint16_t address, std::uint16_t count, ReadDone done)
{
    read_.Transaction = nextTransaction_++;
    read_.Unit = static_cast<std::uint8_t>(unit);
    read_.Function = static_cast<std::uint8_t>(function);
    read_.Address = address;
    read_.Count = count;
    readDone_ = std::move(done);
    received_.clear();
    phase_ = Phase::Reading;
    // The one limit of this read: bytes that trickle in do not extend it.
    watchdog_->start(std::max(timeoutMs_, 1));
    const QByteArray frame = ModbusReadFrame(read_);
    if (socket_->write(frame) != frame.size()) {
        ProbeResult result;
        result.Reason = QStringLiteral("the request could not be sent (%1)").arg(socket_->errorString());
        FinishRead(result, true, true);
    }
}

void ModbusTcpLink::Close()
{
    phase_ = Phase::Idle;
    opened_ = nullptr;
    readDone_ = nullptr;
    watchdog_->stop();
    received_.clear();
    // Its state changes come while Idle and are ignored.
    socket_->abort();
}

void ModbusTcpLink::SocketConnected()
{
    if (phase_ == Phase::Opening)
        FinishOpen(std::nullopt);
}

void ModbusTcpLink::SocketReadyRead()
{
    const QByteArray bytes = socket_->readAll();
    if (phase_ != Phase::Reading) {
        // Nothing was asked: a late or repeated reply. The stream is out of
        // step with the requests, so the next read starts on a new connection.
        if (phase_ == Phase::Idle)
            socket_->abort();
        return;
    }
    received_ += bytes;
    const ModbusReplyVerdict verdict = JudgeModbusReply(read_, received_);
    ProbeResult result;
    switch (verdict.Verdict) {
    case ModbusReplyVerdict::Kind::Incomplete:
        return;
    case ModbusReplyVerdict::Kind::Values:
        result.Status = ProbeStatus::Answered;
        result.Values = verdict.Values;
        break;
    case ModbusReplyVerdict::Kind::Exception:
        result.Status = ProbeStatus::Exception;
        result.ExceptionCode = verdict.ExceptionCode;
        result.Reason = ModbusExceptionText(verdict.ExceptionCode);
        break;
    case ModbusReplyVerdict::Kind::Fault:
        result.Reason = verdict.Fault;
        break;
    }
    // Bytes past the reply answer nothing that was asked.
    const bool trailing = verdict.Verdict != ModbusReplyVerdict::Kind::Fault && received_.size() > verdict.FrameSize;
    FinishRead(result, verdict.Verdict == ModbusReplyVerdict::Kind::Fault || trailing);
}

void ModbusTcpLink::SocketLost()
{
    if (phase_ == Phase::Opening) {
        // Only a failed attempt ends the opening; the watchdog covers the rest.
        if (socket_->state() == QAbstractSocket::UnconnectedState)
            FinishOpen(OpenError());
        return;
    }
    if (phase_ == Phase::Reading && socket_->state() != QAbstractSocket::ConnectedState) {
        ProbeResult result;
        result.Reason = QStringLiteral("the device closed the connection");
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
    if (phase_ != Phase::Reading)
        return;
    ProbeResult result;
    result.Status = ProbeStatus::TimedOut;
    result.Reason = TimeoutText();
    if (!received_.isEmpty()) {
        const qsizetype expected = JudgeModbusReply(read_, received_).FrameSize;
        result.Reason += expected > 0
                             ? QStringLiteral(" (reply incomplete, %1 of %2 bytes)").arg(received_.size()).arg(expected)
                             : QStringLiteral(" (reply incomplete, %1 of 7 header bytes)").arg(received_.size());
    }
    FinishRead(result, true);
}

void ModbusTcpLink::FinishOpen(const std::optional<ProbeResult>& failure)
{
    watchdog_->stop();
    phase_ = Phase::Idle;
    if (failure)
        socket_->abort();
    const Opened opened = std::exchange(opened_, nullptr);
    if (opened)
        opened(failure);
}

void ModbusTcpLink::FinishRead(const ProbeResult& result, bool dropConnection, bool closedBeforeReply)
{
    closedBeforeReply_ = closedBeforeReply;
    watchdog_->stop();
    phase_ = Phase::Idle;
    received_.clear();
    if (dropConnection)
        socket_->abort();
    const ReadDone done = std::exchange(readDone_, nullptr);
    if (done)
        done(result);
}

ProbeResult ModbusTcpLink::OpenError() const
{
    ProbeResult result;
    result.Status = ProbeStatus::Failed;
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
