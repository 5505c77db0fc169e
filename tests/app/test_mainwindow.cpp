/*
 * Drives the main window's steps end to end through its public slots and buttons, with each file
 * dialog swapped for a fake answering object: FakeChooser for folders, FakeReportAsker and
 * FakeEdsAsker for save paths. Fixture gives each test a temporary executable folder holding
 * PROJECTS and Trellim.ini, and a second Start on the same folder plays the next run that reads
 * what the last one stored. Modal dialogs are worked from QTimer::singleShot(0) lambdas, which run
 * inside the dialog's own event loop, while ScopedMessageRecorder captures every message box
 * instead of showing it. UpdateDialogWatch tells whether the update dialog ever appeared and
 * closes it at once.
 */
#include "app/aboutbox.h"
#include "app/mainwindow.h"
#include "app/problemspanel.h"
#include "common/messagerecorder.h"
#include "common/testfiles.h"
#include "documents/error.h"
#include "editors/generalparameterdialog.h"
#include "editors/newprojectdialog.h"
#include "editors/pdosettingdialog.h"
#include "editors/sdosettingdialog.h"
#include "editors/sdotablemodel.h"
#include "gui/guardedaction.h"
#include "update/updatedialog.h"
#include "workspace/folders.h"
#include "workspace/settingsfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace trellim;
using trellim::fixtures::ReadFile;
using trellim::fixtures::Row;
using trellim::fixtures::StandardRows;
using trellim::fixtures::VarXml;
using trellim::fixtures::WithAttribute;
using trellim::fixtures::WriteFile;

namespace {

// The platform's path separator as a one-character string, used to build expected names such as
// "/a/b" or "\a\b".
const QString kSep = QString(PathSeparator());

// Stands in for the folder tree: answers with a fixed folder or cancels,
// and remembers what it was asked.
class FakeChooser : public FolderChooser {
public:
    explicit FakeChooser(std::optional<QString> answer) : answer_(std::move(answer)) {}

    // Records all three arguments so a test can check the title, root and starting folder, and
    // returns the fixed answer; std::nullopt acts as a cancel.
    std::optional<QString> Choose(QWidget*, const QString& title, const QString& root,
                                  const QString& startPath) override
    {
        askedTitle = title;
        askedRoot = root;
        askedStart = startPath;
        return answer_;
    }

    QString askedTitle;
    QString askedRoot;
    QString askedStart;

private:
    std::optional<QString> answer_;
};

// One temporary folder per Fixture plays the executable's folder; the window finds PROJECTS and
// Trellim.ini inside it, and everything is removed with the fixture.
struct Fixture {
    QTemporaryDir exe;

    // Each call builds a fresh window on the same folder, so calling it again after the first
    // window closed checks what that run left behind.
    std::unique_ptr<MainWindow> Start() { return std::make_unique<MainWindow>(exe.path()); }

    // The window takes ownership of the chooser; the raw pointer handed back stays usable only
    // while the window still holds it.
    FakeChooser* Answer(MainWindow& window, std::optional<QString> answer)
    {
        auto chooser = std::make_unique<FakeChooser>(std::move(answer));
        FakeChooser* raw = chooser.get();
        window.SetFolderChooser(std::move(chooser));
        return raw;
    }

    // Stores the last project as a previous run would have.
    bool RememberProject(const QString& stored) const
    {
        // Writes the [lastproj] projectname key that the window reads at start.
        return settingsfile::WriteValue(exe.filePath("Trellim.ini"), "lastproj", "projectname", stored);
    }

    QString Stored() const { return settingsfile::ReadValue(exe.filePath("Trellim.ini"), "lastproj", "projectname"); }

    // Gives the native-separator path of PROJECTS, or of relative inside it: Projects("a/b") on
    // Windows ends in "\PROJECTS\a\b", and "a/b" is converted as well.
    QString Projects(const QString& relative = QString()) const
    {
        const QString root = QDir::toNativeSeparators(exe.filePath("PROJECTS"));
        return relative.isEmpty() ? root : root + kSep + WithNativeSeparators(relative);
    }

    // Copies the fixture project (three documents, no bin folder) to PROJECTS/name and
    // remembers it as the last project; returns its folder.
    QString RememberedFixtureProject(const QString& name) const
    {
        const QString target = Projects(name);
        // qFatal is used because QVERIFY cannot be used in a function that returns a value; a
        // failed setup ends the whole run.
        if (!QDir().mkpath(target))
            qFatal("cannot create %s", qPrintable(target));
        // Only the three documents are copied, so tests that need PROJECTS/P1/bin create it
        // themselves.
        for (const char* document : {"var.xml", "pdo.xml", "pargen.xml"}) {
            const QString from = QStringLiteral(TRELLIM_TEST_DATA "/image/project/") + QLatin1String(document);
            if (!QFile::copy(from, target + QDir::separator() + QLatin1String(document)))
                qFatal("cannot copy %s", document);
        }
        // Stored without a leading separator, as "P1", and still opened at start.
        if (!RememberProject(name))
            qFatal("cannot remember %s", qPrintable(name));
        return target;
    }

    // Starts in the remembered project PROJECTS/Line3, which is then deleted under the
    // running window.
    std::unique_ptr<MainWindow> StartInDeletedProject()
    {
        // The remembered name carries a leading slash, "/Line3"; the folder is deleted only after
        // Start, so the window opened it while it still existed.
        if (!QDir(exe.path()).mkpath("PROJECTS/Line3") || !RememberProject("/Line3"))
            qFatal("cannot set up PROJECTS/Line3");
        auto window = Start();
        if (!QDir(Projects("Line3")).removeRecursively())
            qFatal("cannot delete PROJECTS/Line3");
        return window;
    }
};

// Answers the report's save dialog with a fixed request or cancels.
class FakeReportAsker : public ReportPathAsker {
public:
    explicit FakeReportAsker(std::optional<ReportRequest> answer) : answer_(std::move(answer)) {}

    // Keeps the proposed path for checking and returns the fixed request; std::nullopt acts as a
    // cancelled save dialog.
    std::optional<ReportRequest> Ask(QWidget*, const QString& proposedPath) override
    {
        proposed = proposedPath;
        return answer_;
    }

