/*
 * Starts a program through the platform layer and looks at it every kPollMs until it ends or the
 * limit passes, then turns the platform's end into a RunOutcome. With an application, the looks
 * run from a timer inside a local event loop under an InputBlocker; without one, the thread sleeps
 * between looks.
 */
#include "runandwait.h"

#include "inputblocker.h"
#include "platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace trellim {

namespace {

// The pause between two looks at the updater.
constexpr int kPollMs = 10;

RunOutcome EndOf(const platform::DetachedProcess& process)
{
    const platform::ProcessEnd end = process.End();
    switch (end.how) {
    case platform::ProcessEnd::How::Exited:
        return {RunOutcome::Kind::Exited, end.code, 0, {}};
    case platform::ProcessEnd::How::Signalled:
        return {RunOutcome::Kind::Signalled, end.code, 0, {}};
    case platform::ProcessEnd::How::Unknown:
        break;
    }
    return {RunOutcome::Kind::Ended, 0, 0, {}};
}

} // namespace

RunOutcome RunAndWait(const QString& exePath, const QString& parameters, bool hidden, int timeoutMs)
{
    platform::ProcessStart start = platform::StartDetachedProcess(exePath, parameters, hidden);
    if (!start.process)
        return {RunOutcome::Kind::NotStarted, 0, 0, start.error};
    platform::DetachedProcess& process = *start.process;

    QElapsedTimer clock;
    clock.start();
    bool timedOut = false;
    // Returning false ends the wait: the program has ended, or timeoutMs has passed while it still
    // runs. The end is checked before the limit, so a program found ended at the limit counts as
    // ended.
    const auto look = [&] {
        if (!process.Running())
            return false;
        if (clock.elapsed() >= timeoutMs) {
            timedOut = true; // the updater is left to finish on its own
            return false;
        }
        return true;
    };

    if (!QCoreApplication::instance()) {
        while (look())
            QThread::msleep(kPollMs);
    } else if (look()) {
        const InputBlocker blocker;
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(kPollMs);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!look())
                loop.quit();
        });
        poll.start();
        loop.exec();
    }

    if (timedOut)
        return {RunOutcome::Kind::StillRunning, 0, timeoutMs, {}};
    // The loop also ends early when the application quits.
    if (process.Running())
        return {RunOutcome::Kind::StillRunning, 0, static_cast<int>(clock.elapsed()), {}};
    return EndOf(process);
}

} // namespace trellim
