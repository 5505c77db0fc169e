/*
 * Checks that ReadTable, which streams the first top-level node and its children, sees the same
 * nodes as XmlDocument's DOM load of the same bytes. ReadChildren collects, through ReadTable's
 * per-child callback, whether each child is an element and how many attributes it has. The
 * agreement test compares that list, and the head's first-node name and kind, with the DOM. The
 * refusal test requires both to throw an Error with an identical message for every input the DOM
 * rejects.
 */
#include "documents/error.h"
#include "documents/tablereader.h"
#include "documents/xmldocument.h"

#include <QTest>
#include <QXmlStreamReader>

#include <vector>

using namespace trellim;

namespace {

// One child as reported by ReadTable; a null reader pointer marks a non-element child, which
// counts zero attributes.
struct Child {
    bool isElement;
    int attributeCount;
};

TableHead ReadChildren(const QByteArray& xml, std::vector<Child>& children)
{
    // The callback runs once per child of the first top-level node, in document order, as the
    // index-by-index comparison with the DOM requires.
    return ReadTable(xml, [&](const QXmlStreamReader* row) {
        children.push_back({row != nullptr, row ? int(row->attributes().size()) : 0});
    });
}

// The text as UTF-16 (this machine's byte order) after a byte order mark,
// lone surrogates kept.
QByteArray Utf16WithMark(const QString& text)
{
    // A mark in the host's byte order lets the parser detect the same order the text is copied in.
    // size() counts UTF-16 units of two bytes each, and utf16() hands over a lone surrogate as it
    // stands.
    const char16_t mark = 0xFEFF;
    QByteArray bytes(reinterpret_cast<const char*>(&mark), 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

} // namespace

// The streaming table reader must see exactly the nodes the DOM load sees.
class TableReaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ReadTableNodes_AgreesWithDom_data()
    {
        QTest::addColumn<QByteArray>("xml");
        // Covers whitespace between rows, what may come before the root, and every kind of
        // non-element child.
        QTest::newRow("rows") << QByteArray("<T><row a=\"1\"/><row a=\"2\" b=\"\"/></T>");
        QTest::newRow("indented rows") << QByteArray("<T>\n  <row a=\"1\"/>\n\t<row a=\"2\"/>\n</T>\n");
        QTest::newRow("empty table") << QByteArray("<T/>");
        QTest::newRow("declaration first") << QByteArray("<?xml version=\"1.0\"?><T><row/></T>");
        QTest::newRow("doctype first") << QByteArray("<!DOCTYPE T><T><row/></T>");
        QTest::newRow("comment before doctype") << QByteArray("<!-- c --><!DOCTYPE T>\n<T><row/></T>");
        QTest::newRow("declaration and doctype") << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE T>\n<T><row/></T>");
        QTest::newRow("comment first") << QByteArray("<!-- c --><T><row/></T>");
        QTest::newRow("comment inside") << QByteArray("<T><row/><!-- c --><row/></T>");
        QTest::newRow("text inside") << QByteArray("<T><row/>x<row/></T>");
        QTest::newRow("cdata inside") << QByteArray("<T><![CDATA[ ]]><row/></T>");
        QTest::newRow("instruction inside") << QByteArray("<T><?pi data?><row/></T>");
        QTest::newRow("nested elements") << QByteArray("<T><row><inner/></row></T>");
        // Text the parser does not call blank but the DOM drops all the same.
        QTest::newRow("no-break space between rows") << QByteArray("<T><row/>\xC2\xA0<row/></T>");
        QTest::newRow("ideographic space between rows") << QByteArray("<T><row/>\xE3\x80\x80<row/></T>");
        QTest::newRow("space as character reference") << QByteArray("<T>&#x20;<row/>&#10;</T>");
        QTest::newRow("no-break space as reference") << QByteArray("<T><row/>&#xA0;</T>");
        QTest::newRow("no-break space in CDATA") << QByteArray("<T><![CDATA[\xC2\xA0]]><row/></T>");
    }

    void ReadTableNodes_AgreesWithDom()
    {
        QFETCH(QByteArray, xml);
        XmlDocument dom;
        dom.LoadFromBytes(xml);
        const QDomNode first = dom.FirstTopLevelNode();

        std::vector<Child> children;
        const TableHead head = ReadChildren(xml, children);

        QCOMPARE(head.firstNodeName, first.nodeName());
        QCOMPARE(head.firstNodeIsElement, first.isElement());
        // When the first top-level node is not an element, ReadTable must report no children at
        // all.
        const int domChildren = first.isElement() ? XmlDocument::ChildCount(first) : 0;
        QCOMPARE(int(children.size()), domChildren);
        for (int i = 0; i < domChildren; ++i) {
            const QDomNode child = XmlDocument::ChildAt(first, i);
            QCOMPARE(children[i].isElement, child.isElement());
            QCOMPARE(children[i].attributeCount, child.attributes().count());
        }
    }

    void ReadTableNodes_RefusesLikeDom_data()
    {
        QTest::addColumn<QByteArray>("xml");
        // Each input must make the DOM load throw; the streaming reader must then throw too, with
        // the same message, rather than report any rows.
        QTest::newRow("unclosed root") << QByteArray("<T><row/>\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("invalid UTF-8") << QByteArray("<T a=\"\xC3\x28\"/>");
        QTest::newRow("entity declaration") << QByteArray("<!DOCTYPE T [<!ENTITY a \"aaaa\">]><T>&a;</T>");
        QTest::newRow("document type inside the table") << QByteArray("<T><row/>\n<!DOCTYPE T>\n<row/></T>");
        QTest::newRow("two document types") << QByteArray("<!DOCTYPE T><!DOCTYPE T><T/>");
        QTest::newRow("undeclared entity") << QByteArray("<!DOCTYPE T SYSTEM \"t.dtd\"><T><row/>&a;</T>");
        QTest::newRow("lone surrogate in UTF-16")
            << Utf16WithMark(QStringLiteral("<T a=\"") + QChar(0xD800) + QStringLiteral("\"/>"));
    }

    void ReadTableNodes_RefusesLikeDom()
    {
        QFETCH(QByteArray, xml);
        QString domError;
        try {
            XmlDocument().LoadFromBytes(xml);
        } catch (const Error& error) {
            domError = error.message();
        }
        // Guards the data: an input the DOM accepted would leave nothing to compare.
        QVERIFY(!domError.isEmpty());

        try {
            std::vector<Child> children;
            ReadChildren(xml, children);
            QFAIL("accepted");
        } catch (const Error& error) {
            QCOMPARE(error.message(), domError);
        }
    }
};

QTEST_GUILESS_MAIN(TableReaderTest)
#include "test_tablereader.moc"
