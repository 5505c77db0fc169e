// Times what the main window's problems panel has checked at each refresh
// (on its worker thread): the whole-project check and the documents' status
// lines, as ReviewProject makes them with one composition of the image.
// For the largest project the gateway takes (1400 SDO rows, every PDO word
// in use), once clean and once with a fault in every SDO row, and for a
// 30 MB var.xml (18,000 rows with long mnemonics) that a project may hold.
// bench_problems_panel times how long the window waits meanwhile.
//
//   bench_problems [ITERATIONS]

#include "check/projectreview.h"
#include "documents/sdovariables.h"

#include "../tests/common/testfiles.h"
#include "benchfigures.h"
#include "largeproject.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace trellim;
using namespace trellim::fixtures;
using namespace trellim::bench;

namespace {

void Time(const char* name, const QString& folder, int iterations)
{
    const std::atomic_bool never{false};
    qsizetype findings = 0;
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(iterations));
    for (int i = 0; i < iterations; ++i) {
        QElapsedTimer timer;
        timer.start();
        const ProjectReview review = ReviewProject(folder, never);
        times.push_back(MillisecondsSince(timer));
        findings = review.Check.size();
        if (review.Statuses.size() != 4)
            std::abort();
    }
    const Spread spread = SpreadOf(times);
    std::printf("%s: %lld findings; refreshes: %d, per refresh: min %.3f ms, median %.3f ms, max %.3f ms\n", name,
                static_cast<long long>(findings), iterations, spread.Min, spread.Median, spread.Max);
}

void WriteDocuments(const QString& folder, const QByteArray& var)
{
    QDir().mkpath(folder + QStringLiteral("/bin"));
    WriteFile(folder + QStringLiteral("/var.xml"), var);
    WriteFile(folder + QStringLiteral("/pdo.xml"), PdoXml(EveryPdoWordMapped()));
    WriteFile(folder + QStringLiteral("/pargen.xml"), PargenXml());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int iterations = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 50;

    QTemporaryDir dir;
    const QString clean = dir.filePath(QStringLiteral("clean"));
    const QString faulty = dir.filePath(QStringLiteral("faulty"));
    const QString large = dir.filePath(QStringLiteral("large"));
    QList<Row> faultyRows = StandardRows(SdoGridRowCount);
    for (int i = 0; i < faultyRows.size(); ++i)
        faultyRows[i] = WithAttribute(faultyRows[i], QStringLiteral("Address_Word"), QStringLiteral("70000"));
    WriteDocuments(clean, VarXml(StandardRows(SdoGridRowCount)));
    WriteDocuments(faulty, VarXml(faultyRows));
    WriteDocuments(large, LargeVarXml());

    Time("clean project", clean, iterations);
    Time("a fault in every row", faulty, iterations);
    Time("a 30 MB var.xml", large, std::max(1, iterations / 10));
    return 0;
}
