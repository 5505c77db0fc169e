/*
 * Reads an .xlsx workbook held in memory and hands a sheet's rows to a callback. Parts owns the
 * chain of byte array, buffer and zip archive. At construction it follows the package's root
 * relationships to the workbook part, and that part's relationships to the shared strings and the
 * sheet parts. PartStream pulls each zip entry into a QXmlStreamReader one inflated chunk at a
 * time and enforces the byte limit while it does so. ReadSheet reads the shared strings once, on
 * first use, and then streams one sheet's rows to the callback, checking the row, column, cell and
 * text limits as it goes.
 */
#include "xlsxworkbook.h"

#include "error.h"

#include <QBuffer>
#include <QDir>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <cmath>
#include <limits>

namespace trellim {

namespace {

// The most bytes one Feed call inflates and hands to the XML reader.
constexpr qint64 kChunkBytes = 64 * 1024;

// Whole MiB, rounded down: 32 * 1024 * 1024 gives "32", and 1.5 MiB gives "1".
QString MiB(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

// Spreadsheet writers escape characters XML cannot hold as _xHHHH_.
QString UnescapeOoxml(const QString& text)
{
    // Text with no "_x" anywhere is returned as it is, without building a copy.
    if (!text.contains(u"_x"))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape is exactly seven characters, "_x", four hex digits and "_", so i + 6 must
        // still be inside the text. For example, "_x000D_" becomes U+000D. When the four
        // characters are not hex, only the underscore is copied and the scan goes on from the next
        // character.
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const uint code = QStringView(text).sliced(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                result += QChar(char16_t(code));
                // Together with the loop's ++i, this steps past all seven characters of the
                // escape.
                i += 6;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

// A number cell's value as a spreadsheet shows it: 15 significant digits,
// no exponent, no trailing zeros ("40001", "0.1", "0.00001").
QString NumberText(const QString& value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return value;
    // With 15 significant digits, "0.1000000000000000055" becomes "0.1". Only very small or very
    // large values come out with an exponent, such as "1e-05".
    QString text = QString::number(number, 'g', 15);
    if (!text.contains(u'e'))
        return text;
    // This is the power of ten of the leading digit, -5 for 0.00001. Printing 14 - (-5) = 19
    // decimals keeps 15 significant digits, and the trailing zeros are then chopped to "0.00001".
    // For 1e20 the clamp gives 0 decimals, so the number prints as all 21 digits.
    const int exponent = int(std::floor(std::log10(std::fabs(number))));
    text = QString::number(number, 'f', std::clamp(14 - exponent, 0, 40));
    // Zeros are chopped only after a decimal point, so an integer such as "100000000000000000000"
    // keeps them.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

// The 0-based column of a cell reference ("C7" -> 2); -1 when it has none.
int ColumnOfReference(QStringView reference)
{
    int column = 0;
    qsizetype letters = 0;
    for (const QChar c : reference) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            break;
        // More than three letters yields int max, which fails the MaxColumns check in ReadSheet.
        if (++letters > 3)
            return std::numeric_limits<int>::max();
        // Letters count in base 26 with digits 1 to 26: "AA" is 1 * 26 + 1 = 27, that is column
        // 26.
        column = column * 26 + (u - u'A' + 1);
    }
    // A reference that is empty or does not start with a letter gives -1. ReadSheet then places
    // the cell after the cells read so far.
    return letters == 0 ? -1 : column - 1;
}

QString ColumnName(int column)
{
    QString name;
    // This is the inverse of ColumnOfReference. For column 27, n = 28 gives 'B' and then n = 1
    // gives 'A', so the name is "AB".
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(char16_t(u'A' + (n - 1) % 26)));
    return name;
}

// The part a relationship's target names, from the folder of the part that holds it.
QString ResolveTarget(const QString& sourcePart, const QString& target)
{
    // A leading slash names the part from the package root. It is dropped so the path matches a
    // zip entry name, and cleanPath folds "." and ".." away.
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.sliced(1));
    const qsizetype slash = sourcePart.lastIndexOf(u'/');
    // For the root relationships sourcePart is empty, so the target stays as written. For
    // "xl/workbook.xml", the target "worksheets/sheet1.xml" resolves to
    // "xl/worksheets/sheet1.xml".
    const QString folder = slash < 0 ? QString() : sourcePart.first(slash + 1);
    return QDir::cleanPath(folder + target);
}

// The relationships file of a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
QString RelationshipsOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    // An empty part has no slash, which gives "_rels/.rels", the package's root relationships
    // file.
    return part.first(slash + 1) + QStringLiteral("_rels/") + part.sliced(slash + 1) + QStringLiteral(".rels");
}

// One zip entry read as XML a chunk at a time, its inflated bytes counted, so
// that neither its declared size nor the bytes it really inflates to pass the
// limit before reading stops.
class PartStream {
public:
    // The steps run in this order: select the entry without letter case, refuse a declared size
    // over the limit, and only then open the entry for reading. If getCurrentFileInfo fails, only
    // the counting in Feed bounds the size.
    PartStream(QuaZip& zip, const QString& part, const QString& fileName, qint64 maxBytes)
        : part_(part),
          fileName_(fileName),
          maxBytes_(maxBytes)
    {
        if (!zip.setCurrentFile(part, QuaZip::csInsensitive))
            throw Error(QStringLiteral("\"%1\" is not an .xlsx workbook: it has no %2.").arg(fileName, part));
        QuaZipFileInfo64 info;
        if (zip.getCurrentFileInfo(&info) && info.uncompressedSize > quint64(maxBytes))
            throw TooLarge();
        file_.setZip(&zip);
        if (!file_.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("\"%1\": the workbook's %2 cannot be read (it may be encrypted or damaged).")
                            .arg(fileName, part));
    }

