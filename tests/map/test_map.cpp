/*
 * Qt Test suite for the mapping picture, run as its own executable. Hand-made rows from Row or
 * projects from maptest::GeneratedMapping become a MapSource, LayOutMap turns that into a
 * MapLayout, and the tests check its boxes, links, findings and hit-testing through MapPlaceAt.
 * The same layout is then fed to MapSvgBytes and MapInlineSvg. Fixture projects on disk exercise
 * the report path and the map command-line tool. The helpers in the unnamed namespace only read a
 * layout and hold no state between tests.
 */
#include "generatedmapping.h"

#include "common/clirun.h"
#include "common/testfiles.h"
#include "documents/documentnames.h"
#include "documents/pdotable.h"
#include "map/maplayout.h"
#include "map/mappainter.h"
#include "report/reportcontent.h"
#include "report/reporthtml.h"
#include "report/reportoutline.h"
#include "report/reportpdf.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>
#include <QXmlStreamReader>

using namespace trellim;

namespace {

// Builds a grid row from numbers, turned into the text cells SdoGridRow holds. Access indexes
// AccessCodeTexts; the expected titles below show 0 as read-only holding, 1 as read-write and 2 as
// input registers.
SdoGridRow Row(const QString& index, const QString& device, int first, int quantity, int access,
               const QString& mnemonic = QString())
{
    // Braced in field order: index, device address, first register, quantity, access text,
    // mnemonic.
    return SdoGridRow{index,
                      device,
                      QString::number(first),
                      QString::number(quantity),
                      AccessCodeTexts[static_cast<std::size_t>(access)],
                      mnemonic};
}

// Keeps layout order and returns pointers into layout.Boxes, so the list is only usable while that
// layout lives unchanged.
QList<const MapBox*> BoxesOf(const MapLayout& layout, MapBox::Kind kind)
{
    QList<const MapBox*> boxes;
    for (const MapBox& box : layout.Boxes) {
        if (box.Type == kind)
            boxes << &box;
    }
    return boxes;
}

// The block whose title starts with text; fails the test when there is none.
const MapBox* BlockTitled(const MapLayout& layout, const QString& text)
{
    for (const MapBox* box : BoxesOf(layout, MapBox::Kind::Block)) {
        if (box->Title.startsWith(text))
            return box;
    }
    // Callers guard the result with QVERIFY before using it.
    return nullptr;
}

// Reads to the end so any error anywhere is found. An empty result means well-formed, so a
// QCOMPARE against QString() prints the parser's message on failure.
QString WellFormedProblem(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    return reader.hasError() ? reader.errorString() : QString();
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the table that the slot of the
// same name reads with QFETCH.
class MapTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs grid rows with the expected block titles in layout order. A title gives the
    // register span, e.g. rows 0+4 and 2+1 cover 0-3, and a lone register shows one number.
    void LayOutMap_BlocksGroupNeighbouringRegistersOfOneFunction_data()
    {
        QTest::addColumn<QList<SdoGridRow>>("rows");
        QTest::addColumn<QStringList>("blocks");
        // As text a sorts before b, since '1' < '9', but as numbers .9 comes first.
        const QString a = QStringLiteral("192.168.1.10");
        const QString b = QStringLiteral("192.168.1.9");
        QTest::newRow("touching rows join") << QList<SdoGridRow>{Row("$2000", a, 0, 2, 0), Row("$2001", a, 2, 1, 0)}
                                            << QStringList{"0-2 (holding, Fun 3, RO)"};
        QTest::newRow("overlapping rows join") << QList<SdoGridRow>{Row("$2000", a, 0, 4, 0), Row("$2001", a, 2, 1, 0)}
                                               << QStringList{"0-3 (holding, Fun 3, RO)"};
        // Register 2 is covered by neither row, so 0-1 and 3 stay separate blocks.
        QTest::newRow("a gap splits") << QList<SdoGridRow>{Row("$2000", a, 0, 2, 0), Row("$2001", a, 3, 1, 0)}
                                      << QStringList{"0-1 (holding, Fun 3, RO)", "3 (holding, Fun 3, RO)"};
        QTest::newRow("RO and RW apart") << QList<SdoGridRow>{Row("$2000", a, 0, 1, 0), Row("$2001", a, 1, 1, 1)}
                                         << QStringList{"0 (holding, Fun 3, RO)", "1 (holding, Fun 3,6, RW)"};
        QTest::newRow("input registers apart") << QList<SdoGridRow>{Row("$2000", a, 0, 1, 0), Row("$2001", a, 1, 1, 2)}
                                               << QStringList{"0 (holding, Fun 3, RO)", "1 (input, Fun 4, RO)"};
        // Devices in address order, as numbers: .9 before .10.
        QTest::newRow("devices apart, in address order")
            << QList<SdoGridRow>{Row("$2000", a, 0, 1, 0), Row("$2001", b, 1, 1, 0)}
            << QStringList{"1 (holding, Fun 3, RO)", "0 (holding, Fun 3, RO)"};
        // Rows 5..5 and 0..4 touch once sorted, giving one block 0-5 even though the later row
        // starts lower.
        QTest::newRow("table order does not matter")
            << QList<SdoGridRow>{Row("$2000", a, 5, 1, 0), Row("$2001", a, 0, 5, 0)}
            << QStringList{"0-5 (holding, Fun 3, RO)"};
    }

    void LayOutMap_BlocksGroupNeighbouringRegistersOfOneFunction()
    {
        QFETCH(QList<SdoGridRow>, rows);
        QFETCH(QStringList, blocks);
        MapSource source;
        source.Rows = rows;

        const MapLayout layout = LayOutMap(source);

        QStringList titles;
        for (const MapBox* box : BoxesOf(layout, MapBox::Kind::Block))
            titles << box->Title.section(QStringLiteral(" \u00B7 "), 0, 0);
        QCOMPARE(titles, blocks);
        // Every row here has a complete device address, so none may be left out of the picture.
        QCOMPARE(layout.Unplaced, 0);
    }

    // From one box up to a large project; 1400 rows over 100 devices gives 14 rows per device.
    void LayOutMap_BoxesDoNotOverlap_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("devices");
        QTest::newRow("1 row") << 1 << 1;
        QTest::newRow("40 rows on 4 devices") << 40 << 4;
        QTest::newRow("1400 rows on 100 devices") << 1400 << 100;
    }

