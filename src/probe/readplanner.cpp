/*
 * Packs requested rows into as few Modbus register reads as the limits allow, and maps each reply
 * back to its rows. PlanRegisterReads buckets rows by device, port and function and sorts each
 * bucket by address. It grows one open read while the next row starts within maxGap of the read's
 * end and the span stays within ModbusMaxReadWords, and closes the read otherwise. RowValues
 * slices a row's registers out of a read's reply by the row's offset from the read's first
 * address.
 */
#include "probe/readplanner.h"

#include <QHash>

#include <algorithm>
#include <tuple>

namespace trellim {

QList<PlannedRead> PlanRegisterReads(const QList<ProbeRequest>& requests, const QList<int>& indexes, int maxGap,
                                     const QSet<int>& alone)
{
    // Rows per device and function.
    struct Group {
        QString Device;
        std::uint16_t Port = 0;
        int Function = 3;
        QList<int> Rows;
    };
    QList<Group> groups;
    QHash<QString, qsizetype> groupOf;
    for (const int index : indexes) {
        const ProbeRequest& request = requests.at(index);
        // Another port or another function gives another group, and groups keep the order of their
        // first row in indexes.
        const QString key =
            request.Device + u':' + QString::number(request.Port) + u'/' + QString::number(request.Function());
        auto found = groupOf.constFind(key);
        if (found == groupOf.cend()) {
            found = groupOf.insert(key, groups.size());
            groups << Group{request.Device, request.Port, request.Function(), {}};
        }
        groups[*found].Rows << index;
    }

    QList<PlannedRead> reads;
    for (Group& group : groups) {
        // Address first, then quantity, then row index, so the scan sees ascending starts and ties
        // are ordered.
        std::stable_sort(group.Rows.begin(), group.Rows.end(), [&](int a, int b) {
            const ProbeRequest& first = requests.at(a);
            const ProbeRequest& second = requests.at(b);
            return std::make_tuple(first.Address, first.Quantity, a)
                   < std::make_tuple(second.Address, second.Quantity, b);
        });
        PlannedRead open; // the read being grown; Rows empty when there is none
        const auto close = [&] {
            if (open.Rows.isEmpty())
                return;
            // Rows joined in address order; sorting gives the ascending order PlannedRead keeps.
            std::sort(open.Rows.begin(), open.Rows.end());
            reads << open;
            open.Rows.clear();
        };
        const auto single = [&](int index) {
            const ProbeRequest& request = requests.at(index);
            return PlannedRead{group.Device, group.Port, group.Function, request.Address, request.Quantity, {index}};
        };
        for (const int index : std::as_const(group.Rows)) {
            const ProbeRequest& request = requests.at(index);
            if (alone.contains(index)) {
                // A read the device refused held it: no read spans it again.
                close();
                reads << single(index);
                continue;
            }
            // This row gets its own read without closing the open one, so later rows can still
            // join that open read.
            if (request.Quantity > ModbusMaxReadWords || maxGap < 0) {
                reads << single(index);
                continue;
            }
            const int start = request.Address;
            const int end = start + request.Quantity; // past the last register
            if (!open.Rows.isEmpty()) {
                const int openEnd = open.Address + open.Count;
                // A longer earlier row may already cover this one, so the end never shrinks.
                const int mergedEnd = std::max(openEnd, end);
                // Take open at Address 100, Count 10 (end 110) and maxGap 2. A row at 112 with
                // quantity 3 passes 112 <= 112 and makes Count 15, if 15 fits ModbusMaxReadWords.
                if (start <= openEnd + maxGap && mergedEnd - open.Address <= ModbusMaxReadWords) {
                    open.Count = mergedEnd - open.Address;
                    open.Rows << index;
                    continue;
                }
                close();
            }
            open = single(index);
        }
        close();
    }
    // In the order of their first rows: the rows' results come much as the
    // document lists them.
    std::stable_sort(reads.begin(), reads.end(),
                     [](const PlannedRead& a, const PlannedRead& b) { return a.Rows.first() < b.Rows.first(); });
    return reads;
}

QList<std::uint16_t> RowValues(const PlannedRead& read, const ProbeRequest& row, const QList<std::uint16_t>& values)
{
    // A read at 100 and a row at 104 with quantity 2 take values[4] and values[5]. A negative
    // offset or a short reply gives an empty list.
    const qsizetype offset = static_cast<qsizetype>(row.Address) - read.Address;
    if (offset < 0 || offset + row.Quantity > values.size())
        return {};
    return values.mid(offset, row.Quantity);
}

} // namespace trellim
