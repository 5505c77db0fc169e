// Decoding engineering values as the watch does each round: the largest
// project, 1400 SDO rows each with a format (float32 and int32 pairs in the
// four orders, scaled int16 and uint16, hex, bits, rows of 2 to 8
// registers), its registers turned into values and texts with units.
// Timed twice: with each row's format resolved once (what a watch that keeps
// the resolved formats pays per round) and resolving the format's texts
// every round. Also times reading and checking a decoding.xml with an entry
// for every row and PDO word, which happens once when a project is opened.
//
//   bench_value_decoding [ROUNDS]

#include "documents/pdosettings.h"
#include "documents/sdovariables.h"
#include "documents/valuedecoding.h"
#include "documents/valueformats.h"

#include "benchfigures.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace trellim;
using namespace trellim::bench;

namespace {

struct Row {
    std::uint16_t Index = 0;
    QList<std::uint16_t> Words; // as the last read gave them
};

const ValueFormatTexts& FormatOf(int i)
{
    static const std::vector<ValueFormatTexts> formats = {
        {QStringLiteral("float32"), QString(), QString(), QString(), QStringLiteral("V")},
        {QStringLiteral("float32"), QStringLiteral("CDAB"), QStringLiteral("0.001"), QString(), QStringLiteral("kW")},
        {QStringLiteral("int32"), QStringLiteral("DCBA"), QString(), QString(), QStringLiteral("Wh")},
        {QStringLiteral("uint32"), QStringLiteral("BADC"), QStringLiteral("0.01"), QString(), QStringLiteral("kWh")},
        {QStringLiteral("int16"), QString(), QStringLiteral("0.1"), QStringLiteral("-40"), QStringLiteral("°C")},
        {QStringLiteral("uint16"), QStringLiteral("BA"), QString(), QString(), QStringLiteral("rpm")},
        {QStringLiteral("hex"), QString(), QString(), QString(), QString()},
        {QStringLiteral("bits"), QString(), QString(), QString(), QString()},
    };
    return formats[static_cast<std::size_t>(i) % formats.size()];
}

std::vector<Row> Rows()
{
    std::vector<Row> rows;
    std::uint32_t state = 12345;
    for (int i = 0; i < SdoGridRowCount; ++i) {
        Row row;
        row.Index = static_cast<std::uint16_t>(SdoFirstIndex + i);
        const int quantity = 2 * (1 + i % 4);
        for (int w = 0; w < quantity; ++w) {
            state = state * 1103515245U + 12345U;
            row.Words.append(static_cast<std::uint16_t>(state >> 16));
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    const std::vector<Row> rows = Rows();
    ValueFormats formats;
    for (int i = 0; i < SdoGridRowCount; ++i)
        formats.SetSdo(rows[static_cast<std::size_t>(i)].Index, FormatOf(i));

    // Resolved once, as a watch that keeps them would.
    std::vector<ValueFormat> resolved;
    for (const Row& row : rows)
        resolved.push_back(*ResolveValueFormat(*formats.ForSdo(row.Index)).Format);

    qsizetype characters = 0;
    QList<DecodedValue> values;
    std::vector<double> kept;
    std::vector<double> everyRound;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            DecodeValuesInto(rows[i].Words.constData(), rows[i].Words.size(), resolved[i], values);
            characters += ValuesText(values, resolved[i]).size();
        }
        kept.push_back(MillisecondsSince(timer));

        timer.start();
        for (const Row& row : rows) {
            const ValueFormatTexts* texts = formats.ForSdo(row.Index);
            const ValueFormatResolution resolution = ResolveValueFormat(*texts);
            DecodeValuesInto(row.Words.constData(), row.Words.size(), *resolution.Format, values);
            characters += ValuesText(values, *resolution.Format).size();
        }
        everyRound.push_back(MillisecondsSince(timer));
    }

    // The side document of the same project, every PDO word included.
    QList<SdoGridRow> gridRows;
    for (const Row& row : rows) {
        SdoGridRow grid;
        grid.Index = QStringLiteral("$%1").arg(row.Index, 4, 16, QLatin1Char('0'));
        grid.Quantity = QString::number(row.Words.size());
        gridRows.append(grid);
    }
    PdoSettings pdo = PdoDefaults();
    for (const PdoDirection direction : {PdoDirection::Transmit, PdoDirection::Receive}) {
        for (int p = 1; p <= PdoCount; ++p) {
            for (int w = 1; w <= PdoWordCount; ++w) {
                pdo.Pdo(direction, p).Words[static_cast<std::size_t>(w - 1)].AddData = QStringLiteral("1");
                formats.SetPdoWord({direction, p, w}, FormatOf(4 + w));
            }
        }
    }
    const QByteArray bytes = ValueFormatsBytes(formats);
    std::vector<double> readTimes;
    std::vector<double> checkTimes;
    qsizetype findings = 0;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        const ValueFormatsRead read = ValueFormatsFromBytes(bytes);
        readTimes.push_back(MillisecondsSince(timer));
        timer.start();
        findings += CheckValueFormats(read.Formats, gridRows, pdo).size();
        checkTimes.push_back(MillisecondsSince(timer));
    }

    const Spread a = SpreadOf(kept);
    const Spread b = SpreadOf(everyRound);
    const Spread r = SpreadOf(readTimes);
    const Spread c = SpreadOf(checkTimes);
    std::printf("decoding one round of %d typed rows (%d rounds, ms min/median/max):\n", SdoGridRowCount, rounds);
    std::printf("  formats resolved once      %.3f / %.3f / %.3f\n", a.Min, a.Median, a.Max);
    std::printf("  formats resolved per round %.3f / %.3f / %.3f\n", b.Min, b.Median, b.Max);
    std::printf("decoding.xml of %lld entries (%lld bytes), ms min/median/max:\n",
                static_cast<long long>(formats.Sdo.size() + formats.PdoWords.size()),
                static_cast<long long>(bytes.size()));
    std::printf("  read  %.3f / %.3f / %.3f\n", r.Min, r.Median, r.Max);
    std::printf("  check %.3f / %.3f / %.3f\n", c.Min, c.Median, c.Max);
    std::printf("(%lld characters of text, %lld findings)\npeak resident %s\n", static_cast<long long>(characters),
                static_cast<long long>(findings), PeakResident().constData());
    return 0;
}
