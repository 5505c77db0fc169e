#pragma once

#include "probe/proberequest.h"

#include <QList>
#include <QSet>

#include <cstdint>

namespace trellim {

// One request a device is asked: a span of registers read with one function,
// and the rows whose registers it holds.
struct PlannedRead {
    QString Device;
    std::uint16_t Port = 0;
    int Function = 3;
    std::uint16_t Address = 0; // first register
    // Registers; above ModbusMaxReadWords only for a row read on its own,
    // which then goes out in parts.
    int Count = 1;
    QList<int> Rows; // entries of the requests, ascending (document order)

    bool operator==(const PlannedRead&) const = default;
};

// Plans the reads of indexes (entries of requests): per device, port and
// function the rows are sorted by register and those that overlap, touch or
// lie at most maxGap unmapped registers apart are merged into one read of at
// most ModbusMaxReadWords registers (maxGap 0: only overlapping and touching
// rows; below 0: no merging, a read a row). A row longer than one read gets a
// read of its own. So does a row in alone (its device refused a read that
// held it with others), and no read spans it. Reads come in the order of
// their first rows.
QList<PlannedRead> PlanRegisterReads(const QList<ProbeRequest>& requests, const QList<int>& indexes, int maxGap,
                                     const QSet<int>& alone = {});

// The values of row (an entry of read.Rows) within values, what the device
// sent for read; empty when the device sent too few.
QList<std::uint16_t> RowValues(const PlannedRead& read, const ProbeRequest& row, const QList<std::uint16_t>& values);

} // namespace trellim
