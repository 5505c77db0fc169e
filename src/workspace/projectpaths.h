#pragma once

#include <QString>

namespace trellim {

// Where the files of a project folder are: the one place that composes them.
struct ProjectPaths {
    explicit ProjectPaths(const QString& projectFolder);

    QString Folder;
    QString GeneralParameters; // pargen.xml
    QString Variables;         // var.xml
    QString Pdo;               // pdo.xml
    QString BinFolder;         // bin
    QString Bank;              // bin/bank.bin
};

} // namespace trellim
