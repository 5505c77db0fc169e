/*
 * Tests the XML document class through the files written and read in temporary folders and through
 * byte strings. The loading tests cover what a load refuses, with the reason, line, column and
 * source excerpt carried by the error. They also cover which encodings a load accepts and how
 * element text and attributes are read. The writing tests cover output without a declaration or
 * indentation and with a per-document attribute order. The saving tests show that a save replaces
 * a file while keeping its permissions and owner, and refuses a result too large to read back.
 * Helpers build hostile inputs: nested entity declarations, many entity references, tags with many
 * attributes and UTF-16 text behind a byte order mark.
 */
#include "documents/error.h"
#include "documents/xmldocument.h"

#include "common/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace trellim;
using trellim::fixtures::ReadFile;
using trellim::fixtures::WriteFile;

namespace {

// Returns the load error's message, or an empty string if the load succeeded. If a failed load
// left nodes behind, it returns a fixed marker instead, so every test through this helper also
// checks that a refused load empties the document.
QString LoadError(const QByteArray& bytes)
{
    XmlDocument document;
    try {
        document.LoadFromBytes(bytes);
    } catch (const Error& error) {
        if (!document.FirstTopLevelNode().isNull())
            return QStringLiteral("document not left empty");
        return error.message();
    }
    return QString();
}

// Defines e0 as "lol" and each e1 to e9 as ten references to the one before. Expanding e9 would
// give 10^9 copies, about 3 GB, from a short input.
QByteArray EntityBomb()
{
    QByteArray dtd = "<!ENTITY e0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        QByteArray refs;
        for (int k = 0; k < 10; ++k)
            refs += "&e" + QByteArray::number(i - 1) + ";";
        dtd += "<!ENTITY e" + QByteArray::number(i) + " \"" + refs + "\">";
    }
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE r [" + dtd + "]>\n<r>&e9;</r>";
}

QByteArray QuadraticBlowup()
{
    // One entity of 3000 bytes referenced 100000 times would expand to 300 million bytes from an
    // input of about 300 KB.
    QByteArray bytes = "<!DOCTYPE r [<!ENTITY e \"" + QByteArray(3000, 'x') + "\">]><r>";
    for (int i = 0; i < 100000; ++i)
        bytes += "&e;";
    return bytes + "</r>";
}

// A start tag with count attributes a0="v" a1="v" ...
QByteArray TagWithAttributes(const QByteArray& name, int count, const QByteArray& end = "/>")
{
    // With count 3 the result is <name a0="v" a1="v" a2="v"/>; end lets the caller use "></full>"
    // for an open element.
    QByteArray tag = '<' + name;
    for (int i = 0; i < count; ++i)
        tag += " a" + QByteArray::number(i) + "=\"v\"";
    return tag + end;
}

// The text as UTF-16 (this machine's byte order) after a byte order mark,
// lone surrogates kept.
QByteArray Utf16WithMark(const QString& text)
{
    // The mark is written in the machine's byte order, so the reader can tell which order the
    // following code units use.
    const char16_t mark = 0xFEFF;
    QByteArray bytes(reinterpret_cast<const char*>(&mark), 2);
    // The raw UTF-16 code units are copied without conversion, so lone surrogates reach the parser
    // unchanged.
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

} // namespace

class XmlDocumentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Load_NotWellFormed_GivesReasonLineAndSource()
    {
        const QByteArray bytes = "<r>\n<a>" + QByteArray(50, 'x') + "</b>\n</r>\n";

        // The message has three lines: the reason, "Line: N", and the start of the offending
        // source line.
        const QStringList parts = LoadError(bytes).split(u'\n');

        QCOMPARE(parts.size(), 3);
        QVERIFY(!parts[0].isEmpty());
        QCOMPARE(parts[1], QStringLiteral("Line: 2"));
        // The source line is cut to 40 characters, "<a>" plus 37 x.
        QCOMPARE(parts[2], QString::fromLatin1("<a>" + QByteArray(37, 'x')));
    }

    // The error carries where the text is refused, whichever check refuses it;
    // its message is built from the same line.
    void Load_Refused_ProblemHasLineAndColumn_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");

        // "<a>xx</b>" is nine characters, so column 10 is just past the mismatched end tag, where
        // the parser stopped.
        QTest::newRow("tag mismatch: where the parser stopped") << QByteArray("<r>\n<a>xx</b>\n</r>") << 2 << 10;
        // Column 4 is the bad byte itself, right after "<a>".
        QTest::newRow("invalid byte: its character") << QByteArray("<r>\n<a>\xFF</a></r>") << 2 << 4;
        QTest::newRow("zero byte") << QByteArray("<r>\n  \0", 7) << 2 << 3;
        // "<!DOCTYPE r>" is twelve characters, so column 13 is just past it.
        QTest::newRow("document type after the root") << QByteArray("<r>\n<a>x</a>\n<!DOCTYPE r></r>") << 3 << 13;
        QByteArray attributes = "<r>\n  <row";
        // This builds kMaxAttributes + 1 attributes, one over the limit. The error points at the
        // start of the tag, column 3 after two spaces, not at any single attribute.
        for (int i = 0; i <= XmlDocument::kMaxAttributes; ++i)
            attributes += " a" + QByteArray::number(i) + "=\"1\"";
        QTest::newRow("too many attributes: the start tag") << attributes + "/></r>" << 2 << 3;
        QTest::newRow("empty: no column") << QByteArray() << 1 << 0;
    }

    void Load_Refused_ProblemHasLineAndColumn()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, line);
        QFETCH(int, column);
        XmlDocument document;

        try {
            document.LoadFromBytes(bytes);
            QFAIL("no error");
        } catch (const XmlParseError& error) {
            // Catching XmlParseError rather than Error checks that each of these refusals carries
            // the structured line and column.
            QCOMPARE(error.problem().Line, line);
            QCOMPARE(error.problem().Column, column);
            // The message's second line repeats the same line number as the structured problem.
            QCOMPARE(error.message().split(u'\n').value(1), QStringLiteral("Line: %1").arg(line));
        }
    }

    void Load_RootNeverClosed_LineWhereParserStopped()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pargen.xml"));
        WriteFile(path, "<General_Parameter>\n<CAN_Dev_ID>1</CAN_Dev_ID>\n<Port>502</Port>");
        XmlDocument document;

        try {
            document.Load(path);
            QFAIL("no error");
        } catch (const Error& error) {
            const QStringList parts = error.message().split(u'\n');
            QCOMPARE(parts.size(), 3);
            QCOMPARE(parts[1], QStringLiteral("Line: 3"));
            QCOMPARE(parts[2], QStringLiteral("<Port>502</Port>"));
        }
    }

    void Load_BadInput_ClearError_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");

        // Each expected text is a fragment that the message must contain, so most rows check only
        // the part that identifies the reason.
        QTest::newRow("empty") << QByteArray() << "The document is empty.\nLine: 1\n";
        QTest::newRow("blanks only") << QByteArray("  \n") << "\nLine: ";
        QTest::newRow("invalid byte") << QByteArray("<r>\n<a>\xFF</a></r>")
                                      << "not valid UTF-8 text (invalid byte sequence at offset 7).\nLine: 2\n<a>";
        // The next four rows are UTF-8 forms a lenient decoder might accept: a cut sequence, an
        // overlong encoding, an encoded surrogate and a code point above the Unicode range. Each
        // must be refused as invalid UTF-8.
        QTest::newRow("truncated sequence") << QByteArray("<r a='\xC3'/>") << "not valid UTF-8";
        QTest::newRow("overlong slash") << QByteArray("<r>\xC0\xAF</r>") << "not valid UTF-8";
        QTest::newRow("encoded surrogate") << QByteArray("<r>\xED\xA0\x80</r>") << "not valid UTF-8";
        QTest::newRow("above U+10FFFF") << QByteArray("<r>\xF4\x90\x80\x80</r>") << "not valid UTF-8";
        // An input with zero bytes is called binary data. Without zero bytes, as in the next row,
        // it falls to the UTF-8 check instead.
        QTest::newRow("binary with zero bytes") << QByteArray("\x7F"
                                                              "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0",
                                                              16)
                                                << "binary data";
        QTest::newRow("binary without zero bytes") << QByteArray("\x89PNG\r\n\x1A\n\xC7\xFE") << "not valid UTF-8";
        // Both expansion attacks are refused for declaring entities at all, before any expansion.
        QTest::newRow("entity bomb") << EntityBomb() << "declares entities";
        QTest::newRow("quadratic blowup") << QuadraticBlowup() << "declares entities";
        // 100000 nested elements exceed the nesting limit of 64.
        QTest::newRow("deep nesting") << QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000)
                                      << "nested more than 64";
        // 250000 empty elements plus the root exceed the 200000 node limit.
        QTest::newRow("too many nodes") << "<r>" + QByteArray("<row/>").repeated(250000) + "</r>"
                                        << "more than 200000 nodes";
        // Qt's readers compare every attribute with every other: refused before they see it.
        QTest::newRow("too many attributes") << "<r>\n" + TagWithAttributes("row", 257) + "</r>"
                                             << "An element has more than 256 attributes.\nLine: 2\n<row a0=";
        // The attribute limit also holds for 100000 attributes on the root itself.
        QTest::newRow("100,000 attributes") << TagWithAttributes("r", 100000) << "more than 256 attributes";
        QTest::newRow("too many attributes, UTF-16")
            << Utf16WithMark(QString::fromLatin1("<r>\n\n" + TagWithAttributes("row", 300) + "</r>"))
            << "An element has more than 256 attributes.\nLine: 3\n";
        // Two roots and bare text both fail in the parser, and the excerpt shows the whole first
        // line.
        QTest::newRow("two roots") << QByteArray("<a/><b/>") << "\nLine: 1\n<a/><b/>";
        QTest::newRow("text only") << QByteArray("hello") << "\nLine: 1\nhello";
        // Loaded, these would be lost or garbled by the next save.
        QTest::newRow("undeclared entity")
            << QByteArray("<!DOCTYPE r SYSTEM \"r.dtd\">\n<r>&ghost;</r>")
            << "The document refers to the entity \"ghost\", which it does not declare.\nLine: 2\n<r>&ghost;</r>";
        // A document type after the first element and a second document type are refused with
        // their own reasons.
        QTest::newRow("document type after the first element")
            << QByteArray("<r>\n<!DOCTYPE r></r>")
            << "A document type declaration stands after the document's first element.\nLine: 2\n<!DOCTYPE r></r>";
        QTest::newRow("two document types")
            << QByteArray("<!DOCTYPE r><!DOCTYPE r><r/>") << "more than one document type declaration";
        const QString surrogate(QChar(0xD800));
        // A lone surrogate is refused in text, attributes, comments and processing instructions;
        // the message names the code unit.
        QTest::newRow("lone surrogate in text") << Utf16WithMark("<r>\n<a>" + surrogate + "</a></r>")
                                                << "The document holds the character U+D800, which an XML document "
                                                   "cannot store.\nLine: 2\n";
        QTest::newRow("lone surrogate in attribute") << Utf16WithMark("<r a=\"" + surrogate + "\"/>") << "U+D800";
        QTest::newRow("lone low surrogate in comment")
            << Utf16WithMark("<r><!--" + QString(QChar(0xDC00)) + "--></r>") << "U+DC00";
        QTest::newRow("lone surrogate in instruction") << Utf16WithMark("<r><?p " + surrogate + "?></r>") << "U+D800";
    }
    void Load_BadInput_ClearError()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);

        const QString message = LoadError(bytes);

        // The message contains the expected fragment, and the failing message is printed.
        QVERIFY2(message.contains(expected), qPrintable(message));
        // No message may contain a zero character, including the one for input that holds a zero
        // byte.
        QVERIFY(!message.contains(QChar(u'\0')));
    }

    void Load_AttributeBound_CountsOnlyAttributes()
    {
        // "=" in values, text, comments, CDATA, instructions and the document type is no attribute.
        const QByteArray many(300, '=');
        // 300 equals signs appear in an instruction, a comment in the document type, an attribute
        // default, an attribute value, a comment, a CDATA section and text. An apostrophe inside a
        // comment and a quote inside single quotes test the quote tracking. Only the final tag's
        // 256 real attributes count, and 256 is exactly at the limit.
        const QByteArray bytes = "<?xml version=\"1.0\"?><?p " + many
                                 + "?>\n"
                                   "<!DOCTYPE r [<!-- it's "
                                 + many + " --><!ATTLIST r b CDATA \"" + many
                                 + ">\">]>\n"
                                   "<r x='"
                                 + many + "' y=\"'\"><!-- " + many + " --><![CDATA[<c " + many + ">]]>" + many + "&gt;"
                                 + TagWithAttributes("full", 256, "></full>") + "</r>";
        XmlDocument document;

        // This load must not throw: the equals signs are not counted as attributes, and the limit
        // is inclusive.
        document.LoadFromBytes(bytes);

        const QDomElement full = XmlDocument::FirstChildElement(document.FirstTopLevelElement("r"), "full");
        QCOMPARE(full.attributes().count(), 256);
    }

    void Load_OtherEncodings_Accepted()
    {
        XmlDocument latin1;
        // A Latin-1 declaration is honoured, so the byte 0xE9 becomes é.
        latin1.LoadFromBytes("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xE9</r>");
        QCOMPARE(XmlDocument::ElementText(latin1.FirstTopLevelElement("r")), QString::fromUtf8("café"));

        XmlDocument utf16;
        // The FF FE mark followed by each ASCII byte and a zero byte is UTF-16 little-endian.
        QByteArray bytes("\xFF\xFE");
        for (const char c : QByteArray("<r>x</r>"))
            bytes += QByteArray(1, c) + QByteArray(1, '\0');
        utf16.LoadFromBytes(bytes);
        QCOMPARE(XmlDocument::ElementText(utf16.FirstTopLevelElement("r")), QStringLiteral("x"));

        XmlDocument bom;
        // A UTF-8 byte order mark is skipped and the rest decoded as UTF-8.
        bom.LoadFromBytes("\xEF\xBB\xBF<r>\xC3\xA9</r>");
        QCOMPARE(XmlDocument::ElementText(bom.FirstTopLevelElement("r")), QString::fromUtf8("é"));
    }

    void Load_FileProblems_Refused()
    {
        QTemporaryDir dir;
        XmlDocument document;

        // A missing path and a folder both throw Error.
        QVERIFY_THROWS_EXCEPTION(Error, document.Load(dir.filePath("missing.xml")));
        QVERIFY_THROWS_EXCEPTION(Error, document.Load(dir.path()));

        const QString big = dir.filePath("big.xml");
        {
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("<r>"));
            // The file is grown with zero bytes to one byte past kMaxBytes, so the size check must
            // refuse it before parsing.
            QVERIFY(file.resize(XmlDocument::kMaxBytes + 1));
        }
        try {
            document.Load(big);
            QFAIL("no error");
        } catch (const Error& error) {
            QVERIFY2(error.message().contains("too large"), qPrintable(error.message()));
        }
    }

    void ElementText_EmptyElementAndEmptyText_Same()
    {
        XmlDocument document;
        // The elements cover, in order: empty, empty with tags, padded text, text mixed with a
        // child, and text with CDATA and a comment.
        document.LoadFromBytes("<r><a/><b></b><c> 7 </c><d>x<e/></d><f>a<![CDATA[<b>]]><!-- n --></f></r>");
        const QDomElement root = document.FirstTopLevelElement("r");

        // A self-closing element and an element with no text both give an empty string.
        QCOMPARE(XmlDocument::ElementText(XmlDocument::FirstChildElement(root, "a")), QString());
        QCOMPARE(XmlDocument::ElementText(XmlDocument::FirstChildElement(root, "b")), QString());
        // Surrounding spaces are kept, not trimmed.
        QCOMPARE(XmlDocument::ElementText(XmlDocument::FirstChildElement(root, "c")), QStringLiteral(" 7 "));
        // An element with a child element has no plain text, so reading it throws.
        QVERIFY_THROWS_EXCEPTION(Error, XmlDocument::ElementText(XmlDocument::FirstChildElement(root, "d")));
        // CDATA is joined to the text and the comment is skipped.
        QCOMPARE(XmlDocument::ElementText(XmlDocument::FirstChildElement(root, "f")), QStringLiteral("a<b>"));
        // A missing child gives a null element rather than throwing.
        QVERIFY(XmlDocument::FirstChildElement(root, "z").isNull());
    }

    void Attribute_MissingAndEmpty_Told()
    {
        XmlDocument document;
        document.LoadFromBytes("<t><row Index=\"1\"/><row Index=\"2\" Mnemonic=\"\"/></t>");
        const QDomNode table = document.FirstTopLevelNode();

        QCOMPARE(XmlDocument::ChildCount(table), 2);
        // A missing attribute gives nullopt, while an empty one gives an empty string, so callers
        // can tell the two apart.
        QCOMPARE(XmlDocument::Attribute(XmlDocument::ChildAt(table, 0).toElement(), "Mnemonic"), std::nullopt);
        QCOMPARE(XmlDocument::Attribute(XmlDocument::ChildAt(table, 1).toElement(), "Mnemonic"),
                 std::optional<QString>(QString()));
        // An index past the last child gives a null node.
        QVERIFY(XmlDocument::ChildAt(table, 2).isNull());
    }

    void TopLevel_DeclarationIsFirstNode()
    {
        XmlDocument document;
        document.LoadFromBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c -->\n<General_Parameter/>");

        // The XML declaration is kept as the first node, a processing instruction, so
        // FirstTopLevelElement must skip past it and the comment.
        QVERIFY(document.FirstTopLevelNode().isProcessingInstruction());
        QVERIFY(!document.FirstTopLevelElement("General_Parameter").isNull());
        QVERIFY(document.FirstTopLevelElement("Other").isNull());

        // Clear removes everything, so the element added next is the only node. ToBytes writes no
        // declaration for it.
        document.Clear();
        QVERIFY(document.FirstTopLevelNode().isNull());
        document.AddTopLevelElement("x");
        QCOMPARE(document.ToBytes(), QByteArray("<x/>"));
    }

    void ToBytes_NoDeclarationNoIndentationAttributeOrder()
    {
        XmlDocument document;
        document.LoadFromBytes("<?xml version=\"1.0\"?>\n<old/>");
        document.Clear();
        // The order is set after Clear and then applies to every element in the document.
        document.SetAttributeOrder({"Zeta", "Alpha", "Mid"});
        QDomElement root = document.AddTopLevelElement("Root");
        QDomElement row = document.AddChildElement(root, "row");
        for (const char* name : {"Zeta", "Alpha", "Mid"})
            XmlDocument::SetAttribute(row, name, QString::fromLatin1(name).toLower());
        // The second row sets its attributes in reverse, yet is written in the same order as the
        // first row.
        QDomElement second = document.AddChildElement(root, "row");
        XmlDocument::SetAttribute(second, "Mid", "3");
        XmlDocument::SetAttribute(second, "Alpha", "2");
        XmlDocument::SetAttribute(second, "Zeta", "1");
        QDomElement text = document.AddChildElement(root, "T");
        // In text, <, & and > are escaped while double quotes are left as they are.
        document.SetText(text, "a<b&c>\"d\"");
        QDomElement empty = document.AddChildElement(root, "E");
        // Setting empty text writes a self-closing element.
        document.SetText(empty, QString());

        // There are no line breaks or indentation between elements.
        QCOMPARE(
            document.ToBytes(),
            QByteArray("<Root><row Zeta=\"zeta\" Alpha=\"alpha\" Mid=\"mid\"/><row Zeta=\"1\" Alpha=\"2\" Mid=\"3\"/>"
                       "<T>a&lt;b&amp;c&gt;\"d\"</T><E/></Root>"));
    }

    void ToBytes_AttributeOrderBelongsToTheDocument()
    {
        // Each call builds a new document, so the order set in one call cannot leak into the next.
        const auto write = [](const QStringList& order) {
            XmlDocument document;
            document.SetAttributeOrder(order);
            QDomElement root = document.AddTopLevelElement("R");
            for (const char* name : {"Other", "B", "A", "Extra"})
                XmlDocument::SetAttribute(root, name, "v");
            return document.ToBytes();
        };

        // A name outside the order comes after it, sorted; another document's order is not used.
        QCOMPARE(write({"A", "B"}), QByteArray("<R A=\"v\" B=\"v\" Extra=\"v\" Other=\"v\"/>"));
        QCOMPARE(write({"B", "A"}), QByteArray("<R B=\"v\" A=\"v\" Extra=\"v\" Other=\"v\"/>"));
        // With no order set, all names come out sorted.
        QCOMPARE(write({}), QByteArray("<R A=\"v\" B=\"v\" Extra=\"v\" Other=\"v\"/>"));
    }

    void SaveLoad_TextsRoundTrip()
    {
        // The texts include characters outside the Basic Multilingual Plane, whitespace-only
        // strings, no-break and other Unicode spaces, line ends, markup characters and a lone tab.
        const QStringList texts = {QString::fromUtf8("Température €ü 温度 😀"),
                                   QStringLiteral("   "),
                                   QStringLiteral(" x "),
                                   QString::fromUtf8("\u00A0"),
                                   QString::fromUtf8("\u3000 \u00A0\u2003"),
                                   QStringLiteral("line1\nline2\r\nline3\ttab"),
                                   QStringLiteral("<&>\"']]>"),
                                   QStringLiteral("\t")};
        QTemporaryDir dir;
        const QString path = dir.filePath("doc.xml");
        XmlDocument writer;
        QDomElement root = writer.AddTopLevelElement("R");
        for (int i = 0; i < texts.size(); ++i) {
            QDomElement element = writer.AddChildElement(root, QStringLiteral("T%1").arg(i));
            writer.SetText(element, texts[i]);
            // Each text goes both into an element and into an attribute, so both escaping paths
            // are checked.
            XmlDocument::SetAttribute(element, "A", texts[i]);
        }

        writer.Save(path);
        XmlDocument reader;
        reader.Load(path);

        // Save writes exactly the bytes that ToBytes gives.
        QCOMPARE(ReadFile(path), writer.ToBytes());
        const QDomElement readRoot = reader.FirstTopLevelElement("R");
        for (int i = 0; i < texts.size(); ++i) {
            const QDomElement element = XmlDocument::FirstChildElement(readRoot, QStringLiteral("T%1").arg(i));
            // Attributes read back every text exactly, including tabs and line ends.
            QCOMPARE(XmlDocument::Attribute(element, "A"), std::optional<QString>(texts[i]));
            // Element text keeps every character except a carriage return before a line feed,
            // which XML line-end handling folds.
            QString expected = texts[i];
            if (!expected.trimmed().isEmpty())
                QCOMPARE(XmlDocument::ElementText(element), expected);
            else
                QCOMPARE(XmlDocument::ElementText(element),
                         expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        }
    }

    // Whatever loads is written so that it loads again to the same content.
    void LoadedDocument_WrittenBack_LoadsTheSame_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("written");

        // An instruction with no data is written back with no data.
        QTest::newRow("instruction without data") << QByteArray("<r><?$?><?t?></r>") << QByteArray("<r><?$?><?t?></r>");
        // Leading spaces before an instruction's data are reduced to one, while trailing spaces
        // stay.
        QTest::newRow("instruction with data") << QByteArray("<r><?t  a b ?></r>") << QByteArray("<r><?t a b ?></r>");
        QTest::newRow("comment and CDATA")
            << QByteArray("<r><!-- c --><![CDATA[<x>]]></r>") << QByteArray("<r><!-- c --><![CDATA[<x>]]></r>");
        QTest::newRow("no-break space text")
            << QByteArray("<r><a>\xC2\xA0x</a></r>") << QByteArray("<r><a>\xC2\xA0x</a></r>");
        // The declaration and document type are dropped, and the character reference &#9; is
        // written as &#x9;.
        QTest::newRow("declaration and document type")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"r.dtd\"><r a=\"&#9;\"/>")
            << QByteArray("<r a=\"&#x9;\"/>");
        // A UTF-16 source is written as UTF-8; the emoji becomes its four UTF-8 bytes.
        QTest::newRow("UTF-16 source") << Utf16WithMark(QString::fromUtf8("<r>\U0001F600</r>"))
                                       << QByteArray("<r>\xF0\x9F\x98\x80</r>");
    }
    void LoadedDocument_WrittenBack_LoadsTheSame()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, written);
        XmlDocument first;
        first.LoadFromBytes(bytes);

        // The first write must match the expected bytes.
        QCOMPARE(first.ToBytes(), written);
        XmlDocument second;
        // Loading those bytes and writing them again gives the same bytes, so the output is stable
        // after one round trip.
        second.LoadFromBytes(written);
        QCOMPARE(second.ToBytes(), written);
    }

    void SetText_UnstorableCharacter_Refused()
    {
        XmlDocument document;
        QDomElement root = document.AddTopLevelElement("R");

        // A control character in text, a lone surrogate and U+FFFF in an attribute are refused
        // when set, not later at save.
        QVERIFY_THROWS_EXCEPTION(Error, document.SetText(root, QStringLiteral("a\x01")));
        QVERIFY_THROWS_EXCEPTION(Error, XmlDocument::SetAttribute(root, "A", QString(QChar(0xD800))));
        QVERIFY_THROWS_EXCEPTION(Error, XmlDocument::SetAttribute(root, "A", QString(QChar(0xFFFF))));
    }

    void Save_Failure_ThrowsAndKeepsFolder()
    {
        QTemporaryDir dir;
        XmlDocument document;
        document.AddTopLevelElement("R");

        try {
            // The error message names the path that could not be written.
            document.Save(dir.filePath("no/such/folder/doc.xml"));
            QFAIL("no error");
        } catch (const Error& error) {
            QVERIFY2(error.message().contains("no/such/folder/doc.xml"), qPrintable(error.message()));
        }
        // A folder where the file should be: the save fails and the folder is untouched.
        QVERIFY(QDir(dir.path()).mkdir("taken.xml"));
        WriteFile(dir.filePath("taken.xml/inside.txt"), "keep");
        // Saving onto a folder throws, and the folder's contents stay as they were.
        QVERIFY_THROWS_EXCEPTION(Error, document.Save(dir.filePath("taken.xml")));
        QCOMPARE(ReadFile(dir.filePath("taken.xml/inside.txt")), QByteArray("keep"));
    }

    void Save_ReplacingKeepsPermissionBits()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("var.xml"));
        XmlDocument document;
        document.AddTopLevelElement(QStringLiteral("C_TO_Customer_Protocol"));
        document.Save(path);
        const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                 | QFileDevice::WriteUser | QFileDevice::ReadGroup;
        // Owner and group permissions are changed after the first save, and the second save must
        // keep them.
        QVERIFY(QFile::setPermissions(path, permissions));

        document.Save(path);

        QCOMPARE(QFileInfo(path).permissions(), permissions);
    }

    void Save_LargerThanTheReaderTakes_RefusedPreviousKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("pargen.xml");
        WriteFile(path, "<previous/>");
        XmlDocument document;
        QDomElement root = document.AddTopLevelElement("R");
        // "&amp;": five bytes a character.
        document.SetText(root, QString(XmlDocument::kMaxBytes / 5, u'&'));

        try {
            document.Save(path);
            QFAIL("no error");
        } catch (const Error& error) {
            // The message gives the path, the exact byte count and the limit, and says nothing was
            // written.
            QCOMPARE(error.message(),
                     QStringLiteral("Cannot write file \"%1\": the document would take %2 bytes, more than the 32 MiB "
                                    "this tool reads back. Nothing was written.")
                         .arg(path)
                         .arg(document.ToBytes().size()));
        }
        // The earlier file is untouched by the refused save.
        QCOMPARE(ReadFile(path), QByteArray("<previous/>"));

        // The largest document that loads is written.
        XmlDocument::SaveBytes(path, "<R>" + QByteArray(XmlDocument::kMaxBytes - 7, 'x') + "</R>");
        XmlDocument loaded;
        loaded.Load(path);
        QCOMPARE(XmlDocument::ElementText(loaded.FirstTopLevelElement("R")).size(), XmlDocument::kMaxBytes - 7);
    }

