#pragma once

#include "documents/finding.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace trellim {

struct SdoTableRead;

// One row of var.xml as the EDS needs it: the object's index, how many
// UNSIGNED16 words it holds and its access code (1 read-write, else read-only).
struct EdsVariable {
    quint16 Index = 0;
    quint8 Quantity = 0;
    quint8 ReadWrite = 0;

    friend bool operator==(const EdsVariable&, const EdsVariable&) = default;
};

// In document order; duplicates kept, never sorted.
using EdsVariables = std::vector<EdsVariable>;

// Writes the gateway's CANopen EDS (CiA 306, "EDSVersion=4.0"): fixed text
// for the communication and process-data objects, plus one
// manufacturer-specific object per SDO variable of the project.
class EdsWriter {
public:
    // Replaces Variables() with the rows of the var.xml at variablesPath.
    // No file there gives an empty list. Throws trellim::Error for text that
    // is not well-formed XML, and FindingError for a row missing "Index",
    // "Quantity" or "Read_Write", a value that is not an integer text, or an
    // index outside 2000h to 5FFFh (the fixed objects' ranges).
    void LoadEdsVariables(const QString& variablesPath);
    // As above, with var.xml as read already (ReadSdoTable).
    void LoadEdsVariables(const SdoTableRead& table);

    // Loads variablesPath, builds the whole text and saves it to outputPath
    // in one piece through QSaveFile. Throws trellim::Error (a FindingError
    // naming the row and attribute for a bad row); on any error the file at
    // outputPath is neither created nor changed. Returns the warnings about
    // a file written all the same (EdsVariableWarnings).
    Findings WriteEdsFile(const QString& variablesPath, const QString& outputPath);
    Findings WriteEdsFile(const SdoTableRead& table, const QString& outputPath);

    // The complete EDS text for these variables: ASCII, CR LF line ends.
    static QByteArray BuildEdsText(const EdsVariables& variables);

    const EdsVariables& Variables() const { return variables_; }

private:
    EdsVariables variables_;
};

// What a written EDS holds that CANopen tools balk at, in row order: two rows
// sharing an index (sections of one name) and a Quantity of 255 (a word at
// the reserved sub-index FFh).
Findings EdsVariableWarnings(const EdsVariables& variables);

} // namespace trellim
