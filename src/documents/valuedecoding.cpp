/*
 * Parses the texts of a value format (type, order, scale, offset, unit) into a ValueFormat with
 * per-field faults, decodes 16-bit register words by that format, and renders the results as text.
 * ResolveValueFormat returns a Format only when no field has a fault, so decoding and display work
 * only from a checked format. DecodeValuesInto joins two words per value for the 32-bit types and
 * takes one word otherwise, applying Scale and Offset only when Scaled() is true. ValueNumberText
 * then picks hex, bit, float or integer text from the same format.
 */
#include "valuedecoding.h"

#include <QLocale>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace trellim {

namespace {

struct TypeEntry {
    ValueType Type;
    const char* Name;
};

// Both the name lookup and the parse search this table, so a name added here is printed and
// accepted at once.
constexpr std::array<TypeEntry, 7> TypeNames{{
    {ValueType::UInt16, "uint16"},
    {ValueType::Int16, "int16"},
    {ValueType::UInt32, "uint32"},
    {ValueType::Int32, "int32"},
    {ValueType::Float32, "float32"},
    {ValueType::Hex, "hex"},
    {ValueType::Bits, "bits"},
}};

struct OrderEntry {
    ValueOrder Order;
    const char* Name;
};

// AB and BA are for one-register types, the other four for two-register types, as OrderFitsType
// checks.
constexpr std::array<OrderEntry, 6> OrderNames{{
    {ValueOrder::AB, "AB"},
    {ValueOrder::BA, "BA"},
    {ValueOrder::ABCD, "ABCD"},
    {ValueOrder::CDAB, "CDAB"},
    {ValueOrder::BADC, "BADC"},
    {ValueOrder::DCBA, "DCBA"},
}};

// Swaps the two bytes of a word: 0x1234 becomes 0x3412.
constexpr std::uint16_t Swapped(std::uint16_t word)
{
    return static_cast<std::uint16_t>((word << 8) | (word >> 8));
}

// The value's 32 bits from its two registers, as read.
constexpr std::uint32_t Join(std::uint16_t first, std::uint16_t second, ValueOrder order)
{
    // ABCD keeps the first register as the high half; CDAB swaps the registers, BADC swaps the
    // bytes inside each register, and DCBA does both. Default falls to the ABCD result.
    std::uint16_t high = first;
    std::uint16_t low = second;
    switch (order) {
    case ValueOrder::CDAB:
        high = second;
        low = first;
        break;
    case ValueOrder::BADC:
        high = Swapped(first);
        low = Swapped(second);
        break;
    case ValueOrder::DCBA:
        high = Swapped(second);
        low = Swapped(first);
        break;
    default:
        break;
    }
    return (std::uint32_t{high} << 16) | low;
}

// Each assert spells the same 32 bits in a different order, so a broken case stops the build.
static_assert(Join(0x4366, 0x8000, ValueOrder::ABCD) == 0x43668000);
static_assert(Join(0x8000, 0x4366, ValueOrder::CDAB) == 0x43668000);
static_assert(Join(0x6643, 0x0080, ValueOrder::BADC) == 0x43668000);
static_assert(Join(0x0080, 0x6643, ValueOrder::DCBA) == 0x43668000);

// Reads a Scale or Offset text; nullopt when it is no finite number.
std::optional<double> DecimalNumber(const QString& text, double whenEmpty)
{
    // Blank text gives the caller's default: 1 for Scale, 0 for Offset.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return whenEmpty;
    // Group separators refused: "1,5" is no 15.
    static const QLocale numbers = [] {
        // Built once, on the first call, from the C locale, so the decimal mark is a point
        // whatever the user's locale is.
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
        return c;
    }();
    bool ok = false;
    const double value = numbers.toDouble(trimmed, &ok);
    // A non-finite result is refused too, so Scale and Offset never carry infinity or NaN into
    // decoded numbers.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString NumberFault(const QString& title, const QString& text)
{
    return QStringLiteral("%1 '%2' is not a number; write it with a point, as 0.1 or -40.").arg(title, text);
}

QString Chars(const char* first, const char* last)
{
    return QString::fromLatin1(first, static_cast<qsizetype>(last - first));
}

// The shortest text that reads back as value, plain unless the magnitude
// asks for an exponent.
QString FloatText(float value)
{
    std::array<char, 64> buffer{};
    const float magnitude = std::fabs(value);
    // Fixed notation is used for 0 and for magnitudes from 1e-5 up to but not including 1e16,
    // scientific notation elsewhere. With no precision given, to_chars writes the shortest digits
    // that round-trip, so 0.1F prints as 0.1.
    const bool plain = magnitude == 0.0F || (magnitude >= 1e-5F && magnitude < 1e16F);
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    return Chars(buffer.data(), result.ptr);
}

// At most 12 significant digits, trailing zeros dropped.
QString ScaledText(double value)
{
    std::array<char, 64> buffer{};
    // General format at 12 significant digits rounds away binary noise: 0.1*3 prints as 0.3, not
    // 0.30000000000000004.
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 12);
    return Chars(buffer.data(), result.ptr);
}

QString NotFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
}

} // namespace

