// The status lines of a project's documents: what the dialogs will show, how
// much each document holds, and whether bank.bin is older than its sources.

#include "check/documentstatus.h"
#include "common/folderlock.h"
#include "common/testfiles.h"
#include "image/imagecomposer.h"
#include "workspace/projectpaths.h"
#include "workspace/updatelog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace trellim;
using namespace trellim::fixtures;

namespace {

// setFileTime needs an open file; ReadWrite opens it without truncating it, so the content stays
// as written.
void SetModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(when, QFileDevice::FileModificationTime))
        qFatal("cannot set the time of %s", qPrintable(path));
}

// Composes the image from the project's three documents, giving the bytes a matching bank.bin must
// hold; a project that does not compose aborts the run.
QByteArray Composed(const QString& folder)
{
    const ProjectPaths paths(folder);
    ImageComposer composer;
    if (!composer.ComposeImage(paths.Variables, paths.Pdo, paths.GeneralParameters).Complete())
        qFatal("the fixture project does not compose");
    return composer.Image();
}

} // namespace

// Custom types must be declared as metatypes before QTest::addColumn can hold them.
Q_DECLARE_METATYPE(trellim::fixtures::ProjectDocuments)
Q_DECLARE_METATYPE(trellim::StatusTone)

class DocumentStatusTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row names a project, the status line to look at (0 pargen.xml, 1 var.xml, 2 pdo.xml, 3
    // bank.bin), the expected text and the tone.
    void Documents_OneLineEach_data()
    {
        QTest::addColumn<ProjectDocuments>("project");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<StatusTone>("tone");

        const auto F = StatusTone::Fine;
        const auto X = StatusTone::Fault;
        // A default project holds three standard documents and a bin folder; p = {} resets it
        // between rows, so earlier changes do not carry over.
        ProjectDocuments p;
        QTest::newRow("pargen.xml read") << p << 0 << "read" << F;
        p = {};
        // nullopt leaves the document unwritten.
        p.pargen = std::nullopt;
        QTest::newRow("pargen.xml missing")
            << p << 0 << "missing: General Parameter shows the defaults; press OK there once" << X;
        p = {};
        // The first 50 bytes only, so the XML is cut short.
        p.pargen = PargenXml().left(50);
        QTest::newRow("pargen.xml unreadable") << p << 0 << "cannot be read: General Parameter shows the defaults" << X;
        p = {};
        p.pargen = PargenXml({{"General_Parameter", std::nullopt}});
        QTest::newRow("pargen.xml without its element")
            << p << 0 << "no General_Parameter element: General Parameter shows the defaults" << X;
        p = {};
        QTest::newRow("var.xml rows") << p << 1 << "3 rows" << F;
        p.var = VarXml(StandardRows(1));
        QTest::newRow("var.xml one row") << p << 1 << "1 row" << F;
        p.var = VarXml(StandardRows(1402));
        // Two rows past the limit of 1400 make a fault.
        QTest::newRow("var.xml past the grid") << p << 1 << "1402 rows, 2 more than the 1400 the gateway takes" << X;
        p.var = std::nullopt;
        QTest::newRow("var.xml missing") << p << 1 << "missing: open SDO Setting and press OK once" << X;
        QList<Row> rows = StandardRows(5);
        // rows[3] is row 4: without Quantity, reading stops there and the 3 rows before it are
        // used.
        rows[3] = WithAttribute(rows[3], "Quantity", std::nullopt);
        p.var = VarXml(rows);
        QTest::newRow("var.xml stops") << p << 1 << "reading stops at row 4: 3 rows used" << X;
        p.var = QByteArray("<C_TO");
        QTest::newRow("var.xml unreadable") << p << 1 << "cannot be read: SDO Setting shows an empty table" << X;
        p = {};
        QTest::newRow("pdo.xml nothing mapped") << p << 2 << "0 of 32 words mapped" << F;
        p.pdo = PdoXml({{"TP1_W1_Add_Data", "5"},
                        {"RP4_W4_Add_Dev_IP_B1", "10"},
                        {"RP4_W4_Add_Dev_IP_B2", "0"},
                        {"RP4_W4_Add_Dev_IP_B3", "0"},
                        {"RP4_W4_Add_Dev_IP_B4", "1"}});
        // TP1 word 1 and RP4 word 4 count as two words; the four IP bytes of RP4 word 4 count as
        // one.
        QTest::newRow("pdo.xml two words") << p << 2 << "2 of 32 words mapped" << F;
        // Words past their PDO's length are not sent: dimension 0 carries word 1 only,
        // no length chosen ("-1") none.
        p.pdo = PdoXml({{"TP1_W1_Add_Data", "5"},
                        {"TP1_W2_Add_Data", "6"},
                        {"TP1_W4_Add_Data", "7"},
                        {"TP1_Dimension", "0"},
                        {"RP2_W1_Add_Data", "8"},
                        {"RP2_Dimension", "-1"}});
        // Traced: TP1 with dimension 0 sends W1 only, so W2 and W4 are past it; RP2 with dimension
        // -1 sends none, so its W1 is past it too: 1 mapped, 3 past.
        QTest::newRow("pdo.xml words past the length")
            << p << 2 << "1 of 32 words mapped; 3 more words filled in past their PDO's length, not sent"
            << StatusTone::Attention;
        p.pdo = PdoXml({{"TP3_W1_Add_Data", "5"}, {"TP3_W3_Add_Data", "6"}, {"TP3_Dimension", "1"}});
        // W1 is within TP3's dimension 1 and W3 past it, with the line in the singular.
        QTest::newRow("pdo.xml one word past the length")
            << p << 2 << "1 of 32 words mapped; 1 more word filled in past its PDO's length, not sent"
            << StatusTone::Attention;
        p.pdo = std::nullopt;
        QTest::newRow("pdo.xml missing") << p << 2 << "missing: open PDO Setting and press OK once" << X;
        // Without RP2's word 3, loading stops at that cell.
        p.pdo = PdoXml({{"RP2_W3_Add_Data", std::nullopt}});
        QTest::newRow("pdo.xml stops")
            << p << 2 << "loading stops at Receive PDO 2 word 3: PDO Setting shows the cells read before" << X;
        p.pdo = PdoXml({{"PDO_Setting", std::nullopt}});
        QTest::newRow("pdo.xml without its element") << p << 2 << "cannot be read: PDO Setting shows empty PDOs" << X;
        p = {};
        // A missing bank.bin beside a bin folder is Fine, not a fault.
        QTest::newRow("bank.bin not written") << p << 3 << "not written yet: \"Update Device\" writes it" << F;
        // Without the bin folder the bank line becomes a fault, the one case where the Update
        // Device stop flag is set.
        p.bin = false;
        QTest::newRow("no bin folder") << p << 3 << "no bin folder: \"Update Device\" cannot write the image" << X;
    }

    void Documents_OneLineEach()
    {
        QFETCH(ProjectDocuments, project);
        QFETCH(int, line);
        QFETCH(QString, text);
        QFETCH(StatusTone, tone);
        QTemporaryDir dir;
        // WriteProject writes the project's documents into the temporary directory and returns the
        // project folder.
        const QString folder = WriteProject(dir, project);

        const QList<DocumentStatus> statuses = ProjectDocumentStatus(folder);

        QCOMPARE(statuses.size(), 4);
        // The four lines always come in this order.
        QCOMPARE(statuses[line].Document, (QStringList{"pargen.xml", "var.xml", "pdo.xml", "bin/bank.bin"}.at(line)));
        QCOMPARE(statuses[line].Text, text);
        QCOMPARE(statuses[line].Tone, tone);
        // Only the bank line of a project without a bin folder stops Update Device.
        QCOMPARE(statuses[line].StopsUpdateDevice, line == 3 && !project.bin);
    }

    void Bank_AgainstWhatTheDocumentsCompose()
    {
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, ProjectDocuments{});
        const QString bank = folder + QStringLiteral("/bin/bank.bin");
        const QByteArray composed = Composed(folder);
        // The same time is set on bank.bin after each write, so the time shown in the text is
        // known.
        const QDateTime written(QDate(2026, 3, 1), QTime(9, 30));
        const auto statusWith = [&](const QByteArray& bytes) {
            WriteFile(bank, bytes);
            SetModified(bank, written);
            return ProjectDocumentStatus(folder).at(3);
        };

        // A source saved since without a change leaves the image what it composes.
        SetModified(folder + QStringLiteral("/var.xml"), written.addSecs(5));
        const DocumentStatus same = statusWith(composed);
        QByteArray sdoChanged = composed;
        // 16 + 2 * 10 + 4 is byte 40, the byte the expected status names, inside SDO row 3.
        sdoChanged[16 + 2 * 10 + 4] = 'x';
        const DocumentStatus differs = statusWith(sdoChanged);
        // A bank cut to 100 bytes is reported by its size against the composed size.
        const DocumentStatus shorter = statusWith(composed.left(100));

        QCOMPARE(same.Text, QStringLiteral("up to date (written 2026-03-01 09:30)"));
        QCOMPARE(same.Tone, StatusTone::Fine);
        QCOMPARE(differs.Text, QStringLiteral("differs from what the documents compose now: from byte 40, in the SDO "
                                              "table (row 3)"));
        QCOMPARE(differs.Tone, StatusTone::Attention);
        QCOMPARE(shorter.Text, QStringLiteral("differs from what the documents compose now: bank.bin holds 100 bytes, "
                                              "the documents compose %1")
                                   .arg(composed.size()));
    }

    // After an update that wrote the project, the line says when and where,
    // and how many rows, words and parameters the documents changed since.
    void Bank_SentLast_WhenWhereAndChangesSince()
    {
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, ProjectDocuments{});
        const QByteArray composed = Composed(folder);
        const QString bank = folder + QStringLiteral("/bin/bank.bin");
        WriteFile(bank, composed);
        const QDateTime written(QDate(2026, 12, 10), QTime(14, 5));
        SetModified(bank, written);
        UpdateLogEntry sent;
        sent.Time = QDateTime(QDate(2026, 12, 10), QTime(14, 2, 30));
        // Gives the time a fixed UTC offset equal to its local one, keeping the same instant.
        sent.Time = sent.Time.toOffsetFromUtc(sent.Time.offsetFromUtc());
        sent.Port = QStringLiteral("/dev/ttyUSB0");
        sent.Options = QStringLiteral("FW FR PW PR");
        // The hash and size tie the log entry to the image that was sent.
        sent.Sha256 = Sha256Hex(composed);
        sent.Size = composed.size();
        sent.Outcome = kUpdateDone;
        // Read before anything is logged: only the on-disk state.
        const QString never = ProjectDocumentStatus(folder).at(3).Text;
        AppendUpdateLog(folder, sent);
        // Keeps a copy of the sent image, found later by its hash; the changes since are counted
        // against it.
        KeepSentImage(folder, composed);
        // Runs that left the project on the device as it was do not count, however they ended.
        UpdateLogEntry firmwareOnly = sent;
        // A different hash and options: neither the failed nor the finished entry may replace the
        // entry for the image sent.
        firmwareOnly.Sha256 = Sha256Hex("other");
        firmwareOnly.Options = QStringLiteral("FW FR NO NO");
        firmwareOnly.Outcome = kUpdateFailed;
        AppendUpdateLog(folder, firmwareOnly);
        firmwareOnly.Outcome = kUpdateDone;
        AppendUpdateLog(folder, firmwareOnly);

        const DocumentStatus same = ProjectDocumentStatus(folder).at(3);
        QList<Row> rows = StandardRows(3);
        // Changing row 2's address makes one change since the sent image.
        rows[1] = WithAttribute(rows[1], QStringLiteral("Address_Word"), QStringLiteral("77"));
        WriteFile(folder + QStringLiteral("/var.xml"), VarXml(rows));
        const DocumentStatus oneChange = ProjectDocumentStatus(folder).at(3);
        // Changing row 3 as well makes two.
        rows[2] = WithAttribute(rows[2], QStringLiteral("Address_Word"), QStringLiteral("78"));
        WriteFile(folder + QStringLiteral("/var.xml"), VarXml(rows));
        const DocumentStatus twoChanges = ProjectDocumentStatus(folder).at(3);
        QFile::remove(SentImagePath(folder, sent.Sha256));
        // With the kept copy removed, the changes can no longer be counted, only detected; the
        // trailing space alters var.xml again.
        WriteFile(folder + QStringLiteral("/var.xml"), VarXml(rows) + ' ');
        const DocumentStatus copyGone = ProjectDocumentStatus(folder).at(3);
        // A port of x stops the documents from composing at all.
        WriteFile(folder + QStringLiteral("/pargen.xml"), PargenXml({{"Port", "x"}}));
        const DocumentStatus noImage = ProjectDocumentStatus(folder).at(3);
        // The last entry has no hash and size -1, so nothing ties it to an image.
        UpdateLogEntry unread = sent;
        unread.Sha256.clear();
        unread.Size = -1;
        AppendUpdateLog(folder, unread);
        const DocumentStatus unknown = ProjectDocumentStatus(folder).at(3);

        QCOMPARE(never, QStringLiteral("up to date (written 2026-12-10 14:05)"));
        QCOMPARE(same.Text, QStringLiteral("Sent 2026-12-10 14:02 on /dev/ttyUSB0; no changes since. On disk: up to "
                                           "date (written 2026-12-10 14:05)"));
        QCOMPARE(same.Tone, StatusTone::Fine);
        // Only the start is compared, since the rest names the differing byte.
        QVERIFY2(oneChange.Text.startsWith(QStringLiteral("Sent 2026-12-10 14:02 on /dev/ttyUSB0; 1 change since. On "
                                                          "disk: differs from what the documents compose now: ")),
                 qPrintable(oneChange.Text));
        QCOMPARE(oneChange.Tone, StatusTone::Attention);
        QVERIFY2(twoChanges.Text.contains(QStringLiteral("; 2 changes since. On disk: ")), qPrintable(twoChanges.Text));
        QVERIFY2(copyGone.Text.contains(QStringLiteral("; changed since. On disk: ")), qPrintable(copyGone.Text));
        QVERIFY2(noImage.Text.contains(QStringLiteral("; the documents compose no image now. On disk: ")),
                 qPrintable(noImage.Text));
        QCOMPARE(noImage.Tone, StatusTone::Attention);
        QVERIFY2(unknown.Text.contains(QStringLiteral("; no record of the image sent. On disk: ")),
                 qPrintable(unknown.Text));
    }

    // A write of the project that did not end well after the last one that did,
    // or before any did: what the device holds is in doubt.
    void Bank_LaterUpdateFailed_SaysSo()
    {
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, ProjectDocuments{});
        const QByteArray composed = Composed(folder);
        WriteFile(folder + QStringLiteral("/bin/bank.bin"), composed);
        UpdateLogEntry failed;
        failed.Time = QDateTime(QDate(2026, 12, 11), QTime(9, 15));
        failed.Port = QStringLiteral("/dev/ttyUSB1");
        // The update stopped at the cancelled entry, the only one logged so far, so the line
        // reports it as not sent yet.
        failed.Options = QStringLiteral("NO NO PW NO");
        failed.Sha256 = Sha256Hex(composed);
        failed.Size = composed.size();
        failed.Outcome = kUpdateCancelled;
        AppendUpdateLog(folder, failed);
        const DocumentStatus neverSent = ProjectDocumentStatus(folder).at(3);
        UpdateLogEntry done = failed;
        // The finished update is a day earlier but appended after the cancelled one.
        done.Time = failed.Time.addDays(-1);
        done.Port = QStringLiteral("/dev/ttyUSB0");
        done.Outcome = kUpdateDone;
        AppendUpdateLog(folder, done);
        // The failed run lies 60 s after the cancelled one and is the one the line names after the
        // finished update.
        failed.Time = failed.Time.addSecs(60);
        failed.Outcome = kUpdateFailed;
        AppendUpdateLog(folder, failed);

        const DocumentStatus afterDone = ProjectDocumentStatus(folder).at(3);

        QVERIFY2(neverSent.Text.startsWith(
                     QStringLiteral("Not sent yet: the update of 2026-12-11 09:15 on /dev/ttyUSB1 was cancelled. On "
                                    "disk: up to date")),
                 qPrintable(neverSent.Text));
        QCOMPARE(neverSent.Tone, StatusTone::Attention);
        // The cancelled run is not named, only the later failed one.
        QVERIFY2(afterDone.Text.startsWith(
                     QStringLiteral("Sent 2026-12-10 09:15 on /dev/ttyUSB0; no changes since; the update of "
                                    "2026-12-11 09:16 on /dev/ttyUSB1 failed. On disk: ")),
                 qPrintable(afterDone.Text));
        QCOMPARE(afterDone.Tone, StatusTone::Attention);
    }

    // Without an image to compare with, the times of the sources tell.
    void Bank_DocumentsDoNotCompose_AgainstItsSourcesTimes()
    {
        ProjectDocuments project;
        // A port of x stops the documents from composing, so bank.bin can only be judged by file
        // times.
        project.pargen = PargenXml({{"Port", "x"}});
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, project);
        const QString bank = folder + QStringLiteral("/bin/bank.bin");
        // Sixteen zero bytes: the content is never compared here.
        WriteFile(bank, QByteArray(16, '\0'));
        const QDateTime written(QDate(2026, 3, 1), QTime(9, 30));
        // All sources are a minute older than bank.bin, so it starts out up to date.
        for (const char* source : {"pargen.xml", "var.xml", "pdo.xml"})
            SetModified(folder + u'/' + QLatin1String(source), written.addSecs(-60));
        SetModified(bank, written);

        const DocumentStatus fresh = ProjectDocumentStatus(folder).at(3);
        // One newer source is named alone.
        SetModified(folder + QStringLiteral("/var.xml"), written.addSecs(5));
        const DocumentStatus staleByOne = ProjectDocumentStatus(folder).at(3);
        // With all three newer, they are listed in document order, the last joined with "and".
        SetModified(folder + QStringLiteral("/pargen.xml"), written.addSecs(5));
        SetModified(folder + QStringLiteral("/pdo.xml"), written.addSecs(5));
        const DocumentStatus staleByAll = ProjectDocumentStatus(folder).at(3);

        QCOMPARE(fresh.Text, QStringLiteral("up to date (written 2026-03-01 09:30)"));
        QCOMPARE(fresh.Tone, StatusTone::Fine);
        QCOMPARE(staleByOne.Text,
                 QStringLiteral("older than var.xml (written 2026-03-01 09:30): \"Update Device\" writes it anew"));
        QCOMPARE(staleByOne.Tone, StatusTone::Attention);
        QCOMPARE(staleByAll.Text, QStringLiteral("older than pargen.xml, var.xml and pdo.xml (written 2026-03-01 "
                                                 "09:30): \"Update Device\" writes it anew"));
    }

    void FolderCannotBeRead_EveryLineSaysSo()
    {
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, ProjectDocuments{});
        const FolderLock lock(folder);
        // Skipped when the lock does not take effect, as for a process that reads folders whatever
        // their rights.
        if (!lock.Locked())
            QSKIP("This process reads folders whatever their rights (root): nothing to see");

        const QList<DocumentStatus> statuses = ProjectDocumentStatus(folder);

        QCOMPARE(statuses.size(), 4);
        // Every line gives the same text and the Fault tone.
        for (const DocumentStatus& status : statuses) {
            QCOMPARE(status.Text, QStringLiteral("cannot read the project folder: permission denied"));
            QCOMPARE(status.Tone, StatusTone::Fault);
        }
        // The bank line also stops Update Device.
        QVERIFY(statuses.last().StopsUpdateDevice);
    }
};

// QTEST_GUILESS_MAIN runs without widgets, since these tests only read files.
QTEST_GUILESS_MAIN(DocumentStatusTest)
#include "test_documentstatus.moc"
