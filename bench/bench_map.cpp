// Draws the mapping of 1400 SDO rows on 100 devices (and a few PDO words)
// again and again and prints the time per step: the layout, then the SVG,
// PNG and PDF, with each file's size and the picture's size in points.
//
//   bench_map [ITERATIONS] [ROWS DEVICES]
//   (default: 5 runs of 1400 rows on 100 devices)

#include "map/maplayout.h"
#include "map/mappainter.h"

#include "../tests/map/generatedmapping.h"
#include "benchfigures.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>
#include <functional>
#include <vector>

using namespace trellim;

namespace {

bench::Spread Time(int iterations, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < iterations; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(bench::MillisecondsSince(timer));
    }
    return bench::SpreadOf(times);
}

void Print(const char* what, const bench::Spread& figures, qsizetype bytes = -1)
{
    std::printf("%-8s min %8.1f ms, median %8.1f ms, max %8.1f ms", what, figures.Min, figures.Median, figures.Max);
    if (bytes >= 0)
        std::printf(", %lld bytes", static_cast<long long>(bytes));
    std::printf("\n");
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int iterations = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 5;
    const int rows = arguments.size() > 3 ? arguments.at(2).toInt() : 1400;
    const int devices = arguments.size() > 3 ? arguments.at(3).toInt() : 100;

    const MapSource source = maptest::GeneratedMapping(rows, devices);
    MapLayout layout;
    Print("layout", Time(iterations, [&] { layout = LayOutMap(source); }));
    std::printf("picture: %.0f x %.0f points, %d devices, %d blocks, %lld boxes, %lld lines\n", layout.Size.width(),
                layout.Size.height(), layout.DeviceCount, layout.BlockCount,
                static_cast<long long>(layout.Boxes.size()), static_cast<long long>(layout.Links.size()));
    QByteArray bytes;
    const bench::Spread svg = Time(iterations, [&] { bytes = MapSvgBytes(layout); });
    Print("svg", svg, bytes.size());
    const bench::Spread png = Time(iterations, [&] { bytes = MapPngBytes(layout); });
    Print("png", png, bytes.size());
    const bench::Spread pdf = Time(iterations, [&] { bytes = MapPdfBytes(layout); });
    Print("pdf", pdf, bytes.size());
    std::printf("peak resident memory: %s\n", bench::PeakResident().constData());
    return 0;
}
