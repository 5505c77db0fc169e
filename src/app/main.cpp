#include "application.h"
#include "mainwindow.h"
#include "terminationsignals.h"
#include "trellimversion.h"

#include "gui/afterpaint.h"
#include "gui/messages.h"
#include "workspace/folders.h"
#include "workspace/workspacelocation.h"
#include "workspace/workspacelock.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>

#include <cstdio>
#include <string_view>

namespace {

void SetApplicationNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("Trellim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TRELLIM_VERSION));
}

// The options of the tool; returns the workspace folder chosen, if any.
// Exits the process after --help, --version or a wrong option.
QString ProcessOptions(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Configures a CANopen slave / Modbus TCP master gateway."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption workspaceOption(
        QStringLiteral("workspace"),
        QStringLiteral("Keep MASTER, PROJECTS and Trellim.ini in DIR (created when missing)."), QStringLiteral("DIR"));
    parser.addOption(workspaceOption);
    parser.process(app);
    return parser.value(workspaceOption);
}

// Help and version are answered without a display.
bool AsksForHelpOrVersion(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-h" || argument == "--help" || argument == "--help-all" || argument == "-v"
            || argument == "--version")
            return true;
    }
    return false;
}

// A box shown before the window exists, also written to the standard error
// for a tool started from a terminal or a script.
void ShowStartupMessage(trellim::MessageKind kind, const QString& text)
{
    std::fprintf(stderr, "trellim: %s\n", qPrintable(text));
    std::fflush(stderr);
    if (kind == trellim::MessageKind::Warning)
        trellim::Messages::Warning(text);
    else
        trellim::Messages::Error(text);
}

// Ends the boxes open before the window exists: their exec() returns and
// main() goes on to its end.
void RejectOpenDialogs()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (AsksForHelpOrVersion(argc, argv)) {
        const QCoreApplication app(argc, argv);
        SetApplicationNames();
        ProcessOptions(app);
        return 0;
    }

    trellim::TrellimApplication app(argc, argv);
    SetApplicationNames();
    QGuiApplication::setDesktopFileName(QStringLiteral("com.example.Trellim"));

    // Before anything is written: a session manager's SIGTERM during start-up
    // is then handled once the event loop runs, and the settings are stored.
    // Before the window exists, only a start-up box runs an event loop: the
    // signal ends the box, and start-up stops there.
    trellim::MainWindow* window = nullptr;
    bool terminated = false;
    trellim::CloseOnTerminationSignals([&window, &terminated] {
        terminated = true;
        if (!window) {
            RejectOpenDialogs();
            return;
        }
        window->close();
        QApplication::quit();
    });

    const QString exeFolder = QDir::cleanPath(QApplication::applicationDirPath());
    const trellim::WorkspaceLocation location =
        trellim::ChooseWorkspaceLocation(exeFolder, ProcessOptions(app), trellim::UserDataFolder());
    if (const auto reason = trellim::ForceFoldersOrReason(location.Folder)) {
        ShowStartupMessage(trellim::MessageKind::Error, QStringLiteral("The workspace folder %1 cannot be created: %2.")
                                                            .arg(QDir::toNativeSeparators(location.Folder), *reason));
        return 1;
    }

    // Held until the window has stored the settings and is gone.
    const trellim::WorkspaceLock lock(location.Folder);
    switch (lock.state()) {
    case trellim::WorkspaceLock::State::Taken:
        break;
    case trellim::WorkspaceLock::State::HeldByOther:
        ShowStartupMessage(trellim::MessageKind::Error, trellim::WorkspaceInUseText(location.Folder, lock));
        return 1;
    case trellim::WorkspaceLock::State::Unavailable:
        ShowStartupMessage(trellim::MessageKind::Warning, trellim::WorkspaceNotLockedText(location.Folder, lock));
        if (terminated)
            return 0;
        break;
    }

    trellim::MainWindow mainWindow(exeFolder, location.Folder);
    window = &mainWindow;
    mainWindow.show();
    // Decoding the icon's images would hold the window back: it follows
    // once the window is drawn, and the window manager takes it then.
    trellim::RunAfterNextPaint(mainWindow, 500, [] { QApplication::setWindowIcon(trellim::ApplicationIcon()); });
    return QApplication::exec();
}
