#pragma once

#include "documents/finding.h"
#include "documents/generalparameterfallbacks.h"
#include "documents/generalparameters.h"
#include "documents/pdosettings.h"
#include "documents/sdovariables.h"
#include "documents/valueformats.h"
#include "report/devicesummary.h"
#include "workspace/updatelog.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace trellim {

// How far one project document could be read.
struct DocumentRead {
    QString Name;                // "pargen.xml"
    bool Found = false;          // something is at its path
    std::optional<Finding> Stop; // why reading failed or ended early
    bool GaveValues = false;     // the report shows values read from it
};

// One var.xml row as the SDO setting dialog shows it, with the sub-indexes
// the EDS gives its words (both 0 when it gives none: Quantity 1, or an EDS
// that cannot be written).
struct SdoReportRow {
    SdoGridRow Cells;
    int FirstSubIndex = 0;
    int LastSubIndex = 0;
};

// A file the project composes to: its size and SHA-256, or where composing
// it would stop.
struct ComposedFile {
    std::optional<Finding> Stop; // set when it would not be written
    qsizetype Size = 0;
    QByteArray Sha256; // lower-case hexadecimal digits

    bool Complete() const { return !Stop; }
};

// What the project's update log says the device was given, and bank.bin as
// it is on disk.
struct CommissionedState {
    std::optional<UpdateLogEntry> LastSent; // the last update that wrote the project
    // The last run of the updater that had the project written, when it came
    // after LastSent (or there is none) and did not end "done": the device
    // may hold neither image.
    std::optional<UpdateLogEntry> LaterRun;
    // The changes of the documents since LastSent, as the diff counts them;
    // -1 when not counted (the kept image is gone, or no image composes).
    int ChangesSinceSent = -1;
    qint64 BankSize = -1; // -1: no bank.bin on disk, or it cannot be read
    QByteArray BankSha256;
    QDateTime BankWritten;
    QStringList NewerDocuments; // the documents changed after bank.bin was written
};

// Everything a project report shows, in plain values.
struct ReportContent {
    QString ProjectName;   // the folder's name
    QString ProjectFolder; // absolute, native separators
    QDateTime Created;
    QString ToolVersion;

    DocumentRead GeneralParametersDocument;
    std::optional<GeneralParameters> General;         // nullopt when pargen.xml gave no values
    QList<GeneralParameterFallback> GeneralFallbacks; // the values of General the reading rules replaced

    DocumentRead VariablesDocument;
    QList<SdoReportRow> SdoRows; // the rows the gateway takes, at most 1400

    DocumentRead PdoDocument;
    std::optional<PdoSettings> Pdo; // nullopt when pdo.xml is missing or gave no values

    // The engineering-value formats of decoding.xml; empty when the project
    // has none or the file cannot be read (the check says why). The tables
    // show Type and Unit only when it holds entries.
    ValueFormats Formats;

    QList<DeviceSummary> Devices;
    Findings Check; // the project check's findings, in its order
    ComposedFile Image;
    ComposedFile Eds;
    CommissionedState Commissioned;

    // False when none of the three documents gave any values: there is
    // nothing to report on.
    bool AnyDocumentRead() const;
    // Why no document could be read: one sentence per document.
    QString UnreadableReason() const;
};

// Gathers the report of the project in folder through the documents'
// readers, the image composer, the EDS writer and the project check. Never
// throws for a faulty project: what cannot be read is in the DocumentRead
// parts and in Check.
ReportContent GatherReportContent(const QString& folder, const QDateTime& created);

} // namespace trellim
