// "Read from devices" in the SDO dialog, against Modbus devices the test
// starts on 127.0.0.1: the marks and tool tips of the rows read, which rows a
// selection reads, cancelling and closing while a read runs.

#include "common/messagerecorder.h"
#include "documents/sdovariables.h"
#include "editors/sdoreadpanel.h"
#include "editors/sdosettingdialog.h"
#include "editors/sdotablemodel.h"
#include "probe/modbustestserver.h"
#include "workspace/workspace.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace trellim;
using trellim::test::ModbusTestServer;
using trellim::test::SilentServer;
using Mark = SdoTableModel::ReadMark;

namespace {

// Builds the pargen.xml text the dialog takes its Modbus port and timeout from; for example port
// 5020 and 2000 ms give
// "<General_Parameter><Time_Out>2000</Time_Out><Port>5020</Port></General_Parameter>".
QByteArray PargenWith(quint16 port, int timeoutMs)
{
    return "<General_Parameter><Time_Out>" + QByteArray::number(timeoutMs) + "</Time_Out><Port>"
           + QByteArray::number(port) + "</Port></General_Parameter>";
}

// Builds one grid row of six texts. The access code is cast to an index into AccessCodeTexts, so
// it must name one of its entries. The address defaults to the loopback address the test servers
// listen on, and the mnemonic is always "m".
SdoGridRow Row(const QString& index, const QString& word, const QString& quantity, AccessCode access,
               const QString& address = QStringLiteral("127.0.0.1"))
{
    return {index, address, word, quantity, AccessCodeTexts[static_cast<std::size_t>(access)], QStringLiteral("m")};
}

} // namespace

