// "Import register map..." of the SDO dialog: the preview and what OK puts
// in the grid.

#include "common/messagerecorder.h"
#include "common/testfiles.h"
#include "common/xlsxfixture.h"
#include "documents/sdochecks.h"
#include "editors/registermapimportdialog.h"
#include "editors/sdocsvbuttons.h"
#include "editors/sdosettingdialog.h"
#include "editors/sdotablemodel.h"
#include "workspace/workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

using namespace trellim;
using trellim::fixtures::WriteFile;

namespace {

// Each test builds its own fixture: a recorder for the messages the code shows, a temporary
// folder, and the SDO dialog over a workspace whose document paths lie in that folder. Members are
// constructed in declaration order and destroyed in reverse, so the folder and workspace exist
// before the dialog is built and outlive it.
struct Fixture {
    ScopedMessageRecorder messages;
    QTemporaryDir folder;
    Workspace workspace;
    SdoSettingDialog dialog{&workspace};
    // Counts the times the preview runner was called; the non-workbook check resets it and expects
    // 0, which shows the file was refused before any preview opened.
    int previews = 0;

    Fixture()
    {
        // Both document paths point into the temporary folder, so a save would land there; the
        // tests check that no variables file appears.
        workspace.VariablesPath = folder.filePath("var.xml");
        workspace.GeneralParametersPath = folder.filePath("pargen.xml");
        dialog.show();
        // Key clicks and focus checks need the window active; qFatal stops the run rather than
        // letting every later check fail for an unrelated reason.
        if (!QTest::qWaitForWindowActive(&dialog))
            qFatal("the dialog did not become active");
    }

    SdoTableModel& Model() { return *dialog.Model(); }

    // Imports the file with the preview driven by act, then OK pressed (or Cancel).
    bool Import(const QString& path, bool pressOk, const std::function<void(RegisterMapImportDialog&)>& act)
    {
        // The runner replaces the preview's own showing: it shows the preview without blocking,
        // lets act drive it, then closes it and returns its result() to ImportMapFile.
        dialog.CsvButtons()->SetMapPreviewRunner([&](RegisterMapImportDialog& preview) {
            ++previews;
            preview.show();
            act(preview);
            // A QVERIFY inside act returns only from the lambda, so currentTestFailed() is the one
            // way to learn a check failed; OK is then not pressed and nothing is imported after a
            // failed check.
            if (pressOk && !QTest::currentTestFailed())
                preview.Buttons()->button(QDialogButtonBox::Ok)->click();
            else
                preview.reject();
            return preview.result();
        });
        // The return value is what each test checks as imported: true after OK, false after Cancel
        // or a refused file.
        return dialog.CsvButtons()->ImportMapFile(path);
    }
};

// Collects the text of every column of one preview row, so a whole row can be compared against a
// single expected list.
QStringList PreviewRow(const RegisterMapImportDialog& preview, int row)
{
    QStringList texts;
    for (int column = 0; column < preview.Preview()->columnCount(); ++column)
        texts << preview.Preview()->item(row, column)->text();
    return texts;
}

bool OkEnabled(const RegisterMapImportDialog& preview)
{
    return preview.Buttons()->button(QDialogButtonBox::Ok)->isEnabled();
}

// A row already in the table (a function: AccessCodeTexts is made at start-up too).
SdoGridRow Kept()
{
    // The table already holds index $2000, so the map's rows in the first test must start at
    // $2001.
    return {"$2000", "10.0.0.1", "5", "1", AccessCodeTexts[0], "kept"};
}

} // namespace

class RegisterMapImportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A maker's CSV map appended after the table's row: the preview shows the rows as they
    // will be written, OK fills them in with their formats as one undo step, nothing saved.
    void ImportMap_PreviewThenOk_OneUndoStep()
    {
        Fixture f;
        // The table starts with one row, so the map's rows are appended after it and the index
        // $2000 is taken.
        f.dialog.ShowValues({Kept()});
        const QString map = f.folder.filePath("em3.csv");
        // A title line comes before the header, fields are split by semicolons, lines end in CRLF,
        // and the multiplier uses a decimal comma; the preview shows 0,01 as 0.01.
        WriteFile(map, "EM-3 Modbus map\r\n"
                       "Register;Description;Data type;R/W;Unit;Multiplier\r\n"
                       "40001;Voltage L1;FLOAT32;R;V;\r\n"
                       "40003;Current L1;INT16;RW;A;0,01\r\n");

        const bool imported = f.Import(map, true, [](RegisterMapImportDialog& preview) {
            // Appending keeps the table; no device yet, so OK waits.
            QVERIFY(preview.Append()->isChecked());
            QVERIFY(!preview.Sheet()->isVisible());
            QVERIFY(!OkEnabled(preview));
            // Before a device address is typed, the summary asks for one and OK stays disabled.
            QCOMPARE(preview.Summary()->text(), "Type the address of the device this map describes.");
            // There is one combo per column of the header line; the file's Description and
            // Multiplier are offered as Name and Scale.
            QCOMPARE(preview.ColumnCombos().size(), 6);
            QCOMPARE(preview.ColumnCombos()[1]->currentText(), "Name");
            QCOMPARE(preview.ColumnCombos()[5]->currentText(), "Scale");

            // Typed key by key, as a user would, so the preview updates on each change.
            QTest::keyClicks(preview.Device(), "127.0.0.9");

            QVERIFY2(OkEnabled(preview), qPrintable(preview.Summary()->text()));
            QCOMPARE(preview.Preview()->rowCount(), 2);
            // $2000 is the table's: the map's rows take the next free indexes.
            QCOMPARE(PreviewRow(preview, 0), (QStringList{"3", "$2001", "127.0.0.9", "0", "2", AccessCodeTexts[0],
                                                          "Voltage L1", "float32", "", "", "", "V"}));
            QCOMPARE(PreviewRow(preview, 1), (QStringList{"4", "$2002", "127.0.0.9", "2", "1", AccessCodeTexts[1],
                                                          "Current L1", "int16", "", "0.01", "", "A"}));
            QCOMPARE(preview.Summary()->text(),
                     "2 registers of 127.0.0.9 as $2001-$2002. OK puts them in the table; Ctrl+Z takes them back.");
        });

        QVERIFY(imported);
        // The fourth row, which is empty, shows that only the two map rows were added after the
        // kept row.
        QCOMPARE(f.Model().Rows().mid(0, 4),
                 (QList<SdoGridRow>{Kept(),
                                    {"$2001", "127.0.0.9", "0", "2", AccessCodeTexts[0], "Voltage L1"},
                                    {"$2002", "127.0.0.9", "2", "1", AccessCodeTexts[1], "Current L1"},
                                    {}}));
        // Formats are indexed by table row, so rows 1 and 2 hold the map's type, unit and scale.
        QCOMPARE(f.Model().Formats()[1].Type, "float32");
        QCOMPARE(f.Model().Formats()[1].Unit, "V");
        QCOMPARE(f.Model().Formats()[2].Scale, "0.01");
        QCOMPARE(f.dialog.UndoStack()->count(), 1);
        QCOMPARE(f.dialog.UndoStack()->undoText(), "Import register map");
        // OK changes only the grid; the variables file is still not written.
        QVERIFY(!QFile::exists(f.workspace.VariablesPath));
        QCOMPARE(f.messages->Texts(), QStringList{});
        // The single undo step removes both imported rows and their formats together.
        f.dialog.UndoStack()->undo();
        QCOMPARE(f.Model().Rows().mid(0, 2), (QList<SdoGridRow>{Kept(), {}}));
    }

    // A refused line is marked with its reason and keeps OK disabled; remapping the column
    // that made it refused clears it. Cancel changes nothing.
    void ImportMap_RefusedLineMarked_RemapClearsIt()
    {
        Fixture f;
        f.dialog.ShowValues({Kept()});
        const QString map = f.folder.filePath("drive.csv");
        WriteFile(map, "Address,Name,Format,Note\n"
                       "0x10,Speed,U16,RW\n"
                       "0x11,Status,bits,W only when stopped\n");

        const bool imported = f.Import(map, false, [](RegisterMapImportDialog& preview) {
            preview.Device()->setText("10.0.0.2");
            // With Replace checked, the map's rows start at the first index and the kept row is
            // not counted; after the remap, the second row is $2001.
            preview.Replace()->setChecked(true);
            QCOMPARE(preview.Preview()->rowCount(), 2);
            QVERIFY(OkEnabled(preview));

            // "Note" taken as the access column: its second line is no access text.
            QComboBox* note = preview.ColumnCombos()[3];
            // Setting the index from code does not emit activated(), which Qt emits only on user
            // interaction, so the test emits it to trigger the preview's update.
            note->setCurrentIndex(note->findText("Access"));
            Q_EMIT note->activated(note->currentIndex());

            QVERIFY(!OkEnabled(preview));
            QCOMPARE(preview.Preview()->rowCount(), 2);
            // The first line's RW in the Note column is a known access text, so only the second
            // line is refused.
            QCOMPARE(preview.Preview()->item(0, 5)->text(), AccessCodeTexts[1]);
            QCOMPARE(preview.Preview()->item(1, 0)->text(), "3");
            QVERIFY(preview.Preview()->item(1, 1)->text().startsWith("access 'W only when stopped' is not known"));
            // The refusal text is spread across the 11 columns after the line number, so the row
            // shows the reason instead of values.
            QCOMPARE(preview.Preview()->columnSpan(1, 1), 11);
            QVERIFY(preview.Preview()->item(1, 0)->background() != preview.Preview()->item(0, 0)->background());
            QVERIFY(preview.Summary()->text().startsWith("1 line is refused"));

            // Index 0 is the unused choice; with nothing taken as the access column, the second
            // line is valid again.
            note->setCurrentIndex(0); // (not used)
            Q_EMIT note->activated(0);
            QVERIFY(OkEnabled(preview));
            QCOMPARE(preview.Preview()->item(1, 1)->text(), "$2001");
            QCOMPARE(preview.Preview()->columnSpan(1, 1), 1);
        });

        // The act did not press OK, so the preview was rejected: the kept row stays, and no undo
        // step is added.
        QVERIFY(!imported);
        QCOMPARE(f.Model().Rows().mid(0, 2), (QList<SdoGridRow>{Kept(), {}}));
        QCOMPARE(f.dialog.UndoStack()->count(), 0);
    }

    // A header of names the import does not know: the likeliest line's columns are offered,
    // and taking one as Register finds the rows.
    void ImportMap_NoHeaderKnown_RegisterColumnNamed()
    {
        Fixture f;
        const QString map = f.folder.filePath("plc.csv");
        // None of the header's names is known, and a title line comes first; Modbus No. must be
        // picked as the Register column by hand.
        WriteFile(map, "PLC tags\nModbus No.;Signal;Datentyp\n40001;Speed;REAL\n");

        const bool imported = f.Import(map, true, [](RegisterMapImportDialog& preview) {
            QVERIFY(preview.Summary()->text().startsWith("No header line names a register column"));
            // The three combos come from the three-field line, not from the one-field title line.
            QCOMPARE(preview.ColumnCombos().size(), 3);
            preview.Device()->setText("10.0.0.4");

            QComboBox* number = preview.ColumnCombos()[0];
            number->setCurrentIndex(number->findText("Register"));
            Q_EMIT number->activated(number->currentIndex());
            QComboBox* signal = preview.ColumnCombos()[1];
            signal->setCurrentIndex(signal->findText("Name"));
            Q_EMIT signal->activated(signal->currentIndex());

            QVERIFY2(OkEnabled(preview), qPrintable(preview.Summary()->text()));
            QCOMPARE(preview.ColumnCombos()[0]->currentText(), "Register");
            QCOMPARE(preview.ColumnCombos()[1]->currentText(), "Name");
            QCOMPARE(preview.ColumnCombos()[2]->currentText(), "(not used)");
        });

        QVERIFY(imported);
        // The table was empty, so the row gets index $2000. Datentyp was left unused, so there is
        // no type, and the row takes quantity 1 and the first access text. Compare the workbook
        // test, where REAL gives float32 and quantity 2.
        QCOMPARE(f.Model().Rows().first(), (SdoGridRow{"$2000", "10.0.0.4", "0", "1", AccessCodeTexts[0], "Speed"}));
    }

    // An .xlsx map: its sheets to choose from; a file that is no workbook is refused in a
    // box, without a preview.
    void ImportMap_XlsxSheetChosen_NonWorkbookRefused()
    {
        Fixture f;
        const QString workbook = f.folder.filePath("meter.xlsx");
        // A two-sheet workbook: About holds one cell, and Map holds a header with one data row.
        WriteFile(workbook, test::XlsxOf({{"About", {{"EM-3 register list"}}},
                                          {"Map", {{"Reg", "Name", "Type"}, {"n:30001", "Temperature", "REAL"}}}}));

        const bool imported = f.Import(workbook, true, [](RegisterMapImportDialog& preview) {
            QVERIFY(preview.Sheet()->isVisible());
            // The first sheet is the one read first; its single cell gives no header and no rows.
            QCOMPARE(preview.Sheet()->currentText(), "About");
            QCOMPARE(preview.Preview()->rowCount(), 0);
            QVERIFY(preview.Summary()->text().startsWith("No header line"));
            QVERIFY(!OkEnabled(preview));
            // The sheet's only line offered for naming its columns.
            QCOMPARE(preview.ColumnCombos().size(), 1);
            QCOMPARE(preview.ColumnCombos()[0]->currentText(), "(not used)");
            // With the table empty here, Replace is the checked mode, while the first test, whose
            // table held a row, started in Append.
            QVERIFY(preview.Replace()->isChecked());

            // Choosing the Map sheet re-reads it; Reg, Name and Type are recognised as a header,
            // so no combo needs setting.
            preview.Sheet()->setCurrentIndex(1);
            preview.Device()->setText("10.0.0.3");
            // The first index overrides the default start, so the one row becomes $2100.
            preview.FirstIndex()->setText("$2100");

            QCOMPARE(PreviewRow(preview, 0), (QStringList{"2", "$2100", "10.0.0.3", "0", "2", AccessCodeTexts[2],
                                                          "Temperature", "float32", "", "", "", ""}));
        });

        QVERIFY(imported);
        QCOMPARE(f.Model().Rows().first(),
                 (SdoGridRow{"$2100", "10.0.0.3", "0", "2", AccessCodeTexts[2], "Temperature"}));

        const QString fake = f.folder.filePath("fake.xlsx");
        // CSV text under an .xlsx name: the file is refused as a workbook before any preview is
        // built.
        WriteFile(fake, "Register,Name\n40001,A\n");
        f.previews = 0;
        QVERIFY(!f.Import(fake, true, [](RegisterMapImportDialog&) {}));
        QCOMPARE(f.previews, 0);
        // The refusal is reported once, as an error, through the recorded messages.
        QCOMPARE(f.messages->entries.size(), 1);
        QCOMPARE(f.messages->entries[0].kind, MessageKind::Error);
        QVERIFY(f.messages->entries[0].text.contains("is not an .xlsx workbook"));
    }
};

// The .moc include is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(RegisterMapImportTest)
#include "test_registermapimport.moc"
