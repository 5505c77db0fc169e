#pragma once

#include "probe/proberequest.h"
#include "probe/proberesult.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace trellim {

class ModbusTcpLink;

// One device's reads over Modbus TCP, for the probe (one pass) and the
// register watch (pass after pass). The rows of a pass are read one after
// another: devices often serve a single request at a time, and a single read
// in work is the only one whose reply can be told apart. One connection is
// kept open from row to row and from pass to pass, and opened again when the
// device or a fault dropped it. A row longer than one Modbus read is read in
// parts, and a device that sends fewer registers than asked is asked for the
// rest. A connection that cannot be opened, or a device that did not answer
// TimeoutsBeforeGivingUp requests in a row, ends the pass with the same
// reason for every row left. A request that met a connection the device had
// closed, before any byte of its reply came, is sent once more on a new
// connection (devices that close after each reply); never a second time, and
// never after part of a reply.
class DeviceReader {
public:
    using RowDone = std::function<void(int index, const ProbeResult& result)>;
    // heard: the device sent something during the pass (values, an
    // exception, even a broken reply); false when it stayed silent.
    using PassDone = std::function<void(bool heard)>;

    // requests must outlive the device; the rows read are entries in it with
    // this device's address and port.
    DeviceReader(const QList<ProbeRequest>& requests, const ProbeSettings& settings, RowDone rowDone,
                 PassDone passDone);
    ~DeviceReader();
    DeviceReader(const DeviceReader&) = delete;
    DeviceReader& operator=(const DeviceReader&) = delete;

    // Reads indexes (entries of requests) once; the device must be idle.
    // Each row's result comes from the event loop, then the pass's end; an
    // empty list ends the pass at once.
    void ReadPass(QList<int> indexes);
    // A pass is in work: from ReadPass until its PassDone is called.
    bool Busy() const { return busy_; }
    // The device sent something during the pass in work (or the last one).
    bool Heard() const { return heard_; }
    // Leaves out a row: its read in flight, if any, ends without a callback.
    void Forget(int index);
    // Closes the connection; no callback follows. Safe inside a callback.
    void Stop();

private:
    void Open();
    void Next();
    void SendRead();
    void ReadFinished(const ProbeResult& read);
    void FinishRow(ProbeResult result);
    void ScheduleNext();
    void FinishRemaining(const ProbeResult& why);
    void EndPass();

    const QList<ProbeRequest>& requests_;
    ProbeSettings settings_;
    RowDone rowDone_;
    PassDone passDone_;
    // The context of the queued calls: deleting it drops them.
    std::unique_ptr<QObject> context_;
    std::unique_ptr<ModbusTcpLink> link_;
    QList<int> indexes_;
    qsizetype next_ = 0;
    QList<std::uint16_t> values_;
    int rowRetries_ = 0;    // requests of the row in work sent again
    bool retrying_ = false; // the read in work is the request sent again
    int timeoutsInARow_ = 0;
    bool heard_ = false;
    bool busy_ = false;
    bool stopped_ = false;
    int forgotten_ = -1; // the row in flight when it was forgotten
};

} // namespace trellim
