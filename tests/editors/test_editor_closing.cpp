// The three editors alike: closing with edits asks first (save, discard or
// keep editing), closing without edits does not, OK has its keys and Ctrl+S
// saves without closing.

#include "editors/documenteditor.h"
#include "editors/generalparameterdialog.h"
#include "editors/pdosettingdialog.h"
#include "editors/pdotablemodel.h"
#include "editors/sdosettingdialog.h"
#include "editors/sdotablemodel.h"

#include "common/messagerecorder.h"
#include "common/testfiles.h"
#include "workspace/workspace.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <functional>
#include <memory>

using namespace trellim;

// Drives the three editor dialogs through closing, OK and Ctrl+S, and checks three results each
// time: which questions the ScopedMessageRecorder recorded, whether the dialog is still visible,
// and whether its document file exists. Editor builds each dialog over a new empty temporary
// folder, so the file exists only if that dialog wrote it. The recorder answers the
// unsaved-changes question with whatever unsavedAnswer holds. Q_DECLARE_METATYPE is needed so that
// UnsavedChangesAnswer can be a QTest data column.
Q_DECLARE_METATYPE(UnsavedChangesAnswer)

namespace {

// One editor over an empty project folder: how to make it, change it, and
// which document its OK writes.
struct Editor {
    // Members are destroyed in reverse order, so the dialog goes before the workspace it was given
    // a pointer to, and the folder goes last.
    QTemporaryDir folder;
    Workspace workspace;
    std::unique_ptr<QDialog> dialog;
    std::function<void()> edit;
    QString document;

    explicit Editor(const QString& which)
    {
        workspace.ProjectFolder = folder.path();
        // This must follow setting ProjectFolder, so that the document paths read below fall
        // inside the temporary folder.
        UpdateDocumentPaths(workspace);
        if (which == u"pargen") {
            auto* pargen = new GeneralParameterDialog(&workspace);
            dialog.reset(pargen);
            // The raw pointer captured here stays valid as long as dialog owns the object.
            edit = [pargen] { pargen->findChild<QLineEdit*>("E_Port")->setText("503"); };
            document = workspace.GeneralParametersPath;
        } else if (which == u"sdo") {
            auto* sdo = new SdoSettingDialog(&workspace);
            dialog.reset(sdo);
            edit = [sdo] {
                // The row's fields are copied into a list so that each can be written to row 0
                // with setData, one cell at a time.
                const SdoGridRow row{"$2000", "192.168.1.125", "0", "2", AccessCodeTexts[0], "Temp"};
                const QStringList cells{row.Index,    row.Address, row.AddressWord,
                                        row.Quantity, row.Access,  row.Mnemonic};
                // A cell's position in the list is its column: Index goes in column 0 and Mnemonic
                // in column 5.
                for (int column = 0; column < cells.size(); ++column)
                    sdo->Model()->setData(sdo->Model()->index(0, column), cells[column]);
            };
            document = workspace.VariablesPath;
        } else {
            auto* pdo = new PdoSettingDialog(&workspace);
            dialog.reset(pdo);
            edit = [pdo] {
                // The edit goes to Receive table 2, row 1, column 4; the outside-change test reads
                // the same cell.
                PdoTableModel* model = pdo->Model(PdoDirection::Receive, 2);
                model->setData(model->index(1, 4), "Motor");
            };
            document = workspace.PdoPath;
        }
    }
};

// %1 is the dialog title, so a row with the title "SDO Setting" expects "SDO Setting has changes
// that are not saved. Save them before closing?".
const QString kQuestion = QStringLiteral("%1 has changes that are not saved. Save them before closing?");

} // namespace

class EditorClosingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each editor gets four rows, twelve in all. Only KeepEditing leaves the dialog open, and only
    // Save after an edit writes the document.
    void Close_AsksOnlyAfterEdits_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<UnsavedChangesAnswer>("answer");
        QTest::addColumn<bool>("staysOpen");
        QTest::addColumn<bool>("written");
        const QList<std::pair<QString, QString>> editors = {
            {"pargen", "General Parameter"}, {"sdo", "SDO Setting"}, {"pdo", "PDO Setting"}};
        for (const auto& [editor, title] : editors) {
            // Row names such as "pdo keep editing" come from the editor key plus a suffix.
            const QByteArray prefix = editor.toLatin1() + ' ';
            QTest::newRow((prefix + "unchanged").constData())
                << editor << title << false << UnsavedChangesAnswer::Save << false << false;
            QTest::newRow((prefix + "save").constData())
                << editor << title << true << UnsavedChangesAnswer::Save << false << true;
            QTest::newRow((prefix + "discard").constData())
                << editor << title << true << UnsavedChangesAnswer::Discard << false << false;
            QTest::newRow((prefix + "keep editing").constData())
                << editor << title << true << UnsavedChangesAnswer::KeepEditing << true << false;
        }
    }

    void Close_AsksOnlyAfterEdits()
    {
        QFETCH(QString, editor);
        QFETCH(QString, title);
        QFETCH(bool, edited);
        QFETCH(UnsavedChangesAnswer, answer);
        QFETCH(bool, staysOpen);
        QFETCH(bool, written);
        ScopedMessageRecorder messages;
        messages->unsavedAnswer = answer;

        // Each way of closing gets a new Editor, so the Escape pass leaves no file or state for
        // the close-box pass. Clearing questions at the end lets the second pass compare from
        // empty.
        for (const QString how : {"Escape", "close box"}) {
            Editor e(editor);
            e.dialog->show();
            if (edited)
                e.edit();

            if (how == u"Escape")
                QTest::keyClick(e.dialog.get(), Qt::Key_Escape);
            else
                e.dialog->close();

            // At most one question is expected, and only after an edit; an untouched dialog closes
            // without asking.
            QCOMPARE(messages->questions, edited ? QStringList{kQuestion.arg(title)} : QStringList());
            QCOMPARE(e.dialog->isVisible(), staysOpen);
            QCOMPARE(QFile::exists(e.document), written);
            messages->questions.clear();
        }
        // The only thing either pass may record is the question itself.
        QCOMPARE(messages->Texts(), QStringList());
    }

    // Unsaved changes are the undo stack's: undoing every edit brings the
    // values back and leaves nothing to ask about.
    void Close_AfterUndoingTheEdits_AsksNothing()
    {
        for (const QString editor : {"pargen", "sdo", "pdo"}) {
            ScopedMessageRecorder messages;
            Editor e(editor);
            e.dialog->show();
            e.edit();
            // The static_cast assumes each of the three dialogs is a DocumentEditor.
            QUndoStack* stack = static_cast<DocumentEditor*>(e.dialog.get())->UndoStack();
            // Checking canUndo first proves the edit reached the stack, so the undo loop below
            // really undoes something.
            QVERIFY2(stack->canUndo(), qPrintable(editor));
            while (stack->canUndo())
                stack->undo();

            e.dialog->close();

            QCOMPARE(messages->questions, QStringList());
            QVERIFY(!e.dialog->isVisible());
            QVERIFY(!QFile::exists(e.document));
            // Only pargen's shown value is checked: after undo the port field is back at 502.
            if (editor == u"pargen")
                QCOMPARE(e.dialog->findChild<QLineEdit*>("E_Port")->text(), QStringLiteral("502"));
        }
    }

    // A save refused by the checks shows why and keeps the dialog and the
    // edits; nothing is written.
    void Close_SaveWithAFault_StaysOpen()
    {
        Editor e(QStringLiteral("pargen"));
        e.dialog->show();
        // The edit is made before the recorder exists; the test's own comment says the checks
        // refuse this value.
        e.dialog->findChild<QLineEdit*>("E_Port")->setText("70000");
        ScopedMessageRecorder messages;
        messages->unsavedAnswer = UnsavedChangesAnswer::Save;

        e.dialog->close();

        // One question, and one entry that gives the reason the save was refused.
        QCOMPARE(messages->questions.size(), 1);
        QCOMPARE(messages->entries.size(), 1);
        QVERIFY(e.dialog->isVisible());
        QVERIFY(!QFile::exists(e.document));
        QCOMPARE(e.dialog->findChild<QLineEdit*>("E_Port")->text(), QStringLiteral("70000"));
    }

    // Ctrl with the main Return key and Ctrl with the keypad Enter key should both press OK.
    void OkKeys_PressOk_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QKeySequence>("key");
        for (const QString editor : {"pargen", "sdo", "pdo"}) {
            QTest::newRow(qPrintable(editor + " Ctrl+Return")) << editor << QKeySequence(Qt::CTRL | Qt::Key_Return);
            QTest::newRow(qPrintable(editor + " Ctrl+Enter")) << editor << QKeySequence(Qt::CTRL | Qt::Key_Enter);
        }
    }

    void OkKeys_PressOk()
    {
        QFETCH(QString, editor);
        QFETCH(QKeySequence, key);
        ScopedMessageRecorder messages;
        Editor e(editor);
        e.dialog->show();
        // The key sequence is sent only once the dialog is the active window, so that its
        // shortcuts can fire.
        QApplication::setActiveWindow(e.dialog.get());
        QVERIFY(QTest::qWaitForWindowActive(e.dialog.get()));
        e.edit();

        QTest::keySequence(e.dialog.get(), key);

        QVERIFY(!e.dialog->isVisible());
        // Accepted tells OK apart from a plain close, which would also hide the dialog.
        QCOMPARE(e.dialog->result(), int(QDialog::Accepted));
        QVERIFY(QFile::exists(e.document));
        QCOMPARE(messages->Texts(), QStringList());
        QCOMPARE(messages->questions, QStringList());
    }

    // Ctrl+S writes and keeps the dialog open, with nothing left unsaved;
    // its own write is not taken for another program's.
    void SaveKey_SavesAndStaysOpen()
    {
        for (const QString editor : {"pargen", "sdo", "pdo"}) {
            ScopedMessageRecorder messages;
            Editor e(editor);
            e.dialog->show();
            QApplication::setActiveWindow(e.dialog.get());
            QVERIFY(QTest::qWaitForWindowActive(e.dialog.get()));
            e.edit();

            QTest::keyClick(e.dialog.get(), Qt::Key_S, Qt::ControlModifier);

            QVERIFY(e.dialog->isVisible());
            QVERIFY(QFile::exists(e.document));
            // The 300 ms wait gives any file watch time to report. The OutsideChange line must
            // stay hidden, because the write was the dialog's own.
            QTest::qWait(300);
            QVERIFY(!e.dialog->findChild<QWidget*>("OutsideChange")->isVisible());
            // After the save nothing is unsaved, so this close must ask nothing.
            e.dialog->close();
            QVERIFY(!e.dialog->isVisible());
            QCOMPARE(messages->questions, QStringList());
            QCOMPARE(messages->Texts(), QStringList());
        }
    }

    // A failed check keeps the dialog and the edits; nothing is written.
    void SaveKey_FailedCheck_KeepsTheEdits()
    {
        ScopedMessageRecorder messages;
        Editor e(QStringLiteral("pargen"));
        e.dialog->show();
        QApplication::setActiveWindow(e.dialog.get());
        QVERIFY(QTest::qWaitForWindowActive(e.dialog.get()));
        e.dialog->findChild<QLineEdit*>("E_Port")->setText("70000");

        QTest::keyClick(e.dialog.get(), Qt::Key_S, Qt::ControlModifier);

        // The refusal is a single Error entry and no question, since Ctrl+S does not close the
        // dialog.
        QCOMPARE(messages->entries.size(), 1);
        QCOMPARE(messages->entries.first().kind, MessageKind::Error);
        QVERIFY(e.dialog->isVisible());
        QVERIFY(!QFile::exists(e.document));
        QCOMPARE(e.dialog->findChild<QLineEdit*>("E_Port")->text(), QStringLiteral("70000"));
    }
};

QTEST_MAIN(EditorClosingTest)
#include "test_editor_closing.moc"
