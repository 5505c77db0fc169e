#include "sdovariables.h"

#include "documentnames.h"
#include "error.h"
#include "fileaccess.h"
#include "integertext.h"
#include "tablereader.h"
#include "xmldocument.h"

#include <QFileInfo>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>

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

namespace {

struct StopReading {
    QString reason;
    QString attribute;
};

Finding StopAt(int row, const QString& reason, const QString& field = QString())
{
    Finding stop;
    stop.Document = VariablesFileName;
    stop.Row = row;
    stop.Field = field;
    stop.Message = reason;
    return stop;
}

QString Required(const QXmlStreamAttributes& attributes, const char* name, int rowNumber)
{
    const QString attribute = QString::fromLatin1(name);
    if (!attributes.hasAttribute(attribute))
        throw StopReading{QStringLiteral("Row %1 of the SDO table has no attribute %2.").arg(rowNumber).arg(attribute),
                          attribute};
    return attributes.value(attribute).toString();
}

QString DecimalOrZero(const QString& text)
{
    return QString::number(ParseIntegerText(text).value_or(0));
}

} // namespace

SdoReadResult SdoVariablesFromBytes(const QByteArray& bytes, int maxRows)
{
    SdoReadResult result;
    int rowNumber = 0;
    const auto readRow = [&](const QXmlStreamReader* row) {
        if (result.Stop)
            return;  // the rest is only parsed, so that a fault further on still refuses the file
        ++rowNumber;
        if (rowNumber > maxRows) {
            result.Stop = StopAt(rowNumber, QStringLiteral("The SDO table holds more than %1 rows; only the first %1 were read.").arg(maxRows));
            return;
        }
        if (!row) {
            result.Stop = StopAt(rowNumber, QStringLiteral("Row %1 of the SDO table is not an element.").arg(rowNumber));
            return;
        }
        const QXmlStreamAttributes attributes = row->attributes();
        SdoGridRow cells;
        try {
            const auto index = static_cast<std::uint32_t>(ParseIntegerText(Required(attributes, "Index", rowNumber)).value_or(0));
            cells.Index = u'$' + QString::number(index, 16).toUpper().rightJustified(4, u'0');
            const QString b1 = Required(attributes, "IP_Add_B1", rowNumber);
            const QString b2 = Required(attributes, "IP_Add_B2", rowNumber);
            const QString b3 = Required(attributes, "IP_Add_B3", rowNumber);
            const QString b4 = Required(attributes, "IP_Add_B4", rowNumber);
            cells.Address = b1 + u'.' + b2 + u'.' + b3 + u'.' + b4;
            cells.AddressWord = DecimalOrZero(Required(attributes, "Address_Word", rowNumber));
            cells.Quantity = DecimalOrZero(Required(attributes, "Quantity", rowNumber));
            const auto code = ParseIntegerText(Required(attributes, "Read_Write", rowNumber));
            cells.Access = code ? AccessCodeText(*code) : QString();
            cells.Mnemonic = Required(attributes, "Mnemonic", rowNumber);
        } catch (const StopReading& stop) {
            // The row keeps the cells read before the missing attribute.
            result.Rows.append(cells);
            result.Stop = StopAt(rowNumber, stop.reason, stop.attribute);
            return;
        }
        result.Rows.append(std::move(cells));
    };

    TableHead table;
    try {
        table = ReadTable(bytes, readRow);
    } catch (const Error& error) {
        SdoReadResult refused;
        refused.Stop = StopAt(0, error.message());
        return refused;
    }
    // Hand-made files may start with a declaration or comment; the table is then not read.
    if (!table.firstNodeIsElement && !table.firstNodeName.isEmpty())
        result.Stop = StopAt(0, QStringLiteral("The SDO table does not start the document (it is preceded by %1), so no row was read.")
                                    .arg(table.firstNodeName));
    return result;
}

SdoReadResult ReadSdoVariables(const QString& path, int maxRows)
{
    if (NothingAt(path))
        return {};
    QByteArray bytes;
    try {
        bytes = XmlDocument::ReadDocumentFile(path);
    } catch (const Error& error) {
        SdoReadResult result;
        result.Stop = StopAt(0, error.message());
        return result;
    }
    return SdoVariablesFromBytes(bytes, maxRows);
}

QByteArray SdoVariablesBytes(const QList<TMyRec>& rows)
{
    const QString root = QString::fromLatin1(SdoRootElement);
    if (rows.isEmpty())
        return u'<' + root.toUtf8() + "/>";
    std::array<QString, 9> names;
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = QString::fromLatin1(SdoRowAttributes[i]);
    const QString rowStart = u'<' + QString::fromLatin1(SdoRowElement);
    QString out;
    out.reserve(64 + rows.size() * 200);
    out += u'<' + root + u'>';
    for (const TMyRec& record : rows) {
        out += rowStart;
        const std::array<std::int64_t, 8> numbers = {record.Index,   record.IpAddB1,     record.IpAddB2,
                                                     record.IpAddB3, record.IpAddB4,     record.AddressWord,
                                                     record.Quantity, record.ReadWrite};
        for (std::size_t i = 0; i < numbers.size(); ++i)
            out += u' ' + names[i] + QLatin1String("=\"") + QString::number(numbers[i]) + u'"';
        XmlDocument::AppendAttribute(out, names[8], record.Mnemonic);
        out += QLatin1String("/>");
    }
    out += QLatin1String("</") + root + u'>';
    return out.toUtf8();
}

void WriteSdoVariables(const QString& path, const QList<TMyRec>& rows)
{
    XmlDocument::SaveBytes(path, SdoVariablesBytes(rows));
}

} // namespace trellim
