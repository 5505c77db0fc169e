// Watching the mapped registers in the SDO and PDO dialogs against Modbus
// devices the test starts on 127.0.0.1: values that change flash, hex,
// editing a row stops watching it, closing the dialog stops all, the
// documents stay as they were; and the trend window: lines, pause, span, the
// CSV of what was recorded.

#include "common/messagerecorder.h"
#include "common/testfiles.h"
#include "documents/pdosettings.h"
#include "documents/sdochecks.h"
#include "editors/sdodevicereader.h"
#include "editors/sdotablemodel.h"
#include "editors/setpdo.h"
#include "editors/setvar.h"
#include "probe/modbustestserver.h"
#include "probe/registerwatch.h"
#include "watch/trendwindow.h"
#include "watch/watchpanel.h"
#include "watch/watchtablemodel.h"
#include "workspace/workspace.h"

#include <QCheckBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QLegendMarker>
#include <QLineSeries>
#include <QChart>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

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

// Waits for rounds more rounds of the watch.
bool WaitRounds(RegisterWatch* watch, int rounds)
{
    QSignalSpy started(watch, &RegisterWatch::RoundStarted);
    while (started.size() < rounds) {
        if (!started.wait(5000))
            return false;
    }
    return true;
}

} // namespace

class TestWatchDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    Workspace workspace_;
    ModbusTestServer server_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(server_.Listen());
        workspace_.ProjectFolder = dir_.path();
        workspace_.GeneralParametersPath = dir_.filePath(QStringLiteral("pargen.xml"));
        workspace_.VariablesPath = dir_.filePath(QStringLiteral("var.xml"));
        workspace_.PdoPath = dir_.filePath(QStringLiteral("pdo.xml"));
        WriteFile(workspace_.GeneralParametersPath,
                  "<General_Parameter><Time_Out>2000</Time_Out><Port>" + QByteArray::number(server_.Port())
                      + "</Port></General_Parameter>");
    }

    void SdoWatch_ChangesFlash_EditStopsRow_CloseStopsAll()
    {
        WriteFile(workspace_.VariablesPath,
                  "<C_TO_Customer_Protocol>" + VarRow(10, 1) + VarRow(20, 2) + "</C_TO_Customer_Protocol>");
        const QByteArray document = ReadFile(workspace_.VariablesPath);
        ScopedMessageRecorder messages;
        TFSetVar dialog(&workspace_);
        dialog.show();
        auto* panel = dialog.findChild<WatchPanel*>();
        QVERIFY(panel);
        QVERIFY(!panel->isVisible());
        const WatchTableModel* model = panel->Model();
        bool flashedOnChange = false;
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
        QTRY_COMPARE(model->ValueText(1), QStringLiteral("1020 1021"));
        QCOMPARE(model->StateText(1), QStringLiteral("ok"));
        QVERIFY(!model->data(model->index(1, WatchTableModel::LastAnswerColumn)).toString().isEmpty());

        server_.setData(QModbusDataUnit::HoldingRegisters, 10, 77);
        QTRY_COMPARE(model->ValueText(0), QStringLiteral("77"));
        QVERIFY(flashedOnChange);
        panel->HexBox()->setChecked(true);
        QCOMPARE(model->ValueText(0), QStringLiteral("0x004D"));
        QCOMPARE(model->ValueText(1), QStringLiteral("0x03FC 0x03FD"));

        // Editing row 1 stops watching it; row 2 goes on.
        dialog.Model()->setData(dialog.Model()->index(0, SdoMnemonicColumn), QStringLiteral("renamed"));
        QVERIFY(!panel->Watch()->IsWatching(0));
        QVERIFY(panel->Watch()->IsWatching(1));
        QCOMPARE(model->StateText(0), QStringLiteral("stopped: row edited"));
        server_.requests.clear();
        QVERIFY(WaitRounds(panel->Watch(), 3));
        for (const ModbusTestServer::Request& request : std::as_const(server_.requests))
            QCOMPARE(request.Address, 20);

        dialog.reject();

        QVERIFY(!panel->IsWatching());
        QVERIFY(!panel->Toggle()->isChecked());
        const auto seen = server_.requests.size();
        QTest::qWait(300);
        QCOMPARE(server_.requests.size(), seen);
        QCOMPARE(ReadFile(workspace_.VariablesPath), document);
        QVERIFY(messages->entries.isEmpty());
        server_.setData(QModbusDataUnit::HoldingRegisters, 10, 1010);
    }

    void SdoWatch_ToggleUpStops_SelectedRowsOnly()
    {
        TFSetVar dialog(&workspace_);
        dialog.show();
        dialog.Model()->SetRows({{"$2000", "127.0.0.1", "1", "1", AccessCodeTexts[0], "a"},
                                 {"$2001", "127.0.0.1", "2", "1", AccessCodeTexts[0], "b"},
                                 {"$2002", "127.0.0.1", "3", "1", AccessCodeTexts[0], "c"}});
        auto* panel = dialog.findChild<WatchPanel*>();
        QItemSelectionModel* selection = dialog.Grid()->selectionModel();
        selection->select(dialog.Model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
        selection->select(dialog.Model()->index(2, 1), QItemSelectionModel::Select);

        QTest::mouseClick(panel->Toggle(), Qt::LeftButton);

        QCOMPARE(panel->Model()->rowCount(), 2);
        QCOMPARE(panel->Model()->Requests().first().Place.Row, 2);
        QVERIFY(WaitRounds(panel->Watch(), 1));
        QTest::mouseClick(panel->Toggle(), Qt::LeftButton);
        QVERIFY(!panel->IsWatching());
        QVERIFY(panel->Summary()->text().startsWith(QStringLiteral("Stopped after ")));
    }

    void SdoWatch_AndReadFromDevicesEndEachOther()
    {
        TFSetVar dialog(&workspace_);
        dialog.show();
        dialog.Model()->SetRows({{"$2000", "127.0.0.1", "1", "1", AccessCodeTexts[0], "a"}});
        auto* panel = dialog.findChild<WatchPanel*>();
        SdoDeviceReader* reader = dialog.DeviceReader();

        QTest::mouseClick(panel->Toggle(), Qt::LeftButton);
        QTest::mouseClick(reader->ReadButton(), Qt::LeftButton);

        QVERIFY(!panel->IsWatching());
        QVERIFY(reader->IsRunning());

        QTest::mouseClick(panel->Toggle(), Qt::LeftButton);

        QVERIFY(panel->IsWatching());
        QVERIFY(!reader->IsRunning());
        dialog.reject();
    }

    void PdoWatch_WordsWatched_EditStopsWord_CloseStopsAll()
    {
        PdoSettings pdo = PdoDefaults();
        pdo.Pdo(PdoDirection::Transmit, 1).Words[0] = {QStringLiteral("127.0.0.1"), QStringLiteral("$0A"), {}, {}};
        pdo.Pdo(PdoDirection::Transmit, 1).Words[1] = {QStringLiteral("127.0.0.1"), QStringLiteral("$14"), {}, {}};
        pdo.Pdo(PdoDirection::Receive, 2).Words[3] = {QStringLiteral("127.0.0.1"), QStringLiteral("$1E"), {}, {}};
        WritePdoSettings(workspace_.PdoPath, pdo);
        const QByteArray document = ReadFile(workspace_.PdoPath);
        ScopedMessageRecorder messages;
        TFSetPdo dialog(&workspace_);
        dialog.show();
        auto* panel = dialog.findChild<WatchPanel*>();
        QVERIFY(panel);
        const WatchTableModel* model = panel->Model();

        QTest::mouseClick(panel->Toggle(), Qt::LeftButton);

        QCOMPARE(model->rowCount(), 3);
        QTRY_COMPARE(model->ValueText(2), QStringLiteral("1030"));
        QCOMPARE(model->ValueText(0), QStringLiteral("1010"));
        QCOMPARE(model->data(model->index(2, WatchTableModel::RowColumn)).toString(), QStringLiteral("pdo.xml:RP2_W4"));

        dialog.Grid(PdoDirection::Transmit, 1)->item(1, 3)->setText(QStringLiteral("$15"));
        QVERIFY(panel->Watch()->IsWatching(0));
        QVERIFY(!panel->Watch()->IsWatching(1));
        QCOMPARE(model->StateText(1), QStringLiteral("stopped: row edited"));

        dialog.reject();

        QVERIFY(!panel->IsWatching());
        QCOMPARE(ReadFile(workspace_.PdoPath), document);
        QVERIFY(messages->entries.isEmpty());
    }

    void Panel_PlotFeedsTheTrend()
    {
        TFSetVar dialog(&workspace_);
        dialog.show();
        dialog.Model()->SetRows({{"$2000", "127.0.0.1", "5", "2", AccessCodeTexts[0], "a"}});
        auto* panel = dialog.findChild<WatchPanel*>();
        QTest::mouseClick(panel->Toggle(), Qt::LeftButton);

        panel->PlotRows({0});

        TrendWindow* trend = panel->Trend();
        QVERIFY(trend);
        QVERIFY(trend->IsPlotted(QStringLiteral("var.xml:1")));
        QCOMPARE(trend->SeriesCount(), 2);
        QCOMPARE(trend->Chart()->series().first()->name(), QStringLiteral("var.xml:1 a word 1"));
        QTRY_VERIFY(trend->SampleCount() >= 4);
        trend->Refresh();
        QVERIFY(trend->PointsShown(QStringLiteral("var.xml:1"), 2) >= 2);
        QVERIFY(trend->isVisible());
        dialog.reject();
        QVERIFY(!trend->isVisible());
    }

    void Trend_LinesPauseSpanAndCsv()
    {
        ScopedMessageRecorder messages;
        TrendWindow trend;
        const QDateTime now = QDateTime::currentDateTime();
        trend.Plot(QStringLiteral("var.xml:3"), 2);
        trend.Plot(QStringLiteral("pdo.xml:TP1_W1"), 1);

        trend.Add(QStringLiteral("var.xml:3"), now.addSecs(-200), {1, 2});  // before the 2 minutes shown
        trend.Add(QStringLiteral("var.xml:3"), now.addSecs(-1), {3, 4});
        trend.Add(QStringLiteral("var.xml:9"), now, {5});                   // not plotted: left out
        trend.Add(QStringLiteral("pdo.xml:TP1_W1"), now, {6});
        trend.Refresh();

        QCOMPARE(trend.SeriesCount(), 3);
        QStringList names;
        for (QAbstractSeries* series : trend.Chart()->series())
            names << series->name();
        QCOMPARE(names, (QStringList{"var.xml:3 word 1", "var.xml:3 word 2", "pdo.xml:TP1_W1"}));
        QCOMPARE(trend.PointsShown(QStringLiteral("var.xml:3"), 1), 1);
        QCOMPARE(trend.SampleCount(), 5);

        trend.SetSpanSeconds(300);
        QCOMPARE(trend.PointsShown(QStringLiteral("var.xml:3"), 1), 2);

        QTest::mouseClick(trend.PauseButton(), Qt::LeftButton);
        QVERIFY(trend.Paused());
        QCOMPARE(trend.PauseButton()->text(), QStringLiteral("Resume"));
        trend.Add(QStringLiteral("var.xml:3"), now, {7, 8});
        trend.Refresh();
        QCOMPARE(trend.PointsShown(QStringLiteral("var.xml:3"), 1), 2);
        QTest::mouseClick(trend.PauseButton(), Qt::LeftButton);
        QCOMPARE(trend.PointsShown(QStringLiteral("var.xml:3"), 1), 3);

        const QString path = dir_.filePath(QStringLiteral("trend.csv"));
        trend.SetPathAsker([path] { return path; });
        QTest::mouseClick(trend.SaveButton(), Qt::LeftButton);
        const QList<QByteArray> lines = ReadFile(path).split('\n');
        QCOMPARE(lines.size(), 1 + 7 + 1);
        QCOMPARE(lines[0], QByteArray("time,row,word,value,state,error"));
        QVERIFY2(lines[1].endsWith(",var.xml:3,1,1,ok,"), lines[1].constData());
        QVERIFY2(lines[5].endsWith(",pdo.xml:TP1_W1,1,6,ok,"), lines[5].constData());
        QVERIFY2(lines[7].endsWith(",var.xml:3,2,8,ok,"), lines[7].constData());

        trend.SetPathAsker([this] { return dir_.filePath(QStringLiteral("absent/trend.csv")); });
        trend.SaveAsCsv();
        QCOMPARE(messages->entries.size(), 1);
        QCOMPARE(messages->entries.first().kind, MessageKind::Error);
        QCOMPARE(ReadFile(path).count('\n'), 8);
    }
};

QTEST_MAIN(TestWatchDialogs)
#include "test_watch_dialogs.moc"
