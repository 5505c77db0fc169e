#pragma once

#include "probe/proberequest.h"
#include "probe/proberesult.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace trellim {

class DeviceReader;

struct WatchSettings {
    ProbeSettings Probe;
    int IntervalMs = 500;     // between the starts of two rounds
    int SilentRetryMs = 5000; // between two tries of a device that stays silent
    int Rounds = 0;           // rounds to make; 0 for no end
};

// The shortest interval a watch takes; shorter ones are raised to it.
inline constexpr int WatchMinimumIntervalMs = 100;
inline constexpr int WatchDefaultIntervalMs = 500;

// What one read of a watched row gave.
struct WatchReading {
    int Round = 0; // 1 for the first round
    QDateTime At;  // when the answer (or the failure) came
    ProbeResult Result;
    // The row's values differ from its previous answer (never for its first one).
    bool ValuesChanged = false;
    // The row's state (ok, time-out, exception, ...) differs from its previous
    // read's, or this is its first read.
    bool StateChanged = false;
    // The device stopped answering: it is tried again only every SilentRetryMs.
    bool DeviceSilent = false;
    // Not a new read: the row's last reading told again because its device
    // was found silent; At is when that was found.
    bool Repeated = false;
};

// Per device: what the watch asked and got.
struct WatchDeviceTally {
    QString Device;   // "10.0.0.5:502"
    int Passes = 0;   // rounds the device was read in
    int Answers = 0;  // rows answered
    int TimeOuts = 0; // rows without an answer in time (connection or read)
    int Failures = 0; // rows that failed otherwise (refused, exception, broken reply)
    // Requests sent again on a new connection: the device had closed the old
    // one before answering.
    int Retries = 0;
    // Requests sent, those sent again included: rows next to each other
    // share one.
    int Requests = 0;
    // Rows left out of a pass after the device stopped answering count in none of these.
    bool Silent = false;
    // The device could not serve several requests in flight: it is read one
    // request at a time (ProbeSettings::Pipeline).
    bool PipelineFellBack = false;
};

// Reads a list of rows again and again, round after round, read-only: a
// round starts every interval, and in it each device reads its rows over a
// connection it keeps, rows near each other in one request (DeviceReader). A device still busy when a round
// starts reads that round as soon as it is done, so no device has more
// requests in flight than ProbeSettings::Pipeline allows (one by default) and a slow one is never asked more than once
// per interval on average. A device that stays silent for a whole pass is tried again only after SilentRetryMs, and its
// rows say so until it answers.
//
// Each read comes through RowRead, in the order devices answer. Needs a
// running event loop; do not delete the watch from its own signals (Stop()
// there is fine).
class RegisterWatch : public QObject {
    Q_OBJECT

public:
    explicit RegisterWatch(QObject* parent = nullptr);
    ~RegisterWatch() override;

    // Starts watching; a watch running is stopped first. The first round
    // starts from the event loop.
    void Start(const QList<ProbeRequest>& requests, const WatchSettings& settings);
    // Stops every row: connections close, no RowRead follows, and Finished
    // is emitted before Stop returns. Nothing when idle.
    void Stop();
    // Stops watching one row (an entry of Requests()); the last row stopped
    // stops the watch.
    void StopRow(int index);
    bool IsRunning() const { return running_; }
    bool IsWatching(int index) const;

    const QList<ProbeRequest>& Requests() const { return requests_; }
    const WatchSettings& Settings() const { return settings_; }
    int Rounds() const { return round_; }
    // Per device in the order of their first row; those of the last watch once it finished.
    QList<WatchDeviceTally> Tallies() const;
    // The requests a round asks of the devices now: each device's last pass
    // that ended, added up (a device that fell silent sends none). 0 before
    // the first pass ends.
    int RequestsPerRound() const;
    // The last read of a row, if any.
    std::optional<WatchReading> LastReading(int index) const;

Q_SIGNALS:
    void RowRead(int index, const trellim::WatchReading& reading);
    void RoundStarted(int round);
    // Once per device, before the row whose read found it: the device could
    // not serve several requests in flight and is read one at a time now.
    void PipelineFellBack(const QString& device);
    // Every device has read its rows of the rounds started so far.
    void RoundsDone(int round);
    // After the last row stopped, Stop(), or the last of Settings().Rounds.
    void Finished();

private:
    struct Device;

    void StartRound();
    void StartPass(Device& device);
    void RowDone(Device& device, int index, const ProbeResult& result);
    void PassDone(Device& device, bool heard);
    void FinishIfDone();
    void Finish();

    QList<ProbeRequest> requests_;
    WatchSettings settings_;
    std::vector<std::unique_ptr<Device>> devices_;
    std::vector<std::unique_ptr<Device>> disposed_;
    QList<std::optional<WatchReading>> last_;
    QList<std::optional<QList<std::uint16_t>>> lastValues_;
    QList<bool> watching_;
    QList<WatchDeviceTally> finishedTallies_; // the tallies of the last watch once it finished
    int finishedPerRound_ = 0;                // RequestsPerRound of the last watch once it finished
    QTimer* timer_;
    int round_ = 0;
    bool running_ = false;
};

// The time-stamp of a reading in lines and records: local time to the millisecond.
QString WatchTimeText(const QDateTime& at);

} // namespace trellim

Q_DECLARE_METATYPE(trellim::WatchReading)
