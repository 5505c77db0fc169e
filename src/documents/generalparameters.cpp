/*
 * Reads, writes and formats the general parameters of pargen.xml, driving every step from the
 * GeneralParameterFields table. Each field's Value accessor gives a pointer into a
 * GeneralParameters, and its Kind decides how text maps to that pointer. GeneralParameterText
 * turns a value into its stored text, and GeneralParametersFromDocument turns stored text back,
 * replacing unusable text with the field's fallback. ReadGeneralParameters loads the file and runs
 * both that reader and GeneralParameterFallbacks over the same document.
 * BuildGeneralParametersDocument and WriteGeneralParameters go the other way, writing each field
 * through GeneralParameterText.
 */
#include "generalparameters.h"

#include "documentnames.h"
#include "error.h"
#include "fileaccess.h"
#include "generalparameterfallbacks.h"
#include "integertext.h"
#include "xmldocument.h"

#include <QFileInfo>

#include <algorithm>

namespace trellim {

namespace {

// The element's text, or nullopt when it is missing or holds elements.
std::optional<QString> ChildText(const QDomElement& root, const char* name)
{
    const QDomElement element = XmlDocument::FirstChildElement(root, QString::fromLatin1(name));
    if (element.isNull())
        return std::nullopt;
    // An Error from ElementText is treated like a missing element, so the field takes its fallback
    // instead of the read stopping.
    try {
        return XmlDocument::ElementText(element);
    } catch (const Error&) {
        return std::nullopt;
    }
}

QString TickText(bool ticked)
{
    return ticked ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

GeneralParameters GeneralParameterDefaults()
{
    return GeneralParameters{};
}

const GeneralParameterField* GeneralParameterFieldOf(const QString& element)
{
    for (const GeneralParameterField& field : GeneralParameterFields) {
        if (element == QLatin1String(field.Element))
            return &field;
    }
    return nullptr;
}

QString GeneralParameterLabel(std::string_view element)
{
    return QString::fromLatin1(GeneralParameterFieldNamed(element).Label);
}

QString GeneralParameterText(const GeneralParameters& values, const GeneralParameterField& field)
{
    // Value takes a non-const reference, hence the copy; the pointer it returns is only read here.
    GeneralParameters copy = values; // the table's accessors hand out the values to change
    const GeneralFieldValue value = field.Value(copy);
    switch (field.Kind) {
    case GeneralFieldKind::Spin:
        return QString::number(*std::get<int*>(value));
    case GeneralFieldKind::List:
        // Any value below -1 is written as -1, the no-selection position.
        return QString::number(std::max(*std::get<int*>(value), -1));
    case GeneralFieldKind::Tick:
        return TickText(*std::get<bool*>(value));
    case GeneralFieldKind::Text:
        break;
    }
    return *std::get<QString*>(value);
}

GeneralParameters GeneralParametersFromDocument(const XmlDocument& document)
{
    GeneralParameters values;
    // A null root makes every lookup fail, so every field takes its fallback.
    const QDomElement root = document.FirstTopLevelElement(QString::fromLatin1(GeneralParameterRoot));
    // Table order matters here: CAN_TPDO_Sync is read before CAN_TPDO_TransType, whose fallback
    // depends on it. A missing transmission type reads as 1 when Sync is ticked and 255 otherwise.
    for (const GeneralParameterField& field : GeneralParameterFields) {
        const std::optional<QString> text = ChildText(root, field.Element);
        // The element's integer, when it holds one.
        bool isNumber = false;
        std::int32_t number = 0;
        // A missing text, an element holding elements and text that ParseIntegerText rejects all
        // leave isNumber false.
        if (const std::optional<std::int32_t> parsed = text ? ParseIntegerText(*text) : std::nullopt) {
            isNumber = true;
            number = *parsed;
        }
        const GeneralFieldValue value = field.Value(values);
        switch (field.Kind) {
        case GeneralFieldKind::Spin: {
            // Spin values are clamped rather than replaced: CAN_Dev_ID "0" reads as 1 and "500"
            // reads as 127.
            std::int32_t fallback = QByteArray(field.DefaultText).toInt();
            // The transmission type's fallback follows the Sync tick as read just before.
            if (qstrcmp(field.Element, "CAN_TPDO_TransType") == 0)
                fallback = values.CanTpdoSync ? 1 : 255;
            *std::get<int*>(value) = std::clamp(isNumber ? number : fallback, field.Low, field.High);
            break;
        }
        case GeneralFieldKind::List: {
            // Unlike Spin, an out-of-range list position becomes -1 instead of being clamped.
            // CAN_Baud "9" reads as no selection, while a missing CAN_Baud takes its default 0.
            const std::int32_t position = isNumber ? number : QByteArray(field.DefaultText).toInt();
            *std::get<int*>(value) = position >= field.Low && position <= field.High ? position : -1;
            break;
        }
        // Only text that parses to exactly 1 ticks the box, so "$1" ticks it while "yes" or "2" do
        // not.
        case GeneralFieldKind::Tick:
            *std::get<bool*>(value) = isNumber && number == 1;
            break;
        // Text fields keep any text found, even an empty one; the default replaces only a missing
        // or unreadable element.
        case GeneralFieldKind::Text:
            *std::get<QString*>(value) = text ? *text : QString::fromLatin1(field.DefaultText);
            break;
        }
    }
    return values;
}

GeneralParametersRead ReadGeneralParameters(const QString& path, GeneralParameters& values)
{
    QList<GeneralParameterFallback> fallbacks;
    // The fallbacks are gathered and then dropped.
    return ReadGeneralParameters(path, values, fallbacks);
}

GeneralParametersRead ReadGeneralParameters(const QString& path, GeneralParameters& values,
                                            QList<GeneralParameterFallback>& fallbacks)
{
    // Cleared first so the no-file and Stop paths return no stale fallbacks. values is assigned
    // only after a successful Load, so both of those paths leave it untouched.
    fallbacks.clear();
    GeneralParametersRead read;
    read.FileFound = !NothingAt(path);
    if (!read.FileFound)
        return read;
    XmlDocument document;
    try {
        document.Load(path);
    } catch (const Error& error) {
        // The load Error is returned as a finding placed at the general parameters file rather
        // than rethrown.
        read.Stop = ReadFailure(FindingPlace::In(GeneralParametersFileName), error);
        return read;
    }
    values = GeneralParametersFromDocument(document);
    fallbacks = GeneralParameterFallbacks(document);
    return read;
}

void BuildGeneralParametersDocument(XmlDocument& document, const GeneralParameters& values)
{
    // Clearing first keeps nothing from an earlier document. Every field is then written, so the
    // result holds all 24 elements whatever values holds.
    document.Clear();
    QDomElement root = document.AddTopLevelElement(QString::fromLatin1(GeneralParameterRoot));
    for (const GeneralParameterField& field : GeneralParameterFields) {
        QDomElement element = document.AddChildElement(root, QString::fromLatin1(field.Element));
        // Writing through GeneralParameterText stores the same form that the reader and
        // GeneralParameterFallbacks compare against.
        document.SetText(element, GeneralParameterText(values, field));
    }
}

void WriteGeneralParameters(const QString& path, const GeneralParameters& values)
{
    XmlDocument document;
    BuildGeneralParametersDocument(document, values);
    document.Save(path);
}

} // namespace trellim
