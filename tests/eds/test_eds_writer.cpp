// The EDS writer: the whole text against a hand-written CiA 306 file, the
// variable objects built from var.xml rows, and the errors that must leave
// the output file alone.

#include "documents/error.h"
#include "documents/sdotable.h"
#include "documents/xmldocument.h"
#include "eds/edswriter.h"

#include "common/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using trellim::EdsVariable;
using trellim::EdsVariables;
using trellim::EdsWriter;
using trellim::Error;
using trellim::Finding;
using trellim::FindingError;
using trellim::FindingPlace;
using trellim::Findings;
using trellim::SdoTableFromBytes;
using trellim::Severity;
using trellim::fixtures::ReadFile;
using trellim::fixtures::WriteFile;

namespace {

// Drives EdsWriter directly on var.xml tables written into a temporary folder and inspects the EDS
// text it produces. WriteFor writes a table (or none, when the bytes are null), runs WriteEdsFile
// and reads the result back. ManufacturerList and VariableRun cut out the two generated parts of
// the text so data rows can compare them byte for byte, and SectionLines lists the section headers
// of the long runs. Other tests check the rows LoadEdsVariables keeps, errors that leave existing
// and new output files as they were, and warnings returned as Findings while the file is still
// written.
const QString kDataFolder = QStringLiteral(TRELLIM_TEST_DATA "/eds");

QByteArray Table(const QByteArray& rows)
{
    // Wraps row elements in the root element the writer reads; an empty argument gives a table
    // with no rows.
    return "<C_TO_Customer_Protocol>" + rows + "</C_TO_Customer_Protocol>";
}

// Lines given with LF, as the file has them with CR LF.
QByteArray Crlf(const QByteArray& lines)
{
    QByteArray text = lines;
    // replace works on the local copy, so the caller's bytes stay as given; every LF becomes CR
    // LF.
    return text.replace("\n", "\r\n");
}

// The generated runs of a whole EDS text: the [ManufacturerObjects] section
// and everything between the fixed communication objects and [6000].
QByteArray ManufacturerList(const QByteArray& eds)
{
    const qsizetype start = eds.indexOf("[ManufacturerObjects]\r\n");
    const qsizetype end = eds.indexOf("[1000]\r\n");
    // Returns an empty array when either marker is missing or [1000] comes first, so a broken
    // layout fails the comparison instead of cutting a wrong span.
    return start < 0 || end < start ? QByteArray() : eds.mid(start, end - start);
}

QByteArray VariableRun(const QByteArray& eds)
{
    const QByteArray lastFixed = "[1A03sub4]\r\n";
    const qsizetype fixed = eds.indexOf(lastFixed);
    // The variable objects begin after the blank line that ends [1A03sub4]; the +4 skips that CR
    // LF CR LF pair.
    const qsizetype start = eds.indexOf("\r\n\r\n", fixed) + 4;
    const qsizetype end = eds.indexOf("[6000]\r\n");
    // A missing marker yields the literal <not found>, which no expected run equals, while an
    // empty run stays possible when no variables lie between the fixed objects and [6000].
    return fixed < 0 || end < start ? QByteArray("<not found>") : eds.mid(start, end - start);
}

QStringList SectionLines(const QByteArray& text)
{
    QStringList sections;
    for (const QByteArray& line : text.split('\n')) {
        // Only lines opening with [ are headers; trimmed removes the CR left over from splitting
        // CR LF text on LF.
        if (line.startsWith('['))
            sections << QString::fromLatin1(line.trimmed());
    }
    return sections;
}

} // namespace

class EdsWriterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void WholeFile_MatchesHandWrittenEds();
    void WholeFile_RepeatedWriteReplacesAndIsIdentical();

    void VariableObjects_data();
    void VariableObjects();
    void VariableObjects_QuantityTwelveUsesHexSubIndexes();
    void VariableObjects_LargestVariable();
    void LoadEdsVariables_KeepsLowBitsAndOrder();
    void LoadEdsVariables_FromARead_OwnStopRule();

    void Errors_data();
    void Errors();
    void Errors_OutputCannotBeCreated_data();
    void Errors_OutputCannotBeCreated();

    void Warnings_data();
    void Warnings();

