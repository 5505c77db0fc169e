/*
 * QtTest cases for the delimited-text reader and writer. A data-driven table checks
 * ReadDelimited's rows and the input line on which each row starts, over line ends, quoting and
 * separators. Further cases cover the error for a quote that is never closed, the row-at-a-time
 * DelimitedReader, writing and reading back, and DetectSeparator.
 */
#include "documents/delimitedtext.h"

#include <QTest>

using namespace trellim;

class DelimitedTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ReadDelimited_Cases_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<DelimitedRows>("rows");
        // The 1-based input line on which each row starts, so a line break inside quotes makes the
        // next row skip a number, as in {1, 3}.
        QTest::addColumn<QList<int>>("lines");

        QTest::newRow("empty") << ""
                               << "," << DelimitedRows{} << QList<int>{};
        QTest::newRow("CRLF, last line end") << "a,b\r\nc,d\r\n"
                                             << "," << DelimitedRows{{"a", "b"}, {"c", "d"}} << QList<int>{1, 2};
        QTest::newRow("no last line end") << "a,b\nc"
                                          << "," << DelimitedRows{{"a", "b"}, {"c"}} << QList<int>{1, 2};
        QTest::newRow("quoted separator, quote and line end")
            << "\"Temp, left\",\"say \"\"hi\"\"\",\"two\r\nlines\"\r\nx\r\n"
            << "," << DelimitedRows{{"Temp, left", "say \"hi\"", "two\r\nlines"}, {"x"}} << QList<int>{1, 3};
        QTest::newRow("semicolon keeps commas") << "$2000;a,b\n"
                                                << ";" << DelimitedRows{{"$2000", "a,b"}} << QList<int>{1};
        // Three empty cells, then the blank line reads as one row with one empty cell; the final
        // line end adds no row.
        QTest::newRow("empty cells and blank row") << ",,\n\n"
                                                   << "," << DelimitedRows{{"", "", ""}, {""}} << QList<int>{1, 2};
        QTest::newRow("tab") << "a\tb\n"
                             << "\t" << DelimitedRows{{"a", "b"}} << QList<int>{1};
        // A quote inside a plain cell stays text, while a cell opened by a quote keeps what
        // follows the closing quote: "c"d reads as cd.
        QTest::newRow("quote inside a plain cell is text") << "a\"b,\"c\"d\n"
                                                           << "," << DelimitedRows{{"a\"b", "cd"}} << QList<int>{1};
        QTest::newRow("lone CR ends lines, in quotes too")
            << "a\r\"b\rc\r\n\"\rd"
            << "," << DelimitedRows{{"a"}, {"b\rc\r\n"}, {"d"}} << QList<int>{1, 2, 5};
    }

    void ReadDelimited_Cases()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(DelimitedRows, rows);
        QFETCH(QList<int>, lines);

        // The separator column holds a one-character string; its first character is the separator.
        const DelimitedParse parse = ReadDelimited(text, separator.at(0));

        QCOMPARE(parse.Rows, rows);
        QCOMPARE(parse.Lines, lines);
        QVERIFY(!parse.Error);
    }

    void ReadDelimited_OpenQuote_IsAnError()
    {
        const DelimitedParse parse = ReadDelimited(QStringLiteral("a\n\"never closed,b\n"), u',');

        QVERIFY(parse.Error);
        // The error's row is 2, the input line where the unclosed quote begins.
        QCOMPARE(parse.Error->Place.Row, 2);
        QCOMPARE(parse.Error->Message, QStringLiteral("a quoted cell is never closed"));
    }

    // Each Next fills cells and line and returns true; the row with the open quote is still
    // returned, holding the rest of the text, the error is set from then on, and the next call
    // returns false.
    void DelimitedReader_OneRowAtATime_OpenQuoteGivesTheLastRow()
    {
        const QString text = QStringLiteral("a,b\n\nc,\"open\nd");
        DelimitedReader reader(text, u',');
        QStringList cells;
        int line = 0;

        QVERIFY(reader.Next(cells, line));
        QCOMPARE(cells, (QStringList{"a", "b"}));
        QCOMPARE(line, 1);
        QVERIFY(reader.Next(cells, line));
        QCOMPARE(cells, QStringList{""});
        QVERIFY(!reader.Error());
        QVERIFY(reader.Next(cells, line));
        QCOMPARE(cells, (QStringList{"c", "open\nd"}));
        QCOMPARE(line, 3);
        QVERIFY(reader.Error());
        QCOMPARE(reader.Error()->Place.Row, 3);
        QCOMPARE(reader.Error()->Message, QStringLiteral("a quoted cell is never closed"));
        QVERIFY(!reader.Next(cells, line));
    }

    void WriteDelimited_QuotesOnlyWhereNeeded_AndRoundTrips()
    {
        const DelimitedRows rows{{"$2000", "192.168.1.125", "Temp, \"left\"", "two\nlines", ""}};

        const QString text = WriteDelimited(rows, u',');

        // Only cells holding the separator, a quote or a line end are quoted, with inner quotes
        // doubled; the empty last cell leaves a trailing comma, and each row ends with CRLF.
        QCOMPARE(text, QStringLiteral("$2000,192.168.1.125,\"Temp, \"\"left\"\"\",\"two\nlines\",\r\n"));
        QCOMPARE(ReadDelimited(text, u',').Rows, rows);
    }

    void DetectSeparator_FirstOutsideQuotes()
    {
        // The first separator character found outside quotes wins, and a comma is the answer when
        // none is found.
        QCOMPARE(DetectSeparator(QStringLiteral("Index;Address;AddressWord\n")), QChar(u';'));
        QCOMPARE(DetectSeparator(QStringLiteral("\"a;b\",c\n")), QChar(u','));
        QCOMPARE(DetectSeparator(QStringLiteral("Index\tAddress\n")), QChar(u'\t'));
        QCOMPARE(DetectSeparator(QStringLiteral("Index\n")), QChar(u','));
    }
};

// Runs the test class without a GUI application object.
QTEST_GUILESS_MAIN(DelimitedTextTest)
#include "test_delimitedtext.moc"
