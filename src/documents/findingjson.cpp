/*
 * Writes a Finding as a JSON object for tools to read, with a key only for each part of the place
 * that is present, so a finding without a row has no "row" key. Severity and message are always
 * written, the message flattened to one line; the rule is written only when it has a code.
 */
#include "findingjson.h"

#include "pdotable.h"

namespace trellim {

namespace {

// None maps to an empty text, but InsertPlace does not call this for None.
QString FieldKindText(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Column:
        return QStringLiteral("column");
    case FieldKind::Element:
        return QStringLiteral("element");
    case FieldKind::Attribute:
        return QStringLiteral("attribute");
    case FieldKind::None:
        break;
    }
    return {};
}

} // namespace

void InsertPlace(QJsonObject& object, const FindingPlace& place)
{
    if (!place.Document.isEmpty())
        object.insert(QStringLiteral("document"), place.Document);
    if (place.Row > 0)
        object.insert(QStringLiteral("row"), place.Row);
    // The PDO is written by its PdoName text, not as a number, and only within 1..PdoCount. A word
    // is written only under such a PDO, so a word given without a valid PDO is dropped.
    if (place.Pdo >= 1 && place.Pdo <= PdoCount) {
        object.insert(QStringLiteral("pdo"), PdoName(place.Direction, place.Pdo));
        if (place.Word > 0)
            object.insert(QStringLiteral("word"), place.Word);
    }
    // field and fieldKind go together: both are written, or neither when the kind is None or the
    // name is empty.
    if (place.Kind != FieldKind::None && !place.Field.isEmpty()) {
        object.insert(QStringLiteral("field"), place.Field);
        object.insert(QStringLiteral("fieldKind"), FieldKindText(place.Kind));
    }
    if (place.Line > 0)
        object.insert(QStringLiteral("line"), place.Line);
    if (place.Column > 0)
        object.insert(QStringLiteral("column"), place.Column);
}

QJsonObject FindingJson(const Finding& finding)
{
    QJsonObject object;
    InsertPlace(object, finding.Place);
    const QString rule = FindingRuleCode(finding.Rule);
    if (!rule.isEmpty())
        object.insert(QStringLiteral("rule"), rule);
    object.insert(QStringLiteral("severity"),
                  finding.Level == Severity::Error ? QStringLiteral("error") : QStringLiteral("warning"));
    object.insert(QStringLiteral("message"), OneLine(finding.Message));
    return object;
}

} // namespace trellim
