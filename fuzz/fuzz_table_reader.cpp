// The streaming table reader and the DOM load agree: on what they refuse,
// with the same text, on the first top-level node, and on the table's
// children as the readers see them (element or not, and the element's name).
#include "fuzzsupport.h"

#include "documents/error.h"
#include "documents/tablereader.h"
#include "documents/xmldocument.h"

#include <QXmlStreamReader>

#include <optional>

using namespace trellim;

// ReadTable calls the lambda once for each child of the table. A null reader stands for a child
// that is not an element and is listed as "(node)", and an element is listed as '<' plus its
// qualified name. The DOM side builds the same strings below, so the two lists compare as plain
// text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::InputBytes(data, size);

    // An empty optional means the stream read finished. Otherwise it holds the message of the
    // Error it threw, so the two refusals can be compared word for word.
    std::optional<QString> streamError;
    TableHead head;
    QStringList streamChildren;
    try {
        head = ReadTable(input, [&](const QXmlStreamReader* row) {
            streamChildren.append(row ? u'<' + row->qualifiedName().toString() : QStringLiteral("(node)"));
        });
    } catch (const Error& error) {
        streamError = error.message();
    }

    std::optional<QString> domError;
    XmlDocument document;
    // The DOM load runs on the same bytes even when the stream reader threw, since both outcomes
    // are needed to judge agreement.
    try {
        document.LoadFromBytes(input);
    } catch (const Error& error) {
        domError = error.message();
    }

    // Once either side refused, both must have refused with the same message, and a side that
    // loaded counts as a mismatch. When both refused, nothing further is compared.
    if (streamError || domError) {
        if (streamError != domError)
            fuzz::Fail("the table reader and the DOM load disagree on refusing",
                       ("stream: " + streamError.value_or(QStringLiteral("(loaded)"))
                        + "\ndom: " + domError.value_or(QStringLiteral("(loaded)")))
                           .toUtf8());
        return 0;
    }

    const QDomNode first = document.FirstTopLevelNode();
    // A null first node, as from a document with no top-level node, is compared as an empty name,
    // and isElement() is false for it.
    if (head.firstNodeName != (first.isNull() ? QString() : first.nodeName())
        || head.firstNodeIsElement != first.isElement())
        fuzz::Fail("the table reader and the DOM load disagree on the first node",
                   (head.firstNodeName + " / " + first.nodeName()).toUtf8());

    QStringList domChildren;
    // Children are listed only under an element. Otherwise the DOM list stays empty, so the stream
    // side must have reported no children either.
    if (first.isElement()) {
        for (QDomNode child = first.firstChild(); !child.isNull(); child = child.nextSibling())
            domChildren.append(child.isElement() ? u'<' + child.nodeName() : QStringLiteral("(node)"));
    }
    // QStringList equality compares entry by entry, so the children must also come in the same
    // order.
    if (streamChildren != domChildren)
        fuzz::Fail("the table reader and the DOM load disagree on the table's children",
                   ("stream: " + streamChildren.join(u' ') + "\ndom: " + domChildren.join(u' ')).toUtf8());
    return 0;
}
