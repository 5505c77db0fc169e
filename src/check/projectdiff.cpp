/*
 * Compares two projects, or the project's documents with an image sent earlier, and says what
 * differs field by field and byte by byte. Each side is first read into a Snapshot, either from a
 * folder's documents (ReadProjectSnapshot) or from a decoded image (ImageSnapshot). In both cases
 * pargen.xml groups, var.xml rows and pdo.xml words and lengths become keyed Items whose fields
 * hold text as the dialogs show it. CompareDocument matches Items by key and fills a ProjectDiff
 * with changes and notes, and Compose and CompareImages add a byte count of the two images.
 * DiffText, DiffJson and CountChangesSinceSent turn that ProjectDiff into text, JSON or a number,
 * and OldName and NewName must be set before comparing because the notes quote them.
 */
#include "projectdiff.h"

#include "documents/documentnames.h"
#include "documents/fileaccess.h"
#include "documents/findingjson.h"
#include "documents/generalparameters.h"
#include "documents/integertext.h"
#include "documents/pdochecks.h"
#include "documents/pdosettings.h"
#include "documents/pdotable.h"
#include "documents/sdochecks.h"
#include "documents/sdotable.h"
#include "documents/valueformats.h"
#include "image/imagecomposer.h"
#include "image/imagedecoder.h"
#include "workspace/projectpaths.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <memory>

