// The trend window with 20 plotted rows read 10 times a second each, the
// plot already full (the last 2 minutes, 24000 points), half of the rows
// without an answer for 20 s of it (their lines broken, the gap shaded). For SECONDS of wall
// time the values arrive as a watch delivers them (20 every 100 ms) and the
// window draws its frames. Figures: the time of a frame (the new points put
// on the lines, then the chart painted), min / median / 95th percentile /
// max in milliseconds (wall time, and the CPU time to trust on a busy
// machine), and the process's CPU time over the run as a share of one core. Run it on a real X server (xvfb-run) or
// offscreen.
//
//   bench_trend [SECONDS [SPAN_SECONDS: 60, 120, 300 or 600]]

#include "watch/trendwindow.h"

#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace trellim;

namespace {

constexpr int kRows = 20;
constexpr int kReadsPerSecond = 10;

QString RowName(int row)
{
    return QStringLiteral("var.xml:%1").arg(row + 1);
}

std::uint16_t Value(int row, qint64 ms)
{
    return static_cast<std::uint16_t>(1000 + 400 * row + 300 * std::sin(static_cast<double>(ms) / 3000.0 + row));
}

double Percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    return values[at];
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const int span = argc > 2 ? std::max(60, atoi(argv[2])) : 120;

    TrendWindow trend;
    trend.resize(1000, 600);
    trend.SetSpanSeconds(span);
    for (int row = 0; row < kRows; ++row)
        trend.Plot(RowName(row), 1);
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    const qint64 step = 1000 / kReadsPerSecond;
    const qint64 outageFrom = start - 60'000;
    const qint64 outageTo = start - 40'000;
    ProbeResult timedOut;
    timedOut.Status = ProbeStatus::TimedOut;
    timedOut.Reason = QStringLiteral("time-out after 1000 ms");
    for (qint64 ms = start - 1000LL * trend.SpanSeconds(); ms < start; ms += step) {
        for (int row = 0; row < kRows; ++row) {
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms);
            if (row % 2 == 1 && ms >= outageFrom && ms < outageTo) {
                if ((ms - outageFrom) % 1000 < step)
                    trend.AddFailure(RowName(row), at, timedOut);
            } else {
                trend.Add(RowName(row), at, {Value(row, ms)});
            }
        }
    }
    trend.show();
    QApplication::processEvents();

    // The window's own frame timer is left running; each frame is timed here
    // on the same cadence, painting at once instead of at the next event.
    std::vector<double> frames;
    std::vector<double> frameCpu;
    std::vector<double> points;
    QTimer reads;
    QObject::connect(&reads, &QTimer::timeout, [&] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (int row = 0; row < kRows; ++row)
            trend.Add(RowName(row), QDateTime::fromMSecsSinceEpoch(now), {Value(row, now)});
    });
    QTimer frameTimer;
    QObject::connect(&frameTimer, &QTimer::timeout, [&] {
        QElapsedTimer clock;
        clock.start();
        const std::clock_t cpu = std::clock();
        trend.Refresh();
        points.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        trend.View()->viewport()->repaint();
        frames.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        frameCpu.push_back(1000.0 * static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC);
    });
    reads.start(step);
    frameTimer.start(TrendWindow::FrameMs);

    const std::clock_t cpuStart = std::clock();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    app.exec();
    const double wallSeconds = static_cast<double>(wall.elapsed()) / 1000.0;
    const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;

    std::printf("trend: %d rows x %d reads/s, %lld points on the plot, %s, %d s\n", kRows, kReadsPerSecond,
                static_cast<long long>(trend.SampleCount()), qPrintable(QGuiApplication::platformName()), seconds);
    std::printf("frame (points + paint): min %.2f  median %.2f  p95 %.2f  max %.2f ms over %zu frames\n",
                *std::min_element(frames.begin(), frames.end()), Percentile(frames, 0.5), Percentile(frames, 0.95),
                *std::max_element(frames.begin(), frames.end()), frames.size());
    std::printf("frame as CPU time: median %.2f  p95 %.2f ms\n", Percentile(frameCpu, 0.5), Percentile(frameCpu, 0.95));
    std::printf("of which the new points: median %.2f  p95 %.2f ms\n", Percentile(points, 0.5),
                Percentile(points, 0.95));
    std::printf("CPU: %.1f%% of one core (%.2f s CPU in %.2f s)\n", 100.0 * cpuSeconds / wallSeconds, cpuSeconds,
                wallSeconds);
    return 0;
}
