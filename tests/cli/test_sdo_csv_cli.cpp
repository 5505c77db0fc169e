// trellim-cli sdo export/import as processes: a full table round trip byte
// for byte, quoting, the separators spreadsheets write, and files that are
// refused without touching var.xml.

#include "common/clirun.h"
#include "common/testfiles.h"
#include "common/xlsxfixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using trellim::clitest::CliRun;
using trellim::clitest::RunCli;
using trellim::fixtures::ReadFile;
using trellim::fixtures::WriteFile;

namespace {

// The six columns that import needs, with CRLF line ends as export writes them.
const QByteArray kHeader = "Index,Address,AddressWord,Quantity,ReadWrite,Mnemonic\r\n";
// Export writes the value columns too, empty for rows without a format.
const QByteArray kExportHeader =
    "Index,Address,AddressWord,Quantity,ReadWrite,Mnemonic,Type,Order,Scale,Offset,Unit\r\n";
// The second access text holds a comma, so it is stored here already quoted, as export writes it.
const char* const kAccess[] = {"RO - Holding Register (Fun 3)", "\"RW - Holding Register (Fun 3,6)\"",
                               "RO - Input Register (Fun 4)"};

// A CSV as export writes it for a table of count rows whose mnemonics need
// every kind of quoting: commas, quotes, line ends, non-ASCII text.
QByteArray ExportedTable(int count)
{
    QByteArray csv = kExportHeader;
    for (int i = 0; i < count; ++i) {
        // Mnemonics 3 and 4 hold a line end inside their quotes, so 2 of every 7 rows take two
        // lines of the file; the 1401-row test relies on this for its line number.
        const QByteArray mnemonics[] = {"Temp" + QByteArray::number(i),
                                        "\"a, b\"",
                                        "\"say \"\"hi\"\"\"",
                                        "\"two\r\nlines\"",
                                        "\"line\nend\"",
                                        "Druck \xc2\xb0"
                                        "C",
                                        ""};
        // Items 3 and 4 of the mnemonic list span two lines.
        csv += "$" + QByteArray::number(0x2000 + i, 16).toUpper() + ',' + "10.0." + QByteArray::number(i / 256) + '.'
               + QByteArray::number(i % 256) + ',' + QByteArray::number(i * 40) + ',' + QByteArray::number(i % 256)
               + ',' + kAccess[i % 3] + ',' + mnemonics[i % 7] + ",,,,,\r\n";
    }
    return csv;
}

// Owns the temporary folder that holds every project and CSV of one test, so all of them are
// removed when the Fixture goes out of scope.
struct Fixture {
    QTemporaryDir dir;

    QString NewProject(const QString& name = QStringLiteral("project"))
    {
        const QString folder = dir.filePath(name);
        const CliRun run = RunCli({QStringLiteral("new"), folder});
        // A failed new aborts the whole test binary, because no later check would mean anything
        // without a project.
        if (run.exitCode != 0)
            qFatal("trellim-cli new failed: %s", run.err.constData());
        return folder;
    }

    // Writes the bytes under the given name in the temporary folder and returns the path, which
    // the import commands take as their file argument.
    QString Csv(const QByteArray& bytes, const QString& name = QStringLiteral("table.csv"))
    {
        const QString path = dir.filePath(name);
        WriteFile(path, bytes);
        return path;
    }
};

// Runs "sdo import PROJECT FILE". Import replaces var.xml only when the whole file is accepted, as
// the refusal tests below show.
CliRun Import(const QString& project, const QString& csv)
{
    return RunCli({QStringLiteral("sdo"), QStringLiteral("import"), project, csv});
}

// Runs "sdo export PROJECT" with no --output, so the CSV arrives on standard output in run.out.
CliRun Export(const QString& project)
{
    return RunCli({QStringLiteral("sdo"), QStringLiteral("export"), project});
}

} // namespace

class SdoCsvCliTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // 1400 rows is the largest table import accepts, as the 1401-row refusal shows. The table goes
    // CSV to var.xml to CSV to var.xml, and every stage must match the one before it byte for
    // byte.
    void ExportImportExport_Full1400RowTable_ByteExact()
    {
        Fixture f;
        const QString first = f.NewProject(QStringLiteral("first"));
        const QString second = f.NewProject(QStringLiteral("second"));
        const QByteArray table = ExportedTable(1400);

        const CliRun imported = Import(first, f.Csv(table));
        QCOMPARE(imported.err, QByteArray());
        QCOMPARE(imported.exitCode, 0);
        const CliRun exported = Export(first);
        QCOMPARE(exported.exitCode, 0);
        // Export must give back exactly the bytes that were imported, quoting, CRLF line ends and
        // empty value columns included.
        QCOMPARE(exported.out, table);
        QCOMPARE(Import(second, f.Csv(exported.out, QStringLiteral("again.csv"))).exitCode, 0);
        const CliRun again = Export(second);

        QCOMPARE(again.out, table);
        // Both projects were filled from equal CSV bytes, so their var.xml files must match too.
        QCOMPARE(ReadFile(second + QStringLiteral("/var.xml")), ReadFile(first + QStringLiteral("/var.xml")));
    }

    void Import_QuotedMnemonics_StoredAsWritten()
    {
        Fixture f;
        const QString project = f.NewProject();
        // The first row gives the index in decimal (8192 is 0x2000). The second gives it as
        // 0x2001, the address with a leading space, and AddressWord as $1F, which is stored as 31.
        // The quoted mnemonic holds a comma, doubled quotes and a CRLF.
        const QByteArray csv =
            kHeader
            + "8192,192.168.1.125,0,2,RO - Holding Register (Fun 3),\"Temp, \"\"inner\"\"\r\nnext\"\r\n"
              "0x2001, 10.0.0.1,$1F,1,RO - Input Register (Fun 4),\"\"\r\n";

        const CliRun run = Import(project, f.Csv(csv));

        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromUtf8(run.out), QStringLiteral("Wrote %1/var.xml: 2 rows\n").arg(project));
        // In var.xml the access text becomes a number (RO holding register is 0, RO input register
        // is 2), the address is split into four byte attributes, and the quotes and CRLF inside
        // the mnemonic are written as character references.
        QCOMPARE(ReadFile(project + QStringLiteral("/var.xml")),
                 QByteArray("<C_TO_Customer_Protocol>"
                            "<row Index=\"8192\" IP_Add_B1=\"192\" IP_Add_B2=\"168\" IP_Add_B3=\"1\" IP_Add_B4=\"125\" "
                            "Address_Word=\"0\" Quantity=\"2\" Read_Write=\"0\" Mnemonic=\"Temp, "
                            "&quot;inner&quot;&#xd;&#xa;next\"/>"
                            "<row Index=\"8193\" IP_Add_B1=\"10\" IP_Add_B2=\"0\" IP_Add_B3=\"0\" IP_Add_B4=\"1\" "
                            "Address_Word=\"31\" Quantity=\"1\" Read_Write=\"2\" Mnemonic=\"\"/>"
                            "</C_TO_Customer_Protocol>"));
    }

    void Import_SpreadsheetSeparators_SameTable_data()
    {
        QTest::addColumn<QByteArray>("csv");
        // As spreadsheets in many locales save CSV (semicolons, a byte order
        // mark, blank rows at the end) and as the SDO grid's clipboard gives
        // it (tabs) under a header in another order and letter case, after
        // blank lines.
        QTest::newRow("semicolon") << QByteArray("\xef\xbb\xbfIndex;Address;AddressWord;Quantity;ReadWrite;Mnemonic\r\n"
                                                 "$2000;192.168.1.5;7;2;RW - Holding Register (Fun 3,6);\"a;b, c\"\r\n"
                                                 ";;;;;\r\n;;;;;\r\n");
        // The same row with tab separators, LF line ends, two blank lines before the header, and a
        // header in another order and letter case. Inside the quoted mnemonic, the semicolon and
        // comma are text.
        QTest::newRow("tab") << QByteArray("\n\nmnemonic\tREADWRITE\tIndex\tAddress\tAddressWord\tQuantity\n"
                                           "\"a;b, c\"\tRW - Holding Register (Fun 3,6)\t$2000\t192.168.1.5\t7\t2\n");
    }

    void Import_SpreadsheetSeparators_SameTable()
    {
        QFETCH(QByteArray, csv);
        Fixture f;
        const QString project = f.NewProject();

        const CliRun run = Import(project, f.Csv(csv));

        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        // Both variants must produce the same one-row table, so the semicolon file's trailing
        // ";;;;;" rows count as blank and add no rows. Export quotes the access text and the
        // mnemonic because each holds a comma.
        QCOMPARE(Export(project).out,
                 kExportHeader + "$2000,192.168.1.5,7,2,\"RW - Holding Register (Fun 3,6)\",\"a;b, c\",,,,,\r\n");
    }

    void Import_BadRows_EveryOneListed_VarXmlUntouched()
    {
        Fixture f;
        const QString project = f.NewProject();
        // The three good rows give var.xml known content, so "untouched" below means that content
        // and not the empty default.
        QCOMPARE(Import(project, f.Csv(ExportedTable(3), QStringLiteral("good.csv"))).exitCode, 0);
        const QByteArray before = ReadFile(project + QStringLiteral("/var.xml"));
        const QString csv =
            f.Csv(kHeader
                  + "$1FFF,192.168.1.5,0,1,RO - Holding Register (Fun 3),low index\r\n"        // line 2
                    "$2001,192.168.1.256,70000,1,RO - Holding Register (Fun 3),\r\n"           // line 3
                    "$2002,192.168.1.5,0,1\r\n"                                                // line 4
                    ",192.168.1.5,0,1,RO - Holding Register (Fun 3),no index\r\n"              // line 5
                    "$2003,192.168.1.5,0,1,RO,\r\n"                                            // line 6
                    "$2004,192.168.1.5,0,1,RO - Holding Register (Fun 3),\"two\r\nlines\"\r\n" // lines 7-8
                    "$2004,192.168.1.5,0,256,RO - Holding Register (Fun 3),\r\n");             // line 9

        const CliRun run = Import(project, csv);

        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        const QByteArray access = "Error!! Read/Write must be \"RO - Holding Register (Fun 3)\" or \"RW - Holding "
                                  "Register (Fun 3,6)\" or \"RO - Input Register (Fun 4)\".";
        const QString expected =
            QStringLiteral("CSV:2: error: Error!! CANOpen Index must be between 0x2000 and 0x5FFF.\n"
                           "CSV:3: error: Error!! Address Device TCP [192.168.1.256] must be a valid TCP IP Address "
                           "(Ex. 192.168.1.125).\n"
                           "CSV:3: error: Error!! Address Word must be between 0 and 65535.\n"
                           "CSV:4: error: the line has 4 cells, the header 6\n"
                           "CSV:5: error: the CANOpen Index is empty; every row needs one\n"
                           "CSV:6: error: %1\n"
                           "CSV:9: error: Error!! Quantity must be between 0 and 255.\n"
                           "CSV:9: error: Error!! CANOpen Index $2004 is used in line 7 already.\n"
                           "trellim-cli sdo import: 8 errors; var.xml was not changed\n")
                .arg(QString::fromUtf8(access))
                .replace(QStringLiteral("CSV"), csv);
        QCOMPARE(QString::fromUtf8(run.err), expected);
        // Any error at all leaves var.xml exactly as it was before the import.
        QCOMPARE(ReadFile(project + QStringLiteral("/var.xml")), before);
    }

    void Import_RefusedFiles_VarXmlUntouched_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("message");
        QTest::newRow("1401 rows") << ExportedTable(1401)
                                   // 400 of the rows before it span two lines
                                   << "PATH:1802: error: the file holds more than 1400 rows, the most the SDO table "
                                      "takes; this line and the rest of the file were not read\n";
        // Without the header, the first data row is read as the header. The message names every
        // required column that is missing and quotes each unknown header cell.
        QTest::newRow("no header") << ExportedTable(2).mid(kExportHeader.size()).replace(",,,,,\r\n", "\r\n")
                                   << "PATH:1: error: the header line must name the columns Index,Address,AddressWord,"
                                      "Quantity,ReadWrite,Mnemonic (no column Index, Address, AddressWord, Quantity, "
                                      "ReadWrite, Mnemonic; unknown column \"$2000\", \"10.0.0.0\", \"0\", \"0\", "
                                      "\"RO - Holding Register (Fun 3)\", \"Temp0\")\n";
        QTest::newRow("quote never closed")
            << kHeader + "$2000,10.0.0.1,0,1,RO - Holding Register (Fun 3),\"open\r\n"
            << "PATH:2: error: the file is not well-formed: a quoted cell is never closed\n";
        // The byte 0xB0 alone is not valid UTF-8. The literal is split after it because a hex
        // escape would otherwise also consume the C that follows.
        QTest::newRow("not UTF-8") << kHeader
                                          + "$2000,10.0.0.1,0,1,RO - Holding Register (Fun 3),Druck \xb0"
                                            "C\r\n"
                                   << "PATH:2: error: the file is not UTF-8 text; save it as CSV in UTF-8\n";
        // The file may hold U+FFFD itself: the line is the bad byte's.
        QTest::newRow("not UTF-8, after a U+FFFD")
            << kHeader
                   + "$2000,10.0.0.1,0,1,RO - Holding Register (Fun 3),\xef\xbf\xbd\r\n"
                     "$2001,10.0.0.1,0,1,RO - Holding Register (Fun 3),\"two\r\nlines\"\r\n"
                     "$2002,10.0.0.1,0,1,RO - Holding Register (Fun 3),Druck \xb0"
                     "C\r\n"
            << "PATH:5: error: the file is not UTF-8 text; save it as CSV in UTF-8\n";
        QTest::newRow("not UTF-8, CR line ends")
            << QByteArray(kHeader).replace("\r\n", "\r") + "\r$2000,10.0.0.1,0,1,RO - Holding Register (Fun 3),\xff\r"
            << "PATH:3: error: the file is not UTF-8 text; save it as CSV in UTF-8\n";
        // U+0007 is valid UTF-8 but is not a character XML allows, so import refuses it and names
        // the attribute it was meant for.
        QTest::newRow("control character")
            << kHeader + "$2000,10.0.0.1,0,1,RO - Holding Register (Fun 3),bell\x07\r\n"
            << "PATH:2: error: The value of attribute Mnemonic holds the character U+0007, which cannot be "
               "stored in an XML document.\n";
        // An empty file has no line to point to, so the message has no line number after the path.
        QTest::newRow("empty file") << QByteArray()
                                    << "PATH: error: the file is empty; it needs the header line Index,Address,"
                                       "AddressWord,Quantity,ReadWrite,Mnemonic\n";
    }

    void Import_RefusedFiles_VarXmlUntouched()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, message);
        Fixture f;
        const QString project = f.NewProject();
        const QByteArray before = ReadFile(project + QStringLiteral("/var.xml"));
        const QString path = f.Csv(csv);

        const CliRun run = Import(project, path);

        QCOMPARE(run.exitCode, 1);
        // Each refused file yields exactly one error line and then a summary that uses the
        // singular "1 error".
        QCOMPARE(QString::fromUtf8(run.err),
                 QString(message).replace(QStringLiteral("PATH"), path)
                     + QStringLiteral("trellim-cli sdo import: 1 error; var.xml was not changed\n"));
        QCOMPARE(ReadFile(project + QStringLiteral("/var.xml")), before);
    }

    void Import_TooManyRowsAndErrors_StopsAndListsTheFirst100_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("1500 rows") << 1500;
        // Used to take half a minute and gigabytes; the benchmark bench_sdo_csv_import times it.
        QTest::newRow("a million rows") << 1000000;
    }

    void Import_TooManyRowsAndErrors_StopsAndListsTheFirst100()
    {
        QFETCH(int, rows);
        Fixture f;
        const QString project = f.NewProject();
        const QByteArray before = ReadFile(project + QStringLiteral("/var.xml"));
        // One error a row: a single cell.
        const QString csv = f.Csv(kHeader + QByteArray("x\n").repeated(rows));

        const CliRun run = Import(project, csv);

        QCOMPARE(run.exitCode, 1);
        const QStringList lines = QString::fromUtf8(run.err).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 101);
        QCOMPARE(lines.first(), csv + QStringLiteral(":2: error: the line has 1 cells, the header 6"));
        QCOMPARE(lines.at(99), csv + QStringLiteral(":101: error: the line has 1 cells, the header 6"));
        // The total is 1401 for both 1500 rows and a million rows, so the count does not grow with
        // the file beyond that point.
        QCOMPARE(lines.last(),
                 QStringLiteral("trellim-cli sdo import: 1401 errors (the first 100 listed); var.xml was not changed"));
        QCOMPARE(ReadFile(project + QStringLiteral("/var.xml")), before);
    }

    void Import_TableVarXmlCannotHold_RefusedAtTheBoundary()
    {
        Fixture f;
        const QString project = f.NewProject();
        const QByteArray row = "$2000,10.0.0.1,0,1,RO - Holding Register (Fun 3),";
        QCOMPARE(Import(project, f.Csv(kHeader + row + "\r\n")).exitCode, 0);
        // The documents' read limit; "&" is written as "&amp;".
        const qint64 oneRowTable = ReadFile(project + QStringLiteral("/var.xml")).size();
        // rowBytes is that row element alone, without the root's start and end tags.
        const qint64 rowBytes = oneRowTable - QByteArray("<C_TO_Customer_Protocol></C_TO_Customer_Protocol>").size();
        // room is what is left below 32 MiB (33554432 bytes). Each "&" is written as "&amp;", five
        // bytes, so room / 5 ampersands plus room % 5 "x" fill it exactly. For example, room 12
        // gives two "&" (10 bytes) and two "x".
        const qint64 room = 32 * 1024 * 1024 - oneRowTable;
        const QByteArray largest = QByteArray(room / 5, '&') + QByteArray(room % 5, 'x');

        const CliRun fits = Import(project, f.Csv(kHeader + row + largest + "\r\n"));

        QCOMPARE(fits.err, QByteArray());
        QCOMPARE(fits.exitCode, 0);
        // The fitting import must make var.xml exactly 32 MiB, and export must still read it back.
        QCOMPARE(ReadFile(project + QStringLiteral("/var.xml")).size(), 32 * 1024 * 1024);
        const CliRun readBack = Export(project);
        QCOMPARE(readBack.err, QByteArray());
        QCOMPARE(readBack.exitCode, 0);

        const QString csv =
            f.Csv(kHeader + "$2001,10.0.0.1,0,1,RO - Holding Register (Fun 3),small\r\n" + row + largest + "x\r\n");
        const CliRun tooLarge = Import(project, csv);

        QCOMPARE(tooLarge.exitCode, 1);
        QCOMPARE(
            QString::fromUtf8(tooLarge.err),
            QStringLiteral("%1:3: error: up to this row var.xml would take %2 bytes, more than the 32 MiB the tool "
                           "reads back; shorten the mnemonics (XML writes & < > and quotes as 4 to 6 characters)\n"
                           "trellim-cli sdo import: 1 error; var.xml was not changed\n")
                .arg(csv)
                .arg(32 * 1024 * 1024 + 1 + rowBytes + 5)); // and row 2, "small"
        // The refused import leaves the 32 MiB table in place.
        QCOMPARE(ReadFile(project + QStringLiteral("/var.xml")).size(), 32 * 1024 * 1024);
    }

