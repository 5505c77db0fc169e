#include "probe/devicereader.h"

#include "probe/modbustcplink.h"

#include <QObject>

#include <algorithm>
#include <utility>

namespace trellim {

DeviceReader::DeviceReader(const QList<ProbeRequest>& requests, const ProbeSettings& settings, RowDone rowDone,
                           PassDone passDone)
    : requests_(requests),
      settings_(settings),
      rowDone_(std::move(rowDone)),
      passDone_(std::move(passDone)),
      context_(std::make_unique<QObject>())
{}

DeviceReader::~DeviceReader()
{
    Stop();
}

void DeviceReader::ReadPass(QList<int> indexes)
{
    if (stopped_ || busy_)
        return;
    indexes_ = std::move(indexes);
    next_ = 0;
    values_.clear();
    rowRetries_ = 0;
    retrying_ = false;
    timeoutsInARow_ = 0;
    heard_ = false;
    forgotten_ = -1;
    busy_ = true;
    if (indexes_.isEmpty()) {
        EndPass();
        return;
    }
    if (!link_) {
        const ProbeRequest& first = requests_.at(indexes_.first());
        link_ = std::make_unique<ModbusTcpLink>(first.Device, first.Port ? first.Port : settings_.Port,
                                                settings_.TimeoutMs);
    }
    Next();
}

void DeviceReader::Forget(int index)
{
    const qsizetype at = indexes_.indexOf(index);
    if (at < 0 || !busy_)
        return;
    if (at == next_)
        forgotten_ = index; // its reply still comes, and is dropped
    else if (at > next_)
        indexes_.removeAt(at);
}

void DeviceReader::Stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    busy_ = false;
    if (link_)
        link_->Close();
}

void DeviceReader::Open()
{
    link_->Open([this](const std::optional<ProbeResult>& failure) {
        if (stopped_)
            return;
        if (failure)
            FinishRemaining(*failure);
        else
            Next();
    });
}

void DeviceReader::Next()
{
    if (next_ >= indexes_.size()) {
        EndPass();
        return;
    }
    if (timeoutsInARow_ >= settings_.TimeoutsBeforeGivingUp) {
        ProbeResult result;
        result.Status = ProbeStatus::NotTried;
        result.Reason =
            QStringLiteral("not tried: the device did not answer %1 requests in a row").arg(timeoutsInARow_);
        FinishRemaining(result);
        return;
    }
    if (!link_->IsOpen()) {
        Open();
        return;
    }
    SendRead();
}

void DeviceReader::SendRead()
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

void DeviceReader::ReadFinished(const ProbeResult& read)
{
    if (link_->ClosedBeforeReply() && !retrying_) {
        // The request went out on a connection the device was closing; it
        // never saw it. Once more, on a new connection (Next opens one).
        retrying_ = true;
        ++rowRetries_;
        ScheduleNext();
        return;
    }
    retrying_ = false;
    if (read.Status == ProbeStatus::TimedOut) {
        ++timeoutsInARow_;
    } else {
        timeoutsInARow_ = 0;
        heard_ = true;
    }
    if (!read.Answered()) {
        FinishRow(read);
        return;
    }
    values_ << read.Values;
    const ProbeRequest& request = requests_.at(indexes_.at(next_));
    // A device may send fewer registers than asked: the rest is asked for next.
    if (values_.size() < request.Quantity && !read.Values.isEmpty()) {
        ScheduleNext();
        return;
    }
    ProbeResult result;
    if (values_.size() != request.Quantity) {
        result.Reason = QStringLiteral("the device sent %1 of %2 words").arg(values_.size()).arg(request.Quantity);
    } else {
        result.Status = ProbeStatus::Answered;
        result.Values = values_;
    }
    FinishRow(result);
}

void DeviceReader::FinishRow(ProbeResult result)
{
    const int index = indexes_.at(next_);
    ++next_;
    values_.clear();
    result.Retries = std::exchange(rowRetries_, 0);
    retrying_ = false;
    if (index != forgotten_)
        rowDone_(index, result);
    if (!stopped_)
        ScheduleNext();
}

void DeviceReader::ScheduleNext()
{
    // From the event loop: the link may still be inside the handler of the
    // socket it just dropped (reopening there fails), a long run of rows
    // answered at once does not nest calls, and a callback that stops the
    // reader is seen first.
    QMetaObject::invokeMethod(
        context_.get(),
        [this] {
            if (!stopped_)
                Next();
        },
        Qt::QueuedConnection);
}

void DeviceReader::FinishRemaining(const ProbeResult& why)
{
    while (!stopped_ && next_ < indexes_.size()) {
        const int index = indexes_.at(next_);
        ++next_;
        ProbeResult result = why;
        result.Retries = std::exchange(rowRetries_, 0);
        retrying_ = false;
        if (index != forgotten_)
            rowDone_(index, result);
    }
    if (!stopped_)
        EndPass();
}

void DeviceReader::EndPass()
{
    busy_ = false;
    passDone_(heard_);
}

} // namespace trellim