namespace trellim {

namespace {

// One field of a compared thing, with its value as the dialog shows it.
struct FieldValue {
    // The title the field is matched by in ValueOf, so both sides must use the same titles for a
    // field to be compared.
    QString Name;
    QString Value;
    // Free text is quoted in the change text, so an empty value shows as "" rather than as
    // (empty).
    bool FreeText = false;
};

// A parameter group, an SDO row, a PDO word or a PDO length of one side.
struct Item {
    QString Key; // what matches it with the other side's
    // The name the change is reported under: the group label, the row's index text, or the PDO
    // word's or PDO's name.
    QString Subject;
    FindingPlace Place; // without field
    int Row = 0;        // SDO rows
    bool Empty = false; // a PDO word that names nothing
    // In display order; the first field that differs becomes the field of the change's place.
    QList<FieldValue> Fields;
};

// One document of one side as far as it was read.
struct DocumentSide {
    // Missing when nothing is at the path; Unreadable when reading stopped before any content;
    // Read otherwise, even when reading stopped partway.
    enum class State { Missing, Unreadable, Read };
    State Found = State::Missing;
    QString Problem; // Unreadable: why; Read: where reading stopped, when it did
    // When set, keys found only on the other side are counted as not compared instead of being
    // reported as added or removed.
    bool Partial = false;
    QList<Item> Items;
};

// One side of a comparison, whether read from a folder or from a decoded image.
struct Snapshot {
    DocumentSide General;
    DocumentSide Variables;
    DocumentSide Pdo;
    QString FormatsProblem; // decoding.xml not read whole
};

// --- values as the dialogs show them -----------------------------------------

// A number text in decimal when it is one ("$1F" and "31" are the same value); else as typed.
QString NumberShown(const QString& text)
{
    // Trimming only decides emptiness: the untrimmed text is parsed, and when it is no number it
    // is returned as typed, so "  " shows as empty and "abc" as "abc".
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const std::optional<std::int32_t> value = ParseIntegerText(text);
    return value ? QString::number(*value) : text;
}

// A reader's message inside a sentence of ours: one line, without its full stop.
QString Clause(const QString& message)
{
    // The message is set after a colon or inside brackets by the callers, so a trailing full stop
    // would end the sentence early.
    QString text = OneLine(message);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// The position indexes BaudRateTable; any value outside it, negative included, shows as "none".
QString BaudShown(std::int64_t position)
{
    return position >= 0 && position < static_cast<std::int64_t>(BaudRateTable.size())
               ? QLatin1String(BaudRateTable[static_cast<std::size_t>(position)]) + QStringLiteral(" kbit/s")
               : QStringLiteral("none");
}

QString TickShown(bool ticked)
{
    return ticked ? QStringLiteral("on") : QStringLiteral("off");
}

// Two bytes per word: 4 words show as "8 bytes"; zero or less shows as "none".
QString PdoLengthShown(int words)
{
    return words > 0 ? QStringLiteral("%1 bytes").arg(2 * words) : QStringLiteral("none");
}

// The device address of a word or row, each part in decimal: "192.168.001.5" shows as 192.168.1.5.
QString AddressShown(const QString& dotted)
{
    // An empty address stays empty so FieldsOf drops it; a part that is no number is kept as typed
    // by NumberShown.
    if (dotted.isEmpty())
        return {};
    QStringList parts = dotted.split(u'.');
    for (QString& part : parts)
        part = NumberShown(part);
    return parts.join(u'.');
}

// --- pargen.xml ----------------------------------------------------------------

// The general parameters as the dialog groups them: the four bytes of an
// address are one parameter. The gateway's address shares its label with
// its tick box, so it is named apart.
struct GeneralGroup {
    // Trimmed label; used as the Item's key, subject and field name.
    QString Label;
    // The index of the group's first field.
    std::size_t First; // into GeneralParameterFields
    // The number of consecutive fields in the group: more than one only for Text fields sharing a
    // label.
    std::size_t Count;
};

// Walks the fields once. Consecutive Text fields with the same untrimmed label form one group, and
// a multi-field group whose preceding field has that same label gets " address". For example, a
// Tick "Gateway" followed by four Text "Gateway" fields yields "Gateway" with one field and
// "Gateway address" with four.
QList<GeneralGroup> GeneralGroups()
{
    QList<GeneralGroup> groups;
    for (std::size_t i = 0; i < GeneralParameterFields.size();) {
        const GeneralParameterField& field = GeneralParameterFields[i];
        std::size_t count = 1;
        if (field.Kind == GeneralFieldKind::Text) {
            // Only Text fields are joined; a List, Tick or Spin field is always a group of one.
            while (i + count < GeneralParameterFields.size()
                   && GeneralParameterFields[i + count].Kind == GeneralFieldKind::Text
                   && QLatin1String(GeneralParameterFields[i + count].Label) == QLatin1String(field.Label))
                ++count;
        }
        QString label = QLatin1String(field.Label).trimmed();
        // i > 0 keeps the lookback inside the table for a group at the start.
        if (count > 1 && i > 0 && QLatin1String(GeneralParameterFields[i - 1].Label) == QLatin1String(field.Label))
            label += QStringLiteral(" address");
        groups << GeneralGroup{label, i, count};
        i += count;
    }
    return groups;
}

// The value a field of pargen.xml shows; from the document's value (values) or an image's byte (raw).
QString GeneralValueShown(const GeneralParameterField& field, const GeneralParameters& values)
{
    // The variant holds pointers to the field's storage; a copy is taken so values can stay const,
    // and each pointer is read before the copy goes.
    GeneralParameters copy = values;
    const GeneralFieldValue value = field.Value(copy);
    switch (field.Kind) {
    case GeneralFieldKind::List:
        return BaudShown(*std::get<int*>(value));
    case GeneralFieldKind::Tick:
        return TickShown(*std::get<bool*>(value));
    case GeneralFieldKind::Spin:
        return QString::number(*std::get<int*>(value));
    case GeneralFieldKind::Text:
        return NumberShown(*std::get<QString*>(value));
    }
    // Reached only for a Kind outside the four handled.
    return {};
}

// The image's byte is turned into the same text the document side shows. A list byte minus
// ImageAdjustment is the table position, and a tick of 0 or 1 shows as off or on. Any other tick
// byte shows as its number, so an odd byte still shows as a differing value.
QString GeneralImageValueShown(const GeneralParameterField& field, std::uint32_t value)
{
    switch (field.Kind) {
    case GeneralFieldKind::List:
        return BaudShown(static_cast<std::int64_t>(value) - field.ImageAdjustment);
    case GeneralFieldKind::Tick:
        return value <= 1 ? TickShown(value == 1) : QString::number(value);
    case GeneralFieldKind::Spin:
    case GeneralFieldKind::Text:
        break;
    }
    return QString::number(value);
}

Item GeneralItem(const GeneralGroup& group, const QStringList& values)
{
    Item item;
    item.Key = group.Label;
    item.Subject = group.Label;
    item.Place = FindingPlace::In(GeneralParametersFileName)
                     .AtElement(QLatin1String(GeneralParameterFields[group.First].Element));
    item.Fields << FieldValue{group.Label, values.join(u'.'), false};
    return item;
}

// Any stop makes the whole document Unreadable; pargen.xml is never compared in part.
DocumentSide ReadGeneralSide(const QString& path)
{
    DocumentSide side;
    if (NothingAt(path))
        return side;
    GeneralParameters values = GeneralParameterDefaults();
    const GeneralParametersRead read = ReadGeneralParameters(path, values);
    if (read.Stop) {
        side.Found = DocumentSide::State::Unreadable;
        side.Problem = Clause(read.Stop->Message);
        return side;
    }
    side.Found = DocumentSide::State::Read;
    for (const GeneralGroup& group : GeneralGroups()) {
        QStringList shown;
        for (std::size_t i = group.First; i < group.First + group.Count; ++i)
            shown << GeneralValueShown(GeneralParameterFields[i], values);
        side.Items << GeneralItem(group, shown);
    }
    return side;
}

// --- var.xml -------------------------------------------------------------------

QString FormatCellTitle(int cell)
{
    // Cells 0 to 3 are cast to ValueFormatField in order, and cell 4 is the unit, the only cell
    // taken as free text.
    return cell < 4 ? ValueFormatFieldTitle(static_cast<ValueFormatField>(cell)) : ValueUnitTitle;
}

// Without formats all five cells are empty and FieldsOf skips them. Canonical texts are compared,
// not the texts as written.
void AddFormatFields(Item& item, const ValueFormatTexts* texts)
{
    const ValueFormatTexts canonical = texts ? CanonicalValueFormatTexts(*texts) : ValueFormatTexts{};
    const QString cells[5] = {canonical.Type, canonical.Order, canonical.Scale, canonical.Offset, canonical.Unit};
    for (int cell = 0; cell < 5; ++cell)
        item.Fields << FieldValue{FormatCellTitle(cell), cells[cell], cell == 4};
}

// Rows keep their key when others are inserted before them: the n-th row of an index.
QString RowKey(const QString& index, QHash<QString, int>& seen)
{
    // The first row of an index keys as the index itself and later ones as "index#n": rows 2000,
    // 2001, 2000 key as "2000", "2001", "2000#2". Inserting a row of another index leaves keys
    // alone; one of the same index before shifts the later ones.
    const int occurrence = ++seen[index];
    return occurrence == 1 ? index : QStringLiteral("%1#%2").arg(index).arg(occurrence);
}

Item SdoItem(const QString& key, const QString& index, int row)
{
    Item item;
    item.Key = key;
    item.Subject = index;
    item.Row = row;
    // Row is 1-based; 0 in a place means the document as a whole.
    item.Place = FindingPlace::In(VariablesFileName).AtRow(row);
    return item;
}

DocumentSide ReadVariablesSide(const QString& path, const ValueFormats& formats)
{
    DocumentSide side;
    if (NothingAt(path))
        return side;
    // A stop at row 0 means the document itself could not be read; a stop at a later row leaves
    // the rows read before it.
    const SdoReadResult read = SdoGridRead(ReadSdoTable(path));
    if (read.Stop && read.Stop->Place.Row == 0) {
        side.Found = DocumentSide::State::Unreadable;
        side.Problem = Clause(read.Stop->Message);
        return side;
    }
    side.Found = DocumentSide::State::Read;
    if (read.Stop) {
        side.Partial = true;
        // Read as, say, "stops at row 7: …"; CompareDocument puts the side's name in front.
        side.Problem = QStringLiteral("stops at row %1: %2").arg(read.Stop->Place.Row).arg(Clause(read.Stop->Message));
    }
    QHash<QString, int> seen;
    const QList<SdoGridRow> rows = RowsReadWhole(read);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const SdoGridRow& row = rows.at(r);
        Item item = SdoItem(RowKey(row.Index, seen), row.Index, static_cast<int>(r) + 1);
        item.Fields << FieldValue{SdoColumnTitles[1], AddressShown(row.Address), false}
                    << FieldValue{SdoColumnTitles[2], row.AddressWord, false}
                    << FieldValue{SdoColumnTitles[3], row.Quantity, false}
                    << FieldValue{SdoColumnTitles[4], row.Access, false}
                    << FieldValue{SdoColumnTitles[5], row.Mnemonic, true};
        // The format is looked up by the index's value, so an index that is no number gets empty
        // format fields.
        const std::optional<std::int32_t> index = ParseIntegerText(row.Index);
        AddFormatFields(item, index ? formats.ForSdo(static_cast<std::uint16_t>(*index)) : nullptr);
        side.Items << item;
    }
    return side;
}

// --- pdo.xml -------------------------------------------------------------------

QString PdoWordKeyText(PdoDirection direction, int pdo, int word)
{
    // The key is built from the PDO's word prefix and the word number, so it does not change with
    // the word's display name.
    return QLatin1String(PdoOf(direction, pdo).WordPrefix) + QStringLiteral("_W") + QString::number(word);
}

Item PdoWordItem(PdoDirection direction, int pdo, int word)
{
    Item item;
    item.Key = PdoWordKeyText(direction, pdo, word);
    item.Subject = PdoWordName(direction, pdo, word);
    item.Place = FindingPlace::In(PdoFileName).AtPdo(direction, pdo, word);
    return item;
}

Item PdoLengthItem(PdoDirection direction, int pdo, const QString& shown)
{
    Item item;
    // One length item per PDO, keyed apart from its words by "_Dimension".
    item.Key = QLatin1String(PdoOf(direction, pdo).WordPrefix) + QStringLiteral("_Dimension");
    item.Subject = PdoName(direction, pdo);
    item.Place = FindingPlace::In(PdoFileName).AtPdo(direction, pdo);
    item.Fields << FieldValue{QStringLiteral("Dimension"), shown, false};
    return item;
}

// The 0-based position of a word in pdo.xml's order; a PDO's own stop is before its first word.
int WordPosition(PdoDirection direction, int pdo, int word)
{
    // Transmit words come first, then Receive, each PDO taking PdoWordCount places. Receive PDO 2
    // word 3 is PdoCount*PdoWordCount + PdoWordCount + 2. A stop at word 0 maps to the same place
    // as word 1, so none of that PDO's words count as read.
    return (direction == PdoDirection::Transmit ? 0 : PdoCount * PdoWordCount) + (pdo - 1) * PdoWordCount
           + std::max(word, 1) - 1;
}

DocumentSide ReadPdoSide(const QString& path, const ValueFormats& formats)
{
    DocumentSide side;
    if (NothingAt(path))
        return side;
    PdoSettings settings = PdoDefaults();
    const PdoLoadResult read = ReadPdoSettings(path, settings);
    // A stop with no PDO named means pdo.xml itself could not be read.
    if (read.Stop && read.Stop->Place.Pdo == 0) {
        side.Found = DocumentSide::State::Unreadable;
        side.Problem = Clause(read.Stop->Message);
        return side;
    }
    side.Found = DocumentSide::State::Read;
    // Without a stop every word of both directions counts as read.
    int readUntil = 2 * PdoCount * PdoWordCount; // words before this position were read
    if (read.Stop) {
        const FindingPlace& at = read.Stop->Place;
        // Words at or past the stop's position are left out; so is the length of the PDO that
        // stops.
        readUntil = WordPosition(at.Direction, at.Pdo, at.Word);
        side.Partial = true;
        side.Problem =
            QStringLiteral("stops at %1: %2")
                .arg(at.Word > 0 ? PdoWordName(at.Direction, at.Pdo, at.Word) : PdoName(at.Direction, at.Pdo),
                     Clause(read.Stop->Message));
    }
    for (const PdoDirection direction : {PdoDirection::Transmit, PdoDirection::Receive}) {
        for (int pdo = 1; pdo <= PdoCount; ++pdo) {
            const PdoCells& cells = settings.Pdo(direction, pdo);
            for (int word = 1; word <= PdoWordCount; ++word) {
                // The loops run in the same order as WordPosition, so once one word is past the
                // stop all later words and lengths are too, and returning drops them all.
                if (WordPosition(direction, pdo, word) >= readUntil)
                    return side;
                const PdoWordCells& cell = cells.Words[static_cast<std::size_t>(word - 1)];
                Item item = PdoWordItem(direction, pdo, word);
                // DeltaSend is not looked at: a word with only DeltaSend set still counts as
                // naming nothing.
                item.Empty = cell.AddDev.isEmpty() && cell.AddData.isEmpty() && cell.Mnemonic.isEmpty();
                item.Fields << FieldValue{PdoAddDevColumn, AddressShown(cell.AddDev), false}
                            << FieldValue{PdoAddDataColumn, NumberShown(cell.AddData), false};
                // Only transmit words carry DeltaSend, matching the image side, where deltaSend is
                // optional.
                if (direction == PdoDirection::Transmit)
                    item.Fields << FieldValue{PdoDeltaSendColumn, NumberShown(cell.DeltaSend), false};
                item.Fields << FieldValue{QStringLiteral("Mnemonic"), cell.Mnemonic, true};
                AddFormatFields(item, formats.ForPdoWord(PdoWordKey{direction, pdo, word}));
                side.Items << item;
            }
            // The length follows the words in the document: read once they all are.
            const int words = cells.Length >= 0 && cells.Length < PdoLengthPositionCount ? cells.Length + 1 : 0;
            side.Items << PdoLengthItem(direction, pdo, PdoLengthShown(words));
        }
    }
    return side;
}

// decoding.xml is read first because the var.xml and pdo.xml sides take their engineering-value
// fields from it, even when it is not read whole.
Snapshot ReadProjectSnapshot(const QString& folder)
{
    const ProjectPaths paths(folder);
    Snapshot snapshot;
    const ValueFormatsRead formats = ReadValueFormats(QDir(folder).filePath(ValueFormatsFileName));
    // The note names the first error; with no error among the problems a general reason stands in
    // its place.
    if (!formats.Whole) {
        for (const Finding& problem : formats.Problems) {
            if (problem.Level == Severity::Error) {
                snapshot.FormatsProblem = Clause(problem.Message);
                break;
            }
        }
        if (snapshot.FormatsProblem.isEmpty())
            snapshot.FormatsProblem = QStringLiteral("some entries are left out");
    }
    snapshot.General = ReadGeneralSide(paths.GeneralParameters);
    snapshot.Variables = ReadVariablesSide(paths.Variables, formats.Formats);
    snapshot.Pdo = ReadPdoSide(paths.Pdo, formats.Formats);
    return snapshot;
}

// --- a decoded image -----------------------------------------------------------

Snapshot ImageSnapshot(const DecodedImage& image)
{
    Snapshot snapshot;
    // What the image carries is read whole or in part; a missing block is no document.
    snapshot.General.Found = DocumentSide::State::Read;
    snapshot.Variables.Found = DocumentSide::State::Read;
    snapshot.Pdo.Found = DocumentSide::State::Read;

    // Fields are looked up by element name; the PDO lengths below are read from this same map
    // under TPDOn_Words and RPDOn_Words.
    QHash<QString, std::uint32_t> general;
    for (const DecodedGeneralField& field : image.general)
        general.insert(field.name, field.value);
    for (const GeneralGroup& group : GeneralGroups()) {
        QStringList shown;
        for (std::size_t i = group.First; i < group.First + group.Count; ++i) {
            const GeneralParameterField& field = GeneralParameterFields[i];
            const auto found = general.constFind(QLatin1String(field.Element));
            // A group is shown only when all its fields are there; otherwise it is left out and
            // the side marked Partial, so its absence is not taken for a removal.
            if (found == general.cend())
                break;
            shown << GeneralImageValueShown(field, *found);
        }
        if (shown.size() == static_cast<qsizetype>(group.Count))
            snapshot.General.Items << GeneralItem(group, shown);
        else
            snapshot.General.Partial = true;
    }

    QHash<QString, int> seen;
    // Image rows carry no mnemonic or format fields, so when both sides are images these fields
    // are never compared.
    for (const DecodedSdoRecord& record : image.sdoRecords) {
        const QString index = HexText(record.index);
        Item item = SdoItem(RowKey(index, seen), index, record.row);
        const QString access = AccessCodeText(record.readWrite);
        item.Fields << FieldValue{SdoColumnTitles[1], DottedAddress(record.device), false}
                    << FieldValue{SdoColumnTitles[2], QString::number(record.addressWord), false}
                    << FieldValue{SdoColumnTitles[3], QString::number(record.quantity), false}
                    << FieldValue{SdoColumnTitles[4], access.isEmpty() ? QString::number(record.readWrite) : access,
                                  false};
        snapshot.Variables.Items << item;
    }
    // Fewer records than the image's row count means rows are missing.
    snapshot.Variables.Partial = image.sdoRecords.size() < image.sdoRows;

    for (const bool transmit : {true, false}) {
        const PdoDirection direction = transmit ? PdoDirection::Transmit : PdoDirection::Receive;
        const QList<DecodedPdoWord>& words = transmit ? image.transmitWords : image.receiveWords;
        for (const DecodedPdoWord& word : words) {
            Item item = PdoWordItem(direction, word.pdo, word.word);
            // A word is empty when its device address and data address are both zero.
            item.Empty = word.device == ImageDeviceAddress{} && word.addData == 0;
            item.Fields << FieldValue{PdoAddDevColumn, DottedAddress(word.device), false}
                        << FieldValue{PdoAddDataColumn, QString::number(word.addData), false};
            if (word.deltaSend)
                item.Fields << FieldValue{PdoDeltaSendColumn, QString::number(*word.deltaSend), false};
            snapshot.Pdo.Items << item;
        }
        // A direction with fewer than all words is partial; which ones are missing is not tracked.
        if (words.size() < PdoCount * PdoWordCount)
            snapshot.Pdo.Partial = true;
        for (int pdo = 1; pdo <= PdoCount; ++pdo) {
            const QString name = (transmit ? QStringLiteral("TPDO%1_Words") : QStringLiteral("RPDO%1_Words")).arg(pdo);
            const auto found = general.constFind(name);
            if (found == general.cend()) {
                snapshot.Pdo.Partial = true;
                continue;
            }
            // The value is taken as a word count, so 4 shows as "8 bytes", like a pdo.xml position
            // of 3.
            snapshot.Pdo.Items << PdoLengthItem(direction, pdo, PdoLengthShown(static_cast<int>(*found)));
        }
    }
    return snapshot;
}

// --- comparing -------------------------------------------------------------------

QString ValueOf(const Item& item, const QString& field)
{
    for (const FieldValue& value : item.Fields) {
        if (value.Name == field)
            return value.Value;
    }
    return {};
}

// Every field with a value, as one side holds it.
QList<FieldChange> FieldsOf(const Item& item, bool old)
{
    QList<FieldChange> fields;
    for (const FieldValue& value : item.Fields) {
        if (value.Value.isEmpty())
            continue;
        FieldChange change{value.Name, std::nullopt, std::nullopt, value.FreeText};
        (old ? change.Old : change.New) = value.Value;
        fields << change;
    }
    return fields;
}

// Only called for a side that is not Read.
QString SideState(const DocumentSide& side, const QString& name)
{
    if (side.Found == DocumentSide::State::Missing)
        return QStringLiteral("missing in %1").arg(name);
    return QStringLiteral("unreadable in %1 (%2)").arg(name, side.Problem);
}

// Matches items by key and adds changes and notes to diff. Added and removed items carry all their
// non-empty fields, and changed items only the fields that differ.
void CompareDocument(const QString& document, const DocumentSide& old, const DocumentSide& now, ProjectDiff& diff)
{
    using State = DocumentSide::State;
    // Without both sides read, one note replaces the comparison. It is marked differing when the
    // states differ, for example Read against Missing, but not when both sides are unreadable.
    if (old.Found != State::Read || now.Found != State::Read) {
        if (old.Found == State::Missing && now.Found == State::Missing)
            return;
        const bool differs = old.Found != now.Found;
        QStringList states;
        if (old.Found != State::Read)
            states << SideState(old, diff.OldName);
        if (now.Found != State::Read)
            states << SideState(now, diff.NewName);
        diff.Notes << DocumentNote{document, QStringLiteral("not compared: ") + states.join(QStringLiteral("; ")),
                                   differs};
        return;
    }

    QHash<QString, const Item*> oldItems;
    for (const Item& item : old.Items)
        oldItems.insert(item.Key, &item);
    QSet<QString> newKeys;
    int notCompared = 0;
    QStringList commonNewOrder;
    for (const Item& item : now.Items) {
        newKeys.insert(item.Key);
        const Item* before = oldItems.value(item.Key);
        // A key only on the new side: counted as not compared when the old side stops early,
        // skipped when it is an empty word, else reported as added.
        if (!before) {
            if (old.Partial) {
                ++notCompared;
                continue;
            }
            if (item.Empty)
                continue;
            diff.Changes << ProjectChange{ChangeKind::Added, item.Subject,         item.Place, 0,
                                          item.Row,          FieldsOf(item, false)};
            continue;
        }
        commonNewOrder << item.Key;
        QList<FieldChange> fields;
        // Each field of the new item is compared with the old item's field of the same name.
        for (const FieldValue& value : item.Fields) {
            const QString was = ValueOf(*before, value.Name);
            if (was != value.Value)
                fields << FieldChange{value.Name, was, value.Value, value.FreeText};
        }
        if (fields.isEmpty())
            continue;
        // A word that was empty gaining an address counts as added, carrying its new fields; the
        // reverse counts as removed, carrying its old fields.
        const ChangeKind kind = before->Empty && !item.Empty   ? ChangeKind::Added
                                : !before->Empty && item.Empty ? ChangeKind::Removed
                                                               : ChangeKind::Changed;
        // A word that named nothing before, or names nothing now, is added or removed whole.
        if (kind != ChangeKind::Changed)
            fields = FieldsOf(kind == ChangeKind::Added ? item : *before, kind == ChangeKind::Removed);
        FindingPlace place = item.Place;
        // pargen.xml changes point at the element; others point at the column of the first
        // differing field.
        place.Kind = document == GeneralParametersFileName ? FieldKind::Element : FieldKind::Column;
        if (document != GeneralParametersFileName)
            place.Field = fields.first().Field;
        diff.Changes << ProjectChange{kind, item.Subject, place, before->Row, item.Row, fields};
    }
    QStringList commonOldOrder;
    // Old items whose key is gone are removed, unless the new side stops early or the item is an
    // empty word.
    for (const Item& item : old.Items) {
        if (newKeys.contains(item.Key)) {
            commonOldOrder << item.Key;
            continue;
        }
        if (now.Partial) {
            ++notCompared;
            continue;
        }
        if (item.Empty)
            continue;
        // The row is not in the newer project: the dialog opens at the document.
        FindingPlace place = item.Place;
        place.Row = 0;
        diff.Changes << ProjectChange{ChangeKind::Removed, item.Subject, place, item.Row, 0, FieldsOf(item, true)};
    }
    // Only keys on both sides are in these lists, so an added or removed row alone does not make
    // the order differ; A,B,C against B,A,C does.
    if (document == VariablesFileName)
        diff.RowOrderDiffers = commonOldOrder != commonNewOrder;

    // Each side that stops early gets a note; it is marked differing only when just one side is
    // partial.
    for (const auto& [side, name] : {std::pair{&old, diff.OldName}, std::pair{&now, diff.NewName}}) {
        if (!side->Partial)
            continue;
        QString text = side->Problem.isEmpty() ? QStringLiteral("%1: not all of it is there").arg(name)
                                               : QStringLiteral("%1 %2").arg(name, side->Problem);
        diff.Notes << DocumentNote{document, text + QStringLiteral("; compared as far as it reads"),
                                   old.Partial != now.Partial};
    }
    // Items skipped because one side stops early are summed into one note, always marked
    // differing.
    if (notCompared > 0) {
        const bool rows = document == VariablesFileName;
        const QString noun = notCompared == 1 ? (rows ? QStringLiteral("row") : QStringLiteral("entry"))
                                              : (rows ? QStringLiteral("rows") : QStringLiteral("entries"));
        diff.Notes << DocumentNote{
            document,
            QStringLiteral("%1 %2 of one side not compared: the other stops before them").arg(notCompared).arg(noun),
            true};
    }
}

// Notes and changes are appended in this document order, with decoding.xml's notes last; those
// notes never count as differing.
void CompareSnapshots(const Snapshot& old, const Snapshot& now, ProjectDiff& diff)
{
    CompareDocument(GeneralParametersFileName, old.General, now.General, diff);
    CompareDocument(VariablesFileName, old.Variables, now.Variables, diff);
    CompareDocument(PdoFileName, old.Pdo, now.Pdo, diff);
    for (const auto& [problem, name] :
         {std::pair{old.FormatsProblem, diff.OldName}, std::pair{now.FormatsProblem, diff.NewName}}) {
        if (!problem.isEmpty())
            diff.Notes << DocumentNote{
                ValueFormatsFileName,
                QStringLiteral("%1 is not read whole (%2): engineering values compared as far as "
                               "it reads")
                    .arg(name, problem),
                false};
    }
}

// Bytes past the shorter array all count: "AB" against "ABCD" is 2, "AB" against "AC" is 1.
qint64 CountDifferingBytes(const QByteArray& a, const QByteArray& b)
{
    const qsizetype common = std::min(a.size(), b.size());
    qint64 count = std::max(a.size(), b.size()) - common;
    for (qsizetype i = 0; i < common; ++i)
        count += a.at(i) != b.at(i) ? 1 : 0;
    return count;
}

struct Composition {
    QByteArray Image;
    QString Problem;
};

// The image is taken even when composing stops, and the stop becomes the side's problem.
Composition Compose(const QString& folder)
{
    const ProjectPaths paths(folder);
    const auto composer = std::make_unique<ImageComposer>();
    const CompositionOutcome outcome = composer->ComposeImage(paths.Variables, paths.Pdo, paths.GeneralParameters);
    Composition composition{composer->Image(), {}};
    if (outcome.Stop)
        composition.Problem = QStringLiteral("does not compose: ") + Clause(MessageBoxText(*outcome.Stop));
    return composition;
}

// Lengths are narrowed to int for ImageSide.
ImageDifference CompareImages(const QByteArray& old, const QString& oldProblem, const QByteArray& now,
                              const QString& newProblem)
{
    ImageDifference image;
    image.Old = ImageSide{static_cast<int>(old.size()), oldProblem};
    image.New = ImageSide{static_cast<int>(now.size()), newProblem};
    image.DifferingBytes = CountDifferingBytes(old, now);
    return image;
}

// Free text is always quoted, so its emptiness stays visible as ""; other empty values read
// "(empty)".
QString QuotedIf(const QString& value, bool freeText)
{
    if (freeText)
        return u'"' + value + u'"';
    return value.isEmpty() ? QStringLiteral("(empty)") : value;
}

// With changed, both sides as "old -> new"; otherwise the side that has a value, old first.
QString FieldText(const FieldChange& field, bool changed)
{
    const QString old = QuotedIf(field.Old.value_or(QString()), field.FreeText);
    const QString now = QuotedIf(field.New.value_or(QString()), field.FreeText);
    if (changed)
        return QStringLiteral("%1 -> %2").arg(old, now);
    return field.Old ? old : now;
}

} // namespace

// Changed is returned after the switch, so any kind not listed also reads "changed".
QString ChangeKindText(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::Added:
        return QStringLiteral("added");
    case ChangeKind::Removed:
        return QStringLiteral("removed");
    case ChangeKind::Changed:
        break;
    }
    return QStringLiteral("changed");
}

