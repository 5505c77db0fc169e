/*
 * The entry point of trellim-cli. It builds the application, refuses arguments that do not survive
 * the file-name encoding, and handles the top-level help and version options. Anything else is
 * passed to the command whose name matches the first argument in CommandForms. main wraps Run, so
 * any exception that escapes a command becomes one line on stderr and exit code 1. Usage builds
 * the command list from each form's Synopsis and Summary.
 */
#include "commands.h"
#include "trellimversion.h"

#include <QCoreApplication>
#include <QStringList>

#include <QFile>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

namespace {

// The column the command summaries start in.
constexpr std::size_t kSummaryColumn = 43;

// Composes the top-level help: each command's synopsis, with its summary lines starting at
// kSummaryColumn.
std::string Usage()
{
    std::string usage = "Usage: trellim-cli <command> [arguments]\n"
                        "\n"
                        "Creates, checks and fills projects, composes the gateway's configuration\n"
                        "image and EDS file from a project folder, without the desktop tool, and\n"
                        "reads the mapped registers from the devices to check the mapping before\n"
                        "the gateway is programmed.\n"
                        "\n"
                        "Commands:\n";
    for (const trellim::cli::CommandForm& form : trellim::cli::CommandForms) {
        std::string line = std::string("  ") + form.Synopsis;
        // A synopsis that leaves no space before the summary column gets a line of its own, and
        // its summary starts on the next line. For example, "  " plus a 41-character synopsis is
        // 43 characters; with one more it exceeds 43, so it stands alone. This also keeps resize
        // below from cutting the synopsis short.
        if (line.size() + 1 > kSummaryColumn) {
            usage += line + '\n';
            line.clear();
        }
        // A Summary may hold several lines separated by '\n', and each is printed on its own line
        // padded to the column. The first line joins the synopsis when the synopsis fits, because
        // resize pads the existing text.
        for (const char* part = form.Summary; part;) {
            const char* end = std::strchr(part, '\n');
            line.resize(kSummaryColumn, ' ');
            line.append(part, end ? static_cast<std::size_t>(end - part) : std::strlen(part));
            usage += line + '\n';
            line.clear();
            part = end ? end + 1 : nullptr;
        }
    }
    usage += "\n"
             "Options:\n"
             "  -h, --help       show this help (also after a command)\n"
             "  -v, --version    show the version\n"
             "\n"
             "Exit codes: 0 success, 1 bad input or failed work, 2 usage error.\n";
    return usage;
}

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
            // "\\x%02x" writes four characters plus the terminating zero, which fills the five
            // bytes of hex exactly; byte 0xE9 becomes "\xe9".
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
    Q_UNUSED(argc)
    Q_UNUSED(argv)
    Q_UNUSED(arguments)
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
    // app is kept for the whole run; QCoreApplication::arguments below needs an application object
    // to exist.
    const auto app = trellim::cli::MakeApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trellim-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TRELLIM_VERSION));

    const QStringList arguments = QCoreApplication::arguments();
    if (!ArgumentsRepresentable(argc, argv, arguments))
        return 1;
    // Without a command, usage goes to stderr with code 2, the usage-error code. An explicit -h or
    // --help prints it to stdout and returns 0.
    if (arguments.size() < 2) {
        std::fputs(Usage().c_str(), stderr);
        return 2;
    }
    const QString& command = arguments.at(1);
    if (command == u"-h" || command == u"--help") {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    if (command == u"-v" || command == u"--version") {
        std::printf("trellim-cli %s\n", TRELLIM_VERSION);
        return 0;
    }

    // Command names are matched exactly, case included, against each form's Name.
    const auto found =
        std::find_if(trellim::cli::CommandForms.begin(), trellim::cli::CommandForms.end(),
                     [&](const trellim::cli::CommandForm& form) { return command == QLatin1String(form.Name); });
    if (found == trellim::cli::CommandForms.end()) {
        std::fprintf(stderr, "trellim-cli: unknown command '%s'\n\n%s", qPrintable(command), Usage().c_str());
        return 2;
    }
    // The command gets its own arguments, with "trellim-cli <command>" in the place of the program
    // name, so its parser sees the usual layout with arguments starting at index 1.
    QStringList commandArguments = arguments.mid(2);
    commandArguments.prepend(QStringLiteral("trellim-cli ") + command);
    return found->Run(commandArguments);
}

} // namespace
