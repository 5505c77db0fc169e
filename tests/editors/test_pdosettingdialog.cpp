/*
 * Drives PdoSettingDialog from end to end over a temporary project folder. Showing the dialog
 * reads pdo.xml and decoding.xml into eight word grids, their Dimension selectors and four hidden
 * selectors. OK checks every edited cell and writes the documents only when all of them pass, and
 * a single undo history covers every grid and selector. The Project fixture owns the folder, the
 * workspace and the dialog; its Cell and SetCell helpers take word numbers 1 to 4, while Select
 * and SetCurrentCell take 0-based model rows. ScopedMessageRecorder collects the errors and
 * questions the dialog raises and supplies the answers.
 */
#include "common/messagerecorder.h"
#include "common/testfiles.h"
#include "documents/valueformats.h"
#include "editors/pdocelldelegate.h"
#include "editors/pdosettingdialog.h"
#include "editors/pdotablemodel.h"
#include "workspace/workspace.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

using namespace trellim;
using namespace trellim::fixtures;

namespace {

// Sets all 16 transmit Delta Send entries, TP1_W1 through TP4_W4, to nullopt;
// Show_NoDeltaSend_All1000 expects every Delta Send cell to read 1000 afterwards.
Overrides WithoutDeltaSend(Overrides overrides)
{
    for (int pdo = 1; pdo <= 4; ++pdo) {
        for (int word = 1; word <= 4; ++word)
            overrides[QStringLiteral("TP%1_W%2_Delta_Send").arg(pdo).arg(word)] = std::nullopt;
    }
    return overrides;
}

// Word 1 of the PDO has the address bytes 10, 30 and 40: B2 is missing.
Overrides WithFirstAddressLackingB2(Overrides overrides, const QString& prefix)
{
    const QString address = prefix + QStringLiteral("_W1_Add_Dev_IP_B");
    overrides[address + "1"] = QStringLiteral("10");
    // Only B2 is set to nullopt; Show_PartialAddressInPdo1 expects its error text to name
    // TP1_W1_Add_Dev_IP_B2.
    overrides[address + "2"] = std::nullopt;
    overrides[address + "3"] = QStringLiteral("30");
    overrides[address + "4"] = QStringLiteral("40");
    return overrides;
}

// The transmit grids come first and the receive grids after them. EditableCells, DefaultCells and
// the layout table all walk the grids in this order, and index i here pairs with kLengths[i].
const QStringList kGrids = {"SG_TP1", "SG_TP2", "SG_TP3", "SG_TP4", "SG_RP1", "SG_RP2", "SG_RP3", "SG_RP4"};
// Listed in the same order as kGrids, so entry i of Lengths() belongs to grid kGrids[i].
const QStringList kLengths = {"CB_DIM_T1", "CB_DIM_T2", "CB_DIM_T3", "CB_DIM_T4",
                              "CB_DIM_R1", "CB_DIM_R2", "CB_DIM_R3", "CB_DIM_R4"};

// A project folder with the dialog over it; pdo.xml is written on request.
struct Project {
    // Members are built in declaration order and destroyed in reverse. So the folder exists before
    // the dialog and outlives it, and workspace is built before the dialog takes its address.
    QTemporaryDir dir;
    Workspace workspace;
    PdoSettingDialog dialog{&workspace};

    Project()
    {
        workspace.ProjectFolder = dir.path();
        workspace.PdoPath = dir.filePath("pdo.xml");
        // The grids are otherwise made at the first showing.
        dialog.EnsureContents();
    }

    // The dialog reads this file when it is shown, so Use has to run before show(); the Show tests
    // depend on that order.
    void Use(const QByteArray& pdoXml) { WriteFile(workspace.PdoPath, pdoXml); }

    // qFatal ends the whole run on a misspelled name, rather than letting a null pointer crash
    // some later call.
    QTableView* Grid(const QString& name) const
    {
        auto* grid = dialog.findChild<QTableView*>(name);
        if (!grid)
            qFatal("no grid %s", qPrintable(name));
        return grid;
    }

    QComboBox* Combo(const QString& name) const
    {
        auto* combo = dialog.findChild<QComboBox*>(name);
        if (!combo)
            qFatal("no selector %s", qPrintable(name));
        return combo;
    }

    QTabWidget* Pages() const { return dialog.findChild<QTabWidget*>("AdvPageControl1"); }

    // Row is the word (1..4): row 0 of the grid's drawing is its title row.
    QString Cell(const QString& grid, int row, int column) const
    {
        // Model rows are 0-based, so word 3 in column 2 is read from index (2, 2).
        const QAbstractItemModel* model = Grid(grid)->model();
        return model->data(model->index(row - 1, column)).toString();
    }

    // As the user types it: one undo step.
    void SetCell(const QString& grid, int row, int column, const QString& text)
    {
        QAbstractItemModel* model = Grid(grid)->model();
        // The text goes through setData, the same path an editor's commit takes. A failing QVERIFY
        // returns only from this helper, so the calling test carries on after it has been marked
        // failed.
        QVERIFY(model->setData(model->index(row - 1, column), text));
    }

    // Selects the cells from (top, left) to (bottom, right), 0-based.
    void Select(const QString& grid, int top, int left, int bottom, int right)
    {
        QTableView* view = Grid(grid);
        const QAbstractItemModel* model = view->model();
        // The block is added to whatever is already selected; a test that needs only this block
        // clears the selection first.
        view->selectionModel()->select(QItemSelection(model->index(top, left), model->index(bottom, right)),
                                       QItemSelectionModel::Select);
    }

    void SetCurrentCell(const QString& grid, int row, int column)
    {
        QTableView* view = Grid(grid);
        // Unlike Cell and SetCell, this takes a 0-based model row.
        view->setCurrentIndex(view->model()->index(row, column));
    }

    // Every editable cell, grid by grid, row by row.
    QStringList EditableCells() const
    {
        // Columns start at 2, just past Index and Description. Each grid's column count is read
        // from its model because transmit grids have 11 columns and receive grids 10. That gives 4
        // × 4 × 9 + 4 × 4 × 8 = 272 entries.
        QStringList cells;
        for (const QString& grid : kGrids) {
            for (int row = 1; row <= 4; ++row) {
                for (int column = 2; column < Grid(grid)->model()->columnCount(); ++column)
                    cells.append(Cell(grid, row, column));
            }
        }
        return cells;
    }