    QString proposed;

private:
    std::optional<ReportRequest> answer_;
};

// Answers the EDS save dialog with a fixed path or cancels.
class FakeEdsAsker : public EdsPathAsker {
public:
    explicit FakeEdsAsker(std::optional<QString> answer) : answer_(std::move(answer)) {}

    // Keeps the folder the dialog would start in; it stays empty when the window never reached the
    // save dialog.
    std::optional<QString> Ask(QWidget*, const QString& folder) override
    {
        askedFolder = folder;
        return answer_;
    }

    QString askedFolder;

private:
    std::optional<QString> answer_;
};

// Watches one Update Device step: once the event loop runs (inside the modal
// update dialog, or at the next processEvents when it never opened), records
// whether the dialog is shown and closes it.
// Closes the update dialog as soon as it shows, and tells whether it did:
// "Update Device" may run events (the project check) before opening it.
class UpdateDialogWatch : public QObject {
public:
    // Must be built before the action it watches, because it learns of the dialog only through the
    // Show event it filters.
    explicit UpdateDialogWatch(MainWindow& window) : dialog_(window.updateDialog())
    {
        dialog_->installEventFilter(this);
    }
    // The window is declared before the watch in every test, so the dialog still exists when the
    // filter is removed here.
    ~UpdateDialogWatch() override { dialog_->removeEventFilter(this); }
    UpdateDialogWatch(const UpdateDialogWatch&) = delete;
    UpdateDialogWatch& operator=(const UpdateDialogWatch&) = delete;

    // Runs pending events first, so a show and its queued reject are handled even when the update
    // step never entered a modal loop.
    bool Opened()
    {
        QCoreApplication::processEvents();
        return shown_;
    }

protected:
    // On Show it sets the flag and queues the reject with a zero timer, which then runs inside the
    // dialog's own modal loop and ends it; returning false lets the show proceed normally.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == dialog_ && event->type() == QEvent::Show) {
            shown_ = true;
            QTimer::singleShot(0, dialog_, [dialog = dialog_] { dialog->reject(); });
        }
        return false;
    }

private:
    QDialog* dialog_;
    bool shown_ = false;
};

// Stops the run at once when the name is missing, since every caller dereferences the result.
QPushButton* Button(QWidget& window, const char* name)
{
    auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name));
    if (!button)
        qFatal("no button %s", name);
    return button;
}

} // namespace

