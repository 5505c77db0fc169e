// Watching the mapped registers in the SDO and PDO dialogs against Modbus
// devices the test starts on 127.0.0.1: values that change flash, hex,
// editing a row stops watching it, closing the dialog stops all, the
// documents stay as they were, an outage shows as one; the panel keeps its
// columns and the dialog steady and opens clean again; and the trend window:
// lines broken at outages, the list of lines, pause, span, the CSV of what
// was recorded.

#include "common/messagerecorder.h"
#include "common/testfiles.h"
#include "documents/pdosettings.h"
#include "documents/sdochecks.h"
#include "documents/valuedecoding.h"
#include "editors/pdosettingdialog.h"
#include "editors/pdotablemodel.h"
#include "editors/sdoreadpanel.h"
#include "editors/sdosettingdialog.h"
#include "editors/sdotablemodel.h"
#include "probe/modbustestserver.h"
#include "probe/pipelineserver.h"
#include "probe/registerwatch.h"
#include "watch/trendstyle.h"
#include "watch/trendwindow.h"
#include "watch/watchpanel.h"
#include "watch/watchtablemodel.h"
#include "workspace/workspace.h"

#include <QChart>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <cmath>
#include <tuple>

using namespace trellim;
using trellim::fixtures::ReadFile;
using trellim::fixtures::WriteFile;
using trellim::test::ModbusTestServer;

namespace {

QByteArray VarRow(int word, int quantity)
{
    return "<row Index=\"8192\" IP_Add_B1=\"127\" IP_Add_B2=\"0\" IP_Add_B3=\"0\" IP_Add_B4=\"1\" Address_Word=\""
           + QByteArray::number(word) + "\" Quantity=\"" + QByteArray::number(quantity)
           + "\" Read_Write=\"0\" Mnemonic=\"m\"/>";
}

// A timed-out probe result whose reason text later appears in the error column of the trend's CSV
// record.
ProbeResult TimedOut()
{
    ProbeResult result;
    result.Status = ProbeStatus::TimedOut;
    result.Reason = QStringLiteral("time-out after 2000 ms");
    return result;
}

// How many of the panel's rows answer now, as its table shows them.
int Answering(const WatchTableModel* model)
{
    // Each row that answers adds 1, because the bool comparison converts to 0 or 1.
    int answering = 0;
    for (int row = 0; row < model->rowCount(); ++row)
        answering += model->RowHealth(row) == WatchTableModel::Health::Answering;
    return answering;
}

// Waits for rounds more rounds of the watch.
bool WaitRounds(RegisterWatch* watch, int rounds)
{
    // The spy is made before waiting, so only rounds that start after the call are counted; each
    // wait is given up to 5 s before the function returns false.
    QSignalSpy started(watch, &RegisterWatch::RoundStarted);
    while (started.size() < rounds) {
        if (!started.wait(5000))
            return false;
    }
    return true;
}

} // namespace

class WatchDialogsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Shared by every test: its paths lead into dir_, and tests that change the general parameters
    // write the previous ones back when they finish.
    Workspace workspace_;
    // Besides this, the tests expect each holding register to read 1000 plus its address (20 reads
    // 1020), and they put that value back after changing it.
    ModbusTestServer server_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(server_.Listen());
        // The dialogs find their documents through these paths, all inside the temporary folder.
        workspace_.ProjectFolder = dir_.path();
        workspace_.GeneralParametersPath = dir_.filePath(QStringLiteral("pargen.xml"));
        workspace_.VariablesPath = dir_.filePath(QStringLiteral("var.xml"));
        workspace_.PdoPath = dir_.filePath(QStringLiteral("pdo.xml"));
        // A time-out of 2000 ms and the test server's port, so every dialog probes server_ unless
        // a test points elsewhere.
        WriteFile(workspace_.GeneralParametersPath, "<General_Parameter><Time_Out>2000</Time_Out><Port>"
                                                        + QByteArray::number(server_.Port())
                                                        + "</Port></General_Parameter>");
    }

    void SdoWatch_ChangesFlash_EditStopsRow_CloseStopsAll()
    {
        WriteFile(workspace_.VariablesPath,
                  "<C_TO_Customer_Protocol>" + VarRow(10, 1) + VarRow(20, 2) + "</C_TO_Customer_Protocol>");
        // Kept to show at the end that watching and closing leave the file exactly as written.
        const QByteArray document = ReadFile(workspace_.VariablesPath);
        ScopedMessageRecorder messages;
        SdoSettingDialog dialog(&workspace_);
        dialog.show();
        auto* panel = dialog.findChild<WatchPanel*>();
        QVERIFY(panel);
        // The panel stays hidden until watching begins.
        QVERIFY(!panel->isVisible());
        const WatchTableModel* model = panel->Model();
        bool flashedOnChange = false;
        // Flashing is read inside the handler, at the moment the watch reports changed values for
        // row 0.
        connect(panel->Watch(), &RegisterWatch::RowRead, this, [&](int index, const WatchReading& reading) {
            if (index == 0 && reading.ValuesChanged)
                flashedOnChange = model->Flashing(0);
        });

        QTest::mouseClick(panel->Toggle(), Qt::LeftButton);

        QVERIFY(panel->IsWatching());
        QVERIFY(panel->Toggle()->isChecked());
        QVERIFY(panel->isVisible());
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->data(model->index(1, WatchTableModel::MnemonicColumn)).toString(), QStringLiteral("m"));
        // QTRY waits for the first round to answer; words 20 and 21 read 1020 and 1021.
        QTRY_COMPARE(model->ValueText(1), QStringLiteral("1020 1021"));
        QCOMPARE(model->StateText(1), QStringLiteral("ok"));
        QVERIFY(!model->data(model->index(1, WatchTableModel::LastAnswerColumn)).toString().isEmpty());

        // Register 10 changes from 1010 to 77, so the next round reports a change on row 0.
        server_.setData(QModbusDataUnit::HoldingRegisters, 10, 77);
        QTRY_COMPARE(model->ValueText(0), QStringLiteral("77"));
        QVERIFY(flashedOnChange);
        // One "Hex" box in the dialog, for the values read and those watched.
        int hexBoxes = 0;
        for (const QCheckBox* box : dialog.findChildren<QCheckBox*>())
            hexBoxes += box->isVisible() && box->text().contains(QStringLiteral("Hex"));
        QCOMPARE(hexBoxes, 1);
        panel->HexBox()->setChecked(true);
        QVERIFY(panel->HexBox()->isVisible());
        // Hex gives four digits after "$": 77 is $004D, 1020 is $03FC and 1021 is $03FD.
        QCOMPARE(model->ValueText(0), QStringLiteral("$004D"));
        QCOMPARE(model->ValueText(1), QStringLiteral("$03FC $03FD"));

        // Editing row 1 stops watching it; row 2 goes on.
        dialog.Model()->setData(dialog.Model()->index(0, SdoMnemonicColumn), QStringLiteral("renamed"));
        QVERIFY(!panel->Watch()->IsWatching(0));
        QVERIFY(panel->Watch()->IsWatching(1));
        QCOMPARE(model->StateText(0), QStringLiteral("stopped: row edited"));
        QVERIFY(model->Stale(0));
        // The summary counts only the row still watched, and then adds how many were stopped.
        QVERIFY2(panel->Summary()->text().startsWith(QStringLiteral("Watching 1 row every 500 ms")),
                 qPrintable(panel->Summary()->text()));
        QVERIFY(panel->Summary()->text().contains(QStringLiteral("; 1 row stopped")));
        // After the requests are cleared, three rounds must ask only for address 20, which shows
        // the edited row at address 10 is no longer read.
        server_.requests.clear();
        QVERIFY(WaitRounds(panel->Watch(), 3));
        for (const ModbusTestServer::Request& request : std::as_const(server_.requests))
            QCOMPARE(request.Address, 20);

        // Closing the dialog must stop the watch and release the toggle.
        dialog.reject();

        QVERIFY(!panel->IsWatching());
        QVERIFY(!panel->Toggle()->isChecked());
        const auto seen = server_.requests.size();
        // Over 300 ms without the watch, the server must receive no new request.
        QTest::qWait(300);
        QCOMPARE(server_.requests.size(), seen);
        QCOMPARE(ReadFile(workspace_.VariablesPath), document);
        QVERIFY(messages->entries.isEmpty());
        // Restored so that later tests reading address 10 see 1010.
        server_.setData(QModbusDataUnit::HoldingRegisters, 10, 1010);
    }

    // A row with a format shows its value with the unit, the words read in the
    // tooltip and with "Hex"; editing the format re-decodes without stopping.
    void SdoWatch_ShowsEngineeringValues()
    {
        WriteFile(workspace_.VariablesPath, "<C_TO_Customer_Protocol>" + VarRow(40, 2) + "</C_TO_Customer_Protocol>");
        const QString decoding = dir_.filePath(QStringLiteral("decoding.xml"));
        // Index $2000 is the 8192 used by VarRow, so this format applies to the row just written.
        WriteFile(decoding, "<Decoding><Sdo Index=\"$2000\" Type=\"float32\" Unit=\"V\"/></Decoding>");
        // The two words read as 17254 and 32768 in decimal, and as float32 they give the 230.5
        // expected below.
        server_.setData(QModbusDataUnit::HoldingRegisters, 40, 0x4366);
        server_.setData(QModbusDataUnit::HoldingRegisters, 41, 0x8000);
        ScopedMessageRecorder messages;
        SdoSettingDialog dialog(&workspace_);
        dialog.show();
        auto* panel = dialog.findChild<WatchPanel*>();
        const WatchTableModel* model = panel->Model();

        QTest::mouseClick(panel->Toggle(), Qt::LeftButton);

        QTRY_COMPARE(model->ValueText(0), QStringLiteral("230.5 V"));
        // The tooltip's first line is the decoded value, followed by the raw words and a hint
        // about plotting.
        QCOMPARE(model->data(model->index(0, WatchTableModel::ValueColumn), Qt::ToolTipRole).toString(),
                 QStringLiteral("230.5 V\nRead: 17254 32768\nDouble-click to plot"));
        panel->HexBox()->setChecked(true);
        // Hex shows the raw words even when the row has a format.
        QCOMPARE(model->ValueText(0), QStringLiteral("$4366 $8000"));
        panel->HexBox()->setChecked(false);

        // As int16 each word decodes on its own: 0x4366 is 17254 and 0x8000, signed, is -32768,
        // each with the unit.
        dialog.Model()->setData(dialog.Model()->index(0, SdoTypeColumn), QStringLiteral("int16"));
        QCOMPARE(model->ValueText(0), QStringLiteral("17254 V, -32768 V"));
        // "float" is refused as a type, so the words appear as read, and the row is still watched
        // because only the format changed.
        dialog.Model()->setData(dialog.Model()->index(0, SdoTypeColumn), QStringLiteral("float"));
        QCOMPARE(model->ValueText(0), QStringLiteral("17254 32768")); // refused: the words as read
        QVERIFY(panel->Watch()->IsWatching(0));

        dialog.reject();
        QVERIFY(messages->entries.isEmpty());
        // Removed, with the registers set back to 1000 plus address, so the tests after this one
        // see raw values.
        QFile::remove(decoding);
        server_.setData(QModbusDataUnit::HoldingRegisters, 40, 1040);
        server_.setData(QModbusDataUnit::HoldingRegisters, 41, 1041);
    }

    // PDO words decode as decoding.xml says.
    void PdoWatch_ShowsEngineeringValues()
    {
        PdoSettings pdo = PdoDefaults();
        // Word index 1 is the second word of TP1 at $14 (address 20), which reads 1020, and 1020 ×
        // 0.1 − 40 gives 62.
        pdo.Pdo(PdoDirection::Transmit, 1).Words[1] = {QStringLiteral("127.0.0.1"), QStringLiteral("$14"), {}, {}};
        WritePdoSettings(workspace_.PdoPath, pdo);
        const QString decoding = dir_.filePath(QStringLiteral("decoding.xml"));
        WriteFile(decoding, "<Decoding><PdoWord Pdo=\"TP1\" Word=\"2\" Type=\"int16\" Scale=\"0.1\" Offset=\"-40\" "
                            "Unit=\"°C\"/></Decoding>");
        ScopedMessageRecorder messages;
        PdoSettingDialog dialog(&workspace_);
        dialog.show();
        auto* panel = dialog.findChild<WatchPanel*>();
        const WatchTableModel* model = panel->Model();

        QTest::mouseClick(panel->Toggle(), Qt::LeftButton);

        QTRY_COMPARE(model->ValueText(0), QStringLiteral("62 °C")); // 1020 * 0.1 - 40
        dialog.reject();
        QVERIFY(messages->entries.isEmpty());
        QFile::remove(decoding);
    }

    void SdoWatch_ToggleUpStops_SelectedRowsOnly()
    {
        SdoSettingDialog dialog(&workspace_);
        dialog.show();
        // Three rows at addresses 1, 2 and 3, all on 127.0.0.1.
        dialog.Model()->SetRows({{"$2000", "127.0.0.1", "1", "1", AccessCodeTexts[0], "a"},
                                 {"$2001", "127.0.0.1", "2", "1", AccessCodeTexts[0], "b"},
                                 {"$2002", "127.0.0.1", "3", "1", AccessCodeTexts[0], "c"}});
        auto* panel = dialog.findChild<WatchPanel*>();
        QItemSelectionModel* selection = dialog.Grid()->selectionModel();
        // Row 1 is selected through column 0 and row 2 through column 1; any selected cell brings
        // its row into the watch.
        selection->select(dialog.Model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
        selection->select(dialog.Model()->index(2, 1), QItemSelectionModel::Select);

        QTest::mouseClick(panel->Toggle(), Qt::LeftButton);

        QCOMPARE(panel->Model()->rowCount(), 2);
        // The first watched request is the second dialog row, and Place counts rows from 1, which
        // gives 2.
        QCOMPARE(panel->Model()->Requests().first().Place.Row, 2);
        QVERIFY(WaitRounds(panel->Watch(), 1));
        // A second click on the toggle stops the watch and says for how long it ran.
        QTest::mouseClick(panel->Toggle(), Qt::LeftButton);
        QVERIFY(!panel->IsWatching());
        QVERIFY(panel->Summary()->text().startsWith(QStringLiteral("Stopped after ")));
    }

    void SdoWatch_AndReadFromDevicesEndEachOther()
    {
        SdoSettingDialog dialog(&workspace_);
        dialog.show();
        dialog.Model()->SetRows({{"$2000", "127.0.0.1", "1", "1", AccessCodeTexts[0], "a"}});
        auto* panel = dialog.findChild<WatchPanel*>();
        SdoReadPanel* reader = dialog.ReadPanel();

        QTest::mouseClick(panel->Toggle(), Qt::LeftButton);
        // Starting a read from the devices ends the watch, so both never poll at once.
        QTest::mouseClick(reader->ReadButton(), Qt::LeftButton);

        QVERIFY(!panel->IsWatching());
        QVERIFY(reader->IsRunning());

        QSignalSpy read(reader, &SdoReadPanel::Finished);
        QVERIFY(read.wait(5000));
        QCOMPARE(reader->Summary()->text(), QStringLiteral("1 row answered, 0 not"));

        // Starting the watch in turn ends the read and clears its summary.
        QTest::mouseClick(panel->Toggle(), Qt::LeftButton);

        QVERIFY(panel->IsWatching());
        QVERIFY(!reader->IsRunning());
        // What that read found is not what the watch finds: only the watch's line speaks.
        QVERIFY(reader->Summary()->text().isEmpty());
        dialog.reject();
    }

    void PdoWatch_WordsWatched_EditStopsWord_CloseStopsAll()
    {
        PdoSettings pdo = PdoDefaults();
        // TP1 words 1 and 2 at $0A and $14 (10 and 20), and RP2 word 4 at $1E (30), give three
        // watch rows.
        pdo.Pdo(PdoDirection::Transmit, 1).Words[0] = {QStringLiteral("127.0.0.1"), QStringLiteral("$0A"), {}, {}};
        pdo.Pdo(PdoDirection::Transmit, 1).Words[1] = {QStringLiteral("127.0.0.1"), QStringLiteral("$14"), {}, {}};
        pdo.Pdo(PdoDirection::Receive, 2).Words[3] = {QStringLiteral("127.0.0.1"), QStringLiteral("$1E"), {}, {}};
        WritePdoSettings(workspace_.PdoPath, pdo);
        const QByteArray document = ReadFile(workspace_.PdoPath);
        ScopedMessageRecorder messages;
        PdoSettingDialog dialog(&workspace_);
        dialog.show();
        auto* panel = dialog.findChild<WatchPanel*>();
        QVERIFY(panel);
        const WatchTableModel* model = panel->Model();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The geometry is taken once the window is exposed, to check that opening the panel does
        // not move or widen the dialog.
        const QRect before = dialog.frameGeometry();

        QTest::mouseClick(panel->Toggle(), Qt::LeftButton);

        // The dialog keeps its width, and its place as far as the screen has room.
        QCOMPARE(dialog.frameGeometry().width(), before.width());
        QCOMPARE(dialog.frameGeometry().left(), before.left());
        // The top may change only when the dialog has grown down to the bottom of the available
        // screen area.
        QVERIFY(dialog.frameGeometry().top() == before.top()
                || dialog.frameGeometry().bottom() == dialog.screen()->availableGeometry().bottom());
        QCOMPARE(model->rowCount(), 3);
        QTRY_COMPARE(model->ValueText(2), QStringLiteral("1030"));
        QCOMPARE(model->ValueText(0), QStringLiteral("1010"));
        // PDO rows are named by the file, then direction, PDO number and one-based word, as in
        // RP2_W4.
        QCOMPARE(model->data(model->index(2, WatchTableModel::RowColumn)).toString(), QStringLiteral("pdo.xml:RP2_W4"));

        PdoTableModel* tp1 = dialog.Model(PdoDirection::Transmit, 1);
        // Column 3 of TP1 row 1 holds the address of word 2; changing it stops watch row 1 only.
        tp1->setData(tp1->index(1, 3), QStringLiteral("$15"));
        QVERIFY(panel->Watch()->IsWatching(0));
        QVERIFY(!panel->Watch()->IsWatching(1));
        QCOMPARE(model->StateText(1), QStringLiteral("stopped: row edited"));

        dialog.reject();

        QVERIFY(!panel->IsWatching());
        // Watching and closing leave the PDO document as written.
        QCOMPARE(ReadFile(workspace_.PdoPath), document);
        QVERIFY(messages->entries.isEmpty());
    }

    // "In flight" above 1 against a device that serves one request at a
    // time: every row right, and the status line says the device is read one
    // request at a time; the box is fixed while watching.
    void Panel_InFlight_DeviceThatCannotServeIt()
    {
        // A device that serves one request at a time. The general parameters point to it with a
        // 300 ms time-out and are written back at the end.
        trellim::test::PipelineServer device(trellim::test::PipelineServer::Behaviour::OneAtATime);
        const QByteArray pargen = ReadFile(workspace_.GeneralParametersPath);
        WriteFile(workspace_.GeneralParametersPath, "<General_Parameter><Time_Out>300</Time_Out><Port>"
                                                        + QByteArray::number(device.Port())
                                                        + "</Port></General_Parameter>");
        // Registers 10, 20–21 and 40; this device answers 100 plus the address, as the expected
        // 110, 120 121 and 140 show.
        WriteFile(workspace_.VariablesPath, "<C_TO_Customer_Protocol>" + VarRow(10, 1) + VarRow(20, 2) + VarRow(40, 1)
                                                + "</C_TO_Customer_Protocol>");
        SdoSettingDialog dialog(&workspace_);
        dialog.show();
        auto* panel = dialog.findChild<WatchPanel*>();
        QVERIFY(panel);
        // The "in flight" box is the panel's Pipeline spin box, and it starts at 1.
        QSpinBox* inFlight = panel->findChild<QSpinBox*>(QStringLiteral("WatchPipeline"));
        QCOMPARE(inFlight, panel->Pipeline());
        QCOMPARE(inFlight->value(), 1);
        inFlight->setValue(4);

        QTest::mouseClick(panel->Toggle(), Qt::LeftButton);

        // The value in the box reaches the watch settings when watching starts, and the box stays
        // disabled until the dialog closes.
        QCOMPARE(panel->Watch()->Settings().Probe.Pipeline, 4);
        QVERIFY(!inFlight->isEnabled());
        const WatchTableModel* model = panel->Model();
        QTRY_COMPARE(model->ValueText(2), QStringLiteral("140"));
        QCOMPARE(model->ValueText(0), QStringLiteral("110"));
        QCOMPARE(model->ValueText(1), QStringLiteral("120 121"));
        // With 4 requests allowed in flight, every value still comes back right, and the summary
        // names the host and port that is read one at a time.
        QTRY_VERIFY2(panel->Summary()->text().contains(
                         QStringLiteral("; one request at a time for 127.0.0.1:%1").arg(device.Port())),
                     qPrintable(panel->Summary()->text()));
        QCOMPARE(Answering(model), 3);
        dialog.reject();
        QVERIFY(inFlight->isEnabled());
        WriteFile(workspace_.GeneralParametersPath, pargen);
    }

    void Panel_PlotFeedsTheTrend()
    {
        SdoSettingDialog dialog(&workspace_);
        dialog.show();
        // One row of two words at address 5, with mnemonic "a".
        dialog.Model()->SetRows({{"$2000", "127.0.0.1", "5", "2", AccessCodeTexts[0], "a"}});
        auto* panel = dialog.findChild<WatchPanel*>();
        QTest::mouseClick(panel->Toggle(), Qt::LeftButton);

        // Watch row 0 is plotted as "var.xml:1", one line per word, which gives two series.
        panel->PlotRows({0});

        TrendWindow* trend = panel->Trend();
        QVERIFY(trend);
        QVERIFY(trend->IsPlotted(QStringLiteral("var.xml:1")));
        QCOMPARE(trend->SeriesCount(), 2);
        // A line is named by the mnemonic and its word number; the tooltip gives the row and "word
        // 1 of 2".
        QCOMPARE(trend->SeriesList()->item(0)->text(), QStringLiteral("a word 1"));
        QVERIFY(trend->SeriesList()->item(0)->toolTip().startsWith(QStringLiteral("var.xml:1, word 1 of 2")));
        // Two words per round, so at least 4 samples means at least two rounds have been recorded.
        QTRY_VERIFY(trend->SampleCount() >= 4);
        trend->Refresh();
        QVERIFY(trend->PointsShown(QStringLiteral("var.xml:1"), 2) >= 2);
        QVERIFY(trend->isVisible());
        dialog.reject();
        // Closing the dialog also hides the trend window.
        QVERIFY(!trend->isVisible());
    }

    void Trend_LinesPauseSpanAndCsv()
    {
        ScopedMessageRecorder messages;
        TrendWindow trend;
        const QDateTime now = QDateTime::currentDateTime();
        // Plot takes the row name and its number of words; a row must be plotted before its
        // samples are kept.
        trend.Plot(QStringLiteral("var.xml:3"), 2);
        trend.Plot(QStringLiteral("pdo.xml:TP1_W1"), 1);

        // The default span, the last 2 minutes, leaves out the sample from 200 s ago.
        trend.Add(QStringLiteral("var.xml:3"), now.addSecs(-200), {1, 2}); // before the 2 minutes shown
        trend.Add(QStringLiteral("var.xml:3"), now.addSecs(-1), {3, 4});
        trend.Add(QStringLiteral("var.xml:9"), now, {5}); // not plotted: left out
        trend.Add(QStringLiteral("pdo.xml:TP1_W1"), now, {6});
        trend.Refresh();

        QCOMPARE(trend.SeriesCount(), 3);
        QStringList names;
        for (int i = 0; i < trend.SeriesList()->count(); ++i)
            names << trend.SeriesList()->item(i)->text();
        QCOMPARE(names, (QStringList{"var.xml:3 word 1", "var.xml:3 word 2", "pdo.xml:TP1_W1"}));
        QCOMPARE(trend.PointsShown(QStringLiteral("var.xml:3"), 1), 1);
        // The samples counted are 1, 2, 3, 4 and 6; the five from var.xml:9 are not counted,
        // because that row is not plotted.
        QCOMPARE(trend.SampleCount(), 5);

        // A span of 300 s takes in the sample from −200 s, so word 1 shows two points.
        trend.SetSpanSeconds(300);
        QCOMPARE(trend.PointsShown(QStringLiteral("var.xml:3"), 1), 2);

        QTest::mouseClick(trend.PauseButton(), Qt::LeftButton);
        QVERIFY(trend.Paused());
        QCOMPARE(trend.PauseButton()->text(), QStringLiteral("Resume"));
        // While paused, the sample is recorded but not drawn; resuming draws it and gives three
        // points.
        trend.Add(QStringLiteral("var.xml:3"), now, {7, 8});
        trend.Refresh();
        QCOMPARE(trend.PointsShown(QStringLiteral("var.xml:3"), 1), 2);
        QTest::mouseClick(trend.PauseButton(), Qt::LeftButton);
        QCOMPARE(trend.PointsShown(QStringLiteral("var.xml:3"), 1), 3);

        const QString path = dir_.filePath(QStringLiteral("trend.csv"));
        // The path asker stands in for a file dialog and always answers this path.
        trend.SetPathAsker([path] { return path; });
        QTest::mouseClick(trend.SaveButton(), Qt::LeftButton);
        const QList<QByteArray> lines = ReadFile(path).split('\n');
        // A header, the seven values (1 to 4, 6, 7 and 8, one line each) and an empty piece after
        // the final newline.
        QCOMPARE(lines.size(), 1 + 7 + 1);
        QCOMPARE(lines[0], QByteArray("time,row,word,value,state,error"));
        // Lines are in time order with one word each: 1 and 2 at −200 s, 3 and 4 at −1 s, then 6
        // and 7, 8 at now, in the order added.
        QVERIFY2(lines[1].endsWith(",var.xml:3,1,1,ok,"), lines[1].constData());
        QVERIFY2(lines[5].endsWith(",pdo.xml:TP1_W1,1,6,ok,"), lines[5].constData());
        QVERIFY2(lines[7].endsWith(",var.xml:3,2,8,ok,"), lines[7].constData());

        QVERIFY(trend.Status()->text().endsWith(QStringLiteral("; going on in trend.csv")));

        // A file in a folder that does not exist cannot be written: one error message, and the
        // earlier file keeps its 8 lines.
        trend.SetPathAsker([this] { return dir_.filePath(QStringLiteral("absent/trend.csv")); });
        trend.SaveAsCsv();
        QCOMPARE(messages->entries.size(), 1);
        QCOMPARE(messages->entries.first().kind, MessageKind::Error);
        QCOMPARE(ReadFile(path).count('\n'), 8);

        // The file saved is the record's log from then on: what comes reaches it within a second.
        trend.Add(QStringLiteral("var.xml:3"), now.addMSecs(1), {9, 10});
        // A failure has no word and no value; its state is "exception" and its error is the reason
        // given.
        trend.AddFailure(QStringLiteral("pdo.xml:TP1_W1"), now.addMSecs(2),
                         ProbeResult{ProbeStatus::Exception, {}, 2, QStringLiteral("02 illegal data address"), 0});
        // Two values and one failure add three lines, waited for up to 2.5 s.
        QTRY_COMPARE_WITH_TIMEOUT(ReadFile(path).count('\n'), 8 + 3, 2500);
        QVERIFY(ReadFile(path).endsWith(",var.xml:3,2,10,ok,\n" + WatchTimeText(now.addMSecs(2)).toUtf8()
                                        + ",pdo.xml:TP1_W1,,,exception,02 illegal data address\n"));
    }

    // Rows with a format plot their decoded values, a line per value named
    // with its unit; the first unit shown has the left axis, the others the
    // right one; the record keeps the words as read.
    void Trend_DecodedValues_AxesByUnit()
    {
        TrendWindow trend;
        const QDateTime now = QDateTime::currentDateTime();
        // The row has two words decoded as float32 with unit V, and the third argument is the name
        // shown in the list.
        trend.Plot(QStringLiteral("var.xml:1"), 2, QStringLiteral("Voltage"),
                   ResolveValueFormat({"float32", "", "", "", "V"}).Format);
        trend.Plot(QStringLiteral("var.xml:2"), 1, QStringLiteral("Temp"),
                   ResolveValueFormat({"int16", "", "0.1", "", "°C"}).Format);
        trend.Plot(QStringLiteral("var.xml:3"), 1, QStringLiteral("Raw"));

        // These words decode to 230.5, which the left axis must include.
        trend.Add(QStringLiteral("var.xml:1"), now, {0x4366, 0x8000});
        trend.Add(QStringLiteral("var.xml:2"), now, {0xFFCE}); // -50: -5 °C
        trend.Add(QStringLiteral("var.xml:3"), now, {17});
        trend.Refresh();

        QCOMPARE(trend.SeriesCount(), 3);
        QCOMPARE(trend.SeriesList()->item(0)->text(), QStringLiteral("Voltage (V)"));
        QCOMPARE(trend.SeriesList()->item(1)->text(), QStringLiteral("Temp (°C)"));
        QCOMPARE(trend.ValueAxis()->titleText(), QStringLiteral("V"));
        QVERIFY(trend.ValueAxis()->min() <= 230.5 && trend.ValueAxis()->max() >= 230.5);
        // The right axis names every other unit shown, with the raw row as "Value", and takes in
        // −5 and 17.
        QVERIFY(trend.RightValueAxis()->isVisible());
        QCOMPARE(trend.RightValueAxis()->titleText(), QStringLiteral("°C, Value"));
        QVERIFY(trend.RightValueAxis()->min() <= -5);
        QVERIFY(trend.RightValueAxis()->max() >= 17);
        // Two raw words for the voltage and one each for the other rows make 4 samples; the record
        // keeps 32768 as read.
        QCOMPARE(trend.SampleCount(), 4);
        QVERIFY(trend.RecordCsv().contains(",var.xml:1,2,32768,ok,"));

        // Hiding the voltage gives the left axis to the next unit shown.
        trend.SetLineVisible(QStringLiteral("var.xml:1"), 1, false);
        // With the voltage hidden, °C is the first unit shown and takes the left axis.
        QCOMPARE(trend.ValueAxis()->titleText(), QStringLiteral("°C"));
        QCOMPARE(trend.RightValueAxis()->titleText(), QStringLiteral("Value"));
        trend.SetLineVisible(QStringLiteral("var.xml:1"), 1, true);
        trend.SetLineVisible(QStringLiteral("var.xml:2"), 1, false);
        trend.SetLineVisible(QStringLiteral("var.xml:3"), 1, false);
        // Only the voltage is left, so the right axis has nothing to show and is hidden.
        QVERIFY(!trend.RightValueAxis()->isVisible());
    }

    void Trend_LinesBreakWhereNoAnswerCame_AndTheGapIsShaded()
    {
        TrendWindow trend;
        const QString row = QStringLiteral("var.xml:1");
        trend.Plot(row, 1, QStringLiteral("speed"));
        const QDateTime now = QDateTime::currentDateTime();
        // Answers every second from −60 s to −41 s, each with the value 100 plus its second.
        for (int second = 60; second > 40; --second)
            trend.Add(row, now.addSecs(-second), {static_cast<std::uint16_t>(100 + second)});
        // Four failures, at −40, −35, −30 and −25 s.
        for (int second = 40; second > 20; second -= 5)
            trend.AddFailure(row, now.addSecs(-second), TimedOut());
        // Answers again from −20 s to −1 s.
        for (int second = 20; second > 0; --second)
            trend.Add(row, now.addSecs(-second), {static_cast<std::uint16_t>(100 + second)});
        trend.Refresh();

        // The failures split the line into two pieces; the gap runs from the answer at −41 s to
        // the one at −20 s, in seconds before now.
        QCOMPARE(trend.PiecesShown(row, 1), 2);
        QCOMPARE(trend.GapsShown().size(), 1);
        // From the last answer before the failures to the first after them.
        QVERIFY2(std::abs(trend.GapsShown().first().From + 41) < 0.5,
                 qPrintable(QString::number(trend.GapsShown().first().From)));
        QVERIFY2(std::abs(trend.GapsShown().first().To + 20) < 0.5,
                 qPrintable(QString::number(trend.GapsShown().first().To)));
        QVERIFY(trend.Status()->text().contains(QStringLiteral("4 reads without an answer")));

        // An outage going on: the gap reaches now; an answer alone between failures is a piece of its own.
        trend.AddFailure(row, now.addMSecs(-30), TimedOut());
        trend.Add(row, now.addMSecs(-20), {7});
        trend.AddFailure(row, now.addMSecs(-10), TimedOut());
        trend.Refresh();
        // The answer at −20 ms, between two failures, is a third piece, and the failure after it
        // starts a second gap that reaches now.
        QCOMPARE(trend.PiecesShown(row, 1), 3);
        QCOMPARE(trend.GapsShown().size(), 2);
        QCOMPARE(trend.GapsShown().last().To, 0.0);

        // The failures are in the record, in time order with the answers.
        const QList<QByteArray> lines = trend.RecordCsv().split('\n');
        // Header, 20 answers, 4 failures, 20 answers, then 2 failures and 1 answer, plus the empty
        // piece after the last newline.
        QCOMPARE(lines.size(), 1 + 20 + 4 + 20 + 3 + 1);
        QVERIFY2(lines[21].endsWith(",var.xml:1,,,time-out,time-out after 2000 ms"), lines[21].constData());
        QVERIFY2(lines[25].endsWith(",var.xml:1,1,120,ok,"), lines[25].constData());
    }

    void Trend_ListNamesByMnemonic_ShowsAndHides_PaletteAndRoundTicks()
    {
        TrendWindow trend;
        // A fixed width, so the test can check that the longest name fits in the list.
        trend.resize(1270, 600);
        const QDateTime now = QDateTime::currentDateTime();
        for (int row = 1; row <= 22; ++row) {
            const QString place = QStringLiteral("var.xml:%1").arg(row);
            trend.Plot(place, 1, QStringLiteral("variable_%1").arg(row));
            // Rows read 1004 to 1025; row 22's later 4187 pulls the axis far above the rest.
            trend.Add(place, now.addSecs(-2), {static_cast<std::uint16_t>(1003 + row)});
            trend.Add(place, now.addSecs(-1), {static_cast<std::uint16_t>(1003 + row)});
        }
        trend.Add(QStringLiteral("var.xml:22"), now, {4187});
        trend.show();
        QVERIFY(QTest::qWaitForWindowExposed(&trend));
        trend.Refresh();

        QListWidget* list = trend.SeriesList();
        QCOMPARE(list->count(), 22);
        QCOMPARE(list->item(21)->text(), QStringLiteral("variable_22"));
        QCOMPARE(list->item(21)->toolTip(), QStringLiteral("var.xml:22\nMnemonic: variable_22"));
        // Every name is shown whole.
        QVERIFY(list->viewport()->width() > list->visualItemRect(list->item(21)).left()
                                                + list->fontMetrics().horizontalAdvance(QStringLiteral("variable_22")));

        // Twelve colours apart, and no two of the 22 lines drawn alike.
        QSet<QRgb> colours;
        QSet<QPair<QRgb, int>> pens;
        for (int line = 0; line < 22; ++line) {
            // The first TrendColourCount pens have different colours, and all 22 differ in colour
            // or in line style.
            const QPen pen = TrendPen(line);
            if (line < TrendColourCount)
                colours.insert(pen.color().rgb());
            pens.insert({pen.color().rgb(), static_cast<int>(pen.style())});
        }
        QCOMPARE(colours.size(), TrendColourCount);
        QCOMPARE(pens.size(), 22);

        // Ticks on round numbers, following the lines shown.
        const auto roundTicks = [&trend] {
            const QValueAxis* axis = trend.ValueAxis();
            const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
            const double power = std::pow(10.0, std::floor(std::log10(step)));
            const double factor = step / power;
            const bool round =
                std::abs(factor - 1) < 1e-9 || std::abs(factor - 2) < 1e-9 || std::abs(factor - 5) < 1e-9;
            return round && std::abs(std::fmod(axis->min(), step)) < 1e-9;
        };
        QVERIFY(trend.ValueAxis()->max() >= 4187);
        QVERIFY(roundTicks());
        // Unchecking row 22 in the list hides its line, and the axis shrinks to the other rows,
        // below 1100.
        list->item(21)->setCheckState(Qt::Unchecked);
        QVERIFY2(trend.ValueAxis()->max() < 1100, qPrintable(QString::number(trend.ValueAxis()->max())));
        QVERIFY(trend.ValueAxis()->min() <= 1004);
        QVERIFY(roundTicks());
        // Showing the line in code checks its box in the list again.
        trend.SetLineVisible(QStringLiteral("var.xml:22"), 1, true);
        QCOMPARE(list->item(21)->checkState(), Qt::Checked);
        QVERIFY(trend.ValueAxis()->max() >= 4187);

        // Cases include a flat range (7 to 7), a tiny one and the full 16-bit range, and each must
        // stay covered with 2 to 12 round ticks.
        const QList<std::pair<double, double>> cases = {{1003, 1187}, {0, 1}, {7, 7}, {0, 65535}, {12, 13}};
        for (const auto& [low, high] : cases) {
            const TrendTicks ticks = RoundTicks(low, high);
            QVERIFY(ticks.Min <= low && ticks.Max >= high);
            QVERIFY(ticks.Count() >= 2 && ticks.Count() <= 12);
            QCOMPARE(std::fmod(ticks.Min, ticks.Step), 0.0);
        }
    }

    void Panel_DuringAnOutage_ValuesGreyCountsTrueTrendBroken()
    {
        // A device of its own, so cutting it off leaves server_ untouched for the other tests.
        ModbusTestServer device;
        QVERIFY(device.Listen());
        WriteFile(workspace_.GeneralParametersPath, "<General_Parameter><Time_Out>500</Time_Out><Port>"
                                                        + QByteArray::number(device.Port())
                                                        + "</Port></General_Parameter>");
        SdoSettingDialog dialog(&workspace_);
        dialog.show();
        dialog.Model()->SetRows({{"$2000", "127.0.0.1", "1", "1", AccessCodeTexts[0], "a"},
                                 {"$2001", "127.0.0.1", "2", "1", AccessCodeTexts[0], "b"},
                                 {"$2002", "127.0.0.1", "3", "1", AccessCodeTexts[0], "c"}});
        auto* panel = dialog.findChild<WatchPanel*>();
        const WatchTableModel* model = panel->Model();
        QTest::mouseClick(panel->Toggle(), Qt::LeftButton);
        QTRY_COMPARE(Answering(model), 3);
        panel->PlotRows();
        TrendWindow* trend = panel->Trend();
        // Three one-word rows, so 6 samples means at least two rounds are on the trend.
        QTRY_VERIFY(trend->SampleCount() >= 6);
        // The three rows lie next to each other: one request a round.
        QTRY_COMPARE(panel->Summary()->text(),
                     QStringLiteral("Watching 3 rows every 500 ms: 3 answering, 0 not; 1 request a round"));
        const QModelIndex value = model->index(0, WatchTableModel::ValueColumn);
        // A current value has no foreground colour of its own.
        QVERIFY(!model->data(value, Qt::ForegroundRole).isValid());

        // The device drops off, and every row should stop answering within the 500 ms time-out.
        device.disconnectDevice();

        QTRY_COMPARE(panel->Summary()->text(), QStringLiteral("Watching 3 rows every 500 ms: 0 answering, 3 not"));
        // The last value read stays shown, but it is marked stale, greyed and "not current" in the
        // tooltip.
        QCOMPARE(model->ValueText(0), QStringLiteral("1001"));
        QVERIFY(model->Stale(0));
        QVERIFY(model->data(value, Qt::ForegroundRole).isValid());
        QVERIFY(model->data(value, Qt::ToolTipRole).toString().contains(QStringLiteral("not current")));
        trend->Refresh();
        QVERIFY(!trend->GapsShown().isEmpty());
        // The outage is still going on, so the gap reaches now (0).
        QCOMPARE(trend->GapsShown().last().To, 0.0);
        QVERIFY(trend->FailureCount() >= 3);

        // Back after the silent device's next try.
        device.setConnectionParameter(QModbusDevice::NetworkPortParameter, device.Port());
        QVERIFY(device.connectDevice());
        QTRY_VERIFY_WITH_TIMEOUT(Answering(model) == 3, 10000);
        QVERIFY(!model->Stale(0));
        QVERIFY(!model->StateText(0).contains(QStringLiteral("silent")));
        // The line resumes as a second piece, and the gap now ends before now.
        QTRY_VERIFY(trend->PiecesShown(QStringLiteral("var.xml:1"), 1) == 2);
        trend->Refresh();
        QVERIFY(trend->GapsShown().last().To < 0);

        dialog.reject();
        // Closing the dialog empties the panel's table.
        QVERIFY(model->rowCount() == 0);
        // Points the general parameters back at server_ for the tests after this one.
        WriteFile(workspace_.GeneralParametersPath, "<General_Parameter><Time_Out>2000</Time_Out><Port>"
                                                        + QByteArray::number(server_.Port())
                                                        + "</Port></General_Parameter>");
    }

    void Panel_FitsItsColumns_KeepsTheDialogSteady_ReopensClean()
    {
        SdoSettingDialog dialog(&workspace_);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Row 0 reads 120 words, which gives a value far wider than its column.
        dialog.Model()->SetRows({{"$2000", "127.0.0.1", "1", "120", AccessCodeTexts[0], "long"},
                                 {"$2001", "127.0.0.1", "2", "1", AccessCodeTexts[0], "short"},
                                 {"$2002", "127.0.0.1", "3", "1", AccessCodeTexts[0], "c"}});
        auto* panel = dialog.findChild<WatchPanel*>();
        const WatchTableModel* model = panel->Model();
        QTableView* table = panel->Table();
        const QRect before = dialog.geometry();

        QTest::mouseClick(panel->Toggle(), Qt::LeftButton);

        // Opening the panel leaves the dialog exactly where it was and the same size.
        QCOMPARE(dialog.geometry(), before);
        QVERIFY(WaitRounds(panel->Watch(), 2));
        QTRY_VERIFY(!model->ValueText(0).isEmpty());
        // The long value is cut short, whole in its tooltip; the state and
        // the last answer stay on screen.
        const QModelIndex value = model->index(0, WatchTableModel::ValueColumn);
        // The value column stays under 400 px, and the tooltip's first line carries the whole
        // value.
        QVERIFY(table->columnWidth(WatchTableModel::ValueColumn) < 400);
        QCOMPARE(model->data(value, Qt::ToolTipRole).toString().section(u'\n', 0, 0), model->ValueText(0));
        // The right edge of the last-answer column must lie inside the viewport, so no sideways
        // scrolling is needed to see it.
        const int right = table->columnViewportPosition(WatchTableModel::LastAnswerColumn)
                          + table->columnWidth(WatchTableModel::LastAnswerColumn);
        QVERIFY2(right <= table->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(right).arg(table->viewport()->width())));
        for (int row = 0; row < model->rowCount(); ++row)
            QVERIFY(table->columnWidth(WatchTableModel::StateColumn)
                    > table->fontMetrics().horizontalAdvance(model->StateText(row)));
        // The last-answer column is kept below twice the width of a timestamp.
        QVERIFY(table->columnWidth(WatchTableModel::LastAnswerColumn)
                < 2 * table->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.000")));

        QTest::mouseClick(panel->Toggle(), Qt::LeftButton);
        QVERIFY(panel->Summary()->text().startsWith(QStringLiteral("Stopped after")));
        // Stopping marks the rows stale.
        QVERIFY(model->Stale(1));

        // "Every" takes a number out of range as its nearest bound, and says so.
        const QList<std::tuple<QByteArray, int, QString>> typed = {
            {"50", 100, QStringLiteral("50 ms is shorter than the shortest interval: every 100 ms is used")},
            {"70000", 60000, QStringLiteral("70000 ms is longer than the longest interval: every 60000 ms is used")},
            {"250", 250, QString()},
        };
        // Each text is typed over the whole field and committed with Tab; out of range, the value
        // moves to 100 or 60000 and the summary explains it, while 250 is kept with no note.
        for (const auto& [text, expected, note] : typed) {
            QSpinBox* interval = panel->Interval();
            interval->setFocus();
            interval->selectAll();
            QTest::keyClicks(interval, QString::fromLatin1(text));
            QTest::keyClick(interval, Qt::Key_Tab);
            QCOMPARE(interval->value(), expected);
            if (!note.isEmpty())
                QCOMPARE(panel->Summary()->text(), note);
        }

        // After closing and reopening, the panel is hidden and empty with no summary, and the
        // dialog has its first size again.
        dialog.reject();
        dialog.show();
        QVERIFY(!panel->isVisible());
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(panel->Summary()->text().isEmpty());
        QCOMPARE(dialog.size(), before.size());
        dialog.reject();
    }
};

QTEST_MAIN(WatchDialogsTest)
#include "test_watch_dialogs.moc"
