// "Compare with...": another project folder picked through the folder
// chooser, the changes from it to the open project listed by document, and a
// double-click or Enter that opens the dialog at the change's row or field.

#include "app/comparewindow.h"
#include "app/mainwindow.h"
#include "app/problemspanel.h"
#include "common/messagerecorder.h"
#include "common/testfiles.h"
#include "editors/generalparameterdialog.h"
#include "editors/sdosettingdialog.h"
#include "workspace/settingsfile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

using namespace trellim;
using namespace trellim::fixtures;

namespace {

// Stands in for the folder chooser: every call returns the same fixed answer, where std::nullopt
// plays a cancelled chooser, and counts how often it was asked.
class FixedChooser : public FolderChooser {
public:
    explicit FixedChooser(std::optional<QString> answer) : answer_(std::move(answer)) {}
    std::optional<QString> Choose(QWidget*, const QString&, const QString&, const QString&) override
    {
        // Counted before answering, so a cancelled choice is counted too.
        ++asked;
        return answer_;
    }
    int asked = 0;

private:
    std::optional<QString> answer_;
};

// The open project PROJECTS/P and an earlier copy of it, OLD, with another
// Device ID, row 2's Address Word and transmit PDO 1's length.
struct CompareFixture {
    // Declared before project and old because their initializers call exe.filePath: members are
    // built in declaration order, so moving exe below them would use an unbuilt QTemporaryDir.
    QTemporaryDir exe;
    QString project = exe.filePath(QStringLiteral("PROJECTS/P"));
    QString old = exe.filePath(QStringLiteral("OLD"));

    // Builds both folders inside the temporary executable folder, then records "P" as the last
    // project so that a MainWindow started on exe opens PROJECTS/P at once.
    CompareFixture()
    {
        // An empty initializer leaves ProjectDocuments at its defaults; WriteProjectAt
        // dereferences all three documents, so the defaults must provide each of them.
        WriteProjectAt(project, {});
        QList<Row> rows = StandardRows(3);
        // rows[1] is the second row, which the compare tree lists as "row 2": this change becomes
        // "$2001 row 2: Address Word 5 -> 1".
        rows[1] = WithAttribute(rows[1], QStringLiteral("Address_Word"), QStringLiteral("5"));
        WriteProjectAt(old, {PargenXml({{"CAN_Dev_ID", "4"}}), VarXml(rows), PdoXml({{"TP1_Dimension", "1"}})});
        // qFatal rather than QVERIFY because a constructor cannot return a test failure; it ends
        // the whole run.
        if (!settingsfile::WriteValue(exe.filePath(QStringLiteral("Trellim.ini")), "lastproj", "projectname",
                                      QStringLiteral("P")))
            qFatal("cannot remember the project");
    }

    // mkpath also creates every missing parent, so PROJECTS/P/bin needs no separate step for
    // PROJECTS.
    static void WriteProjectAt(const QString& folder, const ProjectDocuments& documents)
    {
        QDir().mkpath(folder + QStringLiteral("/bin"));
        WriteFile(folder + QStringLiteral("/pargen.xml"), *documents.pargen);
        WriteFile(folder + QStringLiteral("/var.xml"), *documents.var);
        WriteFile(folder + QStringLiteral("/pdo.xml"), *documents.pdo);
    }
};

// Flattens only two levels, document groups and their direct children, with children indented by
// two spaces, so one QStringList comparison checks both order and nesting.
QStringList TreeLines(const QTreeWidget& tree)
{
    QStringList lines;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* top = tree.topLevelItem(i);
        lines << top->text(0);
        for (int c = 0; c < top->childCount(); ++c)
            lines << QStringLiteral("  ") + top->child(c)->text(0);
    }
    return lines;
}

// Walks every item depth-first in QTreeWidgetItemIterator order and returns the first whose text
// starts with start, or nullptr when none does; the const_cast is needed only because the iterator
// takes a non-const tree.
QTreeWidgetItem* ItemStarting(const QTreeWidget& tree, const QString& start)
{
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it) {
        if ((*it)->text(0).startsWith(start))
            return *it;
    }
    return nullptr;
}

// Runs act; true when dialog showed with atThePlace true (then closed).
bool Opens(const std::function<void()>& act, QDialog* dialog, const std::function<bool()>& atThePlace)
{
    // A 10 ms timer polls the dialog instead of waiting after act, because a modal dialog's exec
    // blocks act until it closes; the timer keeps firing inside that modal loop.
    bool opened = false;
    bool there = false;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    poll.setInterval(10);
    // Ticks do nothing until the dialog is visible; after that each tick re-checks the place and
    // closes the dialog when it is right or once 3 s have passed, so a wrong place cannot hang the
    // test.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!dialog->isVisible())
            return;
        opened = true;
        there = atThePlace();
        if (there || waited.elapsed() > 3000)
            dialog->reject();
    });
    poll.start();
    act();
    // Fails when the dialog never shows within 5 s; otherwise the result is true only when it
    // closed again and the last check before closing found the right place.
    if (!QTest::qWaitFor([&] { return opened; }, 5000))
        return false;
    return QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000) && there;
}

} // namespace

