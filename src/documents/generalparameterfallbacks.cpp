/*
 * Compares what pargen.xml holds with the values GeneralParametersFromDocument reads from it, and
 * lists each field whose stored text was not used as it stands. For every table field it looks at
 * the element and asks four things: is it missing, does it hold elements, and, for a non-text
 * field, does its text fail to parse, or parse to a number other than the one the reader settled
 * on. GeneralParameterFallbackLine then joins such a list into one status sentence.
 */
#include "generalparameterfallbacks.h"

#include "error.h"
#include "integertext.h"
#include "xmldocument.h"

#include <QStringList>

namespace trellim {

namespace {

// A file's text quoted in a sentence, at most 40 characters of it.
QString Quoted(const QString& text)
{
    // For example, a 45-character text shows its first 40 characters followed by "...", inside
    // single quotes.
    return u'\'' + (text.size() > 40 ? text.left(40) + QStringLiteral("...") : text) + u'\'';
}

} // namespace

QList<GeneralParameterFallback> GeneralParameterFallbacks(const XmlDocument& document)
{
    const GeneralParameters values = GeneralParametersFromDocument(document);
    const QDomElement root = document.FirstTopLevelElement(QString::fromLatin1(GeneralParameterRoot));
    QList<GeneralParameterFallback> fallbacks;
    for (const GeneralParameterField& field : GeneralParameterFields) {
        const QString used = GeneralParameterText(values, field);
        const QDomElement element = XmlDocument::FirstChildElement(root, QString::fromLatin1(field.Element));
        if (element.isNull()) {
            // Only this case sets Missing: its Holds already names the element, so the status line
            // prints it on its own.
            fallbacks.append({&field, QStringLiteral("no %1 element").arg(QLatin1String(field.Element)), used, true});
            continue;
        }
        const std::optional<QString> text = XmlDocument::PlainText(element);
        if (!text) {
            fallbacks.append({&field, QStringLiteral("elements, not a text"), used});
            continue;
        }
        // A text field keeps any text as typed, so only a missing element or one holding elements
        // counts as replaced.
        if (field.Kind == GeneralFieldKind::Text)
            continue;
        const std::optional<std::int32_t> number = ParseIntegerText(*text);
        if (!number)
            fallbacks.append({&field, Quoted(*text) + QStringLiteral(", not a number"), used});
        else if (QString::number(*number) != used)
            fallbacks.append({&field, Quoted(*text) + QStringLiteral(", which the field cannot take"), used});
    }
    return fallbacks;
}

QString GeneralParameterFallbackLine(const QList<GeneralParameterFallback>& fallbacks)
{
    if (fallbacks.isEmpty())
        return {};
    QStringList parts;
    for (const GeneralParameterFallback& fallback : fallbacks) {
        const QString holds =
            fallback.Missing
                ? fallback.Holds
                : QStringLiteral("%1 holds %2").arg(QLatin1String(fallback.Field->Element), fallback.Holds);
        parts << QStringLiteral("%1 (%2 used)").arg(holds, fallback.Used);
    }
    // One fallback reads "1 value"; any other count reads "<n> values".
    return QStringLiteral("%1 replaced: %2")
        .arg(fallbacks.size() == 1 ? QStringLiteral("1 value") : QStringLiteral("%1 values").arg(fallbacks.size()),
             parts.join(QStringLiteral("; ")));
}

} // namespace trellim
