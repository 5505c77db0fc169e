// How long the main window waits while the problems panel checks a project
// that holds a 30 MB var.xml (18,000 rows): a timer ticks every 5 ms on the
// event loop, and every late tick is time the window did not answer. First
// the project is opened (one check), then pargen.xml is touched every 0.5 s
// for DURATION seconds (a check after every touch). The same runs once with
// the check on the event loop, as the panel did before it had a worker
// thread, for comparison.
//
//   QT_QPA_PLATFORM=offscreen bench_problems_panel [DURATION_SECONDS]

#include "app/problemspanel.h"
#include "check/projectreview.h"

#include "benchfigures.h"
#include "largeproject.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemWatcher>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

using namespace trellim;
using namespace trellim::fixtures;
using namespace trellim::bench;

namespace {

constexpr int kTickMs = 5;

// Times each event the application hands out, to tell work on the event
// loop from a thread the system did not run (on a machine busy elsewhere).
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (depth_ > 0)
            return QApplication::notify(receiver, event);
        ++depth_;
        QElapsedTimer timer;
        timer.start();
        const bool handled = QApplication::notify(receiver, event);
        longest_ = std::max(longest_, MillisecondsSince(timer));
        --depth_;
        return handled;
    }

    // The longest event handled since the last call.
    double TakeLongest() { return std::exchange(longest_, 0.0); }

private:
    int depth_ = 0;
    double longest_ = 0;
};

TimedApplication* timedApp = nullptr;

// The event loop's late ticks while a stretch of work runs.
class LatencyProbe {
public:
    LatencyProbe()
    {
        timedApp->TakeLongest();
        timer_.setInterval(kTickMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double gap = MillisecondsSince(since_) - kTickMs;
            since_.restart();
            longest_ = std::max(longest_, gap);
            if (gap > 100)
                blocked_ += gap;
        });
        since_.start();
        timer_.start();
    }

    double Longest() const { return longest_; }
    double BlockedOver100() const { return blocked_; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    double longest_ = 0;
    double blocked_ = 0;
};

void Touch(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)
        || !file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime))
        std::abort();
}

// Touches pargen.xml every 0.5 s for seconds while the event loop runs.
void TouchFor(const QString& folder, int seconds)
{
    QTimer toucher;
    toucher.setInterval(500);
    QObject::connect(&toucher, &QTimer::timeout, [&] { Touch(folder + QStringLiteral("/pargen.xml")); });
    toucher.start();
    QTest::qWait(seconds * 1000);
}

void Report(const char* what, const LatencyProbe& probe, double wallMs, int checks)
{
    std::printf("%s: %d checks in %.0f ms; longest wait of the window %.0f ms (longest event handled %.0f ms), "
                "waits over 100 ms %.0f ms in all\n",
                what, checks, wallMs, probe.Longest(), timedApp->TakeLongest(), probe.BlockedOver100());
}

void WithWorker(const QString& folder, int seconds)
{
    ProblemsPanel panel;
    panel.show();
    // The first paint is not the check's.
    if (!QTest::qWaitForWindowExposed(&panel))
        std::abort();
    QTest::qWait(200);
    QSignalSpy refreshed(&panel, &ProblemsPanel::Refreshed);
    refreshed.clear();
    {
        LatencyProbe probe;
        QElapsedTimer wall;
        wall.start();
        panel.SetProjectFolder(folder);
        if (!QTest::qWaitFor([&] { return !panel.IsChecking(); }, 120000))
            std::abort();
        Report("worker thread, opening", probe, MillisecondsSince(wall), static_cast<int>(refreshed.count()));
    }
    refreshed.clear();
    LatencyProbe probe;
    QElapsedTimer wall;
    wall.start();
    TouchFor(folder, seconds);
    Report("worker thread, pargen.xml touched every 0.5 s", probe, MillisecondsSince(wall),
           static_cast<int>(refreshed.count()));
}

// The panel's old way: the check after each burst of changes, on the event loop.
void OnTheEventLoop(const QString& folder, int seconds)
{
    const std::atomic_bool never{false};
    int checks = 0;
    const auto check = [&] {
        ReviewProject(folder, never);
        ++checks;
    };
    {
        LatencyProbe probe;
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(0, check);
        if (!QTest::qWaitFor([&] { return checks > 0; }, 120000))
            std::abort();
        QTest::qWait(4 * kTickMs); // the late tick
        Report("event loop, opening", probe, MillisecondsSince(wall), checks);
    }
    QFileSystemWatcher watcher({folder + QStringLiteral("/pargen.xml")});
    QTimer debounce;
    debounce.setSingleShot(true);
    debounce.setInterval(ProblemsPanel::RefreshDelayMs);
    QObject::connect(&debounce, &QTimer::timeout, [&] {
        check();
        watcher.addPath(folder + QStringLiteral("/pargen.xml"));
    });
    QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &debounce, qOverload<>(&QTimer::start));
    checks = 0;
    LatencyProbe probe;
    QElapsedTimer wall;
    wall.start();
    TouchFor(folder, seconds);
    QTest::qWait(4 * kTickMs);
    Report("event loop, pargen.xml touched every 0.5 s", probe, MillisecondsSince(wall), checks);
}

} // namespace

int main(int argc, char* argv[])
{
    TimedApplication app(argc, argv);
    timedApp = &app;
    const int seconds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 30;

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("large"));
    QDir().mkpath(folder + QStringLiteral("/bin"));
    WriteFile(folder + QStringLiteral("/var.xml"), LargeVarXml());
    WriteFile(folder + QStringLiteral("/pdo.xml"), PdoXml(EveryPdoWordMapped()));
    WriteFile(folder + QStringLiteral("/pargen.xml"), PargenXml());

    WithWorker(folder, seconds);
    OnTheEventLoop(folder, seconds);
    std::printf("peak resident memory: %s\n", PeakResident().constData());
    return 0;
}