// dir_ is the project folder that every test function shares, and workspace_ points the dialog's
// document paths into it.
class SdoReadPanelTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    Workspace workspace_;

    // Overwrites pargen.xml with the given port and timeout. Each test calls this before it builds
    // its dialog, so the read uses the port of that test's server.
    void UsePort(quint16 port, int timeoutMs)
    {
        QFile file(workspace_.GeneralParametersPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(PargenWith(port, timeoutMs));
    }

    // Returns true at once when no read is running, and otherwise waits up to 10 s for Finished.
    // The spy exists before IsRunning is asked, so a Finished that arrives while waiting is not
    // missed.
    static bool WaitForEnd(SdoReadPanel* reader)
    {
        QSignalSpy finished(reader, &SdoReadPanel::Finished);
        return !reader->IsRunning() || finished.wait(10000);
    }

private Q_SLOTS:
    // Runs once before the tests. All four paths lie in the temporary folder, so the files the
    // dialog writes vanish with it.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        workspace_.ProjectFolder = dir_.path();
        workspace_.GeneralParametersPath = dir_.filePath(QStringLiteral("pargen.xml"));
        workspace_.VariablesPath = dir_.filePath(QStringLiteral("var.xml"));
        workspace_.PdoPath = dir_.filePath(QStringLiteral("pdo.xml"));
    }

    // One click reads every filled row above the first empty index. Each row gets a mark and a
    // text, a summary counts them, and nothing is written to var.xml.
    void ReadFromDevices_MarksEveryFilledRowAndLeavesTheDocument()
    {
        ModbusTestServer server;
        QVERIFY(server.Listen());
        UsePort(server.Port(), 2000);
        SdoSettingDialog dialog(&workspace_);
        MessageRecorder messages;
        dialog.show();
        dialog.Model()->SetRows({
            // Rows 0 and 1 get answers. Row 2 gets a Modbus exception. Row 3 asks for zero
            // registers and is skipped. Row 4's address is no IPv4 address because 300 is above
            // 255, so it fails without a request. The empty row 5 ends the table, so row 6 is
            // never read.
            Row("$2000", "10", "2", AccessReadHolding),
            Row("$2001", "5", "1", AccessReadInput),
            Row("$2002", "400", "1", AccessReadWriteHolding), // outside the device's map
            Row("$2003", "0", "0", AccessReadHolding),        // nothing to read
            Row("$2004", "0", "1", AccessReadHolding, "300.1.1.1"),
            {}, // the table ends here
            Row("$2006", "0", "1", AccessReadHolding),
        });
        const SdoTableModel* model = dialog.Model();
        SdoReadPanel* reader = dialog.ReadPanel();

        // The read is still running right after the click: Read is disabled while the progress bar
        // and Cancel show.
        QTest::mouseClick(reader->ReadButton(), Qt::LeftButton);
        QVERIFY(reader->IsRunning());
        QVERIFY(!reader->ReadButton()->isEnabled());
        QVERIFY(reader->ProgressBar()->isVisible() && reader->CancelButton()->isVisible());
        QVERIFY(WaitForEnd(reader));

        // Each answered row's text names the address, word and count, then the register values in
        // order.
        QCOMPARE(model->RowReadResult(0).Mark, Mark::Answered);
        QCOMPARE(model->ReadResultText(0), QStringLiteral("ok: 127.0.0.1 word 10 x2: 1010 1011"));
        QCOMPARE(model->ReadResultText(1), QStringLiteral("ok: 127.0.0.1 word 5 x1: 20005"));
        QCOMPARE(model->RowReadResult(2).Mark, Mark::Failed);
        QVERIFY2(model->ReadResultText(2).contains(QStringLiteral("02 illegal data address")),
                 qPrintable(model->ReadResultText(2)));
        QCOMPARE(model->RowReadResult(3).Mark, Mark::Skipped);
        QCOMPARE(model->RowReadResult(4).Mark, Mark::Failed);
        QVERIFY(model->ReadResultText(4).startsWith(QStringLiteral("not read: ")));
        // Row 6 lies below the empty row 5 and keeps no mark.
        QCOMPARE(model->RowReadResult(6).Mark, Mark::None);

        // The row number and the cells carry the result for the user.
        QVERIFY(!model->headerData(0, Qt::Vertical, Qt::DecorationRole).isNull());
        // The vertical header carries the result as an icon and as a tool tip. The cell tool tip
        // ends with the same text.
        QCOMPARE(model->headerData(2, Qt::Vertical, Qt::ToolTipRole).toString(), model->ReadResultText(2));
        QVERIFY(model->data(model->index(0, 5), Qt::ToolTipRole).toString().endsWith(model->ReadResultText(0)));
        // The two answered rows (0 and 1) are set against the two failed ones (2 and 4). The
        // skipped row 3 counts in neither.
        QCOMPARE(reader->Summary()->text(), QStringLiteral("2 rows answered, 2 not"));
        QVERIFY(reader->ReadButton()->isEnabled());
        // Reading saves nothing: var.xml does not exist afterwards and the row texts are
        // unchanged.
        QVERIFY(!QFile::exists(workspace_.VariablesPath));
        QCOMPARE(model->Rows().at(0).Index, QStringLiteral("$2000"));
        QVERIFY(messages.entries.isEmpty());

        // Editing a row forgets its result: it no longer describes the row.
        dialog.Model()->setData(model->index(0, 2), QStringLiteral("11"));
        // The setData on row 0 clears only row 0's mark. Row 1 keeps its answer.
        QCOMPARE(model->RowReadResult(0).Mark, Mark::None);
        QCOMPARE(model->RowReadResult(1).Mark, Mark::Answered);
        // Records whatever message closing the dialog may show, so no box blocks the test.
        ScopedMessageRecorder discard;
        dialog.reject();
    }

    // When the user has chosen rows, only those rows are read, and neighbouring rows may be joined
    // into one request.
    void ReadFromDevices_ReadsOnlyTheSelectedRows()
    {
        ModbusTestServer server;
        QVERIFY(server.Listen());
        UsePort(server.Port(), 2000);
        SdoSettingDialog dialog(&workspace_);
        dialog.show();
        QList<SdoGridRow> rows;
        // Rows $2000 to $2004 read one holding register each, at words 0 to 4. Width 4 pads with
        // spaces, but every index already has four hex digits.
        for (int row = 0; row < 5; ++row)
            rows << Row(QStringLiteral("$%1").arg(0x2000 + row, 4, 16), QString::number(row), "1", AccessReadHolding);
        dialog.Model()->SetRows(rows);
        QItemSelectionModel* selection = dialog.Grid()->selectionModel();
        // One cell in row 1, two cells in row 3 and one cell in the empty row 8. RowsToRead gives
        // {1, 3}: each row appears once, and the empty row is dropped.
        selection->select(dialog.Model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
        selection->select(dialog.Model()->index(3, 4), QItemSelectionModel::Select);
        selection->select(dialog.Model()->index(3, 5), QItemSelectionModel::Select);
        selection->select(dialog.Model()->index(8, 5), QItemSelectionModel::Select); // an empty row

        QCOMPARE(SdoReadPanel::RowsToRead(*dialog.Model(), selection), (QList<int>{1, 3}));
        QTest::mouseClick(dialog.ReadPanel()->ReadButton(), Qt::LeftButton);
        QVERIFY(WaitForEnd(dialog.ReadPanel()));
        // Rows 2 and 4 (registers 1 and 3) in one read; row 3 gets no result.
        QCOMPARE(server.requests, (QList<ModbusTestServer::Request>{{3, 1, 3}}));
        QCOMPARE(dialog.Model()->RowReadResult(0).Mark, Mark::None);
        QCOMPARE(dialog.Model()->RowReadResult(1).Mark, Mark::Answered);
        // Row 2 lies between the chosen rows but was not selected, so it gets no mark.
        QCOMPARE(dialog.Model()->RowReadResult(2).Mark, Mark::None);
        QCOMPARE(dialog.Model()->RowReadResult(3).Mark, Mark::Answered);

        // One selected cell is no choice of rows: every filled row is read.
        selection->select(dialog.Model()->index(2, 2), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(SdoReadPanel::RowsToRead(*dialog.Model(), selection), (QList<int>{0, 1, 2, 3, 4}));
        dialog.reject();
    }

    // A port pargen.xml does not hold usably would read other devices than the gateway will.
    void ReadFromDevices_UnusablePortReadsNothing()
    {
        QFile file(workspace_.GeneralParametersPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // "abc" is no port number. The dialog must refuse to read and quote that text in the
        // summary.
        file.write("<General_Parameter><Time_Out>1000</Time_Out><Port>abc</Port></General_Parameter>");
        file.close();
        SdoSettingDialog dialog(&workspace_);
        dialog.show();
        dialog.Model()->SetRows({Row("$2000", "0", "1", AccessReadHolding)});
        SdoReadPanel* reader = dialog.ReadPanel();

        QTest::mouseClick(reader->ReadButton(), Qt::LeftButton);
        // The read never starts: IsRunning is false right after the click, so there is nothing to
        // wait for.
        QVERIFY(!reader->IsRunning());
        QVERIFY2(reader->Summary()->text().startsWith(QStringLiteral("Nothing read: pargen.xml")),
                 qPrintable(reader->Summary()->text()));
        QVERIFY(reader->Summary()->text().contains(QStringLiteral("'abc'")));
        // A refused read leaves every mark as it was.
        QCOMPARE(dialog.Model()->RowReadResult(0).Mark, Mark::None);
        dialog.reject();
    }

    // Against a server that accepts connections, Cancel and closing the dialog each end the read
    // at once and close its connections.
    void CancelAndClose_StopARunningRead()
    {
        SilentServer silent;
        QVERIFY(silent.Listening());
        // The 60 s timeout is longer than the test runs, so only Cancel or closing can end this
        // read.
        UsePort(silent.Port(), 60000);
        SdoSettingDialog dialog(&workspace_);
        dialog.show();
        dialog.Model()->SetRows({Row("$2000", "0", "1", AccessReadHolding), Row("$2001", "1", "1", AccessReadHolding)});
        SdoReadPanel* reader = dialog.ReadPanel();

        QTest::mouseClick(reader->ReadButton(), Qt::LeftButton);
        // Waits until the read has connected, so Cancel hits a read that is in progress.
        QTRY_COMPARE(silent.connections, 1);
        QSignalSpy finished(reader, &SdoReadPanel::Finished);
        // Finished is emitted during the click itself, exactly once, with true as its first
        // argument.
        QTest::mouseClick(reader->CancelButton(), Qt::LeftButton);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(!reader->IsRunning());
        QVERIFY(reader->ReadButton()->isEnabled());
        // A cancelled read leaves row 0 without a mark.
        QCOMPARE(dialog.Model()->RowReadResult(0).Mark, Mark::None);
        QCOMPARE(reader->Summary()->text(), QStringLiteral("Reading cancelled"));

        // Closing the dialog (here by Cancel) stops the read as well.
        QTest::mouseClick(reader->ReadButton(), Qt::LeftButton);
        QVERIFY(reader->IsRunning());
        dialog.reject();
        QVERIFY(!reader->IsRunning());
        // Waits until every connection the two reads opened has been closed again.
        QTRY_COMPARE(silent.disconnections, silent.connections);
    }
};

// Gives the test its main, which makes the application object that the widgets need and runs each
// private slot as a test.
QTEST_MAIN(SdoReadPanelTest)
#include "test_sdoreadpanel.moc"
