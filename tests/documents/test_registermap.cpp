// Register maps as makers publish them, each with the SDO rows it must give
// or the lines it must refuse; then the rows placed in an SDO table.

#include "common/xlsxfixture.h"
#include "documents/error.h"
#include "documents/integertext.h"
#include "documents/registermap.h"
#include "documents/xlsxworkbook.h"

#include <QTest>

using namespace trellim;
using trellim::test::SheetRows;
using trellim::test::XlsxOf;
using trellim::test::XlsxParts;
using trellim::test::XlsxSheetFixture;
using trellim::test::ZipOf;

namespace {

// A row as "line: address xquantity access type order scale offset unit | name".
QString RowText(const RegisterMapRow& row)
{
    // Empty format fields print as "-" so the positions stay fixed. Access is printed as RO for
    // read holding, RW for read-write holding and IR for anything else. The six-argument arg fills
    // %5 to %10 in one pass, so a name containing a % marker is not substituted again.
    return QStringLiteral("%1: %2 x%3 %4 %5 %6 %7 %8 %9 | %10")
        .arg(row.Line)
        .arg(row.AddressWord)
        .arg(row.Quantity)
        .arg(row.Access == AccessReadHolding        ? "RO"
             : row.Access == AccessReadWriteHolding ? "RW"
                                                    : "IR")
        .arg(row.Format.Type.isEmpty() ? "-" : row.Format.Type, row.Format.Order.isEmpty() ? "-" : row.Format.Order,
             row.Format.Scale.isEmpty() ? "-" : row.Format.Scale, row.Format.Offset.isEmpty() ? "-" : row.Format.Offset,
             row.Format.Unit.isEmpty() ? "-" : row.Format.Unit, row.Name);
}

// Comparing whole lists of texts makes a failing test print readable rows.
QStringList RowTexts(const RegisterMapRead& read)
{
    QStringList texts;
    for (const RegisterMapRow& row : read.Rows)
        texts << RowText(row);
    return texts;
}

// Refusals as "line rule".
QStringList RefusedTexts(const RegisterMapRead& read)
{
    // A refusal prints as its row and rule code, for example "3 map.type". A refusal of the whole
    // header has row 0.
    QStringList texts;
    for (const Finding& finding : read.Refused)
        texts << QStringLiteral("%1 %2").arg(finding.Place.Row).arg(FindingRuleCode(finding.Rule));
    return texts;
}

// A workbook of the parts given, the sheet's XML replaced by sheetXml when given.
QByteArray WorkbookWithSheet(const QByteArray& sheetXml)
{
    // Starts from a one-sheet workbook holding a single "Register" cell and swaps only the
    // worksheet part, leaving the workbook, relationships and shared strings as XlsxParts made
    // them.
    test::ZipEntries parts = XlsxParts({{QStringLiteral("Sheet1"), {{"Register"}}}});
    for (auto& [name, data] : parts) {
        if (name == u"xl/worksheets/sheet1.xml")
            data = sheetXml;
    }
    return ZipOf(parts);
}

// A zip entry that inflates far past the bound: a sheet of blanks.
QByteArray ZipBomb()
{
    // 40 MiB of spaces compresses to little but inflates past the 32 MiB bound that the "zip bomb"
    // row expects; the XML is never closed.
    QByteArray blanks(40 * 1024 * 1024, ' ');
    blanks.prepend("<worksheet><sheetData>");
    return WorkbookWithSheet(blanks);
}

// The same entry with its sizes in the zip's headers set to 1000 bytes: the
// inflating itself must stop.
QByteArray LyingZipBomb()
{
    QByteArray bytes = ZipBomb();
    const QByteArray name = "xl/worksheets/sheet1.xml";
    // Every match of a header signature is checked for the sheet's name at nameAt, and the four
    // bytes at sizeAt are overwritten. Searching again 4 bytes past each match finds every header
    // of that kind.
    const auto patch = [&](const QByteArray& signature, int sizeAt, int nameAt) {
        for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
            if (bytes.mid(at + nameAt, name.size()) == name) {
                // Little-endian: 0xE8 + 0x03×256 = 232 + 768 = 1000.
                const char size[4] = {char(0xE8), 0x03, 0, 0};
                bytes.replace(at + sizeAt, 4, size, 4);
            }
        }
    };
    // Both the local header and the central directory entry are patched, so neither tells the true
    // size and the reader must count the inflated bytes itself.
    patch("PK\x03\x04", 22, 30);
    patch("PK\x01\x02", 24, 46);
    return bytes;
}

} // namespace

class RegisterMapTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Read_MakerShapes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("oneBased");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("refused");

        QTest::newRow("semicolon, decimal comma, 4xxxx 1-based, BOM")
            << QByteArray("\xEF\xBB\xBFRegister;Name;Type;Access;Unit;Scale\n"
                          "40001;Voltage L1;FLOAT32;R;V;\n"
                          "40003;Current L1;U16;RO;A;0,01\n"
                          "40004;Setpoint;INT16;R/W;\xC2\xB0\x43;0,1\n")
            << false
            << QStringList{"2: 0 x2 RO float32 - - - V | Voltage L1", "3: 2 x1 RO - - 0.01 - A | Current L1",
                           "4: 3 x1 RW int16 - 0.1 - \u00B0C | Setpoint"}
            << QStringList{};
        QTest::newRow("tab from a spreadsheet copy, title lines, headings, Latin-1")
            << QByteArray("Energy meter EM-3 register list\n\n"
                          "Reg\tDescription\tData type\tR/W\tUnits\tWord order\n"
                          "\tPhase values\t\t\t\t\n"
                          "0x0000\tTemp\xE9rature\tREAL\tread\t\xB0\x43\tswapped\n"
                          "0x000A\tEnergy\tUDINT\tread\tkWh\tbig endian\n")
            << false
            << QStringList{"5: 0 x2 RO float32 CDAB - - \u00B0C | Temp\u00E9rature",
                           "6: 10 x2 RO uint32 - - - kWh | Energy"}
            << QStringList{};
        // Plain numbers shift down by one only when OneBased is set, so 100 becomes 99.
        QTest::newRow("plain numbers 1-based when asked")
            << QByteArray("Address,Name\n1,First\n100,Hundredth\n") << true
            << QStringList{"2: 0 x1 RO - - - - - | First", "3: 99 x1 RO - - - - - | Hundredth"} << QStringList{};
        QTest::newRow("0x hex 0-based") << QByteArray("Address,Name,Type\n0x10,A,DWORD\n0x12,B,S32\n") << false
                                        << QStringList{"2: 16 x2 RO uint32 - - - - | A",
                                                       "3: 18 x2 RO int32 - - - - | B"}
                                        << QStringList{};
        // Six-digit forms carry the area too: 400001 is holding 0, 300101 is input 100, and 465536
        // is holding 65535. Access W reads as RW.
        QTest::newRow("6-digit 4xxxxx and 3xxxxx, mixed holding and input")
            << QByteArray("Register,Name,Access\n400001,Mode,RW\n300101,Status,R\n465536,Last,W\n") << false
            << QStringList{"2: 0 x1 RW - - - - - | Mode", "3: 100 x1 IR - - - - - | Status",
                           "4: 65535 x1 RW - - - - - | Last"}
            << QStringList{};
        // Two rows at register 5 are both accepted because one is input and one is holding; an
        // area can come from its own column or from the access column.
        QTest::newRow("area column, HR/IR in the access column")
            << QByteArray("Register,Name,Area,Access\n5,A,IR,\n5,B,holding,RW\n7,C,,IR\n") << false
            << QStringList{"2: 5 x1 IR - - - - - | A", "3: 5 x1 RW - - - - - | B", "4: 7 x1 IR - - - - - | C"}
            << QStringList{};
        // A Words column overrides the type's size: F32 with 6 words covers six registers.
        QTest::newRow("a float in two registers, more values by Words")
            << QByteArray("Register,Name,Type,Words,Byte order\n40001,Voltages,F32,6,CDAB\n40011,Raw,hex,4,\n") << false
            << QStringList{"2: 0 x6 RO float32 CDAB - - - | Voltages", "3: 10 x4 RO hex - - - - | Raw"}
            << QStringList{};
        // A bad line is refused on its own while the good lines around it are kept.
        QTest::newRow("unknown type") << QByteArray("Register,Name,Type\n40001,A,U16\n40002,B,STRING8\n") << false
                                      << QStringList{"2: 0 x1 RO - - - - - | A"} << QStringList{"3 map.type"};
        QTest::newRow("writable input register") << QByteArray("Register,Name,Access\n30001,A,RW\n") << false
                                                 << QStringList{} << QStringList{"2 map.access"};
        // 40010 and 30010 both give address 9 but in different areas. Only the second 40010
        // repeats one.
        QTest::newRow("duplicate register, the other area is no duplicate")
            << QByteArray("Register,Name\n40010,A\n30010,B\n40010,C\n") << false
            << QStringList{"2: 9 x1 RO - - - - - | A", "3: 9 x1 IR - - - - - | B"} << QStringList{"4 map.duplicate"};
        // Some examples: 40000 falls below register 40001, "abc" is no number, three words cannot
        // hold F32 values, and U32 at 65535 would run past the last register. The last line has a
        // type but no register, so it is refused, unlike a heading with only a name.
        QTest::newRow("bad registers, words and format")
            << QByteArray("Register,Name,Type,Words,Scale,Order\n"
                          "40000,Zero,,,,\n"
                          "70000,Far,,,,\n"
                          "abc,Text,,,,\n"
                          "40001,Odd,F32,3,,\n"
                          "40010,Scale,,,x,\n"
                          "40011,Order,U16,,,ABCD\n"
                          "65535,Past,U32,,,\n"
                          ",,U16,,,\n")
            << false << QStringList{}
            << QStringList{"2 map.register", "3 map.register", "4 map.register", "5 map.words",
                           "6 map.format",   "7 map.format",   "8 map.register", "9 map.register"};
        // Without a register column the whole file is refused at row 0 and no rows come back.
        QTest::newRow("no register column")
            << QByteArray("Name,Type\nA,U16\n") << false << QStringList{} << QStringList{"0 map.header"};
        QTest::newRow("quote never closed") << QByteArray("Register,Name\n40001,\"A\n40002,B\n") << false
                                            << QStringList{} << QStringList{"2 map.quote"};
    }

    void Read_MakerShapes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, oneBased);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, refused);

        RegisterMapOptions options;
        options.OneBased = oneBased;
        const RegisterMapRead read = ReadRegisterMap(bytes, QStringLiteral("map.csv"), options);
        QCOMPARE(RefusedTexts(read), refused);
        QCOMPARE(RowTexts(read), rows);
        // Every refusal carries the document name it was read under.
        for (const Finding& finding : read.Refused)
            QCOMPARE(finding.Place.Document, QStringLiteral("map.csv"));
    }

    void ReadXlsx_ReadsAsCsvWould_data()
    {
        QTest::addColumn<QList<XlsxSheetFixture>>("sheets");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("refused");

        // Strings shared and inline, numbers as stored (0.1 never exact), booleans, skipped
        // cells and rows, a title above the header and the unit past column Z.
        QStringList header = {"Register", "Name", "Type", "Access", "Scale", "Swap"};
        // Padding to 27 cells fills columns A to AA, so Unit lands in column AB. The stored
        // 0.10000000000000001 must read as 0.1 and "1E-3" as 0.001.
        QStringList first = {"n:40001", "i:Voltage L1", "FLOAT32", "R", "n:0.10000000000000001", "b:1"};
        QStringList second = {"n:40003", "Current L1", "U16", "", "n:1E-3", ""};
        QStringList third = {"n:40004", "Setpoint", "INT16", "R/W", "n:10", "b:0"};
        for (QStringList* row : {&header, &first, &second, &third}) {
            while (row->size() < 27)
                *row << QString();
        }
        header << "Unit";
        first << "V";
        second << "A";
        third << "n:2.5E+3";
        // Sheet rows here are title 1, blank 2, header 3, data 4 and 5, blank 6, data 7; the
        // expected rows carry these numbers.
        const SheetRows maker = {{"Energy meter EM-3 register list"}, {}, header, first, second, {}, third};
        QTest::newRow("cell kinds, skipped cells and rows")
            << QList<XlsxSheetFixture>{{"Registers", maker}} << QString()
            << QStringList{"4: 0 x2 RO float32 CDAB 0.1 - V | Voltage L1", "5: 2 x1 RO - - 0.001 - A | Current L1",
                           "7: 3 x1 RW int16 - 10 - 2500 | Setpoint"}
            << QStringList{};

        // Without a sheet name the first sheet is read; here it has no register column, so the row
        // expects a header refusal.
        const QList<XlsxSheetFixture> twoSheets = {{"About", {{"Made by"}, {"Kemblo"}}},
                                                   {"Input registers", {{"Reg", "Name"}, {"n:300001", "T"}}}};
        QTest::newRow("the sheet named, letter case aside")
            << twoSheets << "input REGISTERS" << QStringList{"2: 0 x1 IR - - - - - | T"} << QStringList{};
        QTest::newRow("the first sheet unless named")
            << twoSheets << QString() << QStringList{} << QStringList{"0 map.header"};
        // "HR 7" reads as holding register 7, and the row's name stays empty because there is no
        // name column.
        QTest::newRow("refused lines by their sheet row")
            << QList<XlsxSheetFixture>{{"S", {{"Register", "Type"}, {}, {"n:40001", "STRING"}, {"i:HR 7", "U16"}}}}
            << QString() << QStringList{"4: 7 x1 RO - - - - - | "} << QStringList{"3 map.type"};
    }

    void ReadXlsx_ReadsAsCsvWould()
    {
        QFETCH(QList<XlsxSheetFixture>, sheets);
        QFETCH(QString, sheet);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, refused);

        RegisterMapOptions options;
        options.Sheet = sheet;
        const QByteArray bytes = XlsxOf(sheets);
        // Known by its content whatever its name.
        const RegisterMapRead read = ReadRegisterMapFile(bytes, QStringLiteral("map.dat"), options);

        QCOMPARE(RefusedTexts(read), refused);
        QCOMPARE(RowTexts(read), rows);
        // Sheets lists every sheet in the workbook; Sheet is the one read, the named one when
        // given, otherwise the first.
        QCOMPARE(read.Sheets.size(), sheets.size());
        QCOMPARE(read.Sheet, sheet.isEmpty() ? sheets.first().Name : sheets.last().Name);
    }

    // The same table as CSV and as a workbook must give equal rows, header and column positions;
    // Columns is indexed by MapField, so Unit sits at column index 3.
    void ReadXlsx_SameAsCsv()
    {
        const QByteArray csv = "Register,Name,Type,Unit\n40001,U,F32,V\n,Heading,,\n40003,I,,A\n";
        const RegisterMapRead fromCsv = ReadRegisterMapFile(csv, QStringLiteral("map.csv"));
        const RegisterMapRead fromXlsx = ReadRegisterMapFile(XlsxOf({{"M",
                                                                      {{"Register", "Name", "Type", "Unit"},
                                                                       {"n:40001", "U", "F32", "V"},
                                                                       {"", "Heading"},
                                                                       {"n:40003", "I", "", "A"}}}}),
                                                             QStringLiteral("map.xlsx"));

        QCOMPARE(fromXlsx.Rows, fromCsv.Rows);
        QCOMPARE(fromXlsx.Header, fromCsv.Header);
        QCOMPARE(fromXlsx.Columns, fromCsv.Columns);
        QCOMPARE(fromCsv.Columns[int(MapField::Unit)], 3);
        // A CSV has no sheets to list.
        QVERIFY(fromCsv.Sheets.isEmpty());
    }

    void ReadXlsx_StopsPastTheTable()
    {
        SheetRows rows = {{"Register"}};
        for (int i = 0; i < 3000; ++i)
            rows << QStringList{QStringLiteral("n:%1").arg(i)};

        const RegisterMapRead read = ReadRegisterMapFile(XlsxOf({{"S", rows}}), QStringLiteral("map.xlsx"));

        QCOMPARE(RefusedTexts(read), QStringList{QStringLiteral("%1 map.row-limit").arg(SdoGridRowCount + 2)});
        QCOMPARE(read.Rows.size(), SdoGridRowCount);
    }

    void ReadXlsx_HostileFilesRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("message");

        // Each message here is a fragment; the test also checks that the refusal starts with the
        // quoted file name.
        QTest::newRow("CSV named .xlsx") << QByteArray("Register,Name\n40001,A\n") << QString()
                                         << "is not an .xlsx workbook (no zip archive)";
        QTest::newRow("empty file") << QByteArray() << QString() << "is not an .xlsx workbook (no zip archive)";
        QTest::newRow("old .xls") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") << QString()
                                  << "it is an older .xls";
        QTest::newRow("zip of something else")
            << ZipOf({{QStringLiteral("readme.txt"), "hello"}}) << QString() << "it has no xl/workbook.xml";
        // The first 60 bytes of a valid workbook leave the archive unreadable.
        QTest::newRow("cut short") << XlsxOf({{"S", {{"Register"}}}}).first(60) << QString()
                                   << "zip archive is damaged";
        QTest::newRow("zip bomb") << ZipBomb() << QString() << "inflates to more than 32 MiB";
        QTest::newRow("zip bomb with lying sizes") << LyingZipBomb() << QString() << "sheet1.xml";

        // 150000 shared strings pass the limit of 100000 named in the message.
        QByteArray strings = "<sst>";
        for (int i = 0; i < 150000; ++i)
            strings += "<si><t>" + QByteArray::number(i) + "</t></si>";
        strings += "</sst>";
        test::ZipEntries parts = XlsxParts({{QStringLiteral("S"), {{"Register"}}}});
        for (auto& [name, data] : parts) {
            if (name == u"xl/sharedStrings.xml")
                data = strings;
        }
        QTest::newRow("huge shared strings table") << ZipOf(parts) << QString() << "pass 100000 strings";
        // 40000 characters in one cell is past the 32767 limit.
        QTest::newRow("huge cell") << XlsxOf({{"S", {{"i:" + QString(40000, u'x')}}}}) << QString()
                                   << "cell A1 of sheet \"S\" holds more than 32767 characters";
        // Column XFD lies past IV, the last of 256 columns.
        QTest::newRow("cell past column IV")
            << WorkbookWithSheet("<worksheet><sheetData><row r=\"2\"><c r=\"XFD2\"><v>1</v></c></row>"
                                 "</sheetData></worksheet>")
            << QString() << "cell XFD2 of sheet \"Sheet1\" is past column IV";
        QTest::newRow("shared string not there")
            << WorkbookWithSheet("<worksheet><sheetData><row><c t=\"s\"><v>7</v></c></row></sheetData></worksheet>")
            << QString() << "cell A1 of sheet \"Sheet1\" refers to shared string 7";
        QTest::newRow("broken sheet XML") << WorkbookWithSheet("<worksheet><sheetData><row><c><v>1</v></row>")
                                          << QString() << "sheet1.xml is not well-formed XML";
        // Each entity level repeats the one below ten times, so f would be 20×10^5 = 2,000,000
        // characters and the cell three times that. The row expects the reader to refuse the
        // document as not well-formed rather than expand it.
        QTest::newRow("entity expansion bomb") << WorkbookWithSheet(
            "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaa\">"
            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
            "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
            "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
            "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&f;&f;&f;</t></is></c></row>"
            "</sheetData></worksheet>") << QString()
                                               << "sheet1.xml is not well-formed XML";
        QTest::newRow("sheet cut short") << WorkbookWithSheet("<worksheet><sheetData><row><c><v>1</v></c>") << QString()
                                         << "sheet1.xml is not well-formed XML";
        // The message lists the sheets that do exist, in workbook order.
        QTest::newRow("sheet not there") << XlsxOf({{"Registers", {{"Register"}}}, {"Notes", {{"x"}}}}) << "Map"
                                         << "has no sheet \"Map\"; its sheets are: Registers, Notes.";
    }

    void ReadXlsx_HostileFilesRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, sheet);
        QFETCH(QString, message);
        RegisterMapOptions options;
        options.Sheet = sheet;

        // A refused file throws Error. If nothing is thrown, refusal stays empty and the
        // startsWith check fails.
        QString refusal;
        try {
            ReadRegisterMapFile(bytes, QStringLiteral("meter.xlsx"), options);
        } catch (const Error& error) {
            refusal = error.message();
        }

        QVERIFY2(refusal.startsWith(QStringLiteral("\"meter.xlsx\"")), qPrintable(refusal));
        QVERIFY2(refusal.contains(message), qPrintable(refusal));
    }

    // Naming the register column explicitly makes "Address", a usual register heading, an ordinary
    // ignored column. 40005 reads as holding 4.
    void Read_ColumnsNamedExplicitly()
    {
        RegisterMapOptions options;
        options.Columns.insert(MapField::Register, QStringLiteral("Modbus No."));
        options.Columns.insert(MapField::Name, QStringLiteral("Signal"));
        const QByteArray bytes = "Modbus No.,Signal,Address\n40005,Frequency,ignored\n";
        const RegisterMapRead read = ReadRegisterMap(bytes, QStringLiteral("map.csv"), options);
        QCOMPARE(RefusedTexts(read), QStringList{});
        QCOMPARE(RowTexts(read), QStringList{"2: 4 x1 RO - - - - - | Frequency"});

        // A usual name of one field given to another.
        RegisterMapOptions swapped;
        // Giving the name field the header "address" makes that column supply names instead.
        swapped.Columns.insert(MapField::Name, QStringLiteral("address"));
        swapped.Columns.insert(MapField::Register, QStringLiteral("Modbus No."));
        QCOMPARE(RowTexts(ReadRegisterMap(bytes, QStringLiteral("map.csv"), swapped)),
                 QStringList{"2: 4 x1 RO - - - - - | ignored"});

        // A named column the header lacks refuses the whole header (row 0).
        options.Columns.insert(MapField::Type, QStringLiteral("Kind"));
        QCOMPARE(RefusedTexts(ReadRegisterMap(bytes, QStringLiteral("map.csv"), options)), QStringList{"0 map.header"});
        // MapFieldFromName maps a field name to a MapField and returns an empty optional for
        // unknown names.
        QCOMPARE(MapFieldFromName(u"Words"), std::optional<MapField>(MapField::Words));
        QVERIFY(!MapFieldFromName(u"colour"));
    }

    void Read_StopsPastTheTable()
    {
        QByteArray bytes = "Register\n";
        for (int i = 0; i < 5000; ++i)
            bytes += QByteArray::number(i) + "\n";
        const RegisterMapRead read = ReadRegisterMap(bytes, QStringLiteral("map.csv"));
        // Same bound as the workbook test: line SdoGridRowCount+2 is the first that does not fit.
        QCOMPARE(RefusedTexts(read), QStringList{QStringLiteral("%1 map.row-limit").arg(SdoGridRowCount + 2)});
        QCOMPARE(read.Rows.size(), SdoGridRowCount);
    }

    void Read_ManyBadLines_CountedListedFirst()
    {
        QByteArray bytes = "Register,Name,Type\n";
        for (int i = 0; i < 100000; ++i)
            bytes += ",,U16\n";
        const RegisterMapRead read = ReadRegisterMap(bytes, QStringLiteral("map.csv"));
        // Every refused line is counted, but only the earliest are listed: rows 2 to 101, which is
        // 100 entries.
        QCOMPARE(read.RefusedCount, 100000);
        QCOMPARE(read.Refused.size(), RegisterMapMaxListedRefusals);
        QCOMPARE(read.Refused.first().Place.Row, 2);
        QCOMPARE(read.Refused.last().Place.Row, 101);
    }

    void ToSdo_IndexesSkipUsedAndFormatsFollow()
    {
        // F32 at 40001 takes two registers. Rows 40003 and 40004 each take one, and S16 gives the
        // last one int16.
        const RegisterMapRead read = ReadRegisterMap(
            "Register,Name,Type,Unit\n40001,U,F32,V\n40003,I,,\n40004,P,S16,W\n", QStringLiteral("map.csv"));
        QVERIFY(read.Refused.isEmpty());
        const QList<SdoGridRow> table = {
            {"$2100", "10.0.0.1", "0", "1", AccessCodeTexts[0], "old"},
            {"$2102", "10.0.0.1", "1", "1", AccessCodeTexts[0], "old2"},
        };
        ValueFormats formats;
        formats.SetSdo(0x2100, {"int16", "", "", "", ""});
        formats.SetSdo(0x2103, {"float32", "", "", "", "stale"}); // an entry whose row is gone
        formats.SetPdoWord({PdoDirection::Transmit, 1, 1}, {"hex", "", "", "", ""});

        // The table already holds $2100 and $2102, so appending from 0x2100 skips them and gives
        // 0x2101, 0x2103 and 0x2104; the five rows are the two old ones and the three new ones.
        RegisterMapSdo appended =
            RegisterMapToSdo(read.Rows, table, formats, QStringLiteral("127.0.0.9"), 0x2100, true, "map.csv");
        QCOMPARE(appended.Failures, Findings{});
        QCOMPARE(appended.Indexes, (QList<std::uint16_t>{0x2101, 0x2103, 0x2104}));
        QCOMPARE(appended.SdoRows.size(), 5);
        // The device text becomes its four octets, and the F32 row starts at register 0 and spans
        // two registers.
        QCOMPARE(appended.SdoRows[2], (SdoRecord{0x2101, 127, 0, 0, 9, 0, 2, AccessReadHolding, "U"}));
        QCOMPARE(appended.SdoRows[3].Index, 0x2103);
        QCOMPARE(appended.Formats.ForSdo(0x2100)->Type, "int16");
        // The new row at 0x2103 has no type, so the old entry at that index is dropped rather than
        // applied to it.
        QVERIFY(!appended.Formats.ForSdo(0x2103)); // the stale entry does not decode the new row
        QCOMPARE(appended.Formats.ForSdo(0x2104)->Type, "int16");
        QVERIFY(appended.Formats.ForPdoWord({PdoDirection::Transmit, 1, 1}));

        // With false, indexes start at 0x2100 with no gaps and the table holds only the three new
        // rows. Only the new formats remain: float32 with unit V at 0x2100 and int16 at 0x2102.
        const RegisterMapSdo replaced =
            RegisterMapToSdo(read.Rows, table, formats, QStringLiteral("127.0.0.9"), 0x2100, false, "map.csv");
        QCOMPARE(replaced.Indexes, (QList<std::uint16_t>{0x2100, 0x2101, 0x2102}));
        QCOMPARE(replaced.SdoRows.size(), 3);
        QCOMPARE(replaced.Formats.Sdo.keys(), (QList<std::uint16_t>{0x2100, 0x2102}));
        QCOMPARE(replaced.Formats.ForSdo(0x2100)->Unit, "V");
    }

    void ToSdo_RefusedWhole_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("firstIndex");
        QTest::addColumn<int>("tableRows");
        QTest::addColumn<QString>("rule");

        QTest::newRow("bad device") << "10.0.0.300" << 0x2000 << 0 << "sdo.address";
        QTest::newRow("first index out of range") << "10.0.0.1" << 0x1FFF << 0 << "sdo.index-range";
        // Three rows from 0x5FFE would need up to 0x6000, which the index range does not reach.
        QTest::newRow("indexes run out") << "10.0.0.1" << 0x5FFE << 0 << "map.indexes";
        // 1398 rows already in the table plus the three new ones pass the table's row limit.
        QTest::newRow("does not fit the table") << "10.0.0.1" << 0x2000 << 1398 << "sdo.row-limit";
    }

    void ToSdo_RefusedWhole()
    {
        QFETCH(QString, device);
        QFETCH(int, firstIndex);
        QFETCH(int, tableRows);
        QFETCH(QString, rule);

        const RegisterMapRead read = ReadRegisterMap("Register\n40001\n40002\n40003\n", QStringLiteral("map.csv"));
        QList<SdoGridRow> table;
        // The existing rows use indexes from 0x3000 so they cannot clash with the rows being
        // added.
        for (int i = 0; i < tableRows; ++i)
            table << SdoGridRow{HexText(std::uint32_t(0x3000 + i)), "10.0.0.1", "0", "1", AccessCodeTexts[0], ""};
        const RegisterMapSdo result = RegisterMapToSdo(read.Rows, table, {}, device, firstIndex, true, "map.csv");
        QVERIFY(!result.Failures.isEmpty());
        QCOMPARE(FindingRuleCode(result.Failures.first().Rule), rule);
        // A refused map adds no rows at all, not a part of them.
        QVERIFY(result.SdoRows.isEmpty());
    }
};

// Runs without any application object, since nothing here needs an event loop.
QTEST_APPLESS_MAIN(RegisterMapTest)
#include "test_registermap.moc"
