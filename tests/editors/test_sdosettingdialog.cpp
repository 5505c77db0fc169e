/*
 * Exercises the SDO setting dialog and its table model: loading var.xml and decoding.xml when the
 * dialog is shown, the checks and the bytes written on OK, the warnings and questions for partly
 * read files, and clipboard and undo handling. Each test builds a Fixture, which holds a temporary
 * project folder, a workspace with var.xml in it, the dialog, and a message recorder so that every
 * box is recorded instead of shown. Tests load with show or FormShow, edit through the model's
 * setData as an editor commit would, then call Accept. They check the recorded texts, the current
 * cell and the files' bytes.
 */
#include "common/messagerecorder.h"
#include "common/testfiles.h"
#include "documents/sdochecks.h"
#include "documents/sdovariables.h"
#include "documents/valueformats.h"
#include "editors/gridclipboard.h"
#include "editors/sdorowoperations.h"
#include "editors/sdosettingdialog.h"
#include "editors/sdotablemodel.h"
#include "gui/cellblock.h"
#include "workspace/workspace.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

using namespace trellim;
using trellim::fixtures::ReadFile;
using trellim::fixtures::WriteFile;

namespace {

QByteArray RowXml(int index, const QByteArray& mnemonic = "m")
{
    return "<row Index=\"" + QByteArray::number(index)
           + "\" IP_Add_B1=\"192\" IP_Add_B2=\"168\" IP_Add_B3=\"1\""
             " IP_Add_B4=\"125\" Address_Word=\"10\" Quantity=\"2\" Read_Write=\"1\" Mnemonic=\""
           + mnemonic + "\"/>";
}

// Builds a var.xml table of the given number of rows, with indexes counting up from 0x2000 and
// mnemonics V1, V2 and so on. For 1400 rows the last is 0x2000 + 1399 = 0x2577, named V1400.
QByteArray TableXml(int rows)
{
    QByteArray xml = "<C_TO_Customer_Protocol>";
    for (int row = 0; row < rows; ++row)
        xml += RowXml(0x2000 + row, "V" + QByteArray::number(row + 1));
    return xml + "</C_TO_Customer_Protocol>";
}

// A function, not a constant: the access texts are another file's globals.
SdoGridRow ValidRow()
{
    // A row that passes every check OK makes: index $2000 within $2000..$5FFF, a four-byte
    // address, word 0, quantity 2, the first access text and a mnemonic.
    return {"$2000", "192.168.1.125", "0", "2", AccessCodeTexts[0], "Temp"};
}

// A project folder with its var.xml path and the dialog over it.
struct Fixture {
    // Declared first, so it is built before the dialog and destroyed after it, and it catches any
    // box the dialog shows while it exists.
    ScopedMessageRecorder unexpected; // no real box may ever block a test
    QTemporaryDir folder;
    Workspace workspace;
    // workspace is declared above dialog, so it already exists when the dialog receives its
    // address.
    SdoSettingDialog dialog{&workspace};

    // The path is set after the dialog is built. The tests load the file only when the dialog is
    // shown, so the dialog still finds it.
    Fixture() { workspace.VariablesPath = folder.filePath("var.xml"); }

    QString Path() const { return workspace.VariablesPath; }
    QString DecodingPath() const { return folder.filePath("decoding.xml"); }
    SdoTableModel& Model() { return *dialog.Model(); }
    QString Text(int row, int column) { return Model().Text(row, column); }

    // Types a row's six cells (0-based row) as the user would.
    void Type(int row, const SdoGridRow& cells)
    {
        // The texts follow the column order 0 to 5, and each one is committed through setData as a
        // finished editor would commit it.
        const QStringList texts{cells.Index,    cells.Address, cells.AddressWord,
                                cells.Quantity, cells.Access,  cells.Mnemonic};
        for (int column = 0; column < texts.size(); ++column)
            Model().setData(Model().index(row, column), texts[column]);
    }

    QPoint Current()
    {
        const QModelIndex current = dialog.Grid()->currentIndex();
        // Returns the current cell as (column, row), so tests compare it with QPoint(column, row).
        return {current.column(), current.row()};
    }
};

} // namespace

class SdoSettingDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The tester checks the model's signals and indexes on every change and reports a broken rule
    // as a QtTest failure.
    void Model_PassesModelTester()
    {
        SdoTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        model.SetRows({ValidRow(), ValidRow()});
        // Row 1399 is the last of the 1400 rows, so setData there succeeds.
        QVERIFY(model.setData(model.index(1399, 5), "last"));
        // The edit at row 1400 lies outside the table. The test expects it to cause no tester
        // failure and no extra row.
        model.ApplyEdits({{0, 0, "$3000"}, {2, 3, "7"}, {1400, 0, "outside"}});
        model.SetRows({});

        // After SetRows({}) the grid still has 1400 rows. Its 11 columns are the six var.xml
        // columns plus the five format columns Type, Order, Scale, Offset and Unit.
        QCOMPARE(model.rowCount(), 1400);
        QCOMPARE(model.columnCount(), 11);
        QCOMPARE(model.Text(0, 0), QString());
    }

    // Type, Order, Scale, Offset and Unit come from decoding.xml by the row's
    // index, are edited as undo steps, move with their row and go back to
    // decoding.xml, while var.xml is written as it would be without them.
    void Formats_FollowTheirRowAndSaveBesideVarXml()
    {
        Fixture f;
        QList<SdoRecord> records;
        for (int row = 0; row < 4; ++row)
            records.append({static_cast<std::uint16_t>(0x2000 + row), 192, 168, 1, 125,
                            static_cast<std::uint16_t>(10 * row), 2, 1, QStringLiteral("V%1").arg(row + 1)});
        // Four rows $2000 to $2003 at words 0, 10, 20 and 30. The bytes are kept to prove later
        // that saving only formats leaves var.xml unchanged.
        WriteSdoVariables(f.Path(), records);
        const QByteArray varXml = ReadFile(f.Path());
        // Formats exist for $2001 and $2003 only. The PdoWord entry belongs to the PDO dialog and
        // must survive the save. "FLOAT32" shows as typed in the grid, but it is saved as
        // "float32".
        WriteFile(f.DecodingPath(), "<Decoding>\n"
                                    " <Sdo Index=\"$2001\" Type=\"FLOAT32\" Order=\"CDAB\" Unit=\"V\"/>\n"
                                    " <Sdo Index=\"$2003\" Type=\"int16\" Scale=\"0.1\"/>\n"
                                    " <PdoWord Pdo=\"TP1\" Word=\"2\" Type=\"int16\" Unit=\"A\"/>\n"
                                    "</Decoding>\n");
        f.dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
        QCOMPARE(f.dialog.Grid()->model()->headerData(SdoTypeColumn, Qt::Horizontal).toString(), "Type");
        QCOMPARE(f.dialog.Grid()->model()->headerData(SdoUnitColumn, Qt::Horizontal).toString(), "Unit");
        QCOMPARE(f.Text(1, SdoTypeColumn), "FLOAT32");
        QCOMPARE(f.Text(1, SdoOrderColumn), "CDAB");
        QCOMPARE(f.Text(1, SdoUnitColumn), "V");
        QCOMPARE(f.Text(3, SdoScaleColumn), "0.1");

        // Type edits in a drop-down of the type names.
        f.dialog.Grid()->edit(f.Model().index(0, SdoTypeColumn));
        auto* combo = f.dialog.Grid()->findChild<QComboBox*>("TypeEditor");
        QVERIFY(combo);
        // "float32" is in the list, at some index past the first.
        QVERIFY(combo->findText("float32") > 0);
        combo->setCurrentIndex(combo->findText("uint32"));
        // Commits the drop-down's choice the way the view does when the editor closes.
        f.dialog.Grid()->itemDelegate()->setModelData(combo, &f.Model(), f.Model().index(0, SdoTypeColumn));
        QCOMPARE(f.Text(0, SdoTypeColumn), "uint32");
        f.Model().setData(f.Model().index(0, SdoUnitColumn), "kWh");
        // The unit edit is an undo step of its own: undo empties the cell and redo brings "kWh"
        // back.
        f.dialog.UndoStack()->undo();
        QCOMPARE(f.Text(0, SdoUnitColumn), QString());
        f.dialog.UndoStack()->redo();
        QCOMPARE(f.Text(0, SdoUnitColumn), "kWh");

        // A format edit alone leaves var.xml's bytes as they were.
        QVERIFY(f.dialog.Accept());
        QCOMPARE(ReadFile(f.Path()), varXml);
        // The $2000 entry holds only the type and unit typed; Order, Scale and Offset stay empty.
        QCOMPARE(ReadValueFormats(f.DecodingPath()).Formats.Sdo.value(0x2000),
                 (ValueFormatTexts{"uint32", "", "", "", "kWh"}));
        // The whole file is written anew: an XML declaration, Sdo entries in index order, all five
        // attributes on every entry even when empty, the type in lower case, and the PdoWord entry
        // kept after them.
        QCOMPARE(
            ReadFile(f.DecodingPath()),
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Decoding>\n"
                       " <Sdo Index=\"$2000\" Type=\"uint32\" Order=\"\" Scale=\"\" Offset=\"\" Unit=\"kWh\"/>\n"
                       " <Sdo Index=\"$2001\" Type=\"float32\" Order=\"CDAB\" Scale=\"\" Offset=\"\" Unit=\"V\"/>\n"
                       " <Sdo Index=\"$2003\" Type=\"int16\" Order=\"\" Scale=\"0.1\" Offset=\"\" Unit=\"\"/>\n"
                       " <PdoWord Pdo=\"TP1\" Word=\"2\" Type=\"int16\" Order=\"\" Scale=\"\" Offset=\"\" "
                       "Unit=\"A\"/>\n"
                       "</Decoding>\n"));

        // Moving row 2 up takes its format along; deleting row 4 drops its entry.
        f.dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
        // Row 1 ($2001) moves up to row 0 and takes float32 with it, while $2000 and its uint32
        // move down to row 1.
        f.dialog.Grid()->setCurrentIndex(f.Model().index(1, 0));
        f.dialog.RowOperations()->MoveRowsUp();
        QCOMPARE(f.Text(0, SdoIndexColumn), "$2001");
        QCOMPARE(f.Text(0, SdoTypeColumn), "float32");
        QCOMPARE(f.Text(1, SdoTypeColumn), "uint32");
        // Row 3 is $2003. Deleting it drops its int16 and 0.1 entry from decoding.xml on save.
        f.dialog.Grid()->setCurrentIndex(f.Model().index(3, 0));
        f.dialog.RowOperations()->DeleteSelectedRows();
        QVERIFY(f.dialog.Accept());
        QCOMPARE(ReadSdoVariables(f.Path()).Rows.size(), 3);
        const ValueFormats saved = ReadValueFormats(f.DecodingPath()).Formats;
        // Only 0x2000 and 0x2001 remain: $2002 never had a format, and $2003 was deleted.
        QCOMPARE(saved.Sdo.keys(), (QList<std::uint16_t>{0x2000, 0x2001}));
        QCOMPARE(saved.Sdo.value(0x2001).Type, "float32");
        QCOMPARE(saved.PdoWords.size(), 1); // the PDO dialog's entries stay as they are

        // Formats are found again by index after reloading: row 0 is $2001, row 1 is $2000 with
        // its kWh, and row 2 is $2002 with none.
        f.dialog.show();
        QCOMPARE(f.Text(0, SdoTypeColumn), "float32");
        QCOMPARE(f.Text(1, SdoUnitColumn), "kWh");
        QCOMPARE(f.Text(2, SdoTypeColumn), QString());
    }

    // A project without formats gets no decoding.xml.
    void Ok_NoFormats_WritesNoDecodingFile()
    {
        Fixture f;
        f.dialog.show();
        f.Type(0, ValidRow());
        QVERIFY(f.dialog.Accept());
        QVERIFY(QFile::exists(f.Path()));
        QVERIFY(!QFile::exists(f.DecodingPath()));
    }

    // Each case puts one bad format text into the second row, which the messages call Row 2
    // because they count rows from 1.
    void Ok_BadFormatCell_IsRefusedNamingIt_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("scale") << int(SdoScaleColumn) << "abc"
                               << "Row 2: Scale 'abc' is not a number; write it with a point, as 0.1 or -40.";
        // A comma is not taken as the decimal separator.
        QTest::newRow("offset with a comma")
            << int(SdoOffsetColumn) << "1,5"
            << "Row 2: Offset '1,5' is not a number; write it with a point, as 0.1 or -40.";
        QTest::newRow("type") << int(SdoTypeColumn) << "float"
                              << "Row 2: " + UnknownValueTypeMessage("float");
        QTest::newRow("order") << int(SdoOrderColumn) << "ABDC"
                               << "Row 2: " + UnknownValueOrderMessage("ABDC");
    }

    // A bad format cell is shaded as soon as it is typed. OK then refuses with one message naming
    // the row, moves the current cell to the bad cell, and writes neither file.
    void Ok_BadFormatCell_IsRefusedNamingIt()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Fixture f;
        f.dialog.show();
        f.Type(0, ValidRow());
        SdoGridRow second = ValidRow();
        second.Index = "$2001";
        f.Type(1, second);
        f.Model().setData(f.Model().index(1, column), text);
        // BackgroundRole returns a value for the bad cell before OK is pressed.
        QVERIFY(f.Model().data(f.Model().index(1, column), Qt::BackgroundRole).isValid());

        QVERIFY(!f.dialog.Accept());
        QCOMPARE(f.unexpected->Texts(), QStringList{message});
        QCOMPARE(f.Current(), QPoint(column, 1));
        QVERIFY(!QFile::exists(f.Path()));
        QVERIFY(!QFile::exists(f.DecodingPath()));
    }

    // A damaged decoding.xml is named at showing and replaced only when the user says so.
    void DamagedDecodingFile_IsReplacedOnlyWhenTheUserSaysSo()
    {
        Fixture f;
        // The element is cut off, so the file cannot be read whole.
        const QByteArray damaged = "<Decoding><Sdo Index=\"$2000\" Type=\"int16\"";
        WriteFile(f.DecodingPath(), damaged);
        f.dialog.show();
        // The message comes after showing, through the event loop, so the test waits for it.
        QTRY_COMPARE(f.unexpected->entries.size(), 1);
        QVERIFY(f.unexpected->entries[0].text.startsWith("decoding.xml"));
        f.Type(0, ValidRow());
        QVERIFY(f.dialog.Accept()); // no format typed: the file stays, no question
        QCOMPARE(f.unexpected->questions.size(), 0);
        QCOMPARE(ReadFile(f.DecodingPath()), damaged);

        f.dialog.show();
        f.Model().setData(f.Model().index(0, SdoUnitColumn), "V");
        // Once a format is typed, OK asks before overwriting the damaged file. With no answer
        // chosen, the recorder's reply counts as cancel: Accept fails and the file stays.
        QVERIFY(!f.dialog.Accept()); // cancelled
        QCOMPARE(f.unexpected->questions.size(), 1);
        QVERIFY(f.unexpected->questions[0].startsWith("decoding.xml was not read whole"));
        QCOMPARE(ReadFile(f.DecodingPath()), damaged);

        // "Save var.xml only" lets OK succeed while the damaged decoding.xml keeps its bytes.
        f.unexpected->chosenAnswers = {"Save var.xml only"};
        QVERIFY(f.dialog.Accept());
        QCOMPARE(ReadFile(f.DecodingPath()), damaged);

        f.dialog.show();
        f.Model().setData(f.Model().index(0, SdoUnitColumn), "V");
        // "Replace the file" writes decoding.xml anew, holding the unit typed for $2000.
        f.unexpected->chosenAnswers = {"Replace the file"};
        QVERIFY(f.dialog.Accept());
        QCOMPARE(ReadValueFormats(f.DecodingPath()).Formats.Sdo.value(0x2000).Unit, "V");
    }

    void Window_HasItsShapeTitlesAndColours()
    {
        Fixture f;
        f.dialog.show();
        // The grid is found by its object name "sga".
        QTableView* sga = f.dialog.findChild<QTableView*>("sga");
        QVERIFY(sga);

        QCOMPARE(f.dialog.windowTitle(), QStringLiteral("SDO Setting"));
        // Wider than 618 where "Read/Write" needs the room to show its texts whole.
        QVERIFY(f.dialog.width() >= 618);
        QCOMPARE(f.dialog.height(), 549);
        QVERIFY(f.dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(f.dialog.windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(f.dialog.findChild<QPushButton*>("bitbtn1")->text(), QStringLiteral("&OK"));
        QCOMPARE(f.dialog.findChild<QPushButton*>("bitbtn2")->text(), QStringLiteral("&Cancel"));
        QCOMPARE(f.dialog.findChild<QWidget*>("ButtonStrip")->height(), 41);
        QCOMPARE(sga->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded); // only for a window made narrow
        // Every column in view where the screen has room; on a narrower screen
        // the dialog keeps OK and Cancel on it and the grid scrolls sideways.
        const int screenWidth = f.dialog.screen()->availableGeometry().width();
        QVERIFY(f.dialog.width() <= screenWidth);
        if (f.dialog.width() < screenWidth)
            QVERIFY(!sga->horizontalScrollBar()->isVisible());
        QCOMPARE(sga->verticalHeader()->width(), 56);
        QCOMPARE(sga->rowHeight(0), 20);
        // The vertical header counts from 1, so row 1399 is labelled 1400.
        QCOMPARE(sga->model()->headerData(1399, Qt::Vertical).toInt(), 1400);
        const QStringList titles{"CANOpen Index", "Address Device TCP", "Address Word",
                                 "Quantity",      "Read/Write",         "Mnemonic"};
        // These are minimum widths: a column may be wider where its title needs the room.
        const int widths[] = {111, 114, 76, 57, 84, 76};
        for (int column = 0; column < 6; ++column) {
            QCOMPARE(sga->model()->headerData(column, Qt::Horizontal).toString(), titles[column]);
            QVERIFY(sga->columnWidth(column) >= widths[column]); // wider only where a title needs it
        }
        QVERIFY(sga->horizontalHeader()->stretchLastSection());
        // The Mnemonic header is left-aligned and the index header is centred.
        QCOMPARE(sga->model()->headerData(5, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignLeft | Qt::AlignVCenter));
        QCOMPARE(sga->model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));

        // The access cell edits in an editable drop-down of the three texts.
        sga->edit(f.Model().index(0, SdoAccessColumn));
        auto* combo = sga->findChild<QComboBox*>("AccessEditor");
        QVERIFY(combo);
        QVERIFY(combo->isEditable());
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(1), AccessCodeTexts[1]);
    }

    void Show_EmptiesGridAndLoadsDocument_CancelWritesNothing()
    {
        Fixture f;
        // Row 16384 is 0x4000 and shows as "$4000". The second row is loaded leniently: Index
        // "abc" shows "$0000", the address keeps its "001" as written, word "x" shows "0",
        // quantity "$10" is hex for 16, Read_Write 7 gives an empty access text, and no warning is
        // shown.
        const QByteArray document =
            "<C_TO_Customer_Protocol>" + RowXml(16384, "Temp")
            + "<row Index=\"abc\" IP_Add_B1=\"192\""
              " IP_Add_B2=\"168\" IP_Add_B3=\"001\" IP_Add_B4=\"5\" Address_Word=\"x\" Quantity=\"$10\""
              " Read_Write=\"7\" Mnemonic=\"\"/></C_TO_Customer_Protocol>";
        WriteFile(f.Path(), document);
        // Text typed into row 5 before showing must vanish, because FormShow empties the grid
        // before it loads.
        f.Type(5, ValidRow());
        ScopedMessageRecorder messages;

        f.dialog.FormShow();

        QCOMPARE(f.Model().Rows()[0], (SdoGridRow{"$4000", "192.168.1.125", "10", "2", AccessCodeTexts[1], "Temp"}));
        QCOMPARE(f.Model().Rows()[1], (SdoGridRow{"$0000", "192.168.001.5", "0", "16", "", ""}));
        QCOMPARE(f.Text(5, 0), QString());
        // Loading is not an undo step, so the stack is empty.
        QCOMPARE(f.dialog.UndoStack()->count(), 0);

        f.Type(0, ValidRow());
        // exec blocks, so the click is queued with a zero timer and runs once the dialog's event
        // loop has started.
        QTimer::singleShot(0, &f.dialog, [&f] { f.dialog.findChild<QPushButton*>("bitbtn2")->click(); });
        QCOMPARE(f.dialog.exec(), int(QDialog::Rejected));

        // Cancel leaves var.xml byte for byte as it was.
        QCOMPARE(ReadFile(f.Path()), document);
        // exec showed the dialog again, which reloaded the file and replaced the text typed into
        // row 0.
        QCOMPARE(f.Text(0, 0), QStringLiteral("$4000")); // the showing reloaded the document

        // The close box is Cancel too.
        f.Type(0, ValidRow());
        // Closing the window ends exec as Rejected, the same as Cancel.
        QTimer::singleShot(0, &f.dialog, [&f] { f.dialog.close(); });
        QCOMPARE(f.dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(ReadFile(f.Path()), document);
        QCOMPARE(messages->Texts(), QStringList());
    }

    void Ok_ChecksEachCell_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        // Each case changes one cell of ValidRow's row and gives the exact message expected, or an
        // empty message when the row is saved.
        QTest::addColumn<QString>("message"); // empty: the row is saved

        // The range is 0x2000 to 0x5FFF; the trailing space is part of the message.
        const QString indexRange = "Error!! CANOpen Index must be between 0x2000 and 0x5FFF. ";
        QTest::newRow("index $1FFF") << 0 << "$1FFF" << indexRange;
        QTest::newRow("index $2000") << 0 << "$2000"
                                     << "";
        QTest::newRow("index $5FFF") << 0 << "$5FFF"
                                     << "";
        QTest::newRow("index $6000") << 0 << "$6000" << indexRange;
        // "8192" is decimal for 0x2000 and is accepted. Plain "2000" is also decimal, below 8192,
        // and is refused.
        QTest::newRow("index 8192") << 0 << "8192"
                                    << "";
        QTest::newRow("index 0x2000") << 0 << "0x2000"
                                      << "";
        QTest::newRow("index decimal 2000") << 0 << "2000" << indexRange;
        // "$0000" is how an unreadable index shows after loading, and OK refuses it.
        QTest::newRow("index $0000 as read") << 0 << "$0000" << indexRange;
        // A space is not an empty cell: the row is still checked and refused, rather than ending
        // the table.
        QTest::newRow("index blank") << 0 << " " << indexRange;
        QTest::newRow("address byte 256")
            << 1 << "192.168.1.256"
            << "Error!! Address Device TCP [192.168.1.256] must be a valid TCP IP Address (Ex. 192.168.1.125). ";
        QTest::newRow("address three parts")
            << 1 << "192.168.1"
            << "Error!! Address Device TCP [192.168.1] must be a valid TCP IP Address (Ex. 192.168.1.125). ";
        QTest::newRow("address empty")
            << 1 << ""
            << "Error!! Address Device TCP [] must be a valid TCP IP Address (Ex. 192.168.1.125). ";
        // A leading blank before the address is accepted.
        QTest::newRow("address leading blank") << 1 << " 10.0.0.1"
                                               << "";
        QTest::newRow("word 65535") << 2 << "65535"
                                    << "";
        QTest::newRow("word 65536") << 2 << "65536"
                                    << "Error!! Address Word must be between 0 and 65535. ";
        QTest::newRow("word -1") << 2 << "-1"
                                 << "Error!! Address Word must be between 0 and 65535. ";
        QTest::newRow("quantity 255") << 3 << "255"
                                      << "";
        QTest::newRow("quantity 256") << 3 << "256"
                                      << "Error!! Quantity must be between 0 and 255. ";
        // An empty quantity is refused, while "0" is allowed.
        QTest::newRow("quantity empty") << 3 << ""
                                        << "Error!! Quantity must be between 0 and 255. ";
        QTest::newRow("access empty") << 4 << ""
                                      << "Error!! Read/Write must be \"RO - Holding Register (Fun 3)\" or "
                                         "\"RW - Holding Register (Fun 3,6)\" or \"RO - Input Register (Fun 4)\". ";
        QTest::newRow("access typed") << 4 << "RO - Input Register (Fun 4)"
                                      << "";
        // Any text is a valid mnemonic, including XML's special characters, and it must come back
        // unchanged from var.xml.
        QTest::newRow("mnemonic anything") << 5 << "äöü <&> \"q\""
                                           << "";
    }

    void Ok_ChecksEachCell()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Fixture f;
        f.dialog.FormShow();
        f.Type(0, ValidRow());
        f.Model().setData(f.Model().index(0, column), text);
        // The current cell is moved away from the checked cell first, so a refusal must visibly
        // move it back.
        f.dialog.Grid()->setCurrentIndex(f.Model().index(9, 5));
        ScopedMessageRecorder messages;

        // The return value is not used; result() and the files tell whether the row was saved.
        f.dialog.Accept();

        if (message.isEmpty()) {
            QCOMPARE(messages->Texts(), QStringList());
            QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
            const SdoReadResult saved = ReadSdoVariables(f.Path());
            QCOMPARE(saved.Rows.size(), 1);
            // After a successful OK, SdoRows holds the parsed records.
            QCOMPARE(f.dialog.SdoRows().size(), 1);
            if (column == 5)
                QCOMPARE(saved.Rows[0].Mnemonic, text);
        } else {
            QCOMPARE(messages->Texts(), QStringList{message});
            QCOMPARE(messages->entries[0].kind, MessageKind::Error);
            QCOMPARE(f.Current(), QPoint(column, 0));
            QVERIFY(!QFile::exists(f.Path()));
            QCOMPARE(f.Text(0, column), text); // the grid stays as typed
        }
    }

    void Ok_StoresParsedValues()
    {
        Fixture f;
        f.dialog.FormShow();
        // Traced: "0x2001" is 8193; " $C0.$A8.1.001" gives bytes 192, 168, 1 and 1; "$FFFF" is
        // 65535; "x10" is hex for 16; AccessCodeTexts[2] is saved as Read_Write 2.
        f.Type(0, {"0x2001", " $C0.$A8.1.001", "$FFFF", "x10", AccessCodeTexts[2], ""});

        f.dialog.Accept();

        QCOMPARE(f.dialog.SdoRows(), (QList<SdoRecord>{{0x2001, 192, 168, 1, 1, 0xFFFF, 16, 2, ""}}));
        // var.xml is written with decimal numbers, no declaration and no whitespace, its
        // attributes in this order.
        QCOMPARE(ReadFile(f.Path()),
                 QByteArray("<C_TO_Customer_Protocol><row Index=\"8193\" IP_Add_B1=\"192\" IP_Add_B2=\"168\""
                            " IP_Add_B3=\"1\" IP_Add_B4=\"1\" Address_Word=\"65535\" Quantity=\"16\""
                            " Read_Write=\"2\" Mnemonic=\"\"/></C_TO_Customer_Protocol>"));
    }

    // The table ends at the first empty index; a filled row below it would be
    // lost, so "OK" refuses, naming the rows, and selects the empty index.
    void Ok_TableEndsAtFirstEmptyIndex_FilledRowsBelowRefused()
    {
        Fixture f;
        f.dialog.FormShow();
        f.Type(0, ValidRow());
        f.Type(1, {"$2001", "10.0.0.1", "1", "1", AccessCodeTexts[1], "B"});
        f.Type(3, {"$9999", "bad", "-5", "", "", ""}); // past the end: its cells are not checked

        f.dialog.Accept();

        QCOMPARE(f.unexpected->Texts(),
                 QStringList{"Row 3 has no CANopen Index, so row 4 would not be saved. Fill row 3 or delete it."});
        // The current cell moves to the empty index cell, 0-based row 2, which the message calls
        // row 3.
        QCOMPARE(f.Current(), QPoint(SdoIndexColumn, 2));
        QVERIFY(!QFile::exists(f.Path()));

        // Once the row below is cleared, OK saves the two rows above the gap.
        f.Type(3, SdoGridRow{});
        f.unexpected->entries.clear();
        f.dialog.Accept();

        QCOMPARE(f.unexpected->Texts(), QStringList());
        QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
        QCOMPARE(ReadSdoVariables(f.Path()).Rows.size(), 2);
    }

    void Ok_BadAccessPastTheEnd_NamesItsLine()
    {
        Fixture f;
        f.dialog.FormShow();
        f.Type(0, {"$2000", "bad address", "0", "1", AccessCodeTexts[0], ""});
        f.Model().setData(f.Model().index(6, SdoAccessColumn), "RW");
        ScopedMessageRecorder messages;

        f.dialog.Accept();

        // The access texts of every row are looked at before any row's cells.
        QCOMPARE(messages->Texts(),
                 QStringList{"Error!! Read/Write must be \"RO - Holding Register (Fun 3)\" or "
                             "\"RW - Holding Register (Fun 3,6)\" or \"RO - Input Register (Fun 4)\" (Line 7). "});
        QCOMPARE(f.Current(), QPoint(SdoAccessColumn, 6));
        QVERIFY(!QFile::exists(f.Path()));
    }

    void Ok_EmptyTable_WritesRootAlone()
    {
        Fixture f;
        WriteFile(f.Path(), "<C_TO_Customer_Protocol>" + RowXml(8192) + "</C_TO_Customer_Protocol>");
        f.dialog.FormShow();
        // Clearing the only index makes row 0 the table's end, so nothing is left to save.
        f.Model().setData(f.Model().index(0, 0), "");

        f.dialog.Accept();

        QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
        // An empty table is written as the root element alone, self-closed.
        QCOMPARE(ReadFile(f.Path()), QByteArray("<C_TO_Customer_Protocol/>"));
    }

    // Every row of a full table is kept, the 1400th included.
    void Ok_FullTable_SavesAll1400Rows()
    {
        Fixture f;
        WriteFile(f.Path(), TableXml(1400));
        ScopedMessageRecorder messages;
        // A 1400-row file loads without any warning.
        f.dialog.FormShow();

        f.dialog.Accept();

        QCOMPARE(messages->Texts(), QStringList());
        const SdoReadResult saved = ReadSdoVariables(f.Path());
        // An empty Stop means the saved file was read to its end.
        QVERIFY(!saved.Stop);
        QCOMPARE(saved.Rows.size(), 1400);
        QCOMPARE(saved.Rows.last().Index, QStringLiteral("$2577"));
        QCOMPARE(saved.Rows.last().Mnemonic, QStringLiteral("V1400"));
    }

    void Ok_RepeatedIndex_IsRefused()
    {
        Fixture f;
        f.dialog.FormShow();
        // Eight rows $3000 to $3007, all valid, before two of them are given the same index.
        for (int row = 0; row < 8; ++row)
            f.Type(row, {QStringLiteral("$%1").arg(0x3000 + row, 0, 16), "10.0.0.1", "0", "1", AccessCodeTexts[0], ""});
        f.Model().setData(f.Model().index(2, 0), "$2000");
        // Row 2 holds $2000 and row 6 holds 8192, the same number. The message names the earlier
        // row as row 3, and the current cell moves to the later one.
        f.Model().setData(f.Model().index(6, 0), "8192"); // the same index typed another way
        ScopedMessageRecorder messages;

        f.dialog.Accept();

        QCOMPARE(messages->Texts(), QStringList{"Error!! CANOpen Index $2000 is used in row 3 already. "});
        QCOMPARE(messages->entries[0].kind, MessageKind::Error);
        QCOMPARE(f.Current(), QPoint(0, 6));
        QVERIFY(!QFile::exists(f.Path()));
    }

    void Show_EarlyStop_WarnsAndShowsRowsRead_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("warning");

        // The missing-attribute file shows 3 filled rows. The 1401-row table shows exactly 1400
        // rows.
        QTest::newRow("missing attribute") << ReadFile(TRELLIM_TEST_DATA "/documents/var_missing_attribute.xml") << 3
                                           << "var.xml row 3: The row has no attribute Mnemonic. Rows from 3 on "
                                              "were not loaded; saving will replace the file with the rows shown.";
        QTest::newRow("too many rows")
            << TableXml(1401) << 1400
            << "var.xml row 1401: The SDO table holds more than 1400 rows; only the first 1400 were "
               "read. Rows from 1401 on were not loaded; saving will replace the file with the rows shown.";
    }

    void Show_EarlyStop_WarnsAndShowsRowsRead()
    {
        QFETCH(QByteArray, document);
        QFETCH(int, rows);
        QFETCH(QString, warning);
        Fixture f;
        WriteFile(f.Path(), document);
        ScopedMessageRecorder messages;

        f.dialog.show();

        // The warning comes after showing, so the test waits for it. It is a Plain message, not an
        // Error, and the dialog stays open.
        QTRY_COMPARE(messages->Texts(), QStringList{warning});
        QCOMPARE(messages->entries[0].kind, MessageKind::Plain);
        QVERIFY(f.dialog.isVisible());
        // rows - 1 is the last filled row and rows is the first empty one.
        QVERIFY(!f.Text(rows - 1, 0).isEmpty());
        QCOMPARE(f.Text(rows, 0), QString());
        // Showing writes nothing back.
        QCOMPARE(ReadFile(f.Path()), document);
    }

    // Row 6 of 10 has no Index: its problem selects row 6, and OK asks before
    // it replaces the file and loses rows 6 to 10.
    void EarlyStop_ProblemSelectsItsRow_OkAsksBeforeReplacing()
    {
        Fixture f;
        QList<fixtures::Row> rows = fixtures::StandardRows(10);
        // Row 5, the sixth row, loses its Index attribute, so reading stops there and rows 1 to 5
        // are loaded.
        rows[5] = fixtures::WithAttribute(rows[5], "Index", std::nullopt);
        const QByteArray document = fixtures::VarXml(rows);
        WriteFile(f.Path(), document);
        f.dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
        // The stop finding is read straight from the file and handed to FocusFinding.
        const std::optional<Finding> stop = ReadSdoVariables(f.Path()).Stop;
        QVERIFY(stop);

        f.dialog.FocusFinding(*stop);

        QCOMPARE(f.Current(), QPoint(0, 5));
        // Exactly one cell is selected afterwards: the index cell of row 5.
        QCOMPARE(f.dialog.Grid()->selectionModel()->selectedIndexes(), QModelIndexList{f.Model().index(5, 0)});

        const QString question = "Rows from 6 on of var.xml were not loaded (The row has no attribute Index). Saving "
                                 "replaces the file with the rows shown: the rows not loaded are lost.";
        // With no answer chosen, OK stops at the question and the dialog stays open with the file
        // unchanged.
        f.dialog.Accept();
        QCOMPARE(f.unexpected->questions, QStringList{question});
        QVERIFY(f.dialog.isVisible());
        QCOMPARE(ReadFile(f.Path()), document);

        f.unexpected->chosenAnswers = {"Replace the file"};
        f.dialog.Accept();
        // The second OK asks the same question again. "Replace the file" closes the dialog and
        // saves the five loaded rows.
        QCOMPARE(f.unexpected->questions, QStringList(2, question));
        QVERIFY(!f.dialog.isVisible());
        QCOMPARE(ReadSdoVariables(f.Path()).Rows.size(), 5);
    }

    void Show_NotWellFormed_WarnsThatNoRowWasLoaded()
    {
        Fixture f;
        // The root element is never closed, so the file is not well formed and no row is loaded.
        WriteFile(f.Path(), "<C_TO_Customer_Protocol>" + RowXml(8192));
        ScopedMessageRecorder messages;

        f.dialog.FormShow();

        QCOMPARE(messages->entries.size(), 1);
        QVERIFY2(messages->Texts()[0].startsWith("var.xml: "), qPrintable(messages->Texts()[0]));
        QVERIFY(messages->Texts()[0].endsWith(" No row was loaded; saving will replace the file with the rows shown."));
        QCOMPARE(f.Text(0, 0), QString());
    }

    void Ok_WriteFails_ShowsPathAndReasonAndStaysOpen_data()
    {
        // Two ways writing var.xml fails: a folder without write permission, and a folder that
        // does not exist.
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("read-only folder") << true;
        QTest::newRow("missing folder") << false;
    }

    void Ok_WriteFails_ShowsPathAndReasonAndStaysOpen()
    {
        QFETCH(bool, readOnlyFolder);
        Fixture f;
        const QString project = f.folder.filePath("project");
        QVERIFY(QDir().mkpath(project));
        f.workspace.VariablesPath = project + "/var.xml";
        const QByteArray previous = "<C_TO_Customer_Protocol>" + RowXml(8192) + "</C_TO_Customer_Protocol>";
        WriteFile(f.Path(), previous);
        if (readOnlyFolder) {
            // The folder is left with read and execute only. If the probe file can still be
            // created, the user writes regardless, so write access is restored and the case is
            // skipped.
            QVERIFY(QFile::setPermissions(project, QFile::ReadOwner | QFile::ExeOwner));
            QFile probe(project + "/probe");
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QFile::setPermissions(project, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QSKIP("the folder stays writable for this user");
            }
        } else {
            // The path lies in a folder "gone" that does not exist. The old file in "project" is
            // only checked for staying unchanged.
            f.workspace.VariablesPath = f.folder.filePath("gone/var.xml");
        }
        f.dialog.show();
        f.Type(0, ValidRow());
        ScopedMessageRecorder messages;

        f.dialog.Accept();

        // Write permission is restored before any check, so an early-returning failure still lets
        // the temporary folder be removed.
        QFile::setPermissions(project, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(messages->entries.size(), 1);
        QCOMPARE(messages->entries[0].kind, MessageKind::Error);
        const QString text = messages->Texts()[0];
        QVERIFY2(text.contains(f.Path()), qPrintable(text));
        // The first letter is left out, so the match works whether the system writes "Permission"
        // or "permission", and "No such file" or "no such file".
        QVERIFY2(text.contains(readOnlyFolder ? "ermission" : "o such file"), qPrintable(text));
        QVERIFY(f.dialog.isVisible());
        // A failed write leaves the earlier file unchanged.
        QCOMPARE(ReadFile(project + "/var.xml"), previous);
    }

    void Clipboard_CopyPasteDeleteUndoRedo()
    {
        Fixture f;
        f.dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
        QTableView* sga = f.dialog.Grid();
        sga->setFocus();
        f.Type(0, ValidRow());
        f.Type(1, {"$2001", "10.0.0.1", "1", "1", AccessCodeTexts[1], "B"});
        // Typing the two rows made undo steps; clearing the stack makes the counts below start at
        // zero.
        f.dialog.UndoStack()->clear();
        QItemSelectionModel* selection = sga->selectionModel();

        // Copy rows 1-2, columns "Address Word" to "Mnemonic".
        selection->select(QItemSelection(f.Model().index(0, 2), f.Model().index(1, 5)),
                          QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(sga, Qt::Key_C, Qt::ControlModifier);
        // The copied text puts a tab between cells and a newline after every row, the last one
        // included.
        QCOMPARE(QApplication::clipboard()->text(),
                 "0\t2\t" + AccessCodeTexts[0] + "\tTemp\n1\t1\t" + AccessCodeTexts[1] + "\tB\n");

        // Paste at row 1400, column "Read/Write": it does not fit, so nothing is pasted.
        sga->setCurrentIndex(f.Model().index(1399, 4));
        QTest::keyClick(sga, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.unexpected->Texts(),
                 QStringList{"The copied block has 2 rows, but only 1 fit from row 1400 to the end of the table; "
                             "nothing was pasted."});
        QCOMPARE(f.Text(1399, 4), QString());
        f.unexpected->entries.clear();
        // Row 1398, column "Address Word": the block fits.
        sga->setCurrentIndex(f.Model().index(1398, 2));
        QTest::keyClick(sga, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.Text(1399, 5), QStringLiteral("B"));

        // A spreadsheet's block with Windows line ends, pasted as one step.
        QApplication::clipboard()->setText("$3000\t1.2.3.4\r\n$3001\t5.6.7.8\r\n");
        sga->setCurrentIndex(f.Model().index(4, 0));
        QTest::keyClick(sga, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.Text(5, 1), QStringLiteral("5.6.7.8"));
        QCOMPARE(f.dialog.UndoStack()->count(), 2);

        selection->select(QItemSelection(f.Model().index(0, 0), f.Model().index(0, 1)),
                          QItemSelectionModel::ClearAndSelect);
        // Delete clears only the selected cells, so column 2 keeps its "0".
        QTest::keyClick(sga, Qt::Key_Delete);
        QCOMPARE(f.Text(0, 0), QString());
        QCOMPARE(f.Text(0, 1), QString());
        QCOMPARE(f.Text(0, 2), QStringLiteral("0"));

        // The first undo restores the delete and the second removes the CRLF paste. Ctrl+Shift+Z
        // redoes it.
        QTest::keyClick(sga, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.Text(0, 0), QStringLiteral("$2000"));
        QTest::keyClick(sga, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.Text(4, 0), QString());
        QCOMPARE(f.Text(5, 1), QString());
        QTest::keyClick(sga, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.Text(5, 1), QStringLiteral("5.6.7.8"));

        // Cut: copied, then cleared as one step.
        selection->select(QItemSelection(f.Model().index(1, 4), f.Model().index(1, 5)),
                          QItemSelectionModel::ClearAndSelect);
        // Cut puts the cells on the clipboard and clears them, and one undo brings both back.
        QTest::keyClick(sga, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), AccessCodeTexts[1] + "\tB\n");
        QCOMPARE(f.Text(1, 4) + f.Text(1, 5), QString());
        f.dialog.UndoStack()->undo();
        QCOMPARE(f.Text(1, 5), QStringLiteral("B"));

        // A typed cell is a step of its own; the next showing forgets them all.
        f.Model().setData(f.Model().index(2, 5), "typed");
        QCOMPARE(f.dialog.UndoStack()->undoText(), QStringLiteral("Edit"));
        f.dialog.UndoStack()->undo();
        QCOMPARE(f.Text(2, 5), QString());
        // FormShow empties the undo stack.
        f.dialog.FormShow();
        QCOMPARE(f.dialog.UndoStack()->count(), 0);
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
        QTest::newRow("Escape") << int(Qt::Key_Escape) << "float32";
    }

    void DropDownEditor_KeysCommitOrRevert()
    {
        QFETCH(int, key);
        QFETCH(QString, expected);
        Fixture f;
        f.dialog.show();
        f.dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.dialog));
        QTableView* sga = f.dialog.Grid();
        const QModelIndex cell = f.Model().index(0, SdoTypeColumn);
        // The cell starts as float32. Typing replaces the selected text with int16, and each key
        // then decides which of the two stays.
        f.Model().setData(cell, "float32");
        sga->edit(cell);
        QPointer<QComboBox> combo = sga->findChild<QComboBox*>("TypeEditor");
        QVERIFY(combo);
        // Waits until the drop-down holds the focus, so the typed keys reach it.
        QTRY_COMPARE(QApplication::focusWidget(), combo.data());
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo, "int16");
        QCOMPARE(combo->currentText(), "int16");

        // The key goes to whichever widget holds the focus inside the editor.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

        // The QPointer turns null once the editor is destroyed, which shows that the key closed
        // it.
        QTRY_VERIFY(!combo);
        QCOMPARE(f.Text(0, SdoTypeColumn), expected);
        // The key is the cell's: the dialog stays open and nothing is saved.
        QVERIFY(f.dialog.isVisible());
        // No decoding.xml is written, so the key did not reach OK.
        QVERIFY(!QFile::exists(f.DecodingPath()));
    }

    // A CSV line on the clipboard fills a cell per value, as a spreadsheet's block does.
    void Paste_CommaSeparatedLine_OneValuePerCell()
    {
        Fixture f;
        f.dialog.show();
        QTableView* sga = f.dialog.Grid();
        sga->setFocus();
        // A quoted value keeps its comma, so "a, b" fills one cell. The line ends in CRLF.
        QApplication::clipboard()->setText("$2001,127.0.0.1,0,2,\"" + AccessCodeTexts[0] + "\",\"a, b\"\r\n");
        sga->setCurrentIndex(f.Model().index(0, 0));

        QTest::keyClick(sga, Qt::Key_V, Qt::ControlModifier);

        // The six values fill row 0's six cells in order, and no message is shown.
        QCOMPARE(f.Model().Rows().first(), (SdoGridRow{"$2001", "127.0.0.1", "0", "2", AccessCodeTexts[0], "a, b"}));
        QCOMPARE(f.unexpected->Texts(), QStringList());
    }

    void Paste_1400RowsIntoTheGrid()
    {
        Fixture f;
        f.dialog.FormShow();
        CellBlock block;
        for (int row = 0; row < 1400; ++row)
            block.append({QStringLiteral("$%1").arg(0x2000 + row, 0, 16), "10.0.0.1", "0", "1", AccessCodeTexts[0],
                          QStringLiteral("V%1").arg(row), ""});
        QApplication::clipboard()->setText(CellBlockText(block));
        f.dialog.Grid()->setCurrentIndex(f.Model().index(0, 0));

        f.dialog.Clipboard()->Paste();
        f.dialog.Accept();

        // The 1400-row paste is a single undo step, and OK leaves it on the stack.
        QCOMPARE(f.dialog.UndoStack()->count(), 1);
        QCOMPARE(f.Text(1399, 5), QStringLiteral("V1399"));
        // Every pasted row passes OK's checks and is saved.
        QCOMPARE(ReadSdoVariables(f.Path()).Rows.size(), 1400);
    }
};

// Gives the test its main, which makes the application object that the dialog, the clipboard and
// the screen need, and runs each private slot.
QTEST_MAIN(SdoSettingDialogTest)
#include "test_sdosettingdialog.moc"
