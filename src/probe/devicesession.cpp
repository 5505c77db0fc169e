#include "probe/devicesession.h"

#include <QModbusDataUnit>
#include <QModbusReply>
#include <QModbusTcpClient>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace trellim {

DeviceSession::DeviceSession(const QList<ProbeRequest>& requests, QList<int> indexes, const ProbeSettings& settings,
                             RowDone rowDone, Done done)
    : requests_(requests),
      indexes_(std::move(indexes)),
      settings_(settings),
      rowDone_(std::move(rowDone)),
      done_(std::move(done)),
      context_(std::make_unique<QObject>())
{
}

DeviceSession::~DeviceSession()
{
    Stop();
    // Ends the handlers and drops the queued calls before the client goes;
    // pending replies are the client's children and go with it.
    context_.reset();
    delete client_;
}

void DeviceSession::Start()
{
    if (indexes_.isEmpty()) {
        finished_ = true;
        done_();
        return;
    }
    // From the event loop, so that no result arrives before the probe's Start returns.
    QMetaObject::invokeMethod(context_.get(), [this] {
        if (!stopped_)
            Connect();
    }, Qt::QueuedConnection);
}

void DeviceSession::Stop()
{
    if (stopped_)
        return;
    // Every handler checks stopped_ first, so closing the client calls nothing
    // back. context_ stays until the destructor: this may run inside one of
    // its handlers.
    stopped_ = true;
    connecting_ = false;
    if (connectTimer_)
        connectTimer_->stop();
    if (client_)
        client_->disconnectDevice();
}

void DeviceSession::Connect()
{
    if (!client_) {
        client_ = new QModbusTcpClient;
        const ProbeRequest& first = requests_.at(indexes_.first());
        client_->setConnectionParameter(QModbusDevice::NetworkAddressParameter, first.Device);
        client_->setConnectionParameter(QModbusDevice::NetworkPortParameter, first.Port ? first.Port : settings_.Port);
        client_->setTimeout(std::max(settings_.TimeoutMs, 10));
        // A retry would multiply the time-out, and the probe reports the first one.
        client_->setNumberOfRetries(0);
        QObject::connect(client_, &QModbusDevice::stateChanged, context_.get(), [this](QModbusDevice::State state) {
            if (!stopped_ && connecting_ && state == QModbusDevice::ConnectedState) {
                connecting_ = false;
                connectTimer_->stop();
                NextRow();
            }
        });
        QObject::connect(client_, &QModbusDevice::errorOccurred, context_.get(), [this](QModbusDevice::Error error) {
            if (!stopped_ && connecting_ && error == QModbusDevice::ConnectionError)
                ConnectionFailed(ConnectionError());
        });
        // The client has no time-out for opening a connection: without one an
        // unreachable device would hold the probe for the system's minutes.
        connectTimer_ = new QTimer(context_.get());
        connectTimer_->setSingleShot(true);
        QObject::connect(connectTimer_, &QTimer::timeout, context_.get(), [this] {
            if (!connecting_)
                return;
            ProbeResult result;
            result.Status = ProbeStatus::TimedOut;
            result.Reason = QStringLiteral("time-out after %1 ms (no connection)").arg(settings_.TimeoutMs);
            ConnectionFailed(result);
        });
    }
    connecting_ = true;
    connectTimer_->start(settings_.TimeoutMs);
    if (!client_->connectDevice() && connecting_)
        ConnectionFailed(ConnectionError());
}

ProbeResult DeviceSession::ConnectionError() const
{
    ProbeResult result;
    result.Status = ProbeStatus::Failed;
    // The client reports socket faults as text only; its socket (a child)
    // says which fault it was.
    const auto* socket = client_->findChild<QTcpSocket*>();
    switch (socket ? socket->error() : QAbstractSocket::UnknownSocketError) {
    case QAbstractSocket::ConnectionRefusedError:
        result.Status = ProbeStatus::ConnectionRefused;
        result.Reason = QStringLiteral("connection refused");
        break;
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::HostNotFoundError:
        result.Status = ProbeStatus::NoRoute;
        result.Reason = QStringLiteral("no route (%1)").arg(socket->errorString());
        break;
    case QAbstractSocket::SocketTimeoutError:
        result.Status = ProbeStatus::TimedOut;
        result.Reason = QStringLiteral("time-out after %1 ms (no connection)").arg(settings_.TimeoutMs);
        break;
    default:
        result.Reason = QStringLiteral("no connection (%1)").arg(client_->errorString());
        break;
    }
    return result;
}

