/*
 * Builds project folders for the report tests. A Project holds the text of pargen.xml, var.xml and
 * pdo.xml; each defaults to a fixture and is skipped when nullopt. WriteProject lays the documents
 * out in a named folder inside a temporary directory, next to a bin subfolder. FullPdoMapping and
 * LargestProject give the biggest inputs the tests feed to the report.
 */
#pragma once

// A project folder for the report tests: the three documents as text, each
// left out when nullopt.

#include "../common/testfiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <optional>

namespace trellim::reporttest {

struct Project {
    // Each default is built when a Project is made, so a test changes only the documents it cares
    // about and keeps the others.
    std::optional<QByteArray> pargen = fixtures::PargenXml();
    std::optional<QByteArray> var = fixtures::VarXml(fixtures::StandardRows(3));
    std::optional<QByteArray> pdo = fixtures::PdoXml();
};

inline QString WriteProject(const QTemporaryDir& dir, const Project& project,
                            const QString& name = QStringLiteral("Plant A"))
{
    const QString folder = dir.filePath(name);
    // mkpath creates the project folder and its bin subfolder in one call, so the folder exists
    // even when all three documents are nullopt.
    QDir().mkpath(folder + QStringLiteral("/bin"));
    if (project.pargen)
        fixtures::WriteFile(folder + QStringLiteral("/pargen.xml"), *project.pargen);
    if (project.var)
        fixtures::WriteFile(folder + QStringLiteral("/var.xml"), *project.var);
    if (project.pdo)
        fixtures::WriteFile(folder + QStringLiteral("/pdo.xml"), *project.pdo);
    return folder;
}

// Every PDO word 1 to 4 mapped, on device 10.0.0.<PDO>: the largest mapping.
inline fixtures::Overrides FullPdoMapping()
{
    fixtures::Overrides cells;
    // Two kinds, four PDOs and four words give 32 words, each with six cells, so the result holds
    // 192 overrides.
    for (const char* kind : {"TP", "RP"}) {
        for (int n = 1; n <= 4; ++n) {
            for (int w = 1; w <= 4; ++w) {
                const QString word = QStringLiteral("%1%2_W%3").arg(QLatin1String(kind)).arg(n).arg(w);
                // The last octet is the PDO number: every word of TP3 and RP3 points at 10.0.0.3.
                // octets[b - 1] turns the 1-based byte number into an array index.
                const QString octets[] = {QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("0"),
                                          QString::number(n)};
                for (int b = 1; b <= 4; ++b)
                    cells.insert(word + QStringLiteral("_Add_Dev_IP_B%1").arg(b), octets[b - 1]);
                // The register is n * 100 + w, so TP2 word 3 reads register 203 and no two words
                // of one PDO share a register.
                cells.insert(word + QStringLiteral("_Add_Data"), QString::number(n * 100 + w));
                cells.insert(word + QStringLiteral("_Add_Mnemonic"),
                             QStringLiteral("%1%2 word %3").arg(QLatin1String(kind)).arg(n).arg(w));
            }
        }
    }
    return cells;
}

// The largest project: 1400 SDO rows, every PDO word mapped.
inline Project LargestProject()
{
    Project project;
    // pargen keeps its default text; only the SDO rows and the PDO mapping are made as large as
    // the tests go.
    project.var = fixtures::VarXml(fixtures::StandardRows(1400));
    project.pdo = fixtures::PdoXml(FullPdoMapping());
    return project;
}

} // namespace trellim::reporttest