private:
    QByteArray WriteFor(const QByteArray& varXml);

    std::unique_ptr<QTemporaryDir> dir_;
};

void EdsWriterTest::init()
{
    // A fresh folder per test function keeps one test's var.xml and out.eds out of the next.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

QByteArray EdsWriterTest::WriteFor(const QByteArray& varXml)
{
    const QString variables = dir_->filePath(QStringLiteral("var.xml"));
    const QString output = dir_->filePath(QStringLiteral("out.eds"));
    // A null varXml leaves var.xml unwritten, so the writer meets a missing file; the no var.xml
    // data row expects an empty object list then, not an exception.
    if (!varXml.isNull())
        WriteFile(variables, varXml);
    EdsWriter writer;
    writer.WriteEdsFile(variables, output);
    return ReadFile(output);
}

void EdsWriterTest::WholeFile_MatchesHandWrittenEds()
{
    const QString output = dir_->filePath(QStringLiteral("project.eds"));

    EdsWriter writer;
    writer.WriteEdsFile(kDataFolder + QStringLiteral("/project/var.xml"), output);

    const QByteArray expected = ReadFile(kDataFolder + QStringLiteral("/expected.eds"));
    // Guards the fixture itself: it must end with PDOMapping=1 and a blank line, as
    // VariableObjects requires of every generated file.
    QVERIFY(expected.endsWith("PDOMapping=1\r\n\r\n"));
    const QByteArray actual = ReadFile(output);
    // On a mismatch, comparing line by line reports the first differing line instead of two whole
    // files; the size check then catches extra or missing trailing lines.
    if (actual != expected) {
        const QList<QByteArray> want = expected.split('\n');
        const QList<QByteArray> got = actual.split('\n');
        for (qsizetype i = 0; i < std::min(want.size(), got.size()); ++i)
            QCOMPARE(QString::fromLatin1(got[i]), QString::fromLatin1(want[i]));
        QCOMPARE(got.size(), want.size());
    }
    // The writer keeps the rows it loaded in file order, each as index, quantity and access code.
    const EdsVariables rows{{0x2004, 2, 1}, {0x2000, 1, 0}, {0x4000, 0, 2}};
    QCOMPARE(writer.Variables(), rows);
}

void EdsWriterTest::WholeFile_RepeatedWriteReplacesAndIsIdentical()
{
    const QString variables = kDataFolder + QStringLiteral("/project/var.xml");
    const QString output = dir_->filePath(QStringLiteral("again.eds"));
    const QByteArray expected = ReadFile(kDataFolder + QStringLiteral("/expected.eds"));
    // A longer file in the way: replaced, not overwritten in place or appended to.
    WriteFile(output, QByteArray(expected.size() * 2, 'x'));

    // One writer runs twice, so the second write must give the same bytes rather than add to what
    // the first left.
    EdsWriter writer;
    writer.WriteEdsFile(variables, output);
    const QByteArray first = ReadFile(output);
    writer.WriteEdsFile(variables, output);

    QCOMPARE(first, expected);
    QCOMPARE(ReadFile(output), expected);
}

void EdsWriterTest::VariableObjects_data()
{
    QTest::addColumn<QByteArray>("varXml"); // null: no var.xml at all
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QByteArray>("objects");

    // A table with no rows and no table at all both give a zero count and no variable objects.
    const QByteArray emptyList = Crlf("[ManufacturerObjects]\nSupportedObjects=0\n\n");
    QTest::newRow("no var.xml") << QByteArray() << emptyList << QByteArray();
    QTest::newRow("empty table") << QByteArray("<C_TO_Customer_Protocol/>") << emptyList << QByteArray();

    // 8192 is decimal for 2000h. Quantity 1 gives one plain object (ObjectType 0x07) instead of a
    // record, and Read_Write 2 gives ro.
    QTest::newRow("quantity 1, input register is read-only")
        << Table(R"(<row Index="8192" Quantity="1" Read_Write="2"/>)")
        << Crlf("[ManufacturerObjects]\nSupportedObjects=1\n1=0x2000\n\n")
        << Crlf("[2000]\nParameterName=SDO_1\nObjectType=0x07\nDataType=0x0006\n"
                "AccessType=ro\nDefaultValue=0x0000\nPDOMapping=0\n\n");

    // Quantity 0 still makes a record (ObjectType 0x09) holding only sub0, whose value 0x00 is the
    // word count; SubNumber counts sub0 itself, so it is 1.
    QTest::newRow("quantity 0, read-write: sub0 only")
        << Table(R"(<row Index="$5FFF" Quantity="0" Read_Write="1"/>)")
        << Crlf("[ManufacturerObjects]\nSupportedObjects=1\n1=0x5FFF\n\n")
        << Crlf("[5FFF]\nSubNumber=1\nParameterName=SDO_1\nObjectType=0x09\n\n"
                "[5FFFsub0]\nParameterName=Number of Entries\nObjectType=0x07\nDataType=0x0005\n"
                "AccessType=ro\nDefaultValue=0x00\nPDOMapping=0\n\n");

    // Index may use 0x and lower-case digits, and the list prints it upper-case. Quantity 2 gives
    // SubNumber 3 (sub0 plus two words), sub0 holds 0x02, and the words are named SDO_1_Word_1 and
    // SDO_1_Word_2; Read_Write 0 gives ro like 2 did.
    QTest::newRow("quantity 2, holding register read-only")
        << Table(R"(<row Index="0x2abc" Quantity="2" Read_Write="0"/>)")
        << Crlf("[ManufacturerObjects]\nSupportedObjects=1\n1=0x2ABC\n\n")
        << Crlf("[2ABC]\nSubNumber=3\nParameterName=SDO_1\nObjectType=0x09\n\n"
                "[2ABCsub0]\nParameterName=Number of Entries\nObjectType=0x07\nDataType=0x0005\n"
                "AccessType=ro\nDefaultValue=0x02\nPDOMapping=0\n\n"
                "[2ABCsub1]\nParameterName=SDO_1_Word_1\nObjectType=0x07\nDataType=0x0006\n"
                "AccessType=ro\nDefaultValue=0x0000\nPDOMapping=0\n\n"
                "[2ABCsub2]\nParameterName=SDO_1_Word_2\nObjectType=0x07\nDataType=0x0006\n"
                "AccessType=ro\nDefaultValue=0x0000\nPDOMapping=0\n\n");

    // Rows are counted, not distinct indexes, and never sorted.
    QTest::newRow("duplicate indexes, unsorted, unknown access code")
        << Table(R"(<row Index="12288" Quantity="1" Read_Write="1"/>)"
                 R"(<row Index="8192" Quantity="1" Read_Write="7"/>)"
                 R"(<row Index="12288" Quantity="1" Read_Write="1"/>)")
        << Crlf("[ManufacturerObjects]\nSupportedObjects=3\n1=0x3000\n2=0x2000\n3=0x3000\n\n")
        << Crlf("[3000]\nParameterName=SDO_1\nObjectType=0x07\nDataType=0x0006\n"
                "AccessType=rw\nDefaultValue=0x0000\nPDOMapping=0\n\n"
                "[2000]\nParameterName=SDO_2\nObjectType=0x07\nDataType=0x0006\n"
                "AccessType=ro\nDefaultValue=0x0000\nPDOMapping=0\n\n"
                "[3000]\nParameterName=SDO_3\nObjectType=0x07\nDataType=0x0006\n"
                "AccessType=rw\nDefaultValue=0x0000\nPDOMapping=0\n\n");
}

void EdsWriterTest::VariableObjects()
{
    QFETCH(QByteArray, varXml);
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, objects);

    const QByteArray eds = WriteFor(varXml);

    QCOMPARE(ManufacturerList(eds), list);
    QCOMPARE(VariableRun(eds), objects);
    // Whatever the rows, the fixed objects after the variables must still close the file.
    QVERIFY(eds.endsWith("PDOMapping=1\r\n\r\n"));
}

