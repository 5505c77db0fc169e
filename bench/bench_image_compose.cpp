// Composes the largest project (1400 SDO rows, every PDO word in use) in
// process, again and again, and prints the time per composition.
//
//   bench_image_compose [ITERATIONS]

#include "image/imagecomposer.h"

#include "../tests/common/testfiles.h"
#include "benchfigures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace trellim;
using namespace trellim::fixtures;
using namespace trellim::bench;

// Writes var.xml (the standard SDO rows), pdo.xml (every PDO word mapped) and pargen.xml into a
// temporary folder. It composes them once, untimed, to check the result. It then times each later
// composition by the same ImageComposer from the same three files, and prints the input sizes, the
// image length and the minimum, median and maximum time.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // A missing argument gives 200; a zero, negative or non-numeric argument gives 1, since toInt
    // yields 0 on failure and std::max raises it.
    const int iterations = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 200;

    QTemporaryDir dir;
    const QString var = dir.filePath(QStringLiteral("var.xml"));
    const QString pdo = dir.filePath(QStringLiteral("pdo.xml"));
    const QString pargen = dir.filePath(QStringLiteral("pargen.xml"));
    QList<Row> rows = StandardRows(SdoGridRowCount);
    WriteFile(var, VarXml(rows));
    WriteFile(pdo, PdoXml(EveryPdoWordMapped()));
    WriteFile(pargen, PargenXml());

    ImageComposer composer;
    CompositionOutcome outcome = composer.ComposeImage(var, pdo, pargen);
    // If the check composition stops early or its length differs from kLargestImageLength, the run
    // exits with 1 rather than timing some other image.
    if (!outcome.Complete() || outcome.Length != kLargestImageLength) {
        std::fprintf(stderr, "unexpected composition: %s (%d bytes)\n",
                     qPrintable(outcome.Stop ? outcome.Stop->Message : QString()), outcome.Length);
        return 1;
    }

    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(iterations));
    for (int i = 0; i < iterations; ++i) {
        QElapsedTimer timer;
        timer.start();
        // The outcome is reassigned each time, so the image length printed below is that of the
        // last timed composition.
        outcome = composer.ComposeImage(var, pdo, pargen);
        times.push_back(MillisecondsSince(timer));
    }
    const Spread spread = SpreadOf(times);

    std::printf("input: var.xml %lld bytes (%d rows), pdo.xml %lld bytes, pargen.xml %lld bytes\n",
                static_cast<long long>(QFileInfo(var).size()), SdoGridRowCount,
                static_cast<long long>(QFileInfo(pdo).size()), static_cast<long long>(QFileInfo(pargen).size()));
    std::printf("image: %d bytes\n", outcome.Length);
    std::printf("compositions: %d, per composition: min %.3f ms, median %.3f ms, max %.3f ms\n", iterations, spread.Min,
                spread.Median, spread.Max);
    return 0;
}
