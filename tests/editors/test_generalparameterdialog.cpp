/*
 * Tests GeneralParameterDialog over a temporary project folder. A Fixture points a Workspace at
 * the folder, derives its document paths and builds the dialog; its helpers find child widgets by
 * object name and drive them with real mouse and key events. Each test shows the dialog, which
 * loads pargen.xml over the defaults, then edits fields and presses OK (bitbtn1) or Cancel
 * (bitbtn2). It then checks the widgets, the file's bytes and the messages caught by
 * ScopedMessageRecorder. Covered are defaults, partial and malformed documents, the Sync rule for
 * the transmission type, undo steps, the ordered field checks, spin-box clamping and save
 * failures.
 */
#include "editors/generalparameterdialog.h"

#include "common/defaultpargen.h"
#include "common/messagerecorder.h"
#include "common/testfiles.h"
#include "documents/generalparameters.h"
#include "workspace/workspace.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

using namespace trellim;
using trellim::fixtures::ReadFile;
using trellim::fixtures::WriteFile;

namespace {

// Aborts the whole run with qFatal when the named child is absent, so a renamed widget fails at
// once instead of through a null pointer.
template <typename T>
T* Child(QWidget& dialog, const QString& name)
{
    auto* child = dialog.findChild<T*>(name);
    if (!child)
        qFatal("no %s", qPrintable(name));
    return child;
}

// A project folder with the dialog over it.
struct Fixture {
    QTemporaryDir dir;
    Workspace workspace;
    std::unique_ptr<GeneralParameterDialog> dialog;

    Fixture()
    {
        // UpdateDocumentPaths derives GeneralParametersPath from ProjectFolder, so it must run
        // after the folder is set and before the dialog is built over the workspace.
        workspace.ProjectFolder = QDir::toNativeSeparators(dir.path());
        UpdateDocumentPaths(workspace);
        dialog = std::make_unique<GeneralParameterDialog>(&workspace);
    }

    QString Path() const { return workspace.GeneralParametersPath; }

    // Shows the dialog (FormShow runs) and makes it the active window so that clicks move the focus.
    void Show()
    {
        dialog->show();
        // Clicks move the keyboard focus only in the active window, and several checks depend on a
        // field losing the focus when OK is clicked.
        if (!QTest::qWaitForWindowActive(dialog.get()))
            qFatal("dialog not active");
    }

    QLineEdit* Edit(const QString& name) { return Child<QLineEdit>(*dialog, name); }
    QSpinBox* Spin(const QString& name) { return Child<QSpinBox>(*dialog, name); }
    QCheckBox* Tick(const QString& name) { return Child<QCheckBox>(*dialog, name); }
    void Click(const char* name) { QTest::mouseClick(Child<QAbstractButton>(*dialog, name), Qt::LeftButton); }
    void ClickTick(const QString& name)
    {
        // A default click lands at the widget's centre. A point 6 pixels from the left edge at mid
        // height stays on the check box's indicator however wide the box is laid out.
        QTest::mouseClick(Tick(name), Qt::LeftButton, {}, QPoint(6, Tick(name)->height() / 2));
    }

    // Types text into a field as a user would: the old text selected and replaced.
    void Type(const QString& name, const QString& text)
    {
        QLineEdit* edit = dialog->findChild<QLineEdit*>(name);
        // A spin box keeps its text in an inner QLineEdit, so a name that is not a line edit is
        // taken as a spin box and its editor receives the keys.
        if (!edit)
            edit = Spin(name)->findChild<QLineEdit*>();
        edit->setFocus();
        edit->selectAll();
        // keyClicks with an empty string sends no keys, so clearing needs an explicit Delete on
        // the selected text.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
    }
};

} // namespace

class GeneralParameterDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Show_NoFile_Defaults_CancelWritesNothing_OkWritesDefaultDocument()
    {
        Fixture f;
        ScopedMessageRecorder messages;

        f.Show();

        QCOMPARE(f.dialog->windowTitle(), QStringLiteral("General Parameter"));
        QCOMPARE(f.dialog->size(), QSize(247, 598));
        // With no file present, the shown values equal GeneralParameterDefaults. The transmission
        // type starts at 255, and the baud box holds eight fixed, non-editable rates from "20" to
        // "1000".
        QCOMPARE(f.dialog->Values(), GeneralParameterDefaults());
        QCOMPARE(f.Spin("SE_TT")->value(), 255);
        QCOMPARE(f.Spin("SE_Dev_ID")->minimum(), 1);
        QCOMPARE(f.Spin("SE_Dev_ID")->maximum(), 127);
        auto* baud = Child<QComboBox>(*f.dialog, "CB_CAN_Baud");
        QCOMPARE(baud->count(), 8);
        QCOMPARE(baud->currentText(), QStringLiteral("20"));
        QCOMPARE(baud->itemText(7), QStringLiteral("1000"));
        QVERIFY(!baud->isEditable());

        f.Type("E_Port", "600");
        // Cancel discards the typed port: no file appears, and the next showing reloads 502.
        f.Click("bitbtn2");

        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
        QVERIFY(!QFile::exists(f.Path()));

        f.Show();
        QCOMPARE(f.Edit("E_Port")->text(), QStringLiteral("502"));
        f.Click("bitbtn1");

        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
        // OK writes the default document byte for byte, as held in kDefaultPargenBytes.
        QCOMPARE(ReadFile(f.Path()), kDefaultPargenBytes);
        QCOMPARE(messages->Texts(), QStringList());
    }

    void Show_ReadsDocumentOverDefaults_EachShowingAgain()
    {
        Fixture f;
        // A partial document: absent elements keep their defaults (Port stays 502), an empty
        // Time_Out shows as empty text, "$0A" is kept as written, and CAN_Baud 9 matches no item,
        // so the combo box has no selection (index -1).
        WriteFile(f.Path(), "<General_Parameter><TCP_IP_1>$0A</TCP_IP_1><CAN_TPDO_TransType>5</CAN_TPDO_TransType>"
                            "<CAN_TPDO_Sync>1</CAN_TPDO_Sync><CAN_Baud>9</CAN_Baud><Time_Out></Time_Out>"
                            "</General_Parameter>");
        ScopedMessageRecorder messages;

        f.Show();

        // Loading ticks Sync without the Sync rule overwriting the stored type.
        QVERIFY(f.Tick("CB_Sync")->isChecked());
        QCOMPARE(f.Spin("SE_TT")->value(), 5);
        QCOMPARE(Child<QComboBox>(*f.dialog, "CB_CAN_Baud")->currentIndex(), -1);
        QCOMPARE(f.Edit("E_IP1")->text(), QStringLiteral("$0A"));
        QCOMPARE(f.Edit("E_Time")->text(), QString());
        QCOMPARE(f.Edit("E_Port")->text(), QStringLiteral("502"));
        // A successful load arms the Sync rule, unlike a load that fails to parse (see the
        // not-well-formed test).
        QVERIFY(f.dialog->SyncRuleArmed());

        // These changes are cancelled, so the next showing rereads the file and gives back $0A,
        // Sync ticked and type 5.
        f.Type("E_IP1", "7");
        f.ClickTick("CB_Sync");
        f.Click("bitbtn2");
        f.Show();

        QCOMPARE(f.Edit("E_IP1")->text(), QStringLiteral("$0A"));
        QVERIFY(f.Tick("CB_Sync")->isChecked());
        QCOMPARE(f.Spin("SE_TT")->value(), 5);
        QCOMPARE(messages->Texts(), QStringList());
    }

    void FallbackLine_NamesReplacedValues_GoneOnceSaved()
    {
        Fixture f;
        // A CAN_Dev_ID holding a child element and a missing Port are both replaced by defaults.
        // The FallbackLine label names each replacement after the "pargen.xml: " prefix.
        WriteFile(f.Path(),
                  "<General_Parameter><CAN_Dev_ID><b>7</b></CAN_Dev_ID><CAN_Baud>2</CAN_Baud></General_Parameter>");
        ScopedMessageRecorder messages;

        f.Show();

        auto* line = Child<QLabel>(*f.dialog, "FallbackLine");
        QVERIFY(line->isVisible());
        QVERIFY2(line->text().startsWith(QStringLiteral("pargen.xml: ")), qPrintable(line->text()));
        QVERIFY2(line->text().contains(QStringLiteral("CAN_Dev_ID holds elements")), qPrintable(line->text()));
        QVERIFY2(line->text().contains(QStringLiteral("no Port element")), qPrintable(line->text()));

        // Ctrl+S saves the replaced values, so the file no longer needs any fallback and the line
        // stays hidden on the next showing too.
        QTest::keyClick(f.dialog.get(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!line->isVisible());
        f.Click("bitbtn2");
        f.Show();
        QVERIFY(!line->isVisible());
        QCOMPARE(messages->Texts(), QStringList());
    }

    void SyncRule_Armed_TickingPuts1_ClearingPuts255_TypedValueStays()
    {
        Fixture f;
        f.Show();

        // With the rule armed, ticking Sync sets the type to 1. A value typed afterwards is saved
        // as typed.
        f.ClickTick("CB_Sync");
        QCOMPARE(f.Spin("SE_TT")->value(), 1);

        f.Type("SE_TT", "7");
        f.Click("bitbtn1");
        QVERIFY(ReadFile(f.Path()).contains("<CAN_TPDO_TransType>7</CAN_TPDO_TransType>"));

        // After 7 is reloaded, clearing Sync still replaces it with 255, and ticking again gives
        // 1.
        f.Show();
        QCOMPARE(f.Spin("SE_TT")->value(), 7);
        f.ClickTick("CB_Sync");
        QCOMPARE(f.Spin("SE_TT")->value(), 255);
        f.ClickTick("CB_Sync");
        QCOMPARE(f.Spin("SE_TT")->value(), 1);
    }

    // Each change of a field is a step of the dialog's undo stack, which a
    // showing and a save leave clean: typing keeps its place in the field,
    // the Sync rule's change is a step of its own, and undoing every step
    // leaves nothing to save.
    void Edits_AreUndoSteps_ShowingAndSavingLeaveNoneUnsaved()
    {
        Fixture f;
        f.Show();
        QUndoStack* stack = f.dialog->UndoStack();
        QVERIFY(stack->isClean());
        QCOMPARE(stack->count(), 0);

        QLineEdit* port = f.Edit("E_Port");
        port->setFocus();
        port->setCursorPosition(1);
        // Typing "91" at cursor position 1 of "502" gives "59102", with each keystroke its own
        // undo step.
        QTest::keyClicks(port, "91");
        QCOMPARE(port->text(), QStringLiteral("59102"));
        QCOMPARE(stack->count(), 2);

        // The tick and the Sync rule's change of the type to 1 are separate steps, four in all.
        // Undoing the top one restores 255 while the box stays ticked.
        f.ClickTick("CB_Sync");
        QCOMPARE(f.Spin("SE_TT")->value(), 1);
        QCOMPARE(stack->count(), 4);
        stack->undo();
        QCOMPARE(f.Spin("SE_TT")->value(), 255);
        QVERIFY(f.Tick("CB_Sync")->isChecked());
        stack->undo();
        QVERIFY(!f.Tick("CB_Sync")->isChecked());
        // The last two undos remove the keystrokes, giving back "502" and the clean state.
        stack->undo();
        stack->undo();
        QCOMPARE(port->text(), QStringLiteral("502"));
        QVERIFY(stack->isClean());

        // Redo reapplies the first keystroke, giving "5902". The save marks the stack clean, so
        // closing asks no question.
        stack->redo();
        QTest::keyClick(f.dialog.get(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(stack->isClean());
        QVERIFY(ReadFile(f.Path()).contains("<Port>5902</Port>"));
        ScopedMessageRecorder messages;
        f.dialog->close();
        QCOMPARE(messages->questions, QStringList());
    }

    void NotWellFormed_ShowsParserText_DefaultsWithoutSyncRule_OkReplacesFile()
    {
        Fixture f;
        // Port is never closed, so parsing stops. The expected message comes from reading the same
        // file through ReadGeneralParameters directly.
        const QByteArray bad = "<General_Parameter><Port>1</General_Parameter>";
        WriteFile(f.Path(), bad);
        GeneralParameters ignored;
        const GeneralParametersRead expected = ReadGeneralParameters(f.Path(), ignored);
        QVERIFY(expected.Stop);
        ScopedMessageRecorder messages;

        f.Show();

        // Exactly one Error box carries the parser's text with its line number, and the file
        // itself is left as it was.
        QCOMPARE(messages->Texts(), QStringList{expected.Stop->Message});
        QCOMPARE(messages->entries.first().kind, MessageKind::Error);
        QVERIFY(messages->entries.first().text.contains("Line: 1"));
        QCOMPARE(f.dialog->Values(), GeneralParameterDefaults());
        // After a failed load the Sync rule is not armed, so ticking Sync leaves 255 in place.
        QVERIFY(!f.dialog->SyncRuleArmed());
        QCOMPARE(ReadFile(f.Path()), bad);

        f.ClickTick("CB_Sync");
        QCOMPARE(f.Spin("SE_TT")->value(), 255);
        f.ClickTick("CB_Sync");
        // OK then overwrites the malformed file with the default document and adds no message.
        f.Click("bitbtn1");

        QCOMPARE(messages->entries.size(), 1);
        QCOMPARE(ReadFile(f.Path()), kDefaultPargenBytes);
    }

    // Each row ticks Sync or not, types "field=text" pairs and presses OK. It then expects either
    // a save whose file contains the written part, or exactly one error box with the given message
    // and the focus on the named field.
    void Checks_FirstFailureInErrorBoxWithFocus_data()
    {
        QTest::addColumn<bool>("sync");
        QTest::addColumn<QStringList>("typed");  // "field=text"
        QTest::addColumn<QString>("message");    // empty: saved
        QTest::addColumn<QString>("focused");    // the field that gets the focus
        QTest::addColumn<QByteArray>("written"); // on success, a part of the file

        // The messages are compared verbatim, letter for letter.
        const QString withSync =
            "Trasmission Type Error!! If Sync is checked the possible values are from 0 to 240 and 252.";
        const QString reserved = "Trasmission Type Error!! The values from 241 to 251 are reserved.";
        const QString withoutSync =
            "Trasmission Type Error!! If Sync is not checked the possible values are from 252 to 255.";
        const QString port = "Port Error!! The value have to be between 0 and 65535 seconds.";
        const QString timeOut = "TimeOut Error!! The vaule have to be major of zero.";

        // With Sync, 0 to 240 and 252 pass, and 241 to 251 get their own message; without Sync
        // only 252 to 255 pass.
        QTest::newRow("sync, 252 passes") << true << QStringList{"SE_TT=252"} << QString() << QString()
                                          << QByteArray("<CAN_TPDO_Sync>1</CAN_TPDO_Sync><CAN_TPDO_On_Change>0</"
                                                        "CAN_TPDO_On_Change><CAN_TPDO_TransType>252<");
        QTest::newRow("sync, 253") << true << QStringList{"SE_TT=253"} << withSync << "SE_TT" << QByteArray();
        QTest::newRow("sync, 241") << true << QStringList{"SE_TT=241"} << reserved << "SE_TT" << QByteArray();
        QTest::newRow("no sync, 0") << false << QStringList{"SE_TT=0"} << withoutSync << "SE_TT" << QByteArray();
        QTest::newRow("no sync, 255 passes")
            << false << QStringList{"SE_TT=255"} << QString() << QString() << QByteArray("<CAN_TPDO_TransType>255<");
        QTest::newRow("port 65535") << false << QStringList{"E_Port=65535"} << QString() << QString()
                                    << QByteArray("<Port>65535</Port>");
        QTest::newRow("port 65536") << false << QStringList{"E_Port=65536"} << port << "E_Port" << QByteArray();
        QTest::newRow("time-out 0") << false << QStringList{"E_Time=0"} << timeOut << "E_Time" << QByteArray();
        QTest::newRow("time-out 1") << false << QStringList{"E_Time=1"} << QString() << QString()
                                    << QByteArray("<Time_Out>1</Time_Out>");
        QTest::newRow("time-out 100000") << false << QStringList{"E_Time=100000"} << QString() << QString()
                                         << QByteArray("<Time_Out>100000</Time_Out>");
        QTest::newRow("$FF kept as typed")
            << false << QStringList{"E_IP1=$FF"} << QString() << QString() << QByteArray("<TCP_IP_1>$FF</TCP_IP_1>");
        // Several fields are bad at once. The checks run in a fixed order and report only the
        // first failure, here the emptied delay.
        QTest::newRow("empty delay fails first")
            << true << QStringList{"E_NS_Delay=", "SE_TT=253", "E_IP1=256", "E_Port=-1"}
            << "Delay Error!! The value have to be between 0 and 255 seconds."
            << "E_NS_Delay" << QByteArray();
        QTest::newRow("IP before port") << false << QStringList{"E_IP3=x", "E_Port=70000"}
                                        << "IP 3 Error!! The value have to be between 0 and 255."
                                        << "E_IP3" << QByteArray();
        // The gateway fields are checked like the others, whatever else is set.
        QTest::newRow("gateway checked though not used")
            << false << QStringList{"E_GAT4=256"} << "Gateway 4 Error!! The value have to be between 0 and 255."
            << "E_GAT4" << QByteArray();
        QTest::newRow("subnet mask") << false << QStringList{"E_SM2=1000"}
                                     << "SubNet Mask 2 Error!! The value have to be between 0 and 255."
                                     << "E_SM2" << QByteArray();
        QTest::newRow("modreq 5001") << false << QStringList{"E_Delay_TPDO_MR=5001"}
                                     << "Delay TPDO ModReq Error!! The value have to be between 0 and 5000 ms."
                                     << "E_Delay_TPDO_MR" << QByteArray();
    }

    void Checks_FirstFailureInErrorBoxWithFocus()
    {
        QFETCH(bool, sync);
        QFETCH(QStringList, typed);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        QFETCH(QByteArray, written);
        Fixture f;
        f.Show();
        // Ticking comes before typing, so the Sync rule's 1 is then replaced by the typed value.
        if (sync)
            f.ClickTick("CB_Sync");
        for (const QString& entry : typed)
            f.Type(entry.section('=', 0, 0), entry.section('=', 1));
        ScopedMessageRecorder messages;

        f.Click("bitbtn1");

        if (message.isEmpty()) {
            QCOMPARE(messages->Texts(), QStringList());
            QVERIFY(!f.dialog->isVisible());
            QVERIFY2(ReadFile(f.Path()).contains(written), ReadFile(f.Path()).constData());
            return;
        }
        QCOMPARE(messages->Texts(), QStringList{message});
        QCOMPARE(messages->entries.first().kind, MessageKind::Error);
        QCOMPARE(messages->entries.first().title, QStringLiteral("Error"));
        QVERIFY(f.dialog->isVisible());
        // A failed check writes no file and keeps the dialog open.
        QVERIFY(!QFile::exists(f.Path()));
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        // For a spin box the focus sits on its inner line edit, so the parent's name is accepted
        // as well.
        QCOMPARE(focus->objectName() == focused || focus->parentWidget()->objectName() == focused, true);
        // Only line edits (the E_ names) are compared: a failed check must leave their text
        // exactly as typed.
        for (const QString& entry : typed) {
            const QString name = entry.section('=', 0, 0);
            if (name.startsWith("E_"))
                QCOMPARE(f.Edit(name)->text(), entry.section('=', 1));
        }
    }

    void FailedCheck_CorrectedField_OkSavesAndCloses()
    {
        Fixture f;
        f.Show();
        f.Type("E_Port", "70000");
        ScopedMessageRecorder messages;

        // The first OK fails on 70000 and raises the one message. After the correction the second
        // OK saves and closes without another.
        f.Click("bitbtn1");
        f.Type("E_Port", "8080");
        f.Click("bitbtn1");

        QCOMPARE(messages->entries.size(), 1);
        QVERIFY(!f.dialog->isVisible());
        QVERIFY(ReadFile(f.Path()).contains("<Port>8080</Port>"));
    }

    void SpinBoxes_TypedOutOfRange_TakeNearestBoundWhenOkTakesFocus_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("written");

        // While the box has the focus, typed text stays as typed. When OK takes the focus, the box
        // settles on the nearest bound: 200 gives 127; 0, empty or -5 give 1; 300 or a number too
        // big for an int give 255.
        QTest::newRow("device ID above") << "SE_Dev_ID"
                                         << "200" << QByteArray("<CAN_Dev_ID>127</CAN_Dev_ID>");
        QTest::newRow("device ID 0") << "SE_Dev_ID"
                                     << "0" << QByteArray("<CAN_Dev_ID>1</CAN_Dev_ID>");
        QTest::newRow("device ID empty") << "SE_Dev_ID"
                                         << "" << QByteArray("<CAN_Dev_ID>1</CAN_Dev_ID>");
        QTest::newRow("device ID negative") << "SE_Dev_ID"
                                            << "-5" << QByteArray("<CAN_Dev_ID>1</CAN_Dev_ID>");
        QTest::newRow("transmission type above") << "SE_TT"
                                                 << "300" << QByteArray("<CAN_TPDO_TransType>255<");
        QTest::newRow("transmission type huge") << "SE_TT"
                                                << "99999999999999999999" << QByteArray("<CAN_TPDO_TransType>255<");
    }

    void SpinBoxes_TypedOutOfRange_TakeNearestBoundWhenOkTakesFocus()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QByteArray, written);
        Fixture f;
        f.Show();
        ScopedMessageRecorder messages;

        f.Type(box, typed);
        QCOMPARE(f.Spin(box)->text(), typed); // as typed while the box has the focus
        f.Click("bitbtn1");

        // The value is clamped before the checks run, so no error box appears.
        QCOMPARE(messages->Texts(), QStringList());
        QVERIFY2(ReadFile(f.Path()).contains(written), ReadFile(f.Path()).constData());
    }

    void DefaultsAndOk_WhileHidden_AfterAnEditedShowing_WriteDefaultDocument()
    {
        Fixture f;
        WriteFile(f.Path(), "<General_Parameter><CAN_TPDO_Sync>1</CAN_TPDO_Sync></General_Parameter>");
        f.Show();
        // These edits, including an invalid port, are cancelled. Any messages from that are caught
        // by a recorder scoped to the block.
        f.Type("E_Port", "abc");
        f.Type("SE_TT", "3");
        {
            ScopedMessageRecorder discard;
            f.Click("bitbtn2");
        }
        // Removing the file shows that the save below creates a fresh one.
        QVERIFY(QFile::remove(f.Path()));
        ScopedMessageRecorder messages;

        // Called while the dialog is hidden, as the new-project writer does.
        // SetGeneralParameterDefaults replaces the stale fields and the ticked Sync, so Accept
        // writes exactly the default document and returns true.
        f.dialog->SetGeneralParameterDefaults();
        const bool saved = f.dialog->Accept();

        QVERIFY(saved);
        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(ReadFile(f.Path()), kDefaultPargenBytes);
        QCOMPARE(messages->Texts(), QStringList());
    }

    void SaveFails_ShowsPathAndReason_StaysOpen()
    {
        Fixture f;
        // The "gone" folder does not exist, so creating pargen.xml inside it fails. The error
        // quotes the path and the system's reason, and the dialog stays open.
        f.workspace.ProjectFolder = QDir::toNativeSeparators(f.dir.filePath("gone"));
        UpdateDocumentPaths(f.workspace);
        f.Show();
        ScopedMessageRecorder messages;

        f.Click("bitbtn1");

        QCOMPARE(messages->entries.size(), 1);
        QCOMPARE(messages->entries.first().kind, MessageKind::Error);
        QVERIFY2(messages->entries.first().text.startsWith("Cannot create file \"" + f.Path() + "\". "),
                 qPrintable(messages->entries.first().text));
        QVERIFY(f.dialog->isVisible());
        QVERIFY(!QFile::exists(f.Path()));
    }
};

QTEST_MAIN(GeneralParameterDialogTest)
#include "test_generalparameterdialog.moc"
