// trellim-cli check as a process: one fault per fixture project gives exactly
// its lines, --json carries the same findings, a clean project passes.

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

QList<Row> RowsWith(int row, const QString& attribute, const std::optional<QString>& text, int count = 3)
{
    QList<Row> rows = StandardRows(count);
    rows[row - 1] = WithAttribute(rows[row - 1], attribute, text);
    return rows;
}

} // namespace

Q_DECLARE_METATYPE(trellim::fixtures::ProjectDocuments)

class CheckCliTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Check_CleanProject_NoFindingsExitZero()
    {
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, ProjectDocuments{});

        const auto run = RunCli({QStringLiteral("check"), folder});

        QCOMPARE(run.out, QByteArray("0 errors, 0 warnings\n"));
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
    }

    void Check_Json_SameFindingsAsObjects()
    {
        ProjectDocuments project;
        project.pargen = PargenXml({{"Port", "70000"}});
        QList<Row> rows = RowsWith(2, "Quantity", "255");
        rows[2] = WithAttribute(rows[2], "IP_Add_B1", "x");
        project.var = VarXml(rows);
        project.pdo = PdoXml({{"RP3_W2_Add_Dev_IP_B1", "10"}, {"RP3_W2_Add_Dev_IP_B2", "0"},
                              {"RP3_W2_Add_Dev_IP_B3", "0"}, {"RP3_W2_Add_Dev_IP_B4", "1"}, {"RP3_W2_Add_Data", "70000"}});
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, project);

        const auto run = RunCli({QStringLiteral("check"), folder, QStringLiteral("--json")});

        QCOMPARE(run.exitCode, 1);
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(run.out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const auto object = [](std::initializer_list<std::pair<const char*, QJsonValue>> fields) {
            QJsonObject result;
            for (const auto& [key, value] : fields)
                result.insert(QLatin1String(key), value);
            return result;
        };
        const QJsonArray expected{
            object({{"file", "pargen.xml"}, {"element", "Port"}, {"severity", "error"},
                    {"message", "Port Error!! The value have to be between 0 and 65535 seconds."}}),
            object({{"file", "var.xml"}, {"row", 3}, {"column", "Address Device TCP"}, {"severity", "error"},
                    {"message", "Error!! Address Device TCP [x.168.1.2] must be a valid TCP IP Address (Ex. 192.168.1.125)."}}),
            object({{"file", "pdo.xml"}, {"pdo", "RPDO3"}, {"word", 2}, {"column", "Add Data"}, {"severity", "error"},
                    {"message", "Error in Recive PDO3!! Address Data must be between 0 and $FFFF."}}),
            object({{"file", "var.xml"}, {"row", 3}, {"attribute", "IP_Add_B1"}, {"severity", "error"},
                    {"message", "\"Update Device\" would stop: attribute IP_Add_B1 holds 'x', which is not a valid "
                                "integer value; the image stops at byte 38"}}),
            object({{"file", "var.xml"}, {"row", 2}, {"column", "Quantity"}, {"severity", "warning"},
                    {"message", "Quantity 255 puts word 255 at sub-index FFh, which CANopen reserves; at most 254 words "
                                "describe cleanly"}}),
        };
        QCOMPARE(json.array(), expected);
    }

    void Check_OneFault_ExactLines_data()
    {
        QTest::addColumn<ProjectDocuments>("project");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("exitCode");

        const QByteArray stopsPdo = "pdo.xml: error: \"Update Device\" would stop: ";
        const auto add = [](const char* name, const ProjectDocuments& project, const QByteArray& lines, int exitCode) {
            QTest::newRow(name) << project << lines << exitCode;
        };
        ProjectDocuments p;

        p = {};
        p.pargen = std::nullopt;
        add("pargen.xml missing", p,
            "pargen.xml: error: The document is missing: \"Update Device\" cannot compose the image\n"
            "pargen.xml: error: \"Update Device\" would stop: Cannot open file \"PROJECT/pargen.xml\": "
            "it does not exist; the image stops at byte 270\n"
            "2 errors, 0 warnings\n", 1);
        p = {};
        p.pargen = PargenXml().left(60);
        add("pargen.xml not well-formed", p,
            "pargen.xml: error: Premature end of document. Line: 1 <General_Parameter><CAN_Dev_ID>1</CAN_De\n"
            "pargen.xml: error: \"Update Device\" would stop: not well-formed XML: Premature end of document. "
            "at line 1 (\"<General_Parameter><CAN_Dev_ID>1</CAN_De\"); the image stops at byte 270\n"
            "2 errors, 0 warnings\n", 1);
        p = {};
        p.pargen = PargenXml({{"TCP_IP_1", "300"}, {"Port", "70000"}});
        add("pargen.xml: every failing check", p,
            "pargen.xml: error: IP 1 Error!! The value have to be between 0 and 255.\n"
            "pargen.xml: error: Port Error!! The value have to be between 0 and 65535 seconds.\n"
            "2 errors, 0 warnings\n", 1);
        p = {};
        p.var = std::nullopt;
        add("var.xml missing", p,
            "var.xml: error: The document is missing: \"Update Device\" cannot compose the image\n"
            "var.xml: error: \"Update Device\" would stop: Cannot open file \"PROJECT/var.xml\": it does not "
            "exist.; the image stops at byte 16\n"
            "2 errors, 0 warnings\n", 1);
        p = {};
        p.var = VarXml(RowsWith(2, "Mnemonic", std::nullopt));
        add("var.xml reading stops", p,
            "var.xml:2: error: The row has no attribute Mnemonic. Rows from there on are not used.\n"
            "1 error, 0 warnings\n", 1);
        p = {};
        p.var = VarXml(RowsWith(2, "IP_Add_B2", std::nullopt));
        // The half-read row is not checked cell by cell: the stop says what is wrong with it.
        add("var.xml reading stops inside a row", p,
            "var.xml:2: error: The row has no attribute IP_Add_B2. Rows from there on are not used.\n"
            "var.xml:2: error: \"Update Device\" would stop: attribute IP_Add_B2 is missing; the image stops at byte 29\n"
            "2 errors, 0 warnings\n", 1);
        p = {};
        p.var = VarXml(StandardRows(1402));
        add("var.xml rows beyond 1400", p,
            "var.xml:1401: error: The SDO table holds 1402 rows, 2 more than the 1400 the gateway takes: the image "
            "leaves them out and the SDO setting dialog drops them at its next save, while the EDS still lists them.\n"
            "1 error, 0 warnings\n", 1);
        p = {};
        p.var = VarXml(RowsWith(1, "Index", "$1FFF"));
        add("var.xml check a: index", p,
            "var.xml:1: error: Error!! CANOpen Index must be between 0x2000 and 0x5FFF.\n"
            "var.xml:1: error: \"Create EDS File\" would stop: CANopen index $1FFF is outside $2000 to $5FFF\n"
            "2 errors, 0 warnings\n", 1);
        p = {};
        p.var = VarXml(RowsWith(2, "IP_Add_B4", "256"));
        add("var.xml check b: address", p,
            "var.xml:2: error: Error!! Address Device TCP [192.168.1.256] must be a valid TCP IP Address (Ex. 192.168.1.125).\n"
            "1 error, 0 warnings\n", 1);
        p = {};
        p.var = VarXml(RowsWith(3, "Address_Word", "65536"));
        add("var.xml check c: address word", p,
            "var.xml:3: error: Error!! Address Word must be between 0 and 65535.\n"
            "1 error, 0 warnings\n", 1);
        p = {};
        p.var = VarXml(RowsWith(2, "Quantity", "256"));
        add("var.xml check d: quantity", p,
            "var.xml:2: error: Error!! Quantity must be between 0 and 255.\n"
            "1 error, 0 warnings\n", 1);
        p = {};
        p.var = VarXml(RowsWith(1, "Read_Write", "7"));
        add("var.xml check e: access", p,
            "var.xml:1: error: Error!! Read/Write must be \"RO - Holding Register (Fun 3)\" or \"RW - Holding Register "
            "(Fun 3,6)\" or \"RO - Input Register (Fun 4)\".\n"
            "1 error, 0 warnings\n", 1);
        p = {};
        p.var = VarXml(RowsWith(3, "Index", "$2000"));
        add("var.xml shared index", p,
            "var.xml:3: error: Error!! CANOpen Index $2000 is used in row 1 already.\n"
            "1 error, 0 warnings\n", 1);
        p = {};
        p.var = VarXml(RowsWith(2, "Quantity", "255"));
        add("var.xml quantity 255 warns", p,
            "var.xml:2: warning: Quantity 255 puts word 255 at sub-index FFh, which CANopen reserves; at most 254 "
            "words describe cleanly\n"
            "0 errors, 1 warning\n", 0);
        p = {};
        p.pdo = std::nullopt;
        add("pdo.xml missing", p,
            "pdo.xml: warning: The document is missing: the PDO setting dialog shows its defaults and \"Update Device\" "
            "cannot compose the image until it is saved: open PDO Setting and press OK once\n"
            + stopsPdo + "Cannot open file \"PROJECT/pdo.xml\": it does not exist (PDO Setting writes it: open PDO "
            "Setting and press OK once); the image stops at byte 46\n"
            "1 error, 1 warning\n", 1);
        p = {};
        p.pdo = PdoXml({{"TP1_W1_Add_Data", std::nullopt}});
        add("pdo.xml loading stops", p,
            "pdo.xml:TP1_W1: error: The element TP1_W1_Add_Data is missing in Trasmite_PDO1.\n"
            "pdo.xml:TP1_W1: error: \"Update Device\" would stop: element TP1_W1_Add_Data is missing; the image stops at byte 46\n"
            "2 errors, 0 warnings\n", 1);
        p = {};
        p.pdo = PdoXml({{"TP2_W3_Add_Dev_IP_B1", "300"}, {"TP2_W3_Add_Dev_IP_B2", "1"},
                        {"TP2_W3_Add_Dev_IP_B3", "1"}, {"TP2_W3_Add_Dev_IP_B4", "1"}});
        add("pdo.xml failing cell", p,
            "pdo.xml:TP2_W3: error: Error in Transmit PDO2!! Address Device TCP [300.1.1.1] must be a valid TCP IP "
            "Address (Ex. 192.168.1.125).\n"
            "1 error, 0 warnings\n", 1);
    }

    void Check_OneFault_ExactLines()
    {
        QFETCH(ProjectDocuments, project);
        QFETCH(QByteArray, expected);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, project);

        const auto run = RunCli({QStringLiteral("check"), folder});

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

        const QJsonArray findings = QJsonDocument::fromJson(run.out).array();
        QVERIFY(!findings.isEmpty());
        for (const QJsonValue& value : findings) {
            const QJsonObject finding = value.toObject();
            // A path the system names ("Cannot open file \"/x/var.xml\"") is no place.
            const QString message = finding.value("message").toString().remove(folder + u'/');
            const QString file = finding.value("file").toString();
            QVERIFY2(!QRegularExpression(QStringLiteral("(^|[^\"])%1([^\"]|$)").arg(QRegularExpression::escape(file)))
                          .match(message)
                          .hasMatch(),
                     qPrintable(message));
            if (finding.contains("row")) {
                const QRegularExpression row(QStringLiteral("\\b[Rr]ows?\\b[^.;:]*\\b%1\\b").arg(finding.value("row").toInt()));
                QVERIFY2(!row.match(message).hasMatch(), qPrintable(message));
            }
        }
    }

    // Findings about the whole project are placed at the folder.
    void Check_BankNotWhatTheDocumentsCompose_Warns()
    {
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, ProjectDocuments{});
        QVERIFY(RunCli({QStringLiteral("compose"), folder}).exitCode == 0);
        const QString bank = folder + QStringLiteral("/bin/bank.bin");
        const auto clean = RunCli({QStringLiteral("check"), folder});
        QFile file(bank);
        QVERIFY(file.open(QIODevice::ReadWrite) && file.resize(16));
        file.close();

        const auto run = RunCli({QStringLiteral("check"), folder});

        QCOMPARE(clean.out, QByteArray("0 errors, 0 warnings\n"));
        QCOMPARE(QString::fromUtf8(run.out),
                 folder + QStringLiteral(": warning: bin/bank.bin differs from what the documents compose now: "
                                         "bank.bin holds 16 bytes, the documents compose 307; \"Update Device\" "
                                         "writes it anew\n0 errors, 1 warning\n"));
        QCOMPARE(run.exitCode, 0);
    }

    void Check_FolderCannotBeRead_SaysSoInsteadOfMissing()
    {
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, ProjectDocuments{});
        const FolderLock lock(folder);
        if (!lock.Locked())
            QSKIP("This process reads folders whatever their rights (root): nothing to see");

        const auto run = RunCli({QStringLiteral("check"), folder});

        QCOMPARE(QString::fromUtf8(run.out),
                 folder + QStringLiteral(": error: cannot read the project folder: permission denied\n"
                                         "1 error, 0 warnings\n"));
        QCOMPARE(run.exitCode, 1);
    }
};

QTEST_GUILESS_MAIN(CheckCliTest)
#include "test_check_cli.moc"
