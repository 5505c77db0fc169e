#include "xmldocument.h"

#include "error.h"
#include "fileaccess.h"
#include "savefile.h"
#include "utf8text.h"
#include "xmlmarkupscan.h"

#include <QDomNamedNodeMap>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <functional>

#include <algorithm>

namespace trellim {

namespace {

// How the bytes are encoded, as far as the load checks need to know.
enum class SourceEncoding { Utf8, Utf16or32, Declared };

SourceEncoding DetectEncoding(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return SourceEncoding::Utf8;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith(QByteArray("\0\0\xFE\xFF", 4)))
        return SourceEncoding::Utf16or32;
    // UTF-16 without a byte order mark still starts with '<' next to a zero byte.
    if (bytes.size() >= 2 && ((bytes[0] == '<' && bytes[1] == '\0') || (bytes[0] == '\0' && bytes[1] == '<')))
        return SourceEncoding::Utf16or32;
    if (bytes.startsWith("<?xml")) {
        const qsizetype end = bytes.indexOf("?>");
        const QByteArray declaration = bytes.left(end < 0 ? 200 : end);
        static const QRegularExpression encodingPattern(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
        const auto match = encodingPattern.match(QString::fromLatin1(declaration));
        if (match.hasMatch()) {
            const QString name = match.captured(1).toLower();
            if (name != u"utf-8" && name != u"utf8")
                return SourceEncoding::Declared;
        }
    }
    return SourceEncoding::Utf8;
}

int LineOfOffset(const QByteArray& bytes, qsizetype offset)
{
    return static_cast<int>(QByteArrayView(bytes.constData(), offset).count('\n')) + 1;
}

QString DecodeForMessage(const QByteArray& bytes)
{
    if (const auto encoding = QStringConverter::encodingForData(bytes, u'<')) {
        QStringDecoder decoder(*encoding);
        return decoder(bytes);
    }
    if (DetectEncoding(bytes) == SourceEncoding::Declared)
        return QString::fromLatin1(bytes);
    return QString::fromUtf8(bytes);
}

// The first 40 characters of a source line, with control characters made visible so a
// binary file cannot garble the message box.
QString OffendingLine(const QByteArray& bytes, int lineNumber)
{
    const QString text = DecodeForMessage(bytes);
    qsizetype start = 0;
    for (int line = 1; line < lineNumber; ++line) {
        const qsizetype nl = text.indexOf(u'\n', start);
        if (nl < 0)
            return {};
        start = nl + 1;
    }
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0)
        end = text.size();
    QString line = text.mid(start, end - start);
    if (line.endsWith(u'\r'))
        line.chop(1);
    line.truncate(40);
    for (QChar& c : line) {
        if (c.unicode() < 0x20 && c != u'\t')
            c = QChar(0xFFFD);
    }
    return line;
}

// The 1-based column of a byte offset: the characters from its line's start.
int ColumnOfOffset(const QByteArray& bytes, qsizetype offset)
{
    const qsizetype lineStart = QByteArrayView(bytes.constData(), offset).lastIndexOf('\n') + 1;
    return static_cast<int>(QString::fromUtf8(bytes.constData() + lineStart, offset - lineStart).size()) + 1;
}

// The stream reader counts columns from 0, and so does the DOM load.
int ReaderColumn(const QXmlStreamReader& reader)
{
    return static_cast<int>(reader.columnNumber()) + 1;
}

[[noreturn]] void ThrowParseError(const QString& reason, int line, int column, const QByteArray& bytes)
{
    throw XmlParseError(XmlParseProblem{reason, line, column, OffendingLine(bytes, line)});
}

[[noreturn]] void ThrowParseError(const QString& reason, const QXmlStreamReader& reader, const QByteArray& bytes)
{
    ThrowParseError(reason, static_cast<int>(reader.lineNumber()), ReaderColumn(reader), bytes);
}

// Checks the byte level before any parsing: the parser would otherwise replace some bad
// sequences silently or give a puzzling message.
void CheckBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        ThrowParseError(QStringLiteral("The document is empty."), 1, 0, bytes);
    if (DetectEncoding(bytes) != SourceEncoding::Utf8)
        return;
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        ThrowParseError(QStringLiteral("The file holds binary data (a zero byte at offset %1), not XML text.").arg(nul),
                        LineOfOffset(bytes, nul), ColumnOfOffset(bytes, nul), bytes);
    const qsizetype bad = FirstInvalidUtf8(bytes);
    if (bad >= 0)
        ThrowParseError(
            QStringLiteral("The document is not valid UTF-8 text (invalid byte sequence at offset %1).").arg(bad),
            LineOfOffset(bytes, bad), ColumnOfOffset(bytes, bad), bytes);
}