    // The next token; EndDocument once the root element has ended.
    QXmlStreamReader::TokenType Next()
    {
        // Once the root element has closed, nothing more of the entry is read, so anything after
        // the root is never parsed.
        if (ended_)
            return QXmlStreamReader::EndDocument;
        for (;;) {
            const QXmlStreamReader::TokenType token = xml_.readNext();
            // A premature end only means the reader has used up what it was given. One more chunk
            // is fed and the read is tried again, while any other reader error throws.
            if (token == QXmlStreamReader::Invalid) {
                if (xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                    throw Broken(xml_.errorString());
                Feed();
                continue;
            }
            if (token == QXmlStreamReader::StartElement)
                ++depth_;
            // depth_ counts the open elements. It returns to 0 only when the root element ends.
            if (token == QXmlStreamReader::EndElement && --depth_ == 0)
                ended_ = true;
            return token;
        }
    }

    const QXmlStreamReader& Xml() const { return xml_; }
    const QString& Part() const { return part_; }

    Error Broken(const QString& why) const
    {
        return Error(QStringLiteral("\"%1\": the workbook's %2 is not well-formed XML (line %3: %4).")
                         .arg(fileName_, part_)
                         .arg(xml_.lineNumber())
                         .arg(why));
    }

private:
    Error TooLarge() const
    {
        return Error(QStringLiteral("\"%1\": the workbook's %2 inflates to more than %3 MiB, far more than a register "
                                    "map needs; the file was not read.")
                         .arg(fileName_, part_, MiB(maxBytes_)));
    }

    void Feed()
    {
        // The buffer is not zero-filled because it is overwritten by the read and then truncated
        // to the bytes actually inflated.
        QByteArray chunk(kChunkBytes, Qt::Uninitialized);
        const qint64 read = file_.read(chunk.data(), kChunkBytes);
        if (read < 0)
            throw Error(
                QStringLiteral("\"%1\": the workbook's %2 is damaged and cannot be inflated.").arg(fileName_, part_));
        // A read of 0 bytes while the XML reader still wants data means the entry stops inside the
        // document.
        if (read == 0)
            throw Broken(QStringLiteral("it ends early"));
        inflated_ += read;
        // The count is checked before the chunk reaches the reader. This caps what is parsed even
        // when the entry's declared size understated it.
        if (inflated_ > maxBytes_)
            throw TooLarge();
        chunk.truncate(read);
        xml_.addData(chunk);
    }

    // The file reads whichever entry the shared QuaZip had current when the constructor ran, so
    // the QuaZip must outlive this stream.
    QuaZipFile file_;
    QXmlStreamReader xml_;
    QString part_;
    QString fileName_;
    qint64 maxBytes_ = 0;
    qint64 inflated_ = 0;
    int depth_ = 0;
    bool ended_ = false;
};

// The text of an element whose content is text only (a <t> or a <v>), taken
// token by token; its size is capped.
QString ElementText(PartStream& stream, qsizetype maxChars, const std::function<Error()>& tooLong)
{
    // Must be called right after the element's StartElement. A nested element throws, so the first
    // EndElement seen is the element's own.
    QString text;
    for (;;) {
        const QXmlStreamReader::TokenType token = stream.Next();
        if (token == QXmlStreamReader::Characters) {
            text += stream.Xml().text();
            // The length is checked after each text token, so an over-long text throws before it
            // is returned.
            if (text.size() > maxChars)
                throw tooLong();
        } else if (token == QXmlStreamReader::EndElement) {
            return text;
        } else if (token == QXmlStreamReader::StartElement) {
            throw stream.Broken(QStringLiteral("an element inside a text"));
        } else if (token == QXmlStreamReader::EndDocument) {
            throw stream.Broken(QStringLiteral("it ends early"));
        }
    }
}

// Skips the element whose start was the last token, with all it holds.
void SkipElement(PartStream& stream)
{
    // depth starts at 1 for the start tag already consumed. At EndDocument it returns quietly, and
    // the caller's loop then sees EndDocument too.
    for (int depth = 1; depth > 0;) {
        const QXmlStreamReader::TokenType token = stream.Next();
        if (token == QXmlStreamReader::StartElement)
            ++depth;
        else if (token == QXmlStreamReader::EndElement)
            --depth;
        else if (token == QXmlStreamReader::EndDocument)
            return;
    }
}

struct Relationship {
    QString Type;
    QString Target;
};

} // namespace

// The members are initialised in their declared order: Buffer wraps Bytes, and Zip reads Buffer.
// Reordering them would hand the buffer or the zip an object not yet built.
struct XlsxWorkbook::Parts {
    QByteArray Bytes;
    QBuffer Buffer;
    QuaZip Zip;
    QString FileName;
    XlsxLimits Limits;
    QString WorkbookPart;
    QStringList SheetNames;
    QStringList SheetParts;
    QString SharedStringsPart;
    // This flag makes ReadSharedStrings a one-time step.
    bool SharedStringsRead = false;
    QStringList SharedStrings;

