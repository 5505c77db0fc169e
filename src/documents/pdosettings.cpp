/*
 * Reads pdo.xml into PdoSettings and writes PdoSettings back as a full pdo.xml tree.
 * PdoSettingsFromDocument walks transmit PDOs 1 to 4, then receive PDOs 1 to 4. LoadPdo fills each
 * PDO's cells through a PdoReader, which is strict for PDO 1 and 2 and lenient for PDO 3 and 4. A
 * stop is thrown as StopLoading, carrying a Finding with the PDO, word and element reached. Only
 * PdoSettingsFromDocument catches it, so cells filled before the stop remain. BuildPdoDocument
 * emits every element in the same order, with fixed filler words for PDO 1 and 2, and
 * WritePdoSettings saves that tree.
 */
#include "pdosettings.h"

#include "documentnames.h"
#include "error.h"
#include "fileaccess.h"
#include "integertext.h"
#include "pdotable.h"
#include "xmldocument.h"

#include <QFileInfo>

#include <optional>

namespace trellim {

namespace {

// Gives the element-name suffix of a word field; the final empty return is reached only for a
// value outside the enumeration.
const char* FieldSuffix(PdoWordField field)
{
    switch (field) {
    case PdoWordField::AddDevIpB1:
        return "Add_Dev_IP_B1";
    case PdoWordField::AddDevIpB2:
        return "Add_Dev_IP_B2";
    case PdoWordField::AddDevIpB3:
        return "Add_Dev_IP_B3";
    case PdoWordField::AddDevIpB4:
        return "Add_Dev_IP_B4";
    case PdoWordField::AddData:
        return "Add_Data";
    case PdoWordField::AddMnemonic:
        return "Add_Mnemonic";
    case PdoWordField::DeltaSend:
        return "Delta_Send";
    }
    return "";
}

QString Prefix(PdoDirection direction, int pdo)
{
    return QLatin1String(PdoOf(direction, pdo).WordPrefix);
}

// The four device address elements in octet order: OctetFields[k] holds the k-th number of the
// dotted AddDev text, both when loading and when building.
constexpr std::array<PdoWordField, 4> OctetFields = {PdoWordField::AddDevIpB1, PdoWordField::AddDevIpB2,
                                                     PdoWordField::AddDevIpB3, PdoWordField::AddDevIpB4};

// What a transmit word's Delta Send becomes when its element or its whole PDO is absent, and what
// PdoDefaults gives every transmit word.
const QString DeltaSendDefault = QStringLiteral("1000");
constexpr int LengthDefault = 3; // "8" bytes

// Thrown to end loading at once from any depth of LoadPdo; its own type, caught only in
// PdoSettingsFromDocument, which returns where as the Stop.
struct StopLoading {
    Finding where;
};

// Builds the error finding placed in the PDO file at a PDO, word and element; the defaults,
// transmit PDO 0 word 0, mark a stop before any PDO, as for a missing root element.
Finding StopAt(FindingRule rule, const QString& message, const QString& element = QString(),
               PdoDirection direction = PdoDirection::Transmit, int pdo = 0, int word = 0)
{
    return Finding(Severity::Error, rule, FindingPlace::In(PdoFileName).AtPdo(direction, pdo, word).AtElement(element),
                   message);
}

// Looks up the value elements of one PDO element. Strict lookups (PDO 1 and 2) end loading
// when the element is missing or unreadable; lenient ones return nullopt.
class PdoReader {
public:
    PdoReader(const QDomElement& pdoElement, const QString& pdoName, bool strict, PdoDirection direction, int pdo)
        : element_(pdoElement),
          pdoName_(pdoName),
          strict_(strict),
          direction_(direction),
          pdo_(pdo)
    {}

    // The word (1..4) whose elements are read next; 0 for the PDO's own elements.
    void SetWord(int word) { word_ = word; }

