/*
 * Turns the bytes of the SDO variables document into per-row nodes and then into grid rows for the
 * SDO table. SdoTableFromBytes hands each row reader to NodeOf, which records the row's attribute
 * texts, its parsed numbers, the first missing attribute and the cells the grid shows. Read
 * failures and a table that does not start the document become a single Stop finding. SdoGridRead
 * walks the nodes in order and stops at the first row past the limit, the first non-element and
 * the first row lacking an attribute. RowsReadWhole then drops a row that was only partly read.
 */
#include "sdotable.h"

#include "documentnames.h"
#include "error.h"
#include "fileaccess.h"
#include "integertext.h"
#include "xmldocument.h"

#include <QXmlStreamAttributes>
#include <QXmlStreamReader>

#include <tuple>

namespace trellim {

namespace {

// The attribute is empty unless the stop concerns one attribute, such as a missing one.
Finding StopAt(FindingRule rule, int row, const QString& reason, const QString& attribute = QString())
{
    return Finding(Severity::Error, rule, FindingPlace::In(VariablesFileName).AtRow(row).AtAttribute(attribute),
                   reason);
}

// A document that cannot be read: the reason, and where the text is broken when it is.
void SetUnreadable(SdoTableRead& read, const Error& error)
{
    // The document-level place carries no row, so such a stop is reported for the whole file.
    read.Unreadable = true;
    read.Stop = ReadFailure(FindingPlace::In(VariablesFileName), error);
    if (const auto* parse = dynamic_cast<const XmlParseError*>(&error))
        read.ParseProblem = parse->problem();
}

constexpr std::size_t AttributeCount = std::tuple_size_v<decltype(SdoRowAttributes)>;

SdoNumber NumberOf(std::optional<QStringView> text)
{
    // An absent attribute leaves the number in its default state; only present texts are
    // classified.
    SdoNumber number;
    if (!text)
        return number;
    if (text->isEmpty()) {
        number.Found = SdoNumber::State::Empty;
    } else if (const std::optional<std::int32_t> value = ParseIntegerText(*text)) {
        number.Found = SdoNumber::State::Integer;
        number.Value = *value;
    } else {
        number.Found = SdoNumber::State::NotInteger;
        number.Text = text->toString();
    }
    return number;
}

SdoTableNode NodeOf(const QXmlStreamReader& row)
{
    // The Latin-1 names are converted once, on the first call, and then reused for every row.
    static const std::array<QString, AttributeCount> names = [] {
        std::array<QString, AttributeCount> built;
        for (std::size_t i = 0; i < built.size(); ++i)
            built[i] = QString::fromLatin1(SdoRowAttributes[i]);
        return built;
    }();
    // One pass over the row's attributes; a name appears at most once in a
    // well-formed row.
    const QXmlStreamAttributes attributes = row.attributes();
    std::array<std::optional<QStringView>, AttributeCount> texts;
    for (const QXmlStreamAttribute& attribute : attributes) {
        const QStringView name = attribute.qualifiedName();
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The !texts[i] test keeps the first occurrence, so a repeated attribute name cannot
            // overwrite the value already taken.
            if (!texts[i] && name == names[i]) {
                texts[i] = attribute.value();
                break;
            }
        }
    }

    SdoTableNode node;
    node.IsElement = true;
    // Stops at the lowest missing position, so FirstMissing names the first attribute the grid
    // cannot fill.
    for (std::size_t i = 0; i < texts.size() && node.FirstMissing < 0; ++i) {
        if (!texts[i])
            node.FirstMissing = static_cast<int>(i);
    }
    for (std::size_t i = 0; i < SdoNumberCount; ++i)
        node.Numbers[i] = NumberOf(texts[i]);

    // The grid shows unconvertible numbers as 0 and fills its cells up to the
    // first missing attribute.
    const auto present = [&](std::size_t last) {
        // An attribute is usable only if every attribute up to it is present; with FirstMissing 3,
        // present(4) is false and the address cell stays empty.
        return node.FirstMissing < 0 || static_cast<std::size_t>(node.FirstMissing) > last;
    };
    const auto valueOrZero = [&](std::size_t i) {
        return node.Numbers[i].Found == SdoNumber::State::Integer ? node.Numbers[i].Value : 0;
    };
    SdoGridRow& cells = node.Grid;
    if (present(SdoIndexNumber))
        cells.Index = HexText(static_cast<std::uint32_t>(valueOrZero(SdoIndexNumber)));
    if (present(4)) {
        // Attributes 1 to 4 are certain to be present here, so they can be dereferenced, and they
        // are joined with three dots.
        cells.Address.reserve(texts[1]->size() + texts[2]->size() + texts[3]->size() + texts[4]->size() + 3);
        cells.Address.append(*texts[1])
            .append(u'.')
            .append(*texts[2])
            .append(u'.')
            .append(*texts[3])
            .append(u'.')
            .append(*texts[4]);
    }
    if (present(SdoAddressWordNumber))
        cells.AddressWord = QString::number(valueOrZero(SdoAddressWordNumber));
    if (present(SdoQuantityNumber))
        cells.Quantity = QString::number(valueOrZero(SdoQuantityNumber));
    if (present(SdoReadWriteNumber)) {
        const SdoNumber& access = node.Numbers[SdoReadWriteNumber];
        // A non-integer access code shows as an empty cell rather than as text.
        cells.Access = access.Found == SdoNumber::State::Integer ? AccessCodeText(access.Value) : QString();
    }
    if (present(8))
        cells.Mnemonic = texts[8]->toString();
    return node;
}

} // namespace

