// CheckProject on documents whose reading stops early: the faults of what was
// read before the stop are reported with it, and a pargen.xml the reader takes
// as all defaults is said to be one.

#include "check/projectcheck.h"
#include "common/folderlock.h"
#include "common/testfiles.h"
#include "image/imagecomposer.h"
#include "workspace/projectpaths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace trellim;
using namespace trellim::fixtures;

namespace {

// Takes the raw bytes of pargen.xml and pdo.xml, and always writes var.xml as three standard rows.
// The bin subfolder is made up front; Bank_ComparedWithTheComposition writes bin/bank.bin into it.
QString WriteProject(const QTemporaryDir& dir, const QByteArray& pargen, const QByteArray& pdo)
{
    const QString folder = dir.filePath(QStringLiteral("project"));
    QDir().mkpath(folder + QStringLiteral("/bin"));
    WriteFile(folder + QStringLiteral("/pargen.xml"), pargen);
    WriteFile(folder + QStringLiteral("/var.xml"), VarXml(StandardRows(3)));
    WriteFile(folder + QStringLiteral("/pdo.xml"), pdo);
    return folder;
}

// The findings of one document, without the steps' forecasts.
QStringList DocumentLines(const Findings& findings, const QString& document)
{
    // Keeps one document's findings in the order CheckProject gives them. It drops every finding
    // for which StepStoppedBy returns a step.
    QStringList lines;
    for (const Finding& finding : findings) {
        if (finding.Place.Document == document && !StepStoppedBy(finding))
            lines << FindingLine(finding);
    }
    return lines;
}

// Faults in transmit PDO 1 word 1, transmit PDO 2 word 2 and receive PDO 3
// word 1, with the given elements changed or left out.
QByteArray FaultyPdoXml(const Overrides& changes)
{
    // Seeds four range faults. 70000, $10000 and 65536 all lie above $FFFF, since $10000 is 65536.
    // The other fault is a first address byte of 300. Each is expected in one of the constants
    // below, in this document order.
    Overrides overrides{{"TP1_W1_Add_Data", "70000"},  {"TP2_W2_Add_Dev_IP_B1", "300"}, {"TP2_W2_Add_Dev_IP_B2", "1"},
                        {"TP2_W2_Add_Dev_IP_B3", "1"}, {"TP2_W2_Add_Dev_IP_B4", "1"},   {"TP2_W2_Add_Data", "$10000"},
                        {"RP3_W1_Add_Data", "65536"}};
    // A change to one of the seeded keys takes the seeded entry's place. This is how the rows
    // below leave out an element that holds a fault.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        overrides.insert(it.key(), it.value());
    return PdoXml(overrides);
}

// The exact lines that FindingLine gives for the four seeded faults, shared by the cases below.
const QString kTp1Data =
    QStringLiteral("pdo.xml:TP1_W1: error: Error in Transmit PDO1!! Address Data must be between 0 and $FFFF.");
const QString kTp2Address = QStringLiteral("pdo.xml:TP2_W2: error: Error in Transmit PDO2!! Address Device TCP "
                                           "[300.1.1.1] must be a valid TCP IP Address (Ex. 192.168.1.125).");
const QString kTp2Data =
    QStringLiteral("pdo.xml:TP2_W2: error: Error in Transmit PDO2!! Address Data must be between 0 and $FFFF.");
const QString kRp3Data =
    QStringLiteral("pdo.xml:RP3_W1: error: Error in Recive PDO3!! Address Data must be between 0 and $FFFF.");

} // namespace

class ProjectCheckTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each case leaves out one element. The expected lines are the faults of everything read
    // before that element, then the missing element itself as the last line. Reading follows
    // document order: transmit PDOs, then receive PDOs, and within a word the address bytes, the
    // register address, then the mnemonic.
    void PdoStop_FaultsReadBeforeThenTheStop_data()
    {
        QTest::addColumn<QByteArray>("pdo");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("no stop: every fault")
            << FaultyPdoXml({}) << QStringList{kTp1Data, kTp2Address, kTp2Data, kRp3Data};
        // B3 is missing, so the address of TP2_W2 is never complete. Neither its address fault nor
        // its data fault is reported.
        QTest::newRow("inside the address: the half-read address is the stop")
            << FaultyPdoXml({{"TP2_W2_Add_Dev_IP_B3", std::nullopt}})
            << QStringList{kTp1Data, QStringLiteral("pdo.xml:TP2_W2: error: The element TP2_W2_Add_Dev_IP_B3 is "
                                                    "missing in Trasmite_PDO2.")};
        // The address bytes come before Add_Data, so their fault is reported. The data fault is
        // not, since its element is the one missing.
        QTest::newRow("at the register address: the address before it counts")
            << FaultyPdoXml({{"TP2_W2_Add_Data", std::nullopt}})
            << QStringList{kTp1Data, kTp2Address,
                           QStringLiteral("pdo.xml:TP2_W2: error: The element TP2_W2_Add_Data is missing in "
                                          "Trasmite_PDO2.")};
        // The mnemonic follows both address and data, so every TP2_W2 fault is reported before the
        // stop.
        QTest::newRow("at the mnemonic: the whole word counts")
            << FaultyPdoXml({{"TP2_W2_Add_Mnemonic", std::nullopt}})
            << QStringList{kTp1Data, kTp2Address, kTp2Data,
                           QStringLiteral("pdo.xml:TP2_W2: error: The element TP2_W2_Add_Mnemonic is missing in "
                                          "Trasmite_PDO2.")};
        // The stop is in transmit PDO 2, after word 2, so RP3's fault is never reached.
        QTest::newRow("a word after the faults")
            << FaultyPdoXml({{"TP2_W4_Add_Data", std::nullopt}})
            << QStringList{kTp1Data, kTp2Address, kTp2Data,
                           QStringLiteral("pdo.xml:TP2_W4: error: The element TP2_W4_Add_Data is missing in "
                                          "Trasmite_PDO2.")};
        // With transmit PDO 2 gone, only transmit PDO 1's fault comes before the stop.
        QTest::newRow("a missing PDO: the PDOs before it")
            << FaultyPdoXml({{"Trasmite_PDO2", std::nullopt}})
            << QStringList{kTp1Data, QStringLiteral("pdo.xml:TP2: error: The element Trasmite_PDO2 is missing in "
                                                    "PDO_Setting.")};
        // Receive PDO 1 follows the transmit PDOs, so all three transmit faults are kept, and
        // RP3's is not.
        QTest::newRow("receive PDO 1: every transmit fault")
            << FaultyPdoXml({{"Recive_PDO1", std::nullopt}})
            << QStringList{kTp1Data, kTp2Address, kTp2Data,
                           QStringLiteral("pdo.xml:RP1: error: The element Recive_PDO1 is missing in PDO_Setting.")};
        // ComboBox is read before any word of transmit PDO 1, so even TP1_W1's fault is not
        // reported.
        QTest::newRow("ComboBox of the first PDO: nothing read")
            << FaultyPdoXml({{"ComboBox", std::nullopt}})
            << QStringList{QStringLiteral("pdo.xml:TP1: error: The element ComboBox is missing in Trasmite_PDO1.")};
        QTest::newRow("no PDO_Setting: nothing read")
            << FaultyPdoXml({{"PDO_Setting", std::nullopt}})
            << QStringList{QStringLiteral("pdo.xml: error: The element PDO_Setting is missing.")};
        // Cutting the bytes leaves a document that is not well-formed. The only line is the
        // parser's, with no PDO fault.
        QTest::newRow("not well-formed: nothing read")
            << FaultyPdoXml({}).left(400)
            << QStringList{QStringLiteral("pdo.xml: error: Premature end of document. Line: 1 "
                                          "<PDO_Setting><Trasmite_PDO1><ComboBox>0<")};
    }

    // pargen.xml is the default one and var.xml holds three standard rows, so only pdo.xml varies.
    // Only its lines are compared.
    void PdoStop_FaultsReadBeforeThenTheStop()
    {
        QFETCH(QByteArray, pdo);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, PargenXml(), pdo);

        const QStringList lines = DocumentLines(CheckProject(folder), QStringLiteral("pdo.xml"));

        QCOMPARE(lines, expected);
    }

    // replace matches both the opening and the closing tag, since each ends in
    // "General_Parameter>". With the root renamed, the reader takes every field as default, so the
    // out-of-range Port is not reported; only the root is.
    void PargenRoot_OtherName_ReportedAsRead_data()
    {
        QTest::addColumn<QByteArray>("pargen");
        QTest::addColumn<QStringList>("expected");

        QByteArray lowerCase = PargenXml({{"Port", "70000"}});
        lowerCase.replace("General_Parameter>", "general_parameter>");
        QTest::newRow("lower-case root") << lowerCase
                                         << QStringList{QStringLiteral(
                                                "pargen.xml: error: The top-level element is general_parameter, not "
                                                "General_Parameter: every field takes its default (the General "
                                                "Parameter dialog shows the defaults and its OK saves them)")};
        // The same Port value under the right root, to show that the range check does run when the
        // root is read.
        QTest::newRow("General_Parameter")
            << PargenXml({{"Port", "70000"}})
            << QStringList{QStringLiteral("pargen.xml: error: Port Error!! The value have to be between 0 "
                                          "and 65535 seconds.")};
    }

    void PargenRoot_OtherName_ReportedAsRead()
    {
        QFETCH(QByteArray, pargen);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, pargen, PdoXml());

        const Findings findings = CheckProject(folder);

        QCOMPARE(DocumentLines(findings, QStringLiteral("pargen.xml")), expected);
    }

    // pargen.xml's root is renamed and var.xml's single row gets Index $1FFF. Only the findings
    // that StepStoppedBy maps to a step are collected, in finding order.
    void StepStoppedBy_TheStepsForecasts()
    {
        QTemporaryDir dir;
        QByteArray pargen = PargenXml();
        pargen.replace("General_Parameter>", "Other>");
        const QString folder = WriteProject(dir, pargen, PdoXml());
        // Overwrites the var.xml that WriteProject wrote.
        WriteFile(folder + QStringLiteral("/var.xml"), VarXml({WithAttribute(StandardRow(0), "Index", "$1FFF")}));

        QList<ProjectStep> steps;
        for (const Finding& finding : CheckProject(folder)) {
            if (const auto step = StepStoppedBy(finding))
                steps << *step;
        }

        QCOMPARE(steps, (QList<ProjectStep>{ProjectStep::UpdateDevice, ProjectStep::CreateEdsFile}));
    }

    // -1 leaves the composed bytes as they are. Otherwise one byte is changed.
    void Bank_ComparedWithTheComposition_data()
    {
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("changedByte"); // -1: the composition itself
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("not written") << false << -1 << QStringList();
        QTest::newRow("what the documents compose") << true << -1 << QStringList();
        // 16 + 3 * 10 + 128 + 96 + 2 = 16 + 30 + 128 + 96 + 2 = 272, the byte the message names.
        QTest::newRow("a byte of the general block")
            << true << 16 + 3 * 10 + 128 + 96 + 2
            << QStringList{QStringLiteral("warning: bin/bank.bin differs from what the documents compose now: from "
                                          "byte 272, in the general block; \"Update Device\" writes it anew")};
    }

    void Bank_ComparedWithTheComposition()
    {
        QFETCH(bool, written);
        QFETCH(int, changedByte);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, PargenXml(), PdoXml());
        // Composes from the same three documents that CheckProject reads, so an untouched image
        // matches and gives no finding. Not writing the file gives no finding either.
        if (written) {
            const ProjectPaths paths(folder);
            ImageComposer composer;
            composer.ComposeImage(paths.Variables, paths.Pdo, paths.GeneralParameters);
            QByteArray bytes = composer.Image();
            // XOR with 0x55 always changes a byte, since x ^ 0x55 never equals x.
            if (changedByte >= 0)
                bytes[changedByte] = static_cast<char>(bytes[changedByte] ^ 0x55);
            WriteFile(paths.Bank, bytes);
        }

        const Findings findings = CheckProject(folder);

        QStringList lines;
        for (const Finding& finding : findings) {
            // The bank finding has no place. mid(2) drops the two characters FindingLine puts
            // before the severity in that case, so each line starts at "warning:".
            QVERIFY(finding.Place == FindingPlace());
            lines << FindingLine(finding).mid(2);
        }
        QCOMPARE(lines, expected);
    }

    // decoding.xml is checked when the project has one, its faults at the
    // rows and words they concern; the gateway's documents are only read.
    void ValueFormats_CheckedWhenPresent_data()
    {
        QTest::addColumn<QByteArray>("decoding"); // empty: no decoding.xml
        QTest::addColumn<QStringList>("expected");

        // Wraps the given entries in a Decoding root under an XML declaration.
        const auto entries = [](const char* inner) {
            return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Decoding>\n") + inner + "</Decoding>\n";
        };
        QTest::newRow("no decoding.xml") << QByteArray() << QStringList();
        QTest::newRow("usable entries") << entries(R"(<Sdo Index="$2001" Type="int16" Scale="0.1" Unit="°C"/>)")
                                        << QStringList();
        // The entry's index is that of the third standard row, so the finding is placed at
        // var.xml:3, not in decoding.xml.
        QTest::newRow("unknown type, at the row")
            << entries(R"(<Sdo Index="$2002" Type="float" Unit="V"/>)")
            << QStringList{QStringLiteral("values.unknown-type Type var.xml:3: error: Type 'float' is not known; use "
                                          "uint16, int16, uint32, int32, float32, hex or bits.")};
        // Index $2000 is row 1, whose quantity is one register. A 32-bit type there is a warning,
        // not an error.
        QTest::newRow("32-bit type on one register, a warning")
            << entries(R"(<Sdo Index="$2000" Type="float32"/>)")
            << QStringList{QStringLiteral("values.wide-type-one-register Type var.xml:1: warning: Type float32 takes "
                                          "two registers, but this has one; its value is shown raw.")};
        QTest::newRow("an entry whose row is gone")
            << entries(R"(<Sdo Index="$3000" Type="int16"/>)")
            << QStringList{
                   QStringLiteral("values.row-gone Index decoding.xml: warning: No SDO row has index $3000; its "
                                  "entry is dropped at the next save.")};
        // Word 2 of transmit PDO 1 is unmapped in the default pdo.xml. The finding has an empty
        // Field, hence the two spaces after the rule code.
        QTest::newRow("a PDO word that is not mapped")
            << entries(R"(<PdoWord Pdo="TP1" Word="2" Type="int16"/>)")
            << QStringList{QStringLiteral("values.row-gone  decoding.xml:TP1_W2: warning: Transmit PDO 1 word 2 is not "
                                          "mapped; its entry is dropped at the next save.")};
        // Only the xml.parse finding is expected. The test cuts its message after "error: ".
        QTest::newRow("damaged: named, nothing else")
            << QByteArray("<Decoding><Sdo Index=") << QStringList{QStringLiteral("xml.parse  decoding.xml: error: ")};
    }

    void ValueFormats_CheckedWhenPresent()
    {
        QFETCH(QByteArray, decoding);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, PargenXml(), PdoXml());
        // An empty value writes no decoding.xml at all.
        if (!decoding.isEmpty())
            WriteFile(folder + QStringLiteral("/decoding.xml"), decoding);
        const ProjectPaths paths(folder);
        // Read before the check, so the comparisons at the end show CheckProject left var.xml and
        // pdo.xml as they were.
        const QByteArray variables = ReadFile(paths.Variables);
        const QByteArray pdo = ReadFile(paths.Pdo);

        const Findings findings = CheckProject(folder);

        QStringList lines;
        for (const Finding& finding : findings) {
            if (FindingRuleCode(finding.Rule).startsWith(QStringLiteral("values."))
                || finding.Place.Document == QStringLiteral("decoding.xml")) {
                // Joins rule code, field and the finding's line, so an empty field shows as a
                // double space.
                const QString line =
                    FindingRuleCode(finding.Rule) + u' ' + finding.Place.Field + u' ' + FindingLine(finding);
                // A parser's message is its own; the place and the rule are what matter here.
                lines << (finding.Rule == FindingRule::XmlParse ? line.left(line.indexOf(QStringLiteral("error: ")) + 7)
                                                                : line);
            }
        }
        QCOMPARE(lines, expected);
        QCOMPARE(ReadFile(paths.Variables), variables);
        QCOMPARE(ReadFile(paths.Pdo), pdo);
    }

    void FolderCannotBeRead_OneErrorSaysSo()
    {
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, PargenXml(), PdoXml());
        // The lock is held until the end of the test. Without it the folder stays readable and
        // there is nothing to check.
        const FolderLock lock(folder);
        if (!lock.Locked())
            QSKIP("This process reads folders whatever their rights (root): nothing to see");

        const Findings findings = CheckProject(folder);

        // The whole list is compared, so that one error must be the only finding.
        QCOMPARE(findings, (Findings{Finding(Severity::Error, FindingRule::ProjectFolder, FindingPlace(),
                                             QStringLiteral("cannot read the project folder: permission denied"))}));
    }
};

QTEST_GUILESS_MAIN(ProjectCheckTest)
#include "test_projectcheck.moc"
