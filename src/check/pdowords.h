#pragma once

#include "documents/pdosettings.h"

namespace trellim {

// The words of a PDO the image sends: its length in words (2 bytes each),
// none when no length is chosen (the dialog then saves "-1", which the image
// turns into a PDO of no words). Words past it may hold addresses that the
// gateway never reads or writes.
inline int PdoWordsCarried(const PdoCells& cells)
{
    return cells.Length >= 0 && cells.Length < PdoLengthPositionCount ? cells.Length + 1 : 0;
}

// Whether a word row names a device or a register.
inline bool PdoWordFilled(const PdoWordCells& word)
{
    return !word.AddDev.isEmpty() || !word.AddData.isEmpty();
}

} // namespace trellim
