#pragma once

#include "documents/finding.h"
#include "documents/generalparameters.h"

namespace trellim {

// The checks the general parameter dialog runs on OK, over the values as typed. Returns one
// finding per failing check, in check order (placed at the element of "pargen.xml", the
// message the text shown to the user); empty when every value may be saved. A typed text that
// ParseIntegerText cannot convert counts as -1. Not checked: the device ID and transmission
// type ranges (their spin boxes keep them in range), the baud rate, the tick boxes and the
// upper end of the time-out.
Findings CheckGeneralParameters(const GeneralParameters& values);

} // namespace trellim