    QStringList Lengths() const
    {
        QStringList texts;
        for (const QString& name : kLengths)
            texts.append(Combo(name)->currentText());
        return texts;
    }

    // The OK button is found by its object name and clicked, so its own handler runs the checks
    // just as a user's click would.
    void PressOk() { dialog.findChild<QPushButton*>("LbButton1")->click(); }

    QByteArray Saved() const { return ReadFile(workspace.PdoPath); }
};

// What a project without pdo.xml shows: transmit Delta Send "1000", the rest empty.
QStringList DefaultCells()
{
    QStringList cells;
    for (const QString& grid : kGrids) {
        // Receive grids have no Delta Send column, so only names starting with SG_T get the 1000
        // entry.
        const bool transmit = grid.startsWith("SG_T");
        for (int row = 1; row <= 4; ++row) {
            // These two are Add Dev and Add Data, the first two editable columns.
            cells << ""
                  << "";
            if (transmit)
                cells << "1000";
            cells << "";
            cells << QStringList(5); // Type to Unit
        }
    }
    return cells;
}

} // namespace

// Every slot builds its own Project, so no file, selection or undo step carries over from one test
// to the next.
class PdoSettingDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Layout_NamesCaptionsAndColumns()
    {
        Project p;

        QCOMPARE(p.dialog.windowTitle(), QStringLiteral("PDO Setting"));
        QCOMPARE(p.Pages()->count(), 2);
        QCOMPARE(p.Pages()->tabText(0), QStringLiteral("Transmit PDO   "));
        QCOMPARE(p.Pages()->tabText(1), QStringLiteral("Receive PDO   "));
        QCOMPARE(p.Pages()->widget(0)->objectName(), QStringLiteral("AdvTabSheet1"));
        QCOMPARE(p.Pages()->widget(1)->objectName(), QStringLiteral("AdvTabSheet2"));
        QCOMPARE(p.dialog.findChild<QPushButton*>("LbButton1")->text(), QStringLiteral("&OK"));
        QCOMPARE(p.dialog.findChild<QPushButton*>("LbButton2")->text(), QStringLiteral("&Cancel"));

        // For each panel: its frame name, its caption label, the first word's Index text and the
        // fourth word's Description text, in kGrids order.
        const struct {
            const char* panel;
            const char* caption;
            const char* index1;
            const char* description4;
        } panels[] = {
            {"P_TPDO1", "Transmit PDO 1", "6000", "TPDO1_W4"}, {"P_TPDO2", "Transmit PDO 2", "6010", "TPDO2_W4"},
            {"P_TPDO3", "Transmit PDO 3", "6020", "TPDO4_W4"}, {"P_TPDO4", "Transmit PDO 4", "6030", "TPDO5_W4"},
            {"P_RPDO1", "Receive PDO 1", "6100", "RPDO1_W4"},  {"P_RPDO2", "Receive PDO 2", "6110", "RPDO2_W4"},
            {"P_RPDO3", "Receive PDO 4", "6120", "RPDO4_W4"},  {"P_RPDO4", "Receive PDO 5", "6130", "RPDO5_W4"},
        };
        const QStringList formatTitles = {"Type", "Order", "Scale", "Offset", "Unit"};
        const QStringList transmitTitles =
            QStringList{"Index", "Description", "Add Dev", "Add Data", "Delta Send", "Mnemonic"} + formatTitles;
        const QStringList receiveTitles =
            QStringList{"Index", "Description", "Add Dev", "Add Data", "Mnemonic"} + formatTitles;
        for (int i = 0; i < 8; ++i) {
            auto* panel = p.dialog.findChild<QFrame*>(panels[i].panel);
            QVERIFY2(panel, panels[i].panel);
            QStringList labels;
            for (const QLabel* label : panel->findChildren<QLabel*>())
                labels.append(label->text());
            // The comparison depends on the order findChildren returns the labels in: caption
            // first, then Dimension, then bytes.
            QCOMPARE(labels, (QStringList{panels[i].caption, "Dimension", "bytes"}));

            QTableView* grid = p.Grid(kGrids[i]);
            const QAbstractItemModel* model = grid->model();
            QVERIFY(panel->isAncestorOf(grid));
            QCOMPARE(model->rowCount(), 4);
            QStringList titles;
            for (int column = 0; column < model->columnCount(); ++column)
                titles.append(model->headerData(column, Qt::Horizontal).toString());
            QCOMPARE(titles, i < 4 ? transmitTitles : receiveTitles);
            QCOMPARE(p.Cell(kGrids[i], 1, 0), QString::fromLatin1(panels[i].index1));
            // The fourth word's Index is the first's with its last digit replaced by 3, so 6000
            // becomes 6003.
            QCOMPARE(p.Cell(kGrids[i], 4, 0), QString::fromLatin1(panels[i].index1).chopped(1) + "3");
            QCOMPARE(p.Cell(kGrids[i], 4, 1), QString::fromLatin1(panels[i].description4));
            // Only columns 2 and up accept edits; Index and Description are fixed in every grid.
            for (int column = 0; column < model->columnCount(); ++column)
                QCOMPARE(bool(model->flags(model->index(0, column)) & Qt::ItemIsEditable), column >= 2);

            QComboBox* length = p.Combo(kLengths[i]);
            QVERIFY(panel->isAncestorOf(length));
            QVERIFY(!length->isEditable());
            // Items run 2, 4, 6 and 8 bytes: index 1 is 4 bytes in the fit test, and Key_Up from 8
            // gives 6 in the undo test.
            QCOMPARE(length->count(), 4);
            QCOMPARE(length->itemText(0), QStringLiteral("2"));
            QCOMPARE(length->itemText(3), QStringLiteral("8"));
        }

        // These selectors stay hidden, yet they still load and save; Show_FullDocument and the
        // round trip check their indexes.
        for (const char* name : {"CB_TP1", "CB_TP2", "CB_RP1", "CB_RP2"}) {
            QComboBox* selector = p.Combo(name);
            QVERIFY(selector->isHidden());
            QCOMPARE(selector->count(), 4);
            QCOMPARE(selector->itemText(3), QString(name).startsWith("CB_T") ? "dd" : "R_dd");
        }
    }

    // The offscreen screen is 800 x 600: the dialog shrinks to it and its
    // pages scroll; the address column holds the widest address; one grid
    // shows a selection at a time; words beyond the dimension say so.
    void Layout_FitsTheScreen_OneSelection_WordsBeyondTheDimension()
    {
        Project p;
        p.dialog.show();
        const QRect room = p.dialog.screen()->availableGeometry();
        // If the check fails, the message shows the height that was too tall.
        QVERIFY2(p.dialog.height() < room.height(), qPrintable(QString::number(p.dialog.height())));
        QVERIFY(p.dialog.findChild<QPushButton*>("LbButton1")->geometry().bottom() < p.dialog.height());

        QTableView* tp1 = p.Grid("SG_TP1");
        const int addDevWidth = tp1->columnWidth(2);
        // The Add Dev column must be wide enough for the widest dotted address, four groups of
        // three digits.
        QVERIFY(tp1->fontMetrics().horizontalAdvance("255.255.255.255") < addDevWidth);

        // Setting TP2's current cell after TP1's must leave TP1 with an empty selection and TP2
        // with that one cell.
        p.SetCurrentCell("SG_TP1", 0, 2);
        p.SetCurrentCell("SG_TP2", 1, 3);
        QVERIFY(tp1->selectionModel()->selection().isEmpty());
        QCOMPARE(p.Grid("SG_TP2")->selectionModel()->selectedIndexes().size(), 1);

        p.Combo("CB_DIM_T1")->setCurrentIndex(1); // 4 bytes: words 1 and 2
        QStyleOptionViewItem option;
        // The option is built from word 3's Add Dev cell and reused for rows 0 and 1, since all of
        // them share the column's width.
        option.rect = tp1->visualRect(tp1->model()->index(2, 2));
        option.fontMetrics = tp1->fontMetrics();
        auto* delegate = qobject_cast<PdoCellDelegate*>(tp1->itemDelegate());
        QVERIFY(delegate);
        const auto toolTip = [&](int row) { return delegate->ToolTipText(option, tp1->model()->index(row, 2)); };
        // Seven dotted groups are much wider than the column, so word 1's tooltip shows the full
        // text.
        p.SetCell("SG_TP1", 1, 2, "255.255.255.255.255.255.255");
        QCOMPARE(toolTip(0), QStringLiteral("255.255.255.255.255.255.255")); // clipped: the whole text
        // Each word is 2 bytes, so 4 bytes cover words 1 and 2 only. Word 3 therefore gets the
        // warning even though its cell is empty.
        QCOMPARE(toolTip(2), QStringLiteral("Word 3 is beyond the PDO's dimension (4 bytes): it is saved, but the PDO "
                                            "does not carry it."));
        // Word 2 lies within the dimension and its text is empty, so it gets no tooltip at all.
        QCOMPARE(toolTip(1), QString());
    }

    // A drop-down cell editor commits its typed text on Return, Enter and Tab,
    // and keeps the cell's old text on Escape; each closes the editor.
    void DropDownEditor_KeysCommitOrRevert_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Return") << int(Qt::Key_Return) << "int16";
        QTest::newRow("Enter") << int(Qt::Key_Enter) << "int16";
        QTest::newRow("Tab") << int(Qt::Key_Tab) << "int16";
        // float32 is the text SetCell put in before the editor opened, so Escape must bring it
        // back.
        QTest::newRow("Escape") << int(Qt::Key_Escape) << "float32";
    }

    void DropDownEditor_KeysCommitOrRevert()
    {
        QFETCH(int, key);
        QFETCH(QString, expected);
        Project p;
        ScopedMessageRecorder messages;
        p.dialog.show();
        p.dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.dialog));
        QTableView* grid = p.Grid("SG_TP1");
        // Column 6 is Type in a transmit grid; the header check fails first if the columns are
        // ever reordered.
        const int type = 6;
        QCOMPARE(grid->model()->headerData(type, Qt::Horizontal).toString(), "Type");
        p.SetCell("SG_TP1", 1, type, "float32");
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, type));
        // edit() opens the delegate's editor, which is then found below the grid by its object
        // name TypeEditor.
        grid->edit(grid->currentIndex());
        // The QPointer becomes null once the editor is deleted, which is what QTRY_VERIFY(!combo)
        // waits for after the key.
        QPointer<QComboBox> combo = grid->findChild<QComboBox*>("TypeEditor");
        QVERIFY(combo);
        // Focus may arrive after edit() returns, so this polls until the combo holds it before
        // typing.
        QTRY_COMPARE(QApplication::focusWidget(), combo.data());
        // Selecting everything first makes the typed int16 replace float32 instead of being added
        // to it.
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo, "int16");
        QCOMPARE(combo->currentText(), "int16");

        // The key goes to whichever widget has focus, which may be the combo's line edit rather
        // than the combo itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

        QTRY_VERIFY(!combo);
        QCOMPARE(p.Cell("SG_TP1", 1, type), expected);
        // The key is the cell's: the dialog stays open and nothing is saved.
        QVERIFY(p.dialog.isVisible());
        QVERIFY(!QFile::exists(p.workspace.PdoPath));
        QCOMPARE(messages->Texts(), QStringList());
    }

    void Show_NoFile_DefaultsOnEveryShowing_PageKept()
    {
        Project p;
        ScopedMessageRecorder messages;

        // With no pdo.xml, the first showing opens on the transmit page and shows only the default
        // cells.
        p.dialog.show();
        QCOMPARE(p.Pages()->currentIndex(), 0);
        QCOMPARE(p.EditableCells(), DefaultCells());
        QCOMPARE(p.Lengths(), QStringList(8, "8"));

        p.SetCell("SG_RP1", 2, 4, "typed");
        p.SetCell("SG_TP3", 1, 4, "5");
        p.Combo("CB_DIM_T1")->setCurrentIndex(0);
        p.Pages()->setCurrentIndex(1);
        // reject throws the edits away. The next showing reloads the defaults and the default
        // lengths, but the chosen page is kept.
        p.dialog.reject();
        p.dialog.show();

        QCOMPARE(p.EditableCells(), DefaultCells());
        QCOMPARE(p.Lengths(), QStringList(8, "8"));
        // Of everything changed before reject, only the page index survives a new showing.
        QCOMPARE(p.Pages()->currentIndex(), 1);
        QCOMPARE(messages->Texts(), QStringList());
        QVERIFY(!QFile::exists(p.workspace.PdoPath));
    }

    void Show_FullDocument_CellsAndSelectors()
    {
        Project p;
        p.Use(PdoXml(MixedPdoOverrides()));
        ScopedMessageRecorder messages;

        p.dialog.show();

        QCOMPARE(messages->Texts(), QStringList());
        QCOMPARE(p.Cell("SG_TP2", 3, 2), QStringLiteral("192.168.1.125"));
        QCOMPARE(p.Cell("SG_TP2", 3, 3), QStringLiteral("100"));
        QCOMPARE(p.Cell("SG_TP2", 3, 5), QStringLiteral("Pressure"));
        QCOMPARE(p.Cell("SG_TP1", 1, 3), QStringLiteral("$FFFF"));
        QCOMPARE(p.Cell("SG_TP1", 1, 4), QStringLiteral("0x10"));
        QCOMPARE(p.Cell("SG_TP1", 1, 5), QString::fromUtf8("Température"));
        QCOMPARE(p.Cell("SG_TP3", 4, 4), QString()); // an empty Delta Send stays empty
        QCOMPARE(p.Cell("SG_RP1", 1, 4), QString::fromUtf8("Valve 温度"));
        // A receive grid has no Delta Send, so its column 4 is Mnemonic, not Delta Send as in a
        // transmit grid.
        QCOMPARE(p.Grid("SG_RP1")->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Mnemonic"));
        QCOMPARE(p.Cell("SG_RP4", 4, 2), QStringLiteral("1.2.3.4"));
        // Length codes 7, 1, 0, "x" / 0, 2, 3, 1.
        QCOMPARE(p.Lengths(), (QStringList{"", "4", "2", "8", "2", "6", "8", "4"}));
        // Code n picks item n, so 0 shows 2 and 3 shows 8. T1's code 7 is past the four items and
        // leaves no current item and an empty text, while T4's x shows 8.
        QCOMPARE(p.Combo("CB_DIM_T1")->currentIndex(), -1);
        // ComboBox 2, 9, $1, 0.
        QCOMPARE(p.Combo("CB_TP1")->currentIndex(), 2);
        // 9 is past the four items, so no item is current.
        QCOMPARE(p.Combo("CB_TP2")->currentIndex(), -1);
        // The $1 in the document selects index 1.
        QCOMPARE(p.Combo("CB_RP1")->currentIndex(), 1);
        QCOMPARE(p.Combo("CB_RP2")->currentIndex(), 0);
    }

    void Show_NoDeltaSend_All1000()
    {
        Project p;
        p.Use(PdoXml(WithoutDeltaSend(MixedPdoOverrides())));

        p.dialog.show();

        // Only the four transmit grids carry Delta Send, in column 4, and a missing element loads
        // as 1000.
        for (int grid = 0; grid < 4; ++grid) {
            for (int row = 1; row <= 4; ++row)
                QCOMPARE(p.Cell(kGrids[grid], row, 4), QStringLiteral("1000"));
        }
    }

    void Show_PartialAddressInPdo3_GoesOn()
    {
        Project p;
        p.Use(PdoXml(WithFirstAddressLackingB2(MixedPdoOverrides(), "TP3")));
        ScopedMessageRecorder messages;

        p.dialog.show();

        QCOMPARE(messages->Texts(), QStringList());
        // With B2 missing, TP3's word 1 shows only the bytes before the gap, 10 and a dot. Loading
        // carries on to TP3's word 4 and to the receive grids.
        QCOMPARE(p.Cell("SG_TP3", 1, 2), QStringLiteral("10."));
        QCOMPARE(p.Cell("SG_TP3", 4, 2), QStringLiteral("10.1.2.3"));
        QCOMPARE(p.Cell("SG_RP4", 4, 2), QStringLiteral("1.2.3.4"));
        // R4's length still loads from the document, so the gap in TP3 did not stop the reading.
        QCOMPARE(p.Combo("CB_DIM_R4")->currentText(), QStringLiteral("4"));
    }

    void Show_PartialAddressInPdo1_StopsWithMessage()
    {
        Project p;
        p.Use(PdoXml(WithFirstAddressLackingB2(MixedPdoOverrides(), "TP1")));
        // Set as a previous showing would have left them: an early stop keeps them.
        p.Combo("CB_DIM_T1")->setCurrentIndex(1);
        p.Combo("CB_DIM_R4")->setCurrentIndex(0);
        ScopedMessageRecorder messages;

        p.dialog.show();

        // There is exactly one error message, naming the missing element and the file's path, and
        // the dialog still opens.
        QCOMPARE(messages->entries.size(), 1);
        QCOMPARE(messages->entries[0].kind, MessageKind::Error);
        QVERIFY2(messages->entries[0].text.contains("TP1_W1_Add_Dev_IP_B2"), qPrintable(messages->entries[0].text));
        QVERIFY(messages->entries[0].text.contains(p.workspace.PdoPath));
        QVERIFY(p.dialog.isVisible());
        // Only TP1 word 1's Add Dev holds its partial 10. text. Every other cell is empty, default
        // Delta Send included, which shows the grids were emptied before the stop.
        QStringList expected(p.EditableCells().size(), QString());
        expected[0] = QStringLiteral("10.");
        QCOMPARE(p.EditableCells(), expected);
        // CB_TP1 shows the document's 2 even though loading stopped at TP1's first word.
        QCOMPARE(p.Combo("CB_TP1")->currentIndex(), 2);
        // CB_DIM_T1 and CB_DIM_R4 keep the 4 and 2 set above rather than the document's codes; the
        // other six read 8.
        QCOMPARE(p.Lengths(), (QStringList{"4", "8", "8", "8", "8", "8", "8", "2"}));
    }

    void Show_NotWellFormed_StopsBeforeAnyValue()
    {
        Project p;
        QFile file(p.workspace.PdoPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The root element and the first element are opened and never closed, so the document is
        // not well formed.
        file.write("<PDO_Setting><Trasmite_PDO1>");
        file.close();
        ScopedMessageRecorder messages;

        p.dialog.show();

        QCOMPARE(messages->entries.size(), 1);
        QCOMPARE(messages->entries[0].kind, MessageKind::Error);
        // Every editable cell is empty, not even a default Delta Send, so nothing at all was shown
        // from the file.
        QCOMPARE(p.EditableCells(), QStringList(p.EditableCells().size(), QString()));
    }

    void Ok_OneCell_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message"); // empty: saved
        QTest::addColumn<QString>("element"); // saved as the cell's text

        // Messages quote the typed text in brackets and end with a space. They are compared whole,
        // so any change in wording or spacing fails the row.
        const QString address = "Error in Transmit PDO2!! Address Device TCP [192.168.1] must be a valid "
                                "TCP IP Address (Ex. 192.168.1.125). ";
        QTest::newRow("short address") << "SG_TP2" << 2 << 2 << "192.168.1" << address << "";
        QTest::newRow("octet 256") << "SG_RP2" << 1 << 2 << "256.1.1.1"
                                   << "Error in Recive PDO2!! Address Device TCP [256.1.1.1] must be a valid "
                                      "TCP IP Address (Ex. 192.168.1.125). "
                                   << "";
        QTest::newRow("lowest address") << "SG_TP1" << 1 << 2 << "0.0.0.0"
                                        << ""
                                        << "";
        QTest::newRow("highest address") << "SG_RP4" << 4 << 2 << "255.255.255.255"
                                         << ""
                                         << "";
        // Add Data accepts 0 to $FFFF, that is 65535, so 65536 is one past the top.
        QTest::newRow("add data 65536") << "SG_RP3" << 2 << 3 << "65536"
                                        << "Error in Recive PDO3!! Address Data must be between 0 and $FFFF. "
                                        << "";
        QTest::newRow("add data $FFFF") << "SG_RP3" << 2 << 3 << "$FFFF"
                                        << ""
                                        << "RP3_W2_Add_Data";
        QTest::newRow("add data 65535") << "SG_RP3" << 2 << 3 << "65535"
                                        << ""
                                        << "RP3_W2_Add_Data";
        // -1 is below Delta Send's range, while x20 passes and is saved unchanged as the text of
        // TP4_W3_Delta_Send.
        QTest::newRow("delta send -1") << "SG_TP1" << 1 << 4 << "-1"
                                       << "Error in Transmit PDO1!! Value of Delta Send must be between 0 and $FFFF. "
                                       << "";
        QTest::newRow("delta send hex") << "SG_TP4" << 3 << 4 << "x20"
                                        << ""
                                        << "TP4_W3_Delta_Send";
        // Mnemonic is column 4 in a receive grid and column 5 in a transmit grid. Texts that fail
        // as numbers elsewhere are saved here as typed.
        QTest::newRow("receive mnemonic") << "SG_RP1" << 4 << 4 << "-1"
                                          << ""
                                          << "RP1_W4_Add_Mnemonic";
        QTest::newRow("transmit mnemonic") << "SG_TP2" << 4 << 5 << "65536"
                                           << ""
                                           << "TP2_W4_Add_Mnemonic";
    }

    void Ok_OneCell()
    {
        QFETCH(QString, grid);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, element);
        Project p;
        p.dialog.show();
        p.SetCell(grid, row, column, text);
        // The recorder starts after the edit, so it holds only what OK raises.
        ScopedMessageRecorder messages;

        p.PressOk();

        // On a refusal the dialog stays open, writes no file, makes the refused cell current (its
        // 0-based row is the word minus 1) and keeps the typed text.
        if (!message.isEmpty()) {
            QCOMPARE(messages->Texts(), QStringList{message});
            QCOMPARE(messages->entries[0].kind, MessageKind::Error);
            QCOMPARE(messages->entries[0].title, QStringLiteral("Error"));
            QVERIFY(p.dialog.isVisible());
            QVERIFY(!QFile::exists(p.workspace.PdoPath));
            QCOMPARE(p.Grid(grid)->currentIndex().row(), row - 1);
            QCOMPARE(p.Grid(grid)->currentIndex().column(), column);
            QCOMPARE(p.Cell(grid, row, column), text);
            return;
        }
        QCOMPARE(messages->Texts(), QStringList());
        QVERIFY(!p.dialog.isVisible());
        QCOMPARE(p.dialog.result(), int(QDialog::Accepted));
        // Only rows that name an element check the file, and that element must hold exactly the
        // typed text.
        if (!element.isEmpty())
            QVERIFY(p.Saved().contains(QString("<%1>%2</%1>").arg(element, text).toUtf8()));
    }

    // Each word's Type to Unit go to decoding.xml beside pdo.xml, the SDO rows'
    // entries kept and words that are not mapped left out; a refused cell
    // is named with its word and focused, whichever direction its grid has.
    void Formats_SavedBesideTheWords_RefusedCellNamed()
    {
        Project p;
        const QString decoding = p.dir.filePath("decoding.xml");
        // decoding.xml holds one SDO entry, which must survive the save, and an entry for RP1 word
        // 3, a word given no address.
        WriteFile(decoding, "<Decoding><Sdo Index=\"$2000\" Type=\"float32\"/>"
                            "<PdoWord Pdo=\"RP1\" Word=\"3\" Type=\"int16\"/></Decoding>");
        p.dialog.show();
        // Column 5 is Type in a receive grid, where there is no Delta Send before it.
        QCOMPARE(p.Cell("SG_RP1", 3, 5), "int16");
        p.SetCell("SG_TP1", 2, 2, "127.0.0.1");
        p.SetCell("SG_TP1", 2, 3, "$0A");
        p.SetCell("SG_TP1", 2, 6, "int16");
        // In a transmit grid columns 6, 8 and 10 are Type, Scale and Unit, so Order and Offset
        // stay empty.
        p.SetCell("SG_TP1", 2, 8, "0.1");
        p.SetCell("SG_TP1", 2, 10, "°C");
        p.SetCell("SG_RP2", 1, 2, "127.0.0.1");
        p.SetCell("SG_RP2", 1, 3, "$14");
        p.SetCell("SG_RP2", 1, 8, "x"); // Offset of a receive word
        // The model flags the bad Offset with a background colour before OK is ever pressed.
        QVERIFY(p.Grid("SG_RP2")->model()->data(p.Grid("SG_RP2")->model()->index(0, 8), Qt::BackgroundRole).isValid());
        auto* delegate = qobject_cast<PdoCellDelegate*>(p.Grid("SG_RP2")->itemDelegate());
        QStyleOptionViewItem option;
        option.rect = p.Grid("SG_RP2")->visualRect(p.Grid("SG_RP2")->model()->index(0, 8));
        option.fontMetrics = p.Grid("SG_RP2")->fontMetrics();
        QVERIFY(delegate->ToolTipText(option, p.Grid("SG_RP2")->model()->index(0, 8)).startsWith("Offset 'x'"));
        ScopedMessageRecorder messages;

        p.PressOk();

        // The refusal names the PDO and the word rather than a row and column, and it makes (0, 8)
        // the current cell.
        QCOMPARE(
            messages->Texts(),
            QStringList{"Receive PDO 2 word 1: Offset 'x' is not a number; write it with a point, as 0.1 or -40."});
        QCOMPARE(p.Grid("SG_RP2")->currentIndex(), p.Grid("SG_RP2")->model()->index(0, 8));
        QVERIFY(!QFile::exists(p.workspace.PdoPath));

        p.SetCell("SG_RP2", 1, 8, "-40");
        p.PressOk();

        QVERIFY(!p.dialog.isVisible());
        // Two word entries remain, TP1 word 2 and RP2 word 1, the two words given Add Dev and Add
        // Data above. RP1 word 3's loaded entry is gone.
        const ValueFormats saved = ReadValueFormats(decoding).Formats;
        QCOMPARE(saved.Sdo.size(), 1);
        QCOMPARE(saved.PdoWords.keys(),
                 (QList<PdoWordKey>{{PdoDirection::Transmit, 1, 2}, {PdoDirection::Receive, 2, 1}}));
        // The five texts are Type, Order, Scale, Offset and Unit, in the same order as the grid's
        // columns.
        QCOMPARE(*saved.ForPdoWord({PdoDirection::Transmit, 1, 2}), (ValueFormatTexts{"int16", "", "0.1", "", "°C"}));
        QCOMPARE(saved.ForPdoWord({PdoDirection::Receive, 2, 1})->Offset, "-40");

        p.dialog.show();
        QCOMPARE(p.Cell("SG_TP1", 2, 10), "°C");
        QCOMPARE(p.Cell("SG_RP1", 3, 5), QString()); // RP1 word 3 is not mapped: its entry went
    }

    void Ok_FirstFaultWins_AcrossGridsAndWithinRow()
    {
        Project p;
        p.dialog.show();
        p.SetCell("SG_RP1", 1, 2, "1.1.1");
        p.SetCell("SG_TP4", 4, 3, "70000");
        ScopedMessageRecorder messages;
        // The receive page is showing, yet the transmit grid's fault is the one reported, so the
        // checks do not follow the visible page.
        p.Pages()->setCurrentIndex(1);

        p.PressOk();

        QCOMPARE(messages->Texts(), QStringList{"Error in Transmit PDO4!! Address Data must be between 0 and $FFFF. "});
        // The dialog switches to the page that holds the refused cell.
        QCOMPARE(p.Pages()->currentIndex(), 0);
        QCOMPARE(p.Grid("SG_TP4")->currentIndex().row(), 3);
        QCOMPARE(p.Grid("SG_TP4")->currentIndex().column(), 3);

        // With TP4's cell cleared, RP1 word 1 has two faults: Add Dev in column 2 and Add Data in
        // column 3. The one further left is reported.
        p.SetCell("SG_TP4", 4, 3, "");
        p.SetCell("SG_RP1", 1, 3, "x");
        p.PressOk();

        QCOMPARE(messages->Texts().last(), "Error in Recive PDO1!! Address Device TCP [1.1.1] must be a valid TCP IP "
                                           "Address (Ex. 192.168.1.125). ");
        QCOMPARE(p.Pages()->currentIndex(), 1);
        QCOMPARE(p.Grid("SG_RP1")->currentIndex().column(), 2);
        QVERIFY(!QFile::exists(p.workspace.PdoPath));
        QVERIFY(p.dialog.isVisible());
    }

    void Ok_NoInput_WritesTheCompleteDocument()
    {
        Project p;
        p.dialog.show();

        p.PressOk();

        // The saved file is compared byte for byte with a fixture, so element order, default
        // values and layout are all fixed.
        QCOMPARE(p.Saved(), ReadFile(Fixture("pdo_saved_defaults.xml")));
    }

    void Ok_HexAddress_SavedAsDecimal_ShownBackDotted()
    {
        Project p;
        p.dialog.show();
        // $ marks hex bytes: C0, A8, 01 and 7D are saved as 192, 168, 1 and 125.
        p.SetCell("SG_TP1", 1, 2, "$C0.$A8.$01.$7D");

        p.PressOk();

        QVERIFY(p.Saved().contains("<TP1_W1_Add_Dev_IP_B1>192</TP1_W1_Add_Dev_IP_B1>"
                                   "<TP1_W1_Add_Dev_IP_B2>168</TP1_W1_Add_Dev_IP_B2>"
                                   "<TP1_W1_Add_Dev_IP_B3>1</TP1_W1_Add_Dev_IP_B3>"
                                   "<TP1_W1_Add_Dev_IP_B4>125</TP1_W1_Add_Dev_IP_B4>"));
        // A second showing reads the saved bytes back, so the cell shows the address in dotted
        // decimal rather than the hex that was typed.
        p.dialog.show();
        QCOMPARE(p.Cell("SG_TP1", 1, 2), QStringLiteral("192.168.1.125"));
    }

    // Selectors and lengths go back as they were loaded, no selection as -1.
    void Ok_FullDocument_RoundTrip()
    {
        Project p;
        p.Use(PdoXml(MixedPdoOverrides()));
        p.dialog.show();
        const QStringList cells = p.EditableCells();

        p.PressOk();
        const QByteArray saved = p.Saved();
        p.dialog.show();

        QCOMPARE(p.EditableCells(), cells);
        // T1's code 7 matched no item and is written back as -1, and CB_TP2's 9 is written the
        // same way. RP2 keeps its loaded 2.
        QVERIFY(saved.contains("<TP1_Dimension>-1</TP1_Dimension>"));
        QVERIFY(saved.contains("<Trasmite_PDO2><ComboBox>-1</ComboBox>"));
        QVERIFY(saved.contains("<Recive_PDO1><ComboBox>1</ComboBox>"));
        QVERIFY(saved.contains("<RP2_Dimension>2</RP2_Dimension>"));
    }

    void Cancel_WritesNothing()
    {
        Project p;
        p.Use(PdoXml(MixedPdoOverrides()));
        const QByteArray before = p.Saved();
        p.dialog.show();
        p.SetCell("SG_TP1", 2, 3, "7");
        ScopedMessageRecorder messages;

        p.dialog.findChild<QPushButton*>("LbButton2")->click(); // the recorder answers Discard

        // An edit is pending, so Cancel asks exactly once. The Discard answer closes the dialog as
        // Rejected and leaves pdo.xml's bytes unchanged.
        QCOMPARE(messages->questions,
                 QStringList{"PDO Setting has changes that are not saved. Save them before closing?"});
        QVERIFY(!p.dialog.isVisible());
        QCOMPARE(p.dialog.result(), int(QDialog::Rejected));
        QCOMPARE(p.Saved(), before);
    }

    // A changed length selector counts as an edit as much as a cell does.
    void Close_AfterALengthChange_SaveWritesIt()
    {
        Project p;
        p.dialog.show();
        p.Combo("CB_DIM_T2")->setCurrentIndex(0);
        ScopedMessageRecorder messages;
        // This time the recorder answers Save, so closing writes the file and the dialog ends as
        // Accepted.
        messages->unsavedAnswer = UnsavedChangesAnswer::Save;

        p.dialog.close();

        QCOMPARE(messages->questions.size(), 1);
        QVERIFY(!p.dialog.isVisible());
        QCOMPARE(p.dialog.result(), int(QDialog::Accepted));
        // Index 0 is written as code 0, the same code that loading turns back into the 2-byte
        // item.
        QVERIFY(p.Saved().contains("<TP2_Dimension>0</TP2_Dimension>"));
    }

    void Keys_CopyFromOneGrid_PasteIntoAnother_DeleteKeepsFixedColumns()
    {
        Project p;
        p.Use(PdoXml(MixedPdoOverrides()));
        p.dialog.show();
        QTableView* from = p.Grid("SG_TP1");
        // Rows 0 to 1 and columns 2 to 3 are Add Dev and Add Data of TP1's words 1 and 2.
        p.Select("SG_TP1", 0, 2, 1, 3);
        QTest::keyClick(from, Qt::Key_C, Qt::ControlModifier);
        QTableView* to = p.Grid("SG_RP3");
        // Pasting at RP3 word 3's Add Dev puts the two copied rows into words 3 and 4, columns 2
        // and 3.
        p.SetCurrentCell("SG_RP3", 2, 2);

        QTest::keyClick(to, Qt::Key_V, Qt::ControlModifier);

        // As with GridKeys, cells are joined by tabs and every row ends with a newline.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("192.168.1.125\t$FFFF\n10.0.0.1\t31\n"));
        QCOMPARE(p.Cell("SG_RP3", 3, 2), QStringLiteral("192.168.1.125"));
        QCOMPARE(p.Cell("SG_RP3", 4, 3), QStringLiteral("31"));

        to->clearSelection();
        // The block covers Index, Description and Add Dev of words 3 and 4. Delete clears only Add
        // Dev, and column 3 lies outside the block.
        p.Select("SG_RP3", 2, 0, 3, 2);
        QTest::keyClick(to, Qt::Key_Delete);

        // Word 3 of RP3 reads 6122, between the 6120 and 6123 that the layout test checks for this
        // grid.
        QCOMPARE(p.Cell("SG_RP3", 3, 0), QStringLiteral("6122"));
        QCOMPARE(p.Cell("SG_RP3", 3, 1), QStringLiteral("RPDO4_W3"));
        QCOMPARE(p.Cell("SG_RP3", 3, 2), QString());
        QCOMPARE(p.Cell("SG_RP3", 4, 3), QStringLiteral("31"));
    }

    // Cuts and typed texts in any grid are steps of the dialog's one undo
    // history, which a new showing starts afresh.
    void Keys_CutAndTyping_UndoRedoAcrossGrids()
    {
        Project p;
        p.Use(PdoXml(MixedPdoOverrides()));
        p.dialog.show();
        // Keys go to the focused widget, so the window has to be active before any key is sent.
        QVERIFY(QTest::qWaitForWindowActive(&p.dialog));
        const QString mnemonic = p.Cell("SG_RP2", 1, 4);
        QTableView* tp1 = p.Grid("SG_TP1");
        tp1->setFocus();
        p.Select("SG_TP1", 0, 2, 0, 3);

        // The cut copies the block to the clipboard and then empties both cells.
        QTest::keyClick(tp1, Qt::Key_X, Qt::ControlModifier);

        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("192.168.1.125\t$FFFF\n"));
        QCOMPARE(p.Cell("SG_TP1", 1, 2), QString());
        QCOMPARE(p.Cell("SG_TP1", 1, 3), QString());

        QTableView* rp2 = p.Grid("SG_RP2");
        p.Pages()->setCurrentIndex(1);
        rp2->setFocus();
        p.SetCurrentCell("SG_RP2", 0, 4);
        // F2 opens the editor on RP2 word 1's Mnemonic, and the editor takes the focus.
        QTest::keyClick(rp2, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor && editor != rp2 && rp2->isAncestorOf(editor));
        // Ctrl+A selects the editor's old text, so the typed word replaces it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, "typed");
        QTest::keyClick(editor, Qt::Key_Return);

        // The view commits what an editor holds once the key is handled.
        QTRY_COMPARE(p.Cell("SG_RP2", 1, 4), QStringLiteral("typed"));
        // The stack holds two steps, the cut in TP1 and the typing in RP2, both on the dialog's
        // one stack.
        QCOMPARE(p.dialog.UndoStack()->count(), 2);

        // The first Ctrl+Z in RP2 takes back RP2's typing, the second takes back the cut made in
        // TP1, and Ctrl+Y redoes the cut.
        QTest::keyClick(rp2, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(p.Cell("SG_RP2", 1, 4), mnemonic);
        QTest::keyClick(rp2, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(p.Cell("SG_TP1", 1, 2), QStringLiteral("192.168.1.125"));
        QCOMPARE(p.Cell("SG_TP1", 1, 3), QStringLiteral("$FFFF"));
        QTest::keyClick(rp2, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(p.Cell("SG_TP1", 1, 2), QString());

        ScopedMessageRecorder discard;
        p.dialog.reject();
        p.dialog.show();
        // After reject, a new showing starts with an empty stack and reloads the cut cells from
        // the unchanged pdo.xml.
        QCOMPARE(p.dialog.UndoStack()->count(), 0);
        QCOMPARE(p.Cell("SG_TP1", 1, 2), QStringLiteral("192.168.1.125"));
    }

    // A Dimension change is a step of the same history as the cells' edits:
    // Ctrl+Z with the selector focused takes it back, not the edit before it,
    // and undoing to the state shown leaves nothing to save.
    void Keys_DimensionChange_IsOneUndoStep()
    {
        Project p;
        p.dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&p.dialog));
        QComboBox* length = p.Combo("CB_DIM_T2");
        length->setFocus();

        // Key_Up moves from 8 (index 3) to 6 (index 2), which pushes one undo step.
        QTest::keyClick(length, Qt::Key_Up);
        QCOMPARE(length->currentText(), QStringLiteral("6"));
        QCOMPARE(p.dialog.UndoStack()->count(), 1);
        // Ctrl+Z with the selector focused still reaches the dialog's stack.
        QTest::keyClick(length, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(length->currentText(), QStringLiteral("8"));
        QTest::keyClick(length, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(length->currentText(), QStringLiteral("6"));
        QTest::keyClick(length, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(length->currentText(), QStringLiteral("8"));

        p.SetCell("SG_TP2", 2, 3, "42");
        // The stack now holds the cell edit and then the length change, so the first Ctrl+Z takes
        // back only the length.
        length->setCurrentIndex(0);
        QCOMPARE(p.dialog.UndoStack()->count(), 2);
        QTest::keyClick(length, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(length->currentText(), QStringLiteral("8"));
        QCOMPARE(p.Cell("SG_TP2", 2, 3), QStringLiteral("42"));
        QTest::keyClick(length, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(p.Cell("SG_TP2", 2, 3), QString());
        QCOMPARE(length->currentText(), QStringLiteral("8"));
        // Two redos bring back both steps: the cell's 42 and then length 2.
        QTest::keyClick(length, Qt::Key_Y, Qt::ControlModifier);
        QTest::keyClick(length, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(p.Cell("SG_TP2", 2, 3), QStringLiteral("42"));
        QCOMPARE(length->currentText(), QStringLiteral("2"));

        ScopedMessageRecorder messages;
        // Undoing both steps returns to what was shown, so closing asks no question and writes no
        // file.
        QTest::keyClick(length, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(length, Qt::Key_Z, Qt::ControlModifier);
        p.dialog.close();
        QCOMPARE(messages->questions, QStringList());
        QVERIFY(!p.dialog.isVisible());
        QVERIFY(!QFile::exists(p.workspace.PdoPath));
    }

    // A new reading tells only the cells whose text it changes, so that a
    // watch stops only their words; a receive PDO keeps no Delta Send.
    void Model_SetWordCells_TellsChangedCellsOnly()
    {
        // Row 3 of this model reads 6123 and RPDO4_W4, which matches the layout table's third
        // receive panel.
        PdoTableModel model(PdoDirection::Receive, 3);
        PdoTableModel::Words words = model.WordCells();
        words[1].Mnemonic = QStringLiteral("Valve");
        // A receive model keeps no Delta Send, so this text is dropped, as the last checks
        // confirm.
        words[2].DeltaSend = QStringLiteral("5");
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        model.SetWordCells(words);
        // The second call changes no text, so it emits nothing; the single signal comes from the
        // first call.
        model.SetWordCells(words);

        QCOMPARE(changed.size(), 1);
        // The signal covers just (1, 4), word 2's Mnemonic, with the same top-left and
        // bottom-right index.
        QCOMPARE(changed[0][0].toModelIndex(), model.index(1, 4));
        QCOMPARE(changed[0][1].toModelIndex(), model.index(1, 4));
        QCOMPARE(model.Text(1, 4), QStringLiteral("Valve"));
        QCOMPARE(model.WordCells()[2].DeltaSend, QString());
        QCOMPARE(model.Text(3, 0), QStringLiteral("6123"));
        QCOMPARE(model.Text(3, 1), QStringLiteral("RPDO4_W4"));
    }

    // A save that fails tells why and keeps the dialog and its edits.
    void Ok_ProjectFolderGone_ShowsPathAndReason()
    {
        Project p;
        p.Use(PdoXml(MixedPdoOverrides()));
        p.dialog.show();
        p.SetCell("SG_RP2", 1, 4, "kept");
        // Removing the folder also removes pdo.xml, so the save first finds the file gone and asks
        // what to do.
        QVERIFY(QDir(p.workspace.ProjectFolder).removeRecursively());
        ScopedMessageRecorder messages;
        // The document went with its folder: each OK asks first.
        messages->chosenAnswers = {"Overwrite", "Overwrite"};

        p.PressOk();

        // Overwrite is chosen, but the write fails with the folder missing. That gives one error
        // naming the path and saying not saved, and the edit is kept.
        QCOMPARE(messages->questions, QStringList{"pdo.xml was removed by another program since you opened it."});
        QCOMPARE(messages->entries.size(), 1);
        QCOMPARE(messages->entries[0].kind, MessageKind::Error);
        const QString text = messages->entries[0].text;
        QVERIFY2(text.contains(p.workspace.PdoPath), qPrintable(text));
        QVERIFY2(text.contains("not saved"), qPrintable(text));
        QVERIFY(p.dialog.isVisible());
        QCOMPARE(p.Cell("SG_RP2", 1, 4), QStringLiteral("kept"));
        QVERIFY(!QFile::exists(p.workspace.PdoPath));

        // With the folder back, the second OK asks the same question again, takes the second
        // Overwrite, saves without any new error and closes.
        QVERIFY(QDir().mkpath(p.workspace.ProjectFolder));
        p.PressOk();

        QCOMPARE(messages->entries.size(), 1);
        QVERIFY(!p.dialog.isVisible());
        QVERIFY(p.Saved().contains("<RP2_W1_Add_Mnemonic>kept</RP2_W1_Add_Mnemonic>"));
    }
};

// QTEST_MAIN creates the QApplication, which gives these tests their clipboard, their screen and
// focus handling.
QTEST_MAIN(PdoSettingDialogTest)
#include "test_pdosettingdialog.moc"
