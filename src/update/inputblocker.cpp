/*
 * Shuts user input out of the whole application for as long as an InputBlocker exists. It does
 * this by filtering on the application object, which sees events for every object before they
 * arrive. Construction installs the filter and the busy cursor; destruction drains the queue
 * through the filter, then removes both.
 */
#include "inputblocker.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>

namespace trellim {

namespace {

bool IsUserInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    case QEvent::Close:
        // A window's close box; a close the tool itself asks for goes through.
        return event->spontaneous();
    default:
        return false;
    }
}

} // namespace

InputBlocker::InputBlocker()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
    // Only a GUI application has an override cursor. cursorSet_ records that one was pushed, so
    // the destructor pops only its own.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        cursorSet_ = true;
    }
}

InputBlocker::~InputBlocker()
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        // Whatever the user did in the last moments is still in the queue.
        QCoreApplication::processEvents();
        // The filter is removed only after the drain; the other order would deliver the queued
        // input.
        application->removeEventFilter(this);
    }
    if (cursorSet_)
        QGuiApplication::restoreOverrideCursor();
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends delivery, so the event is dropped rather than kept for later.
    if (IsUserInput(event))
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace trellim
