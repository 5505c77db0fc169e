// Times what the main window's problems panel has checked at each refresh
// (on its worker thread): the whole-project check and the documents' status
// lines, as ReviewProject makes them with one composition of the image.
// For the largest project the gateway takes (1400 SDO rows, every PDO word
// in use), once clean and once with a fault in every SDO row, and for a
// 30 MB var.xml (18,000 rows with long mnemonics) that a project may hold,
// and for the clean project once sent to the device and changed since in a
// row (the bank.bin line then counts the changes since, once per state of
// the documents).
// bench_problems_panel times how long the window waits meanwhile.
//
//   bench_problems [ITERATIONS]

#include "check/projectreview.h"
#include "documents/sdovariables.h"
#include "image/imagecomposer.h"
#include "workspace/updatelog.h"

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

    const QString sent = dir.filePath(QStringLiteral("sent"));
    WriteDocuments(sent, VarXml(StandardRows(SdoGridRowCount)));
    ImageComposer composer;
    if (!composer
             .ComposeImage(sent + QStringLiteral("/var.xml"), sent + QStringLiteral("/pdo.xml"),
                           sent + QStringLiteral("/pargen.xml"))
             .Complete())
        std::abort();
    UpdateLogEntry update;
    update.Time = QDateTime::currentDateTime();
    update.Port = QStringLiteral("/dev/ttyUSB0");
    update.Options = QStringLiteral("FW FR PW PR");
    update.Sha256 = Sha256Hex(composer.Image());
    update.Size = composer.Image().size();
    update.Outcome = kUpdateDone;
    AppendUpdateLog(sent, update);
    KeepSentImage(sent, composer.Image());
    QList<Row> changed = StandardRows(SdoGridRowCount);
    changed[700] = WithAttribute(changed[700], QStringLiteral("Address_Word"), QStringLiteral("9999"));
    WriteFile(sent + QStringLiteral("/var.xml"), VarXml(changed));
    QElapsedTimer first;
    first.start();
    const std::atomic_bool never{false};
    const ProjectReview review = ReviewProject(sent, never);
    std::printf("sent, a row changed since: first refresh %.3f ms (%s)\n", MillisecondsSince(first),
                qPrintable(review.Statuses.last().Text));
    Time("sent, a row changed since", sent, iterations);
    return 0;
}