#ifdef Q_OS_UNIX
    void Save_ReplacingKeepsOwnerAndGroup()
    {
        // Changing a file's owner needs root, so the test is skipped for other users.
        if (::geteuid() != 0)
            QSKIP("only root may give a file to another user");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("var.xml"));
        WriteFile(path, "<old/>");
        // 65534 is the usual unprivileged "nobody" id.
        const uid_t nobody = 65534;
        QCOMPARE(::chown(QFile::encodeName(path).constData(), nobody, nobody), 0);
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                | QFileDevice::ReadOther));
        XmlDocument document;
        document.AddTopLevelElement(QStringLiteral("C_TO_Customer_Protocol"));

        document.Save(path);

        struct stat saved {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &saved), 0);
        QCOMPARE(saved.st_uid, nobody);
        QCOMPARE(saved.st_gid, nobody);
        // The replaced file keeps the owner, the group and mode 0644 set before the save.
        QCOMPARE(saved.st_mode & 07777, 0644u);
        QCOMPARE(ReadFile(path), QByteArray("<C_TO_Customer_Protocol/>"));
    }
#endif

    void Save_ReplacesExistingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("doc.xml");
        // A 5000-byte file is replaced by a 4-byte one, so no old content may remain at the end.
        WriteFile(path, QByteArray(5000, 'x'));
        XmlDocument document;
        document.AddTopLevelElement("R");

        document.Save(path);

        QCOMPARE(ReadFile(path), QByteArray("<R/>"));
        // Only doc.xml remains in the folder, so the save leaves no extra file beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"doc.xml"});
    }
};

QTEST_GUILESS_MAIN(XmlDocumentTest)
#include "test_xmldocument.moc"