void EdsWriterTest::VariableObjects_QuantityTwelveUsesHexSubIndexes()
{
    // Quantity 12 passes sub-index 9, so sub-indexes go on in hex as A, B and C, while word names
    // stay decimal: subA is Word_10.
    const QByteArray objects = VariableRun(WriteFor(Table(R"(<row Index="8192" Quantity="1" Read_Write="0"/>)"
                                                          R"(<row Index="8193" Quantity="12" Read_Write="1"/>)")));

    const QStringList expected{"[2000]",     "[2001]",     "[2001sub0]", "[2001sub1]", "[2001sub2]",
                               "[2001sub3]", "[2001sub4]", "[2001sub5]", "[2001sub6]", "[2001sub7]",
                               "[2001sub8]", "[2001sub9]", "[2001subA]", "[2001subB]", "[2001subC]"};
    QCOMPARE(SectionLines(objects), expected);
    QVERIFY(objects.contains("[2001]\r\nSubNumber=13\r\nParameterName=SDO_2\r\nObjectType=0x09\r\n\r\n"));
    // sub0 holds the word count 12 as 0x0C and is read-only, although this row's words are rw.
    QVERIFY(objects.contains("AccessType=ro\r\nDefaultValue=0x0C\r\n"));
    QVERIFY(objects.contains("[2001subA]\r\nParameterName=SDO_2_Word_10\r\nObjectType=0x07\r\n"
                             "DataType=0x0006\r\nAccessType=rw\r\nDefaultValue=0x0000\r\n"
                             "PDOMapping=0\r\n\r\n"));
    QVERIFY(objects.endsWith("[2001subC]\r\nParameterName=SDO_2_Word_12\r\nObjectType=0x07\r\n"
                             "DataType=0x0006\r\nAccessType=rw\r\nDefaultValue=0x0000\r\n"
                             "PDOMapping=0\r\n\r\n"));
}