    // Text of the first child named name. Only a required lookup on a strict reader throws; every
    // other missing or element-holding child gives nullopt, which the caller turns into an empty
    // or default cell or, for an address octet, the end of the address.
    std::optional<QString> Text(const QString& name, bool required) const
    {
        const QDomElement child = XmlDocument::FirstChildElement(element_, name);
        if (child.isNull()) {
            if (required && strict_)
                throw Stop(FindingRule::XmlElementMissing,
                           QStringLiteral("The element %1 is missing in %2.").arg(name, pdoName_), name);
            return std::nullopt;
        }
        try {
            return XmlDocument::ElementText(child);
        } catch (const Error&) {
            if (required && strict_)
                throw Stop(FindingRule::XmlElementNotText,
                           QStringLiteral("The element %1 in %2 holds elements where a text was expected.")
                               .arg(name, pdoName_),
                           name);
            return std::nullopt;
        }
    }

    // The stop is placed at the reader's PDO and current word, so SetWord must come before each
    // word's reads for the stop to name the right word.
    StopLoading Stop(FindingRule rule, const QString& message, const QString& element) const
    {
        return StopLoading{StopAt(rule, message, element, direction_, pdo_, word_)};
    }

private:
    QDomElement element_;
    QString pdoName_;
    bool strict_;
    PdoDirection direction_;
    int pdo_;
    int word_ = 0;
};

// Keeps a stored position only inside 0..count-1: with count 4, value 2 gives 2, while 7 or -3
// give -1, meaning no selection.
int PositionOrNone(std::int32_t value, int count)
{
    return value >= 0 && value < count ? value : -1;
}

void LoadPdo(const QDomElement& root, PdoDirection direction, int pdo, PdoCells& cells)
{
    // PDO 1 and 2 are strict: a missing required element stops loading; PDO 3 and 4 only fall back
    // to empty or default cells.
    const bool strict = pdo <= 2;
    const bool transmit = direction == PdoDirection::Transmit;
    const QString pdoName = PdoElementName(direction, pdo);
    const QDomElement pdoElement = XmlDocument::FirstChildElement(root, pdoName);
    // A missing lenient PDO keeps the empty words and selector 0 left by ResetCells and takes the
    // Delta Sends and length a project without pdo.xml would show.
    if (pdoElement.isNull()) {
        if (strict)
            throw StopLoading{
                StopAt(FindingRule::XmlElementMissing,
                       QStringLiteral("The element %1 is missing in %2.").arg(pdoName, QLatin1String(PdoRootElement)),
                       pdoName, direction, pdo)};
        for (PdoWordCells& word : cells.Words)
            word.DeltaSend = transmit ? DeltaSendDefault : QString();
        cells.Length = LengthDefault;
        return;
    }
    PdoReader reader(pdoElement, pdoName, strict, direction, pdo);

    // Only PDO 1 and 2 have a selector read; PDO 3 and 4 keep the 0 set by ResetCells.
    if (strict) {
        // On a strict reader a required lookup returns text or throws, so the optional holds a
        // value here.
        const QString text = *reader.Text(QStringLiteral("ComboBox"), true);
        const auto value = ParseIntegerText(text);
        if (!value)
            throw reader.Stop(
                FindingRule::XmlValueNotInteger,
                QStringLiteral("The element ComboBox in %1 holds '%2', which is not an integer.").arg(pdoName, text),
                QStringLiteral("ComboBox"));
        cells.Selector = PositionOrNone(*value, PdoSelectorPositionCount);
    }

    for (int w = 1; w <= PdoWordCount; ++w) {
        PdoWordCells& word = cells.Words[static_cast<std::size_t>(w - 1)];
        reader.SetWord(w);
        const auto name = [&](PdoWordField field) { return PdoWordElementName(direction, pdo, w, field); };

        // The address cell grows octet by octet, so a lenient stop leaves e.g. "10.".
        word.AddDev.clear();
        if (const auto first = reader.Text(name(PdoWordField::AddDevIpB1), true); first && !first->isEmpty()) {
            word.AddDev = *first + u'.';
            for (std::size_t k = 1; k < 4; ++k) {
                const auto octet = reader.Text(name(OctetFields[k]), true);
                if (!octet)
                    break;
                word.AddDev += *octet;
                if (k < 3)
                    word.AddDev += u'.';
            }
        }
        // The reads run address, register, Delta Send, mnemonic; this order decides which cells of
        // the word are already filled when a stop comes.
        word.AddData = reader.Text(name(PdoWordField::AddData), true).value_or(QString());
        // Delta Send is looked up as not required, so even on PDO 1 and 2 a missing one becomes
        // "1000" instead of a stop.
        if (transmit)
            word.DeltaSend = reader.Text(name(PdoWordField::DeltaSend), false).value_or(DeltaSendDefault);
        word.Mnemonic = reader.Text(name(PdoWordField::AddMnemonic), true).value_or(QString());
    }

    reader.SetWord(0);
    // The length is never required: missing or non-integer text gives position 3, an integer
    // outside 0..3 gives -1; e.g. "1" gives 1, "9" gives -1, "x" gives 3.
    const auto length = reader.Text(PdoLengthElementName(direction, pdo), false);
    const auto lengthValue = length ? ParseIntegerText(*length) : std::nullopt;
    cells.Length = lengthValue ? PositionOrNone(*lengthValue, PdoLengthPositionCount) : LengthDefault;
}

// Empties every word and sets every selector to 0 before a load; lengths are left, so after a stop
// the PDOs not reached keep their earlier length.
void ResetCells(PdoSettings& settings)
{
    for (auto* group : {&settings.Transmit, &settings.Receive}) {
        for (PdoCells& cells : *group) {
            cells.Words = {};
            cells.Selector = 0;
        }
    }
}

void AddText(XmlDocument& document, QDomElement& parent, const QString& name, const QString& text)
{
    QDomElement element = document.AddChildElement(parent, name);
    document.SetText(element, text);
}

} // namespace

QString PdoElementName(PdoDirection direction, int pdo)
{
    return QLatin1String(PdoOf(direction, pdo).Element);
}

QString PdoWordElementName(PdoDirection direction, int pdo, int word, PdoWordField field)
{
    return Prefix(direction, pdo) + QStringLiteral("_W") + QString::number(word) + u'_'
           + QLatin1String(FieldSuffix(field));
}

QString PdoLengthElementName(PdoDirection direction, int pdo)
{
    return Prefix(direction, pdo) + QStringLiteral("_Dimension");
}

// A default PdoCells already has empty words, selector 0 and length 3, so only the transmit Delta
// Sends need setting.
PdoSettings PdoDefaults()
{
    PdoSettings settings;
    for (PdoCells& cells : settings.Transmit) {
        for (PdoWordCells& word : cells.Words)
            word.DeltaSend = DeltaSendDefault;
    }
    return settings;
}

PdoLoadResult PdoSettingsFromDocument(const XmlDocument& document, PdoSettings& settings)
{
    ResetCells(settings);
    const QDomElement root = document.FirstTopLevelElement(QLatin1String(PdoRootElement));
    // No root element: the stop is placed before any PDO and every cell stays as ResetCells left
    // it.
    if (root.isNull())
        return {StopAt(FindingRule::XmlElementMissing,
                       QStringLiteral("The element %1 is missing.").arg(QLatin1String(PdoRootElement)),
                       QString::fromLatin1(PdoRootElement))};
    try {
        for (const PdoDirection direction : {PdoDirection::Transmit, PdoDirection::Receive}) {
            for (int pdo = 1; pdo <= PdoCount; ++pdo)
                LoadPdo(root, direction, pdo, settings.Pdo(direction, pdo));
        }
    } catch (const StopLoading& stop) {
        // The PDOs before the stop keep their cells, as do the cells read before it in the
        // stopping PDO; everything after stays empty.
        return {stop.where};
    }
    return {};
}

PdoLoadResult ReadPdoSettings(const QString& path, PdoSettings& settings)
{
    if (NothingAt(path)) {
        settings = PdoDefaults();
        return {};
    }
    XmlDocument document;
    try {
        document.Load(path);
    } catch (const Error& error) {
        // An unreadable or unparsable file empties the cells as a load would, then reports the
        // failure as the stop.
        ResetCells(settings);
        return {ReadFailure(FindingPlace::In(PdoFileName), error)};
    }
    return PdoSettingsFromDocument(document, settings);
}

void BuildPdoDocument(XmlDocument& document, const PdoSettings& settings)
{
    document.Clear();
    QDomElement root = document.AddTopLevelElement(QLatin1String(PdoRootElement));
    for (const PdoDirection direction : {PdoDirection::Transmit, PdoDirection::Receive}) {
        const bool transmit = direction == PdoDirection::Transmit;
        for (int pdo = 1; pdo <= PdoCount; ++pdo) {
            const PdoCells& cells = settings.Pdo(direction, pdo);
            QDomElement pdoElement = document.AddChildElement(root, PdoElementName(direction, pdo));
            // Only PDO 1 and 2 carry a selector value, any negative selector written as "-1"; PDO
            // 3 and 4 get an empty ComboBox.
            AddText(document, pdoElement, QStringLiteral("ComboBox"),
                    pdo <= 2 ? QString::number(cells.Selector < 0 ? -1 : cells.Selector) : QString());

            for (int w = 1; w <= PdoWordCount; ++w) {
                const PdoWordCells& word = cells.Words[static_cast<std::size_t>(w - 1)];
                // The octets start at zero and are filled by ParseDeviceAddress; an empty AddDev
                // writes four empty octet elements instead.
                DeviceAddressBytes octets{};
                const bool hasDevice = !word.AddDev.isEmpty();
                if (hasDevice)
                    ParseDeviceAddress(word.AddDev, octets);
                for (std::size_t k = 0; k < 4; ++k)
                    AddText(document, pdoElement, PdoWordElementName(direction, pdo, w, OctetFields[k]),
                            hasDevice ? QString::number(octets[k]) : QString());
                AddText(document, pdoElement, PdoWordElementName(direction, pdo, w, PdoWordField::AddData),
                        word.AddData);
                AddText(document, pdoElement, PdoWordElementName(direction, pdo, w, PdoWordField::AddMnemonic),
                        word.Mnemonic);
                if (transmit)
                    AddText(document, pdoElement, PdoWordElementName(direction, pdo, w, PdoWordField::DeltaSend),
                            word.DeltaSend);
            }

            // PDO 1 and 2 also get words 5 to 8 as filler: octets and register "0", an empty
            // mnemonic, no Delta Send. So transmit PDO 1 holds 1 ComboBox, 28 word elements, 24
            // filler elements and 1 length: 54 value elements.
            if (pdo <= 2) {
                for (int w = PdoWordCount + 1; w <= PdoWordCount + PdoFillerWordCount; ++w) {
                    for (const PdoWordField field : OctetFields)
                        AddText(document, pdoElement, PdoWordElementName(direction, pdo, w, field),
                                QStringLiteral("0"));
                    AddText(document, pdoElement, PdoWordElementName(direction, pdo, w, PdoWordField::AddData),
                            QStringLiteral("0"));
                    AddText(document, pdoElement, PdoWordElementName(direction, pdo, w, PdoWordField::AddMnemonic),
                            QString());
                }
            }

            AddText(document, pdoElement, PdoLengthElementName(direction, pdo),
                    QString::number(cells.Length < 0 ? -1 : cells.Length));
        }
    }
}

void WritePdoSettings(const QString& path, const PdoSettings& settings)
{
    XmlDocument document;
    BuildPdoDocument(document, settings);
    document.Save(path);
}

} // namespace trellim
