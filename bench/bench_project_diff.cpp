// Times the comparison of two states of the largest project the gateway
// takes (1400 SDO rows, every PDO word in use): the same project, every row
// changed, the rows in reverse order, and the project against the image it
// composes (as trellim-cli diff --sent and "Compare with..." run it).
//
//   bench_project_diff [ITERATIONS]

#include "check/projectdiff.h"
#include "documents/sdovariables.h"
#include "image/imagecomposer.h"
#include "workspace/projectpaths.h"

#include "../tests/common/testfiles.h"
#include "benchfigures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace trellim;
using namespace trellim::fixtures;
using namespace trellim::bench;

namespace {

// Runs compare once per iteration and times each call on its own clock, so the printed min, median
// and max come from separate runs. Only the last run's change count is kept for the printout.
void Time(const char* name, const std::function<ProjectDiff()>& compare, int iterations)
{
    qsizetype changes = 0;
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(iterations));
    for (int i = 0; i < iterations; ++i) {
        QElapsedTimer timer;
        timer.start();
        const ProjectDiff diff = compare();
        times.push_back(MillisecondsSince(timer));
        changes = diff.Changes.size();
    }
    const Spread spread = SpreadOf(times);
    std::printf("%s: %lld changes; runs: %d, per run: min %.3f ms, median %.3f ms, max %.3f ms\n", name,
                static_cast<long long>(changes), iterations, spread.Min, spread.Median, spread.Max);
}

QString WriteProjectAt(const QString& folder, const QList<Row>& rows)
{
    QDir().mkpath(folder + QStringLiteral("/bin"));
    WriteFile(folder + QStringLiteral("/var.xml"), VarXml(rows));
    WriteFile(folder + QStringLiteral("/pdo.xml"), PdoXml(EveryPdoWordMapped()));
    WriteFile(folder + QStringLiteral("/pargen.xml"), PargenXml());
    return folder;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // A non-numeric argument gives 0 from toInt and is raised to 1 run, so "abc" runs once. With
    // no argument the bench runs 20 times.
    const int iterations = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;

    const QTemporaryDir dir;
    const QList<Row> rows = StandardRows(SdoGridRowCount);
    QList<Row> changed = rows;
    // Setting Quantity to 2 on each row makes every row differ from the old project's row at the
    // same place.
    for (Row& row : changed)
        row = WithAttribute(row, QStringLiteral("Quantity"), QStringLiteral("2"));
    // Holds the same rows as old, only in reverse order, so the comparison must match rows rather
    // than positions.
    QList<Row> reversed = rows;
    std::reverse(reversed.begin(), reversed.end());
    const QString old = WriteProjectAt(dir.filePath(QStringLiteral("old")), rows);
    // The same rows as old, written to a folder of their own, so this comparison reads two files
    // rather than one file twice.
    const QString same = WriteProjectAt(dir.filePath(QStringLiteral("same")), rows);
    const QString everyRow = WriteProjectAt(dir.filePath(QStringLiteral("changed")), changed);
    const QString reorder = WriteProjectAt(dir.filePath(QStringLiteral("reversed")), reversed);
    // The image is composed from the old project's files, so comparing everyRow against it finds
    // each changed Quantity.
    const ProjectPaths paths(old);
    const auto composer = std::make_unique<ImageComposer>();
    // Aborts when the image is not complete, so the last figure is never the time of comparing
    // against a partial image.
    if (!composer->ComposeImage(paths.Variables, paths.Pdo, paths.GeneralParameters).Complete())
        std::abort();
    const QByteArray sent = composer->Image();

    Time(
        "1400 rows, the same", [&] { return CompareProjects(old, same); }, iterations);
    Time(
        "1400 rows, every row changed", [&] { return CompareProjects(old, everyRow); }, iterations);
    Time(
        "1400 rows, in reverse order", [&] { return CompareProjects(old, reorder); }, iterations);
    Time(
        "1400 rows against the image sent, every row changed", [&] { return CompareWithSentImage(everyRow, sent); },
        iterations);
    std::printf("peak resident memory: %s\n", PeakResident().constData());
    return 0;
}
