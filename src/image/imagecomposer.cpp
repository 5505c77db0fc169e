/*
 * Builds a firmware bank image in a byte buffer from three documents: the SDO table, the PDO
 * settings and the general parameters. ComposeImage writes a header of four 32-bit little-endian
 * offsets: the header size, then the starts of the transmit PDO block, the receive PDO block and
 * the general block. It then writes each block in turn from position_. A CompositionFailure from
 * any step stops the composition; the image keeps the bytes written before it, and the outcome
 * carries the failure, the length reached and the warnings. The PDO blocks must run before the
 * general block, because the dimension bytes they collect are written into it.
 */
#include "imagecomposer.h"

#include "documents/documentnames.h"
#include "documents/integertext.h"
#include "documents/savefile.h"
#include "documents/sdotable.h"
#include "documents/xmldocument.h"

#include <QDomElement>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <optional>

namespace trellim {

namespace {

// The widths of an SDO record's fields, in the order of SdoRowAttributes
// (Mnemonic, the last attribute, is not stored).
constexpr std::array<int, 8> kSdoFieldWidths{2, 1, 1, 1, 1, 2, 1, 1};

// Element names of one PDO: its element under PDO_Setting, its dimension
// element and, per word, its cells in storage order (Delta_Send for
// transmit words only).
struct PdoNames {
    QString element;
    QString dimension;
    // There are six cells per word. For receive PDOs the sixth (Delta_Send) stays empty, and
    // ComposePdoBlock reads only the first five.
    std::array<std::array<QString, 6>, PdoWordCount> cells;
};

struct PdoNameTable {
    std::array<PdoNames, PdoCount> transmit;
    std::array<PdoNames, PdoCount> receive;
};

const PdoNameTable& PdoNamesTable()
{
    // Built once on first use, so the element names are formatted once and not on every
    // composition.
    static const PdoNameTable table = [] {
        constexpr std::array<PdoWordField, 6> fields{PdoWordField::AddDevIpB1, PdoWordField::AddDevIpB2,
                                                     PdoWordField::AddDevIpB3, PdoWordField::AddDevIpB4,
                                                     PdoWordField::AddData,    PdoWordField::DeltaSend};
        PdoNameTable built;
        for (const PdoDirection direction : {PdoDirection::Transmit, PdoDirection::Receive}) {
            const bool transmit = direction == PdoDirection::Transmit;
            for (int n = 1; n <= PdoCount; ++n) {
                PdoNames& names = (transmit ? built.transmit : built.receive)[static_cast<std::size_t>(n - 1)];
                names.element = PdoElementName(direction, n);
                names.dimension = PdoLengthElementName(direction, n);
                for (int w = 1; w <= PdoWordCount; ++w) {
                    auto& cells = names.cells[static_cast<std::size_t>(w - 1)];
                    for (std::size_t c = 0; c < fields.size(); ++c) {
                        // Receive words have no Delta_Send, so their sixth name is left empty.
                        if (transmit || fields[c] != PdoWordField::DeltaSend)
                            cells[c] = PdoWordElementName(direction, n, w, fields[c]);
                    }
                }
            }
        }
        return built;
    }();
    return table;
}

// Byte widths of the six cells, in the order of PdoNames::cells: four single bytes, then two
// 16-bit values. A transmit word therefore takes 8 bytes and a receive word 6.
constexpr std::array<int, 6> kPdoCellWidths{1, 1, 1, 1, 2, 2};

CompositionFailure FailureAt(FindingRule rule, const FindingPlace& place, const QString& what)
{
    return CompositionFailure(Finding(Severity::Error, rule, place, what));
}

// A composition cause is one line: a parse error as reason, line and the
// offending text, any other reading error in one line.
QString CauseText(const QString& message, const std::optional<XmlParseProblem>& parse)
{
    if (parse)
        return QStringLiteral("not well-formed XML: %1 at line %2 (\"%3\")")
            .arg(parse->Reason, QString::number(parse->Line), parse->Excerpt);
    return OneLine(message);
}

// whenMissing, when given, tells the user how the document comes to be.
void LoadDocument(XmlDocument& document, const QString& path, const QString& documentName,
                  const QString& whenMissing = QString())
{
    try {
        document.Load(path);
    } catch (const Error& error) {
        // Only an XmlParseError carries a parse problem; any other error keeps its own message.
        const auto* parse = dynamic_cast<const XmlParseError*>(&error);
        QString reason = CauseText(error.message(), parse ? std::optional(parse->problem()) : std::nullopt);
        // The trailing full stop is dropped, so the hint and the later "; the image stops at byte
        // N" can follow on.
        if (reason.endsWith(u'.'))
            reason.chop(1);
        const QFileInfo file(path);
        // The hint is added only when the file is absent. A dangling symlink still exists as a
        // link, so it does not get the hint.
        if (!whenMissing.isEmpty() && !file.exists() && !file.isSymLink())
            reason += QStringLiteral(" (%1)").arg(whenMissing);
        Finding failure = ReadFailure(FindingPlace::In(documentName), error);
        // The finding keeps what ReadFailure set for it; only its message is replaced by the
        // one-line reason.
        failure.Message = reason;
        throw CompositionFailure(failure);
    }
}

// The first child element of each name, found in one pass over the children
// (a lookup by name per field would scan them again and again).
class FirstChildren {
public:
    explicit FirstChildren(const QDomElement& parent)
    {
        for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            const QString name = child.tagName();
            // Only the first of several same-named children is kept, as a first-child lookup by
            // name would find.
            if (!children_.contains(name))
                children_.insert(name, child);
        }
    }
    // A name that is not present gives a null element, which the value readers treat as missing.
    QDomElement Find(const QString& name) const { return children_.value(name); }

private:
    QHash<QString, QDomElement> children_;
};

// Converts the text of a required element; on failure throws at place
// with the element as its field.
std::int32_t RequiredElementValue(const QDomElement& element, const QString& name, const FindingPlace& place,
                                  bool emptyIsZero)
{
    const auto failure = [&](FindingRule rule, const QString& what) {
        return FailureAt(rule, place.AtElement(name), QStringLiteral("element ") + name + what);
    };
    if (element.isNull())
        throw failure(FindingRule::XmlElementMissing, QStringLiteral(" is missing"));
    const std::optional<QString> text = XmlDocument::PlainText(element);
    if (!text)
        throw failure(FindingRule::XmlElementNotText, QStringLiteral(" holds elements instead of a text"));
    // With emptyIsZero, PDO cells may be left empty and are stored as 0. General parameters pass
    // false, so an empty one stops the composition.
    if (text->isEmpty()) {
        if (emptyIsZero)
            return 0;
        throw failure(FindingRule::XmlValueEmpty, QStringLiteral(" is empty"));
    }
    const std::optional<std::int32_t> value = ParseIntegerText(*text);
    if (!value)
        throw failure(FindingRule::XmlValueNotInteger,
                      QStringLiteral(" holds '%1', which is not a valid integer value").arg(*text));
    return *value;
}

// An element's integer value, or nullopt when it is missing, empty, holds
// elements or is not integer text.
std::optional<std::int32_t> OptionalElementValue(const QDomElement& element)
{
    if (element.isNull())
        return std::nullopt;
    const std::optional<QString> text = XmlDocument::PlainText(element);
    if (!text)
        return std::nullopt;
    // Text that does not parse also gives nullopt, so callers cannot tell it apart from a missing
    // element and fall back to their default.
    return ParseIntegerText(*text);
}

} // namespace

