/*
 * Catches any exception a user action throws and shows it in the unexpected-error box, so that it
 * never unwinds into Qt's event loop.
 */
#include "guardedaction.h"

#include "gui/messages.h"

#include "documents/error.h"

#include <QAbstractButton>

#include <exception>

namespace trellim {

void RunGuarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& error) {
        Messages::Unexpected(error.message());
    } catch (const std::exception& error) {
        Messages::Unexpected(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        Messages::Unexpected(QStringLiteral("An unknown error occurred"));
    }
}

void OnClicked(QAbstractButton* button, std::function<void()> action)
{
    // The button is also the context object, so the connection ends when the button is destroyed.
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] { RunGuarded(action); });
}

} // namespace trellim