void EdsWriterTest::VariableObjects_LargestVariable()
{
    // 24575 is 5FFFh, the top of the allowed range, with 255 words, the most the quantity byte can
    // hold.
    const QByteArray objects = VariableRun(WriteFor(Table(R"(<row Index="24575" Quantity="255" Read_Write="1"/>)")));

    const QStringList sections = SectionLines(objects);
    // 257 headers are the record, sub0 and 255 words; position 17 is word 16, the first whose
    // sub-index, 10h, needs two hex digits.
    QCOMPARE(sections.size(), 257);
    QCOMPARE(sections.at(17), QStringLiteral("[5FFFsub10]"));
    QCOMPARE(sections.last(), QStringLiteral("[5FFFsubFF]"));
    // SubNumber 256 counts sub0 together with the 255 words, while sub0's value stays the word
    // count 0xFF.
    QVERIFY(objects.startsWith("[5FFF]\r\nSubNumber=256\r\n"));
    QVERIFY(objects.contains("DefaultValue=0xFF\r\n"));
    QVERIFY(objects.contains("[5FFFsubFF]\r\nParameterName=SDO_1_Word_255\r\n"));
}

void EdsWriterTest::LoadEdsVariables_KeepsLowBitsAndOrder()
{
    const QString variables = dir_->filePath(QStringLiteral("var.xml"));
    // Quantity and access wider than their fields keep their low bits; a second load starts afresh.
    WriteFile(variables, Table(R"(<row Index="$2001" Quantity="257" Read_Write="$101" Mnemonic="x"/>)"
                               R"(<row Index="24575" Quantity=" 0x10" Read_Write="-$FF"/>)"));
    EdsWriter writer;
    writer.LoadEdsVariables(variables);
    writer.LoadEdsVariables(variables);

    // 257 and $101 each keep 1 in their low byte, and -$FF keeps 01; the leading blank in ' 0x10'
    // is accepted, and Index 24575 becomes 0x5FFF. The extra Mnemonic attribute is ignored.
    const EdsVariables expected{{0x2001, 1, 1}, {0x5FFF, 0x10, 0x01}};
    QCOMPARE(writer.Variables(), expected);

    // Loading a missing file clears the rows kept from the previous load.
    writer.LoadEdsVariables(dir_->filePath(QStringLiteral("missing.xml")));
    QVERIFY(writer.Variables().empty());
}

