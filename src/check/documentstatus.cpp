#include "documentstatus.h"

#include "documents/documentnames.h"
#include "documents/error.h"
#include "documents/fileaccess.h"
#include "documents/generalparameters.h"
#include "documents/pdosettings.h"
#include "documents/sdovariables.h"
#include "documents/xmldocument.h"
#include "workspace/projectpaths.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>

#include <limits>

namespace trellim {

namespace {

DocumentStatus Fault(const QString& document, const QString& text)
{
    return {document, text, StatusTone::Fault};
}

// The place of a finding in its document, without the document's name.
QString PlaceInDocument(FindingPlace place)
{
    place.Document.clear();
    return PlaceWords(place).trimmed();
}

DocumentStatus GeneralParametersStatus(const QString& path)
{
    const QString document = GeneralParametersFileName;
    if (NothingAt(path))
        return Fault(document, QStringLiteral("missing: General Parameter shows the defaults; press OK there once"));
    XmlDocument xml;
    try {
        xml.Load(path);
    } catch (const Error&) {
        return Fault(document, QStringLiteral("cannot be read: General Parameter shows the defaults"));
    }
    if (xml.FirstTopLevelElement(QString::fromLatin1(GeneralParameterRoot)).isNull())
        return Fault(document, QStringLiteral("no General_Parameter element: General Parameter shows the defaults"));
    return {document, QStringLiteral("read")};
}

QString RowCount(qsizetype rows)
{
    return rows == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(rows);
}

DocumentStatus VariablesStatus(const QString& path)
{
    const QString document = VariablesFileName;
    if (NothingAt(path))
        return Fault(document, QStringLiteral("missing: open SDO Setting and press OK once"));
    const SdoReadResult read = ReadSdoVariables(path, std::numeric_limits<int>::max());
    if (read.Stop) {
        if (read.Stop->Place.Row <= 0)
            return Fault(document, QStringLiteral("cannot be read: SDO Setting shows an empty table"));
        const qsizetype used = read.Stop->Place.Row - 1;
        return Fault(document, QStringLiteral("reading stops at row %1: %2 used").arg(read.Stop->Place.Row).arg(RowCount(used)));
    }
    const qsizetype rows = read.Rows.size();
    if (rows > SdoGridRowCount)
        return Fault(document, QStringLiteral("%1, %2 more than the %3 the gateway takes")
                                   .arg(RowCount(rows))
                                   .arg(rows - SdoGridRowCount)
                                   .arg(SdoGridRowCount));
    return {document, RowCount(rows)};
}

int MappedWords(const PdoSettings& settings)
{
    int mapped = 0;
    for (const auto* group : {&settings.Transmit, &settings.Receive}) {
        for (const PdoCells& cells : *group) {
            for (const PdoWordCells& word : cells.Words) {
                if (!word.AddDev.isEmpty() || !word.AddData.isEmpty())
                    ++mapped;
            }
        }
    }
    return mapped;
}

DocumentStatus PdoStatus(const QString& path)
{
    const QString document = PdoFileName;
    if (NothingAt(path))
        return Fault(document, QStringLiteral("missing: open PDO Setting and press OK once"));
    PdoSettings settings = PdoDefaults();
    const PdoLoadResult read = ReadPdoSettings(path, settings);
    if (read.Stop) {
        if (read.Stop->Place.Pdo <= 0)
            return Fault(document, QStringLiteral("cannot be read: PDO Setting shows empty PDOs"));
        return Fault(document, QStringLiteral("loading stops at %1: PDO Setting shows the cells read before")
                                   .arg(PlaceInDocument(read.Stop->Place)));
    }
    constexpr int allWords = 2 * PdoCount * PdoWordCount;
    return {document, QStringLiteral("%1 of %2 words mapped").arg(MappedWords(settings)).arg(allWords)};
}

// "a", "a and b", "a, b and c".
QString Listed(const QStringList& names)
{
    if (names.size() <= 1)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

DocumentStatus BankStatus(const ProjectPaths& paths)
{
    const QString document = BinFolderName + u'/' + BankFileName;
    const QFileInfo bin(paths.BinFolder);
    if (!bin.isDir()) {
        DocumentStatus status =
            Fault(document, QStringLiteral("no bin folder: \"Update Device\" cannot write the image"));
        status.StopsUpdateDevice = true;
        return status;
    }
    const QFileInfo bank(paths.Bank);
    if (!bank.isFile())
        return {document, QStringLiteral("not written yet: \"Update Device\" writes it")};
    const QDateTime written = bank.lastModified();
    QStringList newer;
    const std::pair<QString, QString> sources[] = {{GeneralParametersFileName, paths.GeneralParameters},
                                                   {VariablesFileName, paths.Variables},
                                                   {PdoFileName, paths.Pdo}};
    for (const auto& [name, path] : sources) {
        const QFileInfo source(path);
        if (source.isFile() && source.lastModified() > written)
            newer << name;
    }
    const QString when = written.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!newer.isEmpty())
        return {document, QStringLiteral("older than %1 (written %2): \"Update Device\" writes it anew")
                              .arg(Listed(newer), when),
                StatusTone::Attention};
    return {document, QStringLiteral("up to date (written %1)").arg(when)};
}

} // namespace

QList<DocumentStatus> ProjectDocumentStatus(const QString& folder)
{
    const ProjectPaths paths(folder);
    return {GeneralParametersStatus(paths.GeneralParameters), VariablesStatus(paths.Variables),
            PdoStatus(paths.Pdo), BankStatus(paths)};
}

} // namespace trellim