    Parts(const QByteArray& bytes, const QString& fileName, const XlsxLimits& limits)
        : Bytes(bytes),
          Buffer(&Bytes),
          Zip(&Buffer),
          FileName(fileName),
          Limits(limits)
    {}

    // Returns an empty map when the part has no relationships file. External targets are left out,
    // and a repeated Id keeps the last entry read.
    QHash<QString, Relationship> ReadRelationships(const QString& part)
    {
        QHash<QString, Relationship> relationships;
        const QString path = RelationshipsOf(part);
        if (!Zip.setCurrentFile(path, QuaZip::csInsensitive))
            return relationships;
        PartStream stream(Zip, path, FileName, Limits.MaxPartBytes);
        for (auto token = stream.Next(); token != QXmlStreamReader::EndDocument; token = stream.Next()) {
            if (token != QXmlStreamReader::StartElement || stream.Xml().name() != u"Relationship")
                continue;
            const QXmlStreamAttributes attributes = stream.Xml().attributes();
            if (attributes.value(QLatin1String("TargetMode")) == u"External")
                continue;
            relationships.insert(attributes.value(QLatin1String("Id")).toString(),
                                 {attributes.value(QLatin1String("Type")).toString(),
                                  ResolveTarget(part, attributes.value(QLatin1String("Target")).toString())});
        }
        return relationships;
    }

