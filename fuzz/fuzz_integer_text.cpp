// ParseIntegerText and ParseDeviceAddress against a plain second reading of
// the same rules: leading spaces, a sign, decimal within int32 or up to eight
// hexadecimal digits after "$", "x", "X", "0x", "0X"; four dotted parts 0..255.
#include "fuzzsupport.h"

#include "documents/integertext.h"

#include <QStringList>

#include <optional>

using namespace trellim;

namespace {

// True only for a non-empty run of decimal digits, or of hex digits in either case when hex is
// set. A bare prefix such as "0x" therefore reads as no number.
bool AllOf(QStringView text, bool hex)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool digit = (u >= '0' && u <= '9') || (hex && ((u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')));
        if (!digit)
            return false;
    }
    return !text.isEmpty();
}

std::optional<std::int32_t> ExpectedInteger(QStringView text)
{
    while (text.startsWith(u' '))
        text = text.mid(1);
    const bool negative = text.startsWith(u'-');
    if (negative || text.startsWith(u'+'))
        text = text.mid(1);
    // "0x" is tested before the one-character prefixes. Otherwise "0x1F" would fall to decimal and
    // fail on the 'x'.
    bool hex = true;
    if (text.startsWith(u"0x") || text.startsWith(u"0X"))
        text = text.mid(2);
    else if (text.startsWith(u'$') || text.startsWith(u'x') || text.startsWith(u'X'))
        text = text.mid(1);
    else
        hex = false;
    if (!AllOf(text, hex))
        return std::nullopt;
    // Leading zeros are dropped so the length limit counts only significant digits; one zero is
    // kept so that "000" still reads as 0.
    while (text.size() > 1 && text.startsWith(u'0'))
        text = text.mid(1);
    // Eight hex digits always fit 32 bits. Ten decimal digits may not, which the 64-bit check
    // below settles.
    if (text.size() > (hex ? 8 : 10))
        return std::nullopt;
    if (hex) {
        const auto pattern = static_cast<std::uint32_t>(text.toULongLong(nullptr, 16));
        // Hex reads as a 32-bit pattern, so "$FFFFFFFF" gives -1, and so does "-$1", since 0u - 1
        // is the same pattern.
        return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
    }
    const qint64 magnitude = text.toLongLong();
    const qint64 value = negative ? -magnitude : magnitude;
    // "-2147483648" is kept, while "2147483648" is refused.
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::InputBytes(data, size));

    const std::optional<std::int32_t> value = ParseIntegerText(text);
    if (value != ExpectedInteger(text))
        fuzz::Fail("ParseIntegerText differs from the expected value", text.toUtf8());
    if (value && ParseIntegerText(QString::number(*value)) != value)
        fuzz::Fail("a parsed value does not read back from its decimal text", text.toUtf8());

    // The bytes are preset so that an empty text can be shown to leave them untouched.
    DeviceAddressBytes bytes{1, 2, 3, 4};
    const bool valid = ParseDeviceAddress(text, bytes);
    const QStringList parts = text.split(u'.');
    // An address needs exactly four dot-separated parts, each an integer from 0 to 255 by the
    // rules above. So "$ff.0x1. 2.+3" reads as 255, 1, 2, 3.
    bool expectedValid = !text.isEmpty() && parts.size() == 4;
    DeviceAddressBytes expected{};
    for (qsizetype i = 0; expectedValid && i < 4; ++i) {
        const auto part = ExpectedInteger(parts[i]);
        expectedValid = part && *part >= 0 && *part <= 255;
        if (expectedValid)
            expected[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(*part);
    }
    if (valid != expectedValid || (valid && bytes != expected))
        fuzz::Fail("ParseDeviceAddress differs from the expected address", text.toUtf8());
    if (text.isEmpty() && bytes != DeviceAddressBytes{1, 2, 3, 4})
        fuzz::Fail("ParseDeviceAddress changed the bytes of an empty text");
    return 0;
}
