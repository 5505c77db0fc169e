/*
 * Checks the key handling that a GridKeys object gives a QTableWidget: Ctrl+C and CopyGridCells
 * turn the selection into tab-separated rows, Ctrl+V pastes clipboard text from the current cell,
 * and Delete clears the selected cells. Each test builds a fresh three-by-four grid, sets a
 * selection or a current cell, sends one key through QTest, and then compares the cells or the
 * clipboard text.
 */
#include "editors/pdogridkeys.h"

#include <QApplication>
#include <QClipboard>
#include <QTableWidget>
#include <QTest>

using namespace trellim;

namespace {

// Three rows of four columns; column 0 is read-only like a grid's Index column.
std::unique_ptr<QTableWidget> MakeGrid()
{
    auto grid = std::make_unique<QTableWidget>(3, 4);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Each text is the row's letter followed by the column's digit, so row 1, column 2
            // reads b2; every expected text below is built from this pattern.
            auto* item = new QTableWidgetItem(QStringLiteral("%1%2").arg(QChar(u'a' + row)).arg(column));
            // Column 0 is given no ItemIsEditable flag, which makes it the fixed column that paste
            // and Delete must leave untouched.
            if (column == 0)
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            grid->setItem(row, column, item);
        }
    }
    // The pointer is not kept: the tests reach GridKeys only by sending key presses to the grid.
    new GridKeys(grid.get());
    return grid;
}

QStringList Row(const QTableWidget& grid, int row)
{
    QStringList cells;
    for (int column = 0; column < grid.columnCount(); ++column)
        cells.append(grid.item(row, column)->text());
    return cells;
}

// Clearing first makes this range the whole selection, so a range left over from earlier cannot
// widen what is copied or cleared.
void Select(QTableWidget& grid, int top, int left, int bottom, int right)
{
    grid.clearSelection();
    grid.setRangeSelected(QTableWidgetSelectionRange(top, left, bottom, right), true);
}

} // namespace

class TestPdoGridKeys : public QObject {
    Q_OBJECT

private slots:
    void CtrlC_CopiesSelectedBlock_ReadOnlyCellsToo()
    {
        auto grid = MakeGrid();
        Select(*grid, 0, 0, 1, 1);

        QTest::keyClick(grid.get(), Qt::Key_C, Qt::ControlModifier);

        // Cells are joined by tabs and every row ends with a newline, the last one included;
        // read-only column 0 is copied like any other column.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a0\ta1\nb0\tb1\n"));
    }

    void Copy_TwoRanges_GapsAreEmpty()
    {
        auto grid = MakeGrid();
        grid->clearSelection();
        grid->setRangeSelected(QTableWidgetSelectionRange(0, 1, 0, 1), true);
        grid->setRangeSelected(QTableWidgetSelectionRange(2, 3, 2, 3), true);

        // The copy covers the bounding block of both ranges, rows 0 to 2 and columns 1 to 3. That
        // gives three rows of three cells, and every cell outside the two ranges stays empty.
        QCOMPARE(CopyGridCells(*grid), QStringLiteral("a1\t\t\n\t\t\n\t\tc3\n"));
    }

    void CtrlV_PastesAtCurrentCell_EditableCellsOnly_ClippedAtEdges()
    {
        auto grid = MakeGrid();
        grid->setCurrentCell(1, 0);
        // Pasting from (1,0): x lands on read-only column 0 and beyond falls past column 3, p
        // lands on column 0 again, and the lines r and s fall below row 2. So only y, z, w and q
        // are written. Both CRLF and LF line ends are used.
        QApplication::clipboard()->setText(QStringLiteral("x\ty\tz\tw\tbeyond\r\np\tq\r\nr\ns\n"));

        QTest::keyClick(grid.get(), Qt::Key_V, Qt::ControlModifier);

        // Row 0 is above the paste origin, so it keeps the texts MakeGrid gave it.
        QCOMPARE(Row(*grid, 0), (QStringList{"a0", "a1", "a2", "a3"}));
        QCOMPARE(Row(*grid, 1), (QStringList{"b0", "y", "z", "w"}));
        QCOMPARE(Row(*grid, 2), (QStringList{"c0", "q", "c2", "c3"}));
    }

    void Delete_ClearsSelectedEditableCells()
    {
        auto grid = MakeGrid();
        // The block reaches into read-only column 0 and leaves column 3 outside, so one Delete
        // tests both limits.
        Select(*grid, 1, 0, 2, 2);

        QTest::keyClick(grid.get(), Qt::Key_Delete);

        QCOMPARE(Row(*grid, 0), (QStringList{"a0", "a1", "a2", "a3"}));
        QCOMPARE(Row(*grid, 1), (QStringList{"b0", "", "", "b3"}));
        QCOMPARE(Row(*grid, 2), (QStringList{"c0", "", "", "c3"}));
    }
};

// QTEST_MAIN creates the QApplication, and the clipboard that these tests read and write belongs
// to it.
QTEST_MAIN(TestPdoGridKeys)
#include "test_pdogridkeys.moc"