// XML 1.0 characters: tab, line feed, carriage return, U+0020..U+D7FF, U+E000..U+FFFD and
// valid surrogate pairs. Returns the first other code unit, or nullopt.
std::optional<char16_t> FirstUnstorableChar(QStringView text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = text[i].unicode();
        if (u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD))
            continue;
        if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        return u;
    }
    return std::nullopt;
}

// "U+D800"
QString CodePointText(char16_t unit)
{
    return QStringLiteral("U+") + QStringLiteral("%1").arg(static_cast<unsigned>(unit), 4, 16, QChar(u'0')).toUpper();
}

// A character the parser let through that the writer cannot store, such as a lone surrogate
// of a UTF-16 source. Taking it would garble it on the next save, so the load refuses it.
std::optional<char16_t> FirstUnstorableCharOfToken(const QXmlStreamReader& reader)
{
    const auto first = FirstUnstorableChar;
    switch (reader.tokenType()) {
    case QXmlStreamReader::Characters:
    case QXmlStreamReader::Comment:
        return first(reader.text());
    case QXmlStreamReader::ProcessingInstruction:
        if (const auto bad = first(reader.processingInstructionTarget()))
            return bad;
        return first(reader.processingInstructionData());
    case QXmlStreamReader::StartElement:
        if (const auto bad = first(reader.qualifiedName()))
            return bad;
        for (const QXmlStreamAttribute& attribute : reader.attributes()) {
            if (const auto bad = first(attribute.qualifiedName()))
                return bad;
            if (const auto bad = first(attribute.value()))
                return bad;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

[[noreturn]] void ThrowTooManyAttributes(int line, int column, const QByteArray& bytes)
{
    ThrowParseError(QStringLiteral("An element has more than %1 attributes.").arg(XmlDocument::kMaxAttributes), line,
                    column, bytes);
}

// Ahead of Qt's readers, which take time quadratic in the attributes of one element.
void CheckAttributeCounts(const QByteArray& bytes)
{
    if (DetectEncoding(bytes) == SourceEncoding::Utf16or32) {
        const QString text = DecodeForMessage(bytes);
        if (const auto tag = FirstOverfullStartTag(QStringView(text), XmlDocument::kMaxAttributes)) {
            const QStringView before = QStringView(text).first(*tag);
            ThrowTooManyAttributes(static_cast<int>(before.count(u'\n')) + 1,
                                   static_cast<int>(before.size() - (before.lastIndexOf(u'\n') + 1)) + 1, bytes);
        }
        return;
    }
    if (const auto tag = FirstOverfullStartTag(QByteArrayView(bytes), XmlDocument::kMaxAttributes))
        ThrowTooManyAttributes(LineOfOffset(bytes, *tag), ColumnOfOffset(bytes, *tag), bytes);
}

// A streaming pass ahead of the DOM: it refuses entity declarations (expansion bombs) and
// absurd nesting or node counts, which the DOM would otherwise take minutes or gigabytes for,
// and characters the writer could not write back.
void CheckStructure(const QByteArray& bytes, const std::function<void(const QXmlStreamReader&)>& onToken = {})
{
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    qint64 nodes = 0;
    bool inProlog = true; // the DOM load takes a document type only before the first element
    bool typeSeen = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token != QXmlStreamReader::StartDocument && token != QXmlStreamReader::DTD
            && token != QXmlStreamReader::Comment && token != QXmlStreamReader::ProcessingInstruction)
            inProlog = false;
        if (const auto bad = FirstUnstorableCharOfToken(reader))
            ThrowParseError(QStringLiteral("The document holds the character %1, which an XML document cannot store.")
                                .arg(CodePointText(*bad)),
                            reader, bytes);
        switch (token) {
        case QXmlStreamReader::DTD:
            // The stream parser lets these through; the DOM load refuses them.
            if (!inProlog)
                ThrowParseError(
                    QStringLiteral("A document type declaration stands after the document's first element."), reader,
                    bytes);
            if (typeSeen)
                ThrowParseError(QStringLiteral("The document has more than one document type declaration."), reader,
                                bytes);
            typeSeen = true;
            if (!reader.entityDeclarations().isEmpty())
                ThrowParseError(QStringLiteral("The document declares entities, which are not accepted."), reader,
                                bytes);
            break;
        case QXmlStreamReader::StartElement:
            // The markup scan has refused these already where it can read the encoding.
            if (reader.attributes().size() > XmlDocument::kMaxAttributes)
                ThrowTooManyAttributes(static_cast<int>(reader.lineNumber()), ReaderColumn(reader), bytes);
            if (++depth > XmlDocument::kMaxDepth)
                ThrowParseError(
                    QStringLiteral("The elements are nested more than %1 levels deep.").arg(XmlDocument::kMaxDepth),
                    reader, bytes);
            nodes += 1 + reader.attributes().size();
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::EntityReference:
            // Only possible for an entity the document does not declare (declarations are
            // refused above): the DOM would keep a reference that stands for nothing.
            ThrowParseError(QStringLiteral("The document refers to the entity \"%1\", which it does not declare.")
                                .arg(reader.name()),
                            reader, bytes);
        default:
            ++nodes;
            break;
        }
        if (nodes > XmlDocument::kMaxNodes)
            ThrowParseError(QStringLiteral("The document holds more than %1 nodes.").arg(XmlDocument::kMaxNodes),
                            reader, bytes);
        if (onToken && !reader.hasError())
            onToken(reader);
    }
    if (reader.hasError())
        ThrowParseError(reader.errorString(), reader, bytes);
}

void CheckStorable(const QString& text, const QString& where)
{
    if (const auto bad = FirstUnstorableChar(text))
        throw Error(QStringLiteral("The value of %1 holds the character %2, which cannot be stored in an XML document.")
                        .arg(where, CodePointText(*bad)));
}

void AppendEscaped(QString& out, const QString& text, bool attribute)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'\r':
            out += QLatin1String("&#xd;");
            break;
        case u'"':
            out += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        case u'\n':
            out += attribute ? QLatin1String("&#xa;") : QLatin1String("\n");
            break;
        case u'\t':
            out += attribute ? QLatin1String("&#x9;") : QLatin1String("\t");
            break;
        default:
            out += c;
            break;
        }
    }
}