#ifndef Q_OS_WIN
    void Import_BackslashInNames_IsPartOfTheName()
    {
        Fixture f;
        // On this system, "\\" is an ordinary character of a name. The folder "pro/ject" and the
        // one-row "x/y.csv" are decoys for the paths a backslash-as-separator reading would reach.
        const QString project = f.NewProject(QStringLiteral("pro\\ject"));
        // What the names would mean with "\\" as a separator.
        QVERIFY(QDir(f.dir.path()).mkpath(QStringLiteral("pro/ject")));
        QVERIFY(QDir(f.dir.path()).mkpath(QStringLiteral("x")));
        f.Csv(ExportedTable(1), QStringLiteral("x/y.csv"));
        const QString csv = f.Csv(ExportedTable(2), QStringLiteral("x\\y.csv"));

        const CliRun run = Import(project, csv);

        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        // The two-row table proves that import read "x\\y.csv", and the next check proves it wrote
        // into "pro\\ject".
        QCOMPARE(Export(project).out, ExportedTable(2));
        QVERIFY(!QFile::exists(f.dir.filePath(QStringLiteral("pro/ject/var.xml"))));
    }
#endif

    // The value columns: an import with them writes decoding.xml beside
    // var.xml (the SDO entries the file's, the PDO words' kept), export gives
    // them back; an import without them leaves decoding.xml as it is.
    void ValueColumns_ImportWritesDecoding_ExportGivesThemBack()
    {
        Fixture f;
        const QString project = f.NewProject();
        const QString decoding = project + QStringLiteral("/decoding.xml");
        // The seeded decoding.xml holds an SDO entry for $2005, which the CSV lacks, and a PDO
        // word entry. After the import, the SDO entries are the CSV's, so $2005 is gone, while the
        // PdoWord line is kept.
        WriteFile(decoding,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Decoding>\n"
                  " <Sdo Index=\"$2005\" Type=\"int16\" Order=\"\" Scale=\"\" Offset=\"\" Unit=\"\"/>\n"
                  " <PdoWord Pdo=\"TP1\" Word=\"1\" Type=\"int16\" Order=\"\" Scale=\"\" Offset=\"\" Unit=\"A\"/>\n"
                  "</Decoding>\n");
        // Row $2001 has all value columns empty and gets no Sdo entry, so the import reports 2 row
        // formats for 3 rows. Type and Order are written back in normalised case: Float32 becomes
        // float32 and cdab becomes CDAB.
        const QByteArray rows = "$2000,10.0.0.1,0,2,RO - Holding Register (Fun 3),volts,Float32,cdab,,,V\r\n"
                                "$2001,10.0.0.1,2,1,RO - Holding Register (Fun 3),plain,,,,,\r\n"
                                "$2002,10.0.0.1,3,1,RO - Holding Register (Fun 3),temp,int16,,0.1,-40,\xc2\xb0\x43\r\n";

        const CliRun imported = Import(project, f.Csv(kExportHeader + rows));

        QCOMPARE(imported.err, QByteArray());
        QCOMPARE(imported.exitCode, 0);
        QCOMPARE(QString::fromUtf8(imported.out),
                 QStringLiteral("Wrote %1/var.xml: 3 rows\nWrote %2: 2 row formats\n").arg(project, decoding));
        QCOMPARE(ReadFile(decoding),
                 QByteArray(
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Decoding>\n"
                     " <Sdo Index=\"$2000\" Type=\"float32\" Order=\"CDAB\" Scale=\"\" Offset=\"\" Unit=\"V\"/>\n"
                     " <Sdo Index=\"$2002\" Type=\"int16\" Order=\"\" Scale=\"0.1\" Offset=\"-40\" "
                     "Unit=\"\xc2\xb0\x43\"/>\n"
                     " <PdoWord Pdo=\"TP1\" Word=\"1\" Type=\"int16\" Order=\"\" Scale=\"\" Offset=\"\" Unit=\"A\"/>\n"
                     "</Decoding>\n"));
        QCOMPARE(Export(project).out, kExportHeader + QByteArray(rows).replace("Float32,cdab", "float32,CDAB"));

        // Without the columns: the table changes, decoding.xml does not.
        const QByteArray before = ReadFile(decoding);
        // A CSV without the value columns replaces the table but leaves decoding.xml byte for byte
        // as it was.
        QCOMPARE(
            Import(project, f.Csv(kHeader + "$2000,10.0.0.1,0,2,RO - Holding Register (Fun 3),volts\r\n")).exitCode, 0);
        QCOMPARE(ReadFile(decoding), before);
    }

    void ValueColumns_Refused_NothingChanged_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QByteArray>("decoding"); // what decoding.xml holds before
        QTest::addColumn<QString>("message");

        const QByteArray row = "$2000,10.0.0.1,0,2,RO - Holding Register (Fun 3),m,";
        // Only three value columns are named here, Type, Scale and Unit, so each row ends with
        // cells in that order after the mnemonic.
        const QByteArray header = "Index,Address,AddressWord,Quantity,ReadWrite,Mnemonic,Type,Scale,Unit\r\n";
        QTest::newRow("unknown type")
            << header + row + "float,,V\r\n"
            << QByteArray()
            << "PATH:2: error: Type 'float' is not known; use uint16, int16, uint32, int32, float32, hex or "
               "bits.\ntrellim-cli sdo import: 1 error; var.xml was not changed\n";
        // The quoted "0,1" is a single cell, and a decimal comma in Scale is refused rather than
        // read as 0.1.
        QTest::newRow("scale with a decimal comma")
            << header + row + "int16,\"0,1\",V\r\n"
            << QByteArray()
            << "PATH:2: error: Scale '0,1' is not a number; write it with a point, as 0.1 or -40.\ntrellim-cli sdo "
               "import: 1 error; var.xml was not changed\n";
        QTest::newRow("unit XML cannot store")
            << header + row + "int16,,\x07\r\n"
            << QByteArray()
            << "PATH:2: error: The value of attribute Unit holds the character U+0007, which cannot be stored in an "
               "XML document.\ntrellim-cli sdo import: 1 error; var.xml was not changed\n";
        // A decoding.xml that cannot be parsed blocks the whole import, and the message reports
        // that neither file was changed.
        QTest::newRow("damaged decoding.xml kept")
            << header + row + "int16,,V\r\n"
            << QByteArray("<Decoding><Sdo")
            << "decoding.xml: error: Premature end of document. Line: 1 <Decoding><Sdo\ntrellim-cli sdo import: "
               "decoding.xml cannot be read whole, so the formats of the CSV "
               "cannot go into it; var.xml and decoding.xml were not changed\n";
    }

    void ValueColumns_Refused_NothingChanged()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QByteArray, decoding);
        QFETCH(QString, message);
        Fixture f;
        const QString project = f.NewProject();
        const QString decodingPath = project + QStringLiteral("/decoding.xml");
        // With no decoding bytes, no file is written, and the test then requires that the refused
        // import did not create one.
        if (!decoding.isEmpty())
            WriteFile(decodingPath, decoding);
        const QByteArray before = ReadFile(project + QStringLiteral("/var.xml"));
        const QString path = f.Csv(csv);

        const CliRun run = Import(project, path);

        QCOMPARE(run.exitCode, 1);
        QCOMPARE(QString::fromUtf8(run.err), QString(message).replace(QStringLiteral("PATH"), path));
        QCOMPARE(ReadFile(project + QStringLiteral("/var.xml")), before);
        if (decoding.isEmpty())
            QVERIFY(!QFile::exists(decodingPath));
        else
            QCOMPARE(ReadFile(decodingPath), decoding);
    }

    void Export_ToFile_AndRefusedWhenReadingStops()
    {
        Fixture f;
        const QString project = f.NewProject();
        QCOMPARE(Import(project, f.Csv(ExportedTable(2))).exitCode, 0);
        const QString output = f.dir.filePath(QStringLiteral("out.csv"));

        const CliRun written =
            RunCli({QStringLiteral("sdo"), QStringLiteral("export"), project, QStringLiteral("--output"), output});

        QCOMPARE(written.exitCode, 0);
        QCOMPARE(ReadFile(output), ExportedTable(2));

        // The second row is written without its Quantity attribute, which the export error reports
        // as var.xml row 2.
        WriteFile(
            project + QStringLiteral("/var.xml"),
            trellim::fixtures::VarXml({trellim::fixtures::StandardRow(0),
                                       trellim::fixtures::WithAttribute(trellim::fixtures::StandardRow(1),
                                                                        QStringLiteral("Quantity"), std::nullopt)}));
        const CliRun stopped =
            RunCli({QStringLiteral("sdo"), QStringLiteral("export"), project, QStringLiteral("--output"), output});

        QCOMPARE(stopped.exitCode, 1);
        QCOMPARE(stopped.err, QByteArray("trellim-cli sdo export: var.xml row 2: The row has no attribute "
                                         "Quantity. Nothing was exported: the rows from there on would be missing.\n"));
        // The output file from the earlier export is left as it was, and not cut short to the rows
        // read before the stop.
        QCOMPARE(ReadFile(output), ExportedTable(2));
    }

    void Export_CsvTheImportWouldRefuse_NothingExported()
    {
        Fixture f;
        const QString project = f.NewProject();
        const QString output = f.dir.filePath(QStringLiteral("out.csv"));
        WriteFile(output, "keep");
        // 9 MB of quotes in a single-quoted value: each one doubled in the CSV, past the import's 16 MiB.
        const QByteArray quotes(9 * 1000 * 1000, '"');
        WriteFile(project + QStringLiteral("/var.xml"),
                  "<C_TO_Customer_Protocol><row Index=\"8192\" IP_Add_B1=\"10\" IP_Add_B2=\"0\" IP_Add_B3=\"0\" "
                  "IP_Add_B4=\"1\" Address_Word=\"0\" Quantity=\"1\" Read_Write=\"0\" Mnemonic='"
                      + quotes + "'/></C_TO_Customer_Protocol>");

        const CliRun toFile =
            RunCli({QStringLiteral("sdo"), QStringLiteral("export"), project, QStringLiteral("--output"), output});
        const CliRun toOutput = Export(project);

        const QByteArray message =
            "trellim-cli sdo export: the CSV would take 18000142 bytes, more than the 16 MiB sdo "
            "import reads back; nothing was exported\n";
        // Export to a file and export to standard output are refused with the same message, before
        // writing anything.
        QCOMPARE(toFile.err, message);
        QCOMPARE(toFile.exitCode, 1);
        // The output file keeps its earlier content, and standard output stays empty.
        QCOMPARE(ReadFile(output), QByteArray("keep"));
        QCOMPARE(toOutput.err, message);
        QCOMPARE(toOutput.out, QByteArray());
    }

    // A maker's map imported for two meters: the first replaces the table
    // (and its decoding.xml entries), the second follows it, and each row
    // gets its format; refused maps change nothing.
    void ImportMap_TwoDevices_ThenRefusedLinesChangeNothing()
    {
        Fixture f;
        const QString project = f.NewProject();
        const QString decoding = project + QStringLiteral("/decoding.xml");
        // The seeded $2103 bits entry must not survive: the first import replaces the table's
        // entries, and after the append, $2103 is the second meter's voltage, as float32.
        WriteFile(decoding, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Decoding>\n"
                            " <Sdo Index=\"$2103\" Type=\"bits\" Order=\"\" Scale=\"\" Offset=\"\" Unit=\"\"/>\n"
                            "</Decoding>\n");
        // The map has a title line before its semicolon header. Registers 40001, 40003 and 40010
        // become AddressWord 0, 2 and 9. FLOAT32 takes two words, the Multiplier "0,01" with a
        // decimal comma becomes Scale 0.01, and RW gives the RW holding register access.
        const QString map = f.Csv("EM-3 Modbus map\r\n"
                                  "Register;Description;Data type;R/W;Unit;Multiplier\r\n"
                                  "40001;Voltage L1;FLOAT32;R;V;\r\n"
                                  "40003;Current L1;INT16;R;A;0,01\r\n"
                                  "40010;Mode;UINT16;RW;;\r\n",
                                  QStringLiteral("em3.csv"));
        // Every map import uses --first-index $2100. With --append, the new rows follow the last
        // index in the table instead of replacing it.
        const auto importMap = [&](const QString& file, const QString& device, const QStringList& more = {}) {
            return RunCli(QStringList{QStringLiteral("sdo"), QStringLiteral("import-map"), project, file,
                                      QStringLiteral("--device"), device, QStringLiteral("--first-index"),
                                      QStringLiteral("$2100")}
                          + more);
        };

        CliRun run = importMap(map, QStringLiteral("127.0.0.9"));
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, QByteArray("Imported 3 registers of 127.0.0.9 as $2100-$2102\n"));
        QCOMPARE(run.exitCode, 0);
        // With --append, the second meter's three registers continue at $2103 after $2100-$2102.
        run = importMap(map, QStringLiteral("127.0.0.10"), {QStringLiteral("--append")});
        QCOMPARE(run.out, QByteArray("Imported 3 registers of 127.0.0.10 as $2103-$2105\n"));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(Export(project).out,
                 kExportHeader
                     + "$2100,127.0.0.9,0,2,RO - Holding Register (Fun 3),Voltage L1,float32,,,,V\r\n"
                       "$2101,127.0.0.9,2,1,RO - Holding Register (Fun 3),Current L1,int16,,0.01,,A\r\n"
                       "$2102,127.0.0.9,9,1,\"RW - Holding Register (Fun 3,6)\",Mode,,,,,\r\n"
                       "$2103,127.0.0.10,0,2,RO - Holding Register (Fun 3),Voltage L1,float32,,,,V\r\n"
                       "$2104,127.0.0.10,2,1,RO - Holding Register (Fun 3),Current L1,int16,,0.01,,A\r\n"
                       "$2105,127.0.0.10,9,1,\"RW - Holding Register (Fun 3,6)\",Mode,,,,,\r\n");

        const QByteArray table = ReadFile(project + QStringLiteral("/var.xml"));
        const QByteArray formats = ReadFile(decoding);
        // Both rows are refused and listed: 30001 is an input register, which cannot take RW
        // access, and STRING is not a known type. The summary counts 2 errors.
        run = importMap(
            f.Csv("Register,Name,Type,Access\n30001,Status,U16,RW\n30002,Text,STRING,R\n", QStringLiteral("bad.csv")),
            QStringLiteral("127.0.0.11"), {QStringLiteral("--append")});
        QCOMPARE(run.exitCode, 1);
        const QString bad = f.dir.filePath(QStringLiteral("bad.csv"));
        QCOMPARE(QString::fromUtf8(run.err),
                 QStringLiteral("%1:2: error: register 30001 is an input register, which cannot be written (access "
                                "'RW')\n"
                                "%1:3: error: type 'STRING' is not known; use U16, S16, U32, S32, F32 or the like\n"
                                "trellim-cli sdo import-map: 2 errors; var.xml was not changed\n")
                     .arg(bad));
        // Past the table's 1400 rows: refused whole.
        QByteArray many = "Address\n";
        // 1395 new rows plus the 6 already in the table would make 1401, one past the 1400-row
        // limit, so the whole map is refused.
        for (int i = 0; i < 1395; ++i)
            many += QByteArray::number(i) + "\n";
        run = importMap(f.Csv(many, QStringLiteral("many.csv")), QStringLiteral("127.0.0.11"),
                        {QStringLiteral("--append")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("more than the 1400 rows"), run.err.constData());
        // After all three refusals, var.xml and decoding.xml hold exactly what the two accepted
        // imports left.
        QCOMPARE(ReadFile(project + QStringLiteral("/var.xml")), table);
        QCOMPARE(ReadFile(decoding), formats);
    }

    // The same map as a workbook: the sheet named, numbers and texts as CSV gives them; a
    // CSV named .xlsx and a missing sheet are refused with the file named.
    void ImportMap_Xlsx_SheetNamed_NonWorkbookRefused()
    {
        Fixture f;
        const QString project = f.NewProject();
        const QString workbook = f.dir.filePath(QStringLiteral("em3.xlsx"));
        // The workbook has a first sheet, Notes, that is not a map, so the right sheet must be
        // chosen with --sheet. The map sheet has no access column, and the export shows RO holding
        // registers for it.
        WriteFile(workbook, trellim::test::XlsxOf({{QStringLiteral("Notes"), {{"Made by Kemblo"}}},
                                                   {QStringLiteral("Modbus"),
                                                    {{"Register", "Description", "Data type", "Unit", "Multiplier"},
                                                     {"n:40001", "Voltage L1", "FLOAT32", "V"},
                                                     {"n:40003", "i:Current L1", "INT16", "A", "n:1E-2"}}}}));
        const auto importMap = [&](const QString& file, const QStringList& more) {
            return RunCli(QStringList{QStringLiteral("sdo"), QStringLiteral("import-map"), project, file,
                                      QStringLiteral("--device"), QStringLiteral("127.0.0.9"),
                                      QStringLiteral("--first-index"), QStringLiteral("$2100")}
                          + more);
        };

        // The sheet is named "modbus" but found as "Modbus", so the sheet name is matched without
        // regard to letter case.
        CliRun run = importMap(workbook, {QStringLiteral("--sheet"), QStringLiteral("modbus")});

        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, QByteArray("Imported 2 registers of 127.0.0.9 as $2100-$2101\n"));
        QCOMPARE(run.exitCode, 0);
        // The workbook must give the same rows as the CSV map did for these two registers, with
        // the multiplier cell becoming Scale 0.01.
        QCOMPARE(Export(project).out,
                 kExportHeader
                     + "$2100,127.0.0.9,0,2,RO - Holding Register (Fun 3),Voltage L1,float32,,,,V\r\n"
                       "$2101,127.0.0.9,2,1,RO - Holding Register (Fun 3),Current L1,int16,,0.01,,A\r\n");
        const QByteArray table = ReadFile(project + QStringLiteral("/var.xml"));

        run = importMap(workbook, {QStringLiteral("--sheet"), QStringLiteral("Registers")});
        QCOMPARE(run.exitCode, 1);
        // A sheet that is not found is refused with the workbook's path and the names of all its
        // sheets, in order.
        QCOMPARE(QString::fromUtf8(run.err),
                 QStringLiteral("trellim-cli sdo import-map: \"%1\" has no sheet \"Registers\"; its sheets are: "
                                "Notes, Modbus.\n")
                     .arg(workbook));
        // A CSV named .xlsx is refused by its content, since it is not a zip archive; the .xlsx
        // name alone does not make it a workbook.
        const QString fake = f.Csv("Register,Name\n40001,A\n", QStringLiteral("fake.xlsx"));
        run = importMap(fake, {});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("is not an .xlsx workbook (no zip archive)"), run.err.constData());
        run = importMap(f.Csv("Register,Name\n40001,A\n", QStringLiteral("plain.csv")),
                        {QStringLiteral("--sheet"), QStringLiteral("Modbus")});
        // --sheet given for a .csv file is a usage error, exit 2, and not a refused map.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains("--sheet:"), run.err.constData());
        // None of the refused runs after the workbook import touched var.xml.
        QCOMPARE(ReadFile(project + QStringLiteral("/var.xml")), table);
    }

    void Sdo_UsageErrors_Exit2_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("no action") << QStringList{"sdo"}
                                   << QByteArray("trellim-cli sdo: missing export, import or import-map");
        QTest::newRow("unknown action") << QStringList{"sdo", "merge"}
                                        << QByteArray("trellim-cli sdo: unknown action 'merge'");
        QTest::newRow("import without file")
            << QStringList{"sdo", "import", "p"} << QByteArray("trellim-cli sdo import: missing FILE.csv");
        QTest::newRow("import-map without --device")
            << QStringList{"sdo", "import-map", "p", "m.csv", "--first-index", "0x2100"}
            << QByteArray("trellim-cli sdo import-map: --device IP is required");
        // "21O0" has a letter O in place of a zero, so the index cannot be read as a number.
        QTest::newRow("import-map, bad --first-index")
            << QStringList{"sdo", "import-map", "p", "m.csv", "--device", "10.0.0.1", "--first-index", "21O0"}
            << QByteArray("trellim-cli sdo import-map: --first-index: '21O0' is not a valid integer value");
        QTest::newRow("import-map, unknown --column field")
            << QStringList{"sdo",      "import-map",    "p",      "m.csv",    "--device",
                           "10.0.0.1", "--first-index", "0x2100", "--column", "colour=Farbe"}
            << QByteArray("trellim-cli sdo import-map: --column 'colour=Farbe'");
        QTest::newRow("import, one too many") << QStringList{"sdo", "import", "p", "a.csv", "b.csv"}
                                              << QByteArray("trellim-cli sdo import: unexpected argument 'b.csv'");
    }

    void Sdo_UsageErrors_Exit2()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, start);

        const CliRun run = RunCli(arguments);

        QCOMPARE(run.exitCode, 2);
        // Only the start of the message is fixed, so usage text that follows it may change without
        // breaking these rows.
        QVERIFY2(run.err.startsWith(start), run.err.constData());
    }
};

QTEST_GUILESS_MAIN(SdoCsvCliTest)
#include "test_sdo_csv_cli.moc"