std::int32_t SdoNumber::Required(std::size_t attribute, const FindingPlace& place) const
{
    const QString name = QString::fromLatin1(SdoRowAttributes[attribute]);
    const auto fail = [&](FindingRule rule, const QString& what) {
        return FindingError(
            Finding(Severity::Error, rule, place.AtAttribute(name), QStringLiteral("attribute ") + name + what));
    };
    // Each failing state throws a FindingError placed on this attribute; only the Integer state
    // returns the value.
    switch (Found) {
    case State::Missing:
        throw fail(FindingRule::XmlAttributeMissing, QStringLiteral(" is missing"));
    case State::Empty:
        throw fail(FindingRule::XmlValueEmpty, QStringLiteral(" is empty"));
    case State::NotInteger:
        throw fail(FindingRule::XmlValueNotInteger,
                   QStringLiteral(" holds '%1', which is not a valid integer value").arg(Text));
    case State::Integer:
        break;
    }
    return Value;
}

SdoTableRead SdoTableFromBytes(const QByteArray& bytes)
{
    SdoTableRead read;
    read.Found = true;
    try {
        // The callback gets a null reader for a row that is not an element, which stores a default
        // node.
        read.Head = ReadTable(
            bytes, [&read](const QXmlStreamReader* row) { read.Nodes.append(row ? NodeOf(*row) : SdoTableNode()); });
    } catch (const Error& error) {
        // A fresh result is returned, so nodes appended before the error are discarded.
        SdoTableRead refused;
        refused.Found = true;
        SetUnreadable(refused, error);
        return refused;
    }
    // Hand-made files may start with a declaration or comment; the table is then not read.
    if (!read.Head.firstNodeIsElement && !read.Head.firstNodeName.isEmpty())
        read.Stop = StopAt(FindingRule::SdoTableStart, 0, u'T' + SdoTableStartProblem(read.Head).mid(1) + u'.');
    return read;
}

QString SdoTableStartProblem(const TableHead& head)
{
    const QString before = head.firstNodeName == u"xml"        ? QStringLiteral("an XML declaration")
                           : head.firstNodeName == u"#comment" ? QStringLiteral("a comment")
                                                               : QStringLiteral("a processing instruction");
    return QStringLiteral("the SDO table does not start the document (%1 comes before it); remove what precedes "
                          "the table")
        .arg(before);
}

SdoTableRead ReadSdoTable(const QString& path)
{
    // Checked before reading, so Found tells whether the file exists even when reading it fails.
    const bool found = !NothingAt(path);
    SdoTableRead read;
    try {
        read = SdoTableFromBytes(XmlDocument::ReadDocumentFile(path));
    } catch (const Error& error) {
        SetUnreadable(read, error);
    }
    // This overrides the true set by SdoTableFromBytes, so a missing file reads as not found.
    read.Found = found;
    return read;
}

SdoReadResult SdoGridRead(const SdoTableRead& table, int maxRows)
{
    SdoReadResult result;
    if (!table.Found)
        return result;
    if (table.Stop) {
        result.Stop = table.Stop;
        return result;
    }
    for (qsizetype i = 0; i < table.Nodes.size(); ++i) {
        const int rowNumber = static_cast<int>(i) + 1;
        const SdoTableNode& node = table.Nodes.at(i);
        // With maxRows 1400, row 1401 stops the read and the first 1400 rows are kept.
        if (rowNumber > maxRows) {
            result.Stop = StopAt(
                FindingRule::SdoRowLimit, rowNumber,
                QStringLiteral("The SDO table holds more than %1 rows; only the first %1 were read.").arg(maxRows));
            break;
        }
        if (!node.IsElement) {
            result.Stop = StopAt(FindingRule::XmlNotElement, rowNumber, QStringLiteral("The row is not an element."));
            break;
        }
        // The row is appended before the missing-attribute check, so a partly filled last row
        // stays in Rows together with the stop that names it.
        result.Rows.append(node.Grid);
        if (node.FirstMissing >= 0) {
            const QString attribute =
                QString::fromLatin1(SdoRowAttributes[static_cast<std::size_t>(node.FirstMissing)]);
            result.Stop = StopAt(FindingRule::XmlAttributeMissing, rowNumber,
                                 QStringLiteral("The row has no attribute %1.").arg(attribute), attribute);
            break;
        }
    }
    return result;
}

QList<SdoGridRow> RowsReadWhole(const SdoReadResult& read)
{
    QList<SdoGridRow> rows = read.Rows;
    // Only a missing-attribute stop can name row number Rows.size(). The row-limit and non-element
    // stops fall one row past the rows kept, and document stops use row 0. For example, three rows
    // with the third lacking an attribute gives Stop.Row 3, and that third row is dropped.
    if (read.Stop && read.Stop->Place.Row > 0 && read.Stop->Place.Row == rows.size())
        rows.removeLast();
    return rows;
}

} // namespace trellim
