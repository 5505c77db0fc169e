#pragma once

#include "watch/watchpanel.h"

#include <functional>

class QHBoxLayout;
class QTableView;
class QString;

namespace trellim {

class SdoReadPanel;
class SdoTableModel;

// The watch of the SDO grid: the "Watch" toggle beside "Read from devices",
// watching the rows that button would read; editing a watched row stops
// watching it, and loading the grid anew stops all. Returns the panel, for
// the dialog to place under the grid.
WatchPanel* AddSdoWatch(SdoTableModel* model, QTableView* grid, SdoReadPanel* reader,
                        std::function<QString()> generalParametersPath);

} // namespace trellim