    void ReadWorkbook()
    {
        // This default holds when the root relationships are missing or name no officeDocument.
        WorkbookPart = QStringLiteral("xl/workbook.xml");
        for (const Relationship& relationship : ReadRelationships(QString())) {
            if (relationship.Type.endsWith(u"/officeDocument"))
                WorkbookPart = relationship.Target;
        }
        const QHash<QString, Relationship> relationships = ReadRelationships(WorkbookPart);
        for (const Relationship& relationship : relationships) {
            if (relationship.Type.endsWith(u"/sharedStrings"))
                SharedStringsPart = relationship.Target;
        }
        PartStream stream(Zip, WorkbookPart, FileName, Limits.MaxPartBytes);
        for (auto token = stream.Next(); token != QXmlStreamReader::EndDocument; token = stream.Next()) {
            if (token != QXmlStreamReader::StartElement || stream.Xml().name() != u"sheet")
                continue;
            QString id;
            for (const QXmlStreamAttribute& attribute : stream.Xml().attributes()) {
                // The sheet's relationship id is any attribute with the local name "id" and a
                // namespace. A sheet whose id is not among the relationships is left out, so
                // SheetNames and SheetParts keep the same indices.
                if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty())
                    id = attribute.value().toString();
            }
            const auto relationship = relationships.constFind(id);
            if (relationship == relationships.constEnd())
                continue;
            SheetNames << stream.Xml().attributes().value(QLatin1String("name")).toString();
            SheetParts << relationship->Target;
        }
    }

