#pragma once

#include <QStringList>

#include <memory>

class QCoreApplication;

namespace trellim::cli {

// Each subcommand gets its own argument list: the first entry is the
// command's name as typed ("trellim-cli compose"), the rest are its
// arguments. The result is the process exit code: 0 success, 1 bad input or
// failed work, 2 usage error.
int RunCheckCommand(const QStringList& arguments);
int RunComposeCommand(const QStringList& arguments);
int RunDumpCommand(const QStringList& arguments);
int RunEdsCommand(const QStringList& arguments);
int RunNewCommand(const QStringList& arguments);
int RunProbeCommand(const QStringList& arguments);
int RunReportCommand(const QStringList& arguments);
int RunSdoCommand(const QStringList& arguments);

// The application the command in argv[1] runs under: a GUI one without a
// display for "report", which lays out text, a core one for every other.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char* argv[]);

} // namespace trellim::cli
