/*
 * Checks how register words become shown values. ResolveValueFormat turns the type, order, scale,
 * offset and unit cells into a ValueFormat or a list of faults. DecodeValues and DecodeValuesInto
 * apply that format to the words, and ValuesText writes the results. Each test resolves a format
 * first, since decoding takes only a resolved one, then compares the text or the numbers behind
 * it. Names, canonical texts, refusals and locale independence are checked on their own.
 */
#include "documents/valuedecoding.h"

#include <QLocale>
#include <QTest>

#include <cmath>

using namespace trellim;

namespace {

// "4366 8000" as registers.
QList<std::uint16_t> Words(const QString& text)
{
    // Splits on spaces and reads each part as hex; toUInt gives 0 for a part that does not parse,
    // and an empty text gives no words.
    QList<std::uint16_t> words;
    for (const QString& part : text.split(u' ', Qt::SkipEmptyParts))
        words.append(static_cast<std::uint16_t>(part.toUInt(nullptr, 16)));
    return words;
}

ValueFormat Resolved(const ValueFormatTexts& texts)
{
    const ValueFormatResolution resolution = ResolveValueFormat(texts);
    // qFatal ends the whole test run, because a refused format here means the data row itself is
    // wrong; value(0) gives an empty message if no fault was listed.
    if (!resolution.Format)
        qFatal("format refused: %s", qPrintable(resolution.Faults.value(0).Message));
    return *resolution.Format;
}

} // namespace

class ValueDecodingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The registers as read, the format's cells, and the values shown.
    void Decode_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("offset");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("shown");

        // clang-format off
        // 230.5 as float32 (0x43668000) laid out in each order.
        QTest::newRow("float32 ABCD") << "4366 8000" << "float32" << "ABCD" << "" << "" << "V" << "230.5 V";
        // An empty order on float32 reads as ABCD; for 16-bit types the empty order reads as AB,
        // and an empty type means uint16.
        QTest::newRow("float32 default order") << "4366 8000" << "float32" << "" << "" << "" << "V" << "230.5 V";
        QTest::newRow("float32 CDAB") << "8000 4366" << "float32" << "CDAB" << "" << "" << "V" << "230.5 V";
        QTest::newRow("float32 BADC") << "6643 0080" << "float32" << "BADC" << "" << "" << "V" << "230.5 V";
        QTest::newRow("float32 DCBA") << "0080 6643" << "float32" << "DCBA" << "" << "" << "V" << "230.5 V";
        // 0x12345678 laid out in each order, read as each 32-bit type.
        QTest::newRow("uint32 ABCD") << "1234 5678" << "uint32" << "ABCD" << "" << "" << "" << "305419896";
        QTest::newRow("uint32 CDAB") << "5678 1234" << "uint32" << "CDAB" << "" << "" << "" << "305419896";
        // BADC swaps the bytes within each word, so 3412 7856 is read back as 0x12345678.
        QTest::newRow("uint32 BADC") << "3412 7856" << "uint32" << "BADC" << "" << "" << "" << "305419896";
        QTest::newRow("uint32 DCBA") << "7856 3412" << "uint32" << "DCBA" << "" << "" << "" << "305419896";
        QTest::newRow("int32 ABCD") << "1234 5678" << "int32" << "ABCD" << "" << "" << "" << "305419896";
        QTest::newRow("int32 CDAB") << "5678 1234" << "int32" << "CDAB" << "" << "" << "" << "305419896";
        QTest::newRow("int32 BADC") << "3412 7856" << "int32" << "BADC" << "" << "" << "" << "305419896";
        QTest::newRow("int32 DCBA") << "7856 3412" << "int32" << "DCBA" << "" << "" << "" << "305419896";
        // The same bits read as float32 show in exponent form, with the fewest digits the float
        // needs.
        QTest::newRow("float32 tiny") << "1234 5678" << "float32" << "ABCD" << "" << "" << "" << "5.6904566e-28";
        // The same registers read in the wrong order give another value.
        QTest::newRow("uint32 read ABCD as CDAB") << "1234 5678" << "uint32" << "CDAB" << "" << "" << "" << "1450709556";
        // 100000 = 0x000186A0, words swapped.
        QTest::newRow("uint32 100000 CDAB") << "86A0 0001" << "uint32" << "CDAB" << "" << "" << "" << "100000";
        QTest::newRow("uint32 top") << "FFFF FFFF" << "uint32" << "" << "" << "" << "" << "4294967295";
        // -5 = 0xFFFFFFFB, a NaN pattern for float32.
        QTest::newRow("int32 -5 ABCD") << "FFFF FFFB" << "int32" << "ABCD" << "" << "" << "" << "-5";
        QTest::newRow("int32 -5 CDAB") << "FFFB FFFF" << "int32" << "CDAB" << "" << "" << "" << "-5";
        QTest::newRow("int32 -5 BADC") << "FFFF FBFF" << "int32" << "BADC" << "" << "" << "" << "-5";
        QTest::newRow("int32 -5 DCBA") << "FBFF FFFF" << "int32" << "DCBA" << "" << "" << "" << "-5";
        // 0x80000000 is the lowest int32, while the same FFFF FFFB read as uint32 gives
        // 4294967291.
        QTest::newRow("int32 lowest") << "8000 0000" << "int32" << "" << "" << "" << "" << "-2147483648";
        QTest::newRow("uint32 -5 pattern") << "FFFF FFFB" << "uint32" << "" << "" << "" << "" << "4294967291";
        // The 16-bit types in both orders.
        QTest::newRow("int16 -5") << "FFFB" << "int16" << "" << "" << "" << "" << "-5";
        QTest::newRow("int16 -5 AB") << "FFFB" << "int16" << "AB" << "" << "" << "" << "-5";
        QTest::newRow("int16 -5 BA") << "FBFF" << "int16" << "BA" << "" << "" << "" << "-5";
        QTest::newRow("int16 lowest") << "8000" << "int16" << "" << "" << "" << "" << "-32768";
        QTest::newRow("uint16 default") << "FFFB" << "" << "" << "" << "" << "" << "65531";
        QTest::newRow("uint16 AB") << "1234" << "uint16" << "AB" << "" << "" << "" << "4660";
        // BA swaps the two bytes: 0x1234 becomes 0x3412, which is 13330.
        QTest::newRow("uint16 BA") << "1234" << "uint16" << "BA" << "" << "" << "" << "13330";
        // hex keeps four uppercase digits after 0x even when it could use fewer; bits shows the 16
        // bits in groups of four, high bit first.
        QTest::newRow("hex AB") << "1A2B" << "hex" << "" << "" << "" << "" << "0x1A2B";
        QTest::newRow("hex BA") << "1A2B" << "hex" << "BA" << "" << "" << "" << "0x2B1A";
        QTest::newRow("hex small") << "000F" << "hex" << "" << "" << "" << "" << "0x000F";
        QTest::newRow("bits AB") << "1A2B" << "bits" << "" << "" << "" << "" << "0001 1010 0010 1011";
        QTest::newRow("bits BA") << "1A2B" << "bits" << "BA" << "" << "" << "" << "0010 1011 0001 1010";
        // Floats that are no numbers, signed zero, and the float's own precision.
        QTest::newRow("float32 quiet NaN") << "7FC0 0000" << "float32" << "" << "" << "" << "V" << "NaN V";
        QTest::newRow("float32 NaN of -5") << "FFFF FFFB" << "float32" << "" << "" << "" << "" << "NaN";
        QTest::newRow("float32 inf") << "7F80 0000" << "float32" << "" << "" << "" << "" << "inf";
        QTest::newRow("float32 -inf") << "FF80 0000" << "float32" << "" << "" << "" << "" << "-inf";
        QTest::newRow("float32 -0") << "8000 0000" << "float32" << "" << "" << "" << "" << "-0";
        QTest::newRow("float32 0") << "0000 0000" << "float32" << "" << "" << "" << "" << "0";
        QTest::newRow("float32 0.1") << "3DCC CCCD" << "float32" << "" << "" << "" << "" << "0.1";
        QTest::newRow("float32 -123.456") << "C2F6 E979" << "float32" << "" << "" << "" << "" << "-123.456";
        QTest::newRow("float32 100000 plain") << "47C3 5000" << "float32" << "" << "" << "" << "" << "100000";
        QTest::newRow("float32 largest") << "7F7F FFFF" << "float32" << "" << "" << "" << "" << "3.4028235e+38";
        // 1e-45 rather than 1.4e-45 shows that a float gets only the digits needed to identify it.
        QTest::newRow("float32 least denormal") << "0000 0001" << "float32" << "" << "" << "" << "" << "1e-45";
        // Scale and offset.
        QTest::newRow("uint16 tenths") << "0901" << "uint16" << "" << "0.1" << "" << "V" << "230.5 V";
        QTest::newRow("uint16 scale and offset") << "03E8" << "" << "" << "0.1" << "-40" << "°C" << "60 °C";
        QTest::newRow("int16 scale and offset") << "FFFB" << "int16" << "" << "0.5" << "10" << "" << "7.5";
        // After CDAB the words are 0x000186A0 = 100000, and times 0.001 that gives 100.
        QTest::newRow("uint32 per mille") << "86A0 0001" << "uint32" << "CDAB" << "0.001" << "" << "kWh" << "100 kWh";
        QTest::newRow("uint32 scaled large") << "FFFF FFFF" << "uint32" << "" << "0.001" << "" << "" << "4294967.295";
        QTest::newRow("scale in exponent form") << "0064" << "" << "" << "1e-3" << "" << "" << "0.1";
        QTest::newRow("offset alone") << "0064" << "" << "" << "" << "0.25" << "" << "100.25";
        // 230.5 × 0.1 shows 23.05 and the float 0.1 times 3 shows 0.3, so scaled float32 values
        // are written at float precision and the extra double digits do not appear.
        QTest::newRow("float32 scaled keeps float precision") << "4366 8000" << "float32" << "" << "0.1" << "" << "V" << "23.05 V";
        QTest::newRow("float32 0.1 scaled") << "3DCC CCCD" << "float32" << "" << "3" << "" << "" << "0.3";
        // NaN and infinity pass through scale and offset unchanged.
        QTest::newRow("float32 NaN scaled") << "7FC0 0000" << "float32" << "" << "2" << "1" << "" << "NaN";
        QTest::newRow("float32 inf with offset") << "FF80 0000" << "float32" << "" << "" << "5" << "" << "-inf";
        // hex and bits show the raw word, so scale and offset have no effect on them.
        QTest::newRow("hex ignores scale") << "1A2B" << "hex" << "" << "10" << "3" << "" << "0x1A2B";
        // One value per pair; a register left over gives none.
        QTest::newRow("two floats") << "4366 8000 C2F6 E979" << "float32" << "" << "" << "" << "A" << "230.5 A, -123.456 A";
        QTest::newRow("three registers, one pair") << "4366 8000 C2F6" << "float32" << "" << "" << "" << "" << "230.5";
        QTest::newRow("one register, no pair") << "4366" << "float32" << "" << "" << "" << "" << "";
        QTest::newRow("no register") << "" << "int16" << "" << "" << "" << "" << "";
        // 16-bit types give one value per word.
        QTest::newRow("three 16-bit words") << "0001 FFFF 8000" << "int16" << "" << "" << "" << "" << "1, -1, -32768";
        // Type and order are matched in any case, and the spaces around the scale are trimmed.
        QTest::newRow("names in any case") << "8000 4366" << "FLOAT32" << "cdab" << " 1 " << "" << "" << "230.5";
        // clang-format on
    }

    void Decode()
    {
        QFETCH(QString, words);
        QFETCH(QString, type);
        QFETCH(QString, order);
        QFETCH(QString, scale);
        QFETCH(QString, offset);
        QFETCH(QString, unit);
        QFETCH(QString, shown);

        const ValueFormat format = Resolved({type, order, scale, offset, unit});
        const QList<DecodedValue> values = DecodeValues(Words(words), format);

        // ValuesText takes the format as well, for the unit and the type's way of writing its
        // values.
        QCOMPARE(ValuesText(values, format), shown);
    }

    // The numbers behind the texts: what JSON output and the trend take.
    void Numbers()
    {
        const ValueFormat float32 = Resolved({QStringLiteral("float32"), {}, {}, {}, {}});

        const QList<DecodedValue> zero = DecodeValues(Words(QStringLiteral("8000 0000")), float32);
        const QList<DecodedValue> nan = DecodeValues(Words(QStringLiteral("7FC0 0000")), float32);
        const QList<DecodedValue> half = DecodeValues(Words(QStringLiteral("4366 8000")), float32);

        QCOMPARE(zero.size(), 1);
        // -0 compares equal to 0, so signbit is what proves the sign was kept.
        QVERIFY(zero[0].Number == 0 && std::signbit(zero[0].Number));
        QVERIFY(std::isnan(nan[0].Number));
        QCOMPARE(half[0].Number, 230.5);
        // Bits holds the 32-bit pattern as assembled after ordering, not the converted number.
        QCOMPARE(half[0].Bits, 0x43668000U);
        const ValueFormat tenths = Resolved({{}, {}, QStringLiteral("0.1"), QStringLiteral("-40"), {}});
        // The expected value is computed the same way in double, so the exact comparison does not
        // depend on 1000 × 0.1 rounding to exactly 100.
        QCOMPARE(DecodeValues(Words(QStringLiteral("03E8")), tenths).value(0).Number, 1000 * 0.1 - 40);
    }

    // Reused storage gives the same values as a fresh list.
    void DecodeInto_ClearsFirst()
    {
        const ValueFormat format = Resolved({QStringLiteral("int16"), {}, {}, {}, {}});
        QList<DecodedValue> out = DecodeValues(Words(QStringLiteral("0001 0002 0003")), format);
        const QList<std::uint16_t> words = Words(QStringLiteral("FFFB"));

        // Takes a pointer and a count instead of a list; out must be cleared first, or the three
        // earlier values would remain ahead of the new one.
        DecodeValuesInto(words.constData(), words.size(), format, out);

        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].Number, -5.0);
    }

    // Texts do not follow the user's locale: no decimal comma in or out.
    void LocaleIndependent()
    {
        // A default-constructed QLocale copies the current default, so saved is what to restore.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

        const ValueFormat format = Resolved({{}, {}, QStringLiteral("0.1"), {}, {}});
        const QString text = ValuesText(DecodeValues(Words(QStringLiteral("0901")), format), format);
        const ValueFormatResolution comma = ResolveValueFormat({{}, {}, QStringLiteral("0,1"), {}, {}});

        // Restored before the checks, because a failing QCOMPARE returns at once and would leave
        // the German locale in place for later tests.
        QLocale::setDefault(saved);
        QCOMPARE(text, QStringLiteral("230.5"));
        // "0,1" must be refused even under a locale that writes decimals with a comma.
        QVERIFY(!comma.Format);
    }

    void Names()
    {
        for (const ValueType type : {ValueType::UInt16, ValueType::Int16, ValueType::UInt32, ValueType::Int32,
                                     ValueType::Float32, ValueType::Hex, ValueType::Bits}) {
            // Each name maps back to its value in any case, so the spelling a user types is
            // accepted.
            QCOMPARE(ValueTypeFromText(ValueTypeName(type)), type);
            QCOMPARE(ValueTypeFromText(ValueTypeName(type).toUpper()), type);
        }
        for (const ValueOrder order : {ValueOrder::Default, ValueOrder::AB, ValueOrder::BA, ValueOrder::ABCD,
                                       ValueOrder::CDAB, ValueOrder::BADC, ValueOrder::DCBA}) {
            QCOMPARE(ValueOrderFromText(ValueOrderName(order)), order);
            QCOMPARE(ValueOrderFromText(ValueOrderName(order).toLower()), order);
        }
        QCOMPARE(ValueTypeName(ValueType::Float32), QStringLiteral("float32"));
        QCOMPARE(ValueOrderName(ValueOrder::CDAB), QStringLiteral("CDAB"));
        // Surrounding spaces are trimmed, and empty text selects uint16 and Default; near misses
        // such as "float", "uint 16" and "ABDC" are refused rather than guessed.
        QCOMPARE(ValueTypeFromText(u" Int16 "), ValueType::Int16);
        QCOMPARE(ValueTypeFromText(u""), ValueType::UInt16);
        QCOMPARE(ValueOrderFromText(u""), ValueOrder::Default);
        QCOMPARE(ValueTypeFromText(u"float"), std::nullopt);
        QCOMPARE(ValueTypeFromText(u"uint 16"), std::nullopt);
        QCOMPARE(ValueOrderFromText(u"ABDC"), std::nullopt);
    }

    // The cells a format refuses, each with a message naming its text.
    void Refused_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("offset");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("firstMessage");

        // Each field list gives the cells that fault, in the order the resolution reports them.
        const QStringList type{QStringLiteral("Type")};
        const QStringList order{QStringLiteral("Order")};
        const QStringList scale{QStringLiteral("Scale")};
        const QStringList offset{QStringLiteral("Offset")};
        // clang-format off
        QTest::newRow("unknown type") << "float" << "" << "" << "" << type
                                      << "Type 'float' is not known; use uint16, int16, uint32, int32, float32, hex or bits.";
        QTest::newRow("unknown order") << "uint32" << "ABDC" << "" << "" << order
                                       << "Order 'ABDC' is not known; use ABCD, CDAB, BADC or DCBA for 32-bit types, "
                                          "AB or BA for 16-bit types.";
        QTest::newRow("32-bit order on int16") << "int16" << "CDAB" << "" << "" << order
                                               << "Order CDAB does not go with type int16; use AB or BA.";
        QTest::newRow("16-bit order on float32") << "float32" << "ba" << "" << "" << order
                                                 << "Order BA does not go with type float32; use ABCD, CDAB, BADC or DCBA.";
        QTest::newRow("decimal comma") << "" << "" << "0,1" << "" << scale
                                       << "Scale '0,1' is not a number; write it with a point, as 0.1 or -40.";
        QTest::newRow("scale word") << "" << "" << "tenth" << "" << scale
                                    << "Scale 'tenth' is not a number; write it with a point, as 0.1 or -40.";
        // 0 parses as a number but is refused, since every value would collapse to the offset; an
        // empty scale stands for 1.
        QTest::newRow("scale 0") << "" << "" << "0" << "" << scale
                                 << "Scale '0' would show every value as the Offset; use a number other than 0, or "
                                    "leave it empty for 1.";
        // An infinite offset is refused with the same message as a word.
        QTest::newRow("infinite offset") << "" << "" << "" << "inf" << offset
                                         << "Offset 'inf' is not a number; write it with a point, as 0.1 or -40.";
        QTest::newRow("offset with unit") << "" << "" << "" << "5 V" << offset
                                          << "Offset '5 V' is not a number; write it with a point, as 0.1 or -40.";
        // Every bad cell is reported, not only the first, and the Type fault comes first.
        QTest::newRow("every cell") << "double" << "XY" << "x" << "y" << QStringList{"Type", "Order", "Scale", "Offset"}
                                    << "Type 'double' is not known; use uint16, int16, uint32, int32, float32, hex or bits.";
        // clang-format on
    }

    void Refused()
    {
        QFETCH(QString, type);
        QFETCH(QString, order);
        QFETCH(QString, scale);
        QFETCH(QString, offset);
        QFETCH(QStringList, fields);
        QFETCH(QString, firstMessage);

        // The unit V is the same in every row, so the listed faults come only from the other four
        // cells.
        const ValueFormatResolution resolution = ResolveValueFormat({type, order, scale, offset, QStringLiteral("V")});

        QVERIFY(!resolution.Format);
        QStringList faultFields;
        for (const ValueFormatFault& fault : resolution.Faults)
            faultFields.append(ValueFormatFieldTitle(fault.Field));
        QCOMPARE(faultFields, fields);
        // Only the first message is compared; the other messages are covered by their own rows.
        QCOMPARE(resolution.Faults[0].Message, firstMessage);
    }

    void Canonical()
    {
        // Type and order become their canonical names, while scale, offset and unit keep the text
        // as typed, leading space included.
        const ValueFormatTexts typed{QStringLiteral(" FLOAT32"), QStringLiteral("cdab"), QStringLiteral(" 0.1"),
                                     QStringLiteral("-40"), QStringLiteral("°C")};
        const ValueFormatTexts unknown{QStringLiteral("Float"), QStringLiteral("abdc"), {}, {}, {}};
        const ValueFormatTexts blank{QStringLiteral("  "), QStringLiteral(" "), {}, {}, {}};

        QCOMPARE(CanonicalValueFormatTexts(typed),
                 (ValueFormatTexts{QStringLiteral("float32"), QStringLiteral("CDAB"), QStringLiteral(" 0.1"),
                                   QStringLiteral("-40"), QStringLiteral("°C")}));
        // Texts that name no known type or order are left unchanged, so the user's entry is not
        // lost, and blank ones become empty.
        QCOMPARE(CanonicalValueFormatTexts(unknown), unknown);
        QCOMPARE(CanonicalValueFormatTexts(blank), ValueFormatTexts{});
    }
};

QTEST_GUILESS_MAIN(ValueDecodingTest)
#include "test_valuedecoding.moc"