// Each test builds its own project folders and MainWindow, and feeds the chosen folder through
// FixedChooser instead of the real chooser.
class CompareWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void CompareWith_ListsTheChangesByDocument_OpensTheirPlaces()
    {
        // The changes run from OLD to the open project, so each line reads old value, then current
        // value: OLD's Device ID 4 becomes "4 -> 1".
        const CompareFixture f;
        MainWindow window(f.exe.path());
        window.SetFolderChooser(std::make_unique<FixedChooser>(f.old));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ScopedMessageRecorder messages;

        // The button is found by object name, so renaming it in the window breaks this test.
        window.findChild<QPushButton*>(QStringLiteral("CompareButton"))->click();

        CompareWindow* compare = window.compareWindow();
        QVERIFY(compare);
        QVERIFY(QTest::qWaitForWindowExposed(compare));
        QTreeWidget& tree = *compare->Tree();
        QCOMPARE(TreeLines(tree), (QStringList{
                                      "pargen.xml (1 change)",
                                      "  Device ID: 4 -> 1",
                                      "var.xml (1 change)",
                                      "  $2001 row 2: Address Word 5 -> 1",
                                      "pdo.xml (1 change)",
                                      "  Transmit PDO 1: Dimension 4 bytes -> 8 bytes",
                                  }));
        QCOMPARE(compare->ImageLine()->text(), QStringLiteral("Image: 3 of 307 bytes differ"));
        // A successful comparison shows no message box of any kind.
        QVERIFY(messages->entries.isEmpty());

        // A double-click on the row opens SDO Setting at that row's changed column.
        QTreeWidgetItem* row = ItemStarting(tree, QStringLiteral("$2001"));
        SdoSettingDialog* sdo = window.sdoSettingDialog();
        QVERIFY(Opens(
            [&] {
                const QPoint at = tree.visualItemRect(row).center();
                QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
            },
            sdo,
            [sdo] {
                const QModelIndex cell = sdo->Grid()->currentIndex();
                // Row and column are zero-based: row 1 is the tree's "row 2", the row whose
                // Address Word changed.
                return cell.row() == 1 && cell.column() == 2;
            }));

        // Enter on the parameter opens General Parameter at its field.
        GeneralParameterDialog* general = window.generalParameterDialog();
        QVERIFY(Opens(
            [&] {
                // The compare window gets activation and the tree gets focus first, so the Return
                // key is delivered to the tree and not to the main window.
                compare->activateWindow();
                tree.setFocus();
                tree.setCurrentItem(ItemStarting(tree, QStringLiteral("Device ID")));
                QTest::keyClick(&tree, Qt::Key_Return);
            },
            general,
            [general] {
                // The focused widget may be the SE_Dev_ID editor itself or a child inside it, so
                // its parent's name is accepted as well.
                const QWidget* focus = general->focusWidget();
                return focus
                       && (focus->objectName() == u"SE_Dev_ID"
                           || (focus->parentWidget() && focus->parentWidget()->objectName() == u"SE_Dev_ID"));
            }));

        // What a dialog saves shows once the problems are checked again.
        WriteFile(f.project + QStringLiteral("/pargen.xml"), PargenXml({{"CAN_Dev_ID", "4"}}));
        // Writing OLD's Device ID into the open project removes the pargen.xml difference;
        // QTRY_COMPARE waits because the tree follows the refreshed check rather than the file
        // write.
        window.problemsPanel()->Refresh();
        QTRY_COMPARE(tree.topLevelItem(0)->text(0), QStringLiteral("var.xml (1 change)"));
    }

    // A folder that is the open project or holds no project is refused with a
    // message; cancelling the chooser does nothing.
    void CompareWith_RefusedFolders()
    {
        // No window is shown; a refused folder is reported through a message box, which the
        // recorder captures.
        const CompareFixture f;
        const QString empty = f.exe.filePath(QStringLiteral("EMPTY"));
        QDir().mkpath(empty);
        MainWindow window(f.exe.path());
        ScopedMessageRecorder messages;
        QPushButton* button = window.findChild<QPushButton*>(QStringLiteral("CompareButton"));

        // Three choices in a row: a cancel, the open project written with native separators, so
        // the refusal must not depend on separator style, and a folder with no documents.
        window.SetFolderChooser(std::make_unique<FixedChooser>(std::nullopt));
        button->click();
        window.SetFolderChooser(std::make_unique<FixedChooser>(QDir::toNativeSeparators(f.project)));
        button->click();
        window.SetFolderChooser(std::make_unique<FixedChooser>(empty));
        button->click();

        // Two messages for three clicks: the cancel adds none.
        QCOMPARE(messages->entries.size(), 2);
        QCOMPARE(messages->entries.at(0).text,
                 QStringLiteral("That is the open project: choose another project folder to compare it with."));
        QVERIFY(messages->entries.at(1).text.contains(QStringLiteral("holds no project documents")));
        // No compare window is created for any of the refused choices.
        QVERIFY(!window.compareWindow());
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot as a test.
QTEST_MAIN(CompareWindowTest)
#include "test_comparewindow.moc"
