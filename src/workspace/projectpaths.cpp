#include "projectpaths.h"

#include "documents/documentnames.h"
#include "workspace/folders.h"

namespace trellim {

// Each path is composed with JoinPath; Bank is joined to BinFolder, which its declaration before
// Bank sets first.
ProjectPaths::ProjectPaths(const QString& projectFolder)
    : Folder(projectFolder),
      GeneralParameters(JoinPath(projectFolder, GeneralParametersFileName)),
      Variables(JoinPath(projectFolder, VariablesFileName)),
      Pdo(JoinPath(projectFolder, PdoFileName)),
      BinFolder(JoinPath(projectFolder, BinFolderName)),
      Bank(JoinPath(BinFolder, BankFileName))
{}

} // namespace trellim
