#include "application.h"

#include "gui/guardedaction.h"

namespace trellim {

TrellimApplication::TrellimApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TrellimApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    RunGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

QIcon ApplicationIcon()
{
    QIcon icon;
    // The sizes a window manager shows; the larger ones come from the icon
    // theme through the desktop entry, and decoding them would slow start-up.
    for (const int size : {16, 22, 24, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/%1x%1/trellim.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace trellim