    void LayOutMap_BoxesDoNotOverlap()
    {
        QFETCH(int, rows);
        QFETCH(int, devices);

        // GeneratedMapping spreads rows evenly over devices, e.g. 40 over 4 gives ten rows each.
        const MapLayout layout = LayOutMap(maptest::GeneratedMapping(rows, devices));

        QCOMPARE(layout.DeviceCount, devices);
        // Only transmit PDO 1 and receive PDO 3 get words in the generated mapping, hence two PDO
        // boxes.
        QCOMPARE(layout.PdoCount, 2);
        const QRectF page(QPointF(0, 0), layout.Size);
        // Checks each pair once, so a device box may hold a block but two blocks or two devices
        // may not touch.
        for (qsizetype i = 0; i < layout.Boxes.size(); ++i) {
            const MapBox& box = layout.Boxes.at(i);
            QVERIFY2(page.contains(box.Rect), qPrintable(box.Title));
            for (qsizetype j = i + 1; j < layout.Boxes.size(); ++j) {
                const MapBox& other = layout.Boxes.at(j);
                // A device holds its blocks; nothing else may meet.
                const bool nested = (box.Type == MapBox::Kind::Device && box.Rect.contains(other.Rect))
                                    || (other.Type == MapBox::Kind::Device && other.Rect.contains(box.Rect));
                QVERIFY2(nested || !box.Rect.intersects(other.Rect),
                         qPrintable(QStringLiteral("%1 meets %2").arg(box.Title, other.Title)));
            }
        }
        // Every block must sit inside some device box, not float beside one.
        for (const MapBox* block : BoxesOf(layout, MapBox::Kind::Block)) {
            const auto holder = std::find_if(layout.Boxes.begin(), layout.Boxes.end(), [block](const MapBox& box) {
                return box.Type == MapBox::Kind::Device && box.Rect.contains(block->Rect);
            });
            QVERIFY(holder != layout.Boxes.end());
        }
        // Long lists are collapsed: a box is a few lines high whatever the table holds, one in a large project.
        const qsizetype most = rows > 200 ? 1 : maplayout::ShownEntries + 1;
        for (const MapBox& box : layout.Boxes)
            QVERIFY(box.Lines.size() <= most || box.Type == MapBox::Kind::Pdo);
        QVERIFY2(layout.Size.height() < 20000, qPrintable(QString::number(layout.Size.height())));
    }