// A note counts against equality only when it is marked differing.
bool ProjectDiff::Equal() const
{
    return Changes.isEmpty() && Image.Identical()
           && std::none_of(Notes.cbegin(), Notes.cend(), [](const DocumentNote& note) { return note.Differs; });
}

QList<ProjectChange> ProjectDiff::ChangesOf(const QString& document) const
{
    QList<ProjectChange> changes;
    for (const ProjectChange& change : Changes) {
        if (change.Place.Document == document)
            changes << change;
    }
    return changes;
}

QList<DocumentNote> ProjectDiff::NotesOf(const QString& document) const
{
    QList<DocumentNote> notes;
    for (const DocumentNote& note : Notes) {
        if (note.Document == document)
            notes << note;
    }
    return notes;
}

// The row order is reported only when the images differ, since the same bytes mean the order did
// not matter to the image.
QString ProjectDiff::RowOrderText() const
{
    if (!RowOrderDiffers || Image.Identical())
        return {};
    return ChangesOf(VariablesFileName).isEmpty() ? QStringLiteral("only the order of the rows differs")
                                                  : QStringLiteral("the order of the rows differs too");
}

// An empty name falls back to the folder path. The documents are compared first, then each folder
// is composed and the images counted.
ProjectDiff CompareProjects(const QString& oldFolder, const QString& newFolder, const QString& oldName,
                            const QString& newName)
{
    ProjectDiff diff;
    diff.OldName = oldName.isEmpty() ? oldFolder : oldName;
    diff.NewName = newName.isEmpty() ? newFolder : newName;
    CompareSnapshots(ReadProjectSnapshot(oldFolder), ReadProjectSnapshot(newFolder), diff);
    const Composition old = Compose(oldFolder);
    const Composition now = Compose(newFolder);
    diff.Image = CompareImages(old.Image, old.Problem, now.Image, now.Problem);
    return diff;
}

