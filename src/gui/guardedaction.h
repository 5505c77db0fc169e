#pragma once

#include <functional>
#include <type_traits>
#include <utility>

class QAbstractButton;

namespace trellim {

// Runs a user action; an error escaping it is shown as the unexpected-error
// box and the application goes on.
void RunGuarded(const std::function<void()>& action);

// Runs action, guarded, at each click of button.
void OnClicked(QAbstractButton* button, std::function<void()> action);

// A handler for connect() that runs handler through RunGuarded. The error is
// caught where the handler runs: unwound through Qt's event code instead,
// it would skip that code's clean-up and leak what its frames hold. Like a
// plain handler, it may take fewer arguments than the signal has.
template <typename Handler>
auto Guarded(Handler handler)
{
    return [handler = std::move(handler)](
               auto&&... arguments) -> std::enable_if_t<std::is_invocable_v<const Handler&, decltype(arguments)...>> {
        RunGuarded([&] { handler(std::forward<decltype(arguments)>(arguments)...); });
    };
}

} // namespace trellim
