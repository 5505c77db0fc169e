// The update log and the kept images: what a run of the updater leaves in
// the project's bin folder, and how a damaged or hostile log is read.

#include "workspace/updatelog.h"

#include "common/testfiles.h"
#include "documents/error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace trellim;
using trellim::fixtures::ReadFile;
using trellim::fixtures::WriteFile;

namespace {

// Tests the update log, which is one JSON object per line in bin/updates.log, appended to and read
// back oldest first. It also tests the copies of sent images kept in bin/sent under their SHA-256
// hex name. Entry builds a log entry that differs only in outcome, options and hash, and Compare
// checks every field, including the time's UTC offset. SentImagePath is the gate between a hash
// read from the log and a file path: it returns empty for anything but 64 hex digits.
// KeepSentImage and PruneSentImages stay inside the project's own bin/sent.
const QString kHashA = QStringLiteral("a").repeated(64);

UpdateLogEntry Entry(const QString& outcome, const QString& options = QStringLiteral("FW FR PW PR"),
                     const QString& sha = kHashA)
{
    UpdateLogEntry entry;
    // The fixed time has an offset of +1 hour, which the log writes as "+01:00" (see the first
    // test's prefix check).
    entry.Time = QDateTime(QDate(2026, 12, 10), QTime(14, 2, 7), Qt::OffsetFromUTC, 3600);
    entry.Port = QStringLiteral("/dev/ttyUSB0");
    entry.Options = options;
    entry.Sha256 = sha;
    entry.Size = 4711;
    // Done gets exit code 0 and every other outcome gets 3, so the value read back shows which
    // entry it came from.
    entry.ExitCode = outcome == kUpdateDone ? 0 : 3;
    entry.Outcome = outcome;
    entry.Version = QStringLiteral("1.2.3");
    return entry;
}

void Compare(const UpdateLogEntry& actual, const UpdateLogEntry& expected)
{
    QCOMPARE(actual.Time, expected.Time);
    // QDateTime equality compares instants only, so the offset has to be compared on its own to
    // prove it survives the round trip.
    QCOMPARE(actual.Time.offsetFromUtc(), expected.Time.offsetFromUtc());
    QCOMPARE(actual.Port, expected.Port);
    QCOMPARE(actual.Options, expected.Options);
    QCOMPARE(actual.Sha256, expected.Sha256);
    QCOMPARE(actual.Size, expected.Size);
    QCOMPARE(actual.ExitCode, expected.ExitCode);
    QCOMPARE(actual.Outcome, expected.Outcome);
    QCOMPARE(actual.Version, expected.Version);
    QCOMPARE(actual.Note, expected.Note);
}

QStringList SentFiles(const QString& project)
{
    return QDir(project + QStringLiteral("/bin/sent")).entryList(QDir::Files, QDir::Name);
}

} // namespace

class UpdateLogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void AppendUpdateLog_ThreeOutcomes_ReadBackOldestFirstEarlierBytesKept()
    {
        QTemporaryDir project;
        UpdateLogEntry failed = Entry(kUpdateFailed);
        // An updater that never started is logged with exit code -1 and a note giving the reason.
        failed.ExitCode = -1;
        failed.Note = QStringLiteral("The updater did not start: \"no such file\".");
        const UpdateLogEntry done = Entry(kUpdateDone);
        const UpdateLogEntry cancelled = Entry(kUpdateCancelled, QStringLiteral("NO NO PW NO"));

        AppendUpdateLog(project.path(), failed);
        const QByteArray afterFirst = ReadFile(UpdateLogPath(project.path()));
        AppendUpdateLog(project.path(), done);
        AppendUpdateLog(project.path(), cancelled);

        const QByteArray bytes = ReadFile(project.path() + QStringLiteral("/bin/updates.log"));
        // Appending never rewrites what is already there; the first entry's bytes are still the
        // start of the file.
        QVERIFY(bytes.startsWith(afterFirst));
        // Each entry is exactly one line and ends with a newline.
        QCOMPARE(bytes.count('\n'), 3);
        QVERIFY2(bytes.startsWith("{\"time\":\"2026-12-10T14:02:07+01:00\",\"port\":\"/dev/ttyUSB0\","
                                  "\"options\":\"FW FR PW PR\",\"sha256\":\""),
                 bytes.constData());
        const QList<UpdateLogEntry> entries = ReadUpdateLog(project.path());
        QCOMPARE(entries.size(), 3);
        Compare(entries.at(0), failed);
        Compare(entries.at(1), done);
        Compare(entries.at(2), cancelled);
    }

    void ReadUpdateLog_DamagedLines_SkippedAndKeptOnAppend()
    {
        QTemporaryDir project;
        QDir(project.path()).mkdir(QStringLiteral("bin"));
        // UpdateLogLine gives a line without its newline, which is why the test adds "\n" itself.
        const QByteArray good = UpdateLogLine(Entry(kUpdateDone));
        // One good line, then non-JSON, an unreadable time, an unknown outcome, a JSON array, a
        // blank line and a half line with no line end.
        const QByteArray damaged = good
                                   + "\n"
                                     "not json at all\n"
                                     "{\"time\":\"yesterday\",\"outcome\":\"done\"}\n"
                                     "{\"time\":\"2026-12-10T14:02:07Z\",\"outcome\":\"maybe\"}\n"
                                     "[1,2,3]\n"
                                     "\n"
                                   + good.left(good.size() / 2); // cut short, no line end
        WriteFile(UpdateLogPath(project.path()), damaged);

        // Only the first good line is read back; every damaged line is skipped, not reported.
        QCOMPARE(ReadUpdateLog(project.path()).size(), 1);
        AppendUpdateLog(project.path(), Entry(kUpdateFailed));

        const QByteArray bytes = ReadFile(UpdateLogPath(project.path()));
        // The damaged bytes are kept exactly. Since the file ended mid-line, a newline is added
        // before the new entry so the half line does not swallow it.
        QCOMPARE(bytes, damaged + '\n' + UpdateLogLine(Entry(kUpdateFailed)) + '\n');
        const QList<UpdateLogEntry> entries = ReadUpdateLog(project.path());
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(1).Outcome, kUpdateFailed);
    }

    void ReadUpdateLog_NoLog_NothingAndNothingSent()
    {
        QTemporaryDir project;

        QVERIFY(ReadUpdateLog(project.path()).isEmpty());
        // With no log there is no last sent update.
        QVERIFY(!LastSentUpdate(project.path()).has_value());
    }

    void LastSentUpdate_OnlyDoneRunsThatWroteTheProject()
    {
        QTemporaryDir project;
        const QString hashB = QStringLiteral("b").repeated(64);
        AppendUpdateLog(project.path(), Entry(kUpdateDone, QStringLiteral("FW FR PW PR"), hashB));
        AppendUpdateLog(project.path(), Entry(kUpdateFailed));
        AppendUpdateLog(project.path(), Entry(kUpdateCancelled));
        AppendUpdateLog(project.path(), Entry(kUpdateDone, QStringLiteral("FW FR NO PR")));

        // The last done entry has NO in the third option slot, and failed and cancelled are
        // skipped, so the earlier done entry with hash b is returned.
        const std::optional<UpdateLogEntry> last = LastSentUpdate(project.path());

        QVERIFY(last.has_value());
        QCOMPARE(last->Sha256, hashB);
    }

    void SentImagePath_OnlyHexHashesNameAFile_data()
    {
        QTest::addColumn<QString>("hash");
        QTest::addColumn<bool>("valid");
        QTest::newRow("lower") << kHashA << true;
        QTest::newRow("upper") << QStringLiteral("A").repeated(64) << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("short") << QStringLiteral("a").repeated(63) << false;
        QTest::newRow("long") << QStringLiteral("a").repeated(65) << false;
        QTest::newRow("not hex") << QStringLiteral("g").repeated(64) << false;
        // Padded with 'a' to 64 characters, the path has the right length but holds '.' and '/',
        // so it is rejected.
        QTest::newRow("parent") << QStringLiteral("../../../etc/passwd").leftJustified(64, u'a') << false;
        QTest::newRow("slash") << QStringLiteral("/").repeated(64) << false;
    }

    void SentImagePath_OnlyHexHashesNameAFile()
    {
        QFETCH(QString, hash);
        QFETCH(bool, valid);

        const QString path = SentImagePath(QStringLiteral("/p"), hash);

        QCOMPARE(path.isEmpty(), !valid);
        if (valid)
            QCOMPARE(QDir::fromNativeSeparators(path),
                     QStringLiteral("/p/bin/sent/") + kHashA + QStringLiteral(".bin"));
    }

    void ReadUpdateLog_HostileHash_ReadWithoutIt()
    {
        QTemporaryDir project;
        QDir(project.path()).mkdir(QStringLiteral("bin"));
        // The log names a hash that would point outside bin/sent.
        UpdateLogEntry entry = Entry(kUpdateDone, QStringLiteral("FW FR PW PR"), QStringLiteral("../../x"));
        WriteFile(UpdateLogPath(project.path()), UpdateLogLine(entry) + '\n');

        const std::optional<UpdateLogEntry> last = LastSentUpdate(project.path());

        QVERIFY(last.has_value());
        // The entry is still read, but its hash is dropped, so it cannot lead to a file.
        QVERIFY(last->Sha256.isEmpty());
        QVERIFY(SentImagePath(project.path(), last->Sha256).isEmpty());
    }

    void KeepSentImage_SameBytesTwice_OneCopy()
    {
        QTemporaryDir project;
        const QByteArray image("\x01\x02\x03", 3);

        const QString first = KeepSentImage(project.path(), image);
        const QString second = KeepSentImage(project.path(), image);

        QCOMPARE(first, second);
        // The kept copy is named by Sha256Hex, which gives lower-case hex; the "abc" check pins it
        // to the standard SHA-256 digest.
        QCOMPARE(first, SentImagePath(project.path(), Sha256Hex(image)));
        QCOMPARE(ReadFile(first), image);
        // Keeping the same bytes a second time adds no second file.
        QCOMPARE(SentFiles(project.path()).size(), 1);
        QCOMPARE(Sha256Hex(QByteArray("abc")),
                 QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }

    void KeepSentImage_TwentyOneSent_OldestRemovedOthersUntouched()
    {
        QTemporaryDir project;
        QStringList hashes;
        QDir(project.path()).mkpath(QStringLiteral("bin/sent"));
        // Neither a copy nor named by the log: left alone.
        WriteFile(project.path() + QStringLiteral("/bin/sent/notes.txt"), "mine");
        // A copy no entry names is older than every named one.
        const QString stray = QStringLiteral("c").repeated(64) + QStringLiteral(".bin");
        WriteFile(project.path() + QStringLiteral("/bin/sent/") + stray, "stray");

        // This keeps one image more than kKeptSentImages, and each one is logged as done before it
        // is kept.
        for (int i = 0; i < kKeptSentImages + 1; ++i) {
            const QByteArray image = QByteArray::number(i);
            UpdateLogEntry entry = Entry(kUpdateDone, QStringLiteral("FW FR PW PR"), Sha256Hex(image));
            AppendUpdateLog(project.path(), entry);
            KeepSentImage(project.path(), image);
            hashes << Sha256Hex(image);
        }
        // Sending the first again makes it the newest.
        AppendUpdateLog(project.path(), Entry(kUpdateDone, QStringLiteral("FW FR PW PR"), hashes.at(1)));
        // Image 1 is logged and kept again, so its last send is now the newest.
        KeepSentImage(project.path(), QByteArray::number(1));
        // This copy has no log entry yet. It is still kept, since it was just sent.
        KeepSentImage(project.path(), QByteArray("new, not yet logged"));

        QStringList expected;
        // The stray copy and hashes 0 and 2 are expected to go: they are the oldest by their last
        // log entry. Hash 1 stays because it was sent again.
        for (qsizetype i = 3; i < hashes.size(); ++i)
            expected << hashes.at(i) + QStringLiteral(".bin");
        expected << hashes.at(1) + QStringLiteral(".bin") << Sha256Hex("new, not yet logged") + QStringLiteral(".bin");
        expected << QStringLiteral("notes.txt");
        expected.sort();
        QCOMPARE(SentFiles(project.path()), expected);
    }

#ifdef Q_OS_UNIX
    void KeepSentImage_SentFolderIsALink_NotFollowed()
    {
        QTemporaryDir project;
        QTemporaryDir elsewhere;
        QDir(project.path()).mkdir(QStringLiteral("bin"));
        const QString theirs = elsewhere.filePath(kHashA + QStringLiteral(".bin"));
        WriteFile(theirs, "not a copy of ours");
        QVERIFY(QFile::link(elsewhere.path(), project.path() + QStringLiteral("/bin/sent")));

        // KeepSentImage refuses a bin/sent that is a symbolic link and throws rather than write
        // through it.
        QVERIFY_THROWS_EXCEPTION(Error, KeepSentImage(project.path(), "image"));
        // A limit of 0 would remove every copy if the link were followed, so the file elsewhere
        // staying put shows that pruning skips it too.
        PruneSentImages(project.path(), 0);

        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{kHashA + QStringLiteral(".bin")});
    }