// The EDS takes var.xml as read once; it refuses a comment among the rows,
// which the image passes over, and names the file it is given.
void EdsWriterTest::LoadEdsVariables_FromARead_OwnStopRule()
{
    const QByteArray row = R"(<row Index="8192" Quantity="1" Read_Write="1"/>)";
    EdsWriter writer;
    // This overload takes a table already read by SdoTableFromBytes, so the rows come from bytes,
    // not from a path.
    writer.LoadEdsVariables(SdoTableFromBytes(Table(row + row)));
    QCOMPARE(writer.Variables().size(), std::size_t(2));

    try {
        writer.LoadEdsVariables(SdoTableFromBytes(Table(row + "<!-- c -->" + row)));
        QFAIL("a comment among the rows was taken");
    } catch (const FindingError& error) {
        // The comment stands second among the table's children, so the finding points at row 2 of
        // var.xml.
        QCOMPARE(error.where().Place, FindingPlace::In(QStringLiteral("var.xml")).AtRow(2));
    }
    // The failed load keeps no rows, not even the one read before the comment.
    QVERIFY(writer.Variables().empty());

    try {
        writer.LoadEdsVariables(SdoTableFromBytes("<!-- c -->" + Table(row)));
        QFAIL("a comment before the table was taken");
    } catch (const Error& error) {
        QCOMPARE(error.message(), QStringLiteral("var.xml: The SDO table does not start the document (a comment "
                                                 "comes before it); remove what precedes the table."));
    }
}

