// The report's record of what was sent to the device: the last update from
// the project's update log, whether the documents still compose its image,
// bank.bin on disk against the documents, and the lines to sign.

#include "report/reportcontent.h"
#include "report/reporthtml.h"
#include "report/reportoutline.h"

#include "image/imagecomposer.h"
#include "report/reportproject.h"
#include "workspace/updatelog.h"

#include <QFile>
#include <QTest>

using namespace trellim;
using namespace trellim::fixtures;
using namespace trellim::reporttest;

namespace {

// A fixed creation time keeps the rendered report independent of the clock.
const QDateTime kCreated(QDate(2026, 12, 11), QTime(9, 0), Qt::UTC);

// Renders the whole report and keeps only the text from the "As commissioned" heading up to the
// next </section>. The result is empty when that heading is absent.
QString SectionOf(const QString& folder)
{
    const QString html = QString::fromUtf8(RenderReportHtml(BuildReportOutline(GatherReportContent(folder, kCreated))));
    const qsizetype start = html.indexOf(QStringLiteral("<h2>As commissioned</h2>"));
    if (start < 0)
        return {};
    return html.mid(start, html.indexOf(QStringLiteral("</section>"), start) - start);
}

// Builds one label/value row exactly as the report renders it, escaping the value but not the
// label, so a plain contains() matches.
QString Field(const QString& label, const QString& value)
{
    return QStringLiteral("<tr><th scope=\"row\">%1</th><td>%2</td></tr>").arg(label, value.toHtmlEscaped());
}

// Composes the image from the three documents. qFatal ends the run when composing is incomplete,
// since every comparison in these tests depends on that image.
QByteArray Composed(const QString& folder)
{
    ImageComposer composer;
    if (!composer.ComposeImage(folder + "/var.xml", folder + "/pdo.xml", folder + "/pargen.xml").Complete())
        qFatal("the project does not compose");
    return composer.Image();
}

// The file is opened read-write because setFileTime works only on an open file. The tests use this
// to put bank.bin and the documents before or after one another in time.
void SetModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(when, QFileDevice::FileModificationTime))
        qFatal("cannot set the time of %s", qPrintable(path));
}

// At UTC+01:00 the time 14:02:07 is what the report shows as "2026-12-10 14:02:07 (UTC+01:00)". A
// failed outcome gets exit code 4, which the error text quotes.
UpdateLogEntry Sent(const QByteArray& image, const QString& outcome = kUpdateDone)
{
    UpdateLogEntry entry;
    entry.Time = QDateTime(QDate(2026, 12, 10), QTime(14, 2, 7), Qt::OffsetFromUTC, 3600);
    entry.Port = QStringLiteral("/dev/ttyUSB0");
    entry.Options = QStringLiteral("FW FR PW PR");
    entry.Sha256 = Sha256Hex(image);
    entry.Size = image.size();
    entry.ExitCode = outcome == kUpdateDone ? 0 : 4;
    entry.Outcome = outcome;
    return entry;
}

} // namespace

class ReportCommissionedTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void NeverSent_SaysSoAndLeavesTheLinesToSign()
    {
        QTemporaryDir dir;
        // With the default documents and no log entry, bin stays empty; the report must say so and
        // still print the sign-off lines.
        const QString folder = WriteProject(dir, Project{});

        const QString section = SectionOf(folder);

        QVERIFY2(section.contains(QStringLiteral("<p class=\"warning\">No update that wrote the project to the "
                                                 "device is recorded in bin/updates.log.</p>")),
                 qPrintable(section));
        QVERIFY(section.contains(Field(QStringLiteral("bank.bin on disk"), QStringLiteral("not written"))));
        QVERIFY(!section.contains(QStringLiteral("Last update")));
        QVERIFY(section.contains(QStringLiteral("<h3>Sign-off</h3>")));
        // Each sign-off line is a 40-underscore blank to fill in by hand.
        for (const char* line : {"Commissioned by", "Date", "Signature"})
            QVERIFY(section.contains(Field(QLatin1String(line), QString(40, u'_'))));
    }

    void Sent_DocumentsUnchanged_TheImageSentAndBankBinAgree()
    {
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, Project{});
        const QByteArray image = Composed(folder);
        const QString bank = folder + QStringLiteral("/bin/bank.bin");
        WriteFile(bank, image);
        // Dating bank.bin a minute into the future makes it newer than the documents just written,
        // so "Older than the documents" must read No.
        const QDateTime written = QDateTime::currentDateTime().addSecs(60);
        SetModified(bank, written);
        // The log entry and the kept image record the same image. The report is expected to find
        // the documents still compose it, so it answers Yes.
        AppendUpdateLog(folder, Sent(image));
        KeepSentImage(folder, image);

        const QString section = SectionOf(folder);

        // The fields must appear in exactly this order, each on its own line.
        QVERIFY2(
            section.contains(Field(QStringLiteral("Last update"), QStringLiteral("2026-12-10 14:02:07 (UTC+01:00)"))
                             + '\n' + Field(QStringLiteral("Port"), QStringLiteral("/dev/ttyUSB0")) + '\n'
                             + Field(QStringLiteral("Options"), QStringLiteral("FW FR PW PR")) + '\n'
                             + Field(QStringLiteral("Image sent"), QStringLiteral("%1 bytes").arg(image.size())) + '\n'
                             + Field(QStringLiteral("SHA-256"), Sha256Hex(image)) + '\n'
                             + Field(QStringLiteral("Documents compose the image sent"), QStringLiteral("Yes"))),
            qPrintable(section));
        // Only the start of the bank.bin row is compared, because its written time comes from the
        // clock.
        QVERIFY(section.contains(
            QStringLiteral("<th scope=\"row\">bank.bin on disk</th><td>%1 bytes, written ").arg(image.size())));
        QVERIFY(section.contains(Field(QStringLiteral("SHA-256"), Sha256Hex(image)) + '\n'
                                 + Field(QStringLiteral("Older than the documents"), QStringLiteral("No"))));
        // When the documents, the image sent and bank.bin all agree, the section has neither an
        // error nor a warning paragraph.
        QVERIFY(!section.contains(QStringLiteral("class=\"error\"")));
        QVERIFY(!section.contains(QStringLiteral("class=\"warning\"")));
    }

    // A row changed after the update, bank.bin not written since, and a
    // later run of the updater that failed.
    void Sent_ChangedSinceAndALaterRunFailed()
    {
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, Project{});
        const QByteArray image = Composed(folder);
        const QString bank = folder + QStringLiteral("/bin/bank.bin");
        WriteFile(bank, image);
        // bank.bin is dated a minute back and pargen.xml and pdo.xml two minutes back. Only
        // var.xml, rewritten below, ends up newer than bank.bin, which gives "Yes: var.xml changed
        // since".
        SetModified(bank, QDateTime::currentDateTime().addSecs(-60));
        for (const char* document : {"/pargen.xml", "/pdo.xml"})
            SetModified(folder + QLatin1String(document), QDateTime::currentDateTime().addSecs(-120));
        AppendUpdateLog(folder, Sent(image));
        KeepSentImage(folder, image);
        QList<Row> rows = StandardRows(3);
        // Changing one attribute of one row makes the documents differ from the image sent by
        // exactly one change.
        rows[0] = WithAttribute(rows[0], QStringLiteral("Address_Word"), QStringLiteral("99"));
        WriteFile(folder + QStringLiteral("/var.xml"), VarXml(rows));
        // The failed run hands over the newly composed image, and its time is moved an hour on.
        // That gives the 15:02:07 in the error text.
        UpdateLogEntry failed = Sent(Composed(folder), kUpdateFailed);
        failed.Time = failed.Time.addSecs(3600);
        AppendUpdateLog(folder, failed);
        // A later run that only read the device back leaves that in doubt.
        UpdateLogEntry readBack = failed;
        // The read-back entry comes last and is done. Even so, the error must still name the
        // failed 15:02:07 run and not this one.
        readBack.Options = QStringLiteral("NO FR NO PR");
        readBack.Outcome = kUpdateDone;
        AppendUpdateLog(folder, readBack);

        const QString section = SectionOf(folder);

        QVERIFY2(section.contains(
                     Field(QStringLiteral("Documents compose the image sent"), QStringLiteral("No: 1 change since"))),
                 qPrintable(section));
        QVERIFY(section.contains(
            Field(QStringLiteral("Older than the documents"), QStringLiteral("Yes: var.xml changed since"))));
        QVERIFY(section.contains(
            QStringLiteral("<p class=\"error\">The last run of the updater, 2026-12-10 15:02:07 (UTC+01:00) on "
                           "/dev/ttyUSB0, failed (exit code 4): the device may hold neither the image sent before "
                           "nor the one handed over then.</p>")));
        // The update that wrote the project is still the one named.
        QVERIFY(section.contains(Field(QStringLiteral("SHA-256"), Sha256Hex(image))));
    }
};

QTEST_GUILESS_MAIN(ReportCommissionedTest)
#include "test_report_commissioned.moc"