    void LayOutMap_LinksRunFromBlocksToWhatTheyFeed()
    {
        // Fifteen rows on one device: AddressWord is (k/5)*100 + (k%5)*2 with two registers each,
        // giving runs 0-9, 100-109 and 200-209, the third read-write, indices $2000 to $200E.
        MapSource source = maptest::GeneratedMapping(15, 1);

        const MapLayout layout = LayOutMap(source);

        // Three blocks of five rows feed one SDO range; the PDO words have blocks of their own.
        const QList<const MapBox*> ranges = BoxesOf(layout, MapBox::Kind::SdoRange);
        QCOMPARE(ranges.size(), 1);
        QCOMPARE(ranges.first()->Title, QStringLiteral("$2000-$200E \u00B7 15 objects \u00B7 10.0.0.1"));
        int toRange = 0;
        int carried = 0;
        int notCarried = 0;
        int written = 0;
        for (const MapLink& link : layout.Links) {
            // Links always go rightwards, from a block to what it feeds.
            QVERIFY(link.From.x() < link.To.x());
            // Counts links whose end, moved one unit right, falls inside the single SDO range box.
            toRange += ranges.first()->Rect.contains(link.To + QPointF(1, 0)) ? 1 : 0;
            (link.Carried ? carried : notCarried) += 1;
            written += link.Access == MapAccess::Write ? 1 : 0;
        }
        QCOMPARE(toRange, 3);    // RO 0-9 and 100-109, RW 200-209
        QCOMPARE(notCarried, 1); // transmit PDO 1 word 3 beyond its 4 bytes
        QCOMPARE(written, 1);    // the receive PDO's word
        const MapBox* pdo = nullptr;
        for (const MapBox* box : BoxesOf(layout, MapBox::Kind::Pdo)) {
            if (box->Title.startsWith(QStringLiteral("Transmit PDO 1")))
                pdo = box;
        }
        QVERIFY(pdo);
        // COB-ID 0x185 is the 0x180 base plus node ID 5 set by GeneratedMapping.
        QCOMPARE(pdo->Title, QStringLiteral("Transmit PDO 1 \u00B7 COB-ID 0x185 \u00B7 4 bytes"));
        // Four lines: three mapped words, then a fourth slot shown as not used; the word past the
        // PDO's length is dimmed.
        QCOMPARE(pdo->Lines.size(), 4);
        QCOMPARE(pdo->Lines.at(0).Tone, MapTone::Plain);
        QCOMPARE(pdo->Lines.at(2).Tone, MapTone::Dimmed);
        QVERIFY(pdo->Lines.at(2).Text.contains(QStringLiteral("not carried")));
        QVERIFY(pdo->Lines.at(3).Text.contains(QStringLiteral("not used")));
        // Without pargen.xml's node ID the COB-ID is given as its base.
        source.NodeId.reset();
        // The same source laid out again with the node ID cleared, so only the title text differs.
        const MapLayout withoutNode = LayOutMap(source);
        QVERIFY(BoxesOf(withoutNode, MapBox::Kind::Pdo)
                    .first()
                    ->Title.contains(QStringLiteral("COB-ID 0x180 + Device ID")));
    }

