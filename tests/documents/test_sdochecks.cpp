/*
 * Tests the SDO grid checks: which faults CheckSdoGrid finds, in what order, and which rows it
 * keeps, plus the lookup of column titles with SdoColumnOfTitle. Rows are built with Row, and
 * findings are compared as one "place/column/message" string each through Brief.
 */
#include "documents/sdochecks.h"

#include <QTest>

using namespace trellim;

namespace {

// Only the index and the access cells vary. The address, word and quantity cells are fixed valid
// values, and the mnemonic is empty, so any finding comes from the index or access cell. The
// default access is the first entry of AccessCodeTexts.
SdoGridRow Row(const QString& index, const QString& access = AccessCodeTexts[0])
{
    return {index, "10.0.0.1", "0", "1", access, ""};
}

// "place/column title/message" per finding, for compact comparisons.
QStringList Brief(const Findings& findings)
{
    QStringList brief;
    for (const Finding& finding : findings)
        brief.append(PlaceWords(finding.Place) + u'/' + finding.Place.Field + u'/' + finding.Message);
    return brief;
}

} // namespace

class SdoChecksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first finding is the one "OK" shows; the list goes on with every
    // other fault, in the order they are looked for.
    void CheckSdoGrid_ListsEveryFaultInCheckOrder()
    {
        QList<SdoGridRow> grid{Row("$2000"), Row("$2000"),       {"$1", "1.2.3", "x", "300", "", "m"},
                               Row("$2000"), Row("$3000"),       Row("12288"),
                               Row(""),      Row("$5000", "bad")};

        const SdoCheckResult result = CheckSdoGrid(grid);

        const QString access = "Error!! Read/Write must be \"RO - Holding Register (Fun 3)\" or "
                               "\"RW - Holding Register (Fun 3,6)\" or \"RO - Input Register (Fun 4)\"";
        QCOMPARE(Brief(result.Failures),
                 (QStringList{
                     "var.xml row 8/Read/Write/" + access + " (Line 8). ",
                     "var.xml row 3/CANOpen Index/Error!! CANOpen Index must be between 0x2000 and 0x5FFF. ",
                     "var.xml row 3/Address Device TCP/Error!! Address Device TCP [1.2.3] must be a valid TCP IP "
                     "Address (Ex. 192.168.1.125). ",
                     "var.xml row 3/Address Word/Error!! Address Word must be between 0 and 65535. ",
                     "var.xml row 3/Quantity/Error!! Quantity must be between 0 and 255. ",
                     "var.xml row 3/Read/Write/" + access + ". ",
                     "var.xml row 2/CANOpen Index/Error!! CANOpen Index $2000 is used in row 1 already. ",
                     "var.xml row 6/CANOpen Index/Error!! CANOpen Index $3000 is used in row 5 already. ",
                     "var.xml row 7/CANOpen Index/Row 7 has no CANopen Index, so row 8 would not be saved. Fill row 7 "
                     "or delete it.",
                 }));
        // Rows 1 to 6 are kept, faulty row 3 included. Row 8, past the empty row 7, is not.
        QCOMPARE(result.SdoRows.size(), 6); // the table ends at row 7
        // Row 6's decimal text 12288 is read as 0x3000.
        QCOMPARE(result.SdoRows[5].Index, 0x3000);
    }

    void CheckSdoGrid_CleanTable_CollectsEveryRow()
    {
        QList<SdoGridRow> grid;
        // Indices are decimal texts starting at 0x2000, one per grid row with no blank between
        // them, so the table never ends early.
        for (int row = 0; row < SdoGridRowCount; ++row)
            grid.append(Row(QString::number(0x2000 + row)));

        const SdoCheckResult result = CheckSdoGrid(grid);

        QCOMPARE(result.Failures, Findings());
        QCOMPARE(result.SdoRows.size(), SdoGridRowCount);
        QCOMPARE(result.SdoRows.last().Index, 0x2000 + SdoGridRowCount - 1);
    }

    void ColumnOfTitle_FindsEachColumn()
    {
        // Titles map to columns 0 to 5, and a title outside SdoColumnTitles gives -1.
        for (int column = 0; column < 6; ++column)
            QCOMPARE(SdoColumnOfTitle(SdoColumnTitles[static_cast<std::size_t>(column)]), column);
        QCOMPARE(SdoColumnOfTitle("N°"), -1);
    }
};

QTEST_GUILESS_MAIN(SdoChecksTest)
#include "test_sdochecks.moc"
