// The report's content and its HTML: the sections in order, exact cells of a
// small project, the device summary, and a faulty or unreadable project.

#include "report/devicesummary.h"
#include "report/reportcontent.h"
#include "report/reporthtml.h"
#include "report/reportoutline.h"

#include "documents/xmldocument.h"
#include "eds/edswriter.h"
#include "image/imagecomposer.h"
#include "report/reportproject.h"
#include "trellimversion.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTest>

using namespace trellim;
using namespace trellim::fixtures;
using namespace trellim::reporttest;

namespace {

// Fixed time, shown in the Project section as "2024-05-06 14:03:07 (UTC+00:00)".
const QDateTime kCreated(QDate(2024, 5, 6), QTime(14, 3, 7), Qt::UTC);

// Runs the whole pipeline a report goes through: gather the folder's content, build the outline,
// render the HTML.
QString HtmlOf(const QString& folder)
{
    return QString::fromUtf8(RenderReportHtml(BuildReportOutline(GatherReportContent(folder, kCreated))));
}

// The text of the section whose heading is title, up to the next section.
QString SectionOf(const QString& html, const QString& title)
{
    // Returns an empty string when no heading has that title, so a missing section fails the
    // contains() checks that follow.
    const qsizetype start = html.indexOf(QStringLiteral("<h2>%1</h2>").arg(title));
    if (start < 0)
        return {};
    const qsizetype end = html.indexOf(QStringLiteral("</section>"), start);
    return html.mid(start, end - start);
}

// Escapes each cell as the renderer does, so a mnemonic such as "Pump <speed>" is compared in its
// escaped form.
QString Cells(const QStringList& cells)
{
    QString row;
    for (const QString& cell : cells)
        row += QStringLiteral("<td>") + cell.toHtmlEscaped() + QStringLiteral("</td>");
    return row;
}

QByteArray Sha256OfFile(const QString& path)
{
    // The digest is compared as hex text, the form the report prints.
    return QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha256).toHex();
}

// Every row gets Index $2000, so only the row's position tells the rows apart, as the "SDO row n"
// sources show.
SdoGridRow GridRow(const char* address, const char* word, const char* quantity, int access, const char* mnemonic)
{
    return {QStringLiteral("$2000"), QLatin1String(address), QLatin1String(word),
            QLatin1String(quantity), AccessCodeText(access), QLatin1String(mnemonic)};
}

// One expected register use in short form: "100-103" means First 100 with Count 4, and access is
// "r", "w" or "rw".
struct Use {
    const char* registers; // "100-103" or "16"
    RegisterKind kind;
    const char* access; // "r", "w" or "rw"
    const char* source;
};

void CompareUses(const DeviceSummary& device, const QList<Use>& expected)
{
    QCOMPARE(device.Uses.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const RegisterUse& use = device.Uses.at(i);
        // A use of one register prints as that number alone, and a longer one prints as
        // first-last.
        const QString registers = use.Count == 1
                                      ? QString::number(use.First)
                                      : QStringLiteral("%1-%2").arg(use.First).arg(use.First + use.Count - 1);
        // Read and Written give "r", "w", "rw", or an empty string when neither is set.
        const QString access =
            QString(use.Read ? QStringLiteral("r") : QString()) + (use.Written ? QStringLiteral("w") : QString());
        QCOMPARE(registers, QLatin1String(expected[i].registers));
        QCOMPARE(use.Kind, expected[i].kind);
        QCOMPARE(access, QLatin1String(expected[i].access));
        QCOMPARE(use.Source, QLatin1String(expected[i].source));
    }
}

} // namespace

class ReportContentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Html_SmallProject_SectionsInOrderWithTheirCells()
    {
        Project project;
        project.pargen = PargenXml({{"CAN_Dev_ID", "5"}, {"CAN_Baud", "3"}, {"Enable_Gat", "1"}});
        QList<Row> rows = StandardRows(3);
        // Row 2 gets Quantity 3, read-write access and a mnemonic with angle brackets. The SDO
        // table must show the RW access text, the escaped mnemonic and the sub-indexes sub1–sub3.
        rows[1] = WithAttribute(WithAttribute(WithAttribute(rows[1], "Quantity", "3"), "Read_Write", "1"), "Mnemonic",
                                "Pump <speed>");
        project.var = VarXml(rows);
        // Only word 2 of transmit PDO 1 is mapped; every other word keeps the fixture's defaults.
        project.pdo = PdoXml({{"TP1_W2_Add_Dev_IP_B1", "192"},
                              {"TP1_W2_Add_Dev_IP_B2", "168"},
                              {"TP1_W2_Add_Dev_IP_B3", "1"},
                              {"TP1_W2_Add_Dev_IP_B4", "1"},
                              {"TP1_W2_Add_Data", "40"},
                              {"TP1_W2_Delta_Send", "5"},
                              {"TP1_W2_Add_Mnemonic", "Flow"}});
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, project);

        const QString html = HtmlOf(folder);

        QVERIFY(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
        QStringList headings;
        // The non-greedy match captures each heading on its own instead of running to the last
        // </h2>.
        const QRegularExpression h2(QStringLiteral("<h2>(.*?)</h2>"));
        for (auto match = h2.globalMatch(html); match.hasNext();)
            headings << match.next().captured(1);
        // All nine sections must appear, in this order.
        QCOMPARE(headings, (QStringList{"Project", "General Parameters", "SDO Table", "PDO Mapping", "Device Summary",
                                        "Mapping", "Project Check", "Image and EDS", "As commissioned"}));
        QVERIFY(SectionOf(html, "Project")
                    .contains("<th scope=\"row\">Report created</th><td>2024-05-06 14:03:07 (UTC+00:00)</td>"));
        QVERIFY(SectionOf(html, "Project")
                    .contains("<th scope=\"row\">Tool version</th><td>Trellim " TRELLIM_VERSION "</td>"));
        const QString general = SectionOf(html, "General Parameters");
        QVERIFY(general.contains("<th scope=\"row\">Device ID</th><td>5</td>"));
        QVERIFY(general.contains("<th scope=\"row\">Baud Rate</th><td>125 kbit/s</td>"));
        QVERIFY(general.contains("<th scope=\"row\">Gateway</th><td>192.168.0.1</td>"));
        QVERIFY(general.indexOf("<h3>CANopen</h3>") < general.indexOf("<h3>TPDO Type</h3>"));
        QVERIFY(general.indexOf("<h3>TPDO Type</h3>") < general.indexOf("<h3>Ethernet</h3>"));
        const QString sdo = SectionOf(html, "SDO Table");
        QVERIFY(sdo.contains(Cells({"2", "$2001", "192.168.1.1", "1", "3", "RW - Holding Register (Fun 3,6)",
                                    "Pump <speed>", "sub1\u2013sub3"})));
        QVERIFY(
            sdo.contains(Cells({"3", "$2002", "192.168.1.2", "2", "1", "RO - Holding Register (Fun 3)", "Var2", ""})));
        const QString pdo = SectionOf(html, "PDO Mapping");
        // The COB-ID is 0x180 plus the Device ID of 5 set in pargen.xml.
        QVERIFY(pdo.contains(
            "COB-ID 0x185 (0x180 + Device ID 5). Length 8 bytes (words 1 to 4). Objects 1800h and 1A00h."));
        QVERIFY(pdo.contains(Cells({"2", "6001", "192.168.1.1", "40", "5", "Flow"})));
        QVERIFY(pdo.contains("<h3>Receive PDO 5</h3>"));
        const QString devices = SectionOf(html, "Device Summary");
        QVERIFY(devices.contains("<tr class=\"group\"><th colspan=\"5\">Device 192.168.1.1: 4 registers in all, 4 "
                                 "holding, 0 input</th></tr>"));
        QVERIFY(devices.contains(Cells({"40", "holding", "read", "Transmit PDO 1 word 2", "Flow"})));
        QVERIFY(SectionOf(html, "Project Check").contains("<p>No problems found</p>"));
    }

    // decoding.xml's entries give the SDO and PDO tables Type and Unit; a row
    // or word without an entry has them empty.
    void Html_ValueFormats_TypeAndUnitColumns()
    {
        Project project;
        project.pdo = PdoXml({{"TP1_W2_Add_Dev_IP_B1", "192"},
                              {"TP1_W2_Add_Dev_IP_B2", "168"},
                              {"TP1_W2_Add_Dev_IP_B3", "1"},
                              {"TP1_W2_Add_Dev_IP_B4", "1"},
                              {"TP1_W2_Add_Data", "40"},
                              {"TP1_W2_Delta_Send", "5"},
                              {"TP1_W2_Add_Mnemonic", "Flow"}});
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, project);
        WriteFile(folder + QStringLiteral("/decoding.xml"),
                  "<Decoding><Sdo Index=\"$2001\" Type=\"Float32\" Order=\"cdab\" Unit=\"V\"/>"
                  "<Sdo Index=\"$2002\" Unit=\"%\"/>"
                  "<PdoWord Pdo=\"TP1\" Word=\"2\" Type=\"int16\" Scale=\"0.1\" Unit=\"\xc2\xb0\x43\"/></Decoding>");

        const QString html = HtmlOf(folder);

        const QString sdo = SectionOf(html, "SDO Table");
        QVERIFY(sdo.contains("<th>Mnemonic</th><th>Type</th><th>Unit</th><th>EDS Sub-Indexes</th>"));
        // $2000 has no decoding entry, so its Type and Unit cells are empty.
        QVERIFY(sdo.contains(
            Cells({"1", "$2000", "192.168.1.0", "0", "1", "RO - Holding Register (Fun 3)", "Var0", "", "", ""})));
        // The order "cdab" from the entry is shown in upper case after the type.
        QVERIFY(sdo.contains(Cells({"2", "$2001", "192.168.1.1", "1", "1", "RO - Holding Register (Fun 3)", "Var1",
                                    "float32 CDAB", "V", ""})));
        // An entry with only a Unit still fills Type, here as uint16.
        QVERIFY(sdo.contains(Cells(
            {"3", "$2002", "192.168.1.2", "2", "1", "RO - Holding Register (Fun 3)", "Var2", "uint16", "%", ""})));
        const QString pdo = SectionOf(html, "PDO Mapping");
        QVERIFY(pdo.contains("<th>Mnemonic</th><th>Type</th><th>Unit</th>"));
        QVERIFY(pdo.contains(Cells({"2", "6001", "192.168.1.1", "40", "5", "Flow", "int16", "\u00b0C"})));
        // The unmapped word 1 of the PDO shows only its 1000 default; its Type and Unit stay
        // empty.
        QVERIFY(pdo.contains(Cells({"1", "6000", "", "", "1000", "", "", ""})));
    }

    void Html_ImageAndEds_SizeAndHashOfWhatTheToolWrites()
    {
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, Project{});
        ImageComposer composer;
        QVERIFY(composer.ComposeImage(folder + "/var.xml", folder + "/pdo.xml", folder + "/pargen.xml").Complete());
        // Both files go outside the project folder only as references, so the size and hashes in
        // the report must match what the tool itself would write.
        composer.WriteImageFile(dir.filePath("bank.bin"));
        EdsWriter().WriteEdsFile(folder + "/var.xml", dir.filePath("s1.eds"));

        const QString output = SectionOf(HtmlOf(folder), "Image and EDS");

        QVERIFY(output.contains(
            QStringLiteral("<th scope=\"row\">Configuration image (bank.bin)</th><td>%1 bytes</td></tr>\n"
                           "<tr><th scope=\"row\">SHA-256</th><td>%2</td>")
                .arg(QFileInfo(dir.filePath("bank.bin")).size())
                .arg(QString::fromLatin1(Sha256OfFile(dir.filePath("bank.bin"))))));
        QVERIFY(output.contains(QStringLiteral("<th scope=\"row\">SHA-256</th><td>%1</td>")
                                    .arg(QString::fromLatin1(Sha256OfFile(dir.filePath("s1.eds"))))));
    }

    void Html_FaultyProject_ListsFindingsAndWhereComposingStops()
    {
        Project project;
        // A Port of 70000 and an IP byte of 'x' in row 3 must show up as findings while the report
        // is still rendered.
        project.pargen = PargenXml({{"Port", "70000"}});
        QList<Row> rows = StandardRows(3);
        rows[2] = WithAttribute(rows[2], "IP_Add_B1", "x");
        project.var = VarXml(rows);
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, project);

        const QString html = HtmlOf(folder);

        const QString check = SectionOf(html, "Project Check");
        QVERIFY(check.contains("<p class=\"error\">3 errors, 0 warnings.</p>"));
        QVERIFY(check.contains("<tr class=\"error\"><td>error</td><td>pargen.xml, Port</td>"
                               "<td>Port Error!! The value have to be between 0 and 65535 seconds.</td></tr>"));
        QVERIFY(check.contains("<td>var.xml row 3, Address Device TCP</td>"));
        // The report names the first place where composing would stop, with the attribute and the
        // value it holds.
        QVERIFY(SectionOf(html, "Image and EDS")
                    .contains("Composing would stop at var.xml row 3, IP_Add_B1: attribute IP_Add_B1 holds 'x'"));
        // The documents are still shown as they stand.
        QVERIFY(SectionOf(html, "SDO Table").contains(Cells({"3", "$2002", "x.168.1.2"})));
        // The out-of-range Port is shown raw, not replaced.
        QVERIFY(SectionOf(html, "General Parameters").contains("<th scope=\"row\">Port</th><td>70000</td>"));
    }

    void Html_DocumentsReadInPartOrMissing_SaySo()
    {
        Project project;
        QList<Row> rows = StandardRows(3);
        // Removing Quantity from row 2 makes var.xml readable only in part: just one of the three
        // rows is gathered, yet the content still counts as read.
        rows[1] = WithAttribute(rows[1], "Quantity", std::nullopt);
        project.var = VarXml(rows);
        // pdo.xml is not written at all, so the report must flag it as missing in both the PDO
        // Mapping and the Project sections.
        project.pdo = std::nullopt;
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, project);

        const ReportContent content = GatherReportContent(folder, kCreated);
        const QString html = QString::fromUtf8(RenderReportHtml(BuildReportOutline(content)));

        QVERIFY(content.AnyDocumentRead());
        QCOMPARE(content.SdoRows.size(), 1);
        QVERIFY(SectionOf(html, "SDO Table").contains("<p class=\"error\">var.xml could be read only in part: "));
        QVERIFY(
            SectionOf(html, "PDO Mapping").contains("<p class=\"warning\">pdo.xml is missing: no PDO is mapped.</p>"));
        QVERIFY(SectionOf(html, "Project").contains("<th scope=\"row\">pdo.xml</th><td>missing</td>"));
    }

    // A value the reading rules replace is shown as a fallback with what the
    // file holds, not as if it were read.
    void Html_GeneralParameterFallbacks_SaySo()
    {
        Project project;
        // The text replace gives CAN_Dev_ID an element instead of text, which also tests that the
        // script markup never reaches the output. Together with Port removed and the bad baud and
        // start values, four values fall back.
        project.pargen =
            PargenXml({{"CAN_Dev_ID", "@"}, {"CAN_Baud", "x"}, {"Port", std::nullopt}, {"CAN_Start", "2"}})
                .replace("<CAN_Dev_ID>@</CAN_Dev_ID>", "<CAN_Dev_ID><script>alert(1)</script></CAN_Dev_ID>");
        QTemporaryDir dir;

        const QString general = SectionOf(HtmlOf(WriteProject(dir, project)), "General Parameters");

        QVERIFY(general.contains("<p class=\"warning\">4 values of pargen.xml cannot be used as the file holds them"));
        QVERIFY(general.contains(
            "<th scope=\"row\">Device ID</th><td>1 (fallback: CAN_Dev_ID holds elements, not a text)</td>"));
        QVERIFY(general.contains("<td>20 kbit/s (fallback: CAN_Baud holds 'x', not a number)</td>"));
        QVERIFY(general.contains("<th scope=\"row\">Port</th><td>502 (fallback: Port is missing)</td>"));
        QVERIFY(general.contains("<td>No (fallback: CAN_Start holds '2', which the field cannot take)</td>"));
        // A value the file holds validly is shown without a fallback note.
        QVERIFY(general.contains("<th scope=\"row\">TimeOut (ms)</th><td>1000</td>"));
    }

    void FallbackLine_NamesEachReplacedValue()
    {
        XmlDocument document;
        // The document is loaded from bytes, with no file. 300 is above what the field takes, so
        // 127 is used; the missing Port gives 502.
        document.LoadFromBytes(PargenXml({{"CAN_Dev_ID", "300"}, {"Port", std::nullopt}}));

        QCOMPARE(GeneralParameterFallbackLine(GeneralParameterFallbacks(document)),
                 QStringLiteral("2 values replaced: CAN_Dev_ID holds '300', which the field cannot take (127 used); "
                                "no Port element (502 used)"));
        // An empty list of fallbacks gives an empty line rather than "0 values replaced".
        QCOMPARE(GeneralParameterFallbackLine({}), QString());
    }

    void Html_LongText_CutWithItsLength()
    {
        Project project;
        // A single row with a 960,000-character mnemonic. The cut has to apply in both the SDO
        // table and the device summary.
        project.var = VarXml({WithAttribute(StandardRow(0), "Mnemonic", QString(960000, u'M'))});
        QTemporaryDir dir;

        const QString html = HtmlOf(WriteProject(dir, project));

        const QString shown = QString(970, u'M') + QStringLiteral("... (960,000 characters)");
        QVERIFY(SectionOf(html, "SDO Table").contains("<td>" + shown + "</td>"));
        QVERIFY(SectionOf(html, "Device Summary").contains("<td>" + shown + "</td>"));
        // A size under 100,000 shows the full text never reaches the HTML.
        QVERIFY(html.size() < 100000);
    }

    void Gather_NoDocumentReadable_NothingToReport_data()
    {
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("reason");
        QTest::newRow("none there") << false << "pargen.xml is missing. var.xml is missing. pdo.xml is missing.";
        // Only the start of the reason is checked, because the XML parser's message follows it.
        QTest::newRow("none well-formed") << true << "pargen.xml cannot be read: ";
    }

    void Gather_NoDocumentReadable_NothingToReport()
    {
        QFETCH(bool, written);
        QFETCH(QString, reason);
        Project project;
        if (written) {
            // Each document is cut off mid-tag, so none of them is well-formed.
            project.pargen = QByteArray("<General_Parameter>");
            project.var = QByteArray("<C_TO_Customer_Protocol><row");
            project.pdo = QByteArray("<PDO_Setting");
        } else {
            // All three are nullopt, so no document is written and the reason lists each as
            // missing, in document order.
            project = {std::nullopt, std::nullopt, std::nullopt};
        }
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, project);

        const ReportContent content = GatherReportContent(folder, kCreated);

        QVERIFY(!content.AnyDocumentRead());
        QVERIFY2(content.UnreadableReason().startsWith(reason), qPrintable(content.UnreadableReason()));
    }

    void SummariseDevices_RowsAndWordsSpreadOverDevices()
    {
        const QList<SdoGridRow> rows{
            GridRow("10.0.0.2", "100", "4", AccessReadHolding, "A"),
            GridRow("10.0.0.10", "5", "1", AccessReadWriteHolding, "B"),
            GridRow("10.0.0.2", "102", "3", AccessReadInput, "C"),
            GridRow("10.0.0.2", "101", "2", AccessReadHolding, "D"),    // overlaps row 1
            GridRow("10.0.0.2", "7", "0", AccessReadHolding, "E"),      // Quantity 0: no register
            GridRow("x.0.0.2", "7", "1", AccessReadHolding, "F"),       // refused by the check
            GridRow("$0A.0.0.2", "65535", "3", AccessReadHolding, "G"), // past the last register
        };
        // Pdo() with a direction and number selects the PDO, and Words is indexed from 0.
        PdoSettings pdo = PdoDefaults();
        // Register "$10" is read as hex and listed as register 16.
        pdo.Pdo(PdoDirection::Transmit, 1).Words[0] = {"10.0.0.10", "$10", "1000", "T"};
        pdo.Pdo(PdoDirection::Receive, 3).Words[2] = {"10.0.0.2", "200", "", "R"};
        // A word with no register gives no use, even though it names a device.
        pdo.Pdo(PdoDirection::Receive, 4).Words[0] = {"10.0.0.2", "", "", "no register"};
        // Past their PDO's length: never read or written.
        pdo.Pdo(PdoDirection::Transmit, 2).Length = 1;
        pdo.Pdo(PdoDirection::Transmit, 2).Words[2] = {"10.0.0.2", "300", "1000", "beyond 4 bytes"};
        pdo.Pdo(PdoDirection::Receive, 2).Length = -1;
        pdo.Pdo(PdoDirection::Receive, 2).Words[0] = {"10.0.0.10", "301", "", "no length"};

        const QList<DeviceSummary> devices = SummariseDevices(rows, pdo);

        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices[0].Address, QStringLiteral("10.0.0.2"));
        // Holding uses come before input ones, each sorted by first register. Row G, at 65535 with
        // Quantity 3, keeps only 65535.
        CompareUses(devices[0], {{"100-103", RegisterKind::Holding, "r", "SDO row 1"},
                                 {"101-102", RegisterKind::Holding, "r", "SDO row 4"},
                                 {"200", RegisterKind::Holding, "w", "Receive PDO 4 word 3"},
                                 {"65535", RegisterKind::Holding, "r", "SDO row 7"},
                                 {"102-104", RegisterKind::Input, "r", "SDO row 3"}});
        // Overlapping uses count once: 100-103 with 101-102, plus 200 and 65535, gives 4 + 1 + 1 =
        // 6 holding registers. The 3 input registers bring the total to 9.
        QCOMPARE(devices[0].HoldingRegisters, 6);
        QCOMPARE(devices[0].InputRegisters, 3);
        QCOMPARE(devices[0].TotalRegisters(), 9);
        QCOMPARE(devices[1].Address, QStringLiteral("10.0.0.10"));
        CompareUses(devices[1], {{"5", RegisterKind::Holding, "rw", "SDO row 2"},
                                 {"16", RegisterKind::Holding, "r", "Transmit PDO 1 word 1"}});
        // Only registers 5 and 16 count for this device. Register 301 lies in a PDO with no
        // length, so it is never read or written.
        QCOMPARE(devices[1].TotalRegisters(), 2);
    }
};

QTEST_GUILESS_MAIN(ReportContentTest)
#include "test_report_content.moc"
