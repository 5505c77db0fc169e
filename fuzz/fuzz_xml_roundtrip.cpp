// A document that loads, written out, loads again to the same content: the
// writer never produces text its own loader refuses, and loses nothing the
// documents can hold. The same for values set by the editors.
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
    out += QString(depth, u' ') + QString::number(node.nodeType()) + u' ' + node.nodeName() + u'=' + node.nodeValue()
           + u'\n';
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

// The input's bytes taken as UTF-16 code units, lone surrogates and all,
// set as an element's text and an attribute's value the way the editors do.
// What SetText and SetAttribute accept must read back, the element text
// unchanged but for line ends in blank-only text, which XML folds.
void CheckWrittenValue(const QByteArray& input)
{
    const QString value(reinterpret_cast<const QChar*>(input.constData()), input.size() / 2);
    XmlDocument writer;
    QDomElement root = writer.AddTopLevelElement(QStringLiteral("R"));
    QDomElement element = writer.AddChildElement(root, QStringLiteral("T"));
    try {
        writer.SetText(element, value);
        XmlDocument::SetAttribute(element, QStringLiteral("A"), value);
    } catch (const Error&) {
        return;
    }
    const QByteArray written = writer.ToBytes();
    XmlDocument reader;
    try {
        reader.LoadFromBytes(written);
    } catch (const Error& error) {
        fuzz::Fail("a value the writer accepted does not load",
                   error.message().toUtf8() + "\n--- written:\n" + written);
    }
    const QDomElement readElement =
        XmlDocument::FirstChildElement(reader.FirstTopLevelElement(QStringLiteral("R")), QStringLiteral("T"));
    QString expectedText = value;
    if (value.trimmed().isEmpty())
        expectedText.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (XmlDocument::ElementText(readElement) != expectedText)
        fuzz::Fail("an element text reads back changed", written);
    if (XmlDocument::Attribute(readElement, QStringLiteral("A")) != value)
        fuzz::Fail("an attribute value reads back changed", written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::InputBytes(data, size);
    CheckWrittenValue(input);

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