void EdsWriterTest::Errors_data()
{
    QTest::addColumn<QByteArray>("varXml");
    QTest::addColumn<QString>("message");

    // Each message names the file and the 1-based row, and a missing attribute is reported by its
    // name.
    QTest::newRow("no Index") << Table(R"(<row Quantity="1" Read_Write="1"/>)")
                              << QStringLiteral("var.xml row 1: attribute Index is missing");
    QTest::newRow("no Quantity") << Table(R"(<row Index="8192" Read_Write="1"/>)")
                                 << QStringLiteral("var.xml row 1: attribute Quantity is missing");
    QTest::newRow("no Read_Write, second row")
        << Table(R"(<row Index="8192" Quantity="1" Read_Write="1"/><row Index="8193" Quantity="1"/>)")
        << QStringLiteral("var.xml row 2: attribute Read_Write is missing");
    QTest::newRow("Index not an integer")
        << Table(R"(<row Index="abc" Quantity="1" Read_Write="1"/>)")
        << QStringLiteral("var.xml row 1: attribute Index holds 'abc', which is not a valid integer value");
    // Index is parsed before Quantity is looked up, so the bad Index is reported although Quantity
    // is missing too.
    QTest::newRow("Index read before a missing Quantity")
        << Table(R"(<row Index="2000h" Read_Write="1"/>)")
        << QStringLiteral("var.xml row 1: attribute Index holds '2000h', which is not a valid integer value");
    // An empty attribute has its own message, separate from missing and from not an integer.
    QTest::newRow("empty Quantity") << Table(R"(<row Index="8192" Quantity="" Read_Write="1"/>)")
                                    << QStringLiteral("var.xml row 1: attribute Quantity is empty");
    QTest::newRow("Read_Write with trailing blank")
        << Table(R"(<row Index="8192" Quantity="1" Read_Write="1 "/>)")
        << QStringLiteral("var.xml row 1: attribute Read_Write holds '1 ', which is not a valid integer value");

    // Outside 2000h to 5FFFh a variable would collide with the fixed objects
    // (Device Type at 1000h, the PDO objects from 6000h) or be no index at all.
    QTest::newRow("index $1000, third row")
        << Table(R"(<row Index="8192" Quantity="1" Read_Write="1"/><row Index="8193" Quantity="1" Read_Write="1"/>)"
                 R"(<row Index="$1000" Quantity="1" Read_Write="1"/>)")
        << QStringLiteral("var.xml row 3: CANopen index $1000 is outside $2000 to $5FFF");
    // $6000 is the first index past the range: 5FFFh is allowed, 6000h is not.
    QTest::newRow("index $6000") << Table(R"(<row Index="$6000" Quantity="1" Read_Write="1"/>)")
                                 << QStringLiteral("var.xml row 1: CANopen index $6000 is outside $2000 to $5FFF");
    QTest::newRow("index $0000") << Table(R"(<row Index="0" Quantity="1" Read_Write="1"/>)")
                                 << QStringLiteral("var.xml row 1: CANopen index $0000 is outside $2000 to $5FFF");
    // The whole value is checked: the low 16 bits of $12001 are 2001h, inside the range, yet the
    // row is refused, unlike Quantity and Read_Write, which keep their low bits.
    QTest::newRow("index $12001, low bits in range")
        << Table(R"(<row Index="$12001" Quantity="1" Read_Write="1"/>)")
        << QStringLiteral("var.xml row 1: CANopen index $12001 is outside $2000 to $5FFF");

    // The table must come first; a declaration before it would hide every row.
    QTest::newRow("declaration before the table")
        << "<?xml version=\"1.0\"?>" + Table(R"(<row Index="8192" Quantity="1" Read_Write="1"/>)")
        << QStringLiteral("var.xml: The SDO table does not start the document (an XML declaration comes before "
                          "it); remove what precedes the table.");
    QTest::newRow("comment before the table")
        << "<!-- made by hand -->" + Table(R"(<row Index="8192" Quantity="1" Read_Write="1"/>)")
        << QStringLiteral("var.xml: The SDO table does not start the document (a comment comes before it); "
                          "remove what precedes the table.");
    // A comment after a row counts as row 2 and fails with a row message, unlike a comment before
    // the table.
    QTest::newRow("comment as a row")
        << Table(R"(<row Index="8192" Quantity="1" Read_Write="1"/><!-- spare -->)")
        << QStringLiteral("var.xml row 2: a comment or text stands where a row element was expected");

    // The parser's own text, exactly as the XML access reports it.
    const QByteArray broken = "<C_TO_Customer_Protocol>\n<row Index=\"8192\" Quantity=\"1\"";
    // The expected text is taken from XmlDocument itself, so the case follows the parser's own
    // wording; it must carry a Line: part.
    QString parseError;
    try {
        trellim::XmlDocument().LoadFromBytes(broken);
    } catch (const trellim::Error& error) {
        parseError = error.message();
    }
    QVERIFY(parseError.contains(QStringLiteral("\nLine: ")));
    QTest::newRow("not well-formed") << broken << parseError;
}

