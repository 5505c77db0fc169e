#pragma once

#include "check/bankcomparison.h"

#include <QList>
#include <QString>

#include <optional>

namespace trellim {

// How a status line reads at a glance.
enum class StatusTone {
    Fine,      // nothing to do
    Attention, // worth a look: a stale image
    Fault,     // a step cannot do its work until it is mended
};

// One document of a project in a line a user reads at a glance: "var.xml",
// "812 rows".
struct DocumentStatus {
    QString Document; // "pargen.xml", "var.xml", "pdo.xml" or "bin/bank.bin"
    QString Text;
    StatusTone Tone = StatusTone::Fine;
    // "Update Device" cannot write the image where this line says.
    bool StopsUpdateDevice = false;

    bool operator==(const DocumentStatus&) const = default;
};

// The status of pargen.xml, var.xml, pdo.xml and bin/bank.bin in the project
// in folder, in that order: whether the dialogs read each document or show
// their defaults, how much it holds (PDO words count as mapped within their
// PDO's length only), and whether the image is what the documents compose
// now (by the sources' times when they do not compose one); once an update
// has written the project to the device, the line begins with when and
// where ("Sent 2026-12-10 14:02 on /dev/ttyUSB0; 3 changes since. On disk:
// up to date (written ...)"), and any change since makes it worth a look. A folder that cannot be read says so on every
// line. Never throws.
QList<DocumentStatus> ProjectDocumentStatus(const QString& folder);

// As ProjectDocumentStatus, with bank.bin's comparison made already (by
// CheckProject); nullopt when the documents compose no image.
QList<DocumentStatus> ProjectDocumentStatus(const QString& folder, const std::optional<BankComparison>& bank);

} // namespace trellim
