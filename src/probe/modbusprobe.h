#pragma once

#include "probe/proberequest.h"
#include "probe/proberesult.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace trellim {

class DeviceReader;

// The requests a probe sent one device (address and port, "10.0.0.5:502").
struct ProbeDeviceRequests {
    QString Device;
    int Requests = 0; // those sent again on a new connection included
    // The device could not serve several requests in flight and was read one
    // request at a time (ProbeSettings::Pipeline).
    bool PipelineFellBack = false;
};

// Reads the registers of a list of requests from the devices over Modbus TCP,
// without blocking: one connection per device, reused for its requests, and
// several devices at once (ProbeSettings::ParallelDevices). It only reads,
// whatever the access type.
//
// Start() returns at once; each request's result arrives through RowProbed
// (in the order the devices answer, not the list's order), then Finished.
// Needs a running event loop. Do not delete the probe from one of its own
// signals; call Cancel() there and deleteLater().
class ModbusProbe : public QObject {
    Q_OBJECT

public:
    explicit ModbusProbe(QObject* parent = nullptr);
    ~ModbusProbe() override;

    // Starts reading; a probe still running is cancelled first. An empty list
    // finishes at once (Finished still comes from the event loop).
    void Start(const QList<ProbeRequest>& requests, const ProbeSettings& settings);
    // Stops a running probe: connections close, no RowProbed follows, and
    // Finished(true) is emitted before Cancel returns. Nothing when idle.
    void Cancel();
    bool IsRunning() const { return running_; }

    // The requests of the probe in work or the last one; RowProbed's index is
    // a position in this list.
    const QList<ProbeRequest>& Requests() const { return requests_; }
    // Per device in the order of its first row: the requests sent so far.
    QList<ProbeDeviceRequests> RequestsSent() const;

Q_SIGNALS:
    void RowProbed(int index, const trellim::ProbeResult& result);
    void Progress(int done, int total);
    void Finished(bool cancelled);

private:
    void StartReaders();
    void RowDone(int index, const ProbeResult& result);
    void DeviceDone(int slot);
    void DisposeReaders();

    QList<ProbeRequest> requests_;
    ProbeSettings settings_;
    std::deque<std::pair<int, QList<int>>> waitingDevices_; // slot and rows
    std::vector<std::unique_ptr<DeviceReader>> readers_;    // one a device being read
    QList<ProbeDeviceRequests> sent_;                       // per device slot
    std::vector<DeviceReader*> slotReader_;                 // the reader of a slot while it reads
    std::vector<std::unique_ptr<DeviceReader>> disposed_;
    int active_ = 0;
    int done_ = 0;
    bool running_ = false;
    quint64 run_ = 0; // tells a queued call of an earlier run from the current one
};

} // namespace trellim

Q_DECLARE_METATYPE(trellim::ProbeResult)
