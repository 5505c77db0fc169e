#pragma once

#include <functional>

class QAbstractButton;

namespace trellim {

// Runs a user action; an error escaping it is shown as the unexpected-error
// box and the application goes on.
void RunGuarded(const std::function<void()>& action);

// Runs action, guarded, at each click of button.
void OnClicked(QAbstractButton* button, std::function<void()> action);

} // namespace trellim
