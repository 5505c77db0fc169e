/*
 * Runs the built trellim-cli executable as a separate process through clitest::RunCli and checks
 * its exit code, standard output and standard error for the compose and dump commands. Each
 * compose test works on its own FixtureProject, a fresh temporary copy of the three project
 * documents, so runs never share files. Tests that need a defect overwrite one document before
 * calling Cli. Composed files are compared byte for byte with an in-process ImageComposer given
 * the same documents. Dump tests first compose bin/bank.bin and then decode it; the tables expect
 * 0 for success, 1 for a failed run and 2 for a malformed command line.
 */
#include "image/imagecomposer.h"

#include "common/clirun.h"
#include "common/testfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace trellim;
using namespace trellim::fixtures;

namespace {

// trellim-cli's exit code and output as text.
struct Run {
    // Stays -1 unless filled from a run.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs trellim-cli with the given arguments and decodes both captured streams as UTF-8, so tests
// can compare them with QString literals.
Run Cli(const QStringList& arguments)
{
    const clitest::CliRun run = clitest::RunCli(arguments);
    return Run{run.exitCode, QString::fromUtf8(run.out), QString::fromUtf8(run.err)};
}

// A copy of the fixture project (3 SDO rows, both PDO 1 in use, 250 kbit/s)
// with its bin folder.
struct FixtureProject {
    // Owns the temporary directory; the copy and every file written under it are deleted when the
    // fixture goes out of scope.
    QTemporaryDir dir;
    QString folder;

    FixtureProject()
    {
        folder = dir.filePath(QStringLiteral("project"));
        // mkpath creates both the project folder and its bin subfolder, where compose writes
        // bank.bin by default.
        QDir().mkpath(folder + QStringLiteral("/bin"));
        // Copies the three documents the composer reads; tests needing a defect overwrite one of
        // them afterwards with WriteFile.
        for (const char* name : {"var.xml", "pdo.xml", "pargen.xml"})
            QFile::copy(QStringLiteral(TRELLIM_TEST_DATA "/image/project/") + QLatin1String(name),
                        folder + u'/' + QLatin1String(name));
    }
    QString Path(const QString& name) const { return folder + u'/' + name; }
    QString Bank() const { return Path(QStringLiteral("bin/bank.bin")); }
};

} // namespace

class ImageCliTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void Compose_FixtureProject_WritesBankBin();
    void Compose_OutputOption_WritesThatFile();
    void Compose_Failure_WritesNothing_data();
    void Compose_Failure_WritesNothing();
    void Compose_CheckErrors_RefusedUnlessAllowed();
    void UsageErrors_data();
    void UsageErrors();
    void Help_PrintsUsage_data();
    void Help_PrintsUsage();
    void Dump_ComposedImage_Text();
    void Dump_ComposedImage_Json();
    void Dump_TruncatedFile_SaysSo();
    void Dump_MissingFile_Fails();
};

void ImageCliTest::initTestCase()
{
    // Fails once here when the executable is absent, instead of every later test failing on an
    // unexplained exit code.
    QVERIFY2(QFile::exists(clitest::kCli), "trellim-cli is not built");
}

void ImageCliTest::Compose_FixtureProject_WritesBankBin()
{
    FixtureProject project;

    const Run run = Cli({"compose", project.folder});

    QCOMPARE(run.exitCode, 0);
    // Compose prints the path with native separators, so the expected text is converted the same
    // way; 307 bytes is 277 plus 10 for each of the 3 SDO rows.
    QCOMPARE(run.out,
             QStringLiteral("Wrote %1: 307 bytes, 3 SDO rows\n").arg(QDir::toNativeSeparators(project.Bank())));
    QCOMPARE(run.err, QString());
    // The written file must equal the library's own image for the same documents.
    ImageComposer composer;
    QVERIFY(
        composer.ComposeImage(project.Path("var.xml"), project.Path("pdo.xml"), project.Path("pargen.xml")).Complete());
    const QByteArray bank = ReadFile(project.Bank());
    QCOMPARE(bank, composer.Image());
    QCOMPARE(bank.mid(16, 10), QByteArray::fromHex("0020C0A8017D64000201"));
    QCOMPARE(bank.mid(26, 2), QByteArray::fromHex("FF5F"));
    // The general block starts at 270 (16 + 30 + 128 + 96); its byte 1 holds the CAN_Baud code 5,
    // shown by dump as 250 kbit/s.
    QCOMPARE(bank.mid(270 + 1, 1), QByteArray::fromHex("05"));
}

