// Reports the largest project (1400 SDO rows, every PDO word mapped) to HTML
// and to PDF, again and again, and prints the time per report: gathering the
// content, rendering, and the whole run as the CLI does it.
//
//   bench_report [ITERATIONS]

#include "report/reportcontent.h"
#include "report/reporthtml.h"
#include "report/reportoutline.h"
#include "report/reportpdf.h"

#include "../tests/report/reportproject.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace trellim;

namespace {

struct Figures {
    double min = 0, median = 0, max = 0;
};

Figures Time(int iterations, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < iterations; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2], times.back()};
}

void Print(const char* what, const Figures& figures)
{
    std::printf("%-28s min %8.1f ms, median %8.1f ms, max %8.1f ms\n", what, figures.min, figures.median, figures.max);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int iterations = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;

    QTemporaryDir dir;
    const QString folder = reporttest::WriteProject(dir, reporttest::LargestProject(), QStringLiteral("Largest"));

    const ReportContent content = GatherReportContent(folder, QDateTime::currentDateTime());
    const ReportOutline outline = BuildReportOutline(content);
    if (content.SdoRows.size() != SdoGridRowCount || !content.Check.isEmpty()) {
        std::fprintf(stderr, "unexpected project: %lld rows, %lld findings\n", static_cast<long long>(content.SdoRows.size()),
                     static_cast<long long>(content.Check.size()));
        return 1;
    }

    qsizetype htmlBytes = 0;
    RenderedPdf pdf;
    const Figures gather = Time(iterations, [&] { GatherReportContent(folder, QDateTime::currentDateTime()); });
    const Figures html = Time(iterations, [&] { htmlBytes = RenderReportHtml(BuildReportOutline(content)).size(); });
    const Figures pdfA4 = Time(iterations, [&] { pdf = RenderReportPdf(BuildReportOutline(content), ReportPageSize::A4); });
    const int a4Pages = pdf.PageCount();
    const Figures pdfLetter = Time(iterations, [&] { pdf = RenderReportPdf(outline, ReportPageSize::Letter); });
    const Figures wholeHtml = Time(iterations, [&] {
        RenderReportHtml(BuildReportOutline(GatherReportContent(folder, QDateTime::currentDateTime())));
    });
    const Figures wholePdf = Time(iterations, [&] {
        RenderReportPdf(BuildReportOutline(GatherReportContent(folder, QDateTime::currentDateTime())), ReportPageSize::A4);
    });

    std::printf("project: %d SDO rows, %d PDO words, %lld devices\n", SdoGridRowCount, 32,
                static_cast<long long>(content.Devices.size()));
    std::printf("HTML: %lld bytes; PDF: A4 %d pages, Letter %d pages, %lld bytes\n", static_cast<long long>(htmlBytes),
                a4Pages, pdf.PageCount(), static_cast<long long>(pdf.Bytes.size()));
    std::printf("runs: %d\n", iterations);
    Print("gather content", gather);
    Print("render HTML", html);
    Print("render PDF (A4)", pdfA4);
    Print("render PDF (Letter)", pdfLetter);
    Print("whole report to HTML", wholeHtml);
    Print("whole report to PDF (A4)", wholePdf);
    return 0;
}
