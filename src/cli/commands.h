#pragma once

#include <QStringList>

#include <array>
#include <memory>

class QCoreApplication;

namespace trellim::cli {

// Each subcommand gets its own argument list: the first entry is the
// command's name as typed ("trellim-cli compose"), the rest are its
// arguments. The result is the process exit code: 0 success, 1 bad input or
// failed work, 2 usage error.
int RunCheckCommand(const QStringList& arguments);
int RunComposeCommand(const QStringList& arguments);
int RunDiffCommand(const QStringList& arguments);
int RunDumpCommand(const QStringList& arguments);
int RunEdsCommand(const QStringList& arguments);
int RunMapCommand(const QStringList& arguments);
int RunNewCommand(const QStringList& arguments);
int RunProbeCommand(const QStringList& arguments);
int RunReportCommand(const QStringList& arguments);
int RunSdoCommand(const QStringList& arguments);

// One line of the usage text and the command it runs: a command with several
// forms ("sdo export", "sdo import") has a line for each.
struct CommandForm {
    const char* Name;     // what follows "trellim-cli": "sdo"
    const char* Synopsis; // the form as typed: "sdo export PROJECT_FOLDER [--output FILE.csv]"
    const char* Summary;  // what it does; a line break continues it on the next line
    int (*Run)(const QStringList& arguments);
};

// Every command, in the order the usage text lists them.
inline constexpr std::array<CommandForm, 12> CommandForms{{
    {"check", "check PROJECT_FOLDER [--json]", "list every fault of a project", RunCheckCommand},
    {"compose", "compose PROJECT_FOLDER [--output FILE] [--allow-errors]", "write bin/bank.bin (or FILE)",
     RunComposeCommand},
    {"diff", "diff PROJECT_FOLDER {OTHER_FOLDER | --sent} [--json]",
     "compare two projects, or a project with\nthe image last sent to the device", RunDiffCommand},
    {"dump", "dump FILE [--json]", "list an image's contents", RunDumpCommand},
    {"eds", "eds PROJECT_FOLDER --output FILE.eds", "write the EDS file", RunEdsCommand},
    {"map", "map PROJECT_FOLDER --output FILE [--format svg|png|pdf]",
     "draw which registers feed which CANopen\nobjects (from FILE's extension or --format)", RunMapCommand},
    {"new", "new PROJECT_FOLDER", "create a project with default documents", RunNewCommand},
    {"probe",
     "probe PROJECT_FOLDER [--rows A-B] [--port N] [--timeout MS] [--unit N] [--max-gap N]\n"
     "      [--pipeline N] [--json] [--watch [--interval MS] [--count N] [--record FILE.csv]]",
     "read the mapped registers from the\ndevices (Modbus TCP, reads only); with\n--watch again and again",
     RunProbeCommand},
    {"report", "report PROJECT_FOLDER --output FILE [--format html|pdf] [--page a4|letter]",
     "write the project's report, HTML or PDF\n(from FILE's extension or --format)", RunReportCommand},
    {"sdo", "sdo export PROJECT_FOLDER [--output FILE.csv]", "write the SDO table as CSV", RunSdoCommand},
    {"sdo", "sdo import PROJECT_FOLDER FILE.csv", "replace the SDO table from CSV", RunSdoCommand},
    {"sdo",
     "sdo import-map PROJECT_FOLDER MAP --device IP --first-index N\n"
     "      [--append] [--sheet NAME] [--one-based] [--column FIELD=HEADER ...]",
     "make SDO rows of a device maker's\nregister map (CSV or .xlsx)", RunSdoCommand},
}};

// The application the command in argv[1] runs under: a GUI one without a
// display for "report" and "map", which lay out text, a core one for every
// other.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char* argv[]);

} // namespace trellim::cli
