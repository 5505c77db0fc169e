#include "guardedaction.h"

#include "gui/messages.h"

#include "documents/error.h"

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

} // namespace trellim
