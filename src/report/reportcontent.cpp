/*
 * Collects everything a project report shows into a ReportContent. GatherReportContent reads
 * pargen.xml, var.xml, pdo.xml and decoding.xml, composes the EDS and the image, summarises the
 * devices from the rows read, runs the project check, and compares the composed image and bank.bin
 * with the update log. var.xml is read once, and that one read is passed to the table, EDS and
 * image steps. ReadVariables must come before ComposeEds, which writes sub-indexes into
 * content.SdoRows, and ComposeImageFile before ReadCommissioned, which compares the image's
 * digest. The steps record what they could not read in DocumentRead and ComposedFile fields.
 */
#include "reportcontent.h"

#include "check/projectcheck.h"
#include "check/projectdiff.h"
#include "documents/documentnames.h"
#include "documents/fileaccess.h"
#include "documents/sdotable.h"
#include "documents/xmldocument.h"
#include "eds/edswriter.h"
#include "image/imagecomposer.h"
#include "workspace/folders.h"
#include "workspace/projectpaths.h"

#if __has_include("trellimversion.h")
#include "trellimversion.h"
#endif

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace trellim {

namespace {

QByteArray Sha256Digits(const QByteArray& bytes)
{
    // toHex gives lower-case digits, the form ComposedFile::Sha256 documents.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

ComposedFile Composed(const QByteArray& bytes)
{
    ComposedFile file;
    file.Size = bytes.size();
    file.Sha256 = Sha256Digits(bytes);
    return file;
}

void ReadGeneral(const QString& path, ReportContent& content)
{
    DocumentRead& read = content.GeneralParametersDocument;
    read.Name = GeneralParametersFileName;
    // Found only says something is at the path; a missing document leaves the other fields at
    // their defaults.
    read.Found = !NothingAt(path);
    if (!read.Found)
        return;
    // The reader fills over the defaults, so values it does not set keep them.
    GeneralParameters values = GeneralParameterDefaults();
    const GeneralParametersRead result = ReadGeneralParameters(path, values);
    read.Stop = result.Stop;
    // Values and fallbacks are taken only when reading did not stop; the document is loaded again
    // to learn which values the reading rules replaced.
    if (!result.Stop) {
        content.General = values;
        read.GaveValues = true;
        XmlDocument document;
        try {
            document.Load(path);
            content.GeneralFallbacks = GeneralParameterFallbacks(document);
        } catch (const Error&) {
            // replaced since it was read just above: its values are those read
        }
    }
}

void ReadVariables(const SdoTableRead& variables, ReportContent& content)
{
    DocumentRead& read = content.VariablesDocument;
    read.Name = VariablesFileName;
    read.Found = variables.Found;
    if (!read.Found)
        return;
    const SdoReadResult result = SdoGridRead(variables);
    const QList<SdoGridRow> rows = RowsReadWhole(result);
    // Rows past the grid are a finding of the check, not part of the table.
    if (result.Stop && result.Stop->Rule != FindingRule::SdoRowLimit)
        read.Stop = result.Stop;
    // A table without a stop counts as giving values even when it has no rows.
    read.GaveValues = !rows.isEmpty() || !result.Stop;
    content.SdoRows.reserve(rows.size());
    for (const SdoGridRow& row : rows)
        content.SdoRows << SdoReportRow{row, 0, 0};
}

// The EDS as "Create EDS File" would write it, and the sub-indexes it gives
// each row's words.
void ComposeEds(const SdoTableRead& variables, ReportContent& content)
{
    EdsWriter writer;
    try {
        writer.LoadEdsVariables(variables);
    } catch (const FindingError& error) {
        // A FindingError carries its own place and message.
        content.Eds.Stop = error.where();
        return;
    } catch (const Error& error) {
        // var.xml cannot be read: the reader's stop says why.
        Finding stop = variables.Stop ? *variables.Stop : ReadFailure(FindingPlace::In(VariablesFileName), error);
        stop.Message = error.message();
        content.Eds.Stop = stop;
        return;
    }
    content.Eds = Composed(EdsWriter::BuildEdsText(writer.Variables()));
    const std::size_t rows =
        std::min<std::size_t>(writer.Variables().size(), static_cast<std::size_t>(content.SdoRows.size()));
    for (std::size_t i = 0; i < rows; ++i) {
        const EdsVariable& variable = writer.Variables()[i];
        // Only a variable of several registers gets the range 1 to Quantity; the others keep 0 and
        // 0.
        if (variable.Quantity > 1) {
            SdoReportRow& row = content.SdoRows[static_cast<qsizetype>(i)];
            row.FirstSubIndex = 1;
            row.LastSubIndex = variable.Quantity;
        }
    }
}

void ReadPdo(const QString& path, ReportContent& content)
{
    DocumentRead& read = content.PdoDocument;
    read.Name = PdoFileName;
    read.Found = !NothingAt(path);
    if (!read.Found)
        return;
    PdoSettings settings = PdoDefaults();
    const PdoLoadResult result = ReadPdoSettings(path, settings);
    read.Stop = result.Stop;
    // A stop before any PDO (not well-formed, no PDO_Setting) leaves nothing read.
    read.GaveValues = !result.Stop || result.Stop->Place.Pdo > 0;
    if (read.GaveValues)
        content.Pdo = settings;
}

void ComposeImageFile(const ProjectPaths& paths, const SdoTableRead& variables, ReportContent& content)
{
    const auto composer = std::make_unique<ImageComposer>();
    const CompositionOutcome outcome = composer->ComposeImage(variables, paths.Pdo, paths.GeneralParameters);
    if (outcome.Stop)
        content.Image.Stop = outcome.Stop;
    else
        content.Image = Composed(composer->Image());
}

void ReadCommissioned(const ProjectPaths& paths, ReportContent& content)
{
    CommissionedState& state = content.Commissioned;
    const QList<UpdateLogEntry> runs = ReadUpdateLog(paths.Folder);
    state.LastSent = LastSentUpdate(paths.Folder);
    // Walks the log from the newest run; the first run that writes the project decides, and
    // LaterRun is set only when it did not end done.
    for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
        if (!WritesProject(*run))
            continue;
        if (run->Outcome != kUpdateDone)
            state.LaterRun = *run;
        break;
    }
    // Changes are counted only with a last sent update and an image that composes: an equal digest
    // means 0, otherwise the kept copy is read and must match the logged digest before counting,
    // else the count stays -1.
    if (state.LastSent && content.Image.Complete()) {
        if (QString::fromLatin1(content.Image.Sha256) == state.LastSent->Sha256) {
            state.ChangesSinceSent = 0;
        } else {
            QFile copy(SentImagePath(paths.Folder, state.LastSent->Sha256));
            const QByteArray sent = copy.open(QIODevice::ReadOnly) ? copy.readAll() : QByteArray();
            if (!sent.isEmpty() && Sha256Hex(sent) == state.LastSent->Sha256)
                state.ChangesSinceSent = CountChangesSinceSent(paths.Folder, sent);
        }
    }
    QFile bank(paths.Bank);
    if (bank.open(QIODevice::ReadOnly)) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // addData reads the whole file; if it fails, the bank fields keep their defaults.
        if (hash.addData(&bank)) {
            state.BankSize = bank.size();
            state.BankSha256 = hash.result().toHex();
            state.BankWritten = QFileInfo(paths.Bank).lastModified();
        }
    }
    // Without a readable bank.bin there is no write time to compare the documents with.
    if (state.BankSize < 0)
        return;
    const std::pair<QString, QString> sources[] = {{GeneralParametersFileName, paths.GeneralParameters},
                                                   {VariablesFileName, paths.Variables},
                                                   {PdoFileName, paths.Pdo}};
    for (const auto& [name, path] : sources) {
        const QFileInfo source(path);
        // A document missing from disk is skipped; one modified after bank.bin is listed.
        if (source.isFile() && source.lastModified() > state.BankWritten)
            state.NewerDocuments << name;
    }
}

QString ToolVersionText()
{
#ifdef TRELLIM_VERSION
    // The version text when the build defines it, else an empty string.
    return QStringLiteral(TRELLIM_VERSION);
#else
    return QString();
#endif
}

} // namespace

