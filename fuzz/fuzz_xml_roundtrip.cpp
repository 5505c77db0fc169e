// A document that loads, written out, loads again to the same content: the
// writer never produces text its own loader refuses, and loses nothing the
// documents can hold.
#include "fuzzsupport.h"

#include "documents/error.h"
#include "documents/xmldocument.h"

#include <QDomNamedNodeMap>

#include <algorithm>

using namespace trellim;

namespace {

// Everything the writer promises to keep, one node per line: the declaration
// and document type are not written back, so they are left out.
void Describe(const QDomNode& node, int depth, QString& out)
{
    if (node.isDocumentType() || (node.isProcessingInstruction() && node.nodeName() == u"xml"))
        return;
    out += QString(depth, u' ') + QString::number(node.nodeType()) + u' ' + node.nodeName() + u'='
           + node.nodeValue() + u'\n';
    if (node.isElement()) {
        const QDomNamedNodeMap map = node.attributes();
        QStringList attributes;
        for (int i = 0; i < map.count(); ++i)
            attributes.append(map.item(i).nodeName() + u'=' + map.item(i).nodeValue());
        std::sort(attributes.begin(), attributes.end());
        for (const QString& attribute : attributes)
            out += QString(depth + 1, u' ') + u'@' + attribute + u'\n';
    }
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        Describe(child, depth + 1, out);
}

QString Describe(const XmlDocument& document)
{
    QString out;
    Describe(document.dom(), 0, out);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::InputBytes(data, size);
    XmlDocument first;
    try {
        first.LoadFromBytes(input);
    } catch (const Error&) {
        return 0;
    }
    const QByteArray written = first.ToBytes();
    XmlDocument second;
    try {
        second.LoadFromBytes(written);
    } catch (const Error& error) {
        fuzz::Fail("the written document does not load", error.message().toUtf8() + "\n--- written:\n" + written);
    }
    const QString before = Describe(first);
    const QString after = Describe(second);
    if (before != after)
        fuzz::Fail("the written document loads to other content",
                   "--- loaded:\n" + before.toUtf8() + "--- reloaded:\n" + after.toUtf8() + "--- written:\n" + written);
    if (second.ToBytes() != written)
        fuzz::Fail("writing the reloaded document gives other bytes", written);
    return 0;
}