// The documents are composed and their image decoded, so both sides go through ImageSnapshot and
// compare the same fields.
ProjectDiff CompareWithSentImage(const QString& projectFolder, const QByteArray& sentImage)
{
    ProjectDiff diff;
    diff.OldName = QStringLiteral("the image sent");
    diff.NewName = QStringLiteral("the documents");
    const Composition now = Compose(projectFolder);
    const DecodedImage sent = DecodeImage(sentImage);
    CompareSnapshots(ImageSnapshot(sent), ImageSnapshot(DecodeImage(now.Image)), diff);
    // A sent image that does not decode whole has its decoding problems joined into one problem.
    const QString sentProblem =
        sent.Complete() ? QString() : QStringLiteral("is no whole image: ") + sent.problems.join(QStringLiteral("; "));
    diff.Image = CompareImages(sentImage, sentProblem, now.Image, now.Problem);
    return diff;
}

// -1 when either image has a problem; else one per change plus one when the row order is reported.
int CountChangesSinceSent(const QString& projectFolder, const QByteArray& sentImage)
{
    const ProjectDiff diff = CompareWithSentImage(projectFolder, sentImage);
    if (!diff.Image.Old.Problem.isEmpty() || !diff.Image.New.Problem.isEmpty())
        return -1;
    int count = static_cast<int>(diff.Changes.size()) + (diff.RowOrderText().isEmpty() ? 0 : 1);
    // Every byte of an image belongs to a row, word or parameter; this only guards the sum.
    if (count == 0 && !diff.Image.Identical())
        count = 1;
    return count;
}

