/*
 * Tests the decoding document, which stores a type, byte order, scale, offset and unit for each
 * SDO index and each PDO word. The tests cover writing it to bytes and reading it back, reading
 * hand-written or damaged files, reading and writing it on disk, picking a usable format for
 * display, dropping entries whose row or word is gone, and checking entries against the SDO rows
 * and PDO settings. Helpers build the cell texts, SDO rows and mapped PDO words that the tests
 * feed in. They also turn findings into one-line strings so whole lists compare at once. Each slot
 * builds its own data, and no state is shared between slots.
 */
#include "common/testfiles.h"
#include "documents/error.h"
#include "documents/pdosettings.h"
#include "documents/sdovariables.h"
#include "documents/valueformats.h"

#include <QTemporaryDir>
#include <QTest>

using namespace trellim;
using trellim::fixtures::ReadFile;
using trellim::fixtures::WriteFile;

namespace {

// Short names for the two directions, so PDO word keys read as {T, 1, 4} in the tests.
constexpr auto T = PdoDirection::Transmit;
constexpr auto R = PdoDirection::Receive;

// Builds the five cells in the order type, order, scale, offset, unit; cells left out are empty
// strings, so Cells("hex") sets the type alone.
ValueFormatTexts Cells(const char* type, const char* order = "", const char* scale = "", const char* offset = "",
                       const char* unit = "")
{
    return {QString::fromUtf8(type), QString::fromUtf8(order), QString::fromUtf8(scale), QString::fromUtf8(offset),
            QString::fromUtf8(unit)};
}

// An SDO grid row with only Index and Quantity varying; the address, address word and first access
// code are fixed, so checks that use the row see only index and register count change.
SdoGridRow Row(const char* index, const char* quantity)
{
    SdoGridRow row;
    row.Index = QLatin1String(index);
    row.Address = QStringLiteral("10.0.0.5");
    row.AddressWord = QStringLiteral("0");
    row.Quantity = QLatin1String(quantity);
    row.Access = AccessCodeTexts[0];
    return row;
}

// Gives a PDO word a device and data address so it counts as mapped. The word is 1-based as in the
// keys, so word 4 writes Words[3].
void MapWord(PdoSettings& settings, PdoDirection direction, int pdo, int word)
{
    PdoWordCells& cells = settings.Pdo(direction, pdo).Words[static_cast<std::size_t>(word - 1)];
    cells.AddDev = QStringLiteral("10.0.0.7");
    cells.AddData = QStringLiteral("100");
}

// A finding as "code place: severity line field: message" for comparing lists.
QString Described(const Finding& finding)
{
    // The format yields, for example, "values.bad-scale var.xml:4: error 0 Scale: ...". The line
    // is 0 where a finding has no file line, and the field is empty where a finding concerns no
    // column.
    return QStringLiteral("%1 %2: %3 %4 %5: %6")
        .arg(FindingRuleCode(finding.Rule), PlaceText(finding.Place),
             finding.Level == Severity::Error ? QStringLiteral("error") : QStringLiteral("warning"))
        .arg(finding.Place.Line)
        .arg(finding.Place.Field, finding.Message);
}

// Keeps the order of the findings, so a comparison also checks the order in which they are
// reported.
QStringList Described(const Findings& findings)
{
    QStringList lines;
    for (const Finding& finding : findings)
        lines.append(Described(finding));
    return lines;
}

} // namespace

class ValueFormatsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The document as written, read back to the same entries and written
    // again to the same bytes.
    void RoundTrip_ByteStable()
    {
        // The entries are set out of index order and in mixed case to show that writing sorts and
        // normalises them.
        ValueFormats formats;
        formats.SetSdo(0x2010, Cells("int16", "ba", "0.1", "-40", "°C"));
        formats.SetSdo(0x2000, Cells("FLOAT32", "", "", "", "V"));
        formats.SetSdo(0x2005, Cells("", "", "", "", "a\"b<&>\tc"));
        formats.SetSdo(0x2006, Cells("double", "XY")); // kept as typed for the check to name
        formats.SetPdoWord({R, 3, 2}, Cells("hex"));
        formats.SetPdoWord({T, 1, 4}, Cells("uint16"));
        // Setting all-empty cells stores nothing, so the read below finds four SDO entries, not
        // five.
        formats.SetSdo(0x2007, Cells("")); // an empty entry is no entry

        // The whole document is built in memory. The read back is checked both against the
        // expected bytes and against a second write.
        const QByteArray bytes = ValueFormatsBytes(formats);
        const ValueFormatsRead read = ValueFormatsFromBytes(bytes);

        // SDO entries come out by ascending index, written as $ and four hex digits, and then PDO
        // words with TP1 before RP3. Known types are lowercased and known orders uppercased ("ba"
        // becomes BA), while "double" and "XY" are written as typed. Quote, <, &, > and tab in the
        // unit are escaped, tab as &#x9;, and the degree sign is written as UTF-8 bytes.
        QCOMPARE(bytes,
                 QByteArray(
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<Decoding>\n"
                     " <Sdo Index=\"$2000\" Type=\"float32\" Order=\"\" Scale=\"\" Offset=\"\" Unit=\"V\"/>\n"
                     " <Sdo Index=\"$2005\" Type=\"\" Order=\"\" Scale=\"\" Offset=\"\" "
                     "Unit=\"a&quot;b&lt;&amp;&gt;&#x9;c\"/>\n"
                     " <Sdo Index=\"$2006\" Type=\"double\" Order=\"XY\" Scale=\"\" Offset=\"\" Unit=\"\"/>\n"
                     " <Sdo Index=\"$2010\" Type=\"int16\" Order=\"BA\" Scale=\"0.1\" Offset=\"-40\" "
                     "Unit=\"\xC2\xB0"
                     "C\"/>\n"
                     " <PdoWord Pdo=\"TP1\" Word=\"4\" Type=\"uint16\" Order=\"\" Scale=\"\" Offset=\"\" Unit=\"\"/>\n"
                     " <PdoWord Pdo=\"RP3\" Word=\"2\" Type=\"hex\" Order=\"\" Scale=\"\" Offset=\"\" Unit=\"\"/>\n"
                     "</Decoding>\n"));
        // A clean read has no problems and is Whole, meaning nothing in the file is dropped at the
        // next save.
        QVERIFY(read.Problems.isEmpty());
        QVERIFY(read.Whole);
        QCOMPARE(read.Formats.Sdo.size(), 4);
        // The order read back is the uppercased BA that was written, not the "ba" first set.
        QCOMPARE(*read.Formats.ForSdo(0x2010), Cells("int16", "BA", "0.1", "-40", "°C"));
        QCOMPARE(*read.Formats.ForSdo(0x2005), Cells("", "", "", "", "a\"b<&>\tc"));
        QCOMPARE(*read.Formats.ForPdoWord({R, 3, 2}), Cells("hex"));
        // Writing what was read yields the same bytes, so loading and saving an unchanged file
        // does not alter it.
        QCOMPARE(ValueFormatsBytes(read.Formats), bytes);
    }

    void Empty_WritesTheRootAlone()
    {
        // Default-constructed formats have no entries, so only the declaration and an empty root
        // are written.
        const QByteArray bytes = ValueFormatsBytes({});

        QCOMPARE(bytes, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Decoding>\n</Decoding>\n"));
        // Reading that file back gives no entries, so an empty file round-trips to empty formats.
        QVERIFY(ValueFormatsFromBytes(bytes).Formats.IsEmpty());
    }

    // Hand-written files: attributes left out are empty cells, names in any
    // case, indexes in decimal.
    void Read_HandWritten()
    {
        // The entries use single quotes and a comment after the root. Index 8193 is decimal for
        // $2001, the PDO name is lowercase, and the word number has a leading space.
        const ValueFormatsRead read = ValueFormatsFromBytes("<Decoding><!-- meter -->\n"
                                                            "  <Sdo Index='8193' Type='Float32'/>\n"
                                                            "  <PdoWord Pdo='rp2' Word=' 4' Unit='A'/>\n"
                                                            "</Decoding>");

        QVERIFY(read.Problems.isEmpty());
        QVERIFY(read.Whole);
        // Type text is kept as written in the file ("Float32"); only writing normalises it.
        QCOMPARE(*read.Formats.ForSdo(0x2001), Cells("Float32"));
        // Attributes that are absent read as empty cells, so this word has only its unit.
        QCOMPARE(*read.Formats.ForPdoWord({R, 2, 4}), Cells("", "", "", "", "A"));
    }

    // Entries that cannot be kept: each a warning at its line; the others are read.
    void Read_EntriesLeftOut()
    {
        // Each faulty entry sits on its own line, so every warning below can be matched to its
        // line, from 3 to 12.
        const ValueFormatsRead read = ValueFormatsFromBytes("<Decoding>\n"
                                                            " <Sdo Index=\"$2000\" Type=\"float32\"/>\n"
                                                            " <Sdo Type=\"int16\"/>\n"
                                                            " <Sdo Index=\"banana\"/>\n"
                                                            " <Sdo Index=\"8192\" Type=\"int16\"/>\n"
                                                            " <PdoWord Pdo=\"TP5\" Word=\"1\"/>\n"
                                                            " <PdoWord Pdo=\"RP2\" Word=\"5\"/>\n"
                                                            " <PdoWord Word=\"1\"/>\n"
                                                            " <Note/>\n"
                                                            " <Sdo Index=\"70000\"/>\n"
                                                            " <PdoWord Pdo=\"TP1\" Word=\"1\" Type=\"bits\"/>\n"
                                                            " <PdoWord Pdo=\"tp1\" Word=\"1\"/>\n"
                                                            "</Decoding>\n");

        QCOMPARE(
            Described(read.Problems),
            (QStringList{
                "xml.attribute-missing decoding.xml: warning 3 Index: The Sdo entry has no attribute Index; it is "
                "left out at the next save.",
                "values.bad-entry decoding.xml: warning 4 Index: The Sdo entry's Index 'banana' is not a CANopen "
                "index; it is left out at the next save.",
                "values.duplicate-entry decoding.xml: warning 5 Index: A second entry for index $2000; the first "
                "is kept, this one is left out at the next save.",
                "values.bad-entry decoding.xml: warning 6 Pdo: The PdoWord entry's Pdo 'TP5' names no PDO (TP1 to "
                "TP4, RP1 to RP4); it is left out at the next save.",
                "values.bad-entry decoding.xml: warning 7 Word: The PdoWord entry's Word '5' is not a word 1 to 4; "
                "it is left out at the next save.",
                "xml.attribute-missing decoding.xml: warning 8 Pdo: The PdoWord entry has no attribute Pdo; it is "
                "left out at the next save.",
                "values.bad-entry decoding.xml: warning 9 : The element Note is not an entry (Sdo or PdoWord); it "
                "is left out at the next save.",
                "values.bad-entry decoding.xml: warning 10 Index: The Sdo entry's Index '70000' is not a CANopen "
                "index; it is left out at the next save.",
                "values.duplicate-entry decoding.xml: warning 12 : A second entry for Transmit PDO 1 word 1; the "
                "first is kept, this one is left out at the next save.",
            }));
        // Any dropped entry makes the read not Whole, which tells the caller that the next save
        // would lose something.
        QVERIFY(!read.Whole);
        QCOMPARE(read.Formats.Sdo.keys(), QList<std::uint16_t>{0x2000});
        QCOMPARE(*read.Formats.ForSdo(0x2000), Cells("float32"));
        // The first entry for TP1 word 1 (type bits) is kept, and the lowercase repeat is dropped.
        QCOMPARE(read.Formats.PdoWords.keys(), (QList<PdoWordKey>{{T, 1, 1}}));
        QCOMPARE(*read.Formats.ForPdoWord({T, 1, 1}), Cells("bits"));
    }

    // Files that give no entries: an error each, never a crash.
    void Read_Damaged_data()
    {
        // Each row gives the input, the rule code of the single expected error and its line; a
        // line of 0 means the line is not compared.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("line");

        // clang-format off
        QTest::newRow("cut short") << QByteArray("<Decoding>\n <Sdo Index=\"$2000\"") << "xml.parse" << 2;
        QTest::newRow("not XML") << QByteArray("Index;Type\n8192;float32\n") << "xml.parse" << 1;
        QTest::newRow("empty") << QByteArray() << "xml.parse" << 0;
        // Well-formed XML under another root is not a parse error but a missing Decoding element.
        QTest::newRow("another root") << QByteArray("<C_TO_Customer_Protocol/>") << "xml.element-missing" << 0;
        QTest::newRow("invalid UTF-8") << QByteArray("<Decoding>\n<Sdo Index=\"1\" Unit=\"\xFF\"/></Decoding>")
                                       << "xml.parse" << 2;
        // A document that declares entities is refused as a parse error, even though its root is
        // Decoding.
        QTest::newRow("entity bomb") << QByteArray("<!DOCTYPE d [<!ENTITY a \"aaaa\">]><Decoding/>") << "xml.parse" << 1;
        // clang-format on
    }

    void Read_Damaged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, code);
        QFETCH(int, line);

        const ValueFormatsRead read = ValueFormatsFromBytes(bytes);

        // Exactly one finding is expected: a damaged file stops the read at its first error
        // instead of listing more.
        QCOMPARE(read.Problems.size(), 1);
        QCOMPARE(FindingRuleCode(read.Problems[0].Rule), code);
        QCOMPARE(read.Problems[0].Level, Severity::Error);
        // The finding names the decoding file, whatever path the bytes came from.
        QCOMPARE(read.Problems[0].Place.Document, QStringLiteral("decoding.xml"));
        if (line > 0)
            QCOMPARE(read.Problems[0].Place.Line, line);
        // No partial entries survive an error, and the read is never Whole.
        QVERIFY(read.Formats.IsEmpty());
        QVERIFY(!read.Whole);
    }

    // Every cut of a document reads without a crash: a finding, or every entry
    // when only the last line end is cut.
    void Read_EveryPrefix()
    {
        ValueFormats formats;
        // The unit holds &, < and >, so some cuts fall inside an escape sequence.
        formats.SetSdo(0x2000, Cells("float32", "CDAB", "0.1", "-40", "°C & <V>"));
        formats.SetPdoWord({R, 4, 4}, Cells("bits"));
        const QByteArray bytes = ValueFormatsBytes(formats);

        // Every length from 0 up to one short of the full size is tried, so the loop never reads
        // the whole document.
        for (qsizetype length = 0; length < bytes.size(); ++length) {
            const ValueFormatsRead read = ValueFormatsFromBytes(bytes.left(length));
            // A cut either reports a problem or, when only the final line end is missing, reads
            // every entry. It never gives partial entries without a finding. The failing length is
            // printed.
            QVERIFY2(!read.Problems.isEmpty() || read.Formats == formats, qPrintable(QString::number(length)));
        }
        // The full bytes read to exactly the formats that were written.
        QCOMPARE(ValueFormatsFromBytes(bytes).Formats, formats);
    }

    // What the watch asks for a row: a usable format, or none to show it raw.
    void UsableFormat_NoneWhenMissingOrRefused()
    {
        ValueFormats formats;
        // The type and order are in mixed and lower case; the usable format still maps them to
        // Float32 and CDAB.
        formats.SetSdo(0x2000, Cells("Float32", "cdab", "", "", "V"));
        // An unknown type gives no usable format, so the value is shown raw.
        formats.SetSdo(0x2001, Cells("double"));
        // A scale with a decimal comma is not a number, so this word also gets no usable format.
        formats.SetPdoWord({T, 2, 3}, Cells("int16", "", "0,1"));

        const auto usable = UsableSdoFormat(formats, 0x2000);

        QVERIFY(usable);
        QCOMPARE(usable->Type, ValueType::Float32);
        QCOMPARE(usable->Order, ValueOrder::CDAB);
        QCOMPARE(usable->Unit, QStringLiteral("V"));
        QCOMPARE(UsableSdoFormat(formats, 0x2001), std::nullopt);
        QCOMPARE(UsableSdoFormat(formats, 0x2002), std::nullopt);
        QCOMPARE(UsablePdoWordFormat(formats, {T, 2, 3}), std::nullopt);
    }

    void ReadFile_MissingUnreadableOrTooLarge()
    {
        // Three reads are prepared: a file that does not exist, a folder in its place, and a file
        // just over the size limit.
        QTemporaryDir dir;
        const QString path = dir.filePath(ValueFormatsFileName);
        const QString folder = dir.filePath(QStringLiteral("folder"));
        QDir().mkpath(folder);
        const QString large = dir.filePath(QStringLiteral("large.xml"));
        // ValueFormatsMaxBytes spaces plus the root tags puts the file over the limit by the
        // length of those tags.
        WriteFile(large, QByteArray("<Decoding>") + QByteArray(ValueFormatsMaxBytes, ' ') + "</Decoding>");

        const ValueFormatsRead missing = ReadValueFormats(path);
        const ValueFormatsRead notAFile = ReadValueFormats(folder);
        const ValueFormatsRead tooLarge = ReadValueFormats(large);

        // A missing file is not an error. It reads as an empty, Whole document, as for a project
        // that has no decoding file yet.
        QVERIFY(missing.Problems.isEmpty());
        QVERIFY(missing.Whole);
        QVERIFY(missing.Formats.IsEmpty());
        // A folder and an oversized file each give one file.read error and a read that is not
        // Whole.
        for (const ValueFormatsRead* read : {&notAFile, &tooLarge}) {
            QCOMPARE(read->Problems.size(), 1);
            QCOMPARE(FindingRuleCode(read->Problems[0].Rule), QStringLiteral("file.read"));
            QVERIFY(!read->Whole);
        }
        // The size error names the file, so the user can tell which file was refused.
        QVERIFY2(tooLarge.Problems[0].Message.contains(QStringLiteral("large.xml")),
                 qPrintable(tooLarge.Problems[0].Message));
    }

    void WriteFile_ReadsBackAndFailsWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(ValueFormatsFileName);
        ValueFormats formats;
        // A first write puts a known file on disk, whose bytes are kept to compare after the
        // failed write.
        formats.SetSdo(0x2000, Cells("float32", "CDAB", "", "", "kWh"));
        WriteValueFormats(path, formats);
        const QByteArray written = ReadFile(path);
        ValueFormats unstorable = formats;
        // A control character cannot be stored in XML, so writing these formats must fail.
        unstorable.SetSdo(0x2001, Cells("", "", "", "", "\x01"));

        // The failed write throws Error and leaves the earlier file in place, as the two
        // comparisons below check.
        QVERIFY_THROWS_EXCEPTION(Error, WriteValueFormats(path, unstorable));

        QCOMPARE(ReadValueFormats(path).Formats, formats);
        QCOMPARE(ReadFile(path), written);
        // A folder that does not exist is also reported as Error rather than being created.
        QVERIFY_THROWS_EXCEPTION(
            Error, WriteValueFormats(dir.filePath(QStringLiteral("no/such/folder/decoding.xml")), formats));
    }

    void DropGoneEntries_KeepsCurrentRowsAndWords()
    {
        // The second row's index 8193 is decimal for $2001, and a row whose index does not parse
        // adds no key.
        const QList<SdoGridRow> rows{Row("$2000", "2"), Row("8193", "1"), Row("not an index", "1")};
        PdoSettings pdo = PdoDefaults();
        MapWord(pdo, T, 1, 1);
        // A word that has a mnemonic but no address still counts as current, so its entry
        // survives.
        pdo.Pdo(R, 4).Words[2].Mnemonic = QStringLiteral("Speed"); // named but not yet addressed
        ValueFormats formats;
        for (const std::uint16_t index : {0x2000, 0x2001, 0x3000})
            formats.SetSdo(index, Cells("int16"));
        formats.SetPdoWord({T, 1, 1}, Cells("int16"));
        formats.SetPdoWord({T, 1, 2}, Cells("int16"));
        formats.SetPdoWord({R, 4, 3}, Cells("int16"));
        formats.SetPdoWord({R, 1, 1}, Cells("int16"));

        // Three entries are expected to go: $3000 has no row, and TP1 word 2 and RP1 word 1 are
        // neither mapped nor named.
        const int dropped = DropGoneEntries(formats, CurrentValueFormatKeys(rows, pdo));

        QCOMPARE(dropped, 3);
        QCOMPARE(formats.Sdo.keys(), (QList<std::uint16_t>{0x2000, 0x2001}));
        // The keys come out in map order, with the transmit word before the receive word.
        QCOMPARE(formats.PdoWords.keys(), (QList<PdoWordKey>{{T, 1, 1}, {R, 4, 3}}));
    }

    // Every rule of the check, at the row or word and column it concerns.
    void Check_NamesRowsAndCells()
    {
        // Rows are 1-based in the places below, so $2001 is row 2 and its repeat is row 5. The
        // repeat draws no finding, since the entry is checked against row 2. Row 8 has Quantity 0
        // and draws none either.
        const QList<SdoGridRow> rows{Row("$2000", "2"), Row("$2001", "1"), Row("$2002", "3"), Row("$2003", "4"),
                                     Row("$2001", "2"), Row("$2004", "1"), Row("$2006", "1"), Row("$2007", "0")};
        PdoSettings pdo = PdoDefaults();
        MapWord(pdo, T, 1, 1);
        MapWord(pdo, R, 3, 2);
        MapWord(pdo, T, 4, 4);
        ValueFormats formats;
        formats.SetSdo(0x2000, Cells("float32", "CDAB", "0.1", "", "V")); // fine
        formats.SetSdo(0x2001, Cells("float32"));                         // first row of $2001 has one register
        formats.SetSdo(0x2002, Cells("uint32"));                          // three registers
        formats.SetSdo(0x2003, Cells("double", "", "0,5"));               // unknown type, decimal comma
        formats.SetSdo(0x2004, Cells("hex", "", "", "10"));               // offset on hex
        formats.SetSdo(0x2005, Cells("int16"));                           // no such row
        formats.SetSdo(0x2006, Cells("int32", "BA", "0"));                // wrong order, scale 0, one register
        formats.SetSdo(0x2007, Cells("int32"));                           // Quantity 0: nothing is read
        formats.SetPdoWord({T, 1, 1}, Cells("int32"));                    // a PDO word is one register
        formats.SetPdoWord({R, 3, 2}, Cells("int16", "ABCD"));
        formats.SetPdoWord({T, 4, 4}, Cells("bits", "BA")); // fine
        formats.SetPdoWord({T, 2, 1}, Cells("int16"));      // word not mapped

        // The check reports in a fixed order: SDO rows in grid order, then SDO entries without a
        // row, then PDO words with transmit before receive.
        const Findings findings = CheckValueFormats(formats, rows, pdo);

        // An unknown type, a scale that does not parse, an unfit order and a zero scale are
        // errors. A width that does not fit the register count, a scale on hex and an entry whose
        // row or word is gone are warnings. Row 4 draws both a type error and a scale error, and
        // row 7 draws three findings.
        QCOMPARE(Described(findings),
                 (QStringList{
                     "values.wide-type-one-register var.xml:2: warning 0 Type: Type float32 takes two registers, but "
                     "this has one; its value is shown raw.",
                     "values.wide-type-odd-count var.xml:3: warning 0 Type: Type uint32 takes two registers per value, "
                     "but this has 3; the last register gives no value.",
                     "values.unknown-type var.xml:4: error 0 Type: Type 'double' is not known; use uint16, int16, "
                     "uint32, int32, float32, hex or bits.",
                     "values.bad-scale var.xml:4: error 0 Scale: Scale '0,5' is not a number; write it with a point, "
                     "as 0.1 or -40.",
                     "values.bad-scale var.xml:6: warning 0 Offset: Scale and Offset do not apply to type hex, which "
                     "shows the word as it is.",
                     "values.bad-order var.xml:7: error 0 Order: Order BA does not go with type int32; use ABCD, CDAB, "
                     "BADC or DCBA.",
                     "values.bad-scale var.xml:7: error 0 Scale: Scale '0' would show every value as the Offset; use a "
                     "number other than 0, or leave it empty for 1.",
                     "values.wide-type-one-register var.xml:7: warning 0 Type: Type int32 takes two registers, but "
                     "this has one; its value is shown raw.",
                     "values.row-gone decoding.xml: warning 0 Index: No SDO row has index $2005; its entry is dropped "
                     "at the next save.",
                     "values.wide-type-one-register pdo.xml:TP1_W1: warning 0 Type: Type int32 takes two registers, "
                     "but this has one; its value is shown raw.",
                     "values.row-gone decoding.xml:TP2_W1: warning 0 : Transmit PDO 2 word 1 is not mapped; its entry "
                     "is dropped at the next save.",
                     "values.bad-order pdo.xml:RP3_W2: error 0 Order: Order ABCD does not go with type int16; use AB "
                     "or BA.",
                 }));
    }

    // Nothing to say about a project without entries or with sound ones.
    void Check_SoundEntries()
    {
        const QList<SdoGridRow> rows{Row("$2000", "2"), Row("$2001", "4")};
        ValueFormats formats;
        // Upper-case type, lower-case order, exponent scale and negative offset are all accepted.
        formats.SetSdo(0x2000, Cells("FLOAT32", "dcba", "1e3", "-0.5", "W"));
        // int32 over four registers is an even count, two values, so no odd-count warning.
        formats.SetSdo(0x2001, Cells("int32", "", "", "", ""));

        // With no entries at all, nothing is reported, whatever the rows are.
        QVERIFY(CheckValueFormats({}, rows, PdoDefaults()).isEmpty());
        QVERIFY(CheckValueFormats(formats, rows, PdoDefaults()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(ValueFormatsTest)
#include "test_valueformats.moc"