ImageComposer::ImageComposer() = default;

void ImageComposer::Put8(int offset, std::int32_t value)
{
    // Only the low byte is stored, so out-of-range values wrap instead of failing. For example,
    // 0x1234 stores 0x34 and -1 stores 0xFF.
    buffer_[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(value & 0xFF);
}

void ImageComposer::Put16(int offset, std::int32_t value)
{
    // Stores low byte first. For example, 0x1234 at offset 10 puts 0x34 at 10 and 0x12 at 11; bits
    // above 16 are dropped.
    Put8(offset, value);
    Put8(offset + 1, value >> 8);
}

void ImageComposer::Put32(int offset, std::uint32_t value)
{
    // Also little-endian: four bytes from offset, low byte first.
    for (int i = 0; i < 4; ++i)
        buffer_[static_cast<std::size_t>(offset) + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(value >> (8 * i));
}

CompositionOutcome ImageComposer::ComposeImage(const QString& variablesPath, const QString& pdoPath,
                                               const QString& generalParametersPath)
{
    // The SDO document is read into an SdoTableRead, and the other overload turns an unreadable
    // one into a failure.
    return ComposeImage(ReadSdoTable(variablesPath), pdoPath, generalParametersPath);
}

CompositionOutcome ImageComposer::ComposeImage(const SdoTableRead& variables, const QString& pdoPath,
                                               const QString& generalParametersPath)
{
    // These are reset so that a composer can be reused. Dimensions the PDO document does not set
    // keep the default, and warnings from an earlier run are dropped.
    tpdoDimensions_.fill(kDefaultPdoDimension);
    rpdoDimensions_.fill(kDefaultPdoDimension);
    warnings_.clear();
    Put32(0, kImageHeaderSize);
    // The SDO table starts right after the header, which is why offset 0 holds the header size.
    position_ = kImageHeaderSize;

    CompositionOutcome outcome;
    try {
        outcome.SdoRows = ComposeSdoTable(variables);

        // pdo.xml is read once for both PDO blocks.
        Put32(4, static_cast<std::uint32_t>(position_));
        XmlDocument pdoDocument;
        LoadDocument(pdoDocument, pdoPath, PdoFileName,
                     QStringLiteral("PDO Setting writes it: open PDO Setting and press OK once"));
        position_ = ComposePdoBlock(pdoDocument, position_, true);

        Put32(8, static_cast<std::uint32_t>(position_));
        position_ = ComposePdoBlock(pdoDocument, position_, false);

        Put32(12, static_cast<std::uint32_t>(position_));
        ComposeGeneralBlock(generalParametersPath, outcome.SdoRows);
    } catch (const CompositionFailure& failure) {
        outcome.Stop = failure.where();
        // After a failure inside a PDO block, position_ is still that block's start, because
        // ComposePdoBlock works on a local position. In the SDO table it is where writing stopped,
        // and in the general block it is the failing field's offset.
        outcome.Stop->Message += QStringLiteral("; the image stops at byte ") + QString::number(position_);
    }
    // The length is how far composition got, so Image() holds only bytes that were written: on
    // success, up to the end of the delay field.
    length_ = position_;
    outcome.Length = length_;
    outcome.Warnings = warnings_;
    return outcome;
}

int ImageComposer::ComposeSdoTable(const SdoTableRead& variables)
{
    // A document that cannot be read gives the header alone.
    if (variables.Unreadable) {
        // Stop holds the reading failure; its message is rewritten into one line.
        Finding failure = *variables.Stop;
        failure.Message = CauseText(failure.Message, variables.ParseProblem);
        throw CompositionFailure(failure);
    }

    // The table is the first top-level node, whatever its name. A hand-made
    // file that begins with a declaration or comment would hide all its rows,
    // so it stops the composition instead of giving an image without them.
    const TableHead& table = variables.Head;
    if (!table.firstNodeIsElement)
        throw FailureAt(FindingRule::SdoTableStart, FindingPlace::In(VariablesFileName), SdoTableStartProblem(table));

    // The rows are the table's child elements (other nodes are passed over);
    // those past the limit are not stored.
    const auto available = static_cast<int>(std::count_if(variables.Nodes.cbegin(), variables.Nodes.cend(),
                                                          [](const SdoTableNode& node) { return node.IsElement; }));
    // For example, with SdoGridRowCount + 5 row elements, SdoGridRowCount rows are stored and the
    // warning points at the first row left out.
    const int rows = std::min(available, SdoGridRowCount);
    if (available > rows)
        warnings_ << Finding(Severity::Warning, FindingRule::SdoRowLimit,
                             FindingPlace::In(VariablesFileName).AtRow(SdoGridRowCount + 1),
                             QStringLiteral("the SDO table holds %1 rows; only the first %2 go into the image")
                                 .arg(available)
                                 .arg(SdoGridRowCount));

    // A failing row keeps the fields stored before the failing one.
    int row = 0;
    for (const SdoTableNode& node : variables.Nodes) {
        if (!node.IsElement)
            continue;
        // row counts element nodes only, from 1, which matches the row numbers in findings.
        if (++row > rows)
            break;
        const FindingPlace place = FindingPlace::In(VariablesFileName).AtRow(row);
        for (std::size_t f = 0; f < kSdoFieldWidths.size(); ++f) {
            // Each value comes through Required, which is given the field index and the row's
            // place for its finding. A throw here leaves the row's earlier fields written, because
            // position_ has already moved past them.
            const std::int32_t value = node.Numbers[f].Required(f, place);
            Put8(position_++, value);
            // A two-byte field is stored low byte first; for example, 0x0201 stores 0x01 and then
            // 0x02.
            if (kSdoFieldWidths[f] == 2)
                Put8(position_++, value >> 8);
        }
    }
    // The number of rows stored is later written into the general block.
    return rows;
}

int ImageComposer::ComposePdoBlock(const XmlDocument& document, int position, bool transmit)
{
    const QString settingName = QString::fromLatin1(PdoRootElement);
    // The same document serves both directions; each call looks up the root element again.
    const QDomElement setting = document.FirstTopLevelElement(settingName);
    if (setting.isNull())
        throw FailureAt(FindingRule::XmlElementMissing, FindingPlace::In(PdoFileName).AtElement(settingName),
                        QStringLiteral("top-level element %1 is missing").arg(settingName));

    const auto& table = transmit ? PdoNamesTable().transmit : PdoNamesTable().receive;
    // This direction's dimension bytes are filled here, and ComposeGeneralBlock writes them.
    auto& dimensions = transmit ? tpdoDimensions_ : rpdoDimensions_;
    // Receive words leave out Delta_Send, the sixth cell.
    const int cellCount = transmit ? 6 : 5;

    for (int n = 0; n < PdoCount; ++n) {
        const PdoNames& names = table[static_cast<std::size_t>(n)];
        const FindingPlace place =
            FindingPlace::In(PdoFileName).AtPdo(transmit ? PdoDirection::Transmit : PdoDirection::Receive, n + 1);
        const QDomElement pdo = XmlDocument::FirstChildElement(setting, names.element);
        if (pdo.isNull())
            throw FailureAt(FindingRule::XmlElementMissing, place.AtElement(names.element),
                            QStringLiteral("element %1 is missing from %2").arg(names.element, settingName));
        // Indexed once per PDO, so each of its cells is found without scanning the children again.
        const FirstChildren children(pdo);
        for (int w = 0; w < PdoWordCount; ++w) {
            const FindingPlace wordPlace = place.AtWord(w + 1);
            const auto& cells = names.cells[static_cast<std::size_t>(w)];
            for (int c = 0; c < cellCount; ++c) {
                const QString& cell = cells[static_cast<std::size_t>(c)];
                // Empty cells count as 0. A missing cell, or text that is not an integer, stops
                // the composition at this word.
                const std::int32_t value = RequiredElementValue(children.Find(cell), cell, wordPlace, true);
                if (kPdoCellWidths[static_cast<std::size_t>(c)] == 1)
                    Put8(position, value);
                else
                    Put16(position, value);
                position += kPdoCellWidths[static_cast<std::size_t>(c)];
            }
        }
        const std::optional<std::int32_t> code = OptionalElementValue(children.Find(names.dimension));
        // The stored byte is the dimension code plus one, wrapped to 8 bits: a code of 3 stores 4
        // and a code of 255 stores 0. A missing or unreadable code leaves kDefaultPdoDimension.
        dimensions[static_cast<std::size_t>(n)] =
            code ? static_cast<std::uint8_t>((static_cast<std::uint32_t>(*code) + 1u) & 0xFFu) : kDefaultPdoDimension;
    }
    // Where the next block begins; ComposeImage stores it in position_.
    return position;
}

void ImageComposer::ComposeGeneralBlock(const QString& generalParametersPath, int sdoRows)
{
    XmlDocument document;
    LoadDocument(document, generalParametersPath, GeneralParametersFileName);
    const QString rootName = QString::fromLatin1(GeneralParameterRoot);
    const QDomElement root = document.FirstTopLevelElement(rootName);
    const FindingPlace place = FindingPlace::In(GeneralParametersFileName);
    if (root.isNull())
        throw FailureAt(FindingRule::XmlElementMissing, place.AtElement(rootName),
                        QStringLiteral("top-level element %1 is missing").arg(rootName));

    const FirstChildren children(root);
    // Fields sit at fixed offsets from the block start, not one after another. position_ is
    // therefore set to each field's offset before it is read, and a failure then reports that
    // offset.
    const int block = position_;
    const GeneralParameterField* delayField = nullptr;
    for (const GeneralParameterField& field : GeneralParameterFields) {
        // A field that is not fixed is remembered, the last such one if there are several, and
        // written at the end as the optional delay.
        if (!IsGeneralFixedField(field)) {
            delayField = &field;
            continue;
        }
        position_ = block + field.ImageOffset;
        const QString name = QString::fromLatin1(field.Element);
        // Unsigned so that INT32_MAX + 1 wraps like every other stored value.
        const auto value = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(RequiredElementValue(children.Find(name), name, place, false))
            + static_cast<std::uint32_t>(field.ImageAdjustment));
        // Width 1 stores the low byte; any other width stores two bytes.
        if (field.ImageWidth == 1)
            Put8(position_, value);
        else
            Put16(position_, value);
    }

    // After the fixed fields come the SDO row count as 16 bits, then one byte per transmit PDO
    // dimension, then one per receive PDO dimension.
    position_ = block + kGeneralSdoRowsOffset;
    Put16(position_, sdoRows);
    position_ += 2;
    for (const std::uint8_t dimension : tpdoDimensions_)
        Put8(position_++, dimension);
    for (const std::uint8_t dimension : rpdoDimensions_)
        Put8(position_++, dimension);
    // An absent or unreadable delay is not an error; kDefaultDelayTcpMr is stored in its place.
    const std::optional<std::int32_t> delay =
        OptionalElementValue(children.Find(QString::fromLatin1(delayField->Element)));
    Put16(block + delayField->ImageOffset, delay.value_or(kDefaultDelayTcpMr));
    // The image ends just after the delay field, so its offset and width set the image length.
    position_ = block + delayField->ImageOffset + delayField->ImageWidth;
}

QByteArray ImageComposer::Image() const
{
    // Only the length_ bytes the last composition reached, not the whole buffer.
    return QByteArray(reinterpret_cast<const char*>(buffer_.data()), length_);
}

void ImageComposer::WriteImageFile(const QString& bankPath) const
{
    // Writes exactly Image(): the bytes of the last composition, even one that stopped early.
    SaveFileWhole(bankPath, Image());
}

} // namespace trellim
