#pragma once

#include "watch/watchpanel.h"

#include <functional>

class QString;

namespace trellim {

class PdoSettingDialog;

// The watch of the PDO words: every word with a device address and Add Data,
// read as the probe does (function 3, one register). Editing a word's row
// stops watching that word; loading the document anew stops all. Returns
// the panel, for the dialog to place; its toggle goes into the button row.
WatchPanel* AddPdoWatch(PdoSettingDialog* dialog, std::function<QString()> generalParametersPath);

} // namespace trellim
