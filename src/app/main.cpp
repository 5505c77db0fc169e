#include "application.h"
#include "mainwindow.h"
#include "terminationsignals.h"
#include "trellimversion.h"

#include "gui/afterpaint.h"
#include "gui/messages.h"
#include "workspace/folders.h"
#include "workspace/workspacelocation.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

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
        QStringLiteral("Keep MASTER, PROJECTS and Trellim.ini in DIR (created when missing)."),
        QStringLiteral("DIR"));
    parser.addOption(workspaceOption);
    parser.process(app);
    return parser.value(workspaceOption);
}

// Help and version are answered without a display.
bool AsksForHelpOrVersion(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-h" || argument == "--help" || argument == "--help-all" || argument == "-v" ||
            argument == "--version")
            return true;
    }
    return false;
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
    trellim::TFMainWindow* window = nullptr;
    trellim::CloseOnTerminationSignals([&window] {
        if (window)
            window->close();
        QApplication::quit();
    });

    const QString exeFolder = QDir::cleanPath(QApplication::applicationDirPath());
    const trellim::WorkspaceLocation location =
        trellim::ChooseWorkspaceLocation(exeFolder, ProcessOptions(app), trellim::UserDataFolder());
    if (!trellim::ForceFolders(location.Folder)) {
        trellim::Messages::Error(
            QStringLiteral("The workspace folder %1 cannot be created.").arg(QDir::toNativeSeparators(location.Folder)));
        return 1;
    }

    trellim::TFMainWindow mainWindow(exeFolder, location.Folder);
    window = &mainWindow;
    mainWindow.show();
    // Decoding the icon's images would hold the window back: it follows
    // once the window is drawn, and the window manager takes it then.
    trellim::RunAfterNextPaint(mainWindow, 500, [] { QApplication::setWindowIcon(trellim::ApplicationIcon()); });
    return QApplication::exec();
}
