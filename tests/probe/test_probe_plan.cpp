// Which reads a project asks of the devices: SDO rows and PDO words turned
// into requests, skipped rows, rows that cannot be probed, and the connection
// values of pargen.xml.

#include "common/testfiles.h"
#include "probe/probeplan.h"
#include "probe/proberesult.h"
#include "workspace/projectpaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace trellim;
using trellim::fixtures::WriteFile;

namespace {

// Builds an SDO grid row with a fixed index. The access argument picks an entry of AccessCodeTexts
// by position, and a negative access leaves the text empty, so the row has no known access type.
SdoGridRow Row(const QString& address, const QString& word, const QString& quantity, int access = 0)
{
    SdoGridRow row;
    row.Index = QStringLiteral("$2000");
    row.Address = address;
    row.AddressWord = word;
    row.Quantity = quantity;
    row.Access = access >= 0 ? AccessCodeTexts[static_cast<std::size_t>(access)] : QString();
    return row;
}

// Builds one var.xml row element for device b1.0.0.1. Every row it makes carries a Mnemonic, so
// only the row written out by hand in the project test stops the table.
QByteArray VarRow(const char* b1, int word, int quantity, int access)
{
    return QByteArray("<row Index=\"8192\" IP_Add_B1=\"") + b1
           + "\" IP_Add_B2=\"0\" IP_Add_B3=\"0\" IP_Add_B4=\"1\" Address_Word=\"" + QByteArray::number(word)
           + "\" Quantity=\"" + QByteArray::number(quantity) + "\" Read_Write=\"" + QByteArray::number(access)
           + "\" Mnemonic=\"m\"/>";
}

} // namespace

// Lets SdoGridRow be used as a QTest data column.
Q_DECLARE_METATYPE(trellim::SdoGridRow)

class ProbePlanTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each case expects exactly one outcome: the request written as device, word, quantity and
    // function, the word skipped, or the problem as field and message. Access 0 and 1 both read
    // with function 3, and access 2 reads with function 4. A quantity of 0 is skipped before the
    // address is looked at, so even a bad address gives no problem.
    void AddSdoRow_RequestsSkipsAndProblems_data()
    {
        QTest::addColumn<SdoGridRow>("row");
        QTest::addColumn<QString>("expected"); // the request as text, "skipped", or the problem

        QTest::newRow("holding") << Row("10.0.0.5", "100", "2", 0) << "10.0.0.5 word 100 x2 function 3";
        QTest::newRow("read-write holding") << Row("10.0.0.5", "0", "1", 1) << "10.0.0.5 word 0 x1 function 3";
        QTest::newRow("input, hex octet") << Row("$0A.0.0.7", "65535", "1", 2) << "10.0.0.7 word 65535 x1 function 4";
        QTest::newRow("quantity 0") << Row("10.0.0.5", "100", "0") << "skipped";
        QTest::newRow("quantity 0 with a bad address") << Row("x.0.0.5", "100", "0") << "skipped";
        QTest::newRow("bad octet") << Row("300.0.0.5", "1", "1") << "IP Address: '300.0.0.5' is not a device address";
        QTest::newRow("no device") << Row("0.0.0.0", "1", "1") << "IP Address: no device address (0.0.0.0)";
        QTest::newRow("quantity above 255")
            << Row("10.0.0.5", "1", "256") << "Quantity: Quantity '256' is not a number from 0 to 255";
        QTest::newRow("address above 65535")
            << Row("10.0.0.5", "65536", "1")
            << "Address Word: Address Word '65536' is not a register address from 0 to 65535";
        // Two words from 65535 would need registers 65535 and 65536, one past the top.
        QTest::newRow("past the last register")
            << Row("10.0.0.5", "65535", "2") << "Quantity: 2 words from word 65535 go past register 65535";
        QTest::newRow("unknown access") << Row("10.0.0.5", "1", "1", -1) << "Read_Write: the access type is unknown";
    }

    void AddSdoRow_RequestsSkipsAndProblems()
    {
        QFETCH(SdoGridRow, row);
        QFETCH(QString, expected);
        ProbePlan plan;

        // The row number given here is what the place must carry, as var.xml row 7, whatever the
        // row turns into.
        AddSdoRow(plan, row, 7);

        QString got;
        // The outcome is looked for in this order: a request, else a counted skip, else exactly
        // one problem.
        if (!plan.Requests.isEmpty()) {
            const ProbeRequest& request = plan.Requests.first();
            QCOMPARE(PlaceWords(request.Place), QStringLiteral("var.xml row 7"));
            got = QStringLiteral("%1 word %2 x%3 function %4")
                      .arg(request.Device)
                      .arg(request.Address)
                      .arg(request.Quantity)
                      .arg(request.Function());
        } else if (plan.SkippedRows == 1) {
            got = QStringLiteral("skipped");
        } else {
            QCOMPARE(plan.Problems.size(), 1);
            QCOMPARE(PlaceWords(plan.Problems.first().Place), QStringLiteral("var.xml row 7"));
            got = plan.Problems.first().Place.Field + QStringLiteral(": ") + plan.Problems.first().Message;
        }
        QCOMPARE(got, expected);
        // Fails if a row both requests and reports a problem, or yields nothing at all.
        QCOMPARE(plan.Requests.size() + plan.Problems.size() + plan.SkippedRows, 1);
    }

    void AddPdoWords_OnlyWordsWithDeviceAndAddData()
    {
        PdoSettings settings = PdoDefaults();
        // Of the five words set, only those with both a device and Add Data become requests.
        // Transmit PDO 2 has no Add Data and transmit PDO 3 has no device. '$1F' is read as 31,
        // and PDO words read with function 3.
        settings.Pdo(PdoDirection::Transmit, 1).Words[0] = {QStringLiteral("10.0.0.5"), QStringLiteral("$1F"), {}, {}};
        settings.Pdo(PdoDirection::Transmit, 2).Words[1] = {QStringLiteral("10.0.0.5"), QString(), {}, {}};
        settings.Pdo(PdoDirection::Transmit, 3).Words[2] = {QString(), QStringLiteral("4"), {}, {}};
        // Add Data 70000 is past the last register, so this word becomes the one problem instead
        // of a request.
        settings.Pdo(PdoDirection::Receive, 4).Words[3] = {QStringLiteral("10.0.0.6"), QStringLiteral("70000"), {}, {}};
        settings.Pdo(PdoDirection::Receive, 2).Words[1] = {QStringLiteral("10.0.0.6"), QStringLiteral("8"), {}, {}};
        ProbePlan plan;

        AddPdoWords(plan, settings);

        // The transmit word is expected first and the receive word second.
        QCOMPARE(plan.Requests.size(), 2);
        QCOMPARE(PlaceText(plan.Requests[0].Place), QStringLiteral("pdo.xml:TP1_W1"));
        QCOMPARE(plan.Requests[0].Address, 31);
        QCOMPARE(plan.Requests[0].Quantity, 1);
        QCOMPARE(plan.Requests[0].Function(), 3);
        QCOMPARE(PlaceText(plan.Requests[1].Place), QStringLiteral("pdo.xml:RP2_W2"));
        QCOMPARE(plan.Requests[1].Device, QStringLiteral("10.0.0.6"));
        QCOMPARE(plan.Problems.size(), 1);
        QCOMPARE(PlaceWords(plan.Problems[0].Place), QStringLiteral("pdo.xml Receive PDO 5 word 4"));
        QCOMPARE(plan.Problems[0].Message,
                 QStringLiteral("Add Data '70000' is not a register address from 0 to 65535"));
    }

    void PlanProjectProbe_RowsRangeAndAStoppedTable()
    {
        QTemporaryDir dir;
        // var.xml holds four rows on device 10.0.0.1. Word 1 is read. Word 2 has quantity 0 and is
        // skipped. Words 3 to 4 are read with access 2. Row 4 is cut short.
        const ProjectPaths paths(dir.path());
        // Row 4 lacks its Mnemonic: reading stops there and row 4 is not probed.
        WriteFile(paths.Variables, "<C_TO_Customer_Protocol>" + VarRow("10", 1, 1, 0) + VarRow("10", 2, 0, 0)
                                       + VarRow("10", 3, 2, 2)
                                       + "<row Index=\"1\" IP_Add_B1=\"10\" IP_Add_B2=\"0\" IP_Add_B3=\"0\" "
                                         "IP_Add_B4=\"1\" Address_Word=\"4\" Quantity=\"1\" Read_Write=\"0\"/>"
                                       + "</C_TO_Customer_Protocol>");
        // The empty PDO_Setting element adds no request, only the problem of its missing transmit
        // PDO 1.
        WriteFile(paths.Pdo, "<PDO_Setting/>");

        const ProbePlan all = PlanProjectProbe(paths, std::nullopt, true);
        // Rows count from 1, so row 3 is the second request. The range 2 to 3 keeps row 2, skipped
        // for its quantity 0, and row 3, its only request.
        const ProbePlan some = PlanProjectProbe(paths, SdoRowRange{2, 3}, false);

        QCOMPARE(all.Requests.size(), 2);
        QCOMPARE(all.SkippedRows, 1);
        QCOMPARE(all.Requests[1].Place.Row, 3);
        // The var.xml stop, then pdo.xml's missing transmit PDO 1.
        QCOMPARE(all.Problems.size(), 2);
        QCOMPARE(PlaceWords(all.Problems[0].Place), QStringLiteral("var.xml row 4"));
        QCOMPARE(all.Problems[1].Place.Document, QStringLiteral("pdo.xml"));
        QCOMPARE(some.Requests.size(), 1);
        QCOMPARE(some.Requests[0].Place.Row, 3);
        QCOMPARE(some.SkippedRows, 1);
    }

    void ReadProbeConnectionValues_DefaultsValuesAndProblems()
    {
        QTemporaryDir dir;
        const ProjectPaths paths(dir.path());

        // The file does not exist yet, so the defaults come back: port 502 and 1000 ms, with no
        // problems.
        const ProbeConnectionValues none = ReadProbeConnectionValues(paths.GeneralParameters);
        // Values may be written in hex with a leading '$', as $FA gives 250, or with a leading
        // space.
        WriteFile(paths.GeneralParameters,
                  "<General_Parameter><Time_Out>$FA</Time_Out><Port> 1502</Port></General_Parameter>");
        const ProbeConnectionValues typed = ReadProbeConnectionValues(paths.GeneralParameters);
        WriteFile(paths.GeneralParameters,
                  "<General_Parameter><Time_Out>0</Time_Out><Port>0</Port></General_Parameter>");
        // Zero is out of range for both values. Each comes back empty and each has a problem, the
        // port's listed first.
        const ProbeConnectionValues bad = ReadProbeConnectionValues(paths.GeneralParameters);

        QCOMPARE(none.Port, std::optional<std::uint16_t>(502));
        QCOMPARE(none.TimeoutMs, std::optional<int>(1000));
        QVERIFY(none.Problems.isEmpty());
        QCOMPARE(typed.Port, std::optional<std::uint16_t>(1502));
        QCOMPARE(typed.TimeoutMs, std::optional<int>(250));
        QVERIFY(!bad.Port);
        QVERIFY(!bad.TimeoutMs);
        QCOMPARE(bad.Problems.size(), 2);
        QCOMPARE(bad.Problems[0].Message, QStringLiteral("Port '0' is not a TCP port from 1 to 65535"));
        QCOMPARE(bad.Problems[1].Message, QStringLiteral("TimeOut (ms) '0' is not a time above 0"));
    }

    void ModbusExceptionText_CodeAndName()
    {
        // The code is printed as two upper-case hex digits before its name. A code with no name,
        // such as 0x42, is still printed, followed by 'unknown exception'.
        QCOMPARE(ModbusExceptionText(2), QStringLiteral("02 illegal data address"));
        QCOMPARE(ModbusExceptionText(0x0B), QStringLiteral("0B gateway target device failed to respond"));
        QCOMPARE(ModbusExceptionText(0x42), QStringLiteral("42 unknown exception"));
    }
};

// A core application is enough, since nothing is shown.
QTEST_GUILESS_MAIN(ProbePlanTest)
#include "test_probe_plan.moc"
