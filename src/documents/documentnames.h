#pragma once

#include <QString>

namespace trellim {

// The file names of a project folder.
inline const QString GeneralParametersFileName = QStringLiteral("pargen.xml");
inline const QString VariablesFileName = QStringLiteral("var.xml");
inline const QString PdoFileName = QStringLiteral("pdo.xml");
inline const QString BinFolderName = QStringLiteral("bin");
inline const QString BankFileName = QStringLiteral("bank.bin");

} // namespace trellim
