// Reports the largest project (1400 SDO rows, every PDO word mapped) to HTML
// and to PDF, again and again, and prints the time per report: gathering the
// content, rendering, and the whole run as the CLI does it. Then two projects
// that once made the PDF slow or long: one SDO row whose mnemonic has
// LONG_TEXT characters (each size once, smallest first), and the largest
// project whose first row's mnemonic wraps over many lines.
//
//   bench_report [ITERATIONS [LONG_TEXT...]]
//   (default: 5 runs; 60000 240000 960000 characters)

#include "report/reportcontent.h"
#include "report/reporthtml.h"
#include "report/reportoutline.h"
#include "report/reportpdf.h"

#include "../tests/report/reportproject.h"
#include "benchfigures.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace trellim;
using namespace trellim::fixtures;
using namespace trellim::reporttest;

namespace {

// Runs work once per iteration and times each run separately. The results go to SpreadOf for min,
// median and max.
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

void Print(const char* what, const bench::Spread& figures)
{
    std::printf("%-28s min %8.1f ms, median %8.1f ms, max %8.1f ms\n", what, figures.Min, figures.Median, figures.Max);
}

// Subtracts the section-page entry at index 2 from the one at index 3, which the printouts report
// as the SDO table's page count. SectionPages needs at least four entries.
int SdoTablePages(const RenderedPdf& pdf)
{
    return pdf.SectionPages.at(3) - pdf.SectionPages.at(2);
}

// Words of ten letters: a text that wraps at spaces, as a long description would.
QString Words(qsizetype characters)
{
    // Appends ten-character chunks until the text reaches the length, then cuts it back. For 25
    // characters, three chunks make 30, which are truncated to 25 ending in "abcde".
    QString text;
    text.reserve(characters);
    while (text.size() < characters)
        text += QStringLiteral("abcdefghi ");
    text.truncate(characters);
    return text;
}

void LongMnemonic(qsizetype characters)
{
    QTemporaryDir dir;
    Project project;
    // A single row whose mnemonic is one unbroken run of 'M', with no spaces to wrap at.
    project.var = VarXml({WithAttribute(StandardRow(0), QStringLiteral("Mnemonic"), QString(characters, u'M'))});
    const QString folder = WriteProject(dir, project, QStringLiteral("Long"));
    QElapsedTimer timer;
    timer.start();
    const ReportContent content = GatherReportContent(folder, QDateTime::currentDateTime());
    const double gather = bench::MillisecondsSince(timer);
    timer.restart();
    // The outline is rebuilt inside the HTML and PDF timings, so both figures include
    // BuildReportOutline. Gathering is timed apart, above.
    const qsizetype htmlBytes = RenderReportHtml(BuildReportOutline(content)).size();
    const double html = bench::MillisecondsSince(timer);
    timer.restart();
    const RenderedPdf pdf = RenderReportPdf(BuildReportOutline(content), ReportPageSize::A4);
    const double pdfTime = bench::MillisecondsSince(timer);
    std::printf("mnemonic of %9lld characters: gather %8.1f ms, HTML %8.1f ms (%lld bytes), PDF %9.1f ms "
                "(%d pages, %lld bytes); peak resident %s\n",
                static_cast<long long>(characters), gather, html, static_cast<long long>(htmlBytes), pdfTime,
                pdf.PageCount(), static_cast<long long>(pdf.Bytes.size()), bench::PeakResident().constData());
}

void TallFirstRow()
{
    QTemporaryDir dir;
    // The largest project with only var.xml replaced, so the first row's 600-character worded
    // mnemonic is the only difference from the plain project rendered next.
    Project project = LargestProject();
    QList<Row> rows = StandardRows(SdoGridRowCount);
    rows[0] = WithAttribute(rows[0], QStringLiteral("Mnemonic"), Words(600));
    project.var = VarXml(rows);
    const QString folder = WriteProject(dir, project, QStringLiteral("Tall"));
    // The plain project is written under another name in the same temporary folder. Both are
    // rendered at A4, so their page counts compare directly.
    const RenderedPdf plain = RenderReportPdf(
        BuildReportOutline(GatherReportContent(WriteProject(dir, LargestProject(), QStringLiteral("Plain")),
                                               QDateTime::currentDateTime())),
        ReportPageSize::A4);
    const RenderedPdf tall = RenderReportPdf(
        BuildReportOutline(GatherReportContent(folder, QDateTime::currentDateTime())), ReportPageSize::A4);
    std::printf("SDO table pages (A4): %d; with a 600-character first mnemonic: %d\n", SdoTablePages(plain),
                SdoTablePages(tall));
}

} // namespace