#endif

    void AppendUpdateLog_NoProjectFolder_ErrorAndNothingWritten()
    {
        QTemporaryDir cwd;
        const QString before = QDir::currentPath();
        // An empty temporary working directory makes any write that resolves an empty project path
        // against the current directory show up.
        QDir::setCurrent(cwd.path());

        QVERIFY_THROWS_EXCEPTION(Error, AppendUpdateLog(QString(), Entry(kUpdateDone)));
        QVERIFY_THROWS_EXCEPTION(Error, KeepSentImage(QString(), "image"));

        // Both calls throw before anything is created in the current directory.
        QVERIFY(QDir(cwd.path()).isEmpty());
        QDir::setCurrent(before);
    }

    void AppendUpdateLog_BinIsAFile_ErrorAndNothingWritten()
    {
        QTemporaryDir project;
        // bin is a file here, so neither the log nor sent can be made under it.
        WriteFile(project.path() + QStringLiteral("/bin"), "a file");

        QVERIFY_THROWS_EXCEPTION(Error, AppendUpdateLog(project.path(), Entry(kUpdateDone)));
        QVERIFY_THROWS_EXCEPTION(Error, KeepSentImage(project.path(), "image"));
        // The file named bin is left as it was.
        QCOMPARE(ReadFile(project.path() + QStringLiteral("/bin")), QByteArray("a file"));
    }
};

QTEST_GUILESS_MAIN(UpdateLogTest)
#include "test_updatelog.moc"