// QDom keeps attributes in a hash, so its own output shuffles them from run to run. The writer
// puts the names of the document's order first, in that order, and any other after, sorted.
void AppendNode(QString& out, const QDomNode& node, const QStringList& attributeOrder)
{
    switch (node.nodeType()) {
    case QDomNode::ElementNode: {
        const QDomElement element = node.toElement();
        out += u'<' + element.tagName();
        const QDomNamedNodeMap map = element.attributes();
        QList<QDomAttr> attributes;
        for (int i = 0; i < map.count(); ++i)
            attributes.append(map.item(i).toAttr());
        const auto rank = [&attributeOrder](const QDomAttr& attribute) {
            const qsizetype position = attributeOrder.indexOf(attribute.name());
            return position < 0 ? attributeOrder.size() : position;
        };
        std::sort(attributes.begin(), attributes.end(), [&rank](const QDomAttr& a, const QDomAttr& b) {
            const qsizetype ra = rank(a);
            const qsizetype rb = rank(b);
            return ra != rb ? ra < rb : a.name() < b.name();
        });
        for (const QDomAttr& attribute : attributes) {
            out += u' ' + attribute.name() + QLatin1String("=\"");
            AppendEscaped(out, attribute.value(), true);
            out += u'"';
        }
        if (!element.hasChildNodes()) {
            out += QLatin1String("/>");
            break;
        }
        out += u'>';
        for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
            AppendNode(out, child, attributeOrder);
        out += QLatin1String("</") + element.tagName() + u'>';
        break;
    }
    case QDomNode::TextNode:
        AppendEscaped(out, node.nodeValue(), false);
        break;
    case QDomNode::CDATASectionNode:
        // Only blank-only texts become CDATA (SetText), and a parsed section cannot hold "]]>".
        out += QLatin1String("<![CDATA[") + node.nodeValue() + QLatin1String("]]>");
        break;
    case QDomNode::CommentNode:
        out += QLatin1String("<!--") + node.nodeValue() + QLatin1String("-->");
        break;
    case QDomNode::ProcessingInstructionNode: {
        const QDomProcessingInstruction instruction = node.toProcessingInstruction();
        // The declaration is never written back.
        // "<?t ?>" with nothing after the blank is refused by the parser for some targets that
        // "<?t?>" passes, so the blank goes only before data.
        if (instruction.target() != u"xml") {
            out += QLatin1String("<?") + instruction.target();
            if (!instruction.data().isEmpty())
                out += u' ' + instruction.data();
            out += QLatin1String("?>");
        }
        break;
    }
    default:
        // Document types and entity nodes carry nothing the documents use.
        break;
    }
}

