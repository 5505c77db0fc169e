// The SDO table import's faults each carry the rule that found them: the
// file's own rules, and the SDO setting dialog's where a row fails one of its
// checks.

#include "documents/sdocsv.h"

#include <QTest>

using namespace trellim;

namespace {

const QByteArray Header = "Index,Address,AddressWord,Quantity,ReadWrite,Mnemonic\n";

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
        for (int i = 0; i <= 1400; ++i)
            full += Line("$" + QByteArray::number(0x2000 + i, 16));

        QTest::newRow("not UTF-8") << QByteArray(Header + "\xFF\n") << QStringList{"csv.encoding"};
        QTest::newRow("no header") << QByteArray("\n\n") << QStringList{"csv.empty"};
        QTest::newRow("header without Mnemonic")
            << QByteArray("Index,Address,AddressWord,Quantity,ReadWrite\n") << QStringList{"csv.header"};
        QTest::newRow("quote never closed")
            << QByteArray(Header + Line("$2000") + "\"$2001,x\n") << QStringList{"csv.quote"};
        QTest::newRow("cells short") << QByteArray(Header + "$2000,192.168.1.2\n") << QStringList{"csv.cell-count"};
        QTest::newRow("no index") << QByteArray(Header + Line("")) << QStringList{"csv.index-empty"};
        QTest::newRow("more rows than the table takes") << full << QStringList{"csv.row-limit"};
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

        const SdoCsvImport import = ImportSdoCsv(bytes, QStringLiteral("rows.csv"));

        QStringList found;
        for (const Finding& failure : import.Failures)
            found << FindingRuleCode(failure.Rule);
        QCOMPARE(found, rules);
        QCOMPARE(import.Failures.first().Place.Document, QStringLiteral("rows.csv"));
    }
};

QTEST_GUILESS_MAIN(SdoCsvTest)
#include "test_sdocsv.moc"