    void LayOutMap_MarksFindingsOnTheBoxesOfTheirPlaces()
    {
        MapSource source = maptest::GeneratedMapping(15, 1);
        // A three-part address names no device, so this row cannot be placed; it is row 16
        // counting from 1.
        source.Rows << Row("$3000", QStringLiteral("10.0.0"), 0, 1, 0); // row 16, no device: not drawn
        // Four findings: a warning on grid row 7, an error on row 16, a warning on transmit PDO 1
        // word 3, and an error in a file no box stands for.
        source.Problems << Finding(Severity::Warning, FindingRule::None, FindingPlace::In(VariablesFileName).AtRow(7),
                                   QStringLiteral("register 102 is also read by row 3"))
                        << Finding(Severity::Error, FindingRule::SdoAddress,
                                   FindingPlace::In(VariablesFileName).AtRow(16),
                                   QStringLiteral("not a device address"))
                        << Finding(Severity::Warning, FindingRule::None,
                                   FindingPlace::In(PdoFileName).AtPdo(PdoDirection::Transmit, 1, 3),
                                   QStringLiteral("word 3 is not carried"))
                        << Finding(Severity::Error, FindingRule::None, FindingPlace::In(GeneralParametersFileName),
                                   QStringLiteral("elsewhere"));

        const MapLayout layout = LayOutMap(source);

        // Only the row with the short address is left out.
        QCOMPARE(layout.Unplaced, 1);
        // Row 7 is the second of the run at registers 100 on.
        const MapBox* block = BlockTitled(layout, QStringLiteral("100-109 (holding, Fun 3, RO)"));
        QVERIFY(block);
        QCOMPARE(block->Warnings, 1);
        QCOMPARE(block->Errors, 0);
        QCOMPARE(block->ProblemTexts, QStringList{"var.xml row 7: register 102 is also read by row 3"});
        // The trailing space keeps the prefix from matching a longer span; 1000-1002 are the three
        // transmit PDO words on device 0.
        const MapBox* word = BlockTitled(layout, QStringLiteral("1000-1002 "));
        QVERIFY(word);
        QCOMPARE(word->Warnings, 1);
        int errors = 0;
        int warnings = 0;
        for (const MapBox& box : layout.Boxes) {
            errors += box.Errors;
            warnings += box.Warnings;
        }
        // The row without a device stands in its SDO range; the warnings on a block and on its range or PDO.
        QCOMPARE(errors, 1);
        // Each of the two warnings counts twice, once on its block and once on its range or PDO;
        // the row-16 error counts once on its range, and the general-parameters error lands on no
        // box.
        QCOMPARE(warnings, 4);
    }

    void MapPlaceAt_GivesTheRowOrWordUnderThePoint()
    {
        const MapLayout layout = LayOutMap(maptest::GeneratedMapping(15, 1));
        const MapBox* block = BlockTitled(layout, QStringLiteral("100-"));
        QVERIFY(block);
        const MapBox* pdo = BoxesOf(layout, MapBox::Kind::Pdo).first();

        // A point inside the block's title band, expected to give the block's first row.
        const std::optional<FindingPlace> onTitle = MapPlaceAt(layout, block->Rect.topLeft() + QPointF(20, 8));
        // Aims at the middle of the third text line below the box's top padding.
        const std::optional<FindingPlace> onWord =
            MapPlaceAt(layout, pdo->Rect.topLeft() + QPointF(20, maplayout::Padding + 2.5 * maplayout::LineHeight));
        // Near the page corner, expected to hit no box at all.
        const std::optional<FindingPlace> nowhere = MapPlaceAt(layout, QPointF(1, 1));

        QVERIFY(onTitle);
        QCOMPARE(onTitle->Document, VariablesFileName);
        QCOMPARE(onTitle->Row, 6); // the first row of registers 100 on
        QVERIFY(onWord);
        QCOMPARE(onWord->Document, PdoFileName);
        QCOMPARE(onWord->Pdo, 1);
        QCOMPARE(onWord->Word, 2);
        QVERIFY(!nowhere);
    }

