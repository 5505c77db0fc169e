#pragma once

#include "documents/finding.h"
#include "documents/pdosettings.h"
#include "documents/sdovariables.h"

#include <QList>

namespace trellim {

// What only the whole mapping shows, as warnings (the documents stay valid
// for the gateway):
// - mapping.word-not-carried: a PDO word with a device and Add Data past its
//   PDO's length, which the gateway never reads or writes;
// - mapping.written-twice: a register written by two places (read-write SDO
//   rows and receive PDO words);
// - mapping.write-read: a read-write SDO row's register also read by a
//   read-only row or a transmit PDO word;
// - mapping.read-twice: a register read by two read-only places.
// Registers are those of one device and one area (holding registers, read
// with function 3 and written with 6; input registers, function 4); transmit
// PDO words read one holding register, receive PDO words write one. Each
// place gets at most one warning per rule, at the later place in document
// order (SDO rows, transmit words, receive words), naming the first earlier
// place that shares a register and how many more do. Rows and words that
// cannot be read as registers are left to their own checks.
Findings CheckMapping(const QList<SdoGridRow>& rows, const PdoSettings& pdo);

} // namespace trellim
