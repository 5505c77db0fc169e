/*
 * Streams a table document once and reproduces the child list a DOM load would give, without
 * building a tree. noteTopLevel records only the first top-level node into the returned TableHead.
 * visit passes depth-1 nodes to the callback, and only when that first node is an element. depth
 * counts open elements and is raised only after a start tag is visited, so the table's own
 * children are the ones seen at depth 1.
 */
#include "tablereader.h"

#include "xmldocument.h"

#include <QXmlStreamReader>

namespace trellim {

namespace {

// The DOM load's rule for a piece of text: blank XML text is no node, and
// neither is other text that trimmed() empties (U+00A0, "&#x20;", ...),
// unless it is CDATA.
bool DomKeepsText(const QXmlStreamReader& reader)
{
    return !reader.isWhitespace() && (reader.isCDATA() || !reader.text().trimmed().isEmpty());
}

} // namespace

TableHead ReadTable(const QByteArray& bytes, const TableChildVisitor& onChild)
{
    TableHead head;
    bool firstSeen = false;
    int depth = 0;
    const auto noteTopLevel = [&](const QString& name, bool isElement) {
        // Only the first top-level node counts; later top-level nodes and anything inside an
        // element leave the head unchanged.
        if (depth != 0 || firstSeen)
            return;
        firstSeen = true;
        head.firstNodeName = name;
        head.firstNodeIsElement = isElement;
    };
    const auto visit = [&](const QXmlStreamReader* row) {
        if (depth == 1 && head.firstNodeIsElement)
            onChild(row);
    };

    XmlDocument::StreamChecked(bytes, [&](const QXmlStreamReader& reader) {
        switch (reader.tokenType()) {
        case QXmlStreamReader::StartDocument:
            // A declaration arrives as StartDocument carrying a version, and is named "xml" as a
            // DOM names it; a document without one has no head entry from this token.
            if (!reader.documentVersion().isEmpty())
                noteTopLevel(QStringLiteral("xml"), false);
            break;
        case QXmlStreamReader::Comment:
            noteTopLevel(QStringLiteral("#comment"), false);
            visit(nullptr);
            break;
        case QXmlStreamReader::ProcessingInstruction:
            noteTopLevel(reader.processingInstructionTarget().toString(), false);
            visit(nullptr);
            break;
        case QXmlStreamReader::Characters:
            if (DomKeepsText(reader))
                visit(nullptr);
            break;
        case QXmlStreamReader::StartElement:
            noteTopLevel(reader.qualifiedName().toString(), true);
            // visit runs before ++depth: the table's own start tag comes at depth 0 and is not
            // passed on, while its rows come at depth 1.
            visit(&reader);
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    });
    return head;
}

} // namespace trellim
