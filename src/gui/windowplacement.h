#pragma once

class QWidget;

namespace trellim {

// Moves window to the centre of the available area of its screen (the
// primary screen when it has none yet).
void CentreOnScreen(QWidget& window);

} // namespace trellim
