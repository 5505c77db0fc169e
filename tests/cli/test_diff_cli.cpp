// trellim-cli diff as a process: its exit codes as diff(1) has them, its
// text and JSON, and --sent against the image recorded as sent.

#include "common/clirun.h"
#include "common/testfiles.h"
#include "image/imagecomposer.h"
#include "workspace/projectpaths.h"
#include "workspace/updatelog.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace trellim;
using namespace trellim::fixtures;
using trellim::clitest::CliRun;
using trellim::clitest::RunCli;

namespace {

// Standard output and standard error are joined so that a row's expected text is found on
// whichever stream carries it: results on one, errors on the other.
QString Output(const CliRun& run)
{
    return QString::fromUtf8(run.out) + QString::fromUtf8(run.err);
}

// Records an update of the project as the update dialog does: the log line and the kept image.
QByteArray RecordSent(const QString& folder)
{
    // The image is composed from the project's own documents, so a --sent diff run before any
    // change finds them equal.
    const ProjectPaths paths(folder);
    const auto composer = std::make_unique<ImageComposer>();
    composer->ComposeImage(paths.Variables, paths.Pdo, paths.GeneralParameters);
    const QByteArray image = composer->Image();
    KeepSentImage(folder, image);
    UpdateLogEntry entry;
    entry.Time = QDateTime::fromString(QStringLiteral("2026-12-10T14:02:00+01:00"), Qt::ISODate);
    entry.Port = QStringLiteral("/dev/ttyUSB0");
    entry.Options = QStringLiteral("NO NO PW NO");
    // The hash ties the log entry to its kept copy; SentImagePath finds that copy from the project
    // and this same hash.
    entry.Sha256 = Sha256Hex(image);
    entry.Size = image.size();
    entry.Outcome = kUpdateDone;
    entry.Version = QStringLiteral("1.0");
    AppendUpdateLog(folder, entry);
    return image;
}

} // namespace

class DiffCliTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Diff_ExitCodes_data()
    {
        // The exit codes follow diff(1): 0 for equal, 1 for differing, 2 when no comparison can be
        // made, including usage errors.
        QTest::addColumn<QStringList>("arguments"); // A and B stand for the two projects
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");

        QTest::newRow("equal") << QStringList{"A", "A"} << 0 << QStringLiteral("image: identical (307 bytes)\n");
        // A and B differ only in pargen.xml's CAN_Dev_ID, so exactly one of the 307 image bytes
        // changes.
        QTest::newRow("differ") << QStringList{"A", "B"} << 1
                                << QStringLiteral("pargen.xml\n  Device ID: 1 -> 8\nimage: 1 of 307 bytes differ\n");
        QTest::newRow("one folder") << QStringList{"A"} << 2 << QStringLiteral("missing OTHER_FOLDER (or --sent)");
        QTest::newRow("two folders and --sent")
            << QStringList{"A", "B", "--sent"} << 2 << QStringLiteral("--sent compares one project");
        QTest::newRow("three folders") << QStringList{"A", "B", "A"} << 2 << QStringLiteral("unexpected argument");
        QTest::newRow("no such folder") << QStringList{"A", "/nonexistent/project"} << 2
                                        << QStringLiteral("the project folder \"/nonexistent/project\" does not exist");
        // Project A has no recorded sending, so --sent has nothing to compare with.
        QTest::newRow("never sent") << QStringList{"A", "--sent"} << 2 << QStringLiteral("was never sent to a device");
    }

    void Diff_ExitCodes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        const QTemporaryDir a;
        const QTemporaryDir b;
        const QString old = WriteProject(a, {});
        // B overrides only CAN_Dev_ID in pargen.xml; A has no overrides.
        const QString now = WriteProject(b, {PargenXml({{"CAN_Dev_ID", "8"}})});
        // The A and B placeholders become the two project folders; other words such as --sent or a
        // nonexistent path pass through unchanged.
        for (QString& argument : arguments)
            argument = argument == u"A" ? old : argument == u"B" ? now : argument;

        const auto run = RunCli(QStringList{QStringLiteral("diff")} + arguments);

        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(Output(run).contains(output), qPrintable(Output(run)));
    }

    void Diff_Json()
    {
        const QTemporaryDir a;
        const QTemporaryDir b;
        QList<Row> rows = StandardRows(3);
        // rows[2] is the third row; the JSON places it as row 3, and its Quantity changes from 1
        // to 2.
        rows[2] = WithAttribute(rows[2], QStringLiteral("Quantity"), QStringLiteral("2"));
        const QString old = WriteProject(a, {});
        const QString now = WriteProject(b, {PargenXml(), VarXml(rows)});

        const auto run = RunCli({QStringLiteral("diff"), old, now, QStringLiteral("--json")});

        QCOMPARE(run.exitCode, 1);
        const QJsonObject root = QJsonDocument::fromJson(run.out).object();
        const QJsonArray changes = root.value(QStringLiteral("changes")).toArray();
        // The Quantity edit is the only change, so exactly one entry is expected, and it moves one
        // image byte.
        QCOMPARE(changes.size(), 1);
        const QJsonObject change = changes.first().toObject();
        QCOMPARE(change.value(QStringLiteral("document")).toString(), QStringLiteral("var.xml"));
        QCOMPARE(change.value(QStringLiteral("kind")).toString(), QStringLiteral("changed"));
        QCOMPARE(change.value(QStringLiteral("place")).toObject().value(QStringLiteral("row")).toInt(), 3);
        QCOMPARE(change.value(QStringLiteral("old")).toObject(),
                 (QJsonObject{{QStringLiteral("Quantity"), QStringLiteral("1")}}));
        QCOMPARE(change.value(QStringLiteral("new")).toObject(),
                 (QJsonObject{{QStringLiteral("Quantity"), QStringLiteral("2")}}));
        const QJsonObject image = root.value(QStringLiteral("image")).toObject();
        QCOMPARE(image.value(QStringLiteral("identical")).toBool(), false);
        QCOMPARE(image.value(QStringLiteral("differingBytes")).toInt(), 1);
    }

    // --sent compares with the last image sent: equal until the documents
    // change, and not at all once the kept copy is gone or altered.
    void DiffSent_AgainstTheImageSent()
    {
        const QTemporaryDir dir;
        const QString project = WriteProject(dir, {});
        // The sending is recorded before any document changes, so the first --sent run must exit
        // 0.
        const QByteArray sent = RecordSent(project);

        auto run = RunCli({QStringLiteral("diff"), project, QStringLiteral("--sent")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(Output(run).startsWith(QStringLiteral("Sent 2026-12-10 14:02 on /dev/ttyUSB0: 307 bytes, SHA-256 ")),
                 qPrintable(Output(run)));

        // Rewriting var.xml with two rows drops the third, which the diff reports as removed, with
        // all its attributes.
        WriteFile(project + QStringLiteral("/var.xml"), VarXml(StandardRows(2)));
        run = RunCli({QStringLiteral("diff"), project, QStringLiteral("--sent")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(Output(run).contains(QStringLiteral("var.xml\n  $2002 (was row 3): removed: Address Device TCP "
                                                     "192.168.1.2, Address Word 2, Quantity 1, Read/Write RO - Holding "
                                                     "Register (Fun 3)\n")),
                 qPrintable(Output(run)));
        run = RunCli({QStringLiteral("diff"), project, QStringLiteral("--sent"), QStringLiteral("--json")});
        QCOMPARE(run.exitCode, 1);
        const QJsonObject root = QJsonDocument::fromJson(run.out).object();
        // The JSON form carries the recorded sending as well, including the port stored by
        // RecordSent.
        QCOMPARE(root.value(QStringLiteral("sent")).toObject().value(QStringLiteral("port")).toString(),
                 QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(root.value(QStringLiteral("changes")).toArray().size(), 1);

        const QString kept = SentImagePath(project, Sha256Hex(sent));
        // Cutting the kept copy to 100 bytes breaks its match with the logged hash, and removing
        // it leaves nothing to compare; both cases end in exit 2, not 1.
        WriteFile(kept, sent.left(100));
        run = RunCli({QStringLiteral("diff"), project, QStringLiteral("--sent")});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(Output(run).contains(QStringLiteral("is not the image sent")), qPrintable(Output(run)));
        QVERIFY(QFile::remove(kept));
        run = RunCli({QStringLiteral("diff"), project, QStringLiteral("--sent")});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(Output(run).contains(QStringLiteral("is not kept any more")), qPrintable(Output(run)));
    }
};

QTEST_GUILESS_MAIN(DiffCliTest)
#include "test_diff_cli.moc"
