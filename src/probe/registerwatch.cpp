/*
 * Repeats read rounds over a list of requests, with one Device record per address and port. Each
 * record owns a reader whose row and pass callbacks lead back into the watch. A timer starts the
 * rounds, and a device still busy is marked Owed and reads from PassDone instead. RowDone turns
 * results into readings and tallies. PassDone tracks silence, retry deadlines and the end of a
 * watch with a fixed number of rounds.
 */
#include "probe/registerwatch.h"

#include "probe/devicereader.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QTimer>

#include <algorithm>

namespace trellim {

// Reader callbacks reach this record through a raw pointer, which stays valid while the unique_ptr
// moves from devices_ to disposed_.
struct RegisterWatch::Device {
    WatchDeviceTally Tally;
    QList<int> Rows; // entries of requests_, in list order
    std::unique_ptr<DeviceReader> Reader;
    bool Owed = false;         // a round started while the device was busy
    int PassRound = 0;         // the round of the pass in work
    QDeadlineTimer RetryAfter; // while silent: no try before it
    int LastPassRequests = 0;  // requests of the last pass that ended
};

RegisterWatch::RegisterWatch(QObject* parent) : QObject(parent), timer_(new QTimer(this))
{
    qRegisterMetaType<trellim::WatchReading>();
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &RegisterWatch::StartRound);
}

RegisterWatch::~RegisterWatch()
{
    for (const auto& device : devices_)
        device->Reader->Stop();
}

void RegisterWatch::Start(const QList<ProbeRequest>& requests, const WatchSettings& settings)
{
    // Stopping a running watch emits Finished and empties devices_ before new devices are built.
    Stop();
    requests_ = requests;
    settings_ = settings;
    // IntervalMs 50 becomes 100. SilentRetryMs 2000 with an interval of 3000 becomes 3000.
    // Negative Rounds becomes 0, no end. At least one time-out is allowed before giving up.
    settings_.IntervalMs = std::max(settings_.IntervalMs, WatchMinimumIntervalMs);
    settings_.SilentRetryMs = std::max(settings_.SilentRetryMs, settings_.IntervalMs);
    settings_.Rounds = std::max(settings_.Rounds, 0);
    settings_.Probe.TimeoutsBeforeGivingUp = std::max(settings_.Probe.TimeoutsBeforeGivingUp, 1);
    last_ = QList<std::optional<WatchReading>>(requests_.size());
    lastValues_ = QList<std::optional<QList<std::uint16_t>>>(requests_.size());
    finishedTallies_.clear();
    watching_ = QList<bool>(requests_.size(), true);
    round_ = 0;
    running_ = true;

    QHash<QString, std::size_t> slot;
    for (qsizetype i = 0; i < requests_.size(); ++i) {
        const ProbeRequest& request = requests_.at(i);
        // A request with port 0 takes the probe's port, so it shares a device with rows naming
        // that port.
        const QString key = request.Device + u':' + QString::number(request.Port ? request.Port : settings_.Probe.Port);
        auto found = slot.constFind(key);
        if (found == slot.cend()) {
            found = slot.insert(key, devices_.size());
            auto device = std::make_unique<Device>();
            device->Tally.Device = key;
            Device* raw = device.get();
            device->Reader = std::make_unique<DeviceReader>(
                requests_, settings_.Probe,
                [this, raw](int index, const ProbeResult& result) { RowDone(*raw, index, result); },
                [this, raw](bool heard) { PassDone(*raw, heard); });
            devices_.push_back(std::move(device));
        }
        devices_[*found]->Rows << static_cast<int>(i);
    }

    // Finished then comes from the event loop after Start returns, and not at all if the watch
    // stopped by then.
    if (requests_.isEmpty()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (running_)
                    Finish();
            },
            Qt::QueuedConnection);
        return;
    }
    // The timer first fires after one interval, so round 1 is queued now. round_ == 0 keeps it
    // from doubling a round a tick already started.
    timer_->start(settings_.IntervalMs);
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (running_ && round_ == 0)
                StartRound();
        },
        Qt::QueuedConnection);
}

void RegisterWatch::Stop()
{
    if (!running_)
        return;
    Finish();
}

void RegisterWatch::StopRow(int index)
{
    if (!running_ || !IsWatching(index))
        return;
    watching_[index] = false;
    for (const auto& device : devices_) {
        if (device->Rows.removeOne(index))
            device->Reader->Forget(index);
    }
    if (!watching_.contains(true))
        Finish();
}

bool RegisterWatch::IsWatching(int index) const
{
    return running_ && index >= 0 && index < watching_.size() && watching_.at(index);
}

QList<WatchDeviceTally> RegisterWatch::Tallies() const
{
    if (!running_)
        return finishedTallies_;
    QList<WatchDeviceTally> tallies;
    for (const auto& device : devices_) {
        tallies << device->Tally;
        tallies.last().Requests = device->Reader->RequestsSent();
    }
    return tallies;
}

int RegisterWatch::RequestsPerRound() const
{
    if (!running_)
        return finishedPerRound_;
    int perRound = 0;
    for (const auto& device : devices_)
        perRound += device->LastPassRequests;
    return perRound;
}

std::optional<WatchReading> RegisterWatch::LastReading(int index) const
{
    return index >= 0 && index < last_.size() ? last_.at(index) : std::nullopt;
}

void RegisterWatch::StartRound()
{
    if (!running_)
        return;
    // Once the last fixed round has started, ticks start no more rounds, and the watch ends when
    // no device is busy or owed.
    if (settings_.Rounds > 0 && round_ >= settings_.Rounds) {
        timer_->stop();
        FinishIfDone();
        return;
    }
    ++round_;
    Q_EMIT RoundStarted(round_);
    for (const auto& device : devices_) {
        // A slot on RoundStarted, or a callback during StartPass, may stop the watch and empty
        // devices_.
        if (!running_)
            return;
        // Owed is one flag: two rounds starting during one long pass still give a single pass
        // after it.
        if (device->Reader->Busy())
            device->Owed = true;
        else
            StartPass(*device);
    }
}

