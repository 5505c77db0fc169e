#include "application.h"
#include "mainwindow.h"
#include "terminationsignals.h"

#include "gui/messages.h"
#include "workspace/folders.h"
#include "workspace/workspacelocation.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

int main(int argc, char* argv[])
{
    trellim::TrellimApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Trellim"));
    QApplication::setApplicationVersion(QStringLiteral(TRELLIM_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.example.Trellim"));

    // Before anything is written: a session manager's SIGTERM during start-up
    // is then handled once the event loop runs, and the settings are stored.
    trellim::TFMainWindow* window = nullptr;
    trellim::CloseOnTerminationSignals([&window] {
        if (window)
            window->close();
        QApplication::quit();
    });

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Configures a CANopen slave / Modbus TCP master gateway."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption workspaceOption(
        QStringLiteral("workspace"),
        QStringLiteral("Keep MASTER, PROJECTS and Trellim.ini in DIR (created when missing)."),
        QStringLiteral("DIR"));
    parser.addOption(workspaceOption);
    parser.process(app);

    const QString exeFolder = QDir::cleanPath(QApplication::applicationDirPath());
    const trellim::WorkspaceLocation location = trellim::ChooseWorkspaceLocation(
        exeFolder, parser.value(workspaceOption), trellim::UserDataFolder());
    if (!trellim::ForceFolders(location.Folder)) {
        trellim::Messages::Error(
            QStringLiteral("The workspace folder %1 cannot be created.").arg(QDir::toNativeSeparators(location.Folder)));
        return 1;
    }

    trellim::TFMainWindow mainWindow(exeFolder, location.Folder);
    window = &mainWindow;
    mainWindow.show();
    return QApplication::exec();
}
