#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace trellim {

// How the registers of a row or PDO word are read as engineering values.
// uint16 is what a register holds and the default; the 32-bit types take two
// registers per value; hex and bits show a 16-bit word as 0x1A2B or as its 16
// binary digits.
enum class ValueType { UInt16, Int16, UInt32, Int32, Float32, Hex, Bits };

// The order of a value's bytes in the registers as they are read. For a
// 32-bit value A is its most significant byte: ABCD is big-endian (the first
// register holds AB), CDAB has the words swapped, BADC the bytes swapped
// within each word, DCBA is little-endian. A 16-bit value takes AB or BA.
// Default is what an empty order text means: ABCD or AB by the type.
enum class ValueOrder { Default, AB, BA, ABCD, CDAB, BADC, DCBA };

// A resolved format: what DecodeValues and the text functions work from.
struct ValueFormat {
    ValueType Type = ValueType::UInt16;
    ValueOrder Order = ValueOrder::Default;
    double Scale = 1; // the shown value is decoded * Scale + Offset
    double Offset = 0;
    QString Unit; // free text, shown after the value; may be empty

    // True when Scale or Offset change a value (never for hex and bits).
    bool Scaled() const;

    bool operator==(const ValueFormat&) const = default;
};

// The format's cells as the user types them and the side document holds
// them: any case for Type and Order, an empty cell for the default.
struct ValueFormatTexts {
    QString Type;
    QString Order;
    QString Scale;
    QString Offset;
    QString Unit;

    // True when every cell is empty: the same as having no format.
    bool Empty() const;

    bool operator==(const ValueFormatTexts&) const = default;
};

// The canonical names: "uint16", "int16", "uint32", "int32", "float32",
// "hex", "bits"; "" for Default, "AB", "BA", "ABCD", "CDAB", "BADC", "DCBA".
QString ValueTypeName(ValueType type);
QString ValueOrderName(ValueOrder order);

// Reads a type or order name in any letter case, blanks around it ignored;
// an empty text is the default (uint16, Default). nullopt for any other text.
std::optional<ValueType> ValueTypeFromText(QStringView text);
std::optional<ValueOrder> ValueOrderFromText(QStringView text);

// "Type 'float' is not known; use uint16, int16, uint32, int32, float32, hex or bits."
QString UnknownValueTypeMessage(const QString& text);
// "Order 'ABDC' is not known; use ABCD, CDAB, BADC or DCBA for 32-bit types, AB or BA for 16-bit types."
QString UnknownValueOrderMessage(const QString& text);

// True for uint32, int32 and float32, which take two registers per value.
bool IsWideType(ValueType type);
// Registers one value takes: 2 for the wide types, else 1.
int RegistersPerValue(ValueType type);
// True when the order is one the type takes: Default always, AB and BA for
// the 16-bit types, the four 32-bit orders for the wide types.
bool OrderFitsType(ValueType type, ValueOrder order);

// Which cell of a format a fault is in.
enum class ValueFormatField { Type, Order, Scale, Offset };

// The column titles the cells go by, "Type" to "Unit".
QString ValueFormatFieldTitle(ValueFormatField field);
inline const QString ValueUnitTitle = QStringLiteral("Unit");

struct ValueFormatFault {
    ValueFormatField Field;
    QString Message; // a sentence that names the cell's text

    bool operator==(const ValueFormatFault&) const = default;
};

// The format the texts give, or the faults that make them unusable (then
// the registers are to be shown raw). Type and Order as
// ValueTypeFromText/ValueOrderFromText, the order fitting the type; Scale and
// Offset as decimal numbers with a point ("0.1", "-40", "1e-3"), blanks
// around them ignored, empty for 1 and 0, finite, Scale not 0.
struct ValueFormatResolution {
    std::optional<ValueFormat> Format;
    QList<ValueFormatFault> Faults; // in cell order; empty when Format is set
};
ValueFormatResolution ResolveValueFormat(const ValueFormatTexts& texts);

// The texts with Type and Order in their canonical names where they are
// known (an empty Order stays empty); other cells as they are.
ValueFormatTexts CanonicalValueFormatTexts(const ValueFormatTexts& texts);

// One decoded value.
struct DecodedValue {
    // The value shown: the decoded number * Scale + Offset; for hex and bits
    // the word. NaN or infinite for a float32 that holds one.
    double Number = 0;
    // The value's bits with the order undone (the value's own 16 or 32 bits):
    // what hex and bits show.
    std::uint32_t Bits = 0;

    bool operator==(const DecodedValue&) const = default;
};

// The values of a row's registers as the probe reads them, in register
// order: one per register for the 16-bit types, one per pair for the wide
// types (a register left over after the last pair, or a single register,
// gives no value).
QList<DecodedValue> DecodeValues(const std::uint16_t* words, qsizetype count, const ValueFormat& format);
QList<DecodedValue> DecodeValues(const QList<std::uint16_t>& words, const ValueFormat& format);
// As DecodeValues, into out (cleared first), so that a caller that decodes
// every round can keep its list's storage.
void DecodeValuesInto(const std::uint16_t* words, qsizetype count, const ValueFormat& format, QList<DecodedValue>& out);

// The value as text, without unit:
// - float32 NaN and infinities as "NaN", "inf", "-inf", whatever Scale and Offset are;
// - float32 unscaled: the shortest text that reads back as the same float32
//   ("230.5", "0.1", "-0"), in plain notation for magnitudes from 1e-5 up to
//   1e16 and in exponent notation ("3.4028235e+38") beyond;
// - float32 scaled: computed in double, shown as the shortest text of the
//   float32 nearest to the result, so it keeps a float32's precision;
// - the integer types unscaled: the integer ("-5", "4294967295");
// - the integer types scaled: computed in double, at most 12 significant
//   digits ("230.5" for 2305 * 0.1, not 230.50000000000003);
// - hex: "0x" and four upper-case digits ("0x1A2B");
// - bits: 16 binary digits in groups of four separated by blanks
//   ("0001 1010 0010 1011"), most significant first.
// Always with a point as decimal separator, whatever the locale.
QString ValueNumberText(const DecodedValue& value, const ValueFormat& format);
// ValueNumberText followed by a blank and the unit when there is one: "230.5 V".
QString ValueText(const DecodedValue& value, const ValueFormat& format);
// ValueText of each value joined by ", ": "230.5 V, 231.25 V"; empty for none.
QString ValuesText(const QList<DecodedValue>& values, const ValueFormat& format);

} // namespace trellim