bool ValueFormat::Scaled() const
{
    // Hex and Bits show raw bits, so Scale and Offset never apply to them; Scale 1 with Offset 0
    // skips the arithmetic and keeps integers exact.
    return Type != ValueType::Hex && Type != ValueType::Bits && (Scale != 1 || Offset != 0);
}

bool ValueFormatTexts::Empty() const
{
    return Type.isEmpty() && Order.isEmpty() && Scale.isEmpty() && Offset.isEmpty() && Unit.isEmpty();
}

QString ValueTypeName(ValueType type)
{
    for (const TypeEntry& entry : TypeNames) {
        if (entry.Type == type)
            return QLatin1String(entry.Name);
    }
    return {};
}

QString ValueOrderName(ValueOrder order)
{
    for (const OrderEntry& entry : OrderNames) {
        if (entry.Order == order)
            return QLatin1String(entry.Name);
    }
    return {};
}

std::optional<ValueType> ValueTypeFromText(QStringView text)
{
    // Blank text selects UInt16; matching ignores case and surrounding spaces, so " INT32 " reads
    // as Int32.
    const QStringView name = text.trimmed();
    if (name.isEmpty())
        return ValueType::UInt16;
    for (const TypeEntry& entry : TypeNames) {
        if (name.compare(QLatin1String(entry.Name), Qt::CaseInsensitive) == 0)
            return entry.Type;
    }
    return std::nullopt;
}

std::optional<ValueOrder> ValueOrderFromText(QStringView text)
{
    const QStringView name = text.trimmed();
    // A blank order gives Default, which OrderFitsType accepts for every type.
    if (name.isEmpty())
        return ValueOrder::Default;
    for (const OrderEntry& entry : OrderNames) {
        if (name.compare(QLatin1String(entry.Name), Qt::CaseInsensitive) == 0)
            return entry.Order;
    }
    return std::nullopt;
}

QString UnknownValueTypeMessage(const QString& text)
{
    return QStringLiteral("Type '%1' is not known; use uint16, int16, uint32, int32, float32, hex or bits.").arg(text);
}

QString UnknownValueOrderMessage(const QString& text)
{
    return QStringLiteral("Order '%1' is not known; use ABCD, CDAB, BADC or DCBA for 32-bit types, AB or BA for "
                          "16-bit types.")
        .arg(text);
}

bool IsWideType(ValueType type)
{
    return type == ValueType::UInt32 || type == ValueType::Int32 || type == ValueType::Float32;
}

int RegistersPerValue(ValueType type)
{
    return IsWideType(type) ? 2 : 1;
}

bool OrderFitsType(ValueType type, ValueOrder order)
{
    switch (order) {
    case ValueOrder::Default:
        return true;
    case ValueOrder::AB:
    case ValueOrder::BA:
        return !IsWideType(type);
    case ValueOrder::ABCD:
    case ValueOrder::CDAB:
    case ValueOrder::BADC:
    case ValueOrder::DCBA:
        return IsWideType(type);
    }
    // Reached only for a value outside the enumerators.
    return false;
}

