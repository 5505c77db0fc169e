// CheckMapping: registers of one device read or written by several rows and
// PDO words, and PDO words past their PDO's length, each warned once at the
// later place with the first other place named.

#include "check/mappingchecks.h"
#include "check/projectcheck.h"
#include "common/testfiles.h"
#include "documents/documentnames.h"

#include <QTemporaryDir>
#include <QTest>

using namespace trellim;
using namespace trellim::fixtures;

namespace {

// "device register quantity access", access 0 RO holding, 1 RW holding, 2 RO input.
SdoGridRow SdoRow(const char* device, int reg, int quantity, int access)
{
    // Every row gets the same index, so the rows in Overlaps_data differ only by device, start
    // register, quantity and access code.
    SdoGridRow row;
    row.Index = QStringLiteral("$2000");
    row.Address = QString::fromLatin1(device);
    row.AddressWord = QString::number(reg);
    row.Quantity = QString::number(quantity);
    row.Access = AccessCodeText(access);
    return row;
}

// Pdo and Number read as in the place names ({t, 2, 3} is reported as TP2_W3). Number is 1-based
// because Overlaps indexes Words with Number - 1.
struct Word {
    PdoDirection Direction;
    int Pdo;
    int Number;
    const char* Device;
    int Register;
};

// Puts the rule code before each finding's line, so one QCOMPARE checks rule, place, severity,
// message and the order CheckMapping returns them in.
QStringList Lines(const Findings& findings)
{
    QStringList lines;
    for (const Finding& finding : findings)
        lines << FindingRuleCode(finding.Rule) + u' ' + FindingLine(finding);
    return lines;
}

} // namespace

class MappingChecksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // var.xml places name a row by its 1-based position in the rows list (var.xml:2 is the second
    // SdoRow). Each overlap is warned at the later place and names the earliest other place.
    void Overlaps_data()
    {
        QTest::addColumn<QList<SdoGridRow>>("rows");
        QTest::addColumn<QList<Word>>("words");
        QTest::addColumn<int>("length"); // the length position of every PDO (3: 4 words)
        QTest::addColumn<QStringList>("expected");

        const auto t = PdoDirection::Transmit;
        const auto r = PdoDirection::Receive;
        // These four rows share no register. Another device, the same registers as input
        // registers, and register 12 right after rows 10-11 all stay apart. The word's register 13
        // follows row 4's single register 12.
        QTest::newRow("apart: other device, other area, next register")
            << QList<SdoGridRow>{SdoRow("10.0.0.1", 10, 2, 0), SdoRow("10.0.0.2", 10, 2, 0),
                                 SdoRow("10.0.0.1", 10, 2, 2), SdoRow("10.0.0.1", 12, 1, 0)}
            << QList<Word>{{t, 1, 1, "10.0.0.1", 13}} << 3 << QStringList();
        // Row 1 reads 10-13, row 2 reads 12-15, row 3 reads 13. Row 2 meets row 1 at 12-13. Row 3
        // meets rows 1 and 2: one is named and the other is counted as "1 more place". Row 2 gets
        // no warning for row 3, because row 3 is the later place. The word reads 11, inside row 1.
        QTest::newRow("read twice, the overlap named, counted once per place")
            << QList<SdoGridRow>{SdoRow("10.0.0.1", 10, 4, 0), SdoRow("10.0.0.1", 12, 4, 0),
                                 SdoRow("10.0.0.1", 13, 1, 0)}
            << QList<Word>{{t, 2, 3, "10.0.0.1", 11}} << 3
            << QStringList{
                   QStringLiteral("mapping.read-twice var.xml:2: warning: Registers 12-13 of 10.0.0.1 (holding "
                                  "registers) are also read by var.xml row 1"),
                   QStringLiteral("mapping.read-twice var.xml:3: warning: Register 13 of 10.0.0.1 (holding "
                                  "registers) is also read by var.xml row 1 and 1 more place"),
                   QStringLiteral("mapping.read-twice pdo.xml:TP2_W3: warning: Register 11 of 10.0.0.1 (holding "
                                  "registers) is also read by var.xml row 1")};
        // The second row's device is written with leading zeros but is read as the same device.
        // The message spells it without them. Rows 5-6 and 6 overlap at register 6.
        QTest::newRow("input registers overlap among themselves; device spelt differently")
            << QList<SdoGridRow>{SdoRow("10.0.0.1", 5, 2, 2), SdoRow("010.0.0.001", 6, 1, 2)} << QList<Word>{} << 3
            << QStringList{QStringLiteral("mapping.read-twice var.xml:2: warning: Register 6 of 10.0.0.1 (input "
                                          "registers) is also read by var.xml row 1")};
        // Row 2 writes register 20, and row 1 and the transmit word read it as read-only, so each
        // later place gets a write-read warning. For the word, that warning comes before its
        // read-twice one. The read-twice names only row 1, with no more places, so the read-write
        // row 2 is not counted as a reader.
        QTest::newRow("read-write row and read-only places, both ways round")
            << QList<SdoGridRow>{SdoRow("10.0.0.1", 20, 1, 0), SdoRow("10.0.0.1", 20, 1, 1)}
            << QList<Word>{{t, 1, 1, "10.0.0.1", 20}} << 3
            << QStringList{QStringLiteral("mapping.write-read var.xml:2: warning: Register 20 of 10.0.0.1 (holding "
                                          "registers) is written here and read as read-only by var.xml row 1"),
                           QStringLiteral("mapping.write-read pdo.xml:TP1_W1: warning: Register 20 of 10.0.0.1 "
                                          "(holding registers) is read here as read-only and written by var.xml row 2"),
                           QStringLiteral("mapping.read-twice pdo.xml:TP1_W1: warning: Register 20 of 10.0.0.1 "
                                          "(holding registers) is also read by var.xml row 1")};
        // The read-write row is the first place, so it gets no warning. Both receive words are
        // warned. The second names the row plus one more place, the first word. Rows are taken
        // before words.
        QTest::newRow("written twice: two receive PDOs, and a read-write row")
            << QList<SdoGridRow>{SdoRow("10.0.0.1", 30, 1, 1)}
            << QList<Word>{{r, 1, 1, "10.0.0.1", 30}, {r, 3, 2, "10.0.0.1", 30}} << 3
            << QStringList{QStringLiteral("mapping.written-twice pdo.xml:RP1_W1: warning: Register 30 of 10.0.0.1 "
                                          "(holding registers) is also written by var.xml row 1"),
                           QStringLiteral("mapping.written-twice pdo.xml:RP3_W2: warning: Register 30 of 10.0.0.1 "
                                          "(holding registers) is also written by var.xml row 1 and 1 more place")};
        // The two words name the same register in opposite directions, and the expected list is
        // empty.
        QTest::newRow("a receive word read back by a transmit word is no fault")
            << QList<SdoGridRow>{} << QList<Word>{{t, 1, 1, "10.0.0.1", 40}, {r, 1, 1, "10.0.0.1", 40}} << 3
            << QStringList();
        // Length is -1 for every PDO, and then 0 for transmit PDO 1. Length 0 carries one word, so
        // TP1_W2 lies past it. Length -1 carries none, so RP1_W1 does too. TP1_W2 reads register
        // 50 like row 1, yet no read-twice follows, because a word past the length is not counted
        // as a read.
        QTest::newRow("words past the length: warned, and not counted as read")
            << QList<SdoGridRow>{SdoRow("10.0.0.1", 50, 1, 0)}
            << QList<Word>{{t, 1, 2, "10.0.0.1", 50}, {r, 1, 1, "10.0.0.2", 7}} << -1
            << QStringList{
                   QStringLiteral("mapping.word-not-carried pdo.xml:TP1_W2: warning: The word maps register "
                                  "50 of 10.0.0.1, but the PDO carries only word 1: the gateway never reads it"),
                   QStringLiteral("mapping.word-not-carried pdo.xml:RP1_W1: warning: The word maps register 7 "
                                  "of 10.0.0.2, but the PDO carries no words: the gateway never writes it")};
        // Only the first row is readable. The others have a bad device, quantity 0, an all-zero
        // device or access code 7. Register 70000 does not fit a word either. With none of them
        // counted, row 1 overlaps nothing.
        QTest::newRow("unreadable rows and words are left to their own checks")
            << QList<SdoGridRow>{SdoRow("10.0.0.1", 60, 1, 0), SdoRow("300.0.0.1", 60, 1, 0),
                                 SdoRow("10.0.0.1", 60, 0, 0), SdoRow("0.0.0.0", 60, 1, 0),
                                 SdoRow("10.0.0.1", 60, 1, 7)}
            << QList<Word>{{t, 1, 1, "10.0.0.1", 70000}} << 3 << QStringList();
    }

    void Overlaps()
    {
        QFETCH(QList<SdoGridRow>, rows);
        QFETCH(QList<Word>, words);
        QFETCH(int, length);
        QFETCH(QStringList, expected);
        // Starts from the defaults, so only the lengths and the words below differ from them.
        PdoSettings pdo = PdoDefaults();
        // Covers all four transmit and all four receive PDOs, so each case has one length
        // throughout.
        for (PdoCells* cells : {&pdo.Transmit[0], &pdo.Transmit[1], &pdo.Transmit[2], &pdo.Transmit[3], &pdo.Receive[0],
                                &pdo.Receive[1], &pdo.Receive[2], &pdo.Receive[3]})
            cells->Length = length;
        // "words past the length" keeps transmit PDO 1 at one word.
        if (length < 0)
            pdo.Transmit[0].Length = 0;
        // Writes the device and register as text, the way the document holds them.
        for (const Word& word : words) {
            PdoWordCells& cells = pdo.Pdo(word.Direction, word.Pdo).Words[static_cast<std::size_t>(word.Number - 1)];
            cells.AddDev = QString::fromLatin1(word.Device);
            cells.AddData = QString::number(word.Register);
        }

        QCOMPARE(Lines(CheckMapping(rows, pdo)), expected);
    }

    // The project check carries them, after the documents' own findings; a
    // thousand rows on one register give one warning each, not one per pair.
    void ProjectCheck_CarriesThem()
    {
        // All 1000 rows are set to one device, whose four address bytes are 9, and to Address_Word
        // 100, so every row meets every other.
        QList<Row> rows = StandardRows(1000);
        for (Row& row : rows) {
            for (const char* b : {"IP_Add_B1", "IP_Add_B2", "IP_Add_B3", "IP_Add_B4"})
                row = WithAttribute(row, QString::fromLatin1(b), QStringLiteral("9"));
            row = WithAttribute(row, QStringLiteral("Address_Word"), QStringLiteral("100"));
        }
        ProjectDocuments project;
        project.var = VarXml(rows);
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, project);

        const Findings findings = CheckProject(folder);

        // Row 1 is the first place and gets no warning. Each of the other 999 rows gets exactly
        // one, not one per pair.
        qsizetype mapping = 0;
        for (const Finding& finding : findings)
            mapping += finding.Rule == FindingRule::MappingReadTwice ? 1 : 0;
        QCOMPARE(mapping, 999);
        // The 1000th row overlaps the 999 rows before it. Row 1 is named and the other 998 are
        // counted, as the message below shows.
        const auto last = std::find_if(findings.cbegin(), findings.cend(), [](const Finding& finding) {
            return finding.Place.Document == VariablesFileName && finding.Place.Row == 1000;
        });
        QVERIFY(last != findings.cend());
        QCOMPARE(last->Message, QStringLiteral("Register 100 of 9.9.9.9 (holding registers) is also read by var.xml "
                                               "row 1 and 998 more places"));
    }
};

QTEST_GUILESS_MAIN(MappingChecksTest)
#include "test_mappingchecks.moc"
