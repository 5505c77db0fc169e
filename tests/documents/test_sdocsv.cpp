// The SDO table import's faults each carry the rule that found them: the
// file's own rules, and the SDO setting dialog's where a row fails one of its
// checks.

#include "documents/sdocsv.h"

#include <QTest>

using namespace trellim;

namespace {

// The six columns an import needs, in this order.
const QByteArray Header = "Index,Address,AddressWord,Quantity,ReadWrite,Mnemonic\n";

// Builds one data row that passes every check, with a fixed address, word 100 and the first
// holding-register access. Only index, quantity and mnemonic vary.
QByteArray Line(const QByteArray& index, const QByteArray& quantity = "1", const QByteArray& mnemonic = "m")
{
    return index + ",192.168.1.2,100," + quantity + ",RO - Holding Register (Fun 3)," + mnemonic + "\n";
}

} // namespace

class SdoCsvTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Import_EachFaultItsRule_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("rules");

        QByteArray full = Header;
        // The loop runs i from 0 to 1400 inclusive, giving 1401 distinct rows upward from $2000 in
        // lower-case hex, so only the row-limit rule fires.
        for (int i = 0; i <= 1400; ++i)
            full += Line("$" + QByteArray::number(0x2000 + i, 16));

        // The byte 0xFF can never occur in UTF-8.
        QTest::newRow("not UTF-8") << QByteArray(Header + "\xFF\n") << QStringList{"csv.encoding"};
        // Blank lines only, so there is no header line to read.
        QTest::newRow("no header") << QByteArray("\n\n") << QStringList{"csv.empty"};
        QTest::newRow("header without Mnemonic")
            << QByteArray("Index,Address,AddressWord,Quantity,ReadWrite\n") << QStringList{"csv.header"};
        // The first row is valid, and the second opens a quote that runs to the end of the file.
        QTest::newRow("quote never closed")
            << QByteArray(Header + Line("$2000") + "\"$2001,x\n") << QStringList{"csv.quote"};
        // A row with only two of the six cells.
        QTest::newRow("cells short") << QByteArray(Header + "$2000,192.168.1.2\n") << QStringList{"csv.cell-count"};
        QTest::newRow("no index") << QByteArray(Header + Line("")) << QStringList{"csv.index-empty"};
        QTest::newRow("more rows than the table takes") << full << QStringList{"csv.row-limit"};
        // The control byte \x01 is what the mnemonic cannot carry into XML.
        QTest::newRow("mnemonic XML cannot store")
            << QByteArray(Header + Line("$2000", "1", "a\x01")) << QStringList{"csv.mnemonic"};
        // The rows' own checks are the SDO setting dialog's, with its rules.
        QTest::newRow("dialog's checks") << QByteArray(Header + Line("$2000", "300") + Line("$2000"))
                                         << QStringList{"sdo.quantity", "sdo.duplicate-index"};
    }

    void Import_EachFaultItsRule()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, rules);

        // The name given here becomes Place.Document of every finding.
        const SdoCsvImport import = ImportSdoCsv(bytes, QStringLiteral("rows.csv"));

        QStringList found;
        for (const Finding& failure : import.Failures)
            found << FindingRuleCode(failure.Rule);
        QCOMPARE(found, rules);
        // Each data row expects at least one rule, so first() always has an element.
        QCOMPARE(import.Failures.first().Place.Document, QStringLiteral("rows.csv"));
    }

    // The value columns: any of the five, in any order and case; each row's
    // cells by its index, Type and Order in their canonical names.
    void Import_ValueColumns_FormatsByIndex_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("hasFormats");
        QTest::addColumn<QStringList>("entries"); // "index type order scale offset unit"

        // The six required columns, without the five value columns.
        const QByteArray base = "Index,Address,AddressWord,Quantity,ReadWrite,Mnemonic";
        // Address, word, quantity 2, access and mnemonic, the cells after the index.
        const QByteArray cells = "192.168.1.2,100,2,RO - Holding Register (Fun 3),m";
        QTest::newRow("without the columns") << QByteArray(Header + Line("$2000")) << false << QStringList();
        // FLOAT32 and dcba come back as float32 and DCBA. Row $2001 has every value cell empty and
        // gets no entry, so only key 8192 (0x2000) is listed.
        QTest::newRow("all five, names canonical") << QByteArray(base + ",Type,Order,Scale,Offset,Unit\n$2000," + cells
                                                                 + ",FLOAT32,dcba,2,-1,kW\n$2001," + cells + ",,,,,\n")
                                                   << true << QStringList{"8192 float32 DCBA 2 -1 kW"};
        // Semicolons separate the cells, and lower-case "unit" and "type" lead and trail the
        // header. The missing Order, Scale and Offset columns leave three empty fields between
        // int16 and V, hence the four spaces in "8193 int16    V".
        QTest::newRow("some, another order and case")
            << QByteArray("unit;" + QByteArray(base).replace(',', ';') + ";type\nV;$2001;"
                          + QByteArray(cells).replace(',', ';') + ";int16\n")
            << true << QStringList{"8193 int16    V"};
        // The value columns are present but every cell is empty: Formats exists, with no entries.
        QTest::newRow("columns named, every cell empty")
            << QByteArray(base + ",Type\n$2000," + cells + ",\n") << true << QStringList();
    }

    void Import_ValueColumns_FormatsByIndex()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, hasFormats);
        QFETCH(QStringList, entries);

        const SdoCsvImport import = ImportSdoCsv(bytes, QStringLiteral("rows.csv"));

        // value(0) gives an empty Finding when there is none, so the message is safe to print
        // either way.
        QVERIFY2(import.Failures.isEmpty(), qPrintable(import.Failures.value(0).Message));
        QCOMPARE(import.Formats.has_value(), hasFormats);
        QStringList found;
        if (import.Formats) {
            for (auto entry = import.Formats->Sdo.cbegin(); entry != import.Formats->Sdo.cend(); ++entry)
                found << QStringList{QString::number(entry.key()),
                                     entry->Type,
                                     entry->Order,
                                     entry->Scale,
                                     entry->Offset,
                                     entry->Unit}
                             .join(u' ');
        }
        QCOMPARE(found, entries);
    }

    void Import_BadValueCells_AtLineAndColumn_data()
    {
        // Each case is the five value cells of the second data row.
        QTest::addColumn<QByteArray>("cells");     // Type,Order,Scale,Offset,Unit
        QTest::addColumn<QStringList>("failures"); // "rule column"

        QTest::newRow("unknown type") << QByteArray("float,,,,") << QStringList{"values.unknown-type Type"};
        // A two-letter order given for a four-byte type.
        QTest::newRow("order of another width") << QByteArray("float32,AB,,,") << QStringList{"values.bad-order Order"};
        QTest::newRow("scale 0") << QByteArray("int16,,0,,") << QStringList{"values.bad-scale Scale"};
        // The Offset cell is reported under the same bad-scale rule as Scale.
        QTest::newRow("offset no number") << QByteArray("int16,,,x,") << QStringList{"values.bad-scale Offset"};
        // Both bad cells are reported, in column order, and "inf" is not taken as a scale.
        QTest::newRow("two cells") << QByteArray("bad,,inf,,")
                                   << QStringList{"values.unknown-type Type", "values.bad-scale Scale"};
        QTest::newRow("unit XML cannot store") << QByteArray("int16,,,,a\x01") << QStringList{"csv.unit Unit"};
    }

    void Import_BadValueCells_AtLineAndColumn()
    {
        QFETCH(QByteArray, cells);
        QFETCH(QStringList, failures);
        const QByteArray bytes = "Index,Address,AddressWord,Quantity,ReadWrite,Mnemonic,Type,Order,Scale,Offset,Unit\n"
                                 "$2000,192.168.1.2,100,2,RO - Holding Register (Fun 3),m,,,,,\n\n"
                                 "$2001,192.168.1.2,100,2,RO - Holding Register (Fun 3),m,"
                                 + cells + "\n";

        const SdoCsvImport import = ImportSdoCsv(bytes, QStringLiteral("rows.csv"));

        QStringList found;
        for (const Finding& failure : import.Failures) {
            QCOMPARE(failure.Place.Row, 4);
            found << FindingRuleCode(failure.Rule) + u' ' + failure.Place.Field;
        }
        QCOMPARE(found, failures);
        // Any failure, even in one value cell, leaves Formats unset.
        QVERIFY(!import.Formats);
    }

    // Export writes the five columns on every line, read back the same.
    void Export_ValueColumns_RoundTrip()
    {
        const QList<SdoGridRow> rows = {
            {"$2000", "192.168.1.2", "100", "2", "RO - Holding Register (Fun 3)", "a"},
            {"$2001", "192.168.1.2", "102", "1", "RO - Holding Register (Fun 3)", "b"},
        };
        ValueFormats formats;
        // Type and order are set in non-canonical case, and the unit holds a comma.
        formats.SetSdo(0x2000, {"Float32", "cdab", "0.5", "", "V, AC"});

        const QString csv = WriteSdoCsv(rows, formats);

        // Lines end in CRLF, and the header always carries the five value columns. Row $2001 has
        // no format and gets empty cells. Type and order are written canonically, and "V, AC" is
        // quoted for its comma.
        QCOMPARE(csv, QStringLiteral(
                          "Index,Address,AddressWord,Quantity,ReadWrite,Mnemonic,Type,Order,Scale,Offset,"
                          "Unit\r\n"
                          "$2000,192.168.1.2,100,2,RO - Holding Register (Fun 3),a,float32,CDAB,0.5,,\"V, AC\"\r\n"
                          "$2001,192.168.1.2,102,1,RO - Holding Register (Fun 3),b,,,,,\r\n"));
        const SdoCsvImport back = ImportSdoCsv(csv.toUtf8(), QStringLiteral("rows.csv"));
        QVERIFY(back.Failures.isEmpty());
        QVERIFY(back.Formats);
        // What comes back equals the canonical texts of what was set, not the texts as given.
        QCOMPARE(back.Formats->Sdo.value(0x2000), CanonicalValueFormatTexts(*formats.ForSdo(0x2000)));
        QCOMPARE(back.Formats->Sdo.size(), 1);
        // Without formats, the value cells are left empty but still written.
        QCOMPARE(WriteSdoCsv(rows),
                 QString(csv).replace(QStringLiteral("float32,CDAB,0.5,,\"V, AC\""), QStringLiteral(",,,,")));
    }
};

QTEST_GUILESS_MAIN(SdoCsvTest)
#include "test_sdocsv.moc"
