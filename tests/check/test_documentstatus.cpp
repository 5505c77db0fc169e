// The status lines of a project's documents: what the dialogs will show, how
// much each document holds, and whether bank.bin is older than its sources.

#include "check/documentstatus.h"
#include "common/testfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace trellim;
using namespace trellim::fixtures;

namespace {

void SetModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(when, QFileDevice::FileModificationTime))
        qFatal("cannot set the time of %s", qPrintable(path));
}

} // namespace

Q_DECLARE_METATYPE(trellim::fixtures::ProjectDocuments)
Q_DECLARE_METATYPE(trellim::StatusTone)

class DocumentStatusTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Documents_OneLineEach_data()
    {
        QTest::addColumn<ProjectDocuments>("project");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<StatusTone>("tone");

        const auto F = StatusTone::Fine;
        const auto X = StatusTone::Fault;
        ProjectDocuments p;
        QTest::newRow("pargen.xml read") << p << 0 << "read" << F;
        p = {};
        p.pargen = std::nullopt;
        QTest::newRow("pargen.xml missing")
            << p << 0 << "missing: General Parameter shows the defaults; press OK there once" << X;
        p = {};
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
        QTest::newRow("var.xml past the grid") << p << 1 << "1402 rows, 2 more than the 1400 the gateway takes" << X;
        p.var = std::nullopt;
        QTest::newRow("var.xml missing") << p << 1 << "missing: open SDO Setting and press OK once" << X;
        QList<Row> rows = StandardRows(5);
        rows[3] = WithAttribute(rows[3], "Quantity", std::nullopt);
        p.var = VarXml(rows);
        QTest::newRow("var.xml stops") << p << 1 << "reading stops at row 4: 3 rows used" << X;
        p.var = QByteArray("<C_TO");
        QTest::newRow("var.xml unreadable") << p << 1 << "cannot be read: SDO Setting shows an empty table" << X;
        p = {};
        QTest::newRow("pdo.xml nothing mapped") << p << 2 << "0 of 32 words mapped" << F;
        p.pdo = PdoXml({{"TP1_W1_Add_Data", "5"}, {"RP4_W4_Add_Dev_IP_B1", "10"}, {"RP4_W4_Add_Dev_IP_B2", "0"},
                        {"RP4_W4_Add_Dev_IP_B3", "0"}, {"RP4_W4_Add_Dev_IP_B4", "1"}});
        QTest::newRow("pdo.xml two words") << p << 2 << "2 of 32 words mapped" << F;
        p.pdo = std::nullopt;
        QTest::newRow("pdo.xml missing") << p << 2 << "missing: open PDO Setting and press OK once" << X;
        p.pdo = PdoXml({{"RP2_W3_Add_Data", std::nullopt}});
        QTest::newRow("pdo.xml stops")
            << p << 2 << "loading stops at receive PDO 2 word 3: PDO Setting shows the cells read before" << X;
        p.pdo = PdoXml({{"PDO_Setting", std::nullopt}});
        QTest::newRow("pdo.xml without its element") << p << 2 << "cannot be read: PDO Setting shows empty PDOs" << X;
        p = {};
        QTest::newRow("bank.bin not written") << p << 3 << "not written yet: \"Update Device\" writes it" << F;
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
        const QString folder = WriteProject(dir, project);

        const QList<DocumentStatus> statuses = ProjectDocumentStatus(folder);

        QCOMPARE(statuses.size(), 4);
        QCOMPARE(statuses[line].Document,
                 (QStringList{"pargen.xml", "var.xml", "pdo.xml", "bin/bank.bin"}.at(line)));
        QCOMPARE(statuses[line].Text, text);
        QCOMPARE(statuses[line].Tone, tone);
        QCOMPARE(statuses[line].StopsUpdateDevice, line == 3 && !project.bin);
    }

    void Bank_AgainstItsSources()
    {
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, ProjectDocuments{});
        const QString bank = folder + QStringLiteral("/bin/bank.bin");
        WriteFile(bank, QByteArray(16, '\0'));
        const QDateTime written(QDate(2026, 3, 1), QTime(9, 30));
        for (const char* source : {"pargen.xml", "var.xml", "pdo.xml"})
            SetModified(folder + u'/' + QLatin1String(source), written.addSecs(-60));
        SetModified(bank, written);

        const DocumentStatus fresh = ProjectDocumentStatus(folder).at(3);
        SetModified(folder + QStringLiteral("/var.xml"), written.addSecs(5));
        const DocumentStatus staleByOne = ProjectDocumentStatus(folder).at(3);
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
};

QTEST_GUILESS_MAIN(DocumentStatusTest)
#include "test_documentstatus.moc"
