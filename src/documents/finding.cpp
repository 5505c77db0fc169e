/*
 * Turns findings into text for people and tools. FindingRuleCode maps each rule to its stable
 * code. FindingPlace's builders grow a place one part at a time: each copies the place and sets
 * only its own fields, so calls chain from FindingPlace::In(document) and leave the original as it
 * was. PlaceText, PlaceWords, FindingLine and MessageBoxText render a place and message either in
 * compiler style or as prose. ReadFailure turns an Error from reading a document into a Finding,
 * keeping a parser's line and column.
 */
#include "finding.h"
#include "pdotable.h"

#include "xmlparseerror.h"

#include <QStringList>

namespace trellim {

// Each enumerator has its own case and there is no default. The return after the switch is reached
// only by a value outside the enumerators, such as one cast from an integer, and gives the same
// empty code as None.
QString FindingRuleCode(FindingRule rule)
{
    switch (rule) {
    case FindingRule::None:
        return {};
    case FindingRule::FileRead:
        return QStringLiteral("file.read");
    case FindingRule::FileWrite:
        return QStringLiteral("file.write");
    case FindingRule::XmlParse:
        return QStringLiteral("xml.parse");
    case FindingRule::XmlElementMissing:
        return QStringLiteral("xml.element-missing");
    case FindingRule::XmlElementNotText:
        return QStringLiteral("xml.element-not-text");
    case FindingRule::XmlAttributeMissing:
        return QStringLiteral("xml.attribute-missing");
    case FindingRule::XmlValueEmpty:
        return QStringLiteral("xml.value-empty");
    case FindingRule::XmlValueNotInteger:
        return QStringLiteral("xml.value-not-integer");
    case FindingRule::XmlNotElement:
        return QStringLiteral("xml.not-element");
    case FindingRule::SdoTableStart:
        return QStringLiteral("sdo.table-start");
    case FindingRule::SdoRowLimit:
        return QStringLiteral("sdo.row-limit");
    case FindingRule::ProjectFolder:
        return QStringLiteral("project.folder");
    case FindingRule::DocumentMissing:
        return QStringLiteral("project.document-missing");
    case FindingRule::ImageStop:
        return QStringLiteral("image.stop");
    case FindingRule::BankDiffers:
        return QStringLiteral("image.bank-differs");
    case FindingRule::EdsStop:
        return QStringLiteral("eds.stop");
    case FindingRule::EdsSharedIndex:
        return QStringLiteral("eds.shared-index");
    case FindingRule::EdsSubIndexFF:
        return QStringLiteral("eds.sub-index-ff");
    case FindingRule::GeneralRange:
        return QStringLiteral("pargen.range");
    case FindingRule::GeneralTransmissionType:
        return QStringLiteral("pargen.trans-type");
    case FindingRule::SdoIndexRange:
        return QStringLiteral("sdo.index-range");
    case FindingRule::SdoAddress:
        return QStringLiteral("sdo.address");
    case FindingRule::SdoAddressWord:
        return QStringLiteral("sdo.address-word");
    case FindingRule::SdoQuantity:
        return QStringLiteral("sdo.quantity");
    case FindingRule::SdoAccess:
        return QStringLiteral("sdo.access");
    case FindingRule::SdoDuplicateIndex:
        return QStringLiteral("sdo.duplicate-index");
    case FindingRule::SdoRowsAfterEnd:
        return QStringLiteral("sdo.rows-after-end");
    case FindingRule::SdoRegisterRange:
        return QStringLiteral("sdo.register-range");
    case FindingRule::PdoAddress:
        return QStringLiteral("pdo.address");
    case FindingRule::PdoDataAddress:
        return QStringLiteral("pdo.data-address");
    case FindingRule::PdoDeltaSend:
        return QStringLiteral("pdo.delta-send");
    case FindingRule::CsvEncoding:
        return QStringLiteral("csv.encoding");
    case FindingRule::CsvQuote:
        return QStringLiteral("csv.quote");
    case FindingRule::CsvEmpty:
        return QStringLiteral("csv.empty");
    case FindingRule::CsvHeader:
        return QStringLiteral("csv.header");
    case FindingRule::CsvRowLimit:
        return QStringLiteral("csv.row-limit");
    case FindingRule::CsvCellCount:
        return QStringLiteral("csv.cell-count");
    case FindingRule::CsvIndexEmpty:
        return QStringLiteral("csv.index-empty");
    case FindingRule::CsvMnemonic:
        return QStringLiteral("csv.mnemonic");
    case FindingRule::CsvTooLarge:
        return QStringLiteral("csv.too-large");
    case FindingRule::CsvUnit:
        return QStringLiteral("csv.unit");
    case FindingRule::MapQuote:
        return QStringLiteral("map.quote");
    case FindingRule::MapHeader:
        return QStringLiteral("map.header");
    case FindingRule::MapRegister:
        return QStringLiteral("map.register");
    case FindingRule::MapType:
        return QStringLiteral("map.type");
    case FindingRule::MapAccess:
        return QStringLiteral("map.access");
    case FindingRule::MapWords:
        return QStringLiteral("map.words");
    case FindingRule::MapFormat:
        return QStringLiteral("map.format");
    case FindingRule::MapName:
        return QStringLiteral("map.name");
    case FindingRule::MapDuplicate:
        return QStringLiteral("map.duplicate");
    case FindingRule::MapRowLimit:
        return QStringLiteral("map.row-limit");
    case FindingRule::MapIndexes:
        return QStringLiteral("map.indexes");
    case FindingRule::MapTooLarge:
        return QStringLiteral("map.too-large");
    case FindingRule::ValuesUnknownType:
        return QStringLiteral("values.unknown-type");
    case FindingRule::ValuesBadOrder:
        return QStringLiteral("values.bad-order");
    case FindingRule::ValuesBadScale:
        return QStringLiteral("values.bad-scale");
    case FindingRule::ValuesWideTypeOneRegister:
        return QStringLiteral("values.wide-type-one-register");
    case FindingRule::ValuesWideTypeOddCount:
        return QStringLiteral("values.wide-type-odd-count");
    case FindingRule::ValuesRowGone:
        return QStringLiteral("values.row-gone");
    case FindingRule::ValuesBadEntry:
        return QStringLiteral("values.bad-entry");
    case FindingRule::ValuesDuplicateEntry:
        return QStringLiteral("values.duplicate-entry");
    case FindingRule::MappingWordNotCarried:
        return QStringLiteral("mapping.word-not-carried");
    case FindingRule::MappingWrittenTwice:
        return QStringLiteral("mapping.written-twice");
    case FindingRule::MappingWriteRead:
        return QStringLiteral("mapping.write-read");
    case FindingRule::MappingReadTwice:
        return QStringLiteral("mapping.read-twice");
    case FindingRule::ProbeDeviceAddress:
        return QStringLiteral("probe.device-address");
    case FindingRule::ProbeQuantity:
        return QStringLiteral("probe.quantity");
    case FindingRule::ProbeRegisterAddress:
        return QStringLiteral("probe.register-address");
    case FindingRule::ProbeRegisterRange:
        return QStringLiteral("probe.register-range");
    case FindingRule::ProbeAccess:
        return QStringLiteral("probe.access");
    case FindingRule::ProbePort:
        return QStringLiteral("probe.port");
    case FindingRule::ProbeTimeout:
        return QStringLiteral("probe.timeout");
    case FindingRule::ProbeRead:
        return QStringLiteral("probe.read");
    }
    return {};
}

// Only Document is set; Row, Pdo, Word, Line and Column stay 0 and Kind stays None, which every
// formatter reads as absent.
FindingPlace FindingPlace::In(const QString& document)
{
    FindingPlace place;
    place.Document = document;
    return place;
}

// Returns a changed copy, so one base place can serve many rows while staying as it was.
FindingPlace FindingPlace::AtRow(int row) const
{
    FindingPlace place = *this;
    place.Row = row;
    return place;
}

// Direction, PDO and word are set together. word defaults to 0, so AtPdo(Receive, 3) also clears
// any word an earlier call set.
FindingPlace FindingPlace::AtPdo(PdoDirection direction, int pdo, int word) const
{
    FindingPlace place = *this;
    place.Direction = direction;
    place.Pdo = pdo;
    place.Word = word;
    return place;
}

FindingPlace FindingPlace::AtWord(int word) const
{
    FindingPlace place = *this;
    place.Word = word;
    return place;
}

// The kind is always Column, even for an empty title; InsertPlace then leaves out a field whose
// name is empty.
FindingPlace FindingPlace::AtColumn(const QString& title) const
{
    FindingPlace place = *this;
    place.Kind = FieldKind::Column;
    place.Field = title;
    return place;
}

// An empty name sets Kind back to None, so the field is cleared rather than named as an empty
// element.
FindingPlace FindingPlace::AtElement(const QString& name) const
{
    FindingPlace place = *this;
    place.Kind = name.isEmpty() ? FieldKind::None : FieldKind::Element;
    place.Field = name;
    return place;
}

FindingPlace FindingPlace::AtAttribute(const QString& name) const
{
    FindingPlace place = *this;
    place.Kind = name.isEmpty() ? FieldKind::None : FieldKind::Attribute;
    place.Field = name;
    return place;
}

// column defaults to 0, meaning not known. Of the formatters shown, only InsertPlace writes Line
// and Column; PlaceText and PlaceWords ignore them.
FindingPlace FindingPlace::AtLine(int line, int column) const
{
    FindingPlace place = *this;
    place.Line = line;
    place.Column = column;
    return place;
}

// A PDO takes precedence over a row, so a place with Pdo 2 and Row 5 reads "pdo.xml:TP2" and the
// row is not shown. Direction gives T for Transmit and R for Receive: Receive, Pdo 3 and Word 2 in
// "pdo.xml" give "pdo.xml:RP3_W2".
QString PlaceText(const FindingPlace& place)
{
    if (place.Pdo > 0) {
        QString text = QStringLiteral("%1:%2P%3")
                           .arg(place.Document,
                                place.Direction == PdoDirection::Transmit ? QStringLiteral("T") : QStringLiteral("R"))
                           .arg(place.Pdo);
        if (place.Word > 0)
            text += QStringLiteral("_W%1").arg(place.Word);
        return text;
    }
    if (place.Row > 0)
        return QStringLiteral("%1:%2").arg(place.Document).arg(place.Row);
    return place.Document;
}

// Unlike PlaceText, both a row and a PDO can appear here, the row first. The PDO part is added
// only when Pdo lies in 1..PdoCount; a larger Pdo is left out of the words, although PlaceText
// still prints it.
QString PlaceWords(const FindingPlace& place)
{
    QString words = place.Document;
    if (place.Row > 0)
        words += QStringLiteral(" row ") + QString::number(place.Row);
    if (place.Pdo > 0 && place.Pdo <= PdoCount) {
        // The PDO as the PDO Setting dialog captions it.
        words += u' '
                 + (place.Word > 0 ? PdoWordName(place.Direction, place.Pdo, place.Word)
                                   : PdoName(place.Direction, place.Pdo));
    }
    return words;
}

// Splits on \n only; a \r before it is removed by trimmed(), so "\r\n" line ends work too. "Bad
// tag\n\n  Line: 4\n" gives "Bad tag Line: 4", and an empty or all-blank message gives an empty
// text.
QString OneLine(const QString& message)
{
    QStringList parts;
    for (const QString& part : message.split(u'\n')) {
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    }
    return parts.join(u' ');
}

// The message is flattened by OneLine, so every finding takes exactly one line; the severity
// becomes "error" or "warning".
QString FindingLine(const Finding& finding)
{
    return QStringLiteral("%1: %2: %3")
        .arg(PlaceText(finding.Place),
             finding.Level == Severity::Error ? QStringLiteral("error") : QStringLiteral("warning"),
             OneLine(finding.Message));
}

// A finding without a document shows its message alone, with no leading ": ". Unlike FindingLine,
// the message keeps its line breaks.
QString MessageBoxText(const Finding& finding)
{
    if (finding.Place.Document.isEmpty())
        return finding.Message;
    return PlaceWords(finding.Place) + QStringLiteral(": ") + finding.Message;
}

// dynamic_cast tells an XmlParseError apart from any other Error. Only a parse error carries a
// line and column, which AtLine copies into the place. In both cases the error's text is used as
// it stands, line breaks included.
Finding ReadFailure(const FindingPlace& place, const Error& error)
{
    if (const auto* parse = dynamic_cast<const XmlParseError*>(&error))
        return Finding(Severity::Error, FindingRule::XmlParse,
                       place.AtLine(parse->problem().Line, parse->problem().Column), error.message());
    return Finding(Severity::Error, FindingRule::FileRead, place, error.message());
}

} // namespace trellim
