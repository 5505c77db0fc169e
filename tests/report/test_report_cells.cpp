// The report's bounds on one text and one table: long texts cut with their
// length, columns at least as wide as their headers' words, and rows put on
// pages by their own heights.

#include "report/reportcells.h"

#include <QTest>

#include <numeric>

using namespace trellim;

// The metatype declarations let QList<double> and QList<qsizetype> serve as data columns for
// QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(QList<double>)
Q_DECLARE_METATYPE(QList<qsizetype>)

class ReportCellsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void CutToFit_LongTextsEndInTheirLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("budget");
        QTest::addColumn<qsizetype>("lineLength");
        QTest::addColumn<QString>("expected");

        QTest::newRow("fits") << QString(1000, u'a') << qsizetype(1000) << qsizetype(1) << QString(1000, u'a');
        // One character over the budget is enough to cut. The kept prefix is 970 characters here
        // and in the next row, and the suffix gives the whole length with thousands separators.
        QTest::newRow("one over") << QString(1001, u'a') << qsizetype(1000) << qsizetype(1)
                                  << QString(970, u'a') + "... (1,001 characters)";
        QTest::newRow("960,000 characters") << QString(960000, u'M') << qsizetype(1000) << qsizetype(1)
                                            << QString(970, u'M') + "... (960,000 characters)";
        // The text is exactly 200 characters, the budget, and is still cut, because with lines of
        // 20 a line break costs more than the one character it takes. Only 9 of the 100 lines
        // survive.
        QTest::newRow("line breaks take whole lines") << QString("a\n").repeated(100) << qsizetype(200) << qsizetype(20)
                                                      << QString("a\n").repeated(9) + "a... (200 characters)";
        // Each emoji takes two UTF-16 units, so the length is 29 + 40 * 2 = 109. The cut drops
        // every emoji rather than keeping one of the two halves of a pair.
        QTest::newRow("no half of a surrogate pair")
            << QString(29, u'x') + QString::fromUtf8("\U0001F600").repeated(40) << qsizetype(60) << qsizetype(1)
            << QString(29, u'x') + "... (109 characters)";
    }

    void CutToFit_LongTextsEndInTheirLength()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, budget);
        QFETCH(qsizetype, lineLength);
        QFETCH(QString, expected);

        QCOMPARE(CutToFit(text, budget, lineLength), expected);
    }

    void FitColumnShares_EachAtLeastItsMinimum_data()
    {
        QTest::addColumn<QList<double>>("wanted");
        QTest::addColumn<QList<double>>("minimum");
        QTest::addColumn<QList<double>>("expected");

        QTest::newRow("wanted shares fit")
            << QList<double>{20, 30, 50} << QList<double>{10, 10, 10} << QList<double>{20, 30, 50};
        // The narrow column takes 6 from the others' 60 and 30 above their minimum.
        QTest::newRow("narrow column widened")
            << QList<double>{4, 66, 30} << QList<double>{10, 6, 0} << QList<double>{10, 62, 28};
        // The minimums total 160, so they are scaled to fill 100: 100 * 100 / 160 = 62.5 and 60 *
        // 100 / 160 = 37.5. The wanted shares are ignored.
        QTest::newRow("minimums over 100")
            << QList<double>{50, 50} << QList<double>{100, 60} << QList<double>{62.5, 37.5};
    }

    void FitColumnShares_EachAtLeastItsMinimum()
    {
        QFETCH(QList<double>, wanted);
        QFETCH(QList<double>, minimum);
        QFETCH(QList<double>, expected);

        const QList<double> shares = FitColumnShares(wanted, minimum);

        QCOMPARE(shares.size(), expected.size());
        for (qsizetype c = 0; c < shares.size(); ++c)
            QVERIFY2(qAbs(shares.at(c) - expected.at(c)) < 1e-9, qPrintable(QString::number(shares.at(c))));
        // Whatever the case, the shares must add up to 100 within rounding.
        QVERIFY(qAbs(std::accumulate(shares.begin(), shares.end(), 0.0) - 100) < 1e-9);
    }

    // The header is repeated on every page, so a fresh page of 100 holds the header plus 9 rows of
    // 10. In "one tall row early" the first part is 10 + 80 + 2 * 10 = 110, three rows; then 27
    // rows fill three pages and 1 is left.
    void SplitRowsIntoPages_EachPageFilledByItsOwnRows_data()
    {
        QTest::addColumn<QList<double>>("rows");
        QTest::addColumn<double>("room");
        QTest::addColumn<bool>("startsPage");
        QTest::addColumn<QList<qsizetype>>("parts");

        // Header 10, pages of 100.
        QTest::newRow("fits the room") << QList<double>(5, 10) << 60.0 << false << QList<qsizetype>{5};
        // Header plus five rows is 60, over the room of 50 but within a page, so the table moves
        // to a new page whole.
        QTest::newRow("fits a page, not the room: moves whole")
            << QList<double>(5, 10) << 50.0 << true << QList<qsizetype>{5};
        // A room of 35 fits the header and only 2 rows, fewer than 3, so the table starts a new
        // page and splits 9, 9, 2.
        QTest::newRow("fewer than 3 rows in the room: starts a page")
            << QList<double>(20, 10) << 35.0 << true << QList<qsizetype>{9, 9, 2};
        // A room of 50 holds the header and 4 rows; the remaining 16 rows fill a page of 9 and
        // leave 7.
        QTest::newRow("breaks in the room") << QList<double>(20, 10) << 50.0 << false << QList<qsizetype>{4, 9, 7};
        // One tall row on the first page leaves the later pages full.
        QTest::newRow("one tall row early")
            << (QList<double>{80} + QList<double>(30, 10)) << 110.0 << false << QList<qsizetype>{3, 9, 9, 9, 1};
        // The first three rows use 40 of the room. The 300 row fits neither the rest of the room
        // nor any page, so it gets a part of its own and the last row follows in a third part.
        QTest::newRow("a row taller than a page goes alone")
            << QList<double>{10, 10, 10, 300, 10} << 100.0 << false << QList<qsizetype>{3, 1, 1};
    }

    void SplitRowsIntoPages_EachPageFilledByItsOwnRows()
    {
        QFETCH(QList<double>, rows);
        QFETCH(double, room);
        QFETCH(bool, startsPage);
        QFETCH(QList<qsizetype>, parts);

        // StartsPage says whether the first part goes to a new page; Rows lists how many rows each
        // part takes.
        const TableParts split = SplitRowsIntoPages(rows, 10, room, 100);

        QCOMPARE(split.StartsPage, startsPage);
        QCOMPARE(split.Rows, parts);
    }
};

// The test runs without a GUI application. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(ReportCellsTest)
#include "test_report_cells.moc"
