#pragma once

#include <functional>

class QWidget;

namespace trellim {

// Runs action once widget's next painting has reached the screen (from the
// event loop, after the painting), or latestMs from now if no painting
// comes first (a window started minimised). Work that a window need not show
// at once then waits until the window is drawn. Nothing runs if widget goes
// first.
void RunAfterNextPaint(QWidget& widget, int latestMs, std::function<void()> action);

} // namespace trellim
