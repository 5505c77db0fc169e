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

} // namespace trellim
