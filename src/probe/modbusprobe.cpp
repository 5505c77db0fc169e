/*
 * Runs a probe over a list of requests. Rows are grouped by device (address and port), and up to
 * ParallelDevices DeviceReaders each read their device's rows in one pass. Each row result is
 * relayed as RowProbed and Progress. When a pass ends, its reader is stopped and moved to
 * disposed_ for deletion from the event loop, and the next waiting device starts. Finished(false)
 * follows the last device, and Finished(true) a Cancel. Request counts per device live in sent_
 * and are read live from a reader while its slot holds one.
 */
#include "probe/modbusprobe.h"

#include "probe/devicereader.h"

#include <QHash>

#include <algorithm>

namespace trellim {

ModbusProbe::ModbusProbe(QObject* parent) : QObject(parent)
{
    // Registered so that ProbeResult can be carried by queued signal connections.
    qRegisterMetaType<trellim::ProbeResult>();
}

ModbusProbe::~ModbusProbe()
{
    // Stopping first keeps any reader from calling back into the probe while its members are
    // destroyed.
    for (const auto& reader : readers_)
        reader->Stop();
}

void ModbusProbe::Start(const QList<ProbeRequest>& requests, const ProbeSettings& settings)
{
    // A running probe ends with Finished(true) before the new run replaces its requests.
    Cancel();
    ++run_;
    requests_ = requests;
    settings_ = settings;
    settings_.ParallelDevices = std::max(settings_.ParallelDevices, 1);
    // At least 1: with 0, a reader's test timeoutsInARow_ >= TimeoutsBeforeGivingUp would give up
    // before the first request.
    settings_.TimeoutsBeforeGivingUp = std::max(settings_.TimeoutsBeforeGivingUp, 1);
    done_ = 0;
    active_ = 0;
    running_ = true;

    // Devices (address and port) in the order of their first request, each
    // with its requests in list order.
    waitingDevices_.clear();
    sent_.clear();
    QHash<QString, std::size_t> deviceSlot;
    for (qsizetype i = 0; i < requests_.size(); ++i) {
        const ProbeRequest& request = requests_.at(i);
        // A request with Port 0 joins the device at the settings' port.
        const QString device = request.Device + u':' + QString::number(request.Port ? request.Port : settings_.Port);
        const auto found = deviceSlot.constFind(device);
        if (found == deviceSlot.cend()) {
            deviceSlot.insert(device, waitingDevices_.size());
            // The slot is the device's entry in sent_ and slotReader_.
            waitingDevices_.emplace_back(static_cast<int>(sent_.size()), QList<int>{static_cast<int>(i)});
            sent_ << ProbeDeviceRequests{device, 0};
        } else {
            waitingDevices_[*found].second.append(static_cast<int>(i));
        }
    }
    // A slot holds its reader only while that device is being read; it is null while the device
    // waits and after it is done.
    slotReader_.assign(static_cast<std::size_t>(sent_.size()), nullptr);

    Q_EMIT Progress(0, static_cast<int>(requests_.size()));
    if (requests_.isEmpty()) {
        // Finished is queued so that it comes after Start returns, and run_ drops it when another
        // Start came first.
        const quint64 run = run_;
        QMetaObject::invokeMethod(
            this,
            [this, run] {
                if (run == run_ && running_) {
                    running_ = false;
                    Q_EMIT Finished(false);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    StartReaders();
}

void ModbusProbe::Cancel()
{
    if (!running_)
        return;
    running_ = false;
    waitingDevices_.clear();
    for (qsizetype slot = 0; slot < sent_.size(); ++slot) {
        if (DeviceReader* reader = slotReader_.at(static_cast<std::size_t>(slot))) {
            // The counts are taken before the readers go, as sent_ keeps them from then on.
            sent_[slot].Requests = reader->RequestsSent();
            sent_[slot].PipelineFellBack = reader->PipelineFellBack();
        }
    }
    slotReader_.assign(slotReader_.size(), nullptr);
    for (auto& reader : readers_) {
        reader->Stop();
        disposed_.push_back(std::move(reader));
    }
    readers_.clear();
    active_ = 0;
    // Deleted later: Cancel may be called from inside a reader's own callback.
    QMetaObject::invokeMethod(
        this, [this] { DisposeReaders(); }, Qt::QueuedConnection);
    Q_EMIT Finished(true);
}

void ModbusProbe::StartReaders()
{
    while (running_ && active_ < settings_.ParallelDevices && !waitingDevices_.empty()) {
        auto [slot, indexes] = std::move(waitingDevices_.front());
        waitingDevices_.pop_front();
        ++active_;
        readers_.push_back(std::make_unique<DeviceReader>(
            requests_, settings_, [this](int index, const ProbeResult& result) { RowDone(index, result); },
            [this, slot = slot](bool) { DeviceDone(slot); }));
        slotReader_[static_cast<std::size_t>(slot)] = readers_.back().get();
        readers_.back()->ReadPass(std::move(indexes));
    }
}

void ModbusProbe::RowDone(int index, const ProbeResult& result)
{
    if (!running_)
        return;
    ++done_;
    Q_EMIT RowProbed(index, result);
    // A RowProbed slot may have cancelled the probe.
    if (running_)
        Q_EMIT Progress(done_, static_cast<int>(requests_.size()));
}

QList<ProbeDeviceRequests> ModbusProbe::RequestsSent() const
{
    QList<ProbeDeviceRequests> sent = sent_;
    for (qsizetype slot = 0; slot < sent.size(); ++slot) {
        if (const DeviceReader* reader = slotReader_.at(static_cast<std::size_t>(slot))) {
            sent[slot].Requests = reader->RequestsSent();
            sent[slot].PipelineFellBack = reader->PipelineFellBack();
        }
    }
    return sent;
}

void ModbusProbe::DeviceDone(int slot)
{
    if (!running_)
        return;
    --active_;
    // Nulling the slot makes RequestsSent read the counts from sent_ from now on.
    if (DeviceReader* reader = std::exchange(slotReader_[static_cast<std::size_t>(slot)], nullptr)) {
        sent_[slot].Requests = reader->RequestsSent();
        sent_[slot].PipelineFellBack = reader->PipelineFellBack();
    }
    // A device is read once: its connection closes. The finished reader is
    // inside its own call: it goes from the event loop.
    const auto finished =
        std::partition(readers_.begin(), readers_.end(), [](const auto& reader) { return reader->Busy(); });
    for (auto it = finished; it != readers_.end(); ++it) {
        (*it)->Stop();
        disposed_.push_back(std::move(*it));
    }
    readers_.erase(finished, readers_.end());
    QMetaObject::invokeMethod(
        this, [this] { DisposeReaders(); }, Qt::QueuedConnection);

    // Nothing active and nothing waiting: the last device has ended.
    if (active_ == 0 && waitingDevices_.empty()) {
        running_ = false;
        Q_EMIT Finished(false);
        return;
    }
    StartReaders();
}

void ModbusProbe::DisposeReaders()
{
    // Deletes the stopped readers now that their calls have returned.
    disposed_.clear();
}

} // namespace trellim