void EdsWriterTest::Errors()
{
    QFETCH(QByteArray, varXml);
    QFETCH(QString, message);
    const QString variables = dir_->filePath(QStringLiteral("var.xml"));
    const QString existing = dir_->filePath(QStringLiteral("existing.eds"));
    const QString fresh = dir_->filePath(QStringLiteral("fresh.eds"));
    WriteFile(variables, varXml);
    WriteFile(existing, "previous EDS\r\n");

    EdsWriter writer;
    // Both an existing output and one not yet created are tried with the same writer, to show a
    // failure neither changes the first nor creates the second.
    for (const QString& output : {existing, fresh}) {
        try {
            writer.WriteEdsFile(variables, output);
            QFAIL("no error thrown");
        } catch (const trellim::Error& error) {
            // Messages holding a %1 placeholder get the var.xml path filled in; the others compare
            // as written.
            QCOMPARE(error.message(), message.contains(u"%1") ? message.arg(variables) : message);
        }
    }

    QCOMPARE(ReadFile(existing), QByteArray("previous EDS\r\n"));
    QVERIFY(!QFile::exists(fresh));
    // Only var.xml and existing.eds remain; counting hidden files too shows that no temporary or
    // partly written file was left beside them.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void EdsWriterTest::Errors_OutputCannotBeCreated_data()
{
    QTest::addColumn<QString>("output");
    QTest::newRow("missing folder") << QStringLiteral("no/such/folder/out.eds");
    QTest::newRow("a folder in the way") << QStringLiteral("folder.eds");
}

void EdsWriterTest::Errors_OutputCannotBeCreated()
{
    QFETCH(QString, output);
    const QString path = dir_->filePath(output);
    // folder.eds is created for both rows, so the second row finds a directory where the output
    // file should go.
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("folder.eds")));

    try {
        EdsWriter().WriteEdsFile(kDataFolder + QStringLiteral("/project/var.xml"), path);
        QFAIL("no error thrown");
    } catch (const trellim::Error& error) {
        // The message must start with the quoted path and then carry the system's reason after it.
        const QString prefix = QStringLiteral("Cannot create file \"%1\". ").arg(path);
        QVERIFY2(error.message().startsWith(prefix), qPrintable(error.message()));
        QVERIFY2(error.message().size() > prefix.size(), "the system's reason is missing");
    }
    // The directory in the way stays a directory and stays empty, so nothing was written into it
    // either.
    QVERIFY(QFileInfo(dir_->filePath(QStringLiteral("folder.eds"))).isDir());
    QVERIFY(QDir(dir_->filePath(QStringLiteral("folder.eds"))).isEmpty());
}

void EdsWriterTest::Warnings_data()
{
    QTest::addColumn<QByteArray>("varXml");
    QTest::addColumn<QStringList>("warnings");

    // Builds a read-write row from index text and a word count, so rows differ only where the
    // warnings look.
    const auto row = [](const char* index, int quantity) {
        return QByteArray(R"(<row Index=")") + index + R"(" Quantity=")" + QByteArray::number(quantity)
               + R"(" Read_Write="1"/>)";
    };
    // 254 words is the highest quantity that draws no warning.
    QTest::newRow("clean project") << Table(row("$2000", 2) + row("$2001", 254)) << QStringList();
    // 8192 and $2000 are the same index. A shared index gives one warning, on the first row using
    // it, naming the later rows.
    QTest::newRow("two rows share $2000")
        << Table(row("8192", 1) + row("$2001", 1) + row("$2000", 1))
        << QStringList{"var.xml row 1: CANopen index $2000 is used by row 3 too; the EDS then holds several [2000] "
                       "sections, which CANopen tools refuse or read as one"};
    // Warnings come in row order, and the quantity warning stands apart from the shared-index one.
    QTest::newRow("three rows share $5FFF, quantity 255 before them")
        << Table(row("$2000", 255) + row("$5FFF", 1) + row("$5FFF", 1) + row("$5FFF", 1))
        << QStringList{"var.xml row 1: Quantity 255 puts word 255 at sub-index FFh, which CANopen reserves; at most "
                       "254 words describe cleanly",
                       "var.xml row 2: CANopen index $5FFF is used by rows 3 and 4 too; the EDS then holds several "
                       "[5FFF] sections, which CANopen tools refuse or read as one"};
}

// The file is written as asked (the device serves every row); the warnings
// say what a CANopen tool will make of it.
void EdsWriterTest::Warnings()
{
    QFETCH(QByteArray, varXml);
    QFETCH(QStringList, warnings);
    const QString variables = dir_->filePath(QStringLiteral("var.xml"));
    const QString output = dir_->filePath(QStringLiteral("out.eds"));
    WriteFile(variables, varXml);

    const Findings found = EdsWriter().WriteEdsFile(variables, output);

    QStringList messages;
    for (const Finding& finding : found) {
        // Every finding must be a warning, so an error would fail the test even with matching
        // texts.
        QCOMPARE(finding.Level, Severity::Warning);
        // MessageBoxText turns each finding into text that includes the file and row prefix, so
        // the comparison covers that prefix too.
        messages << MessageBoxText(finding);
    }
    QCOMPARE(messages, warnings);
    QVERIFY(QFile::exists(output));
}

QTEST_GUILESS_MAIN(EdsWriterTest)
#include "test_eds_writer.moc"
