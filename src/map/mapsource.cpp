/*
 * Reads a project's documents into a MapSource, leaving each part empty or nullopt when its reader
 * fails. ReadMapSource adds the project check's findings.
 */
#include "maplayout.h"

#include "check/projectcheck.h"
#include "documents/generalparameters.h"
#include "documents/sdotable.h"
#include "workspace/projectpaths.h"

#include <QDir>
#include <QFileInfo>

namespace trellim {

MapSource ReadMapDocuments(const QString& folder)
{
    MapSource source;
    const QFileInfo info(folder);
    // cleanPath drops a trailing slash, so "/p/demo/" still gives "demo".
    source.ProjectName = QFileInfo(QDir::cleanPath(info.absoluteFilePath())).fileName();
    const ProjectPaths paths(folder);

    GeneralParameters general = GeneralParameterDefaults();
    const GeneralParametersRead generalRead = ReadGeneralParameters(paths.GeneralParameters, general);
    // The default node id is not used: NodeId stays nullopt unless the file was found and read
    // without a stop.
    if (generalRead.FileFound && !generalRead.Stop)
        source.NodeId = general.CanDevId;

    source.Rows = RowsReadWhole(SdoGridRead(ReadSdoTable(paths.Variables)));

    if (QFileInfo::exists(paths.Pdo)) {
        PdoSettings settings = PdoDefaults();
        const PdoLoadResult result = ReadPdoSettings(paths.Pdo, settings);
        // A stop before any PDO (not well-formed, no PDO_Setting) leaves nothing read.
        if (!result.Stop || result.Stop->Place.Pdo > 0)
            source.Pdo = settings;
    }
    source.Formats = ReadValueFormats(QDir(folder).filePath(ValueFormatsFileName)).Formats;
    return source;
}

MapSource ReadMapSource(const QString& folder)
{
    MapSource source = ReadMapDocuments(folder);
    source.Problems = CheckProject(folder);
    return source;
}

} // namespace trellim