void ImageCliTest::Compose_OutputOption_WritesThatFile()
{
    FixtureProject project;
    const QString output = project.dir.filePath(QStringLiteral("other.bin"));

    const Run run = Cli({"compose", project.folder, "--output", output});

    QCOMPARE(run.exitCode, 0);
    QCOMPARE(ReadFile(output).size(), 307);
    // --output replaces the default path instead of adding to it, so bin/bank.bin must not appear.
    QVERIFY(!QFile::exists(project.Bank()));
}

void ImageCliTest::Compose_Failure_WritesNothing_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    // Row 3 starts at byte 36 and Quantity is its ninth byte, so the image stops at 36 + 8 = 44.
    QList<Row> rows = StandardRows(3);
    rows[2] = WithAttribute(rows[2], "Quantity", std::nullopt);
    QTest::newRow("row 3 lacks Quantity")
        << "var.xml" << VarXml(rows) << "var.xml row 3: attribute Quantity is missing; the image stops at byte 44";
    // A bad transmit cell stops the image at the start of the transmit block, 16 + 30 = 46.
    QTest::newRow("transmit cell abc")
        << "pdo.xml" << PdoXml({{"TP1_W2_Add_Data", "abc"}})
        << "pdo.xml Transmit PDO 1 word 2: element TP1_W2_Add_Data holds 'abc', which is not a valid integer "
           "value; the image stops at byte 46";
    QTest::newRow("pargen.xml not well-formed")
        << "pargen.xml" << QByteArray("<General_Parameter><CAN_Dev_ID>1</CAN_Dev_ID>")
        << "pargen.xml: not well-formed XML";
}

void ImageCliTest::Compose_Failure_WritesNothing()
{
    QFETCH(QString, document);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    FixtureProject project;
    WriteFile(project.Path(document), content);
    // An earlier bank.bin must survive a failed compose unchanged.
    WriteFile(project.Bank(), "earlier image");

    const Run run = Cli({"compose", project.folder});

    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("at byte ")), qPrintable(run.err));
    QCOMPARE(run.out, QString());
    QCOMPARE(ReadFile(project.Bank()), QByteArray("earlier image"));
    // No temporary or partial file may be left beside bank.bin either.
    QCOMPARE(QDir(project.Path("bin")).entryList(QDir::Files), QStringList{"bank.bin"});
}

void ImageCliTest::Compose_CheckErrors_RefusedUnlessAllowed()
{
    // Composes, but row 2's device byte 300 is cut to 44 and rows 1 and 3 share an index.
    FixtureProject project;
    QList<Row> rows = StandardRows(3);
    // 300 does not fit a byte and is stored modulo 256 as 44; the project still composes, but
    // compose reports this as an error.
    rows[1] = WithAttribute(rows[1], "IP_Add_B4", "300");
    // 8192 is 0x2000, the index of row 1.
    rows[2] = WithAttribute(rows[2], "Index", "8192");
    WriteFile(project.Path("var.xml"), VarXml(rows));
    WriteFile(project.Bank(), "earlier image");

    const Run refused = Cli({"compose", project.folder});

    QCOMPARE(refused.exitCode, 1);
    QCOMPARE(refused.out, QString());
    // Keeps only the lines with the error prefix, so the summary line is not counted among the two
    // errors.
    const QStringList errors = refused.err.split(u'\n').filter(QStringLiteral("trellim-cli compose: error: "));
    QCOMPARE(errors.size(), 2);
    QVERIFY2(errors.filter("var.xml row 2").size() == 1 && errors.filter("300").size() == 1, qPrintable(refused.err));
    QVERIFY2(errors.filter("var.xml row 3").size() == 1 && errors.filter("$2000").size() == 1, qPrintable(refused.err));
    QVERIFY2(refused.err.contains("the project has 2 errors, nothing was written: fix them, or pass --allow-errors"),
             qPrintable(refused.err));
    // The refusal comes before writing, so the earlier file stays.
    QCOMPARE(ReadFile(project.Bank()), QByteArray("earlier image"));

    const Run allowed = Cli({"compose", project.folder, "--allow-errors"});

    QCOMPARE(allowed.exitCode, 0);
    QVERIFY2(allowed.err.contains("--allow-errors: writing the image with 2 errors"), qPrintable(allowed.err));
    QCOMPARE(allowed.out,
             QStringLiteral("Wrote %1: 307 bytes, 3 SDO rows\n").arg(QDir::toNativeSeparators(project.Bank())));
    // Exactly as the documents say, the cut byte included.
    ImageComposer composer;
    QVERIFY(
        composer.ComposeImage(project.Path("var.xml"), project.Path("pdo.xml"), project.Path("pargen.xml")).Complete());
    const QByteArray bank = ReadFile(project.Bank());
    QCOMPARE(bank, composer.Image());
    QCOMPARE(bank.mid(26, 10), QByteArray::fromHex("0120C0A8012C01000100"));
    QVERIFY(Cli({"compose", "--help"}).out.contains("--allow-errors"));
}

