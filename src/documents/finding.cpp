#include "finding.h"

#include <QStringList>

namespace trellim {

FindingPlace FindingPlace::In(const QString& document)
{
    FindingPlace place;
    place.Document = document;
    return place;
}

FindingPlace FindingPlace::AtRow(int row) const
{
    FindingPlace place = *this;
    place.Row = row;
    return place;
}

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

FindingPlace FindingPlace::AtColumn(const QString& title) const
{
    FindingPlace place = *this;
    place.Kind = FieldKind::Column;
    place.Field = title;
    return place;
}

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

QString PlaceText(const FindingPlace& place)
{
    if (place.Pdo > 0) {
        QString text = QStringLiteral("%1:%2P%3")
                           .arg(place.Document, place.Direction == PdoDirection::Transmit ? QStringLiteral("T")
                                                                                           : QStringLiteral("R"))
                           .arg(place.Pdo);
        if (place.Word > 0)
            text += QStringLiteral("_W%1").arg(place.Word);
        return text;
    }
    if (place.Row > 0)
        return QStringLiteral("%1:%2").arg(place.Document).arg(place.Row);
    return place.Document;
}

QString PlaceWords(const FindingPlace& place)
{
    QString words = place.Document;
    if (place.Row > 0)
        words += QStringLiteral(" row ") + QString::number(place.Row);
    if (place.Pdo > 0) {
        words += (place.Direction == PdoDirection::Transmit ? QStringLiteral(" transmit PDO ") : QStringLiteral(" receive PDO "))
                 + QString::number(place.Pdo);
        if (place.Word > 0)
            words += QStringLiteral(" word ") + QString::number(place.Word);
    }
    return words;
}

QString OneLine(const QString& message)
{
    QStringList parts;
    for (const QString& part : message.split(u'\n')) {
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    }
    return parts.join(u' ');
}

QString FindingLine(const Finding& finding)
{
    return QStringLiteral("%1: %2: %3")
        .arg(PlaceText(finding.Place),
             finding.Level == Severity::Error ? QStringLiteral("error") : QStringLiteral("warning"),
             OneLine(finding.Message));
}

QString MessageBoxText(const Finding& finding)
{
    if (finding.Place.Document.isEmpty())
        return finding.Message;
    return PlaceWords(finding.Place) + QStringLiteral(": ") + finding.Message;
}

} // namespace trellim
