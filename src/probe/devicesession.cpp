#include "probe/devicesession.h"

#include "probe/modbustcplink.h"

#include <QObject>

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
    // The link calls nothing back once closed, and every queued call checks
    // stopped_ first.
    stopped_ = true;
    if (link_)
        link_->Close();
}

void DeviceSession::Connect()
{
    if (!link_) {
        const ProbeRequest& first = requests_.at(indexes_.first());
        link_ = std::make_unique<ModbusTcpLink>(first.Device, first.Port ? first.Port : settings_.Port,
                                                settings_.TimeoutMs);
    }
    link_->Open([this](const std::optional<ProbeResult>& failure) {
        if (failure)
            ConnectionFailed(*failure);
        else
            NextRow();
    });
}

void DeviceSession::ConnectionFailed(const ProbeResult& why)
{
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
            if (link_)
                link_->Close();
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
    // The device may have closed the connection after an earlier row, or
    // the link dropped it after a fault.
    if (!link_->IsOpen()) {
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
    link_->Read(settings_.Unit, request.Function(), static_cast<std::uint16_t>(request.Address + done),
                static_cast<std::uint16_t>(count), [this](const ProbeResult& read) {
                    if (!stopped_)
                        ReadFinished(read);
                });
}

void DeviceSession::ReadFinished(const ProbeResult& read)
{
    const ProbeRequest& request = requests_.at(indexes_.at(next_));
    if (read.Status == ProbeStatus::TimedOut)
        ++timeoutsInARow_;
    else
        timeoutsInARow_ = 0;
    if (!read.Answered()) {
        FinishRow(read);
        return;
    }
    values_ << read.Values;
    // A device may send fewer registers than asked: the rest is asked for next.
    if (values_.size() < request.Quantity && !read.Values.isEmpty()) {
        if (link_->IsOpen())
            SendRead();
        else
            Connect(); // goes on with the rest once open
        return;
    }
    ProbeResult result;
    if (values_.size() != request.Quantity) {
        result.Reason = QStringLiteral("the device sent %1 of %2 words").arg(values_.size()).arg(request.Quantity);
        FinishRow(result);
        return;
    }
    result.Status = ProbeStatus::Answered;
    result.Values = values_;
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
