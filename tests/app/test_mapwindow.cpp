// The "Map" window: opened from the main window, the check's findings on the
// blocks, a click that opens the dialog at the row or word, and zooming.

#include "app/mainwindow.h"
#include "app/mapwindow.h"
#include "app/problemspanel.h"
#include "common/messagerecorder.h"
#include "common/testfiles.h"
#include "documents/sdochecks.h"
#include "editors/pdosettingdialog.h"
#include "editors/sdosettingdialog.h"
#include "workspace/settingsfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace trellim;
using namespace trellim::fixtures;

namespace {

// A project of three rows (row 2 with Quantity 255, a warning) and receive
// PDO 3 word 2 mapped, remembered as the last project of a workspace.
struct MapFixture {
    QTemporaryDir exe;
    // This member must stay declared after exe, because its initializer calls exe.filePath and
    // members are built in declaration order, so the project lives inside the temporary directory
    // and goes away with it.
    QString folder = exe.filePath(QStringLiteral("PROJECTS/P"));

    MapFixture()
    {
        // mkpath also creates the missing parents, so this one call makes PROJECTS, P and P/bin.
        QDir().mkpath(folder + QStringLiteral("/bin"));
        QList<Row> rows = StandardRows(3);
        // rows is zero-based, so index 1 is the second row, the one given Quantity 255.
        rows[1] = WithAttribute(rows[1], QStringLiteral("Quantity"), QStringLiteral("255"));
        WriteFile(folder + QStringLiteral("/pargen.xml"), PargenXml());
        WriteFile(folder + QStringLiteral("/var.xml"), VarXml(rows));
        WriteFile(folder + QStringLiteral("/pdo.xml"), PdoXml({{"RP3_W2_Add_Dev_IP_B1", "10"},
                                                               {"RP3_W2_Add_Dev_IP_B2", "0"},
                                                               {"RP3_W2_Add_Dev_IP_B3", "0"},
                                                               {"RP3_W2_Add_Dev_IP_B4", "7"},
                                                               {"RP3_W2_Add_Data", "40"},
                                                               {"RP3_W2_Add_Mnemonic", "Setpoint"}}));
        // The workspace ini sits in the temporary directory itself; MainWindow is later built on
        // exe.path() with no project named. qFatal aborts the run because a constructor cannot use
        // QVERIFY.
        if (!settingsfile::WriteValue(exe.filePath(QStringLiteral("Trellim.ini")), "lastproj", "projectname",
                                      QStringLiteral("P")))
            qFatal("cannot remember the project");
    }
};

// Returns the first box whose title begins with start, or nullptr when none does; the pointer
// refers into layout.Boxes.
const MapBox* BoxTitled(const MapLayout& layout, const QString& start)
{
    for (const MapBox& box : layout.Boxes) {
        if (box.Title.startsWith(start))
            return &box;
    }
    return nullptr;
}

// Clicks point of the picture; true when dialog showed at the place (atThePlace) and was closed again.
bool ClickOpens(MapView& view, const QPointF& point, QDialog* dialog, const std::function<bool()>& atThePlace)
{
    bool opened = false;
    bool there = false;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    poll.setInterval(10);
    // The timer keeps firing while the click is handled, so the dialog can be inspected and closed
    // from here even if it runs its own event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!dialog->isVisible())
            return;
        opened = true;
        there = atThePlace();
        // Polling continues until the dialog reaches the place, since it may move there after
        // showing. After 3 s it is closed anyway with there still false, so the check fails
        // instead of hanging.
        if (there || waited.elapsed() > 3000)
            dialog->reject();
    });
    poll.start();
    // Scrolls the point into view so that mapFromScene yields a position inside the viewport.
    view.ensureVisible(QRectF(point, QSizeF(1, 1)));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.mapFromScene(point));
    if (!QTest::qWaitFor([&] { return opened; }, 5000))
        return false;
    // Success needs both the dialog to close and the last check of the place to have passed.
    return QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000) && there;
}

} // namespace

class MapWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void MapButton_ShowsTheProjectWithItsProblems_ClickOpensThePlace()
    {
        const MapFixture f;
        MainWindow window(f.exe.path());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Collects messages for the whole test; the final comparison expects none.
        ScopedMessageRecorder messages;

        window.findChild<QPushButton*>(QStringLiteral("MapButton"))->click();

        MapWindow* map = window.mapWindow();
        QVERIFY(map);
        QVERIFY(QTest::qWaitForWindowExposed(map));
        MapView& view = *map->view();
        QCOMPARE(view.Layout().DeviceCount, 4);
        // The problems panel's check marks row 2's block once it has run.
        QTRY_VERIFY(BoxTitled(view.Layout(), QStringLiteral("1-255 "))
                    && BoxTitled(view.Layout(), QStringLiteral("1-255 "))->Warnings == 1);

        // The block of row 3 opens the SDO dialog at that row's Address Word.
        const MapBox* block = BoxTitled(view.Layout(), QStringLiteral("2 (holding"));
        QVERIFY(block);
        SdoSettingDialog* sdo = window.sdoSettingDialog();
        // The offset (30, 10) lands inside the block near its top-left corner. Grid row 2 is the
        // third row, counted from zero.
        QVERIFY(ClickOpens(view, block->Rect.topLeft() + QPointF(30, 10), sdo, [sdo] {
            const QModelIndex cell = sdo->Grid()->currentIndex();
            return cell.row() == 2 && cell.column() == SdoAddressWordColumn;
        }));

        // A word of the PDO box opens the PDO dialog at that word.
        const MapBox* pdo = BoxTitled(view.Layout(), QStringLiteral("Receive PDO 4"));
        QVERIFY(pdo);
        PdoSettingDialog* pdoDialog = window.pdoSettingDialog();
        // Adding 2.5 line heights below the padding aims midway through a line rather than at a
        // boundary between two lines; the check below expects word 2, which is grid row 1.
        const QPointF word2 = pdo->Rect.topLeft() + QPointF(30, maplayout::Padding + 2.5 * maplayout::LineHeight);
        QVERIFY(ClickOpens(view, word2, pdoDialog, [pdoDialog] {
            const QModelIndex cell = pdoDialog->Grid(PdoDirection::Receive, 3)->currentIndex();
            return pdoDialog->findChild<QTabWidget*>()->currentIndex() == 1 && cell.row() == 1 && cell.column() == 3;
        }));
        QCOMPARE(messages->Texts(), QStringList());
    }

    void Keys_ZoomInOutAndBack()
    {
        const MapFixture f;
        MapWindow map;
        map.ShowProject(f.folder, {});
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        MapView& view = *map.view();
        view.setFocus();

        // Each zoom is read right after its keys. One Minus undoes the Plus and a second goes
        // below 1.0.
        QTest::keyClick(&view, Qt::Key_Plus);
        const double larger = view.Zoom();
        QTest::keyClick(&view, Qt::Key_Minus);
        QTest::keyClick(&view, Qt::Key_Minus);
        const double smaller = view.Zoom();
        // Ctrl+0 goes to the window, not the view, and must bring back both the factor and the
        // label.
        QTest::keyClick(&map, Qt::Key_0, Qt::ControlModifier);

        QVERIFY(larger > 1.0);
        QVERIFY(smaller < 1.0);
        QCOMPARE(view.Zoom(), 1.0);
        QCOMPARE(map.findChild<QLabel*>(QStringLiteral("ZoomLabel"))->text(), QStringLiteral("100 %"));
    }

    void Keys_TabReachesEachBoxAndEnterOpensIt()
    {
        const MapFixture f;
        MapWindow map;
        map.ShowProject(f.folder, {});
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        MapView& view = *map.view();
        view.setFocus();
        // The MapWindow here has no main window, so Return should only emit PlaceActivated and
        // leave focus in the view.
        QSignalSpy opened(&map, &MapWindow::PlaceActivated);

        QTest::keyClick(&view, Qt::Key_Tab); // 10.0.0.7's block: the receive PDO's word
        QTest::keyClick(&view, Qt::Key_Tab); // 192.168.1.0's: row 1
        QTest::keyClick(&view, Qt::Key_Return);

        QVERIFY(view.hasFocus());
        QCOMPARE(opened.size(), 1);
        // The signal's first argument carries the Finding for the chosen place.
        const Finding finding = opened.at(0).at(0).value<Finding>();
        QCOMPARE(finding.Place.Document, QStringLiteral("var.xml"));
        QCOMPARE(finding.Place.Row, 1);
        // Past the last box Tab leaves the picture.
        for (int i = 0; i < view.Layout().Boxes.size(); ++i)
            QTest::keyClick(&view, Qt::Key_Tab);
        QVERIFY(!view.hasFocus());
    }
};

// QTEST_MAIN provides main(), and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(MapWindowTest)
#include "test_mapwindow.moc"
