#pragma once

#include <functional>

namespace trellim {

// Runs a user action; an error escaping it is shown as the unexpected-error
// box and the application goes on.
void RunGuarded(const std::function<void()>& action);

} // namespace trellim
