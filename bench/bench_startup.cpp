// Start-up of the desktop tool: from launching the real trellim executable
// to its main window being mapped on the X server, and to its first paint
// (the window's contents drawn: its pixel at the middle of the screen is no
// longer the empty screen's). The tool runs from a folder of its own (it creates MASTER,
// PROJECTS and its settings there) and is ended after each run. The first
// run warms the file cache and is not counted; the figures are min / median
// / max in milliseconds, as wall time and as the tool's CPU time (the latter
// is the figure to trust on a machine shared with other work).
//
// Needs an X server without a window manager, such as Xvfb:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/bench_startup [RUNS [EXECUTABLE [WORKSPACE]]]
//
// EXECUTABLE defaults to the trellim built beside the benchmark. WORKSPACE,
// when given, is the tool's --workspace: its last project is opened (and
// checked) at start-up.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    xcb_void_cookie_t cookie = xcb_change_window_attributes_checked(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(connection, cookie), &std::free);
    return !error;
}

// Drops whatever arrived before a run starts.
void DrainEvents(xcb_connection_t* connection)
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
        std::free(event);
}

struct Mapped {
    xcb_window_t Window = 0;
    double AtMs = 0;
};

// Waits for the next top-level window to be mapped; the window and the
// elapsed time of clock then, or nothing after the time-out.
std::optional<Mapped> WaitForMap(xcb_connection_t* connection, const QElapsedTimer& clock)
{
    pollfd watched{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (clock.elapsed() < kMapTimeoutMs) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            const bool mapped = (event->response_type & ~0x80) == XCB_MAP_NOTIFY && !map->override_redirect;
            const xcb_window_t window = map->window;
            std::free(event);
            if (mapped)
                return Mapped{window, static_cast<double>(clock.nsecsElapsed()) / 1e6};
        }
        if (xcb_connection_has_error(connection))
            return std::nullopt;
        poll(&watched, 1, 50);
    }
    return std::nullopt;
}

xcb_window_t RootWindow(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The middle of the screen, which the main window covers (it is centred).
QPoint ScreenMiddle(xcb_connection_t* connection)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    return {screen->width_in_pixels / 2, screen->height_in_pixels / 2};
}

// The pixel at point of window.
std::optional<std::uint32_t> Pixel(xcb_connection_t* connection, xcb_window_t window, QPoint point)
{
    xcb_get_image_cookie_t cookie =
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(point.x()),
                      static_cast<int16_t>(point.y()), 1, 1, ~std::uint32_t{0});
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(xcb_get_image_reply(connection, cookie, nullptr),
                                                                       &std::free);
    if (!reply || xcb_get_image_data_length(reply.get()) < 4)
        return std::nullopt;
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, xcb_get_image_data(reply.get()), sizeof pixel);
    return pixel;
}

// Waits for the first paint of window: its pixel at the middle of the
// screen differs from the empty screen's there. The elapsed time of clock
// then, or nothing after the time-out.
std::optional<double> WaitForFirstPaint(xcb_connection_t* connection, xcb_window_t window, std::uint32_t unpainted,
                                        const QElapsedTimer& clock)
{
    const QPoint middle = ScreenMiddle(connection);
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> inWindow(
        xcb_translate_coordinates_reply(connection,
                                        xcb_translate_coordinates(connection, RootWindow(connection), window,
                                                                  static_cast<int16_t>(middle.x()),
                                                                  static_cast<int16_t>(middle.y())),
                                        nullptr),
        &std::free);
    if (!inWindow)
        return std::nullopt;
    const QPoint point(inWindow->dst_x, inWindow->dst_y);
    while (clock.elapsed() < kMapTimeoutMs) {
        const std::optional<std::uint32_t> pixel = Pixel(connection, window, point);
        if (!pixel)
            return std::nullopt;
        if (*pixel != unpainted)
            return static_cast<double>(clock.nsecsElapsed()) / 1e6;
        usleep(200);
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
    std::printf("  %-10s min %6.1f ms, median %6.1f ms, max %6.1f ms\n", what, times.front(), times[times.size() / 2],
                times.back());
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

    QStringList arguments;
    if (argc > 3)
        arguments << QStringLiteral("--workspace") << QString::fromLocal8Bit(argv[3]);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    std::vector<double> times;
    std::vector<double> cpuTimes;
    std::vector<double> paintTimes;
    std::vector<double> paintCpuTimes;
    for (int run = 0; run <= runs; ++run) {
        DrainEvents(x.connection);
        const std::optional<std::uint32_t> unpainted =
            Pixel(x.connection, RootWindow(x.connection), ScreenMiddle(x.connection));
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.setStandardOutputFile(QProcess::nullDevice());
        tool.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        tool.start(copy, arguments);
        const std::optional<Mapped> mapped = WaitForMap(x.connection, clock);
        const double cpu = CpuMs(tool.processId());
        const std::optional<double> painted =
            mapped && unpainted ? WaitForFirstPaint(x.connection, mapped->Window, *unpainted, clock) : std::nullopt;
        const double paintCpu = CpuMs(tool.processId());
        tool.terminate();
        if (!tool.waitForFinished(10000))
            tool.kill();
        if (!mapped) {
            std::fprintf(stderr, "the main window was not mapped within %d ms\n", kMapTimeoutMs);
            return 1;
        }
        if (!painted) {
            std::fprintf(stderr, "the main window was not painted within %d ms\n", kMapTimeoutMs);
            return 1;
        }
        if (run > 0) {
            times.push_back(mapped->AtMs);
            cpuTimes.push_back(cpu);
            paintTimes.push_back(*painted);
            paintCpuTimes.push_back(paintCpu);
        }
    }

    std::printf("launch to main window mapped, %d runs:\n", runs);
    Print("wall time", times);
    Print("CPU time", cpuTimes);
    std::printf("launch to main window's first paint:\n");
    Print("wall time", paintTimes);
    Print("CPU time", paintCpuTimes);
    return 0;
}
