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
#include "benchfigures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace trellim;
using namespace trellim::fixtures;
using namespace trellim::bench;

namespace {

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
        times.push_back(MillisecondsSince(timer));
        if (statuses.size() != 4)
            std::abort();
    }
    const Spread spread = SpreadOf(times);
    std::printf("%s: %lld findings; refreshes: %d, per refresh: min %.3f ms, median %.3f ms, max %.3f ms\n", name,
                static_cast<long long>(findings), iterations, spread.Min, spread.Median, spread.Max);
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
        WriteFile(folder + QStringLiteral("/pdo.xml"), PdoXml(EveryPdoWordMapped()));
        WriteFile(folder + QStringLiteral("/pargen.xml"), PargenXml());
    }

    Time("clean project", clean, iterations);
    Time("a fault in every row", faulty, iterations);
    return 0;
}