void ImageCliTest::UsageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // A path that does not exist is a failed run with exit code 1, not a usage error.
    const QString missing = QStringLiteral(TRELLIM_TEST_DATA "/image/no such project");
    QTest::newRow("compose without folder") << QStringList{"compose"} << 2 << "missing PROJECT_FOLDER";
    QTest::newRow("compose two folders") << QStringList{"compose", "a", "b"} << 2 << "unexpected argument 'b'";
    QTest::newRow("compose unknown option") << QStringList{"compose", "--fast", "a"} << 2 << "Unknown option 'fast'";
    QTest::newRow("compose output without file")
        << QStringList{"compose", "a", "--output"} << 2 << "Missing value after '--output'";
    QTest::newRow("compose missing folder") << QStringList{"compose", missing} << 1 << "does not exist";
    QTest::newRow("dump without file") << QStringList{"dump", "--json"} << 2 << "missing FILE";
    QTest::newRow("dump two files") << QStringList{"dump", "a", "b"} << 2 << "unexpected argument 'b'";
}

void ImageCliTest::UsageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    const Run run = Cli(arguments);

    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // Every diagnostic begins with the program name and the subcommand taken from the first
    // argument.
    QVERIFY(run.err.startsWith(QStringLiteral("trellim-cli ") + arguments.first() + u':'));
}

void ImageCliTest::Help_PrintsUsage_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("synopsis");

    QTest::newRow("compose") << "compose"
                             << "Usage: trellim-cli compose [options] PROJECT_FOLDER";
    QTest::newRow("dump") << "dump"
                          << "Usage: trellim-cli dump [options] FILE";
}

void ImageCliTest::Help_PrintsUsage()
{
    QFETCH(QString, command);
    QFETCH(QString, synopsis);

    const Run run = Cli({command, "--help"});

    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.startsWith(synopsis), qPrintable(run.out));
}

void ImageCliTest::Dump_ComposedImage_Text()
{
    FixtureProject project;
    QCOMPARE(Cli({"compose", project.folder}).exitCode, 0);

    const Run run = Cli({"dump", project.Bank()});

    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    const QStringList lines = run.out.split(u'\n');
    // dump echoes the path as given, without converting separators.
    QCOMPARE(lines.first(), QStringLiteral("%1: 307 bytes, a complete image with 3 SDO rows").arg(project.Bank()));
    // Returns the first line whose trimmed text starts with the prefix, with runs of whitespace
    // collapsed so column alignment does not matter, or an empty string when none matches.
    const auto line = [&](const QString& start) {
        for (const QString& l : lines)
            if (l.trimmed().startsWith(start))
                return l.simplified();
        return QString();
    };
    QCOMPARE(line("@12"), QStringLiteral("@12 general block 270"));
    QCOMPARE(line("1 "), QStringLiteral("1 @16 0x2000 192.168.1.125 100 2 1 RW - Holding Register (Fun 3,6)"));
    QCOMPARE(line("2 "), QStringLiteral("2 @26 0x5FFF 192.168.1.126 31 1 0 RO - Holding Register (Fun 3)"));
    QCOMPARE(line("TPDO1 W1"), QStringLiteral("TPDO1 W1 @46 device 192.168.1.125 Add_Data 31 Delta_Send 1000"));
    // Receive words are 6 bytes long: word 16 starts at 174 + 15 x 6 = 264.
    QCOMPARE(line("RPDO4 W4"), QStringLiteral("RPDO4 W4 @264 device 0.0.0.0 Add_Data 0"));
    QCOMPARE(line("@271"), QStringLiteral("@271 CAN_Baud 5 (250 kbit/s)"));
    // 297 is 270 + 27, the first of the eight PDO dimension fields.
    QCOMPARE(line("@297"), QStringLiteral("@297 TPDO1_Words 1"));
    // Delay_TCP_MR at 270 + 35 is the last field; its 2 bytes end the 307-byte image.
    QCOMPARE(line("@305"), QStringLiteral("@305 Delay_TCP_MR 100"));
}

