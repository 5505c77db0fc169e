// Times what the main window's problems panel does at each refresh, for the
// largest project (1400 SDO rows, every PDO word in use): the whole-project
// check and the documents' status lines. Once for a clean project, once with
// a fault in every SDO row.
//
//   bench_problems [ITERATIONS]

#include "check/documentstatus.h"
#include "check/projectcheck.h"
#include "documents/sdovariables.h"

#include "../tests/common/testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace trellim;
using namespace trellim::fixtures;

namespace {

QByteArray FullPdoXml()
{
    Overrides cells;
    for (const char* kind : {"TP", "RP"}) {
        for (int n = 1; n <= 4; ++n) {
            for (int w = 1; w <= 4; ++w) {
                const QString word = QStringLiteral("%1%2_W%3").arg(QLatin1String(kind)).arg(n).arg(w);
                for (int b = 1; b <= 4; ++b)
                    cells.insert(word + QStringLiteral("_Add_Dev_IP_B%1").arg(b), QString::number(10 + b));
                cells.insert(word + QStringLiteral("_Add_Data"), QStringLiteral("$%1").arg(n * 100 + w, 0, 16));
                cells.insert(word + QStringLiteral("_Add_Mnemonic"), QStringLiteral("Word %1").arg(w));
            }
        }
    }
    return PdoXml(cells);
}

void Time(const char* name, const QString& folder, int iterations)
{
    qsizetype findings = 0;
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(iterations));
    for (int i = 0; i < iterations; ++i) {
        QElapsedTimer timer;
        timer.start();
        findings = CheckProject(folder).size();
        const QList<DocumentStatus> statuses = ProjectDocumentStatus(folder);
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (statuses.size() != 4)
            std::abort();
    }
    std::sort(times.begin(), times.end());
    std::printf("%s: %lld findings; refreshes: %d, per refresh: min %.3f ms, median %.3f ms, max %.3f ms\n", name,
                static_cast<long long>(findings), iterations, times.front(), times[times.size() / 2], times.back());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int iterations = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 50;

    QTemporaryDir dir;
    const QString clean = dir.filePath(QStringLiteral("clean"));
    const QString faulty = dir.filePath(QStringLiteral("faulty"));
    QList<Row> faultyRows = StandardRows(SdoGridRowCount);
    for (int i = 0; i < faultyRows.size(); ++i)
        faultyRows[i] = WithAttribute(faultyRows[i], QStringLiteral("Address_Word"), QStringLiteral("70000"));
    for (const auto& [folder, rows] : {std::pair{clean, StandardRows(SdoGridRowCount)}, std::pair{faulty, faultyRows}}) {
        QDir().mkpath(folder + QStringLiteral("/bin"));
        WriteFile(folder + QStringLiteral("/var.xml"), VarXml(rows));
        WriteFile(folder + QStringLiteral("/pdo.xml"), FullPdoXml());
        WriteFile(folder + QStringLiteral("/pargen.xml"), PargenXml());
    }

    Time("clean project", clean, iterations);
    Time("a fault in every row", faulty, iterations);
    return 0;
}
