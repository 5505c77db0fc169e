// How the rows a device is asked for become requests: merged by function and
// register, across small gaps, never above 125 registers, and each row's
// values cut out of its read.

#include "probe/readplanner.h"

#include <QTest>

using namespace trellim;

namespace {

// "A:3:100x2" is a row of device 10.0.0.A read with function 3 from register
// 100, 2 registers.
QList<ProbeRequest> Rows(const QStringList& texts)
{
    QList<ProbeRequest> rows;
    for (const QString& text : texts) {
        const QStringList parts = text.split(u':');
        const QStringList span = parts.at(2).split(u'x');
        ProbeRequest row;
        row.Device = QStringLiteral("10.0.0.") + parts.at(0);
        // Any function other than 4 becomes a holding-register read.
        row.Access = parts.at(1) == u"4" ? AccessReadInput : AccessReadHolding;
        row.Address = static_cast<std::uint16_t>(span.at(0).toInt());
        row.Quantity = span.at(1).toInt();
        rows << row;
    }
    return rows;
}

// A read as "A:3:100x5=0,2" (device, function, span, the rows it serves).
QStringList Texts(const QList<PlannedRead>& reads)
{
    QStringList texts;
    for (const PlannedRead& read : reads) {
        QStringList rows;
        for (const int row : read.Rows)
            rows << QString::number(row);
        // Only the last octet of the device is shown. The rows are listed as the read gives them.
        texts << QStringLiteral("%1:%2:%3x%4=%5")
                     .arg(read.Device.section(u'.', 3))
                     .arg(read.Function)
                     .arg(read.Address)
                     .arg(read.Count)
                     .arg(rows.join(u','));
    }
    return texts;
}

// Every row index from 0 to count - 1, so every row is asked for.
QList<int> All(qsizetype count)
{
    QList<int> indexes;
    for (int i = 0; i < count; ++i)
        indexes << i;
    return indexes;
}

} // namespace

class ReadPlannerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void PlanRegisterReads_MergesWhatItMay_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("maxGap");
        QTest::addColumn<QStringList>("expected");

        // Worked: 0x2, 2x1 and 3x4 cover registers 0 to 6 with no hole, so one read of 7 serves
        // all three. Its rows are listed by index, not by address.
        QTest::newRow("neighbours, out of order")
            << QStringList{"1:3:2x1", "1:3:0x2", "1:3:3x4"} << 0 << QStringList{"1:3:0x7=0,1,2"};
        // 10x5 covers 10 to 14 and 14x3 reaches 16, so the read is 10 to 16, 7 registers. The
        // duplicate 10x5 adds no register but is still served as row 3.
        QTest::newRow("overlaps and a row inside another")
            << QStringList{"1:3:10x5", "1:3:12x1", "1:3:14x3", "1:3:10x5"} << 0 << QStringList{"1:3:10x7=0,1,2,3"};
        // maxGap counts unread registers between rows. Registers 1, 2 and 3 make a gap of 3,
        // bridged at a limit of 3 into a read of 5. From 0 to 5 the gap is 4, so those rows stay
        // apart.
        QTest::newRow("gap at the limit") << QStringList{"1:3:0x1", "1:3:4x1"} << 3 << QStringList{"1:3:0x5=0,1"};
        QTest::newRow("gap above the limit")
            << QStringList{"1:3:0x1", "1:3:5x1"} << 3 << QStringList{"1:3:0x1=0", "1:3:5x1=1"};
        QTest::newRow("gap 0 keeps a one-register hole")
            << QStringList{"1:3:0x1", "1:3:2x1"} << 0 << QStringList{"1:3:0x1=0", "1:3:2x1=1"};
        // 0x100 and 100x25 fill registers 0 to 124, exactly 125. Taking 125 as well would need
        // 126, so it starts the next read.
        QTest::newRow("125 registers in one read, the 126th in the next")
            << QStringList{"1:3:0x100", "1:3:100x25", "1:3:125x1"} << 4 << QStringList{"1:3:0x125=0,1", "1:3:125x1=2"};
        // The gap of 2 is within the limit of 4, but 0 to 126 would be 127 registers, over 125.
        QTest::newRow("a gap that would pass 125 is not bridged")
            << QStringList{"1:3:0x120", "1:3:122x5"} << 4 << QStringList{"1:3:0x120=0", "1:3:122x5=1"};
        // 200 registers cannot fit in one read of 125, so that row gets its own read, and its
        // neighbours are not joined to it.
        QTest::newRow("a row longer than one read stays alone")
            << QStringList{"1:3:0x1", "1:3:1x200", "1:3:201x1"} << 4
            << QStringList{"1:3:0x1=0", "1:3:1x200=1", "1:3:201x1=2"};
        // Function 3 reads come before function 4 reads here, following the function of the first
        // row.
        QTest::newRow("holding and input registers kept apart")
            << QStringList{"1:3:0x1", "1:4:1x1", "1:3:2x1", "1:4:0x1"} << 4
            << QStringList{"1:3:0x3=0,2", "1:4:0x2=1,3"};
        QTest::newRow("two devices kept apart, in the order of their first row")
            << QStringList{"2:3:0x1", "1:3:1x1", "2:3:1x1"} << 4 << QStringList{"2:3:0x2=0,2", "1:3:1x1=1"};
        // 40x2, 42x1 and the overlapping 41x1 cover 40 to 42. Register 44 lies past a one-register
        // hole at 43, within the limit of 1, so one read covers 40 to 44.
        QTest::newRow("PDO words among SDO rows, one register twice")
            << QStringList{"1:3:40x2", "1:3:42x1", "1:3:41x1", "1:3:44x1"} << 1 << QStringList{"1:3:40x5=0,1,2,3"};
    }

    void PlanRegisterReads_MergesWhatItMay()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, maxGap);
        QFETCH(QStringList, expected);
        const QList<ProbeRequest> requests = Rows(rows);
        QCOMPARE(Texts(PlanRegisterReads(requests, All(requests.size()), maxGap)), expected);
    }

    void PlanRegisterReads_LeavesAloneAndUnaskedRowsOut()
    {
        // Rows 1 and 2 were refused together: the rows around them are not
        // merged across them either.
        const QList<ProbeRequest> requests = Rows({"1:3:0x1", "1:3:1x1", "1:3:2x1", "1:3:3x1"});
        // The fourth argument names rows that are read alone. Rows 1 and 2 each get a read, and
        // rows 0 and 3 are not merged past them, though they are only a gap of 2 apart.
        QCOMPARE(Texts(PlanRegisterReads(requests, {0, 1, 2, 3}, 4, {1, 2})),
                 (QStringList{"1:3:0x1=0", "1:3:1x1=1", "1:3:2x1=2", "1:3:3x1=3"}));
        // Only rows 3 and 0 are asked for. Registers 1 and 2 form a gap of 2, bridged into one
        // read that lists its rows in index order.
        QCOMPARE(Texts(PlanRegisterReads(requests, {3, 0}, 4)), QStringList{"1:3:0x4=0,3"});
        // No merging at all, as before reads were merged.
        QCOMPARE(PlanRegisterReads(requests, {0, 1, 2, 3}, -1).size(), 4);
        // No rows asked for means no reads.
        QVERIFY(PlanRegisterReads(requests, {}, 4).isEmpty());
    }

    // 1400 one-register rows next to each other on two devices: 12 reads.
    void PlanRegisterReads_DenseMapNeedsTheFewestReads()
    {
        QStringList texts;
        for (int i = 0; i < 1400; ++i)
            texts << QStringLiteral("%1:3:%2x1").arg(1 + i % 2).arg(i / 2);
        const QList<ProbeRequest> requests = Rows(texts);
        const QList<PlannedRead> reads = PlanRegisterReads(requests, All(requests.size()), 4);
        QCOMPARE(reads.size(), 12);
        qsizetype rows = 0;
        for (const PlannedRead& read : reads) {
            // No read may pass the Modbus limit, and the rows served must add up to all 1400.
            QVERIFY(read.Count <= ModbusMaxReadWords);
            rows += read.Rows.size();
        }
        QCOMPARE(rows, 1400);
    }

    void RowValues_CutsEachRowOut()
    {
        const QList<ProbeRequest> requests = Rows({"1:3:10x2", "1:3:13x1", "1:3:11x3"});
        // 10x2, 13x1 and 11x3 merge into one read of registers 10 to 13. The values below stand
        // for those registers in order.
        const QList<PlannedRead> reads = PlanRegisterReads(requests, All(3), 4);
        QCOMPARE(reads.size(), 1);
        const QList<std::uint16_t> values{10, 11, 12, 13};
        // Each row's values start at its address minus the read's address. Row 1 starts at 13 - 10
        // = 3, and row 2 starts at 1 and takes 3 values.
        QCOMPARE(RowValues(reads.first(), requests.at(0), values), (QList<std::uint16_t>{10, 11}));
        QCOMPARE(RowValues(reads.first(), requests.at(1), values), (QList<std::uint16_t>{13}));
        QCOMPARE(RowValues(reads.first(), requests.at(2), values), (QList<std::uint16_t>{11, 12, 13}));
        // The device sent fewer than asked: the rows past its answer get nothing.
        QCOMPARE(RowValues(reads.first(), requests.at(1), values.mid(0, 3)), QList<std::uint16_t>{});
        // Row 0 needs offsets 0 and 1 only, both within the 3 values sent.
        QCOMPARE(RowValues(reads.first(), requests.at(0), values.mid(0, 3)), (QList<std::uint16_t>{10, 11}));
    }
};

// The planner runs with no application object and no event loop.
QTEST_APPLESS_MAIN(ReadPlannerTest)
#include "test_read_planner.moc"
