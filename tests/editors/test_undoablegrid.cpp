/*
 * Checks that UndoableGrid, laid over a QTableWidget, turns Ctrl+C, Ctrl+V, Delete, Ctrl+X and
 * handed-over edits into clipboard text and steps on a QUndoStack. Each test builds a fresh Grid
 * whose callback writes the grid's GridCellEdits back into the table items, so undo and redo show
 * up as cell texts that can be compared with kRow0 to kRow2. In these tests copying leaves the
 * stack untouched, while a paste, a clear, a cut or a changed text each push exactly one step. The
 * read-only column 0 is copied but keeps its text through paste and delete. The keyboard tests go
 * through the application clipboard and read it back.
 */
#include "common/messagerecorder.h"
#include "editors/gridclipboard.h"
#include "editors/undoablegrid.h"
#include "gui/cellblock.h"

#include <QApplication>
#include <QClipboard>
#include <QTableWidget>
#include <QTest>
#include <QUndoStack>

using namespace trellim;

namespace {

// Three rows of four columns, column 0 read-only like a PDO grid's Index
// column, every change an undo step as in the dialogs.
struct Grid {
    // Receives the grid's undo steps; the tests count them, read their text and undo or redo them
    // directly.
    QUndoStack stack;
    // Three rows and four columns, so the last row is 2 and the last column is 3 when paste checks
    // the edges.
    QTableWidget table{3, 4};
    UndoableGrid* undoable;

    Grid()
    {
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 4; ++column) {
                // The text is the row letter and then the column digit: row 1, column 2 gives
                // "b2", the same texts as kRow0 to kRow2.
                auto* item = new QTableWidgetItem(QStringLiteral("%1%2").arg(QChar(u'a' + row)).arg(column));
                // Without Qt::ItemIsEditable, column 0 is the read-only column that paste and
                // delete must skip.
                if (column == 0)
                    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                table.setItem(row, column, item);
            }
        }
        // The edit callback is the only path by which the grid's changes, undos and redos reach
        // the cells here; each edit names its cell by Row and Column and carries the new Text.
        undoable = new UndoableGrid(&table, &stack, [this](const GridCellEdits& edits) {
            for (const GridCellEdit& edit : edits)
                table.item(edit.Row, edit.Column)->setText(edit.Text);
        });
    }

    // Reads one row's texts from left to right, for comparison with the kRow constants.
    QStringList Row(int row) const
    {
        QStringList cells;
        for (int column = 0; column < table.columnCount(); ++column)
            cells.append(table.item(row, column)->text());
        return cells;
    }

    // Clearing first leaves exactly one selected range, so earlier selections do not add to the
    // copied or cleared block.
    void Select(int top, int left, int bottom, int right)
    {
        table.clearSelection();
        table.setRangeSelected(QTableWidgetSelectionRange(top, left, bottom, right), true);
    }
};

const QStringList kRow0 = {"a0", "a1", "a2", "a3"};
const QStringList kRow1 = {"b0", "b1", "b2", "b3"};
const QStringList kRow2 = {"c0", "c1", "c2", "c3"};

} // namespace

class UndoableGridTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void CtrlC_CopiesSelectedBlock_ReadOnlyCellsToo()
    {
        Grid g;
        g.Select(0, 0, 1, 1);

        // The block is written as tab-separated cells, with each row ending in "\n", including the
        // row's last one.
        QTest::keyClick(&g.table, Qt::Key_C, Qt::ControlModifier);

        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a0\ta1\nb0\tb1\n"));
        // A copy changes no cell, so it must not push an undo step.
        QCOMPARE(g.stack.count(), 0);
    }

    void Copy_TwoRanges_GapsAreEmpty()
    {
        Grid g;
        g.table.clearSelection();
        // Two single cells, (0,1) and (2,3), span rows 0 to 2 and columns 1 to 3, so the block is
        // 3 by 3, with a1 at top left, c3 at bottom right and every other cell empty.
        g.table.setRangeSelected(QTableWidgetSelectionRange(0, 1, 0, 1), true);
        g.table.setRangeSelected(QTableWidgetSelectionRange(2, 3, 2, 3), true);

        QCOMPARE(CellBlockText(g.undoable->Clipboard()->SelectedBlock()), QStringLiteral("a1\t\t\n\t\t\n\t\tc3\n"));
    }

    void CtrlV_PastesAtCurrentCell_EditableCellsOnly_OneUndoStep()
    {
        ScopedMessageRecorder messages;
        Grid g;
        // Pasting starts at the current cell, row 1 column 0, not at a selection.
        g.table.setCurrentCell(1, 0);
        // Empty cells past the edges lose nothing: the block fits.
        QApplication::clipboard()->setText(QStringLiteral("x\ty\tz\tw\t\r\np\tq\r\n\t\n"));

        // Traced: "x y z w" and a trailing empty cell land on row 1 from column 0; x meets the
        // read-only b0 and is dropped, y, z and w fill columns 1 to 3, and the fifth cell is past
        // the edge but empty. "p q" lands on row 2, where p is dropped and q replaces c1. "\t"
        // gives two empty cells on row 3, below the table.
        QTest::keyClick(&g.table, Qt::Key_V, Qt::ControlModifier);

        // A paste that fits reports nothing.
        QVERIFY(messages->entries.isEmpty());
        QCOMPARE(g.Row(0), kRow0);
        QCOMPARE(g.Row(1), (QStringList{"b0", "y", "z", "w"}));
        QCOMPARE(g.Row(2), (QStringList{"c0", "q", "c2", "c3"}));
        // All four cell changes go into one step, labelled "Paste".
        QCOMPARE(g.stack.count(), 1);
        QCOMPARE(g.stack.undoText(), QStringLiteral("Paste"));

        // A single undo must restore both rows touched by the paste.
        g.stack.undo();
        QCOMPARE(g.Row(1), kRow1);
        QCOMPARE(g.Row(2), kRow2);
    }

    // A block whose filled cells reach past the last row or column is refused
    // whole: nothing changes and the message says why.
    void CtrlV_BlockPastTheEdges_RefusedWhole_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("message");

        // From the current row 1, which the message calls row 2, only rows 1 and 2 remain, so the
        // three filled rows do not fit; the message counts rows from 1.
        QTest::newRow("rows") << "x\ty\r\np\tq\r\nr\r\n"
                              << "The copied block has 3 rows, but only 2 fit from row 2 to the end of the table; "
                                 "nothing was pasted.";
        // Five filled cells from column 0 need five columns, but there are four; the column is
        // named by its header text, "1".
        QTest::newRow("columns") << "x\ty\tz\tw\tbeyond"
                                 << "The copied block has 5 columns, but only 4 fit from column \"1\" to the right "
                                    "edge of the table; nothing was pasted.";
    }

    void CtrlV_BlockPastTheEdges_RefusedWhole()
    {
        QFETCH(QString, block);
        QFETCH(QString, message);
        ScopedMessageRecorder messages;
        Grid g;
        g.table.setCurrentCell(1, 0);
        QApplication::clipboard()->setText(block);

        QTest::keyClick(&g.table, Qt::Key_V, Qt::ControlModifier);

        // Exactly one message is recorded, with the text expected for the row.
        QCOMPARE(messages->Texts(), QStringList{message});
        QCOMPARE(messages->entries.first().kind, MessageKind::Error);
        QCOMPARE(g.Row(1), kRow1);
        QCOMPARE(g.Row(2), kRow2);
        // A refused paste leaves the cells unchanged and pushes no step.
        QCOMPARE(g.stack.count(), 0);
    }

    void DeleteAndCtrlX_ClearSelectedEditableCells_UndoRedo()
    {
        Grid g;
        // Rows 1 to 2 and columns 0 to 2: Delete clears columns 1 and 2 and leaves the read-only
        // b0 and c0 as they were.
        g.Select(1, 0, 2, 2);

        QTest::keyClick(&g.table, Qt::Key_Delete);

        QCOMPARE(g.Row(0), kRow0);
        QCOMPARE(g.Row(1), (QStringList{"b0", "", "", "b3"}));
        QCOMPARE(g.Row(2), (QStringList{"c0", "", "", "c3"}));

        g.Select(0, 2, 0, 3);
        // Ctrl+X first copies a2 and a3 to the clipboard and then clears them as a second step.
        QTest::keyClick(&g.table, Qt::Key_X, Qt::ControlModifier);

        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a2\ta3\n"));
        QCOMPARE(g.Row(0), (QStringList{"a0", "a1", "", ""}));
        QCOMPARE(g.stack.count(), 2);

        // The first undo reverses the cut and the second reverses the delete, which brings all
        // three rows back.
        g.stack.undo();
        g.stack.undo();
        QCOMPARE(g.Row(0), kRow0);
        QCOMPARE(g.Row(1), kRow1);
        QCOMPARE(g.Row(2), kRow2);

        // Redo applies the delete again and leaves row 0 as restored, because the cut is the step
        // after it.
        g.stack.redo();
        QCOMPARE(g.Row(1), (QStringList{"b0", "", "", "b3"}));
    }

    // A typed text, as the dialogs' models hand it over, is a step; an
    // unchanged text makes none.
    void TypedText_IsOneUndoStep()
    {
        Grid g;

        // Each GridCellEdit lists row, column and text; the second call finds "typed" already in
        // (2,3), so it changes nothing and adds no step.
        g.undoable->Edit({{2, 3, QStringLiteral("typed")}}, QStringLiteral("Edit"));
        g.undoable->Edit({{2, 3, QStringLiteral("typed")}}, QStringLiteral("Edit"));

        QCOMPARE(g.table.item(2, 3)->text(), QStringLiteral("typed"));
        QCOMPARE(g.stack.count(), 1);
        QCOMPARE(g.stack.undoText(), QStringLiteral("Edit"));
        g.stack.undo();
        // Undoing the single "Edit" step puts the cell's starting text back.
        QCOMPARE(g.table.item(2, 3)->text(), QStringLiteral("c3"));
    }
};

QTEST_MAIN(UndoableGridTest)
#include "test_undoablegrid.moc"
