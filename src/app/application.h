#pragma once

#include <QApplication>
#include <QIcon>

namespace trellim {

// The tool's application object: an error that escapes the handling of any
// event (a button, a dialog, a timer) ends only that action and is shown as
// the unexpected-error box; the application keeps running.
//
// This is the last net. Qt's event code is built without exceptions, so an
// error that unwinds through it skips its clean-up (the copy of a mouse
// event, for one, is never freed): handlers catch their own errors where
// they run (Guarded, RunGuarded), and only what they miss arrives here.
class TrellimApplication : public QApplication {
    Q_OBJECT

public:
    TrellimApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// The tool's icon in the sizes a window manager shows; main() makes it
// every window's icon once the event loop runs.
QIcon ApplicationIcon();

} // namespace trellim
