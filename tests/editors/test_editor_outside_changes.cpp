// The three editors alike: a change another program makes to the document
// while the editor is up is said at once; an editor without edits reads it
// again; OK and Ctrl+S ask before they write over it.

#include "editors/generalparameterdialog.h"
#include "editors/pdosettingdialog.h"
#include "editors/pdotablemodel.h"
#include "editors/sdosettingdialog.h"
#include "editors/sdotablemodel.h"

#include "common/messagerecorder.h"
#include "common/testfiles.h"
#include "documents/sdochecks.h"
#include "workspace/workspace.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace trellim;
using namespace trellim::fixtures;

namespace {

// One editor over a project whose document holds Before: how to edit it,
// what another program writes (After), and what the dialog shows of the
// three (Probe gives "before", "after" or "edited").
struct Editor {
    ScopedMessageRecorder messages;
    QTemporaryDir folder;
    Workspace workspace;
    std::unique_ptr<QDialog> dialog;
    std::function<void()> edit;
    std::function<QString()> probe;
    QString document;
    QByteArray after;

    explicit Editor(const QString& which)
    {
        workspace.ProjectFolder = folder.path();
        UpdateDocumentPaths(workspace);
        QByteArray before;
        if (which == u"pargen") {
            auto* pargen = new GeneralParameterDialog(&workspace);
            dialog.reset(pargen);
            document = workspace.GeneralParametersPath;
            before = kDefaultPargenBytes;
            after = QByteArray(kDefaultPargenBytes).replace("<Port>502<", "<Port>600<");
            pargen->Values(); // makes the fields
            auto* port = pargen->findChild<QLineEdit*>("E_Port");
            edit = [port] { port->setText("503"); };
            probe = [port] { return Probe(port->text(), "502", "600", "503"); };
        } else if (which == u"sdo") {
            auto* sdo = new SdoSettingDialog(&workspace);
            dialog.reset(sdo);
            document = workspace.VariablesPath;
            before = VarXml(StandardRows(5));
            after = VarXml(StandardRows(10));
            edit = [sdo] { sdo->Model()->setData(sdo->Model()->index(0, SdoMnemonicColumn), "typed"); };
            probe = [sdo] {
                if (sdo->Model()->Text(0, SdoMnemonicColumn) == u"typed")
                    return QStringLiteral("edited");
                return Probe(sdo->Model()->Text(9, 0), "", "$2009", "-");
            };
        } else {
            auto* pdo = new PdoSettingDialog(&workspace);
            dialog.reset(pdo);
            document = workspace.PdoPath;
            before = PdoXml();
            after = PdoXml({{"RP2_W2_Add_Mnemonic", "Outside"}});
            PdoTableModel* model = pdo->Model(PdoDirection::Receive, 2);
            edit = [model] { model->setData(model->index(1, 4), "Motor"); };
            probe = [model] { return Probe(model->Text(1, 4), "", "Outside", "Motor"); };
        }
        WriteFile(document, before);
    }

    static QString Probe(const QString& shown, const char* before, const char* after, const char* edited)
    {
        return shown == QLatin1String(before)   ? QStringLiteral("before")
               : shown == QLatin1String(after)  ? QStringLiteral("after")
               : shown == QLatin1String(edited) ? QStringLiteral("edited")
                                                : shown;
    }

    void Show()
    {
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        if (!QTest::qWaitForWindowActive(dialog.get()))
            qFatal("the editor did not become active");
    }

    // Another program replaces the document: whole, through a new file, or in place.
    void WriteAfter(bool replaceWhole)
    {
        if (!replaceWhole) {
            WriteFile(document, after);
            return;
        }
        QSaveFile file(document);
        if (!file.open(QIODevice::WriteOnly) || file.write(after) != after.size() || !file.commit())
            qFatal("cannot replace %s", qPrintable(document));
    }

    QLabel* Line() const { return dialog->findChild<QLabel*>("OutsideChange"); }
    QString Name() const { return QFileInfo(document).fileName(); }
};

const QStringList kEditors = {"pargen", "sdo", "pdo"};

} // namespace

class EditorOutsideChangesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Unchanged_ReadsTheDocumentAgain_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("replaceWhole");
        for (const QString& editor : kEditors) {
            QTest::newRow(qPrintable(editor + " in place")) << editor << false;
            QTest::newRow(qPrintable(editor + " replaced whole")) << editor << true;
        }
    }

    void Unchanged_ReadsTheDocumentAgain()
    {
        QFETCH(QString, editor);
        QFETCH(bool, replaceWhole);
        Editor e(editor);
        e.Show();
        QCOMPARE(e.probe(), QStringLiteral("before"));
        QVERIFY(!e.Line()->isVisible());

        e.WriteAfter(replaceWhole);

        QTRY_COMPARE(e.probe(), QStringLiteral("after"));
        QVERIFY(e.Line()->isVisible());
        QCOMPARE(e.Line()->text(), e.Name() + " was changed by another program; the dialog shows it as it is now.");
        // Nothing to save: closing asks nothing and leaves the new document.
        e.dialog->close();
        QCOMPARE(e.messages->questions, QStringList());
        QCOMPARE(ReadFile(e.document), e.after);
        QCOMPARE(e.messages->Texts(), QStringList());
    }

    void Edited_SaveAsksFirst_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("overwritten");
        for (const QString& editor : kEditors) {
            QTest::newRow(qPrintable(editor + " reload")) << editor << "Reload (lose your edits)"
                                                          << "after" << false;
            QTest::newRow(qPrintable(editor + " overwrite")) << editor << "Overwrite"
                                                             << "edited" << true;
            QTest::newRow(qPrintable(editor + " cancel")) << editor << "Cancel"
                                                          << "edited" << false;
        }
    }

    // OK after an outside change: only Overwrite writes (and closes).
    void Edited_SaveAsksFirst()
    {
        QFETCH(QString, editor);
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        QFETCH(bool, overwritten);
        Editor e(editor);
        e.Show();
        e.edit();

        e.WriteAfter(true);
        QTRY_VERIFY(e.Line()->isVisible());
        QVERIFY2(e.Line()->text().startsWith(e.Name() + " was changed by another program since you opened it"),
                 qPrintable(e.Line()->text()));
        QCOMPARE(e.probe(), QStringLiteral("edited"));
        e.messages->chosenAnswers = {answer};
        QTest::keyClick(e.dialog.get(), Qt::Key_Return, Qt::ControlModifier);

        QCOMPARE(e.messages->questions, QStringList{e.Name() + " was changed by another program since you opened it."});
        QCOMPARE(e.dialog->isVisible(), !overwritten);
        QCOMPARE(e.probe(), shown);
        QCOMPARE(ReadFile(e.document) != e.after, overwritten);
        QCOMPARE(e.messages->Texts(), QStringList());
    }

    // The General Parameter dialog has a fixed size: it grows by the line
    // rather than crush its fields, and takes its size back at the next showing.
    void FixedSizeDialog_GrowsByTheLine()
    {
        Editor e(QStringLiteral("pargen"));
        e.Show();
        const QSize before = e.dialog->size();
        e.edit();

        e.WriteAfter(false);

        QTRY_VERIFY(e.Line()->isVisible());
        QCOMPARE(e.dialog->width(), before.width());
        // Where the screen has room (the offscreen one is 600 pixels high), no group is crushed.
        const int room = e.dialog->screen()->availableGeometry().height() - 40;
        if (room >= before.height() + e.Line()->height()) {
            QVERIFY(e.dialog->height() > before.height());
            for (const QGroupBox* group : e.dialog->findChildren<QGroupBox*>())
                QVERIFY2(group->height() >= group->minimumSizeHint().height(), qPrintable(group->objectName()));
        }
        e.dialog->hide();
        e.dialog->show();
        QVERIFY(!e.Line()->isVisible());
        QCOMPARE(e.dialog->size(), before);
    }

    // Ctrl+S right after the change, before the watch has told: the file is
    // compared at the save.
    void SaveKey_ComparesTheFileAtOnce()
    {
        for (const QString& editor : kEditors) {
            Editor e(editor);
            e.Show();
            e.edit();
            e.WriteAfter(false);

            QTest::keyClick(e.dialog.get(), Qt::Key_S, Qt::ControlModifier);

            QCOMPARE(e.messages->questions.size(), 1);
            QCOMPARE(ReadFile(e.document), e.after);
            QVERIFY(e.dialog->isVisible());
        }
    }
};

QTEST_MAIN(EditorOutsideChangesTest)
#include "test_editor_outside_changes.moc"
