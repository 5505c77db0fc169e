/*
 * Checks how the variable table's XML is written and read back. WriteSdoVariables and
 * SdoVariablesBytes must give exact bytes. ReadSdoVariables and SdoVariablesFromBytes turn a
 * document into grid rows of display texts, plus an optional Stop that says at which child row and
 * why reading ended. SdoTableFromBytes and ReadSdoTable keep every child node with its raw
 * numbers, and SdoGridRead derives the grid from that table. Each test feeds bytes, a temporary
 * file or a fixture, then compares the rows kept before a stop with the stop's row and message;
 * RowsReadWhole and the access texts are checked against those same results.
 */
#include "documents/error.h"
#include "documents/sdotable.h"
#include "documents/sdovariables.h"
#include "documents/xmldocument.h"

#include "common/testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace trellim;
using trellim::fixtures::Fixture;
using trellim::fixtures::ReadFile;
using trellim::fixtures::WriteFile;

namespace {

// Reads in-memory bytes with the default grid limit, unless a test passes a smaller maxRows to
// force a stop at that length, as RowsReadWhole_data does with 2.
SdoReadResult FromBytes(const QByteArray& bytes, int maxRows = SdoGridRowCount)
{
    return SdoVariablesFromBytes(bytes, maxRows);
}

QByteArray Row(const QByteArray& index)
{
    return "<row Index=\"" + index
           + "\" IP_Add_B1=\"1\" IP_Add_B2=\"2\" IP_Add_B3=\"3\" IP_Add_B4=\"4\" "
             "Address_Word=\"5\" Quantity=\"6\" Read_Write=\"1\" Mnemonic=\"m\"/>";
}

SdoGridRow Grid(const char* index, const char* address, const char* word, const char* quantity, int access,
                const QString& mnemonic)
{
    // The access cell goes through AccessCodeText, so the expectations follow that function's text
    // table rather than repeating its strings.
    return SdoGridRow{QString::fromLatin1(index),    QString::fromLatin1(address), QString::fromLatin1(word),
                      QString::fromLatin1(quantity), AccessCodeText(access),       mnemonic};
}

} // namespace

class SdoVariablesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Write_TwoVariables_ExactBytes()
    {
        // The initializer order follows the attributes in the expected bytes: Index, the four
        // address bytes, Address_Word, Quantity, Read_Write, Mnemonic.
        const QList<SdoRecord> rows = {
            {8192, 192, 168, 1, 125, 0, 2, 0, QStringLiteral("Temp")},
            {8193, 192, 168, 1, 125, 10, 1, 1, QString()},
        };
        QTemporaryDir dir;
        const QString path = dir.filePath("var.xml");

        WriteSdoVariables(path, rows);

        // No XML declaration, whitespace or indentation is written, indexes stay decimal although
        // the reader shows them in hex, and an empty mnemonic is still written as Mnemonic="".
        QCOMPARE(ReadFile(path),
                 QByteArray("<C_TO_Customer_Protocol>"
                            "<row Index=\"8192\" IP_Add_B1=\"192\" IP_Add_B2=\"168\" IP_Add_B3=\"1\" IP_Add_B4=\"125\" "
                            "Address_Word=\"0\" Quantity=\"2\" Read_Write=\"0\" Mnemonic=\"Temp\"/>"
                            "<row Index=\"8193\" IP_Add_B1=\"192\" IP_Add_B2=\"168\" IP_Add_B3=\"1\" IP_Add_B4=\"125\" "
                            "Address_Word=\"10\" Quantity=\"1\" Read_Write=\"1\" Mnemonic=\"\"/>"
                            "</C_TO_Customer_Protocol>"));
    }

    void Write_TableTooLargeToReadBack_RefusedPreviousKept()
    {
        // The dialog's save: 1400 rows of mnemonics that escaping makes five times longer.
        QList<SdoRecord> rows;
        // Each '&' is written as '&amp;', five bytes, so one mnemonic alone takes 25,000 bytes,
        // and 1400 such rows take 35,000,000 bytes, above the 33,554,432 bytes of 32 MiB.
        for (int i = 0; i < SdoGridRowCount; ++i)
            rows.append({static_cast<std::uint16_t>(8192 + i), 10, 0, 0, 1, 0, 1, 0, QString(5000, u'&')});
        QTemporaryDir dir;
        const QString path = dir.filePath("var.xml");
        WriteFile(path, "<C_TO_Customer_Protocol/>");

        try {
            WriteSdoVariables(path, rows);
            QFAIL("no error");
        } catch (const Error& error) {
            // The write throws rather than produce a file larger than the limit this tool reads
            // back.
            QVERIFY2(error.message().contains("more than the 32 MiB this tool reads back"),
                     qPrintable(error.message()));
        }

        // The refusal comes before the file is replaced, so the earlier document stays byte for
        // byte.
        QCOMPARE(ReadFile(path), QByteArray("<C_TO_Customer_Protocol/>"));
    }

    // An empty list still gives the root element, written self-closed.
    void Write_Empty_RootAlone() { QCOMPARE(SdoVariablesBytes({}), QByteArray("<C_TO_Customer_Protocol/>")); }

    void WriteRead_RoundTrip_Utf8Mnemonics()
    {
        // Covers accented and CJK text, quotes and markup characters, a surrogate pair, the
        // extreme byte and word values, and a mnemonic of only spaces, which must come back
        // untrimmed.
        const QList<SdoRecord> rows = {
            {0x2000, 0, 0, 0, 0, 0, 0, 0, QString::fromUtf8("Température °C")},
            {0x5FFF, 255, 255, 255, 255, 65535, 255, 2, QString::fromUtf8("温度 \"<&>\" 😀")},
            {0x4000, 10, 0, 0, 1, 100, 1, 1, QStringLiteral("  ")},
        };
        QTemporaryDir dir;
        const QString path = dir.filePath("var.xml");

        WriteSdoVariables(path, rows);
        const SdoReadResult read = ReadSdoVariables(path);

        QVERIFY(!read.Stop);
        // Rows come back as display texts in file order: 0x2000 becomes "$2000", the four bytes
        // join with dots, and the access code maps through AccessCodeText.
        QCOMPARE(read.Rows, (QList<SdoGridRow>{
                                Grid("$2000", "0.0.0.0", "0", "0", 0, rows[0].Mnemonic),
                                Grid("$5FFF", "255.255.255.255", "65535", "255", 2, rows[1].Mnemonic),
                                Grid("$4000", "10.0.0.1", "100", "1", 1, rows[2].Mnemonic),
                            }));
    }

    void Read_OtherRootAndOddValues()
    {
        const SdoReadResult read = ReadSdoVariables(Fixture("var_other_root.xml"));

        QVERIFY(!read.Stop);
        QCOMPARE(read.Rows, (QList<SdoGridRow>{
                                Grid("$2000", "192.168.001.5", "0", "2", 0, QStringLiteral("Temp")),
                                Grid("$4000", "10.0.0.1", "0", "300", 7, QString()),
                            }));
    }

    void Read_IndexTexts_data()
    {
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<QString>("cell");

        // 16384 is 0x4000. The cell is "$" plus uppercase hex with at least four digits: 31 pads
        // to "$001F", a "$" prefix is read as hex, five digits stay five, text that is not a
        // number or is empty gives 0, and -1 shows its 32-bit two's-complement pattern.
        QTest::newRow("decimal") << QByteArray("16384") << "$4000";
        QTest::newRow("not a number") << QByteArray("abc") << "$0000";
        QTest::newRow("small") << QByteArray("31") << "$001F";
        QTest::newRow("five digits") << QByteArray("$1ABCD") << "$1ABCD";
        QTest::newRow("negative as pattern") << QByteArray("-1") << "$FFFFFFFF";
        QTest::newRow("empty") << QByteArray() << "$0000";
    }
    void Read_IndexTexts()
    {
        QFETCH(QByteArray, index);
        QFETCH(QString, cell);

        // The root here is named t, since the reader does not check the root's name.
        const SdoReadResult read = FromBytes("<t>" + Row(index) + "</t>");

        QCOMPARE(read.Rows.size(), 1);
        QCOMPARE(read.Rows[0].Index, cell);
    }

    void Read_AccessCodes_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("cell");

        // Only codes 0 to 2 have texts, and "$1" is read as hex. An unknown code, a negative one
        // or a word leaves the access cell empty while the row is still kept.
        QTest::newRow("0") << QByteArray("0") << "RO - Holding Register (Fun 3)";
        QTest::newRow("1 hex") << QByteArray("$1") << "RW - Holding Register (Fun 3,6)";
        QTest::newRow("2") << QByteArray("2") << "RO - Input Register (Fun 4)";
        QTest::newRow("7") << QByteArray("7") << "";
        QTest::newRow("-1") << QByteArray("-1") << "";
        QTest::newRow("text") << QByteArray("RW") << "";
    }
    void Read_AccessCodes()
    {
        QFETCH(QByteArray, code);
        QFETCH(QString, cell);

        // Every other attribute is present but empty, so only Read_Write decides the access cell.
        const SdoReadResult read =
            FromBytes("<t><row Index=\"1\" IP_Add_B1=\"\" IP_Add_B2=\"\" IP_Add_B3=\"\" IP_Add_B4=\"\" "
                      "Address_Word=\"\" Quantity=\"\" Read_Write=\""
                      + code + "\" Mnemonic=\"\"/></t>");

        QCOMPARE(read.Rows.size(), 1);
        QCOMPARE(read.Rows[0].Access, cell);
        // Four empty address bytes still join with dots into "...".
        QCOMPARE(read.Rows[0].Address, QStringLiteral("..."));
    }

    void Read_MissingAttribute_StopsWithPartialRow()
    {
        // Stop rows count children from 1, so row 3 is the third child. That partial row is still
        // returned, with the cells read before the absent Mnemonic filled and the mnemonic left
        // empty.
        const SdoReadResult read = ReadSdoVariables(Fixture("var_missing_attribute.xml"));

        QVERIFY(read.Stop);
        QCOMPARE(read.Stop->Place.Row, 3);
        QVERIFY2(read.Stop->Message.contains("Mnemonic"), qPrintable(read.Stop->Message));
        QCOMPARE(read.Rows.size(), 3);
        QCOMPARE(read.Rows[1].Mnemonic, QStringLiteral("B"));
        QCOMPARE(read.Rows[2], Grid("$2002", "192.168.1.126", "2", "3", 2, QString()));
    }

    void Read_MissingAddressByte_KeepsIndexOnly()
    {
        // A stop on the third address byte leaves every cell after Index empty, so no part of the
        // address is shown.
        const SdoReadResult read = ReadSdoVariables(Fixture("var_missing_address_byte.xml"));

        QVERIFY(read.Stop);
        QCOMPARE(read.Stop->Place.Row, 1);
        QVERIFY(read.Stop->Message.contains("IP_Add_B3"));
        QCOMPARE(read.Rows, (QList<SdoGridRow>{SdoGridRow{QStringLiteral("$2000"), {}, {}, {}, {}, {}}}));
    }

    void Read_DeclarationFirst_NoRowsButReported()
    {
        // Row 0 marks a stop that concerns the whole document rather than one of its rows.
        const SdoReadResult read = ReadSdoVariables(Fixture("var_declaration_first.xml"));

        QVERIFY(read.Rows.isEmpty());
        QVERIFY(read.Stop);
        QCOMPARE(read.Stop->Place.Row, 0);
        QVERIFY(!read.Stop->Message.isEmpty());
    }

    void Read_NonElementChild_Stops()
    {
        // The comment is the second child, so reading stops at row 2 with only the first row; the
        // row after the comment is never read.
        const SdoReadResult read = FromBytes("<t>" + Row("1") + "<!-- note -->" + Row("2") + "</t>");

        QCOMPARE(read.Rows.size(), 1);
        QVERIFY(read.Stop);
        QCOMPARE(read.Stop->Place.Row, 2);
    }

    // Nothing is read from a document that does not start with the table or
    // that turns out not to be well-formed after some rows.
    void Read_RefusedDocument_NoRows_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("declaration first")
            << QByteArray("<?xml version=\"1.0\"?><t>" + Row("1") + "</t>") << "(an XML declaration comes before it)";
        QTest::newRow("comment first") << QByteArray("<!-- c --><t>" + Row("1") + "</t>")
                                       << "(a comment comes before it)";
        // The unclosed trailing <row> makes the document ill-formed, and the two rows already seen
        // are dropped as well, so a document that fails to parse yields no rows.
        QTest::newRow("broken after rows") << QByteArray("<t>" + Row("1") + Row("2") + "<row></t>") << "Line: 1";
    }

    void Read_RefusedDocument_NoRows()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const SdoReadResult read = FromBytes(bytes);

        QVERIFY(read.Rows.isEmpty());
        QVERIFY(read.Stop);
        QCOMPARE(read.Stop->Place.Row, 0);
        QVERIFY2(read.Stop->Message.contains(message), qPrintable(read.Stop->Message));
    }

    void Read_LongTable_FirstGridRowsOnly()
    {
        // Exactly SdoGridRowCount rows read without a stop. One more keeps the same count and
        // stops on the first row past the grid, numbered SdoGridRowCount + 1.
        const SdoReadResult full = FromBytes("<t>" + Row("1").repeated(SdoGridRowCount) + "</t>");
        const SdoReadResult longer = FromBytes("<t>" + Row("1").repeated(SdoGridRowCount + 1) + "</t>");

        QCOMPARE(full.Rows.size(), SdoGridRowCount);
        QVERIFY(!full.Stop);
        QCOMPARE(longer.Rows.size(), SdoGridRowCount);
        QVERIFY(longer.Stop);
        QCOMPARE(longer.Stop->Place.Row, SdoGridRowCount + 1);
    }

    void Read_FileProblems()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("var.xml");

        // A file that does not exist is no error for the grid: no rows and no stop.
        const SdoReadResult missing = ReadSdoVariables(path);
        QVERIFY(missing.Rows.isEmpty());
        QVERIFY(!missing.Stop);

        // Without its closing tag the document is ill-formed, so no rows come back, and the
        // message carries the parser's line on a line of its own.
        WriteFile(path, "<C_TO_Customer_Protocol>" + Row("1"));
        const SdoReadResult broken = ReadSdoVariables(path);
        QVERIFY(broken.Rows.isEmpty());
        QVERIFY(broken.Stop);
        QVERIFY2(broken.Stop->Message.contains("\nLine: 1\n"), qPrintable(broken.Stop->Message));
    }

    // Every node of the table is kept with each number as found, so that the
    // image and the EDS can apply their own rules to the one read.
    void Table_NodesKeepEveryValueAndWhyNot()
    {
        // A complete row, a comment, then a row whose Index is not a number and whose Address_Word
        // is empty, which lacks Quantity and Mnemonic but has Read_Write after them.
        const SdoTableRead table = SdoTableFromBytes(
            "<t>" + Row("$2001") + "<!-- note -->"
            + R"(<row Index="x" IP_Add_B1="1" IP_Add_B2="2" IP_Add_B3="3" IP_Add_B4="4" Address_Word="" Read_Write="2"/>)"
              "</t>");

        QVERIFY(table.Found);
        // Here a comment is kept as a node and does not stop the read, unlike the grid read.
        QVERIFY(!table.Stop);
        QCOMPARE(table.Nodes.size(), 3);
        QVERIFY(table.Nodes[0].IsElement);
        // -1 means no required attribute is absent.
        QCOMPARE(table.Nodes[0].FirstMissing, -1);
        QCOMPARE(table.Nodes[0].Numbers[SdoIndexNumber].Value, 0x2001);
        QCOMPARE(table.Nodes[0].Grid, Grid("$2001", "1.2.3.4", "5", "6", 1, QStringLiteral("m")));
        QVERIFY(!table.Nodes[1].IsElement);

        const SdoTableNode& odd = table.Nodes[2];
        // FirstMissing is the first absent attribute in attribute order: Mnemonic is absent too,
        // but Quantity comes first.
        QCOMPARE(odd.FirstMissing, int(SdoQuantityNumber));
        // The grid is filled only up to the first absent attribute: the bad Index shows "$0000"
        // and the empty Address_Word "0", while Quantity, access and mnemonic stay empty.
        QCOMPARE(odd.Grid,
                 SdoGridRow({QStringLiteral("$0000"), QStringLiteral("1.2.3.4"), QStringLiteral("0"), {}, {}, {}}));
        // Raw numbers are read past that gap, so Read_Write still holds 2.
        QCOMPARE(odd.Numbers[SdoReadWriteNumber].Value, 2);
        const FindingPlace place = FindingPlace::In(QStringLiteral("var.xml")).AtRow(3);
        // Returns the Finding carried by the FindingError that Required throws for the attribute,
        // or a default Finding when nothing is thrown, which fails the comparisons below.
        const auto failure = [&](std::size_t attribute) {
            try {
                odd.Numbers[attribute].Required(attribute, place);
            } catch (const FindingError& error) {
                return error.where();
            }
            return Finding();
        };
        // Each failure names the attribute and says how it failed: text that is not an integer,
        // empty, or absent.
        QCOMPARE(failure(SdoIndexNumber),
                 Finding(Severity::Error, FindingRule::XmlValueNotInteger, place.AtAttribute(QStringLiteral("Index")),
                         QStringLiteral("attribute Index holds 'x', which is not a valid integer value")));
        QCOMPARE(failure(SdoAddressWordNumber).Message, QStringLiteral("attribute Address_Word is empty"));
        QCOMPARE(failure(SdoQuantityNumber).Message, QStringLiteral("attribute Quantity is missing"));
    }

    void Table_NoFile_NotFoundWithTheReason()
    {
        QTemporaryDir dir;
        // ReadSdoTable reports the absent file in Stop and marks it Unreadable, while SdoGridRead
        // turns the same result into a silent empty grid, as in Read_FileProblems.
        const SdoTableRead table = ReadSdoTable(dir.filePath("var.xml"));

        QVERIFY(!table.Found);
        QVERIFY(table.Unreadable);
        QVERIFY2(table.Stop && table.Stop->Message.contains("does not exist"), qPrintable(table.Stop->Message));
        const SdoReadResult grid = SdoGridRead(table);
        QVERIFY(grid.Rows.isEmpty());
        QVERIFY(!grid.Stop);
    }

    // Only a row that stopped the reading inside it is dropped.
    void RowsReadWhole_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("maxRows");
        QTest::addColumn<int>("wholeRows");
        const QByteArray partial = R"(<row Index="3" IP_Add_B1="1"/>)";
        // A row that stops the read inside it, like partial with only Index and one address byte,
        // is excluded; a stop at a comment, a declaration or the grid limit leaves all earlier
        // rows whole. With maxRows 2 reading stops at the complete third row, so two rows are
        // whole.
        QTest::newRow("complete") << "<t>" + Row("1") + Row("2") + "</t>" << 10 << 2;
        QTest::newRow("missing attribute") << "<t>" + Row("1") + Row("2") + partial + Row("4") + "</t>" << 10 << 2;
        QTest::newRow("missing attribute in the first row") << "<t>" + partial + "</t>" << 10 << 0;
        QTest::newRow("comment") << "<t>" + Row("1") + "<!-- c -->" + Row("3") + "</t>" << 10 << 1;
        QTest::newRow("longer than the grid") << "<t>" + Row("1").repeated(3) + partial + "</t>" << 2 << 2;
        QTest::newRow("declaration first") << "<?xml version=\"1.0\"?><t>" + Row("1") + "</t>" << 10 << 0;
    }

    void RowsReadWhole()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, maxRows);
        QFETCH(int, wholeRows);
        const SdoReadResult read = FromBytes(bytes, maxRows);

        const QList<SdoGridRow> whole = trellim::RowsReadWhole(read);

        QCOMPARE(whole.size(), wholeRows);
        // The whole rows must be a prefix of the rows read, not a filtered selection.
        QCOMPARE(whole, read.Rows.first(wholeRows));
    }

    void AccessTexts_CodeLookup()
    {
        // Codes 0 to 2 round-trip through their texts. The lookup is exact, so a trailing space or
        // an empty text finds no code.
        for (std::uint8_t code = 0; code < 3; ++code)
            QCOMPARE(AccessCodeFromText(AccessCodeText(code)), std::optional<std::uint8_t>(code));
        QCOMPARE(AccessCodeFromText(QStringLiteral("RO - Holding Register (Fun 3) ")), std::nullopt);
        QCOMPARE(AccessCodeFromText(QString()), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(SdoVariablesTest)
#include "test_sdovariables.moc"
