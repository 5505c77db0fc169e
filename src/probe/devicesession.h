#pragma once

#include "probe/proberequest.h"
#include "probe/proberesult.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace trellim {

class ModbusTcpLink;

// One device of a probe: one connection, reused while the device keeps to
// the protocol, and the device's requests read one after another (devices
// often serve a single request at a time, and a single read in work is the
// only one whose reply can be told apart). A connection that cannot be
// opened answers every request of the device with the same reason.
class DeviceSession {
public:
    using RowDone = std::function<void(int index, const ProbeResult& result)>;
    using Done = std::function<void()>;

    // requests must outlive the session; indexes are the device's entries in
    // it, all with the same address and port.
    DeviceSession(const QList<ProbeRequest>& requests, QList<int> indexes, const ProbeSettings& settings,
                  RowDone rowDone, Done done);
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    void Start();
    // Closes the connection; no callback follows. Safe inside a callback;
    // destroy the session later, from the event loop.
    void Stop();
    bool Stopped() const { return stopped_; }
    // Every request has its result and the done callback has been called.
    bool Finished() const { return finished_; }

private:
    void Connect();
    void ConnectionFailed(const ProbeResult& why);
    void NextRow();
    void SendRead();
    void ReadFinished(const ProbeResult& read);
    void FinishRow(const ProbeResult& result, bool goOn = true);
    void ScheduleNextRow();

    const QList<ProbeRequest>& requests_;
    QList<int> indexes_;
    ProbeSettings settings_;
    RowDone rowDone_;
    Done done_;

    // The context of the queued calls: deleting it drops them.
    std::unique_ptr<QObject> context_;
    std::unique_ptr<ModbusTcpLink> link_;
    bool stopped_ = false;
    bool finished_ = false;
    qsizetype next_ = 0;                 // position in indexes_ of the row in work
    QList<std::uint16_t> values_;        // registers read so far for that row
    int timeoutsInARow_ = 0;
};

} // namespace trellim
