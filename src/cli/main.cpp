#include "commands.h"

#include <QCoreApplication>
#include <QStringList>

#include <QFile>

#include <csignal>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <new>
#include <string>

namespace {

const char* const kUsage =
    "Usage: trellim-cli <command> [arguments]\n"
    "\n"
    "Creates, checks and fills projects, composes the gateway's configuration\n"
    "image and EDS file from a project folder, without the desktop tool, and\n"
    "reads the mapped registers from the devices to check the mapping before\n"
    "the gateway is programmed.\n"
    "\n"
    "Commands:\n"
    "  check PROJECT_FOLDER [--json]            list every fault of a project\n"
    "  compose PROJECT_FOLDER [--output FILE]   write bin/bank.bin (or FILE)\n"
    "  dump FILE [--json]                       list an image's contents\n"
    "  eds PROJECT_FOLDER --output FILE.eds     write the EDS file\n"
    "  new PROJECT_FOLDER                       create a project with default documents\n"
    "  probe PROJECT_FOLDER [--rows A-B] [--port N] [--timeout MS] [--unit N] [--json]\n"
    "                                           read the mapped registers from the\n"
    "                                           devices (Modbus TCP, reads only)\n"
    "  report PROJECT_FOLDER --output FILE [--format html|pdf] [--page a4|letter]\n"
    "                                           write the project's report, HTML or PDF\n"
    "                                           (from FILE's extension or --format)\n"
    "  sdo export PROJECT_FOLDER [--output FILE.csv]\n"
    "                                           write the SDO table as CSV\n"
    "  sdo import PROJECT_FOLDER FILE.csv       replace the SDO table from CSV\n"
    "\n"
    "Options:\n"
    "  -h, --help       show this help (also after a command)\n"
    "  -v, --version    show the version\n"
    "\n"
    "Exit codes: 0 success, 1 bad input or failed work, 2 usage error.\n";

// The argument with bytes outside printable ASCII written as \xNN.
std::string Escaped(const char* argument)
{
    std::string text;
    for (const char* c = argument; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte >= 0x20 && byte < 0x7F) {
            text += *c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            text += hex;
        }
    }
    return text;
}

// Qt holds paths as text: an argument whose bytes the system's file-name
// encoding cannot decode would name another file. Refuse it instead.
bool ArgumentsRepresentable(int argc, char* argv[], const QStringList& arguments)
{
#ifdef Q_OS_WIN
    Q_UNUSED(argc) Q_UNUSED(argv) Q_UNUSED(arguments)
#else
    for (int i = 1; i < argc && i < arguments.size(); ++i) {
        if (QFile::encodeName(arguments.at(i)) != QByteArray(argv[i])) {
            std::fprintf(stderr,
                         "trellim-cli: the argument '%s' is not valid in the system's file-name encoding, so it "
                         "cannot be used as a path; rename the file or folder\n",
                         Escaped(argv[i]).c_str());
            return false;
        }
    }
#endif
    return true;
}

int Run(int argc, char* argv[]);

} // namespace

int main(int argc, char* argv[])
{
#ifdef SIGXFSZ
    // Past a file-size limit a write then fails with EFBIG, which the save
    // reports, instead of killing the process mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // The last line of defence: no command ends in an uncaught exception.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("trellim-cli: out of memory\n", stderr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "trellim-cli: %s\n", error.what());
    } catch (...) {
        std::fputs("trellim-cli: unexpected error\n", stderr);
    }
    return 1;
}

namespace {

int Run(int argc, char* argv[])
{
    const auto app = trellim::cli::MakeApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trellim-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TRELLIM_VERSION));

    const QStringList arguments = QCoreApplication::arguments();
    if (!ArgumentsRepresentable(argc, argv, arguments))
        return 1;
    if (arguments.size() < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QString command = arguments.at(1);
    if (command == u"-h" || command == u"--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == u"-v" || command == u"--version") {
        std::printf("trellim-cli %s\n", TRELLIM_VERSION);
        return 0;
    }

    const std::map<QString, std::function<int(const QStringList&)>> commands{
        {QStringLiteral("check"), trellim::cli::RunCheckCommand},
        {QStringLiteral("compose"), trellim::cli::RunComposeCommand},
        {QStringLiteral("dump"), trellim::cli::RunDumpCommand},
        {QStringLiteral("eds"), trellim::cli::RunEdsCommand},
        {QStringLiteral("new"), trellim::cli::RunNewCommand},
        {QStringLiteral("probe"), trellim::cli::RunProbeCommand},
        {QStringLiteral("report"), trellim::cli::RunReportCommand},
        {QStringLiteral("sdo"), trellim::cli::RunSdoCommand},
    };
    const auto found = commands.find(command);
    if (found == commands.end()) {
        std::fprintf(stderr, "trellim-cli: unknown command '%s'\n\n%s", qPrintable(command), kUsage);
        return 2;
    }
    QStringList commandArguments = arguments.mid(2);
    commandArguments.prepend(QStringLiteral("trellim-cli ") + command);
    return found->second(commandArguments);
}

} // namespace