void DeviceSession::ConnectionFailed(const ProbeResult& why)
{
    connecting_ = false;
    if (connectTimer_)
        connectTimer_->stop();
    // Closing emits state changes that must not be taken for a new attempt.
    client_->disconnectDevice();
    // Every row still waiting goes to the same closed door.
    while (!stopped_ && next_ < indexes_.size())
        FinishRow(why, false);
    if (!stopped_)
        ScheduleNextRow();
}

void DeviceSession::NextRow()
{
    if (next_ >= indexes_.size()) {
        if (!finished_) {
            finished_ = true;
            client_->disconnectDevice();
            done_();
        }
        return;
    }
    if (timeoutsInARow_ >= settings_.TimeoutsBeforeGivingUp) {
        ProbeResult result;
        result.Status = ProbeStatus::NotTried;
        result.Reason = QStringLiteral("not tried: the device did not answer %1 requests in a row").arg(timeoutsInARow_);
        FinishRow(result);
        return;
    }
    // The device may have closed the connection after an earlier row.
    if (client_->state() != QModbusDevice::ConnectedState) {
        Connect();
        return;
    }
    SendRead();
}

void DeviceSession::SendRead()
{
    const ProbeRequest& request = requests_.at(indexes_.at(next_));
    const auto done = static_cast<int>(values_.size());
    const int count = std::min(request.Quantity - done, ModbusMaxReadWords);
    const QModbusDataUnit unit(request.Function() == 4 ? QModbusDataUnit::InputRegisters
                                                       : QModbusDataUnit::HoldingRegisters,
                               request.Address + done, static_cast<quint16>(count));
    QModbusReply* reply = client_->sendReadRequest(unit, settings_.Unit);
    if (!reply) {
        ProbeResult result;
        result.Reason = QStringLiteral("the request could not be sent (%1)").arg(client_->errorString());
        FinishRow(result);
        return;
    }
    if (reply->isFinished()) {
        ReadFinished(reply);
        return;
    }
    QObject::connect(reply, &QModbusReply::finished, context_.get(), [this, reply] {
        if (!stopped_)
            ReadFinished(reply);
    });
}

void DeviceSession::ReadFinished(QModbusReply* reply)
{
    reply->deleteLater();
    const ProbeRequest& request = requests_.at(indexes_.at(next_));
    ProbeResult result;
    switch (reply->error()) {
    case QModbusDevice::NoError: {
        const QModbusDataUnit unit = reply->result();
        for (qsizetype i = 0; i < unit.valueCount(); ++i)
            values_ << unit.value(i);
        timeoutsInARow_ = 0;
        if (values_.size() < request.Quantity && unit.valueCount() > 0) {
            SendRead();
            return;
        }
        if (values_.size() != request.Quantity) {
            result.Reason = QStringLiteral("the device sent %1 of %2 words").arg(values_.size()).arg(request.Quantity);
            FinishRow(result);
            return;
        }
        result.Status = ProbeStatus::Answered;
        result.Values = values_;
        break;
    }
    case QModbusDevice::ProtocolError:
        timeoutsInARow_ = 0;
        if (reply->rawResult().isException()) {
            result.Status = ProbeStatus::Exception;
            result.ExceptionCode = reply->rawResult().exceptionCode();
            result.Reason = ModbusExceptionText(result.ExceptionCode);
        } else {
            result.Reason = QStringLiteral("an answer that is no Modbus reply (%1)").arg(reply->errorString());
        }
        break;
    case QModbusDevice::TimeoutError:
        ++timeoutsInARow_;
        result.Status = ProbeStatus::TimedOut;
        result.Reason = QStringLiteral("time-out after %1 ms").arg(settings_.TimeoutMs);
        break;
    case QModbusDevice::ReplyAbortedError:
        result.Reason = QStringLiteral("the device closed the connection");
        break;
    default:
        result.Reason = reply->errorString();
        break;
    }
    FinishRow(result);
}

void DeviceSession::FinishRow(const ProbeResult& result, bool goOn)
{
    const int index = indexes_.at(next_);
    ++next_;
    values_.clear();
    rowDone_(index, result);
    if (goOn && !stopped_)
        ScheduleNextRow();
}

void DeviceSession::ScheduleNextRow()
{
    // Queued, so that a long run of rows answered at once does not nest
    // calls, and so that a callback that stops the probe is seen first.
    QMetaObject::invokeMethod(context_.get(), [this] {
        if (!stopped_)
            NextRow();
    }, Qt::QueuedConnection);
}

} // namespace trellim