QString ValueFormatFieldTitle(ValueFormatField field)
{
    switch (field) {
    case ValueFormatField::Type:
        return QStringLiteral("Type");
    case ValueFormatField::Order:
        return QStringLiteral("Order");
    case ValueFormatField::Scale:
        return QStringLiteral("Scale");
    case ValueFormatField::Offset:
        return QStringLiteral("Offset");
    }
    return {};
}

ValueFormatResolution ResolveValueFormat(const ValueFormatTexts& texts)
{
    ValueFormatResolution resolution;
    ValueFormat format;
    format.Unit = texts.Unit;

    // Every field is checked even after a fault, so all faults are reported together; the order is
    // checked against the type only when the type itself was read.
    const auto type = ValueTypeFromText(texts.Type);
    if (type)
        format.Type = *type;
    else
        resolution.Faults.append({ValueFormatField::Type, UnknownValueTypeMessage(texts.Type)});

    const auto order = ValueOrderFromText(texts.Order);
    if (!order) {
        resolution.Faults.append({ValueFormatField::Order, UnknownValueOrderMessage(texts.Order)});
    } else if (type && !OrderFitsType(*type, *order)) {
        resolution.Faults.append(
            {ValueFormatField::Order,
             QStringLiteral("Order %1 does not go with type %2; use %3.")
                 .arg(ValueOrderName(*order), ValueTypeName(*type),
                      IsWideType(*type) ? QStringLiteral("ABCD, CDAB, BADC or DCBA") : QStringLiteral("AB or BA"))});
    } else {
        format.Order = *order;
    }

    // An empty Scale means 1; a Scale that parses to 0 is still a fault.
    const auto scale = DecimalNumber(texts.Scale, 1);
    if (!scale)
        resolution.Faults.append({ValueFormatField::Scale, NumberFault(QStringLiteral("Scale"), texts.Scale)});
    else if (*scale == 0)
        resolution.Faults.append(
            {ValueFormatField::Scale, QStringLiteral("Scale '%1' would show every value as the Offset; use a number "
                                                     "other than 0, or leave it empty for 1.")
                                          .arg(texts.Scale)});
    else
        format.Scale = *scale;

    const auto offset = DecimalNumber(texts.Offset, 0);
    if (!offset)
        resolution.Faults.append({ValueFormatField::Offset, NumberFault(QStringLiteral("Offset"), texts.Offset)});
    else
        format.Offset = *offset;

    // Format stays unset unless every field passed, so a half-read format is never returned.
    if (resolution.Faults.isEmpty())
        resolution.Format = format;
    return resolution;
}

ValueFormatTexts CanonicalValueFormatTexts(const ValueFormatTexts& texts)
{
    // Known names take their table spelling, so "Int32" becomes "int32"; unknown texts stay as
    // written so that a fault can still quote them.
    ValueFormatTexts canonical = texts;
    // A blank cell becomes empty, not the default's name.
    if (const auto type = ValueTypeFromText(texts.Type))
        canonical.Type = texts.Type.trimmed().isEmpty() ? QString() : ValueTypeName(*type);
    // A blank Order ends up empty, because Default has no entry in OrderNames.
    if (const auto order = ValueOrderFromText(texts.Order))
        canonical.Order = ValueOrderName(*order);
    return canonical;
}

