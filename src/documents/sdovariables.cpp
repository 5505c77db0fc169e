/*
 * Maps Read_Write access codes to and from their grid texts, reads var.xml into grid rows by
 * handing the streamed table to SdoGridRead, and writes records back as a C_TO_Customer_Protocol
 * document. The position of each text in AccessCodeTexts is its code, so reordering that array
 * changes what every stored code means. Reading and writing share SdoRowAttributes, which fixes
 * the attribute names and the order they are written in.
 */
#include "sdovariables.h"

#include "sdotable.h"
#include "xmldocument.h"

namespace trellim {

const std::array<QString, 3> AccessCodeTexts = {
    QStringLiteral("RO - Holding Register (Fun 3)"),
    QStringLiteral("RW - Holding Register (Fun 3,6)"),
    QStringLiteral("RO - Input Register (Fun 4)"),
};

const std::array<const char*, 9> SdoRowAttributes = {
    "Index", "IP_Add_B1", "IP_Add_B2", "IP_Add_B3", "IP_Add_B4", "Address_Word", "Quantity", "Read_Write", "Mnemonic"};

QString AccessCodeText(std::int64_t code)
{
    // The check is done on the 64-bit value, so a negative or too-large code such as -1 or 3 gives
    // empty text instead of indexing past the array.
    if (code < 0 || code >= static_cast<std::int64_t>(AccessCodeTexts.size()))
        return {};
    return AccessCodeTexts[static_cast<std::size_t>(code)];
}

std::optional<std::uint8_t> AccessCodeFromText(const QString& text)
{
    for (std::size_t i = 0; i < AccessCodeTexts.size(); ++i) {
        if (AccessCodeTexts[i] == text)
            return static_cast<std::uint8_t>(i);
    }
    return std::nullopt;
}

SdoReadResult SdoVariablesFromBytes(const QByteArray& bytes, int maxRows)
{
    return SdoGridRead(SdoTableFromBytes(bytes), maxRows);
}

SdoReadResult ReadSdoVariables(const QString& path, int maxRows)
{
    return SdoGridRead(ReadSdoTable(path), maxRows);
}

QByteArray SdoVariablesBytes(const QList<SdoRecord>& rows)
{
    const QString root = QString::fromLatin1(SdoRootElement);
    // An empty list is written as a self-closing root with no rows.
    if (rows.isEmpty())
        return u'<' + root.toUtf8() + "/>";
    std::array<QString, 9> names;
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = QString::fromLatin1(SdoRowAttributes[i]);
    const QString rowStart = u'<' + QString::fromLatin1(SdoRowElement);
    QString out;
    out.reserve(64 + rows.size() * 200);
    out += u'<' + root + u'>';
    for (const SdoRecord& record : rows) {
        out += rowStart;
        // This order must match the first eight names in SdoRowAttributes, because names[i] labels
        // numbers[i] in the loop below.
        const std::array<std::int64_t, 8> numbers = {record.Index,    record.IpAddB1,  record.IpAddB2,
                                                     record.IpAddB3,  record.IpAddB4,  record.AddressWord,
                                                     record.Quantity, record.ReadWrite};
        for (std::size_t i = 0; i < numbers.size(); ++i)
            out += u' ' + names[i] + QLatin1String("=\"") + QString::number(numbers[i]) + u'"';
        // Only the mnemonic goes through AppendAttribute; the numbers are plain decimal digits and
        // are appended directly.
        XmlDocument::AppendAttribute(out, names[8], record.Mnemonic);
        out += QLatin1String("/>");
    }
    out += QLatin1String("</") + root + u'>';
    return out.toUtf8();
}

void WriteSdoVariables(const QString& path, const QList<SdoRecord>& rows)
{
    XmlDocument::SaveBytes(path, SdoVariablesBytes(rows));
}

} // namespace trellim