// Rows: new 5 and old 3 read "row 5 (was row 3)"; only a new row reads "row 5"; only an old one
// reads "(was row 3)".
QString ChangeText(const ProjectChange& change)
{
    QString subject = change.Subject;
    if (change.NewRow > 0 && change.OldRow > 0 && change.NewRow != change.OldRow)
        subject += QStringLiteral(" row %1 (was row %2)").arg(change.NewRow).arg(change.OldRow);
    else if (change.NewRow > 0)
        subject += QStringLiteral(" row %1").arg(change.NewRow);
    else if (change.OldRow > 0)
        subject += QStringLiteral(" (was row %1)").arg(change.OldRow);

    const bool changed = change.Kind == ChangeKind::Changed;
    // A parameter is its one field: "Device ID: 1 -> 8".
    if (changed && change.Fields.size() == 1 && change.Fields.first().Field == change.Subject)
        return QStringLiteral("%1: %2").arg(subject, FieldText(change.Fields.first(), true));
    QStringList fields;
    for (const FieldChange& field : change.Fields) {
        // Inside an added or removed item each field has one side, so only that value is shown.
        const bool both = field.Old.has_value() && field.New.has_value();
        fields << QStringLiteral("%1 %2").arg(field.Field, FieldText(field, both));
    }
    const QString list = fields.join(QStringLiteral(", "));
    if (changed)
        return QStringLiteral("%1: %2").arg(subject, list);
    const QString kind = ChangeKindText(change.Kind);
    // An item with no non-empty field reads just "subject: added" or "subject: removed".
    return list.isEmpty() ? QStringLiteral("%1: %2").arg(subject, kind)
                          : QStringLiteral("%1: %2: %3").arg(subject, kind, list);
}

