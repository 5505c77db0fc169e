/*
 * Tests two SDO grid rules: the finding for rows left past the table's end, and the warning for
 * register ranges that run past 65535. Each rule is checked on its own and also through
 * CheckSdoGrid, and the register warning also through CheckProject on a var.xml written to a
 * temporary folder. Data-driven tests pass whole grids as QList<SdoGridRow> columns.
 */
#include "check/projectcheck.h"
#include "documents/sdochecks.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lets QList<SdoGridRow> serve as a QTest data column in the first test.
Q_DECLARE_METATYPE(trellim::SdoGridRow)

using namespace trellim;

namespace {

// A row with a valid address and access, whose index, word and quantity vary.
SdoGridRow Row(const QString& index, const QString& word = "0", const QString& quantity = "1")
{
    return {index, "10.0.0.1", word, quantity, AccessCodeTexts[0], ""};
}

// A row with no index whose only content is a mnemonic. It counts as content, unlike a blank row.
SdoGridRow MnemonicOnly(const QString& mnemonic)
{
    return {"", "", "", "", "", mnemonic};
}

} // namespace

class SdoGridRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void RowsAfterTableEnd_NamesTheEmptyRowAndTheRowsLost_data()
    {
        QTest::addColumn<QList<SdoGridRow>>("grid");
        QTest::addColumn<QString>("message"); // empty: no finding
        QTest::addColumn<int>("row");

        // A default row, every cell empty.
        const SdoGridRow blank;
        QTest::newRow("no gap") << QList<SdoGridRow>{Row("$2000"), Row("$2001")} << QString() << 0;
        QTest::newRow("blank rows after the end") << QList<SdoGridRow>{Row("$2000"), blank, blank} << QString() << 0;
        // Cells holding only spaces count as empty, so nothing follows the end.
        QTest::newRow("blanks only after the end")
            << QList<SdoGridRow>{Row("$2000"), {"", " ", "", "", "", "  "}} << QString() << 0;
        // Row 5 is empty and rows 6 to 9 have content, the MnemonicOnly row 9 included, so the
        // message gives the range "rows 6 to 9".
        QTest::newRow("four rows after row 5")
            << QList<SdoGridRow>{Row("$2000"), Row("$2001"), Row("$2002"), Row("$2003"),     blank,
                                 Row("$2005"), Row("$2006"), Row("$2007"), MnemonicOnly("m")}
            << "Row 5 has no CANopen Index, so rows 6 to 9 would not be saved. Fill row 5 or delete it." << 5;
        // Only row 4 has content after empty row 2. Blank rows 3 and 5 are not counted, so the
        // message says "row 4".
        QTest::newRow("one row, blanks between")
            << QList<SdoGridRow>{Row("$2000"), blank, blank, Row("$2003"), blank}
            << "Row 2 has no CANopen Index, so row 4 would not be saved. Fill row 2 or delete it." << 2;
        QTest::newRow("first row empty")
            << QList<SdoGridRow>{blank, Row("$2001")}
            << "Row 1 has no CANopen Index, so row 2 would not be saved. Fill row 1 or delete it." << 1;
        // Clearing the last row's index lets it go, as it always has.
        QTest::newRow("the end row's own cells")
            << QList<SdoGridRow>{Row("$2000"), MnemonicOnly("dropped")} << QString() << 0;
        // Here the finding names row 2 even though it holds a mnemonic, because row 4 below has
        // content. Blank row 3 is not counted.
        QTest::newRow("the end row and rows below")
            << QList<SdoGridRow>{Row("$2000"), MnemonicOnly("dropped"), blank, Row("$2003")}
            << "Row 2 has no CANopen Index, so row 4 would not be saved. Fill row 2 or delete it." << 2;
    }

    void RowsAfterTableEnd_NamesTheEmptyRowAndTheRowsLost()
    {
        QFETCH(QList<SdoGridRow>, grid);
        QFETCH(QString, message);
        QFETCH(int, row);

        const auto finding = CheckSdoRowsAfterTableEnd(grid);
        // CheckSdoGrid must carry the same finding, as the last one.
        const SdoCheckResult checked = CheckSdoGrid(grid);

        QCOMPARE(finding.has_value(), !message.isEmpty());
        if (!finding)
            return;
        QCOMPARE(finding->Level, Severity::Error);
        QCOMPARE(finding->Message, message);
        // Rows are 1-based, and the place is the first empty row's index column in var.xml.
        QCOMPARE(finding->Place, FindingPlace::In("var.xml").AtRow(row).AtColumn("CANOpen Index"));
        // "OK" refuses with it: the grid check lists it last, after the rows' own faults.
        QCOMPARE(checked.Failures.last(), *finding);
    }

    void RegisterRanges_WarnPastRegister65535_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("problem");

        // The last register is word + quantity - 1, so 65532 + 4 - 1 is 65535 and still fits.
        QTest::newRow("last register exactly") << "65532"
                                               << "4" << QString();
        // Quantity 0 covers no register, so there is no warning even at 65535.
        QTest::newRow("quantity 0 at the top") << "65535"
                                               << "0" << QString();
        // 65535 + 2 - 1 is 65536, which the message gives as "up to 65536".
        QTest::newRow("one past") << "65535"
                                  << "2"
                                  << "Quantity 2 from Address Word 65535 goes past register 65535 (up to 65536): the "
                                     "device has no such registers, so the gateway cannot serve them.";
        // $FFFF is read as 65535, and 65535 + 4 - 1 gives 65538.
        QTest::newRow("hex texts") << "$FFFF"
                                   << "4"
                                   << "Quantity 4 from Address Word 65535 goes past register 65535 (up to 65538): the "
                                      "device has no such registers, so the gateway cannot serve them.";
        // A word above 65535 gets no range warning here.
        QTest::newRow("word out of range is its own error") << "70000"
                                                            << "4" << QString();
        QTest::newRow("quantity not a number") << "65535"
                                               << "x" << QString();
    }

    void RegisterRanges_WarnPastRegister65535()
    {
        QFETCH(QString, word);
        QFETCH(QString, quantity);
        QFETCH(QString, problem);
        // The row under test is second, so the expected warning sits at row 2.
        const QList<SdoGridRow> grid{Row("$2000"), Row("$2001", word, quantity)};

        const Findings warnings = CheckSdoRegisterRanges(grid);

        // The per-row check must give the same message as the grid-wide one, or none at all.
        QCOMPARE(SdoRegisterRangeProblem(grid[1]).value_or(QString()), problem);
        if (problem.isEmpty()) {
            QVERIFY(warnings.isEmpty());
            return;
        }
        QCOMPARE(warnings, (Findings{Finding(Severity::Warning, FindingRule::SdoRegisterRange,
                                             FindingPlace::In("var.xml").AtRow(2).AtColumn("Address Word"), problem)}));
        // A warning only: "OK" still saves the row.
        QVERIFY(CheckSdoGrid(grid).Failures.isEmpty());
    }

    void RegisterRanges_StopAtTheTableEnd()
    {
        // Rows 1 and 3 both run past 65535, but row 3 lies after empty row 2 and is not checked.
        const QList<SdoGridRow> grid{Row("$2000", "65535", "2"), Row(""), Row("$2002", "65535", "2")};

        const Findings warnings = CheckSdoRegisterRanges(grid);

        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first().Place.Row, 1);
    }

    // trellim-cli check reports the same warning on the document's row.
    void CheckProject_WarnsOfRegistersPast65535()
    {
        QTemporaryDir folder;
        QFile var(folder.filePath("var.xml"));
        QVERIFY(var.open(QIODevice::WriteOnly));
        var.write("<C_TO_Customer_Protocol><row Index=\"8192\" IP_Add_B1=\"10\" IP_Add_B2=\"0\" IP_Add_B3=\"0\" "
                  "IP_Add_B4=\"1\" Address_Word=\"65535\" Quantity=\"4\" Read_Write=\"0\" Mnemonic=\"m\"/>"
                  "</C_TO_Customer_Protocol>");
        var.close();

        const Findings findings = CheckProject(folder.path());

        // Searched by place, since CheckProject may report other findings too.
        const auto warning = std::find_if(findings.cbegin(), findings.cend(), [](const Finding& finding) {
            return finding.Place == FindingPlace::In("var.xml").AtRow(1).AtColumn("Address Word");
        });
        QVERIFY(warning != findings.cend());
        QCOMPARE(warning->Level, Severity::Warning);
        QVERIFY(warning->Message.startsWith("Quantity 4 from Address Word 65535 goes past register 65535"));
    }
};

QTEST_GUILESS_MAIN(SdoGridRulesTest)
#include "test_sdogridrules.moc"
