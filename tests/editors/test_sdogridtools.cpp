/*
 * Drives the SDO setting dialog's grid through its row commands, find bar, focus handling, CSV
 * import and export, range marks and read-value tool tips. Each test builds a fresh Fixture that
 * shows the dialog over an empty project in a temporary folder and gives the grid focus. It then
 * fills rows with ShowValues, selects a rectangle, and fires a shortcut or calls the operation
 * directly. The tests judge the outcome by the model's rows and formats, by the undo stack's count
 * and top text, and by the recorded messages instead of on-screen boxes. NumberedRow gives rows
 * with predictable indexes and mnemonics, so one list of mnemonics shows how rows moved.
 */
#include "common/messagerecorder.h"
#include "common/testfiles.h"
#include "documents/sdochecks.h"
#include "documents/sdovariables.h"
#include "editors/sdocsvbuttons.h"
#include "editors/sdofindbar.h"
#include "editors/sdoreadpanel.h"
#include "editors/sdorowoperations.h"
#include "editors/sdosettingdialog.h"
#include "editors/sdotablemodel.h"
#include "workspace/workspace.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

using namespace trellim;
using trellim::fixtures::ReadFile;
using trellim::fixtures::WriteFile;

namespace {

// Row n gets index 0x2000+n as four upper-case hex digits, word 2n, quantity 2 and mnemonic Vn.
// For example, 1 gives $2001 with word 2, and 1399 gives $2577 with word 2798.
SdoGridRow NumberedRow(int number)
{
    return {QStringLiteral("$%1").arg(0x2000 + number, 4, 16, QChar(u'0')).toUpper(),
            "10.0.0.1",
            QString::number(number * 2),
            "2",
            AccessCodeTexts[0],
            QStringLiteral("V%1").arg(number)};
}

// The dialog on screen over an empty project, the grid focused.
struct Fixture {
    ScopedMessageRecorder messages; // no real box may ever block a test
    QTemporaryDir folder;
    Workspace workspace;
    SdoSettingDialog dialog{&workspace};
    // Set from dialog.Grid() after the dialog is shown; every shortcut and selection in the tests
    // goes through this view.
    QTableView* grid = nullptr;

    Fixture()
    {
        workspace.VariablesPath = folder.filePath("var.xml");
        workspace.GeneralParametersPath = folder.filePath("pargen.xml");
        dialog.show();
        if (!QTest::qWaitForWindowActive(&dialog))
            qFatal("the dialog did not become active");
        grid = dialog.Grid();
        // Key sequences sent to the grid reach its shortcuts only while it has focus.
        grid->setFocus();
    }

    SdoTableModel& Model() { return *dialog.Model(); }
    void Show(const QList<SdoGridRow>& rows) { dialog.ShowValues(rows); }
    QString Mnemonic(int row) { return Model().Text(row, SdoMnemonicColumn); }
    QStringList Mnemonics(int count)
    {
        QStringList texts;
        for (int row = 0; row < count; ++row)
            texts.append(Mnemonic(row));
        return texts;
    }
    // The current index is set to the top-left corner without touching the selection, then the
    // rectangle replaces any old selection. Commands and the Current() checks both read the
    // current cell.
    void Select(int top, int left, int bottom, int right)
    {
        grid->selectionModel()->setCurrentIndex(Model().index(top, left), QItemSelectionModel::NoUpdate);
        grid->selectionModel()->select(QItemSelection(Model().index(top, left), Model().index(bottom, right)),
                                       QItemSelectionModel::ClearAndSelect);
    }
    // x is the column and y is the row, so expected points are written as QPoint(column, row).
    QPoint Current() const { return {grid->currentIndex().column(), grid->currentIndex().row()}; }
};

// Five filled rows, V1 to V5 at $2001 to $2005; each test compares against a fresh copy after
// undo.
QList<SdoGridRow> FiveRows()
{
    QList<SdoGridRow> rows;
    for (int number = 1; number <= 5; ++number)
        rows.append(NumberedRow(number));
    return rows;
}

} // namespace

class SdoGridToolsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row command, by its shortcut, is one undo step that undo takes back whole.
    void RowCommands_ByShortcut_OneUndoStepEach_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QPoint>("from"); // selected rows (x to y, all columns)
        QTest::addColumn<QStringList>("mnemonics");
        QTest::addColumn<QString>("undoText");

        // Selecting rows 1-2 inserts two empty rows above row 1, and V2 to V5 move down two
        // places.
        QTest::newRow("insert: Ctrl++") << QKeySequence(Qt::CTRL | Qt::Key_Plus) << QPoint(1, 2)
                                        << QStringList{"V1", "", "", "V2", "V3", "V4", "V5"} << "Insert rows";
        QTest::newRow("insert: Insert") << QKeySequence(Qt::Key_Insert) << QPoint(0, 0)
                                        << QStringList{"", "V1", "V2", "V3", "V4", "V5", ""} << "Insert rows";
        // Deleting rows 1-2 pulls V4 and V5 up and leaves the freed rows empty.
        QTest::newRow("delete: Ctrl+-") << QKeySequence(Qt::CTRL | Qt::Key_Minus) << QPoint(1, 2)
                                        << QStringList{"V1", "V4", "V5", "", "", "", ""} << "Delete rows";
        QTest::newRow("delete: Ctrl+Delete") << QKeySequence(Qt::CTRL | Qt::Key_Delete) << QPoint(4, 4)
                                             << QStringList{"V1", "V2", "V3", "V4", "", "", ""} << "Delete rows";
        QTest::newRow("move up: Alt+Up") << QKeySequence(Qt::ALT | Qt::Key_Up) << QPoint(2, 3)
                                         << QStringList{"V1", "V3", "V4", "V2", "V5", "", ""} << "Move rows up";
        // Moving rows 0-1 down swaps them with V3, which ends up above them.
        QTest::newRow("move down: Alt+Down") << QKeySequence(Qt::ALT | Qt::Key_Down) << QPoint(0, 1)
                                             << QStringList{"V3", "V1", "V2", "V4", "V5", "", ""} << "Move rows down";
        // The first selected row (V2) is copied into the other selected rows, 2 and 3.
        QTest::newRow("fill down: Ctrl+D") << QKeySequence(Qt::CTRL | Qt::Key_D) << QPoint(1, 3)
                                           << QStringList{"V1", "V2", "V2", "V2", "V5", "", ""} << "Fill down";
        // Row 5 alone is empty; with a single row, fill down copies the row above, V5.
        QTest::newRow("fill down one row: from the row above")
            << QKeySequence(Qt::CTRL | Qt::Key_D) << QPoint(5, 5) << QStringList{"V1", "V2", "V3", "V4", "V5", "V5", ""}
            << "Fill down";
    }

    // Seven mnemonics are read so that the two rows past the five filled ones show any insert or
    // shift.
    void RowCommands_ByShortcut_OneUndoStepEach()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(QPoint, from);
        QFETCH(QStringList, mnemonics);
        QFETCH(QString, undoText);
        Fixture f;
        f.Show(FiveRows());
        f.Select(from.x(), 0, from.y(), SdoMnemonicColumn);

        QTest::keySequence(f.grid, keys);

        QCOMPARE(f.Mnemonics(7), mnemonics);
        QCOMPARE(f.dialog.UndoStack()->count(), 1);
        QCOMPARE(f.dialog.UndoStack()->undoText(), undoText);
        // One undo must bring back all five original rows, showing the command was a single step.
        f.dialog.UndoStack()->undo();
        QCOMPARE(f.Model().Rows().mid(0, 5), FiveRows());
    }

    void MoveRows_SelectionTravelsWithThem_StopsAtTheEdge()
    {
        Fixture f;
        f.Show(FiveRows());
        // Rows 1-2, columns 2-3, with the current cell at column 2 of row 1.
        f.Select(1, 2, 2, 3);

        QTest::keyClick(f.grid, Qt::Key_Up, Qt::AltModifier);
        // The rows are now at row 0, so the second move adds no undo step.
        QTest::keyClick(f.grid, Qt::Key_Up, Qt::AltModifier); // already at the top: nothing

        QCOMPARE(f.Mnemonics(3), (QStringList{"V2", "V3", "V1"}));
        QCOMPARE(f.dialog.UndoStack()->count(), 1);
        // The current cell moved up with its row, from (2, 1) to (2, 0), and the selection now
        // covers rows 0-1 instead of 1-2.
        QCOMPARE(f.Current(), QPoint(2, 0));
        QVERIFY(f.grid->selectionModel()->isSelected(f.Model().index(1, 3)));
        QVERIFY(!f.grid->selectionModel()->isSelected(f.Model().index(2, 3)));
    }

    // The grid keeps 1400 rows: an insert that would push a filled row off
    // the end is refused, and nothing moves.
    void Insert_WouldPushFilledRowsOut_Refused()
    {
        Fixture f;
        QList<SdoGridRow> rows = FiveRows();
        // The list is sized to the grid's full row count, so a filled row sits at index 1398, the
        // second-to-last row.
        rows.resize(SdoGridRowCount);
        rows[1398] = NumberedRow(1399);
        f.Show(rows);
        f.Select(0, 0, 1, 0);

        // Two selected rows would push index 1398 to 1400, past the last index 1399; the message
        // gives row 1399 as a one-based number.
        f.dialog.RowOperations()->InsertRowsAbove();

        QCOMPARE(f.messages->Texts(),
                 QStringList{"There is no room to insert 2 rows: row 1399 near the end of the "
                             "table is not empty. Delete rows below first; nothing was inserted."});
        QCOMPARE(f.Model().Rows(), rows);
        QCOMPARE(f.dialog.UndoStack()->count(), 0);

        f.Select(0, 0, 0, 0);
        // One inserted row moves V1399 to index 1399, still inside the grid.
        f.dialog.RowOperations()->InsertRowsAbove(); // one row fits
        QCOMPARE(f.Mnemonic(1399), QStringLiteral("V1399"));
    }

    // Index counts up, Address Word follows on from the row above (word +
    // quantity), the other columns are filled down; a single row continues
    // from the row above it.
    void FillSeries_CountsIndexAndWords()
    {
        Fixture f;
        // Row 3 holds only quantity 1 and is filled further down; rows 1 and 2 are empty.
        f.Show({{"$20FF", "10.0.0.7", "100", "4", AccessCodeTexts[1], "Pump"}, {}, {}, {"", "", "", "1", "", ""}});
        f.Select(0, 0, 2, SdoMnemonicColumn);

        QTest::keyClick(f.grid, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);

        // The index counts on in hex, so $20FF+1 is $2100. The word is the previous word plus its
        // quantity: 100+4 gives 104, then 108.
        QCOMPARE(f.Model().Rows()[1], (SdoGridRow{"$2100", "10.0.0.7", "104", "4", AccessCodeTexts[1], "Pump"}));
        QCOMPARE(f.Model().Rows()[2], (SdoGridRow{"$2101", "10.0.0.7", "108", "4", AccessCodeTexts[1], "Pump"}));
        QCOMPARE(f.dialog.UndoStack()->undoText(), QStringLiteral("Fill series"));

        // Only columns up to Address Word are selected on row 3, so its own quantity 1 and its
        // empty access and mnemonic stay. The word comes from row 2: 108+4 gives 112.
        f.Select(3, 0, 3, SdoAddressWordColumn);
        f.dialog.RowOperations()->FillSeries();
        QCOMPARE(f.Model().Rows()[3], (SdoGridRow{"$2102", "10.0.0.7", "112", "1", "", ""}));

        // A row above whose index is no number: nothing filled, and why.
        f.Model().setData(f.Model().index(3, 0), "x");
        f.Select(4, 0, 4, 0);
        f.dialog.RowOperations()->FillSeries();
        // Row index 3 is reported as one-based row 4, and row index 4 is left empty.
        QCOMPARE(f.messages->Texts(), QStringList{"Fill series counts on from row 4, whose CANOpen Index \"x\" is "
                                                  "not a number; nothing was filled."});
        QCOMPARE(f.Model().Text(4, 0), QString());
    }

    void ContextMenu_ListsEachCommandWithItsShortcut()
    {
        Fixture f;
        QStringList entries;
        // With the ActionsContextMenu policy, the grid's own actions form its context menu;
        // separators are skipped, and each entry is compared as its text plus its shortcut.
        for (QAction* action : f.grid->actions()) {
            if (!action->isSeparator())
                entries.append(action->text() + u'\t' + action->shortcut().toString());
        }

        QCOMPARE(f.grid->contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(entries, (QStringList{"&Insert rows above\tCtrl++", "&Delete rows\tCtrl+-", "Move rows &up\tAlt+Up",
                                       "Move rows do&wn\tAlt+Down", "&Fill down\tCtrl+D", "Fill &series\tCtrl+Shift+D",
                                       "Fi&nd...\tCtrl+F"}));
    }

    // Tab and Shift+Tab leave the grid, from a cell and from a cell editor;
    // the grid's current cell stays where it was (no wrap to row 1).
    void Tab_LeavesTheGrid()
    {
        Fixture f;
        // The last row's mnemonic cell; a Tab here must not wrap to the first row.
        f.grid->setCurrentIndex(f.Model().index(1399, SdoMnemonicColumn));

        QTest::keyClick(f.grid, Qt::Key_Tab);

        QVERIFY(QApplication::focusWidget() != f.grid);
        QVERIFY(!f.grid->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(f.Current(), QPoint(SdoMnemonicColumn, 1399));

        f.grid->setFocus();
        f.grid->setCurrentIndex(f.Model().index(3, SdoMnemonicColumn));
        // Opening the editor moves focus to it, so the key clicks below type into the cell editor.
        f.grid->edit(f.grid->currentIndex());
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, "typed");
        // Shift+Tab from the editor commits the typed text and also leaves the grid.
        QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);

        QCOMPARE(f.Mnemonic(3), QStringLiteral("typed"));
        QVERIFY(!f.grid->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(QApplication::focusWidget() != f.grid);
        QCOMPARE(f.Current(), QPoint(SdoMnemonicColumn, 3));

        // The access drop-down too.
        f.grid->setFocus();
        f.grid->setCurrentIndex(f.Model().index(3, SdoAccessColumn));
        f.grid->edit(f.grid->currentIndex());
        auto* combo = f.grid->findChild<QComboBox*>("AccessEditor");
        QVERIFY(combo);
        // Index 2 of the editor's items is expected to store AccessCodeTexts[2], so the items
        // follow that list's order.
        combo->setCurrentIndex(2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(f.Model().Text(3, SdoAccessColumn), AccessCodeTexts[2]);
        QVERIFY(!f.grid->isAncestorOf(QApplication::focusWidget()));
    }

    void Find_NextPreviousAndNotFound()
    {
        Fixture f;
        QList<SdoGridRow> rows = FiveRows();
        rows[3].Mnemonic = "pump speed";
        rows[4].Address = "10.0.0.99";
        f.Show(rows);
        f.grid->setCurrentIndex(f.Model().index(0, 0));

        // Ctrl+F opens the find bar and moves focus into its field.
        QTest::keyClick(f.grid, Qt::Key_F, Qt::ControlModifier);
        SdoFindBar* bar = f.dialog.FindBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), bar->Field());

        // A number finds the index of that value in any form.
        QTest::keyClicks(bar->Field(), "8195");
        QTest::keyClick(bar->Field(), Qt::Key_Return);
        // 8195 is 0x2003, the index of V3 at row 2.
        QCOMPARE(f.Current(), QPoint(SdoIndexColumn, 2));

        // Matching ignores case: PUMP finds "pump speed" in row 3's mnemonic.
        bar->Field()->setText("PUMP");
        QTest::keyClick(bar->Field(), Qt::Key_F3);
        QCOMPARE(f.Current(), QPoint(SdoMnemonicColumn, 3));

        // "10.0.0." is in every address: F3 goes on, Shift+F3 comes back, both go round.
        bar->Field()->setText("10.0.0.");
        QTest::keyClick(bar->Field(), Qt::Key_F3);
        // From row 3's mnemonic, the next match is row 4's address. Rows 5 and after are empty, so
        // the next F3 wraps to row 0, and Shift+F3 goes back to row 4.
        QCOMPARE(f.Current(), QPoint(SdoAddressColumn, 4));
        QTest::keyClick(bar->Field(), Qt::Key_F3);
        QCOMPARE(f.Current(), QPoint(SdoAddressColumn, 0));
        QTest::keyClick(bar->Field(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(f.Current(), QPoint(SdoAddressColumn, 4));

        bar->Field()->setText("nowhere");
        // FindNext reports false, and the current cell stays where the last match left it.
        QVERIFY(!bar->FindNext());
        QCOMPARE(bar->Status()->text(), QStringLiteral("\"nowhere\" not found"));
        QCOMPARE(f.Current(), QPoint(SdoAddressColumn, 4));

        // Escape closes the bar, not the dialog.
        QTest::keyClick(bar->Field(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QVERIFY(f.dialog.isVisible());
        QCOMPARE(QApplication::focusWidget(), f.grid);
    }

    void ImportCsv_FillsTheGridAsOneStep_WritesNothing()
    {
        Fixture f;
        f.Show(FiveRows());
        const QString csv = f.folder.filePath("in.csv");
        // A quoted field may hold a comma. 12289 is 0x3001 and is stored in $ form. Each access
        // text maps to its AccessCodeTexts entry, and Windows line ends are accepted.
        WriteFile(csv, "Index,Address,AddressWord,Quantity,ReadWrite,Mnemonic\r\n"
                       "$3000,192.168.1.2,7,1,RO - Input Register (Fun 4),\"a, b\"\r\n"
                       "12289,192.168.1.3,8,2,RO - Holding Register (Fun 3),c\r\n");

        QVERIFY(f.dialog.CsvButtons()->ImportFile(csv));

        QCOMPARE(f.Model().Rows().mid(0, 3),
                 (QList<SdoGridRow>{{"$3000", "192.168.1.2", "7", "1", AccessCodeTexts[2], "a, b"},
                                    {"$3001", "192.168.1.3", "8", "2", AccessCodeTexts[0], "c"},
                                    {}}));
        QCOMPARE(f.dialog.UndoStack()->count(), 1);
        QCOMPARE(f.dialog.UndoStack()->undoText(), QStringLiteral("Import CSV"));
        // Importing fills the grid only; the variables file is still not written.
        QVERIFY(!QFile::exists(f.workspace.VariablesPath));
        f.dialog.UndoStack()->undo();
        QCOMPARE(f.Model().Rows().mid(0, 5), FiveRows());
    }

    void ImportCsv_FailingLines_AllInOneBox_GridUnchanged()
    {
        Fixture f;
        f.Show(FiveRows());
        const QString csv = f.folder.filePath("bad.csv");
        WriteFile(csv, "Index,Address,AddressWord,Quantity,ReadWrite,Mnemonic\n"
                       "$3000,192.168.1.2,7,1,RO - Input Register (Fun 4),a\n"
                       "$1000,192.168.1.2,7,1,RO - Input Register (Fun 4),b\n"
                       "$3002,192.168.1.2,7,300,RO - Input Register (Fun 4),c\n");

        QVERIFY(!f.dialog.CsvButtons()->ImportFile(csv));

        QCOMPARE(f.messages->Texts(),
                 QStringList{"Nothing was imported from bad.csv; fix these lines and import it again:\n\n"
                             "Line 3, CANOpen Index: Error!! CANOpen Index must be between 0x2000 and 0x5FFF.\n"
                             "Line 4, Quantity: Error!! Quantity must be between 0 and 255."});
        QCOMPARE(f.messages->entries.first().kind, MessageKind::Error);
        QCOMPARE(f.Model().Rows().mid(0, 5), FiveRows());
        QCOMPARE(f.dialog.UndoStack()->count(), 0);

        // A file that cannot be opened also fails and adds one more message.
        QVERIFY(!f.dialog.CsvButtons()->ImportFile(f.folder.filePath("missing.csv")));
        QCOMPARE(f.messages->Texts().size(), 2);
    }

    // A long file is read off the event loop: the window answers (the timer
    // below runs during the import) and Cancel in the progress box drops it.
    void ImportCsv_LongFile_CancelTakesNothing()
    {
        Fixture f;
        f.Show(FiveRows());
        const QString csv = f.folder.filePath("long.csv");
        // 1400 rows of about 6000 characters, roughly 8.4 MB. The test relies on the import still
        // running when the 20 ms timer fires.
        QByteArray text = "Index,Address,AddressWord,Quantity,ReadWrite,Mnemonic\n";
        for (int row = 0; row < 1400; ++row)
            text += "$" + QByteArray::number(0x3000 + row, 16) + ",10.0.0.1,0,1,RO - Input Register (Fun 4),"
                    + QByteArray(6000, 'm') + '\n';
        WriteFile(csv, text);
        bool progressFound = false;
        // The timer can fire only if the event loop turns while ImportFile runs; progressFound
        // records that it did.
        QTimer::singleShot(20, &f.dialog, [&] {
            auto* progress = f.dialog.findChild<QProgressDialog*>("ImportProgress");
            progressFound = progress != nullptr;
            if (progress)
                progress->cancel();
        });

        QVERIFY(!f.dialog.CsvButtons()->ImportFile(csv));

        QVERIFY(progressFound);
        QCOMPARE(f.Model().Rows().mid(0, 5), FiveRows());
        QCOMPARE(f.dialog.UndoStack()->count(), 0);
        // A cancelled import shows no message.
        QCOMPARE(f.messages->Texts(), QStringList());
        // Nothing of the dropped import arrives later.
        QTest::qWait(200);
        QCOMPARE(f.Model().Rows().mid(0, 5), FiveRows());
    }

    // A mnemonic of millions of characters is taken whole but shown cut,
    // with its length, so that painting the grid stays quick.
    void ImportCsv_HugeMnemonic_ShownCutKeptWhole()
    {
        Fixture f;
        const QString csv = f.folder.filePath("huge.csv");
        WriteFile(csv, "Index,Address,AddressWord,Quantity,ReadWrite,Mnemonic\n"
                       "$3000,10.0.0.1,0,1,RO - Input Register (Fun 4),"
                           + QByteArray(2000000, 'h') + "\n");

        QVERIFY(f.dialog.CsvButtons()->ImportFile(csv));

        const QModelIndex cell = f.Model().index(0, SdoMnemonicColumn);
        QCOMPARE(f.Mnemonic(0).size(), 2000000);
        // The display keeps 1000 characters and adds the full length with thousands separators,
        // while Text() returns all 2,000,000.
        QCOMPARE(cell.data(Qt::DisplayRole).toString(), QString(1000, u'h') + "... (2,000,000 characters)");
        QVERIFY(cell.data(Qt::ToolTipRole).toString().size() < 5000);
    }

    // Type to Unit go out with their rows; an import takes the file's, or,
    // from a file without those columns, each row keeps its index's.
    void Csv_FormatsFollowTheirIndex()
    {
        Fixture f;
        f.Show({NumberedRow(1), NumberedRow(2)});
        // Row 0 gets a type and unit, and row 1 only a unit; these are the formats the imports
        // below must match by index.
        f.Model().setData(f.Model().index(0, SdoTypeColumn), "float32");
        f.Model().setData(f.Model().index(0, SdoUnitColumn), "V");
        f.Model().setData(f.Model().index(1, SdoUnitColumn), "A");
        const QString out = f.folder.filePath("out.csv");

        QVERIFY(f.dialog.CsvButtons()->ExportFile(out));
        // Formats follow the mnemonic in the order Type, Order, Scale, Offset and Unit; only Type
        // and Unit are set here.
        QVERIFY(ReadFile(out).contains(",V1,float32,,,,V\r\n"));

        const QString plain = f.folder.filePath("plain.csv");
        WriteFile(plain, "Index,Address,AddressWord,Quantity,ReadWrite,Mnemonic\r\n"
                         "$2002,10.0.0.2,7,1,RO - Input Register (Fun 4),b\r\n"
                         "$3000,10.0.0.3,8,1,RO - Input Register (Fun 4),c\r\n");
        // The plain file has no format columns. Its $2002 row lands at row 0 and takes index
        // $2002's unit A from the old row 1; $3000 had no format, so it gets none.
        QVERIFY(f.dialog.CsvButtons()->ImportFile(plain));
        QCOMPARE(f.Model().Formats().mid(0, 3), (QList<ValueFormatTexts>{{"", "", "", "", "A"}, {}, {}}));

        const QString typed = f.folder.filePath("typed.csv");
        // The literal is split after the hex escape, so the C after it is not read as one more hex
        // digit.
        WriteFile(typed, "Index,Address,AddressWord,Quantity,ReadWrite,Mnemonic,Type,Scale,Unit\r\n"
                         "$2001,10.0.0.1,7,1,RO - Input Register (Fun 4),a,INT16,0.1,\xC2\xB0"
                         "C\r\n");
        QVERIFY(f.dialog.CsvButtons()->ImportFile(typed));
        // The file's type is written in lower case, and its scale goes into the third format
        // field; the format for $2002 from before is gone.
        QCOMPARE(f.Model().Formats().mid(0, 2), (QList<ValueFormatTexts>{{"int16", "", "0.1", "", "°C"}, {}}));
        QVERIFY(f.messages->Texts().isEmpty());
    }

    // Export writes the grid as shown, not the document on disk.
    void ExportCsv_WritesTheRowsShown()
    {
        Fixture f;
        // A document already on disk; the export must not read it.
        WriteFile(f.workspace.VariablesPath, "<C_TO_Customer_Protocol/>");
        f.Show({NumberedRow(1), {"$2002", "10.0.0.2", "0", "1", AccessCodeTexts[1], "with \"quote\""}});
        const QString csv = f.folder.filePath("out.csv");

        QVERIFY(f.dialog.CsvButtons()->ExportFile(csv));

        // A field with a comma or a quote is quoted, with inner quotes doubled; the ReadWrite text
        // of AccessCodeTexts[1] contains a comma. Lines end in CRLF, and the five format columns
        // are empty.
        QCOMPARE(ReadFile(csv),
                 QByteArray("Index,Address,AddressWord,Quantity,ReadWrite,Mnemonic,Type,Order,Scale,Offset,Unit\r\n"
                            "$2001,10.0.0.1,2,2,RO - Holding Register (Fun 3),V1,,,,,\r\n"
                            "$2002,10.0.0.2,0,1,\"RW - Holding Register (Fun 3,6)\",\"with \"\"quote\"\"\",,,,,\r\n"));
        // A path in a folder that does not exist fails with one message.
        QVERIFY(!f.dialog.CsvButtons()->ExportFile(f.folder.filePath("no/such/folder/out.csv")));
        QCOMPARE(f.messages->Texts().size(), 1);
    }

    // Word 65535 with Quantity 4: marked (colour and tool tip), saved all the same.
    void RegistersPast65535_MarkedButSaved()
    {
        Fixture f;
        // Word 65535 with quantity 4 covers registers 65535 to 65538, three past the last.
        f.Show({{"$2000", "10.0.0.1", "65535", "4", AccessCodeTexts[0], ""}, NumberedRow(2)});
        const QModelIndex word = f.Model().index(0, SdoAddressWordColumn);

        // Both the word and quantity cells are coloured; the index cell and row 1's cells are not.
        QVERIFY(f.Model().data(word, Qt::BackgroundRole).isValid());
        QVERIFY(f.Model().data(f.Model().index(0, SdoQuantityColumn), Qt::BackgroundRole).isValid());
        QVERIFY(!f.Model().data(f.Model().index(1, SdoAddressWordColumn), Qt::BackgroundRole).isValid());
        QVERIFY(!f.Model().data(f.Model().index(0, SdoIndexColumn), Qt::BackgroundRole).isValid());
        QVERIFY(f.Model().data(word, Qt::ToolTipRole).toString().contains("goes past register 65535 (up to 65538)"));

        // Accept saves without any message, and both rows are read back from the file.
        f.dialog.Accept();

        QCOMPARE(f.messages->Texts(), QStringList());
        QCOMPARE(ReadSdoVariables(f.workspace.VariablesPath).Rows.size(), 2);
    }

    void ReadValues_HexToggle()
    {
        Fixture f;
        f.Show(FiveRows());
        // The tool tip is the given prefix followed by the values. In hex, 17 is $0011 and 4711 is
        // $1267, each padded to four digits.
        f.Model().SetReadResult(0, SdoTableModel::ReadMark::Answered, "ok: 10.0.0.1 word 2 x2: ", {17, 4711});

        QCOMPARE(f.Model().headerData(0, Qt::Vertical, Qt::ToolTipRole).toString(),
                 QStringLiteral("ok: 10.0.0.1 word 2 x2: 17 4711"));
        f.dialog.ReadPanel()->HexToggle()->click();
        QCOMPARE(f.Model().headerData(0, Qt::Vertical, Qt::ToolTipRole).toString(),
                 QStringLiteral("ok: 10.0.0.1 word 2 x2: $0011 $1267"));
        QVERIFY(f.Model().data(f.Model().index(0, 0), Qt::ToolTipRole).toString().endsWith("$0011 $1267"));
    }

    // "Read/Write" is wide enough for the longest access text.
    void AccessColumn_ShowsItsTextsWhole()
    {
        Fixture f;
        int widest = 0;
        // The widest access text is measured in the grid's own font.
        for (const QString& text : AccessCodeTexts)
            widest = std::max(widest, f.grid->fontMetrics().horizontalAdvance(text));

        QVERIFY(f.grid->columnWidth(SdoAccessColumn) > widest);
        // Every column in view, unless the screen is too narrow for the dialog.
        if (f.dialog.width() < f.dialog.screen()->availableGeometry().width())
            QVERIFY(f.grid->horizontalHeader()->length() <= f.grid->viewport()->width());
    }
};

// The .moc include is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(SdoGridToolsTest)
#include "test_sdogridtools.moc"