// Lengths are named by side only when they differ; each side's image problem is appended after.
QString ImageText(const ProjectDiff& diff)
{
    const ImageDifference& image = diff.Image;
    QString text;
    if (image.Identical())
        text = QStringLiteral("identical (%1 bytes)").arg(image.New.Length);
    else if (image.Old.Length == image.New.Length)
        text = QStringLiteral("%1 of %2 bytes differ").arg(image.DifferingBytes).arg(image.New.Length);
    else
        text = QStringLiteral("%1 bytes differ (%2 bytes in %3, %4 in %5)")
                   .arg(image.DifferingBytes)
                   .arg(image.Old.Length)
                   .arg(diff.OldName)
                   .arg(image.New.Length)
                   .arg(diff.NewName);
    for (const auto& [side, name] : {std::pair{&image.Old, diff.OldName}, std::pair{&image.New, diff.NewName}}) {
        if (!side->Problem.isEmpty())
            text += QStringLiteral("; the image of %1 %2").arg(name, side->Problem);
    }
    return text;
}

QString DiffText(const ProjectDiff& diff)
{
    QString text;
    // Documents in fixed order; each lists its notes, then its changes, then for var.xml the
    // row-order line, and a document with none of these is left out.
    for (const QString& document : {GeneralParametersFileName, VariablesFileName, PdoFileName, ValueFormatsFileName}) {
        const QList<ProjectChange> changes = diff.ChangesOf(document);
        const QList<DocumentNote> notes = diff.NotesOf(document);
        const QString order = document == VariablesFileName ? diff.RowOrderText() : QString();
        if (changes.isEmpty() && notes.isEmpty() && order.isEmpty())
            continue;
        text += document + u'\n';
        for (const DocumentNote& note : notes)
            text += QStringLiteral("  %1\n").arg(note.Text);
        for (const ProjectChange& change : changes)
            text += QStringLiteral("  %1\n").arg(ChangeText(change));
        if (!order.isEmpty())
            text += QStringLiteral("  %1\n").arg(order);
    }
    text += QStringLiteral("image: %1\n").arg(ImageText(diff));
    return text;
}

