#pragma once

// What the benchmarks report: the spread of timed runs, and the process's
// peak resident memory.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <vector>

namespace trellim::bench {

struct Spread {
    double Min = 0;
    double Median = 0;
    double Max = 0;
};

// Milliseconds of runs, in any order; at least one.
inline Spread SpreadOf(std::vector<double> milliseconds)
{
    std::sort(milliseconds.begin(), milliseconds.end());
    return {milliseconds.front(), milliseconds[milliseconds.size() / 2], milliseconds.back()};
}

inline double MillisecondsSince(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// VmHWM of /proc/self/status (Linux), e.g. "52340 kB"; "unknown" elsewhere:
// run the program under a tool that reports it.
inline QByteArray PeakResident()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return "unknown";
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed();
    }
    return "unknown";
}

} // namespace trellim::bench