    void MapSvgBytes_IsWellFormedNamesEverythingAndRenders()
    {
        MapSource source = maptest::GeneratedMapping(40, 4);
        // Ampersands, angle brackets and quotes check that names are escaped in the SVG text.
        source.ProjectName = QStringLiteral("R&D <line 3>");
        source.Rows[0].Mnemonic = QStringLiteral("Flow <m3/h> & \"total\"");
        const MapLayout layout = LayOutMap(source);

        const QByteArray svg = MapSvgBytes(layout);

        QCOMPARE(WellFormedProblem(svg), QString());
        const QString text = QString::fromUtf8(svg);
        // Every device's address must appear somewhere in the SVG text.
        for (int device = 0; device < 4; ++device)
            QVERIFY2(text.contains(maptest::DeviceAddress(device)), qPrintable(maptest::DeviceAddress(device)));
        for (const MapBox* block : BoxesOf(layout, MapBox::Kind::Block)) {
            // The span is the title's first word; it must follow a '>' so it starts an element's
            // text.
            const QString range = block->Title.section(u' ', 0, 0);
            QVERIFY2(text.contains(QStringLiteral(">") + range), qPrintable(block->Title));
        }
        QVERIFY(text.contains(QStringLiteral("Transmit PDO 1")));
        QVERIFY(text.contains(QStringLiteral("Receive PDO 4"))); // receive PDO 3, as the dialog names it
        QVERIFY(text.contains(QStringLiteral("Flow &lt;m3/h&gt; &amp;")));
        // The project name appears in the SVG title element in its escaped form.
        QVERIFY(text.contains(QStringLiteral("<title>Mapping of R&amp;D &lt;line 3&gt;</title>")));
        QSvgRenderer renderer(svg);
        QVERIFY(renderer.isValid());
        QImage image(renderer.defaultSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        int coloured = 0;
        // Samples every fourth pixel; more than 100 non-white samples show the renderer drew the
        // picture.
        for (int y = 0; y < image.height(); y += 4) {
            for (int x = 0; x < image.width(); x += 4)
                coloured += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
        }
        QVERIFY(coloured > 100);
    }

    void MapInlineSvg_FitsAnHtmlPage()
    {
        // A small mapping is enough: the inline form only adds sizing for embedding.
        const QByteArray svg = MapInlineSvg(LayOutMap(maptest::GeneratedMapping(3, 1)));

        QVERIFY(svg.startsWith("<svg"));
        // The inline SVG scales down to the width of the page through its style.
        QVERIFY(svg.contains("max-width:100%"));
        QCOMPARE(WellFormedProblem(svg), QString());
    }

    void Report_CarriesThePictureInlineAndAsVectors()
    {
        QTemporaryDir dir;
        fixtures::ProjectDocuments documents;
        // Forty standard rows, each on its own device, so the picture grows tall.
        documents.var = fixtures::VarXml(fixtures::StandardRows(40));
        const QString project = fixtures::WriteProject(dir, documents);
        const ReportOutline outline = BuildReportOutline(GatherReportContent(project, QDateTime::currentDateTime()));

        const QString html = QString::fromUtf8(RenderReportHtml(outline));
        const RenderedPdf pdf = RenderReportPdf(outline, ReportPageSize::A4);

        // Text between the mapping section's opening tag and its first closing tag.
        const QString section =
            html.section(QStringLiteral("<section id=\"mapping\">"), 1).section(QStringLiteral("</section>"), 0, 0);
        QVERIFY(section.contains(QStringLiteral("<figure class=\"map\"><svg")));
        QVERIFY(section.contains(QStringLiteral(">192.168.1.39 ")));
        // The figure's SVG alone must parse as XML, apart from the rest of the HTML.
        QCOMPARE(WellFormedProblem(section.section(QStringLiteral("<figure class=\"map\">"), 1)
                                       .section(QStringLiteral("</figure>"), 0, 0)
                                       .toUtf8()),
                 QString());
        qsizetype mapping = 0;
        // Index of the section anchored "mapping"; the page count below reads the start of the
        // next one, so mapping must not be the last section.
        while (outline.Sections.at(mapping).Anchor != u"mapping")
            ++mapping;
        QCOMPARE(pdf.SectionPages.size(), outline.Sections.size());
        // 40 devices: the picture runs over several pages, drawn as vectors, not as an image.
        const int pages = pdf.SectionPages.at(mapping + 1) - pdf.SectionPages.at(mapping);
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
        // No image object in the PDF bytes means the picture went in as vector drawing.
        QVERIFY(!pdf.Bytes.contains("/Subtype /Image"));
    }

    void MapCommand_WritesEachFormat_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("magic");
        // Expected file starts: the XML declaration, the PNG signature and the PDF header.
        QTest::newRow("svg") << "map.svg" << QStringList() << QByteArray("<?xml");
        QTest::newRow("png") << "map.png" << QStringList() << QByteArray("\x89PNG");
        QTest::newRow("pdf") << "map.pdf" << QStringList() << QByteArray("%PDF");
        // --format chooses the writer even when the extension names none.
        QTest::newRow("--format over the name") << "map.out" << QStringList{"--format", "PNG"} << QByteArray("\x89PNG");
    }