    void ReadSharedStrings()
    {
        if (SharedStringsRead)
            return;
        // The flag is set before reading, so the read runs at most once, even when it throws.
        SharedStringsRead = true;
        if (SharedStringsPart.isEmpty())
            return;
        PartStream stream(Zip, SharedStringsPart, FileName, Limits.MaxPartBytes);
        qint64 chars = 0;
        const auto tooMany = [&] {
            return Error(QStringLiteral("\"%1\": the workbook's shared strings pass %2 strings or %3 characters, far "
                                        "more than a register map needs; the file was not read.")
                             .arg(FileName)
                             .arg(Limits.MaxSharedStrings)
                             .arg(Limits.MaxSharedStringChars));
        };
        QString current;
        bool inItem = false;
        for (auto token = stream.Next(); token != QXmlStreamReader::EndDocument; token = stream.Next()) {
            if (token == QXmlStreamReader::StartElement) {
                const QStringView name = stream.Xml().name();
                if (name == u"si") {
                    // The count is checked as each new item starts, so at most MaxSharedStrings
                    // items are kept.
                    if (SharedStrings.size() >= Limits.MaxSharedStrings)
                        throw tooMany();
                    current.clear();
                    inItem = true;
                } else if (name == u"rPh" || name == u"phoneticPr") {
                    SkipElement(stream); // the reading aid of East Asian text, not the text
                } else if (name == u"t" && inItem) {
                    const QString text = ElementText(stream, Limits.MaxCellChars, [&] { return tooMany(); });
                    chars += text.size();
                    if (chars > Limits.MaxSharedStringChars)
                        throw tooMany();
                    current += text;
                }
            } else if (token == QXmlStreamReader::EndElement && stream.Xml().name() == u"si") {
                // The runs of an item are joined before unescaping, and then the item is stored at
                // the next index.
                SharedStrings << UnescapeOoxml(current);
                inItem = false;
            }
        }
    }
};

bool LooksLikeZip(const QByteArray& bytes)
{
    // These are the zip local file header and the end-of-central-directory record; an empty
    // archive starts with the second.
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

XlsxWorkbook::XlsxWorkbook(const QByteArray& bytes, const QString& fileName, const XlsxLimits& limits)
{
    if (!LooksLikeZip(bytes)) {
        // This is the header of a compound document rather than a zip archive.
        if (bytes.startsWith("\xD0\xCF\x11\xE0"))
            throw Error(QStringLiteral("\"%1\" is not an .xlsx workbook: it is an older .xls or a password-protected "
                                       "workbook. Save it as .xlsx (without password) or as CSV.")
                            .arg(fileName));
        throw Error(QStringLiteral("\"%1\" is not an .xlsx workbook (no zip archive). Save the sheet as .xlsx or CSV.")
                        .arg(fileName));
    }
    // Parts keeps its own byte array, so the buffer the zip reads stays valid for the workbook's
    // lifetime.
    parts_ = std::make_unique<Parts>(bytes, fileName, limits);
    if (!parts_->Zip.open(QuaZip::mdUnzip))
        throw Error(QStringLiteral("\"%1\" is not an .xlsx workbook: its zip archive is damaged.").arg(fileName));
    // Only the relationships and the workbook part are read here. Shared strings and sheets wait
    // for ReadSheet.
    parts_->ReadWorkbook();
}

XlsxWorkbook::~XlsxWorkbook() = default;

const QStringList& XlsxWorkbook::SheetNames() const
{
    return parts_->SheetNames;
}

QString XlsxWorkbook::ReadSheet(const QString& name, const std::function<bool(const QStringList&, int)>& row)
{
    Parts& parts = *parts_;
    const QString& fileName = parts.FileName;
    if (parts.SheetNames.isEmpty())
        throw Error(QStringLiteral("\"%1\" is not an .xlsx workbook: it lists no sheet.").arg(fileName));
    qsizetype at = 0;
    if (!name.isEmpty()) {
        at = -1;
        // When several names differ only by letter case, the first in the workbook's order wins.
        for (qsizetype i = 0; i < parts.SheetNames.size() && at < 0; ++i) {
            if (parts.SheetNames[i].compare(name, Qt::CaseInsensitive) == 0)
                at = i;
        }
        if (at < 0)
            throw Error(QStringLiteral("\"%1\" has no sheet \"%2\"; its sheets are: %3.")
                            .arg(fileName, name, parts.SheetNames.join(QStringLiteral(", "))));
    }
    QString sheetName = parts.SheetNames[at];
    // This runs before the sheet's stream is made, because each stream's constructor changes the
    // zip's current entry.
    parts.ReadSharedStrings();
    const XlsxLimits& limits = parts.Limits;

    PartStream stream(parts.Zip, parts.SheetParts[at], fileName, limits.MaxPartBytes);
    // The clamp keeps the column name at most three letters even for the int max that
    // ColumnOfReference returns.
    const auto cellError = [&](int column, int line, const QString& what) {
        return Error(QStringLiteral("\"%1\": cell %2%3 of sheet \"%4\" %5.")
                         .arg(fileName, ColumnName(std::min(column, 16383)))
                         .arg(line)
                         .arg(sheetName, what));
    };
    QStringList cells;
    int line = 0;
    int rows = 0;
    qint64 cellCount = 0;
    for (auto token = stream.Next(); token != QXmlStreamReader::EndDocument; token = stream.Next()) {
        // A row with no stored cells is not handed on. A false return from the callback stops the
        // read, and the sheet's name is still returned.
        if (token == QXmlStreamReader::EndElement && stream.Xml().name() == u"row") {
            if (!cells.isEmpty() && !row(cells, line))
                break;
            cells.clear();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView element = stream.Xml().name();
        if (element == u"row") {
            const QStringView number = stream.Xml().attributes().value(QLatin1String("r"));
            bool ok = false;
            const int given = number.toInt(&ok);
            // A row number is taken only when it is larger than the last. Otherwise the row gets
            // the next number: r = 3 and then no r gives 4, and r = 2 after 4 gives 5.
            line = ok && given > line ? given : line + 1;
            // Every <row> element counts toward MaxRows, even an empty one.
            if (++rows > limits.MaxRows)
                throw Error(QStringLiteral("\"%1\": sheet \"%2\" has more than %3 rows.")
                                .arg(fileName, sheetName)
                                .arg(limits.MaxRows));
            cells.clear();
            continue;
        }
        if (element != u"c")
            continue;
        const QXmlStreamAttributes attributes = stream.Xml().attributes();
        const QString type = attributes.value(QLatin1String("t")).toString();
        // "C7" gives column 2. A cell without a reference goes right after the cells stored so
        // far.
        int column = ColumnOfReference(attributes.value(QLatin1String("r")));
        if (column < 0)
            column = int(cells.size());
        // The cell's value: <v>, or <is> for an inline string; a formula's <f> is not its value.
        QString value;
        bool hasValue = false;
        // Each child is read to its end (ElementText, the <is> loop or SkipElement), so the first
        // EndElement here belongs to the <c> itself.
        for (auto inner = stream.Next(); inner != QXmlStreamReader::EndElement; inner = stream.Next()) {
            if (inner == QXmlStreamReader::EndDocument)
                throw stream.Broken(QStringLiteral("it ends early"));
            if (inner != QXmlStreamReader::StartElement)
                continue;
            const QStringView part = stream.Xml().name();
            const auto tooLong = [&] {
                return cellError(column, line,
                                 QStringLiteral("holds more than %1 characters").arg(limits.MaxCellChars));
            };
            if (part == u"v") {
                // If a cell has several <v> elements, the last one read is kept.
                value = ElementText(stream, limits.MaxCellChars, tooLong);
                hasValue = true;
            } else if (part == u"is") {
                // Its text in a <t>, or in the <t> of each rich text run; a reading aid is no text.
                for (int depth = 1; depth > 0;) {
                    const QXmlStreamReader::TokenType text = stream.Next();
                    if (text == QXmlStreamReader::EndDocument)
                        throw stream.Broken(QStringLiteral("it ends early"));
                    if (text == QXmlStreamReader::EndElement) {
                        --depth;
                    } else if (text == QXmlStreamReader::StartElement) {
                        if (stream.Xml().name() == u"t")
                            value += ElementText(stream, limits.MaxCellChars, tooLong);
                        else if (stream.Xml().name() == u"rPh" || stream.Xml().name() == u"phoneticPr")
                            SkipElement(stream);
                        else
                            ++depth;
                    }
                }
                hasValue = true;
            } else {
                // Formulas and any other child are skipped whole.
                SkipElement(stream);
            }
        }
        if (!hasValue)
            continue; // a cell with a style only
        // This check comes after the value test, so cells that only carry a style may lie past
        // MaxColumns.
        if (column >= limits.MaxColumns)
            throw cellError(column, line,
                            QStringLiteral("is past column %1, the last a register map may use")
                                .arg(ColumnName(limits.MaxColumns - 1)));
        if (type == u"s") {
            bool ok = false;
            // The value is a 0-based index: "3" becomes SharedStrings[3]. A value that is not a
            // number, or is out of range, throws.
            const qsizetype index = value.trimmed().toLongLong(&ok);
            if (!ok || index < 0 || index >= parts.SharedStrings.size())
                throw cellError(column, line,
                                QStringLiteral("refers to shared string %1, which the workbook does not have")
                                    .arg(value.trimmed()));
            value = parts.SharedStrings[index];
        } else if (type == u"b") {
            // "1" gives TRUE, and any other value gives FALSE.
            value = value.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else if (type == u"inlineStr" || type == u"str") {
            // Shared strings were already unescaped when they were read. Other types pass through
            // as written.
            value = UnescapeOoxml(value);
        } else if (type.isEmpty() || type == u"n") {
            value = NumberText(value.trimmed());
        }
        // With one cell stored (A), a cell in column E counts 4 + 1 - 1 = 4. A cell for a column
        // already reached counts 1.
        cellCount += std::max<qint64>(1, column + 1 - cells.size()); // skipped cells take room too
        if (cellCount > limits.MaxCells)
            throw Error(QStringLiteral("\"%1\": sheet \"%2\" has more than %3 cells.")
                            .arg(fileName, sheetName)
                            .arg(limits.MaxCells));
        // The gaps are filled with empty texts. A later cell for an earlier column overwrites what
        // was there.
        while (cells.size() <= column)
            cells << QString();
        cells[column] = value;
    }
    return sheetName;
}

} // namespace trellim