void RegisterWatch::StartPass(Device& device)
{
    device.Owed = false;
    if (device.Rows.isEmpty())
        return;
    // Owed is already cleared, so a round skipped while waiting to retry is not made up.
    if (device.Tally.Silent && !device.RetryAfter.hasExpired())
        return;
    device.PassRound = round_;
    ++device.Tally.Passes;
    device.Reader->ReadPass(device.Rows);
}

void RegisterWatch::RowDone(Device& device, int index, const ProbeResult& result)
{
    if (!IsWatching(index))
        return;
    // A silent device that sends anything is back from this row on.
    if (device.Tally.Silent && device.Reader->Heard())
        device.Tally.Silent = false;
    WatchReading reading;
    reading.Round = device.PassRound;
    reading.At = QDateTime::currentDateTime();
    reading.Result = result;
    const std::optional<WatchReading>& previous = last_.at(index);
    if (!previous) {
        reading.StateChanged = true;
    } else {
        const ProbeResult& before = previous->Result;
        // Only status and exception code count: a time-out after a time-out is no change, but
        // exception 03 after 02 is one.
        reading.StateChanged = before.Status != result.Status || before.ExceptionCode != result.ExceptionCode;
    }
    // A row back from a time-out compares with its last answer.
    if (result.Answered()) {
        // The comparison is with the last answer, not the last reading: answer 5, time-out, answer
        // 6 marks ValuesChanged on the answer 6.
        const std::optional<QList<std::uint16_t>>& answered = lastValues_.at(index);
        reading.ValuesChanged = answered && *answered != result.Values;
        lastValues_[index] = result.Values;
    }
    switch (result.Status) {
    case ProbeStatus::Answered:
        ++device.Tally.Answers;
        break;
    case ProbeStatus::TimedOut:
        ++device.Tally.TimeOuts;
        break;
    case ProbeStatus::NotTried:
        break; // not asked: the device had stopped answering
    default:
        ++device.Tally.Failures;
        break;
    }
    device.Tally.Retries += result.Retries;
    reading.DeviceSilent = device.Tally.Silent;
    last_[index] = reading;
    // Reported once per device, before the RowRead of that row. A slot that stops the watch drops
    // that RowRead.
    if (!device.Tally.PipelineFellBack && device.Reader->PipelineFellBack()) {
        device.Tally.PipelineFellBack = true;
        Q_EMIT PipelineFellBack(device.Tally.Device);
        if (!running_)
            return;
    }
    Q_EMIT RowRead(index, reading);
}

void RegisterWatch::PassDone(Device& device, bool heard)
{
    if (!running_)
        return;
    const bool wasSilent = device.Tally.Silent;
    device.Tally.Silent = !heard;
    device.LastPassRequests = device.Reader->PassRequests();
    // Each silent pass moves the next try SilentRetryMs past now.
    if (!heard)
        device.RetryAfter = QDeadlineTimer(settings_.SilentRetryMs);
    // Only the pass that makes a device silent repeats readings, and rows never read have nothing
    // to repeat.
    if (!heard && !wasSilent) {
        // Its rows say so from now on, without waiting for the next try.
        for (int index : std::as_const(device.Rows)) {
            if (!IsWatching(index) || !last_.at(index))
                continue;
            WatchReading reading = *last_.at(index);
            reading.At = QDateTime::currentDateTime();
            reading.DeviceSilent = true;
            reading.Repeated = true;
            reading.StateChanged = false;
            reading.ValuesChanged = false;
            last_[index] = reading;
            Q_EMIT RowRead(index, reading);
            if (!running_)
                return;
        }
    }
    // With Rounds 3, a pass of round 3 starts no owed pass.
    if (device.Owed && (settings_.Rounds == 0 || device.PassRound < settings_.Rounds))
        StartPass(device);
    // In an endless watch this can fire after every round that every device has caught up with.
    const bool caughtUp = std::none_of(devices_.begin(), devices_.end(),
                                       [](const auto& each) { return each->Reader->Busy() || each->Owed; });
    if (caughtUp) {
        Q_EMIT RoundsDone(round_);
        if (!running_)
            return;
    }
    FinishIfDone();
}

void RegisterWatch::FinishIfDone()
{
    // Rounds 0 ends only through Stop or StopRow.
    if (!running_ || settings_.Rounds == 0 || round_ < settings_.Rounds)
        return;
    const bool busy = std::any_of(devices_.begin(), devices_.end(),
                                  [](const auto& device) { return device->Reader->Busy() || device->Owed; });
    if (!busy)
        Finish();
}

void RegisterWatch::Finish()
{
    // Taken while running_ is still true, so the live devices' last passes are added up.
    finishedPerRound_ = RequestsPerRound();
    running_ = false;
    timer_->stop();
    finishedTallies_.clear();
    for (auto& device : devices_) {
        finishedTallies_ << device->Tally;
        finishedTallies_.last().Requests = device->Reader->RequestsSent();
        device->Reader->Stop();
        disposed_.push_back(std::move(device));
    }
    devices_.clear();
    // A device may be inside its own callback: it goes from the event loop.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A Start that ran in between sets running_ again, and disposed_ then waits for a
            // later Finish.
            if (!running_)
                disposed_.clear();
        },
        Qt::QueuedConnection);
    Q_EMIT Finished();
}

QString WatchTimeText(const QDateTime& at)
{
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace trellim
