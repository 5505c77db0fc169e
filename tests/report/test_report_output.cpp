// The report as files: the PDF's pages, page sizes and footers, the header row
// on every page a long table spans, and trellim-cli report's exit codes and
// formats.

#include "report/reportcontent.h"
#include "report/reportoutline.h"
#include "report/reportpdf.h"

#include "common/clirun.h"
#include "report/reportproject.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

using namespace trellim;
using namespace trellim::fixtures;
using namespace trellim::reporttest;
using trellim::clitest::RunCli;

namespace {

ReportOutline OutlineOf(const QString& folder)
{
    // Gathers the folder's content, stamped with the current time, and turns it into the outline
    // that both RenderReportPdf and LayOutReportDocument take.
    return BuildReportOutline(GatherReportContent(folder, QDateTime::currentDateTime()));
}

// The page objects of a PDF file, read from its (uncompressed) object dictionaries.
int PdfPageObjects(const QByteArray& pdf)
{
    // Reads the bytes as Latin-1 so binary data cannot fail the conversion. The pattern needs a
    // character after "/Page" that is not 's', so it counts page objects and skips the "/Type
    // /Pages" tree node.
    return static_cast<int>(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

} // namespace

class ReportOutputTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Pdf_LargestProject_PagesFootersAndSections()
    {
        QTemporaryDir dir;
        // The folder name "Largest" is what the footers below must name.
        const QString folder = WriteProject(dir, LargestProject(), QStringLiteral("Largest"));

        const RenderedPdf pdf = RenderReportPdf(OutlineOf(folder), ReportPageSize::A4);

        // A complete PDF starts with its magic header and, after any trailing whitespace, ends
        // with the end-of-file marker.
        QVERIFY(pdf.Bytes.startsWith("%PDF-"));
        QVERIFY(pdf.Bytes.trimmed().endsWith("%%EOF"));
        // Cross-checks the page count the renderer reports against the page objects actually
        // present in the file.
        QCOMPARE(PdfPageObjects(pdf.Bytes), pdf.PageCount());
        // 1400 SDO rows and their device summary at some 30 to 40 rows a page.
        QVERIFY2(pdf.PageCount() >= 60 && pdf.PageCount() <= 160, qPrintable(QString::number(pdf.PageCount())));
        // Each footer is checked against its own page number and the total, e.g. page 3 of 90
        // gives "… Page 3 of 90".
        for (int page = 1; page <= pdf.PageCount(); ++page)
            QCOMPARE(
                pdf.Footers.at(page - 1),
                QStringLiteral("Trellim project report: Largest \u00b7 Page %1 of %2").arg(page).arg(pdf.PageCount()));
        // Nine sections, and the first starts on page 1.
        QCOMPARE(pdf.SectionPages.size(), 9);
        QCOMPARE(pdf.SectionPages.first(), 1);
        // Start pages must strictly increase; only the last section's start page is exempt from
        // the check.
        for (qsizetype i = 1; i < pdf.SectionPages.size(); ++i)
            QVERIFY(pdf.SectionPages.at(i) > pdf.SectionPages.at(i - 1) || i == pdf.SectionPages.size() - 1);
        // The SDO table takes many pages.
        QVERIFY(pdf.SectionPages.at(3) - pdf.SectionPages.at(2) > 25);
    }

    void Pdf_PageSize_A4OrLetter()
    {
        QTemporaryDir dir;
        // A default Project is enough here, because only the page boxes are compared.
        const ReportOutline outline = OutlineOf(WriteProject(dir, Project{}));

        const QByteArray a4 = RenderReportPdf(outline, ReportPageSize::A4).Bytes;
        const QByteArray letter = RenderReportPdf(outline, ReportPageSize::Letter).Bytes;

        // Matches the page box in PDF points, written with or without a ".0" fraction: A4 is 595
        // by 842 and Letter 612 by 792.
        const auto mediaBox = [](const char* width, const char* height) {
            return QRegularExpression(QStringLiteral("/MediaBox \\[0 0 %1(\\.0+)? %2(\\.0+)?\\]").arg(width, height));
        };
        QVERIFY(QString::fromLatin1(a4).contains(mediaBox("595", "842")));
        QVERIFY(QString::fromLatin1(letter).contains(mediaBox("612", "792")));
    }

    void Layout_LongTable_HeaderOnEveryPageItSpans()
    {
        QTemporaryDir dir;
        const ReportOutline outline = OutlineOf(WriteProject(dir, LargestProject()));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Laying out against a PDF writer on an in-memory buffer gives the document that device's
        // page size, here Letter, without writing a file.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        QTextDocument document;

        LayOutReportDocument(outline, document, writer);

        // Every part of the SDO table starts with the header and stays on one page.
        const double pageHeight = document.pageSize().height();
        // Holds zero-based page indexes that already hold a part of the SDO table, so two parts on
        // one page are caught.
        QSet<int> pagesWithRows;
        int sdoRows = 0;
        for (QTextFrame* frame : document.rootFrame()->childFrames()) {
            auto* table = qobject_cast<QTextTable*>(frame);
            // Skips non-table frames and every table whose header's second cell is not the SDO
            // column title, so only the parts of the SDO table are measured.
            if (!table || table->cellAt(0, 1).firstCursorPosition().block().text() != QStringLiteral("CANOpen Index"))
                continue;
            // From the header's line to the last row's: a page break before
            // the table is space above its first row.
            QAbstractTextDocumentLayout* layout = document.documentLayout();
            // Both positions are taken from the first cell of a row: the header row and the table
            // part's last row.
            const QRectF header = layout->blockBoundingRect(table->cellAt(0, 0).firstCursorPosition().block());
            const QRectF last =
                layout->blockBoundingRect(table->cellAt(table->rows() - 1, 0).firstCursorPosition().block());
            // The page index is the y position divided by the page height, e.g. a bottom at 2.5
            // page heights lies on page 2.
            const int top = static_cast<int>(header.bottom() / pageHeight);
            // The last row must end on the same page as the header, so a part never spills onto
            // another page.
            QCOMPARE(static_cast<int>(last.bottom() / pageHeight), top);
            // Each page holds at most one part, so every page the table covers starts with its own
            // header.
            QVERIFY(!pagesWithRows.contains(top));
            pagesWithRows << top;
            // The header row is not counted as a data row.
            sdoRows += table->rows() - 1;
        }
        // Summed over all parts, every one of the 1400 rows is there exactly once.
        QCOMPARE(sdoRows, 1400);
        QVERIFY(pagesWithRows.size() > 25);
    }

    void Layout_TableHeaders_WrapOnlyBetweenWords_data()
    {
        // Both page sizes are tried because the column widths, and so the places where headers
        // wrap, differ between them.
        QTest::addColumn<QPageSize::PageSizeId>("page");
        QTest::newRow("A4") << QPageSize::A4;
        QTest::newRow("Letter") << QPageSize::Letter;
    }

    void Layout_TableHeaders_WrapOnlyBetweenWords()
    {
        QFETCH(QPageSize::PageSizeId, page);
        QTemporaryDir dir;
        const ReportOutline outline = OutlineOf(WriteProject(dir, LargestProject()));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(page));
        QTextDocument document;

        LayOutReportDocument(outline, document, writer);

        int headers = 0;
        for (QTextFrame* frame : document.rootFrame()->childFrames()) {
            auto* table = qobject_cast<QTextTable*>(frame);
            // Header tables are told apart by a coloured first cell. Tables whose cell (0, 0) has
            // a transparent background are skipped.
            if (!table || table->cellAt(0, 0).format().background().color() == QColor(Qt::transparent))
                continue;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextBlock block = table->cellAt(0, c).firstCursorPosition().block();
                const QTextLayout* layout = block.layout();
                // From the second line on, the character just before each line's start must be a
                // space or a hyphen. For example, "CANOpen Index" may wrap after the space but not
                // inside a word.
                for (int line = 1; line < layout->lineCount(); ++line) {
                    const int start = layout->lineAt(line).textStart();
                    QVERIFY2(block.text().at(start - 1).isSpace() || block.text().at(start - 1) == u'-',
                             qPrintable(QStringLiteral("'%1' breaks at %2").arg(block.text()).arg(start)));
                }
                // Counts header cells, not tables.
                ++headers;
            }
        }
        // Makes sure many header cells were actually inspected, so a loop that found no tables
        // cannot pass.
        QVERIFY(headers > 50);
    }

    void Pdf_LongTexts_CutWithTheirLengthAndBounded()
    {
        Project project;
        QList<Row> rows = StandardRows(2);
        // One single-line mnemonic of 960,000 characters.
        rows[0] = WithAttribute(rows[0], "Mnemonic", QString(960000, u'M'));
        // "line\n" is 5 characters, so 5000 repeats give a 25,000-character text spread over 5000
        // lines.
        rows[1] = WithAttribute(rows[1], "Mnemonic", QString("line\n").repeated(5000));
        project.var = VarXml(rows);
        QTemporaryDir dir;
        const ReportOutline outline = OutlineOf(WriteProject(dir, project));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // The writer keeps its default page size here.
        QTextDocument document;

        LayOutReportDocument(outline, document, writer);

        const QString text = document.toPlainText();
        // A cut text keeps a short prefix and ends with "..." and the full original length,
        // written with thousands separators.
        QVERIFY(text.contains("M... (960,000 characters)"));
        QVERIFY(text.contains("... (25,000 characters)"));
        // About 985,000 characters of input end up as fewer than 40,000 characters of report text.
        QVERIFY(text.size() < 40000);
        // Each section on a page or two: no cell spans pages.
        QVERIFY2(document.pageCount() <= 14, qPrintable(QString::number(document.pageCount())));
    }

    // One tall row at the start used to make every page of the table hold
    // as few rows as a page of such rows would.
    void Pdf_TallRowEarly_LaterPagesStillFull()
    {
        QTemporaryDir dir;
        Project tall = LargestProject();
        QList<Row> rows = StandardRows(SdoGridRowCount);
        // 140 repeats of "word " make a 700-character mnemonic, so the first row wraps into a tall
        // cell.
        rows[0] = WithAttribute(rows[0], "Mnemonic", QStringLiteral("word ").repeated(140));
        tall.var = VarXml(rows);
        // The SDO section's page span is the start page of the next section minus the start page
        // of the SDO section. Each project gets its own folder in the same temporary directory.
        const auto sdoPages = [&](const Project& project, const QString& name) {
            const RenderedPdf pdf = RenderReportPdf(OutlineOf(WriteProject(dir, project, name)), ReportPageSize::A4);
            return pdf.SectionPages.at(3) - pdf.SectionPages.at(2);
        };

        const int plain = sdoPages(LargestProject(), "Plain");
        const int withTallRow = sdoPages(tall, "Tall");

        // The tall row may cost at most one extra page. More than that would mean the later pages
        // hold fewer rows.
        QVERIFY2(withTallRow <= plain + 1, qPrintable(QStringLiteral("%1 and %2 pages").arg(plain).arg(withTallRow)));
    }

    void Cli_ExitCodesAndFormats_data()
    {
        QTest::addColumn<QString>("project"); // "good", "faulty", "empty", "absent"
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("starts"); // the file's first bytes; empty: no file
        QTest::addColumn<QString>("message");   // in standard error or output

        // Exit code 0 means a report was written. Exit code 2 is for usage errors (format,
        // extension, page size, missing --output). Exit code 1 is for a missing project, an
        // unreadable project or an unwritable output.
        QTest::newRow("HTML from the extension")
            << "good" << QStringList{"-o", "OUT/r.html"} << 0 << QByteArray("<!DOCTYPE html>") << "Wrote ";
        QTest::newRow("PDF from the extension, any case")
            << "good" << QStringList{"--output", "OUT/r.PDF"} << 0 << QByteArray("%PDF-") << "pages";
        QTest::newRow("--format over the extension")
            << "good" << QStringList{"-o", "OUT/r.txt", "--format", "pdf"} << 0 << QByteArray("%PDF-") << "";
        QTest::newRow("Letter pages") << "good" << QStringList{"-o", "OUT/r.pdf", "--page", "letter"} << 0
                                      << QByteArray("%PDF-") << "";
        // A project with a faulty value still yields a report and exit code 0. The error count is
        // printed, and the error text appears in the file.
        QTest::newRow("faulty project still reported")
            << "faulty" << QStringList{"-o", "OUT/r.html"} << 0 << QByteArray("<!DOCTYPE html>") << "found 1 error";
        QTest::newRow("unknown extension")
            << "good" << QStringList{"-o", "OUT/r.txt"} << 2 << QByteArray() << "cannot tell the format";
        QTest::newRow("unknown format") << "good" << QStringList{"-o", "OUT/r.pdf", "--format", "doc"} << 2
                                        << QByteArray() << "unknown format";
        QTest::newRow("unknown page size")
            << "good" << QStringList{"-o", "OUT/r.pdf", "--page", "a5"} << 2 << QByteArray() << "unknown page size";
        QTest::newRow("no output") << "good" << QStringList{} << 2 << QByteArray() << "--output needs a file name";
        QTest::newRow("no such folder") << "absent" << QStringList{"-o", "OUT/r.html"} << 1 << QByteArray()
                                        << "does not exist";
        QTest::newRow("no readable document")
            << "empty" << QStringList{"-o", "OUT/r.html"} << 1 << QByteArray() << "pargen.xml is missing.";
        // The "missing" subfolder is never created, so the file cannot be written there.
        QTest::newRow("unwritable output")
            << "good" << QStringList{"-o", "OUT/missing/r.html"} << 1 << QByteArray() << "Cannot";
    }

    void Cli_ExitCodesAndFormats()
    {
        QFETCH(QString, project);
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, starts);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // Kept as the folder for "absent", a path inside the temporary directory where nothing is
        // written.
        QString folder = dir.filePath(QStringLiteral("absent"));
        if (project == u"good")
            folder = WriteProject(dir, Project{});
        else if (project == u"faulty")
            folder = WriteProject(dir, Project{PargenXml({{"Port", "70000"}})});
        else if (project == u"empty")
            folder = WriteProject(dir, Project{std::nullopt, std::nullopt, std::nullopt});
        // Replaces the OUT placeholder with the temporary directory, so every output lands there
        // and is removed with it.
        options.replaceInStrings(QStringLiteral("OUT"), dir.path());

        // Runs the report subcommand with the project folder first, then the row's options.
        const auto run = RunCli(QStringList{QStringLiteral("report"), folder} + options);

        QVERIFY2(run.exitCode == exitCode, run.err.constData());
        // The message may appear on either stream. An empty message matches any output.
        QVERIFY2((run.out + run.err).contains(message.toUtf8()), (run.out + run.err).constData());
        // Takes the argument after -o or --output. With no such option, indexOf gives -1 and the
        // index becomes 0. The only such row has an empty list, so value returns an empty string.
        const QString output =
            options.value(options.indexOf(QRegularExpression(QStringLiteral("^(-o|--output)$"))) + 1);
        // No path means nothing to read, which leaves written empty.
        const QByteArray written = output.isEmpty() ? QByteArray() : ReadFile(output);
        QVERIFY(written.startsWith(starts));
        // A file must exist exactly when the row names its first bytes.
        QCOMPARE(written.isEmpty(), starts.isEmpty());
        if (project == u"faulty")
            QVERIFY(written.contains("Port Error!! The value have to be between 0 and 65535 seconds."));
    }
};

QTEST_MAIN(ReportOutputTest)
#include "test_report_output.moc"