// Old fields are omitted for added changes and new fields for removed ones. rowOrderDiffers
// follows the same rule as RowOrderText.
QJsonObject DiffJson(const ProjectDiff& diff)
{
    QJsonArray changes;
    for (const ProjectChange& change : diff.Changes) {
        QJsonObject place;
        InsertPlace(place, change.Place);
        QJsonObject object{
            {QStringLiteral("document"), change.Place.Document},
            {QStringLiteral("place"), place},
            {QStringLiteral("kind"), ChangeKindText(change.Kind)},
            {QStringLiteral("subject"), change.Subject},
        };
        if (change.OldRow > 0)
            object.insert(QStringLiteral("oldRow"), change.OldRow);
        if (change.NewRow > 0)
            object.insert(QStringLiteral("newRow"), change.NewRow);
        QJsonObject old;
        QJsonObject now;
        for (const FieldChange& field : change.Fields) {
            if (field.Old)
                old.insert(field.Field, *field.Old);
            if (field.New)
                now.insert(field.Field, *field.New);
        }
        if (change.Kind != ChangeKind::Added)
            object.insert(QStringLiteral("old"), old);
        if (change.Kind != ChangeKind::Removed)
            object.insert(QStringLiteral("new"), now);
        changes.append(object);
    }
    QJsonArray notes;
    for (const DocumentNote& note : diff.Notes) {
        notes.append(QJsonObject{{QStringLiteral("document"), note.Document},
                                 {QStringLiteral("message"), note.Text},
                                 {QStringLiteral("differs"), note.Differs}});
    }
    const auto side = [](const ImageSide& image) {
        QJsonObject object{{QStringLiteral("length"), image.Length},
                           {QStringLiteral("complete"), image.Problem.isEmpty()}};
        if (!image.Problem.isEmpty())
            object.insert(QStringLiteral("problem"), image.Problem);
        return object;
    };
    const QJsonObject image{
        {QStringLiteral("identical"), diff.Image.Identical()},
        {QStringLiteral("differingBytes"), diff.Image.DifferingBytes},
        {QStringLiteral("old"), side(diff.Image.Old)},
        {QStringLiteral("new"), side(diff.Image.New)},
    };
    return QJsonObject{
        {QStringLiteral("old"), diff.OldName},
        {QStringLiteral("new"), diff.NewName},
        {QStringLiteral("equal"), diff.Equal()},
        {QStringLiteral("changes"), changes},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("rowOrderDiffers"), diff.RowOrderDiffers && !diff.Image.Identical()},
        {QStringLiteral("image"), image},
    };
}

} // namespace trellim
