#pragma once

#include "documents/finding.h"
#include "documents/valuedecoding.h"
#include "probe/proberequest.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace trellim {

enum class ProbeStatus {
    Answered,          // Values hold the registers
    ConnectionRefused, // nothing listens on the device's port
    NoRoute,           // the device's network or host cannot be reached
    TimedOut,          // no connection or no answer within the time-out
    Exception,         // the device answered with a Modbus exception
    Failed,            // any other fault; Reason says which
    NotTried,          // left out after the device stopped answering
};

// What the probe learnt about one request.
struct ProbeResult {
    ProbeStatus Status = ProbeStatus::Failed;
    QList<std::uint16_t> Values; // Answered: Quantity registers in order
    int ExceptionCode = 0;       // Exception: the code the device sent, 0 to 255
    QString Reason;              // why not, for the user: "connection refused", "02 illegal data address"
    // Requests of this row sent a second time, on a new connection, because
    // the device had closed the old one before answering.
    int Retries = 0;

    bool Answered() const { return Status == ProbeStatus::Answered; }
    bool operator==(const ProbeResult&) const = default;
};

// The exception code in two hex digits and its name: "02 illegal data address".
QString ModbusExceptionText(int code);

// A stable key of the status for machine-readable output: "ok", "connection-refused",
// "no-route", "time-out", "exception", "failed", "not-tried".
QString ProbeStatusKey(ProbeStatus status);

// The result after the place: "ok: 10.0.0.5 word 100 x2: 17 4711" or
// "error: 10.0.0.7 word 3: time-out after 1000 ms". An answer of a row with a
// format shows its values after the raw words, each with its unit
// ("ok: 10.0.0.5 word 100 x2: 17254 32768 = 230.5 V"); nothing is added when
// the registers give no value (a 32-bit type on one register).
QString ProbeResultText(const ProbeRequest& request, const ProbeResult& result,
                        const std::optional<ValueFormat>& format = std::nullopt);

// How the probe's output decodes the registers of each request: the format of
// its SDO row (by the row's CANopen index) or PDO word from decoding.xml.
struct ProbeDecoding {
    // decoding.xml holds entries: a record then has its decoded columns, for
    // every row, so that its lines keep one shape.
    bool HasEntries = false;
    // One per request, nullopt for a request shown raw; empty when
    // HasEntries is false.
    QList<std::optional<ValueFormat>> Formats;

    // The format of the request with that index; nullopt when none.
    std::optional<ValueFormat> Of(qsizetype request) const;
};

// The decoding of the requests planned for the project in folder. No
// decoding.xml, or one that cannot be read, gives no formats (the registers
// are shown raw; check names the file's faults), and so does an entry that
// ResolveValueFormat refuses. var.xml is read for the index of each row.
// Never throws.
ProbeDecoding ReadProbeDecoding(const QString& folder, const QList<ProbeRequest>& requests);

// A result that is not an answer as an error at the request's place, its message
// "10.0.0.7 word 3: time-out after 1000 ms"; nullopt for an answer.
std::optional<Finding> ProbeFinding(const ProbeRequest& request, const ProbeResult& result);

} // namespace trellim
