#pragma once

#include "probe/proberequest.h"
#include "probe/proberesult.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace trellim {

class ModbusTcpLink;

// One device of a register watch: reads a list of rows one after another
// (one request in flight), pass after pass, over one connection kept open
// between passes. A connection that cannot be opened, or a device that stops
// answering, ends the pass with the same reason for the rows left.
class WatchDevice {
public:
    using RowDone = std::function<void(int index, const ProbeResult& result)>;
    // heard: the device sent something during the pass (values, an
    // exception, even a broken reply); false when it stayed silent.
    using PassDone = std::function<void(bool heard)>;

    // requests must outlive the device; the rows read are entries in it with
    // this device's address and port.
    WatchDevice(const QList<ProbeRequest>& requests, const ProbeSettings& settings, RowDone rowDone, PassDone passDone);
    ~WatchDevice();
    WatchDevice(const WatchDevice&) = delete;
    WatchDevice& operator=(const WatchDevice&) = delete;

    // Reads indexes (entries of requests) once; the device must be idle.
    void ReadPass(QList<int> indexes);
    bool Busy() const { return busy_; }
    // Leaves out a row: its read in flight, if any, ends without a callback.
    void Forget(int index);
    // Closes the connection; no callback follows. Safe inside a callback.
    void Stop();

private:
    void Open();
    void Next();
    void SendRead();
    void ReadFinished(const ProbeResult& read);
    void FinishRow(const ProbeResult& result);
    void FinishRemaining(const ProbeResult& why);
    void EndPass();

    const QList<ProbeRequest>& requests_;
    ProbeSettings settings_;
    RowDone rowDone_;
    PassDone passDone_;
    std::unique_ptr<ModbusTcpLink> link_;
    QList<int> indexes_;
    qsizetype next_ = 0;
    QList<std::uint16_t> values_;
    int timeoutsInARow_ = 0;
    bool heard_ = false;
    bool busy_ = false;
    bool stopped_ = false;
    int forgotten_ = -1; // the row in flight when it was forgotten
};

} // namespace trellim
