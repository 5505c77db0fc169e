// Reading register maps as .xlsx: a map of 1400 registers (the whole SDO
// table) in a workbook of shared strings and numbers, and two hostile
// workbooks the reader must refuse early: a sheet that inflates to 1 GiB
// (the zip declares it) and a shared-strings table of a million strings.
// Reports the time of ReadRegisterMapFile (median of RUNS) and the process's
// peak resident memory, which must stay far below the inflated sizes.
//
//   bench_registermap_xlsx [RUNS]
//
// Peak memory is read from VmHWM in /proc/self/status (Linux).

#include "common/xlsxfixture.h"
#include "documents/error.h"
#include "documents/registermap.h"

#include "benchfigures.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

using namespace trellim;
using namespace trellim::bench;

namespace {

// A zip of a workbook whose sheet (or shared strings) is written in chunks by
// fill, so that the bench itself never holds the inflated bytes.
QByteArray StreamedWorkbook(const QString& part, const std::function<void(QuaZipFile&)>& fill)
{
    test::ZipEntries parts = test::XlsxParts({{QStringLiteral("Sheet1"), {{"Register"}}}});
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    for (const auto& [name, data] : parts) {
        QuaZipFile file(&zip);
        file.open(QIODevice::WriteOnly, QuaZipNewInfo(name));
        if (name == part)
            fill(file);
        else
            file.write(data);
        file.close();
    }
    zip.close();
    return bytes;
}

void Run(const char* what, const QByteArray& bytes, int runs)
{
    std::vector<double> milliseconds;
    QString outcome;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        try {
            const RegisterMapRead read = ReadRegisterMapFile(bytes, QStringLiteral("bench.xlsx"));
            outcome = QStringLiteral("%1 rows, %2 refused").arg(read.Rows.size()).arg(read.RefusedCount);
        } catch (const Error& error) {
            outcome = QStringLiteral("refused: ") + error.message().left(70);
        }
        milliseconds.push_back(MillisecondsSince(timer));
    }
    std::printf("%-30s %7.2f MB  %8.1f ms (median of %d)  %s\n", what, double(bytes.size()) / 1e6,
                SpreadOf(milliseconds).Median, runs, qPrintable(outcome));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 5;

    test::SheetRows rows = {{"Register", "Name", "Type", "Access", "Unit", "Scale"}};
    for (int i = 0; i < 1400; ++i) {
        rows << QStringList{QStringLiteral("n:%1").arg(40001 + 2 * i),
                            QStringLiteral("Value %1").arg(i),
                            "FLOAT32",
                            i % 2 ? "R" : "RW",
                            "kWh",
                            "n:0.10000000000000001"};
    }
    Run("1400-register map", test::XlsxOf({{QStringLiteral("Map"), rows}}), runs);

    const QByteArray blanks(1024 * 1024, ' ');
    Run("sheet inflating to 1 GiB",
        StreamedWorkbook(QStringLiteral("xl/worksheets/sheet1.xml"),
                         [&](QuaZipFile& file) {
                             file.write("<worksheet><sheetData>");
                             for (int i = 0; i < 1024; ++i)
                                 file.write(blanks);
                         }),
        runs);
    Run("a million shared strings",
        StreamedWorkbook(QStringLiteral("xl/sharedStrings.xml"),
                         [](QuaZipFile& file) {
                             file.write("<sst>");
                             for (int i = 0; i < 1000000; ++i)
                                 file.write("<si><t>x</t></si>");
                             file.write("</sst>");
                         }),
        runs);
    std::printf("peak resident memory (VmHWM): %s\n", PeakResident().constData());
    return 0;
}