void ImageCliTest::Dump_ComposedImage_Json()
{
    FixtureProject project;
    QCOMPARE(Cli({"compose", project.folder}).exitCode, 0);

    const Run run = Cli({"dump", "--json", project.Bank()});

    QCOMPARE(run.exitCode, 0);
    QJsonParseError error{};
    const QJsonObject root = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(root["complete"].toBool(), true);
    QCOMPARE(root["length"].toInt(), 307);
    QCOMPARE(root["problems"].toArray().size(), 0);
    // The receive block starts at 46 + 128 = 174.
    QCOMPARE(root["header"].toObject()["receivePdoBlock"].toInt(), 174);
    const QJsonArray records = root["sdoRecords"].toArray();
    QCOMPARE(records.size(), 3);
    QCOMPARE(records[0].toObject()["index"].toString(), QStringLiteral("0x2000"));
    QCOMPARE(records[0].toObject()["device"].toString(), QStringLiteral("192.168.1.125"));
    QCOMPARE(records[2].toObject()["addressWord"].toInt(), 65535);
    QCOMPARE(root["transmitPdoWords"].toArray().size(), 16);
    QCOMPARE(root["receivePdoWords"].toArray()[0].toObject()["addData"].toInt(), 40);
    // Receive words carry no deltaSend key at all, rather than a zero.
    QVERIFY(!root["receivePdoWords"].toArray()[0].toObject().contains("deltaSend"));
    const QJsonObject general = root["general"].toObject();
    // 23 fields, SDO_Rows, 8 dimensions and Delay_TCP_MR.
    QCOMPARE(general.size(), 33);
    QCOMPARE(general["CAN_Baud"].toObject()["kbits"].toInt(), 250);
    QCOMPARE(general["Port"].toObject()["value"].toInt(), 502);
    QCOMPARE(general["SDO_Rows"].toObject()["value"].toInt(), 3);
}

void ImageCliTest::Dump_TruncatedFile_SaysSo()
{
    FixtureProject project;
    QCOMPARE(Cli({"compose", project.folder}).exitCode, 0);
    const QString cut = project.dir.filePath(QStringLiteral("cut.bin"));
    // Keeps the header, two records and 8 bytes of the third, while the header still describes 307
    // bytes.
    WriteFile(cut, ReadFile(project.Bank()).left(44));

    const Run text = Cli({"dump", cut});
    const Run json = Cli({"dump", cut, "--json"});

    // A damaged file still prints its decoded parts on stdout but exits with 1 and gives the
    // reason on stderr.
    QCOMPARE(text.exitCode, 1);
    QVERIFY2(text.out.contains(QStringLiteral("44 bytes, NOT a complete image")), qPrintable(text.out));
    QVERIFY(text.out.contains(
        QStringLiteral("The file is truncated: it has 44 bytes, its header describes an image of 307 bytes")));
    QVERIFY(text.out.contains(QStringLiteral("SDO table: 2 of 3 records decoded")));
    // The cut comes before the transmit block at 46, so none of its words is decoded.
    QVERIFY(text.out.contains(QStringLiteral("Transmit PDO block: 0 of 16 words decoded")));
    QVERIFY2(text.err.contains(QStringLiteral("is not a complete image: The file is truncated")), qPrintable(text.err));
    QCOMPARE(json.exitCode, 1);
    const QJsonObject root = QJsonDocument::fromJson(json.out.toUtf8()).object();
    QCOMPARE(root["complete"].toBool(), false);
    QCOMPARE(root["sdoRecords"].toArray().size(), 2);
    // The truncation and the cut third record.
    QCOMPARE(root["problems"].toArray().size(), 2);
}

void ImageCliTest::Dump_MissingFile_Fails()
{
    const Run run = Cli({"dump", QStringLiteral(TRELLIM_TEST_DATA "/image/no-such.bin")});

    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("Cannot open file")), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(ImageCliTest)
#include "test_imagecli.moc"