bool ReportContent::AnyDocumentRead() const
{
    return GeneralParametersDocument.GaveValues || VariablesDocument.GaveValues || PdoDocument.GaveValues;
}

QString ReportContent::UnreadableReason() const
{
    QStringList reasons;
    for (const DocumentRead* read : {&GeneralParametersDocument, &VariablesDocument, &PdoDocument}) {
        if (read->GaveValues)
            continue;
        // Only documents that gave no values add a sentence; one found without a stop adds none.
        if (!read->Found)
            reasons << QStringLiteral("%1 is missing.").arg(read->Name);
        else if (read->Stop)
            reasons << QStringLiteral("%1 cannot be read: %2").arg(read->Name, read->Stop->Message.simplified());
    }
    return reasons.join(u' ');
}

ReportContent GatherReportContent(const QString& folder, const QDateTime& created)
{
    ReportContent content;
    const QFileInfo info(folder);
    content.ProjectFolder = WithNativeSeparators(info.absoluteFilePath());
    // cleanPath drops a trailing separator, so "/work/plant/" gives "plant".
    content.ProjectName = QFileInfo(QDir::cleanPath(info.absoluteFilePath())).fileName();
    content.Created = created;
    content.ToolVersion = ToolVersionText();

    const ProjectPaths paths(folder);
    ReadGeneral(paths.GeneralParameters, content);
    // var.xml is read once, for the table, the EDS and the image.
    const SdoTableRead variables = ReadSdoTable(paths.Variables);
    ReadVariables(variables, content);
    ReadPdo(paths.Pdo, content);
    // decoding.xml is looked up in the project folder itself.
    content.Formats = ReadValueFormats(QDir(folder).filePath(ValueFormatsFileName)).Formats;
    ComposeEds(variables, content);
    QList<SdoGridRow> rows;
    rows.reserve(content.SdoRows.size());
    // The device summary uses only the rows read whole, the same rows the table shows.
    for (const SdoReportRow& row : content.SdoRows)
        rows << row.Cells;
    // Without a usable pdo.xml, content.Pdo is nullopt and only the SDO rows are summarised.
    content.Devices = SummariseDevices(rows, content.Pdo);
    content.Check = CheckProject(folder);
    ComposeImageFile(paths, variables, content);
    ReadCommissioned(paths, content);
    return content;
}

} // namespace trellim
