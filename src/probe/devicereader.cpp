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
      context_(std::make_unique<QObject>()),
      depth_(std::clamp(settings.Pipeline, 1, ProbeMaxPipeline))
{}

DeviceReader::~DeviceReader()
{
    Stop();
}

void DeviceReader::ReadPass(QList<int> indexes)
{
    if (stopped_ || busy_)
        return;
    reads_ = PlanRegisterReads(requests_, indexes, settings_.MaxGap, alone_);
    passFirstId_ = nextId_;
    readIds_.clear();
    for (qsizetype i = 0; i < reads_.size(); ++i)
        readIds_ << nextId_++;
    inFlight_.clear();
    early_.clear();
    next_ = 0;
    values_.clear();
    readRetries_ = 0;
    retrying_ = false;
    timeoutsInARow_ = 0;
    heard_ = false;
    forgotten_.clear();
    passStart_ = sent_;
    busy_ = true;
    if (reads_.isEmpty()) {
        EndPass();
        return;
    }
    if (!link_) {
        const ProbeRequest& first = requests_.at(indexes.first());
        link_ = std::make_unique<ModbusTcpLink>(first.Device, first.Port ? first.Port : settings_.Port,
                                                settings_.TimeoutMs);
    }
    Next();
}

void DeviceReader::Forget(int index)
{
    if (!busy_)
        return;
    for (qsizetype at = next_; at < reads_.size(); ++at) {
        QList<int>& rows = reads_[at].Rows;
        if (!rows.contains(index))
            continue;
        if (at == next_) {
            forgotten_.insert(index); // its reply still comes, and is dropped for it
        } else {
            rows.removeOne(index);
            if (rows.isEmpty()) {
                reads_.removeAt(at);
                readIds_.removeAt(at);
            }
        }
        return;
    }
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
    opening_ = true;
    link_->Open([this](const std::optional<ProbeResult>& failure) {
        opening_ = false;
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
    if (next_ >= reads_.size()) {
        EndPass();
        return;
    }
    // A reply that came ahead of its turn.
    const int id = readIds_.at(next_);
    if (values_.isEmpty()) {
        if (early_.contains(id)) {
            const Early early = early_.take(id);
            ReadFinished(early.Result, early.ClosedBeforeReply);
            return;
        }
    }
    if (timeoutsInARow_ >= settings_.TimeoutsBeforeGivingUp) {
        ProbeResult result;
        result.Status = ProbeStatus::NotTried;
        result.Reason =
            QStringLiteral("not tried: the device did not answer %1 requests in a row").arg(timeoutsInARow_);
        FinishRemaining(result);
        return;
    }
    if (opening_)
        return; // its end goes on
    if (!link_->IsOpen()) {
        inFlight_.clear(); // opening drops whatever the link still had in flight
        Open();
        return;
    }
    // The read in work first, then those after it while there is room.
    for (qsizetype at = next_; at < reads_.size() && link_->InFlight() < depth_; ++at) {
        const int readId = readIds_.at(at);
        if (inFlight_.contains(readId) || early_.contains(readId))
            continue;
        SendRead(at);
        // A request that could not be sent ended at once, and may have
        // changed the plan: the next call goes on.
        if (stopped_ || !link_->IsOpen())
            break;
    }
}

void DeviceReader::SendRead(qsizetype at)
{
    const PlannedRead& read = reads_.at(at);
    const auto done = at == next_ ? static_cast<int>(values_.size()) : 0;
    const int count = std::min(read.Count - done, ModbusMaxReadWords);
    const int id = readIds_.at(at);
    inFlight_.insert(id);
    ++sent_;
    link_->Read(settings_.Unit, read.Function, static_cast<std::uint16_t>(read.Address + done),
                static_cast<std::uint16_t>(count), [this, id](const ProbeResult& result) {
                    if (!stopped_)
                        Answered(id, result);
                });
}

void DeviceReader::Answered(int id, const ProbeResult& read)
{
    inFlight_.remove(id);
    if (link_->LostToPipelining()) {
        // Not judged: sent again, one at a time when the device is at fault.
        if (link_->PipeliningFault() && depth_ > 1) {
            depth_ = 1;
            fellBack_ = true;
        }
        ScheduleNext();
        return;
    }
    if (id < passFirstId_)
        return; // a read of an earlier pass, left out meanwhile
    if (next_ < reads_.size() && readIds_.at(next_) == id) {
        ReadFinished(read, link_->ClosedBeforeReply());
        return;
    }
    early_.insert(id, Early{read, link_->ClosedBeforeReply()});
    ScheduleNext();
}

void DeviceReader::ReadFinished(const ProbeResult& read, bool closedBeforeReply)
{
    if (closedBeforeReply && !retrying_) {
        // The request went out on a connection the device was closing; it
        // never saw it. Once more, on a new connection (Next opens one).
        retrying_ = true;
        ++readRetries_;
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
    const PlannedRead& planned = reads_.at(next_);
    if (!read.Answered()) {
        // Many devices refuse a read that covers a register they do not
        // have, or one longer than they serve; each row alone may still be read.
        const bool refused = read.Status == ProbeStatus::Exception
                             && (read.ExceptionCode == 2 || read.ExceptionCode == 3 || read.ExceptionCode == 4);
        if (refused && planned.Rows.size() > 1) {
            SplitRead();
            return;
        }
        FinishRead(QList<ProbeResult>(planned.Rows.size(), read));
        return;
    }
    values_ << read.Values;
    // A device may send fewer registers than asked: the rest is asked for next.
    if (values_.size() < planned.Count && !read.Values.isEmpty()) {
        ScheduleNext();
        return;
    }
    QList<ProbeResult> results;
    for (const int index : planned.Rows) {
        const ProbeRequest& row = requests_.at(index);
        ProbeResult result;
        QList<std::uint16_t> values = RowValues(planned, row, values_);
        if (values.isEmpty()) {
            const qsizetype sent = values_.size() - (row.Address - planned.Address);
            result.Reason = QStringLiteral("the device sent %1 of %2 words")
                                .arg(std::clamp<qsizetype>(sent, 0, row.Quantity))
                                .arg(row.Quantity);
        } else {
            result.Status = ProbeStatus::Answered;
            result.Values = std::move(values);
        }
        results << result;
    }
    FinishRead(results);
}

void DeviceReader::SplitRead()
{
    const PlannedRead refused = reads_.at(next_);
    QList<int> rows;
    for (const int index : refused.Rows) {
        alone_.insert(index);
        if (!forgotten_.contains(index))
            rows << index;
    }
    reads_.removeAt(next_);
    readIds_.removeAt(next_);
    const QList<PlannedRead> singles = PlanRegisterReads(requests_, rows, 0, alone_);
    for (qsizetype i = 0; i < singles.size(); ++i) {
        reads_.insert(next_ + i, singles.at(i));
        readIds_.insert(next_ + i, nextId_++);
    }
    values_.clear();
    forgotten_.clear();
    ScheduleNext();
}

void DeviceReader::FinishRead(const QList<ProbeResult>& results)
{
    // Callbacks may forget rows or stop the reader: the read is done first.
    const QList<int> rows = reads_.at(next_).Rows;
    const QSet<int> forgotten = std::exchange(forgotten_, {});
    ++next_;
    values_.clear();
    retrying_ = false;
    int retries = std::exchange(readRetries_, 0);
    for (qsizetype i = 0; i < rows.size() && !stopped_; ++i) {
        if (forgotten.contains(rows.at(i)))
            continue;
        ProbeResult result = results.at(i);
        result.Retries = std::exchange(retries, 0);
        rowDone_(rows.at(i), result);
    }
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
    while (!stopped_ && next_ < reads_.size()) {
        const QList<int> rows = reads_.at(next_).Rows;
        const QSet<int> forgotten = std::exchange(forgotten_, {});
        ++next_;
        int retries = std::exchange(readRetries_, 0);
        retrying_ = false;
        for (qsizetype i = 0; i < rows.size() && !stopped_; ++i) {
            if (forgotten.contains(rows.at(i)))
                continue;
            ProbeResult result = why;
            result.Retries = std::exchange(retries, 0);
            rowDone_(rows.at(i), result);
        }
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
