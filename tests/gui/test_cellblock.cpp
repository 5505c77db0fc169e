/*
 * Checks ParseCellBlock, which turns pasted text into rows of cells, and CellBlockText, which
 * writes rows back. The data rows cover CR LF, CR and LF line ends, a final line break that adds
 * no row, kept empty cells and blank rows, and separators: tabs when present, otherwise commas or
 * semicolons, with double quotes shielding a separator and doubled quotes giving one quote. The
 * round trip writes tab-separated rows, each ending in a newline, and parses them back unchanged.
 */
#include "gui/cellblock.h"

#include <QTest>

using namespace trellim;

class CellBlockTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ParseCellBlock_LineEndsAndTabs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<CellBlock>("block");

        QTest::newRow("empty") << QString() << CellBlock{};
        QTest::newRow("one cell") << QStringLiteral("$2000") << CellBlock{{"$2000"}};
        QTest::newRow("spreadsheet CRLF") << QStringLiteral("a\tb\r\nc\td\r\n") << CellBlock{{"a", "b"}, {"c", "d"}};
        QTest::newRow("old Mac CR") << QStringLiteral("a\rb") << CellBlock{{"a"}, {"b"}};
        QTest::newRow("empty cells kept") << QStringLiteral("\tb\t\n") << CellBlock{{"", "b", ""}};
        QTest::newRow("blank row inside") << QStringLiteral("a\n\nb\n") << CellBlock{{"a"}, {""}, {"b"}};
        // Text without tabs, as CSV files and text editors give it.
        QTest::newRow("comma separated") << QStringLiteral("$2001,127.0.0.1,0\r\n$2002,,1\r\n")
                                         << CellBlock{{"$2001", "127.0.0.1", "0"}, {"$2002", "", "1"}};
        // With semicolons present, the comma stays inside a cell, as in 1,5.
        QTest::newRow("semicolon separated") << QStringLiteral("$2001;1,5;x") << CellBlock{{"$2001", "1,5", "x"}};
        QTest::newRow("quoted comma is no separator")
            << QStringLiteral("\"a, b\",c\n\"d \"\"e\"\"\",f") << CellBlock{{"a, b", "c"}, {"d \"e\"", "f"}};
        QTest::newRow("only a quoted comma") << QStringLiteral("\"a, b\"") << CellBlock{{"a, b"}};
        // A tab in the text makes the commas plain cell text.
        QTest::newRow("tabs win over commas") << QStringLiteral("a, b\tc") << CellBlock{{"a, b", "c"}};
    }

    void ParseCellBlock_LineEndsAndTabs()
    {
        QFETCH(QString, text);
        QFETCH(CellBlock, block);

        QCOMPARE(ParseCellBlock(text), block);
    }

    void CellBlockText_RoundTrip()
    {
        const CellBlock block{{"$2000", "192.168.1.125", "", "Temp"}, {"$2001", "", "10", ""}};

        const QString text = CellBlockText(block);

        // Empty cells keep their tabs, a trailing one included, and every row, the last too, ends
        // with LF.
        QCOMPARE(text, QStringLiteral("$2000\t192.168.1.125\t\tTemp\n$2001\t\t10\t\n"));
        QCOMPARE(ParseCellBlock(text), block);
    }
};

QTEST_GUILESS_MAIN(CellBlockTest)
#include "test_cellblock.moc"