int main(int argc, char* argv[])
{
    // Chooses the offscreen platform unless one is already set, so QGuiApplication starts without
    // a display. It must be set before the application is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int iterations = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    std::vector<qsizetype> longTexts;
    // Each size is raised to at least 1. Sorting runs the sizes smallest first, so "bench_report 3
    // 960000 60000" runs 60000, then 960000.
    for (int i = 2; i < argc; ++i)
        longTexts.push_back(std::max<qsizetype>(1, QString::fromLocal8Bit(argv[i]).toLongLong()));
    if (longTexts.empty())
        longTexts = {60000, 240000, 960000};
    std::sort(longTexts.begin(), longTexts.end());

    QTemporaryDir dir;
    const QString folder = WriteProject(dir, LargestProject(), QStringLiteral("Largest"));

    // Gathered once to check the project. The outline is reused by the Letter timing.
    const ReportContent content = GatherReportContent(folder, QDateTime::currentDateTime());
    const ReportOutline outline = BuildReportOutline(content);
    // Exits when the project is not the expected size or its check has findings, since the figures
    // would then time a different project.
    if (content.SdoRows.size() != SdoGridRowCount || !content.Check.isEmpty()) {
        std::fprintf(stderr, "unexpected project: %lld rows, %lld findings\n",
                     static_cast<long long>(content.SdoRows.size()), static_cast<long long>(content.Check.size()));
        return 1;
    }

    // Filled in by the lambdas, so after the loops they hold the last run's results.
    qsizetype htmlBytes = 0;
    RenderedPdf pdf;
    // The gathered content is discarded: this times gathering alone.
    const bench::Spread gather = Time(iterations, [&] { GatherReportContent(folder, QDateTime::currentDateTime()); });
    const bench::Spread html =
        Time(iterations, [&] { htmlBytes = RenderReportHtml(BuildReportOutline(content)).size(); });
    const bench::Spread pdfA4 =
        Time(iterations, [&] { pdf = RenderReportPdf(BuildReportOutline(content), ReportPageSize::A4); });
    // Read before the Letter runs overwrite pdf with their own result.
    const int a4Pages = pdf.PageCount();
    const int a4SdoPages = SdoTablePages(pdf);
    // Reuses the prebuilt outline, so unlike the A4 figure this one excludes building it.
    const bench::Spread pdfLetter = Time(iterations, [&] { pdf = RenderReportPdf(outline, ReportPageSize::Letter); });
    // Gathers, builds the outline and renders in each run, the whole path the CLI takes.
    const bench::Spread wholeHtml = Time(iterations, [&] {
        RenderReportHtml(BuildReportOutline(GatherReportContent(folder, QDateTime::currentDateTime())));
    });
    const bench::Spread wholePdf = Time(iterations, [&] {
        RenderReportPdf(BuildReportOutline(GatherReportContent(folder, QDateTime::currentDateTime())),
                        ReportPageSize::A4);
    });

    std::printf("project: %d SDO rows, %d PDO words, %lld devices\n", SdoGridRowCount, 32,
                static_cast<long long>(content.Devices.size()));
    // pdf now holds the last Letter render, so this page count and byte size are Letter's.
    std::printf("HTML: %lld bytes; PDF: A4 %d pages (SDO table %d), Letter %d pages, %lld bytes\n",
                static_cast<long long>(htmlBytes), a4Pages, a4SdoPages, pdf.PageCount(),
                static_cast<long long>(pdf.Bytes.size()));
    std::printf("runs: %d\n", iterations);
    Print("gather content", gather);
    Print("render HTML", html);
    Print("render PDF (A4)", pdfA4);
    Print("render PDF (Letter)", pdfLetter);
    Print("whole report to HTML", wholeHtml);
    Print("whole report to PDF (A4)", wholePdf);
    // Flushed so the main figures appear before the slower one-off runs below.
    std::fflush(stdout);

    // Runs once, after the timed loops, so its renders do not affect their figures.
    TallFirstRow();
    std::fflush(stdout);
    for (const qsizetype characters : longTexts) {
        LongMnemonic(characters);
        std::fflush(stdout);
    }
    return 0;
}
