#pragma once

#include <QString>

namespace trellim {

// The updater's wait limit.
inline constexpr int kRunAndWaitLimitMs = 150000;

// How a run of the updater ended, as far as the tool waited for it.
struct RunOutcome {
    enum class Kind {
        NotStarted,   // error holds the system's reason
        Exited,       // code holds the exit code
        Signalled,    // code holds the signal that ended it (POSIX)
        Ended,        // ended, but how is not known
        StillRunning, // still running after limitMs (less when the application
                      // quit during the wait); left running
    };
    Kind kind = Kind::NotStarted;
    qint64 code = 0;
    int limitMs = 0;
    QString error;
};

// Starts the program with the parameter string and waits until it ends or
// timeoutMs have passed. The exit code is reported, not interpreted. A
// program still running when the wait gives up is left running, and nothing
// of the tool stops it later. On Windows the parameters are the native
// command line as is; elsewhere they are split as a shell would split them
// and the program is started without a shell. `hidden` asks for no window
// (Windows).
//
// The wait runs a local event loop, so windows keep painting and timers
// keep running, while no user input acts: input made during the wait is
// dropped, not delivered afterwards.
RunOutcome RunAndWait(const QString& exePath, const QString& parameters, bool hidden,
                      int timeoutMs = kRunAndWaitLimitMs);

} // namespace trellim
