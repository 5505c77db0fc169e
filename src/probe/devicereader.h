#pragma once

#include "probe/proberequest.h"
#include "probe/proberesult.h"
#include "probe/readplanner.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace trellim {

class ModbusTcpLink;

// One device's reads over Modbus TCP, for the probe (one pass) and the
// register watch (pass after pass). The rows of a pass are merged into as few
// reads as the registers allow (PlanRegisterReads), and the reads go out one
// after another: devices often serve a single request at a time, and a
// single read in work is the only one whose reply can be told apart. A
// merged read the device refuses (exception 02, 03 or 04: a register in it it
// does not have, or a read too long for it) is read again row by row, and
// those rows are read on their own in every later pass. One connection is
// kept open from read to read and from pass to pass, and opened again when
// the device or a fault dropped it. A row longer than one Modbus read is read
// in parts, and a device that sends fewer registers than asked is asked for
// the rest. A connection that cannot be opened, or a device that did not
// answer TimeoutsBeforeGivingUp requests in a row, ends the pass with the
// same reason for every row left. A request that met a connection the device
// had closed, before any byte of its reply came, is sent once more on a new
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
    // Requests sent since the reader was made, those sent again included.
    int RequestsSent() const { return sent_; }
    // Requests sent in the pass in work, or the last one.
    int PassRequests() const { return sent_ - passStart_; }
    // The device could not serve several requests at once: the reader went
    // back to one at a time.
    bool PipelineFellBack() const { return fellBack_; }
    // Closes the connection; no callback follows. Safe inside a callback.
    void Stop();

private:
    void Open();
    void Next();
    void SendRead(qsizetype at);
    void Answered(int id, const ProbeResult& read);
    void ReadFinished(const ProbeResult& read, bool closedBeforeReply);
    void SplitRead();
    void FinishRead(const QList<ProbeResult>& results);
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
    QList<PlannedRead> reads_;
    // An id per entry of reads_, unique across passes: replies of reads in
    // flight find their read by it when others were split or left out.
    QList<int> readIds_;
    int nextId_ = 0;
    int passFirstId_ = 0;
    QSet<int> inFlight_; // ids of reads whose request is in flight
    struct Early {
        ProbeResult Result;
        bool ClosedBeforeReply = false;
    };
    QHash<int, Early> early_; // replies to reads after the one in work
    int depth_ = 1;           // requests in flight at most
    bool fellBack_ = false;
    bool opening_ = false; // the connection is being opened
    qsizetype next_ = 0;   // the read in work
    QList<std::uint16_t> values_;
    int readRetries_ = 0;   // requests of the read in work sent again
    bool retrying_ = false; // the read in work is the request sent again
    int timeoutsInARow_ = 0;
    bool heard_ = false;
    bool busy_ = false;
    bool stopped_ = false;
    QSet<int> forgotten_; // rows of the read in flight forgotten meanwhile
    // Rows read on their own: a read that held them with others was refused.
    QSet<int> alone_;
    int sent_ = 0;
    int passStart_ = 0; // sent_ when the pass began
};

} // namespace trellim
