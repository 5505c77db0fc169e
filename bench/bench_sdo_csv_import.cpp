// Importing SDO table CSVs far longer than the table: a million rows of six
// short cells that each fail several of the row checks (12 MB, under the
// import's 16 MiB limit), and a million blank rows between a header and one
// row. Reports the time of ImportSdoCsv (median of RUNS) and the process's
// peak resident memory. The import stops at the row after the 1400 the table
// holds, so neither should grow with the number of rows.
//
//   bench_sdo_csv_import [ROWS [RUNS]]
//
// Peak memory is read from VmHWM in /proc/self/status (Linux); elsewhere run
// the program under a tool that reports it.

#include "documents/sdocsv.h"

#include "benchfigures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace trellim;
using namespace trellim::bench;

namespace {

const QByteArray kHeader = "Index,Address,AddressWord,Quantity,ReadWrite,Mnemonic\n";

void Run(const char* what, const QByteArray& csv, int runs)
{
    std::vector<double> milliseconds;
    SdoCsvImport imported;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        imported = ImportSdoCsv(csv, QStringLiteral("bench.csv"));
        milliseconds.push_back(MillisecondsSince(timer));
    }
    std::printf("%-34s %6.1f MB  %8.1f ms (median of %d)  %lld errors, %lld listed\n", what, csv.size() / 1e6,
                SpreadOf(milliseconds).Median, runs, static_cast<long long>(imported.FailureCount),
                static_cast<long long>(imported.Failures.size()));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rows = args.size() > 1 ? args.at(1).toInt() : 1000000;
    const int runs = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 5;

    Run("rows failing their checks", kHeader + QByteArray("1,2,3,4,5,6\n").repeated(rows), runs);
    Run("blank rows, then one row",
        kHeader + QByteArray(",,,,,\n").repeated(rows) + "$2000,10.0.0.1,0,1,RO - Input Register (Fun 4),m\n", runs);
    std::printf("peak resident memory (VmHWM): %s\n", PeakResident().constData());
    return 0;
}
