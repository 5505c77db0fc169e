#pragma once

#include "documents/finding.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace trellim {

// How bin/bank.bin on disk stands against the image the documents compose.
enum class BankMatch {
    NotWritten, // no file there
    Same,       // byte for byte the composition
    Differs,
    Unreadable, // there, but it cannot be read (a folder, no rights)
};

struct BankComparison {
    BankMatch Match = BankMatch::NotWritten;
    qint64 FirstDifference = -1; // byte offset, when it differs
    qint64 BankSize = 0;         // bytes on disk
    qint64 ComposedSize = 0;     // bytes the documents compose
    QString Reason;              // why it cannot be read

    bool operator==(const BankComparison&) const = default;
};

// Compares the file at bankPath with composed, a complete composition. Reads
// at most one byte more than composed holds. Never throws.
BankComparison CompareBank(const QString& bankPath, const QByteArray& composed);

// Where a comparison that differs parts, in words: "from byte 52, in the SDO
// table (row 4)", "bank.bin holds 300 bytes, the documents compose 290".
QString BankDifferenceWords(const BankComparison& comparison);

// The project check's warning about a bank.bin that differs from what the
// documents compose: "bin/bank.bin differs from what the documents compose
// now: ..."; nullopt for any other comparison. It belongs to the project,
// not to one document: its place names no document.
std::optional<Finding> BankDifferenceFinding(const BankComparison& comparison);

} // namespace trellim