// Each test builds its own Fixture and window, so no settings or projects carry over between
// tests.
class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Window_HasStepsCaptionsAndLook()
    {
        Fixture f;
        auto window = f.Start();

        // Object names and captions are checked in pairs; tests further down find the buttons by
        // these names.
        const std::pair<const char*, const char*> buttons[] = {
            {"New", "New project"},           {"open", "Open project"},   {"btn_Prm_Gen", "General Parameter"},
            {"btn_Translate", "SDO Setting"}, {"btn_Pdo", "PDO Setting"}, {"Btn_EDS", "Create EDS File"},
            {"CreateBin", "Update Device"},   {"about", "About"},         {"LbButton1", "X"},
        };
        for (const auto& [name, caption] : buttons)
            QCOMPARE(Button(*window, name)->text(), QString::fromLatin1(caption));
        for (int step = 1; step <= 6; ++step) {
            auto* label = window->findChild<QLabel*>(QStringLiteral("StepLabel%1").arg(step));
            QVERIFY(label);
            QCOMPARE(label->text(), QStringLiteral("Step %1").arg(step));
            QVERIFY(label->font().bold());
        }
        QCOMPARE(window->width(), 568);
        // Only a lower bound, because the problems panel under the steps adds height.
        QVERIFY(window->height() >= 314); // the problems panel under the steps
        QCOMPARE(window->palette().color(QPalette::Window), QColor(248, 247, 237));
        QCOMPARE(window->palette().color(QPalette::WindowText), QColor(51, 51, 51));
        QCOMPARE(window->font().pointSize(), 8);
        // Both title-bar hints are off, so the window closes only through its own X button,
        // LbButton1.
        QVERIFY(!(window->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(window->windowFlags() & Qt::WindowMinMaxButtonsHint));
    }

    void Close_WritesSettings_FirstStartWritesEmptyName()
    {
        Fixture f;
        auto window = f.Start();
        window->show();

        // With no project remembered the caption has no colon.
        QCOMPARE(window->windowTitle(), QStringLiteral("Kemblo SW73915 Trellim"));
        QTest::mouseClick(Button(*window, "LbButton1"), Qt::LeftButton);

        // The click hides the window and still writes Trellim.ini; a first run stores an empty
        // project name.
        QVERIFY(!window->isVisible());
        QVERIFY(QFile::exists(f.exe.filePath("Trellim.ini")));
        QCOMPARE(f.Stored(), QString());
    }

    void Open_NestedFolder_IsRememberedAcrossRuns()
    {
        Fixture f;
        QVERIFY(QDir(f.exe.path()).mkpath("PROJECTS/a/b"));
        {
            auto window = f.Start();
            FakeChooser* chooser = f.Answer(*window, f.Projects("a/b"));

            QTest::mouseClick(Button(*window, "open"), Qt::LeftButton);

            // With no project open, the chooser both starts in and is limited to PROJECTS.
            QCOMPARE(chooser->askedTitle, QStringLiteral("Select directory of project"));
            QCOMPARE(chooser->askedRoot, f.Projects());
            QCOMPARE(chooser->askedStart, f.Projects());
            // The project name is the path below PROJECTS with a leading separator, e.g. "/a/b".
            QCOMPARE(window->workspace().ProjectName, kSep + "a" + kSep + "b");
            // Right after opening, the caption has no blank after the colon; the caption built at
            // the next start below has one.
            QCOMPARE(window->windowTitle(), "Kemblo SW73915 Trellim :" + kSep + "a" + kSep + "b");
            window->close();
        }
        // The inner block destroys the first window, so this reads what its close wrote.
        QCOMPARE(f.Stored(), kSep + "a" + kSep + "b");

        auto again = f.Start();
        QCOMPARE(again->workspace().ProjectFolder, f.Projects("a/b"));
        QCOMPARE(again->windowTitle(), "Kemblo SW73915 Trellim : " + kSep + "a" + kSep + "b");
    }

    void Open_ProjectsItself_EmptiesName()
    {
        Fixture f;
        auto window = f.Start();
        f.Answer(*window, f.Projects());

        window->OpenProject();

        // Choosing PROJECTS itself leaves the name empty and the caption ending at the colon.
        QCOMPARE(window->workspace().ProjectName, QString());
        QCOMPARE(window->windowTitle(), QStringLiteral("Kemblo SW73915 Trellim :"));
    }

    void Open_Cancelled_KeepsProjectAndDropsBlank()
    {
        Fixture f;
        QVERIFY(QDir(f.exe.path()).mkpath("PROJECTS/Line3"));
        QVERIFY(f.RememberProject("Line3"));
        auto window = f.Start();
        QCOMPARE(window->windowTitle(), "Kemblo SW73915 Trellim : " + kSep + "Line3");
        FakeChooser* chooser = f.Answer(*window, std::nullopt);

        window->OpenProject();

        // The chooser starts at the current project, and the cancel keeps that project; only the
        // blank after the colon goes from the caption.
        QCOMPARE(chooser->askedStart, f.Projects("Line3"));
        QCOMPARE(window->workspace().ProjectFolder, f.Projects("Line3"));
        QCOMPARE(window->windowTitle(), "Kemblo SW73915 Trellim :" + kSep + "Line3");
    }

    void Open_CancelledAfterProjectDeleted_StepsTwoToFiveRefuse()
    {
        Fixture f;
        auto window = f.StartInDeletedProject();
        FakeChooser* chooser = f.Answer(*window, std::nullopt);
        ScopedMessageRecorder messages;

        window->OpenProject();
        for (const char* name : {"btn_Prm_Gen", "btn_Translate", "btn_Pdo", "Btn_EDS"})
            QTest::mouseClick(Button(*window, name), Qt::LeftButton);

        // The remembered folder no longer exists, so the chooser gets no starting folder, and the
        // cancel leaves no project folder at all.
        QCOMPARE(chooser->askedStart, QString());
        QCOMPARE(window->workspace().ProjectFolder, QString());
        // One "Project not valid" box for each of steps two to five.
        QCOMPARE(messages->Texts(), QStringList(4, QStringLiteral("Project not valid")));
        for (const auto& entry : messages->entries) {
            QCOMPARE(entry.kind, MessageKind::Plain);
            QCOMPARE(entry.title, QStringLiteral("Firmware Trellim"));
        }
    }

    void PdoSetting_ShowsTheProjectsPdoDocument_CancelWritesNothing()
    {
        Fixture f;
        const QString project = f.RememberedFixtureProject("P1");
        auto window = f.Start();
        const QByteArray before = ReadFile(project + "/pdo.xml");
        bool shown = false;
        QString firstAddress;
        // Runs inside the modal PDO dialog's event loop: reads the first row's column 2, edits
        // column 3, then presses LbButton2, the button this test expects to close without saving.
        QTimer::singleShot(0, window.get(), [&] {
            PdoSettingDialog* dialog = window->pdoSettingDialog();
            shown = dialog->isVisible();
            QAbstractItemModel* grid = dialog->findChild<QTableView*>("SG_TP1")->model();
            firstAddress = grid->index(0, 2).data().toString();
            grid->setData(grid->index(0, 3), "12");
            Button(*dialog, "LbButton2")->click();
        });
        ScopedMessageRecorder messages;

        QTest::mouseClick(Button(*window, "btn_Pdo"), Qt::LeftButton);

        QCOMPARE(messages->Texts(), QStringList());
        QVERIFY(shown);
        QCOMPARE(firstAddress, QStringLiteral("192.168.1.125"));
        // The byte-for-byte match shows that closing this way wrote nothing, despite the edit.
        QCOMPARE(ReadFile(project + "/pdo.xml"), before);
    }

    void NewProject_OkAndCancel_CaptionRule4_GeneralParameterEditsIt_StoredAtClose()
    {
        Fixture f;
        {
            auto window = f.Start();
            ScopedMessageRecorder messages;
            // Types the name and presses OK once the modal dialog runs.
            QTimer::singleShot(0, window.get(), [&window] {
                auto* dialog = window->findChild<NewProjectDialog*>();
                QVERIFY(dialog && dialog->isVisible());
                // New projects are created directly under PROJECTS.
                QCOMPARE(dialog->NewProjectParentFolder(), window->workspace().ProjectsFolder);
                dialog->findChild<QLineEdit*>("Edit1")->setText("Line7");
                QTest::mouseClick(dialog->findChild<QPushButton*>("bitbtn1"), Qt::LeftButton);
            });

            QTest::mouseClick(Button(*window, "New"), Qt::LeftButton);

            QCOMPARE(window->windowTitle(), QStringLiteral("Kemblo SW73915 Trellim :Line7"));
            QCOMPARE(window->workspace().ProjectFolder, f.Projects("Line7"));
            QVERIFY(QFile::exists(f.Projects("Line7/pargen.xml")));
            QVERIFY(QFile::exists(f.Projects("Line7/var.xml")));

            // Step 2 edits the new project's document.
            QTimer::singleShot(0, window.get(), [&window] {
                auto* dialog = window->findChild<GeneralParameterDialog*>();
                QVERIFY(dialog && dialog->isVisible());
                dialog->findChild<QLineEdit*>("E_Port")->setText("8080");
                QTest::mouseClick(dialog->findChild<QPushButton*>("bitbtn1"), Qt::LeftButton);
            });
            QTest::mouseClick(Button(*window, "btn_Prm_Gen"), Qt::LeftButton);
            QVERIFY(ReadFile(f.Projects("Line7/pargen.xml")).contains("<Port>8080</Port>"));

            QTimer::singleShot(0, window.get(), [&window] {
                auto* dialog = window->findChild<NewProjectDialog*>();
                // The dialog is reused, and its name field starts empty each time it opens.
                QCOMPARE(dialog->findChild<QLineEdit*>("Edit1")->text(), QString());
                dialog->findChild<QLineEdit*>("Edit1")->setText("Other");
                // bitbtn2 is the button that must leave things unchanged: no Other folder and no
                // message.
                QTest::mouseClick(dialog->findChild<QPushButton*>("bitbtn2"), Qt::LeftButton);
            });
            // Clearing the title first shows that the cancelled New sets the caption again from
            // the current project rather than leaving it alone.
            window->setWindowTitle(QString());
            QTest::mouseClick(Button(*window, "New"), Qt::LeftButton);

            QCOMPARE(window->windowTitle(), QStringLiteral("Kemblo SW73915 Trellim :Line7"));
            QVERIFY(!QFile::exists(f.Projects("Other")));
            QCOMPARE(messages->Texts(), QStringList());
            window->close();
        }
        // Created at the top of PROJECTS, the name is stored without a separator.
        QCOMPARE(f.Stored(), QStringLiteral("Line7"));

        auto again = f.Start();
        QCOMPARE(again->workspace().ProjectFolder, f.Projects("Line7"));
    }

    void SdoSetting_OpensDialogWithTheProjectsTable()
    {
        Fixture f;
        f.RememberedFixtureProject("P1");
        auto window = f.Start();
        QString firstIndex;
        bool shown = false;
        // Read inside the modal dialog's loop and then rejected, so the table is seen while the
        // dialog is open.
        QTimer::singleShot(0, window.get(), [&] {
            shown = window->sdoSettingDialog()->isVisible();
            firstIndex = window->sdoSettingDialog()->Model()->Text(0, 0);
            window->sdoSettingDialog()->reject();
        });
        ScopedMessageRecorder messages;

        QTest::mouseClick(Button(*window, "btn_Translate"), Qt::LeftButton);

        QVERIFY(shown);
        // The fixture project's first row carries index $2000.
        QCOMPARE(firstIndex, QStringLiteral("$2000"));
        QCOMPARE(messages->Texts(), QStringList());
    }

    void Report_SavedWhereAsked_OpenedWhenAsked_data()
    {
        QTest::addColumn<bool>("answered"); // false: the user cancels
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QByteArray>("starts"); // the written file's start; empty: nothing written
        QTest::addColumn<bool>("opens");        // whether a program opens it
        QTest::addColumn<QString>("message");

        // A cancel writes no file and the opener is never called, whatever open says.
        QTest::newRow("cancelled") << false << "line3.pdf" << true << QByteArray() << true << QString();
        QTest::newRow("html, opened") << true << "line3.html" << true << QByteArray("<!DOCTYPE html>") << true
                                      << QString();
        QTest::newRow("pdf, not opened") << true << "line3.pdf" << false << QByteArray("%PDF") << true << QString();
        // The file is written, but the opener returns false, so a message names where it went.
        QTest::newRow("no program opens it")
            << true << "line3.pdf" << true << QByteArray("%PDF") << false
            << "The report was written to %1, but no program here opens it: open the file from there.";
        // Any extension other than .pdf, .html or .htm is refused before anything is written.
        QTest::newRow("other extension") << true << "line3.txt" << true << QByteArray() << true
                                         << "The report can be written as PDF (.pdf) or HTML (.html, .htm), not as %1.";
    }

    void Report_SavedWhereAsked_OpenedWhenAsked()
    {
        QFETCH(bool, answered);
        QFETCH(QString, fileName);
        QFETCH(bool, open);
        QFETCH(QByteArray, starts);
        QFETCH(bool, opens);
        QFETCH(QString, message);
        Fixture f;
        auto window = f.Start();
        // Answers with native separators, as a real save dialog would.
        const QString output = QDir::toNativeSeparators(f.exe.filePath("PROJECTS/" + fileName));
        std::optional<ReportRequest> answer;
        if (answered)
            answer = ReportRequest{output, open};
        auto asker = std::make_unique<FakeReportAsker>(answer);
        FakeReportAsker* asked = asker.get();
        window->SetReportPathAsker(std::move(asker));
        QStringList opened;
        // Stands in for the program that shows the report: records the path and reports success or
        // failure as the data row says.
        window->SetReportOpener([&](const QString& path) {
            opened << path;
            return opens;
        });
        ScopedMessageRecorder messages;

        QTest::mouseClick(Button(*window, "ReportButton"), Qt::LeftButton);

        // With no project chosen the project folder is PROJECTS itself, so the proposed name is
        // that folder's name plus "-report.pdf".
        QCOMPARE(asked->proposed, QDir(f.Projects()).filePath("PROJECTS-report.pdf"));
        // Each expected message holds %1, filled with the output path.
        QCOMPARE(messages->Texts(), message.isEmpty() ? QStringList() : QStringList{message.arg(output)});
        QCOMPARE(QFile::exists(output), !starts.isEmpty());
        if (!starts.isEmpty())
            QVERIFY(ReadFile(output).startsWith(starts));
        // The opener is called only when opening was asked for and a file was actually written.
        QCOMPARE(opened, open && !starts.isEmpty() ? QStringList{output} : QStringList());
    }

    void CreateEds_CancelWritesNothing_ConfirmWritesFile()
    {
        Fixture f;
        auto window = f.Start();
        // No project is chosen, so the EDS step reads var.xml directly from PROJECTS.
        WriteFile(f.exe.filePath("PROJECTS/var.xml"), "<C_TO_Customer_Protocol/>");
        const QString output = f.exe.filePath("PROJECTS/out.eds");
        auto cancel = std::make_unique<FakeEdsAsker>(std::nullopt);
        FakeEdsAsker* asked = cancel.get();
        window->SetEdsPathAsker(std::move(cancel));
        ScopedMessageRecorder messages;

        QTest::mouseClick(Button(*window, "Btn_EDS"), Qt::LeftButton);

        QCOMPARE(asked->askedFolder, f.Projects());
        // After the cancel only var.xml is there: no EDS file was started.
        QCOMPARE(QDir(f.Projects()).entryList(QDir::Files), QStringList{"var.xml"});

        window->SetEdsPathAsker(std::make_unique<FakeEdsAsker>(output));
        QTest::mouseClick(Button(*window, "Btn_EDS"), Qt::LeftButton);

        QCOMPARE(messages->Texts(),
                 QStringList{"The EDS file was written to " + QDir::toNativeSeparators(output) + "."});
        QCOMPARE(messages->entries.first().kind, MessageKind::Plain);
        QFile eds(output);
        QVERIFY(eds.open(QIODevice::ReadOnly));
        const QByteArray text = eds.readAll();
        // Sections end in CRLF; a document with no rows gives SupportedObjects=0.
        QVERIFY(text.startsWith("[FileInfo]\r\n"));
        QVERIFY(text.contains("[ManufacturerObjects]\r\nSupportedObjects=0\r\n"));
    }

    void CreateEds_BadVariables_ShowsUnexpectedErrorAndKeepsFile()
    {
        Fixture f;
        auto window = f.Start();
        // The row has no Read_Write attribute, which the EDS step reports through the
        // unexpected-error box.
        WriteFile(f.exe.filePath("PROJECTS/var.xml"),
                  "<C_TO_Customer_Protocol><row Index=\"8192\" Quantity=\"1\"/></C_TO_Customer_Protocol>");
        const QString output = f.exe.filePath("PROJECTS/keep.eds");
        WriteFile(output, "previous");
        window->SetEdsPathAsker(std::make_unique<FakeEdsAsker>(output));
        ScopedMessageRecorder messages;

        QTest::mouseClick(Button(*window, "Btn_EDS"), Qt::LeftButton);

        QCOMPARE(messages->Texts(), QStringList{"var.xml row 1: attribute Read_Write is missing."});
        QCOMPARE(messages->entries.first().kind, MessageKind::Unexpected);
        // The old file is left exactly as it was, so the failure happens before the output is
        // opened for writing.
        QCOMPARE(ReadFile(output), QByteArray("previous"));
    }

    void CreateEds_SharedIndex_AsksBeforeWriting()
    {
        Fixture f;
        auto window = f.Start();
        // Both rows use index 8192, which is $2000.
        WriteFile(f.exe.filePath("PROJECTS/var.xml"),
                  "<C_TO_Customer_Protocol><row Index=\"8192\" Quantity=\"1\" Read_Write=\"0\"/>"
                  "<row Index=\"8192\" Quantity=\"1\" Read_Write=\"0\"/></C_TO_Customer_Protocol>");
        const QString output = f.exe.filePath("PROJECTS/shared.eds");
        auto asker = std::make_unique<FakeEdsAsker>(output);
        FakeEdsAsker* asked = asker.get();
        window->SetEdsPathAsker(std::move(asker));
        ScopedMessageRecorder messages;

        // "No": neither the save dialog nor a file.
        QTest::mouseClick(Button(*window, "Btn_EDS"), Qt::LeftButton);

        // The recorder answers no by default, so only the question appears: the save dialog is
        // never asked for a folder and no file is created.
        QCOMPARE(messages->entries.size(), 1);
        QCOMPARE(messages->entries.first().kind, MessageKind::Question);
        const QString question = messages->entries.first().text;
        QVERIFY2(question.contains("CANopen tools may refuse or misread it"), qPrintable(question));
        QVERIFY2(question.contains("var.xml row 1: CANopen index $2000 is used by row 2 too"), qPrintable(question));
        QCOMPARE(asked->askedFolder, QString());
        QVERIFY(!QFile::exists(output));

        // With yes, the question is asked again, then the file is written and a plain box says
        // where.
        messages->yesNoAnswer = true;
        QTest::mouseClick(Button(*window, "Btn_EDS"), Qt::LeftButton);

        QVERIFY(QFile::exists(output));
        QCOMPARE(messages->entries.size(), 3);
        QCOMPARE(messages->entries.at(1).kind, MessageKind::Question);
        QCOMPARE(messages->entries.at(2).kind, MessageKind::Plain);
        QCOMPARE(messages->entries.at(2).text, "The EDS file was written to " + QDir::toNativeSeparators(output) + ".");
    }

    void CreateEds_ProjectWithoutVariables_AsksBeforeAnEmptyEds()
    {
        Fixture f;
        // The removed var.xml makes the step ask before writing an EDS with no variables; the
        // recorder's default no stops it there.
        const QString project = f.RememberedFixtureProject("P1");
        QVERIFY(QFile::remove(project + "/var.xml"));
        auto window = f.Start();
        auto asker = std::make_unique<FakeEdsAsker>(project + "/P1.eds");
        FakeEdsAsker* asked = asker.get();
        window->SetEdsPathAsker(std::move(asker));
        ScopedMessageRecorder messages;

        QTest::mouseClick(Button(*window, "Btn_EDS"), Qt::LeftButton);

        QCOMPARE(messages->entries.size(), 1);
        QCOMPARE(messages->entries.first().kind, MessageKind::Question);
        QVERIFY2(messages->entries.first().text.startsWith("The project has no var.xml"),
                 qPrintable(messages->entries.first().text));
        QCOMPARE(asked->askedFolder, QString());
        QVERIFY(!QFile::exists(project + "/P1.eds"));
    }

    void NoProjectChosen_MissingDocument_SaysToCreateOrOpenAProject()
    {
        Fixture f;
        auto window = f.Start();
        window->SetEdsPathAsker(std::make_unique<FakeEdsAsker>(f.exe.filePath("PROJECTS/out.eds")));
        UpdateDialogWatch dialog(*window);
        ScopedMessageRecorder messages;

        // EDS and Update Device are both refused, each with an error that names PROJECTS and says
        // to create or open a project.
        QTest::mouseClick(Button(*window, "Btn_EDS"), Qt::LeftButton);
        QTest::mouseClick(Button(*window, "CreateBin"), Qt::LeftButton);

        QCOMPARE(messages->entries.size(), 2);
        for (const auto& entry : messages->entries) {
            QCOMPARE(entry.kind, MessageKind::Error);
            QVERIFY2(entry.text.contains("No project is chosen") && entry.text.contains(f.Projects())
                         && entry.text.contains("create or open a project first"),
                     qPrintable(entry.text));
        }
        // The Update Device message also lists the documents PROJECTS lacks.
        QVERIFY(messages->entries.at(1).text.contains("which has no var.xml, pdo.xml, pargen.xml"));
        QVERIFY(!QFile::exists(f.exe.filePath("PROJECTS/out.eds")));
        QVERIFY(!dialog.Opened());
    }

    void UpdateDevice_CheckErrors_ListedAndNothingWritten_data()
    {
        // Each data row states the caption the button must show once the panel has counted the
        // errors.
        QTest::addColumn<int>("badRows"); // rows whose device address byte is 300
        QTest::addColumn<bool>("sharedIndex");
        QTest::addColumn<QString>("caption");
        QTest::newRow("byte 300 and a shared index") << 1 << true << "Update Device (2 errors)";
        QTest::newRow("twelve errors") << 12 << false << "Update Device (12 errors)";
    }

    void UpdateDevice_CheckErrors_ListedAndNothingWritten()
    {
        QFETCH(int, badRows);
        QFETCH(bool, sharedIndex);
        QFETCH(QString, caption);
        Fixture f;
        const QString project = f.RememberedFixtureProject("P1");
        QVERIFY(QDir(project).mkdir("bin"));
        WriteFile(project + "/bin/bank.bin", "previous image");
        // Composes: 300 would go to the device as 44.
        QList<Row> rows = StandardRows(std::max(3, badRows + 1));
        // Starts at rows[1], so the first bad row is listed as "row 2".
        for (int row = 1; row <= badRows; ++row)
            rows[row] = WithAttribute(rows[row], "IP_Add_B4", "300");
        // rows[2] takes index 8192 ($2000), one more error for the count.
        if (sharedIndex)
            rows[2] = WithAttribute(rows[2], "Index", "8192");
        WriteFile(project + "/var.xml", VarXml(rows));
        auto window = f.Start();
        window->show();
        // Counted once the problems panel has checked the project.
        QTRY_COMPARE(Button(*window, "CreateBin")->text(), caption);
        UpdateDialogWatch dialog(*window);
        ScopedMessageRecorder messages;

        QTest::mouseClick(Button(*window, "CreateBin"), Qt::LeftButton);

        QCOMPARE(messages->entries.size(), 1);
        QCOMPARE(messages->entries.first().kind, MessageKind::Error);
        const QString text = messages->entries.first().text;
        QVERIFY2(text.contains("var.xml row 2: Error!! Address Device TCP [192.168.1.300]"), qPrintable(text));
        QVERIFY2(text.contains("Fix them"), qPrintable(text));
        QVERIFY(text.endsWith("bank.bin was not written and the device was not updated."));
        // The list stops at ten lines: 12 errors give 10 lines and "... and 2 more", while 1 bad
        // row and a shared index give 2 lines.
        QCOMPARE(text.count("\n- "), std::min(badRows + int(sharedIndex), 10));
        QCOMPARE(text.contains("... and 2 more"), badRows == 12);
        // A failed check leaves the previous image and never opens the update dialog.
        QCOMPARE(ReadFile(project + "/bin/bank.bin"), QByteArray("previous image"));
        QVERIFY(!dialog.Opened());
    }

    void UpdateDevice_CheckInFlight_IsWaitedForAndCancelStartsNothing_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("waited for") << false;
        QTest::newRow("cancelled") << true;
    }

    void UpdateDevice_CheckInFlight_IsWaitedForAndCancelStartsNothing()
    {
        QFETCH(bool, cancel);
        Fixture f;
        const QString project = f.RememberedFixtureProject("P1");
        QVERIFY(QDir(project).mkdir("bin"));
        WriteFile(project + "/bin/bank.bin", "previous image");
        auto window = f.Start();
        window->show();
        ProblemsPanel* panel = window->problemsPanel();
        // Waits for the panel's first check to finish, so the pending check below is the only one.
        QTRY_VERIFY(panel->HasCurrentCheck());
        QCOMPARE(Button(*window, "CreateBin")->text(), "Update Device");
        // An error the panel has not seen yet: its check of it is pending.
        QList<Row> rows = StandardRows(3);
        rows[1] = WithAttribute(rows[1], "IP_Add_B4", "300");
        WriteFile(project + "/var.xml", VarXml(rows));
        // Written after that check, the error is known only to the check scheduled here, which is
        // still running when UpdateDevice starts.
        panel->ScheduleRefresh();
        QVERIFY(panel->IsChecking());
        UpdateDialogWatch dialog(*window);
        ScopedMessageRecorder messages;
        bool boxShown = false;
        // Runs inside the progress box's modal loop: records whether the box says it is waiting
        // for the check and cancels it in the cancelled row.
        QTimer::singleShot(0, window.get(), [&] {
            auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            boxShown = box && box->labelText() == "Checking the project...";
            if (box && cancel)
                box->cancel();
        });

        window->UpdateDevice();

        QVERIFY(boxShown);
        // Cancelling shows nothing at all; waiting lets the fresh check's error be reported.
        if (cancel) {
            QCOMPARE(messages->Texts(), QStringList());
        } else {
            QCOMPARE(messages->entries.size(), 1);
            QVERIFY2(messages->entries.first().text.contains("var.xml row 2: Error!! Address Device TCP"),
                     qPrintable(messages->entries.first().text));
        }
        // In both rows the image is left untouched and the update dialog never opens.
        QCOMPARE(ReadFile(project + "/bin/bank.bin"), QByteArray("previous image"));
        QVERIFY(!dialog.Opened());
    }

    void UpdateDevice_CompleteProject_WritesImageThenOpensUpdateDialog()
    {
        Fixture f;
        const QString project = f.RememberedFixtureProject("P1");
        QVERIFY(QDir(project).mkdir("bin"));
        auto window = f.Start();
        UpdateDialogWatch dialog(*window);
        ScopedMessageRecorder messages;

        QTest::mouseClick(Button(*window, "CreateBin"), Qt::LeftButton);

        QCOMPARE(messages->Texts(), QStringList());
        // The image is written before the update dialog opens, so it can be compared once the
        // dialog has closed.
        QVERIFY(dialog.Opened());
        const QByteArray image = ReadFile(project + "/bin/bank.bin");
        QCOMPARE(image.size(), 277 + 10 * 3);
        // The written file is exactly the composer's image.
        QCOMPARE(image, window->composer().Image());
    }

    void UpdateDevice_FailedComposition_ShowsCauseWritesNothingOpensNothing()
    {
        Fixture f;
        const QString project = f.RememberedFixtureProject("P1");
        QVERIFY(QDir(project).mkdir("bin"));
        WriteFile(project + "/bin/bank.bin", "previous image");
        // This pargen.xml holds only CAN_Dev_ID, so composing stops at the first missing value,
        // CAN_Baud.
        WriteFile(project + "/pargen.xml", "<General_Parameter><CAN_Dev_ID>1</CAN_Dev_ID></General_Parameter>");
        auto window = f.Start();
        UpdateDialogWatch dialog(*window);
        ScopedMessageRecorder messages;

        window->UpdateDevice();

        QCOMPARE(messages->entries.size(), 1);
        QCOMPARE(messages->entries.first().kind, MessageKind::Error);
        QVERIFY2(messages->entries.first().text.contains("CAN_Baud"), qPrintable(messages->entries.first().text));
        QVERIFY(
            messages->entries.first().text.contains(QStringLiteral("the image stops at byte %1").arg(240 + 30 + 1)));
        // A failed composition writes no image and opens no dialog.
        QVERIFY(messages->entries.first().text.contains("bank.bin was not written and the device was not updated."));
        QCOMPARE(ReadFile(project + "/bin/bank.bin"), QByteArray("previous image"));
        QVERIFY(!dialog.Opened());
    }

    void UpdateDevice_NoBinFolderOrNoProject_ReportsAndStops()
    {
        Fixture f;
        const QString project = f.RememberedFixtureProject("P1");
        auto window = f.Start();
        UpdateDialogWatch dialog(*window);
        ScopedMessageRecorder messages;

        // The fixture project has no bin folder, so the first call reports it; opening PROJECTS
        // itself, which holds no documents, makes the second call fail while composing.
        window->UpdateDevice();
        f.Answer(*window, f.Projects());
        window->OpenProject();
        window->UpdateDevice();

        QCOMPARE(messages->entries.size(), 2);
        const QString bankPath = QDir::toNativeSeparators(project + "/bin/bank.bin");
        const QString binFolder = QDir::toNativeSeparators(project + "/bin");
        QVERIFY2(messages->entries.at(0).text.startsWith("The project has no bin folder (" + binFolder + ")"),
                 qPrintable(messages->entries.at(0).text));
        QVERIFY2(messages->entries.at(0).text.contains("Cannot create file \"" + bankPath + "\". "),
                 qPrintable(messages->entries.at(0).text));
        QVERIFY(messages->entries.at(0).text.endsWith("The device was not updated."));
        QVERIFY2(messages->entries.at(1).text.contains("the image stops at byte 16"),
                 qPrintable(messages->entries.at(1).text));
        // No bin folder is created on the way.
        QVERIFY(!QFile::exists(project + "/bin"));
        QVERIFY(!dialog.Opened());
    }

    void ProjectLine_FollowsTheCurrentProject()
    {
        Fixture f;
        const QString project = f.RememberedFixtureProject("P1");
        auto window = f.Start();
        auto* line = window->findChild<QLabel*>("ProjectLine");
        QVERIFY(line);

        // The tooltip names the project and the folder it lives in.
        QCOMPARE(line->toolTip(), "Project P1 in " + QDir::toNativeSeparators(project));
        QVERIFY(line->geometry().bottom() < window->height());
        // The line must sit inside the window and clear of the Update Device button.
        QVERIFY(!line->geometry().intersects(Button(*window, "CreateBin")->geometry()));

        f.Answer(*window, f.Projects());
        window->OpenProject();
        // With PROJECTS opened as the project, the tooltip says no project is chosen and documents
        // are read there directly.
        QCOMPARE(line->toolTip(), "No project chosen: the documents are read and written directly in "
                                      + QDir::toNativeSeparators(f.Projects()));
    }

    void EnterKey_PressesTheFocusedStepButton()
    {
        Fixture f;
        auto window = f.Start();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The chooser cancels, so pressing the button only counts the click and changes nothing.
        f.Answer(*window, std::nullopt);
        QPushButton* button = Button(*window, "open");
        button->setFocus();
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&] { ++clicks; });
        ScopedMessageRecorder messages;

        QTest::keyClick(button, Qt::Key_Return);

        // QTRY because the key press may reach the button through the event loop.
        QTRY_COMPARE(clicks, 1);
    }

    void UpdateDevice_NoProjectFolder_StopsBeforeTheRootFolder()
    {
        Fixture f;
        auto window = f.StartInDeletedProject();
        f.Answer(*window, std::nullopt);
        // The cancelled choice leaves no project folder, the case this test needs.
        window->OpenProject();
        UpdateDialogWatch dialog(*window);
        ScopedMessageRecorder messages;

        window->UpdateDevice();

        // Not guarded like steps 2 to 5, but the document paths would name
        // the root folder ("/var.xml", "/bin/bank.bin").
        QCOMPARE(messages->entries.size(), 1);
        QCOMPARE(messages->entries.first().kind, MessageKind::Error);
        QVERIFY(messages->entries.first().text.startsWith("No project folder is open"));
        QVERIFY(!dialog.Opened());
    }

    void Window_GrowsToTheListAndRemembersItsSize()
    {
        Fixture f;
        QSize grown;
        {
            auto window = f.Start();
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            // Starts at its own size, and may only grow.
            QCOMPARE(window->size(), QSize(568, 552));
            QCOMPARE(window->minimumWidth(), 568);
            QVERIFY(window->maximumHeight() > 2000);
            const int listHeight = window->problemsPanel()->height();

            window->resize(800, 700);
            QTRY_COMPARE(window->size(), QSize(800, 700));
            grown = window->size();

            // All extra height goes to the panel: 700 minus 552 is 148.
            QCOMPARE(window->problemsPanel()->height(), listHeight + 148);
            QCOMPARE(window->problemsPanel()->width(), 760);
            // The X button's right edge follows the window's right side.
            QCOMPARE(Button(*window, "LbButton1")->geometry().right(), 800 - 34 + 25);
            // Hiding the list takes the window to its closed height; showing it again, back to 700.
            QPushButton* toggle = Button(*window, "ProblemsToggle");
            toggle->click();
            QVERIFY(window->height() < 552);
            // With the list hidden, the maximum height is locked to the current height.
            QCOMPARE(window->maximumHeight(), window->height());
            toggle->click();
            QCOMPARE(window->size(), QSize(800, 700));
            QTest::mouseClick(Button(*window, "LbButton1"), Qt::LeftButton);
        }
        // The last project's key is kept beside the size.
        QCOMPARE(f.Stored(), QString());
        QCOMPARE(settingsfile::ReadValue(f.exe.filePath("Trellim.ini"), "window", "width"), QStringLiteral("800"));

        auto again = f.Start();
        QCOMPARE(again->size(), grown);

        // A stored size below the window's smallest is raised to it; one that
        // is not a number is not taken.
        QVERIFY(settingsfile::WriteValue(f.exe.filePath("Trellim.ini"), "window", "width", "100"));
        QVERIFY(settingsfile::WriteValue(f.exe.filePath("Trellim.ini"), "window", "height", "300"));
        // A stored 100 by 300 is raised to the window's smallest size.
        QCOMPARE(f.Start()->size(), QSize(568, 472));
        QVERIFY(settingsfile::WriteValue(f.exe.filePath("Trellim.ini"), "window", "height", "x"));
        // A height that is not a number gives the default height; the width of 100 is still raised
        // to 568.
        QCOMPARE(f.Start()->size(), QSize(568, 552));
    }

    void Close_UnwritableSettings_ReportsPathAndStillCloses()
    {
        Fixture f;
        auto window = f.Start();
        window->show();
        // A folder named Trellim.ini makes writing the settings fail.
        QVERIFY(QDir(f.exe.path()).mkdir("Trellim.ini"));
        ScopedMessageRecorder messages;

        window->close();

        // The failure is reported with the full native path, and the window closes anyway.
        QVERIFY(!window->isVisible());
        QCOMPARE(messages->Texts(),
                 QStringList{"Unable to write to " + QDir::toNativeSeparators(f.exe.filePath("Trellim.ini"))});
        QCOMPARE(messages->entries.first().kind, MessageKind::Plain);
    }

    void RunGuarded_EscapedError_ShowsUnexpectedBoxWithFullStop()
    {
        ScopedMessageRecorder messages;

        // Error and std::runtime_error are both caught and shown; a full stop is added when
        // missing, so "Disk gone" becomes "Disk gone.", but not doubled, while a call that throws
        // nothing shows no box.
        RunGuarded([] { throw Error(QStringLiteral("Disk gone")); });
        RunGuarded([] { throw std::runtime_error("Already stopped."); });
        RunGuarded([] {});

        QCOMPARE(messages->Texts(), (QStringList{"Disk gone.", "Already stopped."}));
        QCOMPARE(messages->entries.first().kind, MessageKind::Unexpected);
        QCOMPARE(messages->entries.first().title, QStringLiteral("Firmware Trellim"));
    }

    void About_LinkOpensTheInstalledReadme_NoneWithout()
    {
        Fixture f;
        // No README beside the folder means no documentation path.
        QCOMPARE(InstalledDocumentation(f.exe.path()), QString());
        QVERIFY(QDir(f.exe.path()).mkpath("share/trellim") && QDir(f.exe.path()).mkdir("bin"));
        WriteFile(f.exe.filePath("share/trellim/README.md"), "# Trellim");
        // Started from bin, it finds share/trellim/README.md one folder up.
        QCOMPARE(InstalledDocumentation(f.exe.filePath("bin")), f.exe.filePath("share/trellim/README.md"));
        WriteFile(f.exe.filePath("README.md"), "# Trellim");
        QCOMPARE(InstalledDocumentation(f.exe.path()), f.exe.filePath("README.md"));

        // The link label exists only when a README path is given, and then points at that file's
        // file URL.
        for (const bool withReadme : {true, false}) {
            AboutBox about(f.exe.path(), withReadme ? f.exe.filePath("README.md") : QString());
            about.show();
            auto* link = about.findChild<QLabel*>("WebLink");
            QCOMPARE(link != nullptr, withReadme);
            if (link) {
                QVERIFY2(link->text().contains(QUrl::fromLocalFile(f.exe.filePath("README.md")).toString()),
                         qPrintable(link->text()));
                QVERIFY(!link->text().contains("example.com"));
            }
            about.reject();
        }
    }

    void About_ShowsTextsAndLink()
    {
        Fixture f;
        WriteFile(f.exe.filePath("README.md"), "# Trellim");
        auto window = f.Start();
        QString seenTitle;
        QStringList seenTexts;
        // Runs inside the modal About box's loop: collects its title and every label's text, then
        // accepts it.
        QTimer::singleShot(0, window.get(), [&] {
            auto* about = window->findChild<AboutBox*>();
            QVERIFY(about && about->isVisible());
            seenTitle = about->windowTitle();
            for (const QLabel* label : about->findChildren<QLabel*>())
                seenTexts << label->text();
            about->accept();
        });

        QTest::mouseClick(Button(*window, "about"), Qt::LeftButton);

        QCOMPARE(seenTitle, QStringLiteral("About..."));
        for (const char* text : {"Software Trellim ", "Gateway CANopen to Modbus TCP Master",
                                 "Software Code : ", "SW73915", "Version :", "1.101"})
            QVERIFY2(seenTexts.contains(QString::fromLatin1(text)), text);
        // Exactly one label names the README.
        QVERIFY(seenTexts.filter("README.md").size() == 1);
        QVERIFY(seenTexts.contains(QStringLiteral("Workspace :")));
        QVERIFY(seenTexts.contains(window->workspace().WorkspaceFolder));
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot as a test.
QTEST_MAIN(MainWindowTest)
#include "test_mainwindow.moc"
