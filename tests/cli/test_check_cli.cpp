// trellim-cli check as a process: one fault per fixture project gives exactly
// its lines and each finding its rule, --json carries the same findings in the
// one place shape, a clean project passes.

#include "common/clirun.h"
#include "common/folderlock.h"
#include "common/testfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace trellim::fixtures;
using trellim::clitest::RunCli;

namespace {

// Standard rows with one row changed; row is 1-based as in the check's var.xml:N places, so
// RowsWith(2, "Quantity", "255") changes rows[1]. A nullopt text leaves the row without the
// attribute, as the "has no attribute" cases show. row must lie in 1..count.
QList<Row> RowsWith(int row, const QString& attribute, const std::optional<QString>& text, int count = 3)
{
    QList<Row> rows = StandardRows(count);
    rows[row - 1] = WithAttribute(rows[row - 1], attribute, text);
    return rows;
}

} // namespace

// Lets ProjectDocuments travel in QTest data columns, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(trellim::fixtures::ProjectDocuments)

class CheckCliTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Check_CleanProject_NoFindingsExitZero()
    {
        QTemporaryDir dir;
        // The default fixture documents form a clean project: no findings at all.
        const QString folder = WriteProject(dir, ProjectDocuments{});

        const auto run = RunCli({QStringLiteral("check"), folder});

        // Even a clean run prints the summary line; nothing goes to stderr.
        QCOMPARE(run.out, QByteArray("0 errors, 0 warnings\n"));
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
    }

    void Check_Json_SameFindingsInThePlaceShape()
    {
        ProjectDocuments project;
        // Four faults at once: Port out of range, row 2 Quantity 255 (a warning), row 3 address
        // byte "x" (an address error and an image stop), and RP3 word 2 Add_Data 70000.
        project.pargen = PargenXml({{"Port", "70000"}});
        QList<Row> rows = RowsWith(2, "Quantity", "255");
        rows[2] = WithAttribute(rows[2], "IP_Add_B1", "x");
        project.var = VarXml(rows);
        project.pdo = PdoXml({{"RP3_W2_Add_Dev_IP_B1", "10"},
                              {"RP3_W2_Add_Dev_IP_B2", "0"},
                              {"RP3_W2_Add_Dev_IP_B3", "0"},
                              {"RP3_W2_Add_Dev_IP_B4", "1"},
                              {"RP3_W2_Add_Data", "70000"}});
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, project);

        const auto run = RunCli({QStringLiteral("check"), folder, QStringLiteral("--json")});

        // Exit 1 because errors are present; the warning alone would leave it at 0.
        QCOMPARE(run.exitCode, 1);
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(run.out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // Builds a QJsonObject from key/value pairs; ints and strings convert to QJsonValue, so
        // rows and words stay numbers in the comparison.
        const auto object = [](std::initializer_list<std::pair<const char*, QJsonValue>> fields) {
            QJsonObject result;
            for (const auto& [key, value] : fields)
                result.insert(QLatin1String(key), value);
            return result;
        };
        // The place's parts as members, left out when the place has none; a
        // PDO named by its caption (pdo.xml's RP3 is "Receive PDO 4").
        const QJsonArray expected{
            object({{"document", "pargen.xml"},
                    {"field", "Port"},
                    {"fieldKind", "element"},
                    {"rule", "pargen.range"},
                    {"severity", "error"},
                    {"message", "Port Error!! The value have to be between 0 and 65535 seconds."}}),
            object({{"document", "var.xml"},
                    {"row", 3},
                    {"field", "Address Device TCP"},
                    {"fieldKind", "column"},
                    {"rule", "sdo.address"},
                    {"severity", "error"},
                    {"message",
                     "Error!! Address Device TCP [x.168.1.2] must be a valid TCP IP Address (Ex. 192.168.1.125)."}}),
            object({{"document", "pdo.xml"},
                    {"pdo", "Receive PDO 4"},
                    {"word", 2},
                    {"field", "Add Data"},
                    {"fieldKind", "column"},
                    {"rule", "pdo.data-address"},
                    {"severity", "error"},
                    {"message", "Error in Recive PDO3!! Address Data must be between 0 and $FFFF."}}),
            object({{"document", "var.xml"},
                    {"row", 3},
                    {"field", "IP_Add_B1"},
                    {"fieldKind", "attribute"},
                    {"rule", "image.stop"},
                    {"severity", "error"},
                    {"message", "\"Update Device\" would stop: attribute IP_Add_B1 holds 'x', which is not a valid "
                                "integer value; the image stops at byte 38"}}),
            object(
                {{"document", "var.xml"},
                 {"row", 2},
                 {"field", "Quantity"},
                 {"fieldKind", "column"},
                 {"rule", "eds.sub-index-ff"},
                 {"severity", "warning"},
                 {"message", "Quantity 255 puts word 255 at sub-index FFh, which CANopen reserves; at most 254 words "
                             "describe cleanly"}}),
        };
        // Array equality needs the same order and exactly the same members per object, so a place
        // part added where the expected object has none fails too.
        QCOMPARE(json.array(), expected);
    }

    // A parse error's place has the line and column of the text; the message
    // keeps the line for people, as the text output does.
    void Check_Json_ParseErrorAtLineAndColumn()
    {
        ProjectDocuments project;
        project.pargen = QByteArray("<General_Parameter>\n  <CAN_Dev_ID>1</CAN_Dev");
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, project);

        const auto run = RunCli({QStringLiteral("check"), folder, QStringLiteral("--json")});

        const QJsonObject parse = QJsonDocument::fromJson(run.out).array().first().toObject();
        QCOMPARE(parse.value("rule").toString(), QStringLiteral("xml.parse"));
        QCOMPARE(parse.value("document").toString(), QStringLiteral("pargen.xml"));
        QCOMPARE(parse.value("line").toInt(), 2);
        QCOMPARE(parse.value("column").toInt(), 25); // just past "  <CAN_Dev_ID>1</CAN_Dev", where the text ends
        QCOMPARE(parse.value("message").toString(),
                 QStringLiteral("Premature end of document. Line: 2 <CAN_Dev_ID>1</CAN_Dev"));
        // A parse error is placed by line and column only, never by row.
        QVERIFY(!parse.contains("row"));
    }

    void Check_OneFault_ExactLines_data()
    {
        QTest::addColumn<ProjectDocuments>("project");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("exitCode");
        // The rule of each line's finding, in order.
        QTest::addColumn<QStringList>("rules");

        // Shared start of the image-stop line in the pdo.xml missing case.
        const QByteArray stopsPdo = "pdo.xml: error: \"Update Device\" would stop: ";
        const auto add = [](const char* name, const ProjectDocuments& project, const QByteArray& lines, int exitCode,
                            const QStringList& rules) { QTest::newRow(name) << project << lines << exitCode << rules; };
        // p is reset with p = {} before each case so that each project carries exactly its one
        // fault and none carried over from the case before.
        ProjectDocuments p;

        p = {};
        // nullopt leaves the document out of the folder, so the check reports it missing and the
        // image composition stops too.
        p.pargen = std::nullopt;
        add("pargen.xml missing", p,
            "pargen.xml: error: The document is missing: \"Update Device\" cannot compose the image\n"
            "pargen.xml: error: \"Update Device\" would stop: Cannot open file \"PROJECT/pargen.xml\": "
            "it does not exist; the image stops at byte 270\n"
            "2 errors, 0 warnings\n",
            1, QStringList{"project.document-missing", "image.stop"});
        p = {};
        // Cutting the default pargen.xml at 60 bytes ends it mid-tag; the message quotes the text
        // up to the cut.
        p.pargen = PargenXml().left(60);
        add("pargen.xml not well-formed", p,
            "pargen.xml: error: Premature end of document. Line: 1 <General_Parameter><CAN_Dev_ID>1</CAN_De\n"
            "pargen.xml: error: \"Update Device\" would stop: not well-formed XML: Premature end of document. "
            "at line 1 (\"<General_Parameter><CAN_Dev_ID>1</CAN_De\"); the image stops at byte 270\n"
            "2 errors, 0 warnings\n",
            1, QStringList{"xml.parse", "image.stop"});
        p = {};
        // Two failing values give two lines with the same rule, TCP_IP_1 reported before Port.
        p.pargen = PargenXml({{"TCP_IP_1", "300"}, {"Port", "70000"}});
        add("pargen.xml: every failing check", p,
            "pargen.xml: error: IP 1 Error!! The value have to be between 0 and 255.\n"
            "pargen.xml: error: Port Error!! The value have to be between 0 and 65535 seconds.\n"
            "2 errors, 0 warnings\n",
            1, QStringList{"pargen.range", "pargen.range"});
        p = {};
        p.var = std::nullopt;
        add("var.xml missing", p,
            "var.xml: error: The document is missing: \"Update Device\" cannot compose the image\n"
            "var.xml: error: \"Update Device\" would stop: Cannot open file \"PROJECT/var.xml\": it does not "
            "exist.; the image stops at byte 16\n"
            "2 errors, 0 warnings\n",
            1, QStringList{"project.document-missing", "image.stop"});
        p = {};
        // A missing Mnemonic stops reading at row 2 with a single finding, whereas a missing
        // IP_Add_B2 below also stops the image.
        p.var = VarXml(RowsWith(2, "Mnemonic", std::nullopt));
        add("var.xml reading stops", p,
            "var.xml:2: error: The row has no attribute Mnemonic. Rows from there on are not used.\n"
            "1 error, 0 warnings\n",
            1, QStringList{"xml.attribute-missing"});
        p = {};
        p.var = VarXml(RowsWith(2, "IP_Add_B2", std::nullopt));
        // The half-read row is not checked cell by cell: the stop says what is wrong with it.
        add("var.xml reading stops inside a row", p,
            "var.xml:2: error: The row has no attribute IP_Add_B2. Rows from there on are not used.\n"
            "var.xml:2: error: \"Update Device\" would stop: attribute IP_Add_B2 is missing; the image stops at byte "
            "29\n"
            "2 errors, 0 warnings\n",
            1, QStringList{"xml.attribute-missing", "image.stop"});
        p = {};
        // 1402 rows, 2 over the 1400 limit; the finding is placed at row 1401, the first row
        // beyond it.
        p.var = VarXml(StandardRows(1402));
        add("var.xml rows beyond 1400", p,
            "var.xml:1401: error: The SDO table holds 1402 rows, 2 more than the 1400 the gateway takes: the image "
            "leaves them out and the SDO setting dialog drops them at its next save, while the EDS still lists them.\n"
            "1 error, 0 warnings\n",
            1, QStringList{"sdo.row-limit"});
        p = {};
        // $1FFF lies just under the $2000 lower bound; the same value also stops EDS creation,
        // hence two lines.
        p.var = VarXml(RowsWith(1, "Index", "$1FFF"));
        add("var.xml check a: index", p,
            "var.xml:1: error: Error!! CANOpen Index must be between 0x2000 and 0x5FFF.\n"
            "var.xml:1: error: \"Create EDS File\" would stop: CANopen index $1FFF is outside $2000 to $5FFF\n"
            "2 errors, 0 warnings\n",
            1, QStringList{"sdo.index-range", "eds.stop"});
        p = {};
        // Only the fourth byte is out of range; the message shows the row's whole address,
        // 192.168.1.256.
        p.var = VarXml(RowsWith(2, "IP_Add_B4", "256"));
        add("var.xml check b: address", p,
            "var.xml:2: error: Error!! Address Device TCP [192.168.1.256] must be a valid TCP IP Address (Ex. "
            "192.168.1.125).\n"
            "1 error, 0 warnings\n",
            1, QStringList{"sdo.address"});
        p = {};
        // 65536 is one past the largest Address Word allowed.
        p.var = VarXml(RowsWith(3, "Address_Word", "65536"));
        add("var.xml check c: address word", p,
            "var.xml:3: error: Error!! Address Word must be between 0 and 65535.\n"
            "1 error, 0 warnings\n",
            1, QStringList{"sdo.address-word"});
        p = {};
        // 256 is one past 255; 255 itself passes this check but warns below.
        p.var = VarXml(RowsWith(2, "Quantity", "256"));
        add("var.xml check d: quantity", p,
            "var.xml:2: error: Error!! Quantity must be between 0 and 255.\n"
            "1 error, 0 warnings\n",
            1, QStringList{"sdo.quantity"});
        p = {};
        // 7 is none of the three access choices the message lists.
        p.var = VarXml(RowsWith(1, "Read_Write", "7"));
        add("var.xml check e: access", p,
            "var.xml:1: error: Error!! Read/Write must be \"RO - Holding Register (Fun 3)\" or \"RW - Holding Register "
            "(Fun 3,6)\" or \"RO - Input Register (Fun 4)\".\n"
            "1 error, 0 warnings\n",
            1, QStringList{"sdo.access"});
        p = {};
        // Row 3 takes $2000, the index row 1 already has, so the later row is the one flagged.
        p.var = VarXml(RowsWith(3, "Index", "$2000"));
        add("var.xml shared index", p,
            "var.xml:3: error: Error!! CANOpen Index $2000 is used in row 1 already.\n"
            "1 error, 0 warnings\n",
            1, QStringList{"sdo.duplicate-index"});
        p = {};
        // Only a warning, so the exit code stays 0.
        p.var = VarXml(RowsWith(2, "Quantity", "255"));
        add("var.xml quantity 255 warns", p,
            "var.xml:2: warning: Quantity 255 puts word 255 at sub-index FFh, which CANopen reserves; at most 254 "
            "words describe cleanly\n"
            "0 errors, 1 warning\n",
            0, QStringList{"eds.sub-index-ff"});
        p = {};
        // Here the missing document is only a warning, but the image stop is an error, so the run
        // still exits 1.
        p.pdo = std::nullopt;
        add("pdo.xml missing", p,
            "pdo.xml: warning: The document is missing: the PDO setting dialog shows its defaults and \"Update "
            "Device\" "
            "cannot compose the image until it is saved: open PDO Setting and press OK once\n"
                + stopsPdo
                + "Cannot open file \"PROJECT/pdo.xml\": it does not exist (PDO Setting writes it: open PDO "
                  "Setting and press OK once); the image stops at byte 46\n"
                  "1 error, 1 warning\n",
            1, QStringList{"project.document-missing", "image.stop"});
        p = {};
        // Dropping one element stops loading; the place is the PDO word TP1_W1 rather than a row
        // number.
        p.pdo = PdoXml({{"TP1_W1_Add_Data", std::nullopt}});
        add("pdo.xml loading stops", p,
            "pdo.xml:TP1_W1: error: The element TP1_W1_Add_Data is missing in Trasmite_PDO1.\n"
            "pdo.xml:TP1_W1: error: \"Update Device\" would stop: element TP1_W1_Add_Data is missing; the image stops "
            "at byte 46\n"
            "2 errors, 0 warnings\n",
            1, QStringList{"xml.element-missing", "image.stop"});
        p = {};
        // All four bytes are given so that only B1, 300, is out of range: 300.1.1.1.
        p.pdo = PdoXml({{"TP2_W3_Add_Dev_IP_B1", "300"},
                        {"TP2_W3_Add_Dev_IP_B2", "1"},
                        {"TP2_W3_Add_Dev_IP_B3", "1"},
                        {"TP2_W3_Add_Dev_IP_B4", "1"}});
        add("pdo.xml failing cell", p,
            "pdo.xml:TP2_W3: error: Error in Transmit PDO2!! Address Device TCP [300.1.1.1] must be a valid TCP IP "
            "Address (Ex. 192.168.1.125).\n"
            "1 error, 0 warnings\n",
            1, QStringList{"pdo.address"});
        p = {};
        // Faults in two different PDOs, each under its own rule.
        p.pdo = PdoXml({{"TP1_W1_Add_Data", "70000"}, {"TP2_W1_Delta_Send", "70000"}});
        add("pdo.xml data address and Delta Send", p,
            "pdo.xml:TP1_W1: error: Error in Transmit PDO1!! Address Data must be between 0 and $FFFF.\n"
            "pdo.xml:TP2_W1: error: Error in Transmit PDO2!! Value of Delta Send must be between 0 and $FFFF.\n"
            "2 errors, 0 warnings\n",
            1, QStringList{"pdo.data-address", "pdo.delta-send"});
        p = {};
        // Sync off with type 245 fails both transmission-type checks, once for the reserved range
        // 241 to 251 and once for the non-sync range 252 to 255, under one rule.
        p.pargen = PargenXml({{"CAN_TPDO_Sync", "0"}, {"CAN_TPDO_TransType", "245"}});
        add("pargen.xml transmission type", p,
            "pargen.xml: error: Trasmission Type Error!! The values from 241 to 251 are reserved.\n"
            "pargen.xml: error: Trasmission Type Error!! If Sync is not checked the possible values are from 252 to "
            "255.\n"
            "2 errors, 0 warnings\n",
            1, QStringList{"pargen.trans-type", "pargen.trans-type"});
        p = {};
        // Address Word 65535 with Quantity 2 spans registers 65535 and 65536; the second doesn't
        // exist, which is only a warning, so exit 0.
        p.var = VarXml(
            {StandardRow(0), WithAttribute(WithAttribute(StandardRow(1), "Address_Word", "65535"), "Quantity", "2")});
        add("var.xml registers past 65535", p,
            "var.xml:2: warning: Quantity 2 from Address Word 65535 goes past register 65535 (up to 65536): the device "
            "has no such registers, so the gateway cannot serve them.\n"
            "0 errors, 1 warning\n",
            0, QStringList{"sdo.register-range"});
        p = {};
        // A comment placed before the table stops the reading, the image and the EDS: three
        // errors.
        p.var = "<!-- head -->" + VarXml(StandardRows(2));
        add("var.xml table does not start the document", p,
            "var.xml: error: The SDO table does not start the document (a comment comes before it); remove what "
            "precedes the table. Rows from there on are not used.\n"
            "var.xml: error: \"Update Device\" would stop: the SDO table does not start the document (a comment comes "
            "before it); remove what precedes the table; the image stops at byte 16\n"
            "var.xml: error: \"Create EDS File\" would stop: The SDO table does not start the document (a comment "
            "comes before it); remove what precedes the table.\n"
            "3 errors, 0 warnings\n",
            1, QStringList{"sdo.table-start", "image.stop", "eds.stop"});
        p = {};
        // This relies on VarXml writing rows back to back as "/><row"; the comment then lands in
        // front of row 2, which is where reading stops.
        p.var = VarXml(StandardRows(2)).replace("/><row", "/><!-- note --><row");
        add("var.xml comment between rows", p,
            "var.xml:2: error: The row is not an element. Rows from there on are not used.\n"
            "var.xml:2: error: \"Create EDS File\" would stop: a comment or text stands where a row element was "
            "expected\n"
            "2 errors, 0 warnings\n",
            1, QStringList{"xml.not-element", "eds.stop"});
    }

    void Check_OneFault_ExactLines()
    {
        QFETCH(ProjectDocuments, project);
        QFETCH(QByteArray, expected);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, project);

        const auto run = RunCli({QStringLiteral("check"), folder});

        // The placeholder is replaced because system messages quote the file's full path;
        // comparing as QString makes failures print readable text.
        QCOMPARE(QString::fromUtf8(run.out), QString::fromUtf8(expected).replace(QStringLiteral("PROJECT"), folder));
        QCOMPARE(run.exitCode, exitCode);
    }

    // Every fixture project above: a --json message leaves its place to the
    // object's fields and never says its document or row again.
    void Check_Json_MessagesNeverRepeatTheirPlace_data() { Check_OneFault_ExactLines_data(); }

    void Check_Json_MessagesNeverRepeatTheirPlace()
    {
        QFETCH(ProjectDocuments, project);
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, project);

        const auto run = RunCli({QStringLiteral("check"), folder, QStringLiteral("--json")});

        // Each case carries a fault, so an empty array means the JSON output went wrong.
        const QJsonArray findings = QJsonDocument::fromJson(run.out).array();
        QVERIFY(!findings.isEmpty());
        for (const QJsonValue& value : findings) {
            const QJsonObject finding = value.toObject();
            // A path the system names ("Cannot open file \"/x/var.xml\"") is no place.
            const QString message = finding.value("message").toString().remove(folder + u'/');
            const QString file = finding.value("document").toString();
            // Matches the document name unless a quote stands next to it; after the folder is
            // removed, "Cannot open file \"var.xml\"" has quotes on both sides and passes, while a
            // bare var.xml in the text fails.
            QVERIFY2(!QRegularExpression(QStringLiteral("(^|[^\"])%1([^\"]|$)").arg(QRegularExpression::escape(file)))
                          .match(message)
                          .hasMatch(),
                     qPrintable(message));
            if (finding.contains("row")) {
                // Looks for row or rows followed by the finding's row number within the same
                // clause (no . ; : between them); "used in row 1 already" on a row-3 finding
                // passes because 3 is absent.
                const QRegularExpression row(
                    QStringLiteral("\\b[Rr]ows?\\b[^.;:]*\\b%1\\b").arg(finding.value("row").toInt()));
                QVERIFY2(!row.match(message).hasMatch(), qPrintable(message));
            }
        }
    }

    // Each check names its rule, the same for the same check wherever it runs.
    void Check_Json_EachCheckItsRule_data() { Check_OneFault_ExactLines_data(); }

    void Check_Json_EachCheckItsRule()
    {
        QFETCH(ProjectDocuments, project);
        QFETCH(QStringList, rules);
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, project);

        const auto run = RunCli({QStringLiteral("check"), folder, QStringLiteral("--json")});

        QStringList found;
        // Rules are collected in output order, so the comparison checks order and count as well as
        // names.
        for (const QJsonValue& value : QJsonDocument::fromJson(run.out).array())
            found << value.toObject().value("rule").toString();
        QCOMPARE(found, rules);
    }

    // Findings about the whole project are placed at the folder.
    // decoding.xml's faults: a warning alone exits 0, an unknown type 1; the
    // JSON places each at its row and column with its rule.
    void Check_ValueFormats_WarningsAndErrors()
    {
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, ProjectDocuments{});
        const QString decoding = folder + QStringLiteral("/decoding.xml");
        // The decoding entry is matched to a var.xml row by its Index: $2000 is row 1, $2001 in
        // the second write is row 2.
        WriteFile(decoding, "<Decoding><Sdo Index=\"$2000\" Type=\"float32\"/></Decoding>");

        const auto warned = RunCli({QStringLiteral("check"), folder});
        // The runs go one after the other, so each sees only its own decoding.xml.
        WriteFile(decoding, "<Decoding><Sdo Index=\"$2001\" Type=\"real\"/></Decoding>");
        const auto failed = RunCli({QStringLiteral("check"), folder, QStringLiteral("--json")});

        QCOMPARE(warned.out, QByteArray("var.xml:1: warning: Type float32 takes two registers, but this has one; its "
                                        "value is shown raw.\n0 errors, 1 warning\n"));
        QCOMPARE(warned.exitCode, 0);
        QCOMPARE(failed.exitCode, 1);
        const QJsonArray findings = QJsonDocument::fromJson(failed.out).array();
        QCOMPARE(findings.size(), 1);
        const QJsonObject finding = findings.first().toObject();
        QCOMPARE(finding.value(QStringLiteral("document")).toString(), QStringLiteral("var.xml"));
        QCOMPARE(finding.value(QStringLiteral("row")).toInt(), 2);
        QCOMPARE(finding.value(QStringLiteral("field")).toString(), QStringLiteral("Type"));
        QCOMPARE(finding.value(QStringLiteral("rule")).toString(), QStringLiteral("values.unknown-type"));
        QCOMPARE(finding.value(QStringLiteral("severity")).toString(), QStringLiteral("error"));
    }

    void Check_BankNotWhatTheDocumentsCompose_Warns()
    {
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, ProjectDocuments{});
        // compose writes bin/bank.bin; checking right after shows that a freshly composed bank
        // gives no finding.
        QVERIFY(RunCli({QStringLiteral("compose"), folder}).exitCode == 0);
        const QString bank = folder + QStringLiteral("/bin/bank.bin");
        const auto clean = RunCli({QStringLiteral("check"), folder});
        QFile file(bank);
        // Truncating the bank to 16 bytes makes it differ from the 307 bytes the documents
        // compose.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.resize(16));
        file.close();

        const auto run = RunCli({QStringLiteral("check"), folder});

        QCOMPARE(clean.out, QByteArray("0 errors, 0 warnings\n"));
        // A project-wide finding is placed at the folder path instead of a document; being a
        // warning, it leaves the exit code at 0.
        QCOMPARE(QString::fromUtf8(run.out),
                 folder
                     + QStringLiteral(": warning: bin/bank.bin differs from what the documents compose now: "
                                      "bank.bin holds 16 bytes, the documents compose 307; \"Update Device\" "
                                      "writes it anew\n0 errors, 1 warning\n"));
        QCOMPARE(run.exitCode, 0);
    }

    void Check_FolderCannotBeRead_SaysSoInsteadOfMissing()
    {
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, ProjectDocuments{});
        const FolderLock lock(folder);
        // When the lock doesn't take hold the process can read the folder anyway, so the error
        // cannot be produced and the test is skipped.
        if (!lock.Locked())
            QSKIP("This process reads folders whatever their rights (root): nothing to see");

        const auto run = RunCli({QStringLiteral("check"), folder});

        // A folder that cannot be read gives one error naming the folder, not one missing-document
        // finding per document.
        QCOMPARE(QString::fromUtf8(run.out),
                 folder
                     + QStringLiteral(": error: cannot read the project folder: permission denied\n"
                                      "1 error, 0 warnings\n"));
        QCOMPARE(run.exitCode, 1);
    }
};

// Runs with a QCoreApplication: the tests only start processes and need no GUI.
QTEST_GUILESS_MAIN(CheckCliTest)
#include "test_check_cli.moc"
