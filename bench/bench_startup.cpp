// Start-up of the desktop tool: from launching the real trellim executable
// to its main window being mapped on the X server. The tool runs from a
// folder of its own (it creates MASTER, PROJECTS and its settings there) and
// is ended after each run. The first run warms the file cache and is not
// counted; the figures are min / median / max in milliseconds, as wall time
// and as the tool's CPU time up to the mapping (the latter is the figure to
// trust on a machine shared with other work).
//
// Needs an X server without a window manager, such as Xvfb:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/bench_startup [RUNS [EXECUTABLE]]
//
// EXECUTABLE defaults to the trellim built beside the benchmark.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kMapTimeoutMs = 20000;

struct XcbConnection {
    xcb_connection_t* connection = nullptr;
    ~XcbConnection()
    {
        if (connection)
            xcb_disconnect(connection);
    }
};

// Asks to hear of every window mapped directly under the root window: the
// tool's main window is one, its hidden helper windows never map.
bool WatchRootWindow(xcb_connection_t* connection)
{
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t cookie =
        xcb_change_window_attributes_checked(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(connection, cookie), &std::free);
    return !error;
}

// Drops whatever arrived before a run starts.
void DrainEvents(xcb_connection_t* connection)
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
        std::free(event);
}

// Waits for the next top-level window to be mapped; the elapsed time of
// clock then, or nothing after the time-out.
std::optional<double> WaitForMap(xcb_connection_t* connection, const QElapsedTimer& clock)
{
    pollfd watched{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (clock.elapsed() < kMapTimeoutMs) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const bool mapped = (event->response_type & ~0x80) == XCB_MAP_NOTIFY
                                && !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
            std::free(event);
            if (mapped)
                return static_cast<double>(clock.nsecsElapsed()) / 1e6;
        }
        if (xcb_connection_has_error(connection))
            return std::nullopt;
        poll(&watched, 1, 50);
    }
    return std::nullopt;
}

// The CPU time all threads of process have had so far, from the
// scheduler's counts (Linux).
double CpuMs(qint64 process)
{
    double total = 0;
    QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(process), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile counts(tasks.next() + QStringLiteral("/schedstat"));
        if (counts.open(QIODevice::ReadOnly))
            total += counts.readAll().split(' ').value(0).toDouble() / 1e6;
    }
    return total;
}

void Print(const char* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("  %-10s min %6.1f ms, median %6.1f ms, max %6.1f ms\n", what, times.front(),
                times[times.size() / 2], times.back());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    XcbConnection x;
    x.connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x.connection) || !WatchRootWindow(x.connection)) {
        std::fprintf(stderr, "bench_startup needs an X server: run it under xvfb-run -a\n");
        return 1;
    }

    const QString exe = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                 : QCoreApplication::applicationDirPath() + QStringLiteral("/trellim");
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("trellim"));
    if (!QFile::copy(exe, copy)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(exe));
        return 1;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    std::vector<double> times;
    std::vector<double> cpuTimes;
    for (int run = 0; run <= runs; ++run) {
        DrainEvents(x.connection);
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.setStandardOutputFile(QProcess::nullDevice());
        tool.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        tool.start(copy, {});
        const std::optional<double> mapped = WaitForMap(x.connection, clock);
        const double cpu = CpuMs(tool.processId());
        tool.terminate();
        if (!tool.waitForFinished(10000))
            tool.kill();
        if (!mapped) {
            std::fprintf(stderr, "the main window was not mapped within %d ms\n", kMapTimeoutMs);
            return 1;
        }
        if (run > 0) {
            times.push_back(*mapped);
            cpuTimes.push_back(cpu);
        }
    }

    std::printf("launch to main window mapped, %d runs:\n", runs);
    Print("wall time", times);
    Print("CPU time", cpuTimes);
    return 0;
}
