// The problems panel: its table model, following the files on disk, opening
// the dialog at a finding, the step buttons' counts and the keyboard.

#include "app/mainwindow.h"
#include "app/problemsmodel.h"
#include "app/problemspanel.h"
#include "common/folderlock.h"
#include "common/messagerecorder.h"
#include "common/testfiles.h"
#include "documents/pdochecks.h"
#include "documents/sdochecks.h"
#include "editors/generalparameterdialog.h"
#include "editors/pdosettingdialog.h"
#include "editors/sdosettingdialog.h"
#include "workspace/settingsfile.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace trellim;
using namespace trellim::fixtures;

namespace {

// A project under a workspace's PROJECTS, remembered as the last one, so that
// a main window started in the workspace opens it.
struct PanelFixture {
    QTemporaryDir exe;
    QString folder = exe.filePath(QStringLiteral("PROJECTS/P"));

    // The defaults make a project with three standard SDO rows that checks clean; passing false
    // for bin leaves out the bin folder, so bank.bin has nowhere to be written.
    explicit PanelFixture(const QByteArray& pargen = PargenXml(), const QByteArray& var = VarXml(StandardRows(3)),
                          const QByteArray& pdo = PdoXml(), bool bin = true)
    {
        QDir().mkpath(folder);
        if (bin)
            QDir().mkpath(folder + QStringLiteral("/bin"));
        WriteFile(folder + QStringLiteral("/pargen.xml"), pargen);
        WriteFile(folder + QStringLiteral("/var.xml"), var);
        WriteFile(folder + QStringLiteral("/pdo.xml"), pdo);
        // Trellim.ini sits at the workspace root and names P as the last project, so a MainWindow
        // given exe.path() opens this folder; qFatal ends the whole run instead of letting later
        // checks fail for an unrelated reason.
        if (!settingsfile::WriteValue(exe.filePath(QStringLiteral("Trellim.ini")), "lastproj", "projectname",
                                      QStringLiteral("P")))
            qFatal("cannot remember the project");
    }

    // Replaces a document as editors and version control do: a new file renamed over it.
    void Replace(const QString& document, const QByteArray& bytes) const
    {
        // QSaveFile writes a temporary file and renames it over the target on commit, so the
        // watched file is replaced by a new one rather than written in place, and the panel must
        // watch the new file.
        QSaveFile file(folder + u'/' + document);
        // A short write or a failed commit aborts the run; commit is only reached once every byte
        // was written.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            qFatal("cannot replace %s", qPrintable(document));
    }
};

// Row is 1-based: VarWith(2, "Address_Word", "70000") gives the three standard rows with the
// second one's Address_Word set to 70000.
QByteArray VarWith(int row, const QString& attribute, const QString& text)
{
    QList<Row> rows = StandardRows(3);
    rows[row - 1] = WithAttribute(rows[row - 1], attribute, text);
    return VarXml(rows);
}

// Reads the label the panel names ProblemsSummary, the text that shows the counts or the checking
// state.
QString Summary(const ProblemsPanel& panel)
{
    return panel.findChild<QLabel*>(QStringLiteral("ProblemsSummary"))->text();
}

// The panel checks on a worker thread: true once its checks have ended.
bool Checked(const ProblemsPanel& panel)
{
    // qWaitFor keeps the event loop running while it polls, so the worker's results can reach the
    // panel; it gives up after 10 s and returns false.
    return QTest::qWaitFor([&panel] { return !panel.IsChecking(); }, 10000);
}

// The fourth status line is the one for bin/bank.bin; while the panel holds fewer lines this
// returns an empty string, so startsWith checks fail instead of at() going out of range.
QString BankStatus(const ProblemsPanel& panel)
{
    return panel.Statuses().size() == 4 ? panel.Statuses().at(3).Text : QString();
}

// Every finding built here is an SdoAddress one placed at a row and the Address Device TCP column,
// which the model shows as "var.xml row 812, Address Device TCP".
Finding At(const QString& document, int row, Severity level, const QString& message)
{
    return Finding(level, FindingRule::SdoAddress,
                   FindingPlace::In(document).AtRow(row).AtColumn(QStringLiteral("Address Device TCP")), message);
}

} // namespace

class ProblemsPanelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The findings go in as warning, first, second; the model puts errors before warnings and
    // keeps the given order among the errors, so the rows are first, second, warning.
    void Model_ErrorsFirstInCheckOrder_PassesTheTester()
    {
        ProblemsModel model;
        // The tester checks the model's invariants after each change and reports failures through
        // QtTest.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const Finding warning = At(QStringLiteral("var.xml"), 2, Severity::Warning, QStringLiteral("Quantity 255"));
        const Finding first = At(QStringLiteral("var.xml"), 812, Severity::Error, QStringLiteral("Bad\naddress. "));
        const Finding second(Severity::Error, FindingRule::DocumentMissing, FindingPlace::In(QStringLiteral("pdo.xml")),
                             QStringLiteral("Missing"));

        model.SetFindings({warning, first, second});
        // Only the error icon is non-null, so a decoration on row 0 proves that an error row takes
        // the first icon.
        model.SetSeverityIcons(QIcon(QPixmap(8, 8)), QIcon());

        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(*model.FindingAt(0), first);
        QCOMPARE(*model.FindingAt(1), second);
        QCOMPARE(*model.FindingAt(2), warning);
        // A row past the end gives nullptr rather than a finding.
        QCOMPARE(model.FindingAt(3), nullptr);
        QCOMPARE(model.RowOf(warning), 2);
        QCOMPARE(model.ErrorCount(), 2);
        QCOMPARE(model.WarningCount(), 1);
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("var.xml row 812, Address Device TCP"));
        // The message column turns the line break into a space and drops the trailing space, while
        // the tooltip keeps the text exactly as given.
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Bad address."));
        // A finding placed only in a document shows the document's name alone.
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("pdo.xml"));
        // The tooltip starts with the severity and leaves out the column name that the place
        // column shows.
        QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("Error: var.xml row 812: Bad\naddress. "));
        QVERIFY(!model.index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
        // Only the place column carries the severity icon.
        QVERIFY(!model.index(0, 1).data(Qt::DecorationRole).isValid());

        model.SetFindings({});
        QCOMPARE(model.rowCount(), 0);
    }

    void Summary_Texts()
    {
        // A zero count is left out, and a count of one takes the singular.
        QCOMPARE(ProblemsSummary(0, 0), QStringLiteral("No problems found"));
        QCOMPARE(ProblemsSummary(3, 1), QStringLiteral("3 errors, 1 warning"));
        QCOMPARE(ProblemsSummary(1, 0), QStringLiteral("1 error"));
        QCOMPARE(ProblemsSummary(0, 2), QStringLiteral("2 warnings"));
    }

    void FileChangedBehindTheTool_RefreshesOnceAfterABurst()
    {
        // One error, from row 2's address.
        const PanelFixture f(PargenXml(), VarWith(2, QStringLiteral("Address_Word"), QStringLiteral("70000")));
        ProblemsPanel panel;
        panel.SetProjectFolder(f.folder);
        QVERIFY(Checked(panel));
        QCOMPARE(Summary(panel), QStringLiteral("1 error"));
        QCOMPARE(panel.Statuses().at(1).Text, QStringLiteral("3 rows"));
        // Created after the first check, so the spy only counts refreshes caused by the
        // replacements below.
        QSignalSpy refreshes(&panel, &ProblemsPanel::Refreshed);

        f.Replace(QStringLiteral("var.xml"), VarXml(StandardRows(4)));
        // The watch on var.xml had to survive the rename: the change is seen within 3 s.
        QTRY_COMPARE_WITH_TIMEOUT(Summary(panel), QStringLiteral("No problems found"), 3000);
        QCOMPARE(panel.Statuses().at(1).Text, QStringLiteral("4 rows"));
        // The replaced file is watched again.
        refreshes.clear();
        // Three documents replaced in quick succession, each adding one error.
        f.Replace(QStringLiteral("var.xml"), VarWith(3, QStringLiteral("Address_Word"), QStringLiteral("70000")));
        f.Replace(QStringLiteral("pdo.xml"), PdoXml({{"TP1_W1_Add_Data", "70000"}}));
        f.Replace(QStringLiteral("pargen.xml"), PargenXml({{"Port", "70000"}}));
        QTRY_COMPARE_WITH_TIMEOUT(Summary(panel), QStringLiteral("3 errors"), 3000);
        // Waits three refresh delays more, so a refresh that a late change would trigger has time
        // to arrive before the count is checked.
        QTest::qWait(3 * ProblemsPanel::RefreshDelayMs);

        // The burst of three changes gave a single refresh.
        QCOMPARE(refreshes.count(), 1);
    }

    // Never a check of a project left since over the one shown now.
    void ProjectChangedDuringACheck_OnlyTheNewProjectShown()
    {
        // Two fixtures in separate temporary trees: one whose pargen.xml has a port error, one
        // that is clean.
        const PanelFixture faulty(PargenXml({{"Port", "70000"}}));
        const PanelFixture clean;
        ProblemsPanel panel;
        QStringList shown;
        // Records the summary each time a refresh is announced, so any result shown, even briefly,
        // is caught.
        connect(&panel, &ProblemsPanel::Refreshed, [&] { shown << Summary(panel); });

        panel.SetProjectFolder(faulty.folder);
        // SetProjectFolder shows the checking text at once and leaves the check to the worker.
        QCOMPARE(Summary(panel), QStringLiteral("Checking the project..."));
        // The second folder is set before the first check can end.
        panel.SetProjectFolder(clean.folder);
        QVERIFY(Checked(panel));

        // The faulty project's result was never shown; the only refresh is the clean project's.
        QCOMPARE(shown, QStringList{QStringLiteral("No problems found")});
    }

    void BankNotWhatTheDocumentsCompose_StatusLineSaysWhere()
    {
        const PanelFixture f;
        const QString bank = f.folder + QStringLiteral("/bin/bank.bin");
        // The command-line tool from the same build composes bank.bin from the documents, so the
        // panel starts with an image that matches them.
        QVERIFY(QProcess::execute(QStringLiteral(TRELLIM_BIN_DIR "/trellim-cli"), {QStringLiteral("compose"), f.folder})
                == 0);
        ProblemsPanel panel;
        panel.SetProjectFolder(f.folder);
        QVERIFY(Checked(panel));
        // QVERIFY2 prints the actual status line when it does not start as expected.
        QVERIFY2(BankStatus(panel).startsWith(QStringLiteral("up to date")), qPrintable(BankStatus(panel)));

        QByteArray bytes = ReadFile(bank);
        // 16 + 10 + 4 is byte 30, the byte the expected status names, inside SDO row 2.
        bytes[16 + 10 + 4] = 'x';
        f.Replace(QStringLiteral("bin/bank.bin"), bytes);

        QTRY_VERIFY_WITH_TIMEOUT(
            BankStatus(panel).startsWith(
                QStringLiteral("differs from what the documents compose now: from byte 30, in the SDO table (row 2)")),
            3000);
        // The altered bank gives one warning, placed at the project as a whole rather than at a
        // document.
        QCOMPARE(Summary(panel), QStringLiteral("1 warning"));
        QCOMPARE(panel.Model().index(0, ProblemsModel::PlaceColumn).data().toString(), QStringLiteral("Project"));
    }

    // The watches end with the folder: the watch of the folder that holds it
    // sees it come back, and the panel follows it again.
    void ProjectFolderDeletedAndMadeAgain_Followed()
    {
        const PanelFixture f(PargenXml({{"Port", "70000"}}));
        ProblemsPanel panel;
        panel.SetProjectFolder(f.folder);
        QVERIFY(Checked(panel));
        QCOMPARE(Summary(panel), QStringLiteral("1 error"));

        // Removes the folder together with every watched file in it.
        QVERIFY(QDir(f.folder).removeRecursively());
        // value(1) yields an empty status while the list is short, so polling cannot index past
        // the end.
        QTRY_VERIFY_WITH_TIMEOUT(panel.Statuses().value(1).Text.startsWith(QStringLiteral("missing")), 3000);
        QDir().mkpath(f.folder + QStringLiteral("/bin"));
        WriteFile(f.folder + QStringLiteral("/pargen.xml"), PargenXml());
        // Five rows, so the later "5 rows" proves that the new file was read and not a stale
        // result.
        WriteFile(f.folder + QStringLiteral("/var.xml"), VarXml(StandardRows(5)));
        WriteFile(f.folder + QStringLiteral("/pdo.xml"), PdoXml());
        QTRY_COMPARE_WITH_TIMEOUT(Summary(panel), QStringLiteral("No problems found"), 3000);
        QCOMPARE(panel.Statuses().at(1).Text, QStringLiteral("5 rows"));
        // Proves that the files made anew are watched as well, not only the folder.
        f.Replace(QStringLiteral("var.xml"), VarWith(2, QStringLiteral("Address_Word"), QStringLiteral("70000")));

        QTRY_COMPARE_WITH_TIMEOUT(Summary(panel), QStringLiteral("1 error"), 3000);
    }

    void ProjectFolderUnreadableAndReadableAgain_SaidThenFollowed()
    {
        const PanelFixture f;
        ProblemsPanel panel;
        panel.SetProjectFolder(f.folder);
        QVERIFY(Checked(panel));
        FolderLock lock(f.folder);
        // Skipped when the lock does not take effect, since the panel would then never see an
        // unreadable folder.
        if (!lock.Locked())
            QSKIP("This process reads folders whatever their rights (root): nothing to see");

        QTRY_COMPARE_WITH_TIMEOUT(panel.Statuses().value(1).Text,
                                  QStringLiteral("cannot read the project folder: permission denied"), 3000);
        // While the folder cannot be read, that failure is itself counted as one error.
        QCOMPARE(Summary(panel), QStringLiteral("1 error"));
        lock.Unlock();
        // Once readable again the project is checked afresh and comes out clean.
        QTRY_COMPARE_WITH_TIMEOUT(Summary(panel), QStringLiteral("No problems found"), 3000);
        f.Replace(QStringLiteral("var.xml"), VarWith(2, QStringLiteral("Address_Word"), QStringLiteral("70000")));

        QTRY_COMPARE_WITH_TIMEOUT(Summary(panel), QStringLiteral("1 error"), 3000);
    }

    void EnterOnAFinding_AsksToOpenIt()
    {
        // Two errors, one in pargen.xml and one in var.xml; row 1 is the var.xml one.
        const PanelFixture f(PargenXml({{"Port", "70000"}}),
                             VarWith(3, QStringLiteral("Address_Word"), QStringLiteral("70000")));
        ProblemsPanel panel;
        panel.SetProjectFolder(f.folder);
        QVERIFY(Checked(panel));
        QSignalSpy activated(&panel, &ProblemsPanel::FindingActivated);
        panel.List()->setCurrentIndex(panel.Model().index(1, ProblemsModel::MessageColumn));

        // Both Return and keypad Enter, the latter with the keypad modifier as a keyboard sends
        // it, must activate the current finding.
        QTest::keyClick(panel.List(), Qt::Key_Return);
        QTest::keyClick(panel.List(), Qt::Key_Enter, Qt::KeypadModifier);

        QCOMPARE(activated.count(), 2);
        // The signal carries a copy of the finding at the current row.
        QCOMPARE(activated.at(0).at(0).value<Finding>(), *panel.Model().FindingAt(1));
        QCOMPARE(activated.at(0).at(0).value<Finding>().Place.Document, QStringLiteral("var.xml"));
    }

    void FindingDoubleClicked_OpensItsDialogAtTheField_data()
    {
        QTest::addColumn<QString>("document");
        QTest::newRow("pargen.xml: the field") << QStringLiteral("pargen.xml");
        QTest::newRow("var.xml: the cell") << QStringLiteral("var.xml");
        QTest::newRow("pdo.xml: the page and cell") << QStringLiteral("pdo.xml");
    }

    void FindingDoubleClicked_OpensItsDialogAtTheField()
    {
        QFETCH(QString, document);
        // Three errors, one in each document, so each data row finds a finding of its own
        // document.
        const PanelFixture f(PargenXml({{"Port", "70000"}}),
                             VarWith(3, QStringLiteral("Address_Word"), QStringLiteral("70000")),
                             PdoXml({{"RP3_W2_Add_Data", "70000"}}));
        MainWindow window(f.exe.path());
        ProblemsPanel& panel = *window.problemsPanel();
        // The project is checked once the window is drawn.
        QCOMPARE(Summary(panel), QStringLiteral("Checking the project..."));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(Summary(panel), QStringLiteral("3 errors"));
        int row = 0;
        // Finds the row of this document's finding; the fixture guarantees that one exists.
        while (panel.Model().FindingAt(row)->Place.Document != document)
            ++row;
        QDialog* dialog = nullptr;
        std::function<bool()> atTheField;
        if (document == u"pargen.xml") {
            dialog = window.generalParameterDialog();
            // The pargen.xml finding must leave keyboard focus on the dialog's E_Port field.
            atTheField = [&] { return dialog->focusWidget() == dialog->findChild<QWidget*>(QStringLiteral("E_Port")); };
        } else if (document == u"var.xml") {
            dialog = window.sdoSettingDialog();
            atTheField = [&] {
                const QModelIndex cell = window.sdoSettingDialog()->Grid()->currentIndex();
                // Row 3 of var.xml is grid row 2, counted from zero.
                return cell.row() == 2 && cell.column() == SdoAddressWordColumn;
            };
        } else {
            dialog = window.pdoSettingDialog();
            atTheField = [&] {
                // RP3_W2 means receive PDO 3, word 2, which is grid row 1; the tab and column
                // indexes are where the dialog lays that cell out.
                const QModelIndex cell = window.pdoSettingDialog()->Grid(PdoDirection::Receive, 3)->currentIndex();
                return dialog->findChild<QTabWidget*>()->currentIndex() == 1 && cell.row() == 1 && cell.column() == 3;
            };
        }
        // Polls from inside the modal dialog, then closes it.
        bool opened = false;
        // opened records that the dialog was seen visible; focused holds the last result of the
        // field check.
        bool focused = false;
        QElapsedTimer waited;
        waited.start();
        // The dialog opens modally inside the double-click handling, so the checks have to run
        // from a timer firing in its nested event loop.
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            if (!dialog->isVisible())
                return;
            opened = true;
            focused = atTheField();
            // Closing after 3 s at most keeps a dialog that never reaches the field from blocking
            // the run; focused then stays false.
            if (focused || waited.elapsed() > 3000)
                dialog->reject();
        });
        poll.start();
        // Collects the Qt messages logged while the dialog opens; none are expected.
        ScopedMessageRecorder messages;
        QTableView* list = panel.List();
        // Mouse events go to the viewport, in whose coordinates visualRect gives the cell.
        const QRect cell = list->visualRect(panel.Model().index(row, ProblemsModel::MessageColumn));

        // A double-click is a click and a double-click event, as a mouse sends them.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        // mouseDClick sends only the double-click event, hence the click sent before it.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QTRY_VERIFY(opened);

        // The timer rejects the dialog once it reaches the field or times out; the nested loop
        // then returns.
        QTRY_VERIFY(!dialog->isVisible());
        QVERIFY(focused);
        // Opening at the field must log no warnings.
        QCOMPARE(messages->Texts(), QStringList());
    }

    // Update Device refuses while the check finds any error; Create EDS File
    // counts the errors that stop it.
    void StepButtons_CountTheErrorsThatStopThem()
    {
        QByteArray pargen = PargenXml();
        // Replaces every occurrence, so both the opening and the closing root tags change case.
        pargen.replace("General_Parameter>", "general_parameter>");
        // Adds an index error on row 1 and leaves out the bin folder.
        PanelFixture f(pargen, VarWith(1, QStringLiteral("Index"), QStringLiteral("$1FFF")), PdoXml(), false);
        MainWindow window(f.exe.path());
        // Both buttons are looked up by their object names.
        auto* eds = window.findChild<QPushButton*>(QStringLiteral("Btn_EDS"));
        auto* update = window.findChild<QPushButton*>(QStringLiteral("CreateBin"));

        // Made before it is shown, the window checks the project once the event loop runs.
        QTRY_COMPARE(eds->text(), QStringLiteral("Create EDS File (1 error)"));
        // The root and the index, the composition's and the EDS's stops, and no bin folder.
        QCOMPARE(update->text(), QStringLiteral("Update Device (5 errors)"));
        // The tooltip lists the reasons that stop the update, the missing bin folder among them.
        QVERIFY(update->toolTip().contains(QStringLiteral("bin/bank.bin: no bin folder")));

        // Restores the documents and creates the bin folder; the panel must notice all of it
        // without a restart.
        f.Replace(QStringLiteral("pargen.xml"), PargenXml());
        f.Replace(QStringLiteral("var.xml"), VarXml(StandardRows(3)));
        QDir().mkpath(f.folder + QStringLiteral("/bin"));
        QTRY_COMPARE_WITH_TIMEOUT(update->text(), QStringLiteral("Update Device"), 3000);
        QCOMPARE(eds->text(), QStringLiteral("Create EDS File"));
        // With nothing stopping the update, the tooltip is cleared.
        QCOMPARE(update->toolTip(), QString());
    }

    void Keyboard_F8StepsThroughTheList_TabReachesIt_ToggleHidesIt()
    {
        const PanelFixture f(PargenXml({{"Port", "70000"}}),
                             VarWith(3, QStringLiteral("Address_Word"), QStringLiteral("70000")),
                             PdoXml({{"RP3_W2_Add_Data", "70000"}}));
        MainWindow window(f.exe.path());
        window.show();
        // The window has to be active for the F8 key events to reach it.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTableView* list = window.problemsPanel()->List();
        const auto currentRow = [list] { return list->currentIndex().row(); };

        // Pressed before the first check has ended, F8 selects once it has.
        QTest::keyClick(&window, Qt::Key_F8);
        QTRY_COMPARE(currentRow(), 0);
        // Besides moving the selection, F8 moves keyboard focus to the list.
        QVERIFY(list->hasFocus());
        QTest::keyClick(&window, Qt::Key_F8);
        QCOMPARE(currentRow(), 1);
        QTest::keyClick(&window, Qt::Key_F8, Qt::ShiftModifier);
        // From row 1, Shift+F8 goes back to row 0, and then wraps to the last row, 2.
        QTest::keyClick(&window, Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(currentRow(), 2); // wraps round

        bool reached = false;
        QWidget* widget = &window;
        // Follows the focus chain from the window, stopping after 100 steps so a chain that never
        // reaches the list still ends.
        for (int i = 0; i < 100 && !reached; ++i) {
            widget = widget->nextInFocusChain();
            reached = widget == list && (widget->focusPolicy() & Qt::TabFocus);
        }
        QVERIFY(reached);

        const int shownHeight = window.height();
        auto* toggle = window.findChild<QPushButton*>(QStringLiteral("ProblemsToggle"));
        // Hiding the list also shrinks the window.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!list->isVisible());
        QVERIFY(window.height() < shownHeight);
        QVERIFY(window.height() >= 314);
        QTest::keyClick(&window, Qt::Key_F8); // shows the list again
        QVERIFY(list->isVisible());
        // Showing the list again gives back exactly the height it had before.
        QCOMPARE(window.height(), shownHeight);
    }
};

// QTEST_MAIN creates a full application because the tests build widgets.
QTEST_MAIN(ProblemsPanelTest)
#include "test_problemspanel.moc"
