#include "documents/error.h"
#include "documents/fileaccess.h"

#include "common/testfiles.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace trellim;

class FileAccessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The read asks for the size it saw, not for the limit: a limit far above
    // the memory of the machine reads a small file all the same.
    void ReadRegularFile_HugeLimit_ReadsSmallFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("small.xml"));
        fixtures::WriteFile(path, "<r/>");

        QCOMPARE(ReadRegularFile(path, qint64(1) << 50), QByteArray("<r/>"));
    }

    // A regular file that holds more than it said when looked at (as files
    // under /proc do, which report size 0) is read whole, and still bounded.
    void ReadRegularFile_FileLargerThanItsSize_ReadOnWithinTheLimit()
    {
        const QString path = QStringLiteral("/proc/self/status");
        if (!QFileInfo(path).isFile() || QFileInfo(path).size() != 0)
            QSKIP("needs a regular file that reports size 0 but has content");

        const QByteArray bytes = ReadRegularFile(path, 1024 * 1024);
        QVERIFY(bytes.startsWith("Name:"));
        QVERIFY(bytes.endsWith('\n'));

        try {
            ReadRegularFile(path, 16);
            QFAIL("no error");
        } catch (const Error& error) {
            QVERIFY2(error.message().contains(QStringLiteral("more than 16 bytes")), qPrintable(error.message()));
        }
    }
};

QTEST_GUILESS_MAIN(FileAccessTest)
#include "test_fileaccess.moc"