void DecodeValuesInto(const std::uint16_t* words, qsizetype count, const ValueFormat& format, QList<DecodedValue>& out)
{
    out.clear();
    const bool scaled = format.Scaled();
    if (IsWideType(format.Type)) {
        // Words are taken in pairs; an odd last word has no partner and gives no value, so 5 words
        // give 2 values.
        out.reserve(count / 2);
        for (qsizetype i = 0; i + 1 < count; i += 2) {
            DecodedValue value;
            value.Bits = Join(words[i], words[i + 1], format.Order);
            switch (format.Type) {
            case ValueType::Int32:
                // Int32 reads the joined bits as two's complement, so 0xFFFFFFFF becomes -1;
                // Float32 reinterprets the same bits as an IEEE float.
                value.Number = static_cast<std::int32_t>(value.Bits);
                break;
            case ValueType::Float32:
                value.Number = std::bit_cast<float>(value.Bits);
                break;
            default:
                value.Number = value.Bits;
                break;
            }
            // Number is a double: a word of 250 with Scale 0.1 and Offset -40 gives -15.
            if (scaled)
                value.Number = value.Number * format.Scale + format.Offset;
            out.append(value);
        }
        return;
    }
    out.reserve(count);
    // For one-register types only BA swaps; Default and AB keep the word as read.
    const bool swapped = format.Order == ValueOrder::BA;
    for (qsizetype i = 0; i < count; ++i) {
        const std::uint16_t word = swapped ? Swapped(words[i]) : words[i];
        DecodedValue value;
        value.Bits = word;
        // Int16 reads the word as signed, so 0xFFFE becomes -2; the other one-register types keep
        // the unsigned word.
        value.Number = format.Type == ValueType::Int16 ? static_cast<std::int16_t>(word) : word;
        if (scaled)
            value.Number = value.Number * format.Scale + format.Offset;
        out.append(value);
    }
}

QList<DecodedValue> DecodeValues(const std::uint16_t* words, qsizetype count, const ValueFormat& format)
{
    QList<DecodedValue> values;
    DecodeValuesInto(words, count, format, values);
    return values;
}

QList<DecodedValue> DecodeValues(const QList<std::uint16_t>& words, const ValueFormat& format)
{
    return DecodeValues(words.constData(), words.size(), format);
}

QString ValueNumberText(const DecodedValue& value, const ValueFormat& format)
{
    switch (format.Type) {
    case ValueType::Hex:
        // Four upper-case hex digits of the low 16 bits: Bits 171 shows as 0x00AB.
        return QStringLiteral("0x") + QString::number(value.Bits & 0xFFFF, 16).rightJustified(4, u'0').toUpper();
    case ValueType::Bits: {
        QString text;
        text.reserve(19);
        // Sixteen digits from bit 15 down in groups of four, so 171 shows as "0000 0000 1010
        // 1011"; 19 characters are reserved for 16 digits and 3 spaces.
        for (int bit = 15; bit >= 0; --bit) {
            text += (value.Bits >> bit) & 1 ? u'1' : u'0';
            if (bit % 4 == 0 && bit > 0)
                text += u' ';
        }
        return text;
    }
    case ValueType::Float32:
        if (!std::isfinite(value.Number))
            return NotFiniteText(value.Number);
        // A scaled result still within float range prints with float precision; a larger one falls
        // to 12-digit double text so it is not narrowed out of float range.
        if (!format.Scaled())
            return FloatText(static_cast<float>(value.Number));
        if (std::fabs(value.Number) <= static_cast<double>(std::numeric_limits<float>::max()))
            return FloatText(static_cast<float>(value.Number));
        return ScaledText(value.Number);
    default:
        break;
    }
    if (!std::isfinite(value.Number))
        return NotFiniteText(value.Number);
    // Unscaled, the number is an exact integer from one word or a pair, so it prints without
    // decimals: uint32 0xFFFFFFFF prints as 4294967295.
    if (!format.Scaled())
        return QString::number(static_cast<qint64>(value.Number));
    return ScaledText(value.Number);
}

QString ValueText(const DecodedValue& value, const ValueFormat& format)
{
    QString text = ValueNumberText(value, format);
    // The unit follows after one space: 25 with unit "V" gives "25 V".
    if (!format.Unit.isEmpty())
        text += u' ' + format.Unit;
    return text;
}

QString ValuesText(const QList<DecodedValue>& values, const ValueFormat& format)
{
    QString text;
    for (const DecodedValue& value : values) {
        // Values are separated by ", " with nothing before the first; an empty list gives empty
        // text.
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += ValueText(value, format);
    }
    return text;
}

} // namespace trellim
