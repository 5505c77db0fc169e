/*
 * Converts between text and the integers the documents store. ParseIntegerText is the one parser
 * behind the throwing, register-address and device-address readers here, and HexText writes the
 * "$" hexadecimal form that it reads back. A device address is split on dots, each part is parsed
 * as an integer text of 0..255, and the four bytes are packed most significant first into a sort
 * key.
 */
#include "integertext.h"

#include "error.h"

namespace trellim {

namespace {

int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::int32_t> ParseIntegerText(QStringView text)
{
    qsizetype pos = 0;
    const qsizetype size = text.size();
    // Only blanks are skipped, not tabs, and only at the front.
    while (pos < size && text[pos] == u' ')
        ++pos;

    bool negative = false;
    if (pos < size && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }

    bool hex = false;
    // The sign comes before any prefix: "-$10" is -16, while "$-10" fails at '-' as a non-hex
    // digit.
    if (pos < size && (text[pos] == u'$' || text[pos] == u'x' || text[pos] == u'X')) {
        hex = true;
        ++pos;
    } else if (pos + 1 < size && text[pos] == u'0' && (text[pos + 1] == u'x' || text[pos + 1] == u'X')) {
        hex = true;
        pos += 2;
    }

    // A sign or prefix with no digits after it, or an empty text, fails here: "0x" and "-" both
    // give nullopt.
    if (pos >= size)
        return std::nullopt;

    std::uint64_t value = 0;
    if (hex) {
        for (; pos < size; ++pos) {
            const int digit = HexDigitValue(text[pos]);
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
            // The bound is checked after every digit, so leading zeros are allowed and the 64-bit
            // value never overflows.
            if (value > 0xFFFFFFFFull)
                return std::nullopt;
        }
        auto pattern = static_cast<std::uint32_t>(value);
        if (negative)
            pattern = 0u - pattern;
        return static_cast<std::int32_t>(pattern);
    }

    for (; pos < size; ++pos) {
        const char16_t u = text[pos].unicode();
        if (u < '0' || u > '9')
            return std::nullopt;
        value = value * 10 + (u - '0');
        // The limit is 2147483648 so that "-2147483648" can pass; the test just below cuts the
        // positive case to 2147483647.
        if (value > 2147483648ull)
            return std::nullopt;
    }
    if (!negative && value > 2147483647ull)
        return std::nullopt;
    const auto wide = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    return static_cast<std::int32_t>(wide);
}

QString InvalidIntegerMessage(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

std::int32_t ParseIntegerTextOrThrow(const QString& text)
{
    const auto value = ParseIntegerText(text);
    if (!value)
        throw Error(InvalidIntegerMessage(text));
    return *value;
}

QString HexText(std::uint32_t value)
{
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    int count = 4;
    // At least four digits, plus one for each nonzero nibble above them. 0x12001 still has a bit
    // at shift 16, so count becomes 5 and the text is "$12001".
    while (count < 8 && (value >> (4 * count)) != 0)
        ++count;
    // One allocation: the SDO table builds one of these for each of its rows.
    QString text(count + 1, u'$');
    for (int i = 0; i < count; ++i)
        text[count - i] = QChar(Digits[(value >> (4 * i)) & 0xF]);
    return text;
}

QString DeviceAddressText(const DeviceAddressBytes& bytes)
{
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

std::uint32_t DeviceAddressKey(const DeviceAddressBytes& bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8)
           | bytes[3];
}

std::optional<int> ParseRegisterAddress(QStringView text)
{
    const std::optional<std::int32_t> value = ParseIntegerText(text);
    // Hexadecimal text above 7FFFFFFF parses as negative and is rejected here, so "$FFFFFFFF" is
    // not a register address.
    if (!value || *value < 0 || *value > LastRegisterAddress)
        return std::nullopt;
    return *value;
}

bool ParseDeviceAddress(const QString& text, DeviceAddressBytes& bytes)
{
    if (text.isEmpty())
        return false;

    QStringView rest(text);
    bool valid = true;
    for (std::size_t i = 0; i < 4; ++i) {
        const qsizetype dot = rest.indexOf(u'.');
        // A missing dot makes one of the first three parts empty, and the last part takes
        // everything left over. "1.2.3" gives bytes 1, 2, 0, 3 and returns false; "1.2.3.4.5"
        // fails on "4.5".
        const QStringView part = i < 3 ? (dot < 0 ? QStringView() : rest.left(dot)) : rest;
        const auto value = ParseIntegerText(part);
        if (value && *value >= 0 && *value <= 255) {
            // Every part is tried even after an earlier one fails, so all four bytes are always
            // written.
            bytes[i] = static_cast<std::uint8_t>(*value);
        } else {
            bytes[i] = 0;
            valid = false;
        }
        if (dot >= 0)
            rest = rest.mid(dot + 1);
    }
    return valid;
}

} // namespace trellim