    void MapCommand_WritesEachFormat()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, options);
        QFETCH(QByteArray, magic);
        QTemporaryDir dir;
        fixtures::ProjectDocuments documents;
        // The mixed PDO overrides give this project eight devices, which the summary line reports.
        documents.pdo = fixtures::PdoXml(fixtures::MixedPdoOverrides());
        const QString project = fixtures::WriteProject(dir, documents);
        const QString output = dir.filePath(file);

        const clitest::CliRun run =
            clitest::RunCli(QStringList{QStringLiteral("map"), project, QStringLiteral("--output"), output} + options);

        QCOMPARE(run.exitCode, 0);
        // stderr may hold other output but no message prefixed by the command name.
        QVERIFY2(!run.err.contains("map:"), run.err.constData());
        QVERIFY(run.out.startsWith("Wrote "));
        QVERIFY2(run.out.contains("8 device(s)"), run.out.constData());
        QVERIFY(fixtures::ReadFile(output).startsWith(magic));
    }

    void MapCommand_RefusesWhatItCannotDo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // Exit code 2 for usage mistakes found before any work, 1 when loading the project or
        // writing the file fails; message is a substring of stderr.
        QTest::newRow("no output") << QStringList{"PROJECT"} << 2 << "--output needs a file name";
        QTest::newRow("unknown extension")
            << QStringList{"PROJECT", "--output", "OUT/map.jpg"} << 2 << "cannot tell the format";
        QTest::newRow("unknown format") << QStringList{"PROJECT", "--output", "OUT/map.svg", "--format", "gif"} << 2
                                        << "unknown format 'gif'";
        QTest::newRow("no project") << QStringList{"OUT/none", "--output", "OUT/map.svg"} << 1 << "none";
        QTest::newRow("unwritable output")
            << QStringList{"PROJECT", "--output", "OUT/no/such/map.svg"} << 1 << "map.svg";
    }

    void MapCommand_RefusesWhatItCannotDo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString project = fixtures::WriteProject(dir, fixtures::ProjectDocuments());
        // Placeholders become real paths here, since the data table cannot know the temporary
        // directory.
        arguments.replaceInStrings(QStringLiteral("PROJECT"), project);
        arguments.replaceInStrings(QStringLiteral("OUT"), dir.path());

        const clitest::CliRun run = clitest::RunCli(QStringList{QStringLiteral("map")} + arguments);

        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
        // No refused run may leave a map.svg behind in the directory.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("map.svg"))));
    }
};

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(MapTest)
#include "test_map.moc"