// The DOM load drops a text node that trimmed() empties: every Unicode blank, U+00A0 and
// U+3000 included, not only the XML ones.
bool IsBlankOnly(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

void XmlDocument::Load(const QString& path)
{
    doc_.clear();
    LoadFromBytes(ReadDocumentFile(path));
}

QByteArray XmlDocument::ReadDocumentFile(const QString& path)
{
    return ReadRegularFile(path, kMaxBytes);
}

void XmlDocument::LoadFromBytes(const QByteArray& bytes)
{
    doc_.clear();
    StreamChecked(bytes, {});

    QDomDocument parsed;
    QString reason;
    int line = 0;
    int column = 0;
    if (!parsed.setContent(bytes, false, &reason, &line, &column))
        ThrowParseError(reason, line, column + 1, bytes);
    doc_ = parsed;
}

void XmlDocument::StreamChecked(const QByteArray& bytes, const std::function<void(const QXmlStreamReader&)>& onToken)
{
    if (bytes.size() > kMaxBytes)
        throw Error(QStringLiteral("The document is too large (more than %1 MiB).").arg(kMaxBytes / (1024 * 1024)));
    CheckBytes(bytes);
    CheckAttributeCounts(bytes);
    CheckStructure(bytes, onToken);
}

QDomNode XmlDocument::FirstTopLevelNode() const
{
    return doc_.firstChild();
}

QDomElement XmlDocument::FirstTopLevelElement(const QString& name) const
{
    return doc_.firstChildElement(name);
}

QDomElement XmlDocument::FirstChildElement(const QDomNode& parent, const QString& name)
{
    return parent.firstChildElement(name);
}

int XmlDocument::ChildCount(const QDomNode& parent)
{
    return parent.childNodes().count();
}

QDomNode XmlDocument::ChildAt(const QDomNode& parent, int position)
{
    return parent.childNodes().at(position);
}

std::optional<QString> XmlDocument::PlainText(const QDomElement& element)
{
    QString text;
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement())
            return std::nullopt;
        if (child.isText() || child.isCDATASection())
            text += child.nodeValue();
    }
    return text;
}

QString XmlDocument::ElementText(const QDomElement& element)
{
    std::optional<QString> text = PlainText(element);
    if (!text)
        throw Error(QStringLiteral("Element %1 holds elements where a text was expected.").arg(element.tagName()));
    return *std::move(text);
}

std::optional<QString> XmlDocument::Attribute(const QDomElement& element, const QString& name)
{
    if (!element.hasAttribute(name))
        return std::nullopt;
    return element.attribute(name);
}

void XmlDocument::Clear()
{
    doc_ = QDomDocument();
    attributeOrder_.clear();
}

void XmlDocument::SetAttributeOrder(QStringList names)
{
    attributeOrder_ = std::move(names);
}

QDomElement XmlDocument::AddTopLevelElement(const QString& name)
{
    QDomElement element = doc_.createElement(name);
    doc_.appendChild(element);
    return element;
}

QDomElement XmlDocument::AddChildElement(QDomElement& parent, const QString& name)
{
    QDomElement element = doc_.createElement(name);
    parent.appendChild(element);
    return element;
}

void XmlDocument::SetText(QDomElement& element, const QString& text)
{
    CheckStorable(text, QStringLiteral("element %1").arg(element.tagName()));
    while (!element.firstChild().isNull())
        element.removeChild(element.firstChild());
    if (text.isEmpty())
        return;
    // The parser drops text nodes made of blanks only; CDATA keeps them.
    if (IsBlankOnly(text))
        element.appendChild(doc_.createCDATASection(text));
    else
        element.appendChild(doc_.createTextNode(text));
}

void XmlDocument::SetAttribute(QDomElement& element, const QString& name, const QString& value)
{
    CheckStorable(value, QStringLiteral("attribute %1").arg(name));
    element.setAttribute(name, value);
}

void XmlDocument::AppendAttribute(QString& out, const QString& name, const QString& value)
{
    CheckStorable(value, QStringLiteral("attribute %1").arg(name));
    out += u' ' + name + QLatin1String("=\"");
    AppendEscaped(out, value, true);
    out += u'"';
}

QByteArray XmlDocument::ToBytes() const
{
    QString out;
    for (QDomNode node = doc_.firstChild(); !node.isNull(); node = node.nextSibling())
        AppendNode(out, node, attributeOrder_);
    return out.toUtf8();
}

void XmlDocument::Save(const QString& path) const
{
    SaveBytes(path, ToBytes());
}

void XmlDocument::SaveBytes(const QString& path, const QByteArray& bytes)
{
    if (bytes.size() > kMaxBytes)
        throw Error(QStringLiteral("Cannot write file \"%1\": the document would take %2 bytes, more than the %3 MiB "
                                   "this tool reads back. Nothing was written.")
                        .arg(path)
                        .arg(bytes.size())
                        .arg(kMaxBytes / (1024 * 1024)));
    SaveFileWhole(path, bytes);
}

} // namespace trellim
