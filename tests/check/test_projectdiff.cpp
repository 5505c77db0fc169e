// Comparing two states of a project: one change per parameter, SDO row
// (matched by its CANopen index) and PDO word, a row order of its own, the
// documents that cannot be compared named, and the images' bytes; and the
// project against the image sent last.

#include "check/projectdiff.h"
#include "common/testfiles.h"
#include "image/imagecomposer.h"
#include "workspace/projectpaths.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace trellim;
using namespace trellim::fixtures;

namespace {

// A project beside the other one, with decoding.xml when given.
struct Side {
    // Written by the fixtures' WriteProject. A default Side gives the same documents as plain.
    ProjectDocuments documents;
    // Empty means the side has no decoding.xml.
    QByteArray decoding;
};

QString WriteSide(const QTemporaryDir& dir, const Side& side)
{
    const QString folder = WriteProject(dir, side.documents);
    if (!side.decoding.isEmpty())
        WriteFile(folder + QStringLiteral("/decoding.xml"), side.decoding);
    return folder;
}

// The text without its image line, the folders named A and B.
QString DocumentLines(const ProjectDiff& diff)
{
    // Everything from the last "image: " on is dropped, so only the documents' lines remain.
    QString text = DiffText(diff);
    text.truncate(text.lastIndexOf(QStringLiteral("image: ")));
    // The temporary folders' names change on every run, and A and B make the expected text fixed.
    return text.replace(diff.OldName, QStringLiteral("A")).replace(diff.NewName, QStringLiteral("B"));
}

// Takes the list by value, so the caller's rows keep their order. Rows 1 and 2 change places.
QList<Row> Reordered(QList<Row> rows)
{
    rows.swapItemsAt(0, 1);
    return rows;
}

// The image bytes of the folder's three documents, used as the image sent.
QByteArray ComposedImage(const QString& folder)
{
    const ProjectPaths paths(folder);
    const auto composer = std::make_unique<ImageComposer>();
    composer->ComposeImage(paths.Variables, paths.Pdo, paths.GeneralParameters);
    return composer->Image();
}

QByteArray Decoding(const QString& entries)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Decoding>") + entries
            + QStringLiteral("</Decoding>"))
        .toUtf8();
}

// Maps word 2 of transmit PDO 1 with a register of $1F, which is 31, as the expected texts show.
// Delta_Send is not set here, and the texts show it as 1000.
const Overrides kWord2Mapped{{"TP1_W2_Add_Dev_IP_B1", "10"}, {"TP1_W2_Add_Dev_IP_B2", "0"},
                             {"TP1_W2_Add_Dev_IP_B3", "0"},  {"TP1_W2_Add_Dev_IP_B4", "1"},
                             {"TP1_W2_Add_Data", "$1F"},     {"TP1_W2_Add_Mnemonic", "Speed"}};

} // namespace

// Lets Side be a QTest column type.
Q_DECLARE_METATYPE(Side)

class ProjectDiffTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void CompareProjects_Pairs_data()
    {
        QTest::addColumn<Side>("old");
        QTest::addColumn<Side>("now");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<bool>("equal");

        // Both sides of the "equal" row are written from this one Side, so the diff must find no
        // change.
        const Side plain;
        QTest::newRow("equal") << plain << plain << QString() << true;
        // $1F6 is 502 and 0xC0 is 192. This side equals plain, so values are compared as numbers
        // and the notation alone is no change.
        QTest::newRow("the same numbers in other notations")
            << plain
            << Side{{PargenXml({{"Port", "$1F6"}, {"TCP_IP_1", "0xC0"}}), VarXml(StandardRows(3)), PdoXml()}, {}}
            << QString() << true;

        // Each parameter gives one line. TCP_IP_4 and TCP_GAT_4 change only the last byte, yet
        // each address is shown whole.
        QTest::newRow("general parameters, one change each, an address whole")
            << plain
            << Side{{PargenXml({{"CAN_Dev_ID", "8"},
                                {"CAN_Baud", "3"},
                                {"TCP_IP_4", "20"},
                                {"Enable_Gat", "1"},
                                {"TCP_GAT_4", "254"}}),
                     VarXml(StandardRows(3)), PdoXml()},
                    {}}
            << QStringLiteral("pargen.xml\n"
                              "  Device ID: 1 -> 8\n"
                              "  Baud Rate: 20 kbit/s -> 125 kbit/s\n"
                              "  IP Address: 192.168.0.10 -> 192.168.0.20\n"
                              "  Gateway: off -> on\n"
                              "  Gateway address: 192.168.0.1 -> 192.168.0.254\n")
            << false;

        // Two columns of row 2 changed, and both are reported on one line headed by its index and
        // row.
        QList<Row> changedRows = StandardRows(3);
        changedRows[1] =
            WithAttribute(WithAttribute(changedRows[1], QStringLiteral("Address_Word"), QStringLiteral("10")),
                          QStringLiteral("Mnemonic"), QStringLiteral("Flow"));
        QTest::newRow("an SDO row changed: its changed columns")
            << plain << Side{{PargenXml(), VarXml(changedRows), PdoXml()}, {}}
            << QStringLiteral("var.xml\n  $2001 row 2: Address Word 1 -> 10, Mnemonic \"Var1\" -> \"Flow\"\n") << false;

        QTest::newRow("a row added")
            << plain << Side{{PargenXml(), VarXml(StandardRows(4)), PdoXml()}, {}}
            << QStringLiteral("var.xml\n  $2003 row 4: added: Address Device TCP 192.168.1.3, Address Word 3, "
                              "Quantity 1, Read/Write RO - Holding Register (Fun 3), Mnemonic \"Var3\"\n")
            << false;

        // Rows are matched by index, so row 3 moving up to row 2 is not a change. Only $2001 is
        // reported, with its old row.
        QList<Row> withoutSecond = StandardRows(3);
        withoutSecond.removeAt(1);
        QTest::newRow("a row removed: the rows after it are not changes")
            << plain << Side{{PargenXml(), VarXml(withoutSecond), PdoXml()}, {}}
            << QStringLiteral("var.xml\n  $2001 (was row 2): removed: Address Device TCP 192.168.1.1, Address Word 1, "
                              "Quantity 1, Read/Write RO - Holding Register (Fun 3), Mnemonic \"Var1\"\n")
            << false;

        // The same rows at other positions: no field change, just the order line.
        QTest::newRow("rows reordered: only the order differs")
            << plain << Side{{PargenXml(), VarXml(Reordered(StandardRows(3))), PdoXml()}, {}}
            << QStringLiteral("var.xml\n  only the order of the rows differs\n") << false;

        // After the swap, position 2 still holds $2002, so its change is reported at row 3,
        // followed by the order line.
        QList<Row> reorderedAndChanged = Reordered(StandardRows(3));
        reorderedAndChanged[2] = WithAttribute(reorderedAndChanged[2], QStringLiteral("Quantity"), QStringLiteral("2"));
        QTest::newRow("rows reordered and one changed: moved rows name both rows")
            << plain << Side{{PargenXml(), VarXml(reorderedAndChanged), PdoXml()}, {}}
            << QStringLiteral("var.xml\n  $2002 row 3: Quantity 1 -> 2\n  the order of the rows differs too\n")
            << false;

        // 8192 is $2000, so rows 1 and 3 share an index, written in two notations. The change to
        // the second such row is matched to the other side's second one and reported at row 3.
        QList<Row> sharedIndex = StandardRows(3);
        sharedIndex[2] = WithAttribute(sharedIndex[2], QStringLiteral("Index"), QStringLiteral("8192"));
        QList<Row> sharedIndexChanged = sharedIndex;
        sharedIndexChanged[2] = WithAttribute(sharedIndexChanged[2], QStringLiteral("Quantity"), QStringLiteral("4"));
        QTest::newRow("rows of one index: the second with the second")
            << Side{{PargenXml(), VarXml(sharedIndex), PdoXml()}, {}}
            << Side{{PargenXml(), VarXml(sharedIndexChanged), PdoXml()}, {}}
            << QStringLiteral("var.xml\n  $2000 row 3: Quantity 1 -> 4\n") << false;

        QTest::newRow("PDO Dimension changed: the PDO's length")
            << plain << Side{{PargenXml(), VarXml(StandardRows(3)), PdoXml({{"RP3_Dimension", "1"}})}, {}}
            << QStringLiteral("pdo.xml\n  Receive PDO 4: Dimension 8 bytes -> 4 bytes\n") << false;

        Overrides word2Changed = kWord2Mapped;
        word2Changed.insert(QStringLiteral("TP1_W2_Add_Data"), QStringLiteral("32"));
        word2Changed.insert(QStringLiteral("TP1_W2_Delta_Send"), QStringLiteral("5"));
        // The old side has no mapping for the word, so it is reported as added, with every field.
        QTest::newRow("a PDO word mapped, and changed")
            << plain << Side{{PargenXml(), VarXml(StandardRows(3)), PdoXml(kWord2Mapped)}, {}}
            << QStringLiteral("pdo.xml\n  Transmit PDO 1 word 2: added: Add Dev 10.0.0.1, Add Data 31, Delta Send "
                              "1000, Mnemonic \"Speed\"\n")
            << false;
        // Add_Data is given as decimal 32 against the old $1F, shown as 31 -> 32.
        QTest::newRow("a PDO word's fields changed")
            << Side{{PargenXml(), VarXml(StandardRows(3)), PdoXml(kWord2Mapped)}, {}}
            << Side{{PargenXml(), VarXml(StandardRows(3)), PdoXml(word2Changed)}, {}}
            << QStringLiteral("pdo.xml\n  Transmit PDO 1 word 2: Add Data 31 -> 32, Delta Send 1000 -> 5\n") << false;

        // Only decoding.xml differs. Its values are reported as fields of the row and the word
        // they concern, and Type FLOAT32 is shown as float32. A missing Type shows as (empty)
        // while a missing Unit shows as "".
        QTest::newRow("engineering values are fields of their row and word")
            << plain
            << Side{{},
                    Decoding(QStringLiteral("<Sdo Index=\"$2000\" Type=\"FLOAT32\" Unit=\"V\"/>"
                                            "<PdoWord Pdo=\"RP1\" Word=\"1\" Type=\"int16\" Scale=\"0.1\"/>"))}
            << QStringLiteral("var.xml\n  $2000 row 1: Type (empty) -> float32, Unit \"\" -> \"V\"\n"
                              "pdo.xml\n  Receive PDO 1 word 1: Type (empty) -> int16, Scale (empty) -> 0.1\n")
            << false;

        // A document is missing on only one side: it is named, and nothing in it is compared.
        QTest::newRow("a document missing on one side: named, not compared")
            << plain << Side{{PargenXml(), VarXml(StandardRows(3)), std::nullopt}, {}}
            << QStringLiteral("pdo.xml\n  not compared: missing in B\n") << false;
        QTest::newRow("a document missing on both sides: equal")
            << Side{{PargenXml(), VarXml(StandardRows(3)), std::nullopt}, {}}
            << Side{{PargenXml(), VarXml(StandardRows(3)), std::nullopt}, {}} << QString() << true;
        // The expected text ends at the opening parenthesis, and the test checks with startsWith,
        // so the reader's own reason may follow.
        QTest::newRow("a document that cannot be read: the reader's reason")
            << plain << Side{{QByteArray("<General_Parameter><CAN_Dev_ID>"), VarXml(StandardRows(3)), PdoXml()}, {}}
            << QStringLiteral("pargen.xml\n  not compared: unreadable in B (") << false;

        // B's row 1 has a new quantity, and row 3 has none, so B's reading stops there. Only rows
        // 1-2 are compared. A's row 3 is the one row left out.
        QList<Row> faulty = StandardRows(4);
        faulty[0] = WithAttribute(faulty[0], QStringLiteral("Quantity"), QStringLiteral("3"));
        faulty[2] = WithAttribute(faulty[2], QStringLiteral("Quantity"), std::nullopt);
        QTest::newRow("faulty var.xml: compared up to its stop, the stop named")
            << plain << Side{{PargenXml(), VarXml(faulty), PdoXml()}, {}}
            << QStringLiteral("var.xml\n  B stops at row 3: The row has no attribute Quantity; compared as far as "
                              "it reads\n  1 row of one side not compared: the other stops before them\n  $2000 row 1: "
                              "Quantity 1 -> 3\n")
            << false;

        // B stops at receive PDO 1 word 2, so the RP2_Dimension change lies past the stop and is
        // not reported. TP1 word 2, read before the stop, is.
        Overrides faultyPdo = kWord2Mapped;
        faultyPdo.insert(QStringLiteral("RP1_W2_Add_Mnemonic"), std::nullopt);
        faultyPdo.insert(QStringLiteral("RP2_Dimension"), QStringLiteral("0"));
        QTest::newRow("faulty pdo.xml: the words before its stop")
            << plain << Side{{PargenXml(), VarXml(StandardRows(3)), PdoXml(faultyPdo)}, {}}
            << QStringLiteral("pdo.xml\n  B stops at Receive PDO 1 word 2: The element RP1_W2_Add_Mnemonic is missing "
                              "in Recive_PDO1; compared as far as it reads\n  19 entries of one side not compared: the "
                              "other stops before them\n  Transmit PDO 1 word 2: added: Add Dev 10.0.0.1, Add Data 31, "
                              "Delta Send 1000, Mnemonic \"Speed\"\n")
            << false;
    }

    void CompareProjects_Pairs()
    {
        QFETCH(Side, old);
        QFETCH(Side, now);
        QFETCH(QString, lines);
        QFETCH(bool, equal);
        const QTemporaryDir oldDir;
        const QTemporaryDir newDir;

        const ProjectDiff diff = CompareProjects(WriteSide(oldDir, old), WriteSide(newDir, now));

        // A prefix test, because some expected texts end mid-message. On failure the actual text
        // is printed.
        QVERIFY2(DocumentLines(diff).startsWith(lines), qPrintable(DocumentLines(diff)));
        QCOMPARE(diff.Equal(), equal);
        // The JSON form must agree with Equal().
        QCOMPARE(DiffJson(diff).value(QStringLiteral("equal")).toBool(), equal);
    }

    // The image line counts the bytes that differ, a length that differs
    // included, and names a side that does not compose.
    void CompareProjects_Image()
    {
        const QTemporaryDir a;
        const QTemporaryDir b;
        const QTemporaryDir c;
        const QTemporaryDir d;
        const QString plain = WriteProject(a, {});
        // Two parameters changed, and each differs in exactly one image byte.
        const QString twoBytes = WriteProject(b, {PargenXml({{"CAN_Dev_ID", "8"}, {"TCP_IP_4", "20"}})});
        const QString moreRows = WriteProject(c, {PargenXml(), VarXml(StandardRows(4))});
        const QString noPdo = WriteProject(d, {PargenXml(), VarXml(StandardRows(3)), std::nullopt});

        QCOMPARE(ImageText(CompareProjects(plain, plain)), QStringLiteral("identical (307 bytes)"));
        QCOMPARE(ImageText(CompareProjects(plain, twoBytes)), QStringLiteral("2 of 307 bytes differ"));
        // Adding one row makes the image 10 bytes longer, 307 to 317. The differing bytes include
        // those 10, so the count is at least 10.
        const ProjectDiff longer = CompareProjects(plain, moreRows);
        QCOMPARE(longer.Image.Old.Length, 307);
        QCOMPARE(longer.Image.New.Length, 317);
        QVERIFY(longer.Image.DifferingBytes >= 10);
        QVERIFY2(ImageText(longer).contains(QStringLiteral("(307 bytes in ")), qPrintable(ImageText(longer)));
        // Without pdo.xml, only 46 bytes compose, and the text names the folder that stopped.
        const ProjectDiff stopped = CompareProjects(plain, noPdo);
        QCOMPARE(stopped.Image.New.Length, 46);
        QVERIFY2(ImageText(stopped).contains(QStringLiteral("; the image of %1 does not compose: ").arg(noPdo)),
                 qPrintable(ImageText(stopped)));
    }

    // The JSON form: each change with its document, its place in the one
    // place shape, its kind and the old and new values of its fields.
    void DiffJson_ChangeShape()
    {
        const QTemporaryDir a;
        const QTemporaryDir b;
        // Against the three default rows, B changes $2001, adds $2003 and lacks $2002.
        QList<Row> rows = StandardRows(4);
        rows[1] = WithAttribute(rows[1], QStringLiteral("Address_Word"), QStringLiteral("10"));
        rows.removeAt(2);
        const QString old = WriteProject(a, {});
        const QString now = WriteProject(b, {PargenXml({{"CAN_Dev_ID", "8"}}), VarXml(rows)});

        const QJsonObject json = DiffJson(CompareProjects(old, now));

        const QJsonArray changes = json.value(QStringLiteral("changes")).toArray();
        QCOMPARE(changes.size(), 4); // Device ID; $2001 changed; $2003 added; $2002 removed
        const QJsonObject parameter = changes.at(0).toObject();
        QCOMPARE(parameter.value(QStringLiteral("document")).toString(), QStringLiteral("pargen.xml"));
        QCOMPARE(parameter.value(QStringLiteral("kind")).toString(), QStringLiteral("changed"));
        QCOMPARE(parameter.value(QStringLiteral("place")).toObject(),
                 (QJsonObject{{QStringLiteral("document"), QStringLiteral("pargen.xml")},
                              {QStringLiteral("field"), QStringLiteral("CAN_Dev_ID")},
                              {QStringLiteral("fieldKind"), QStringLiteral("element")}}));
        QCOMPARE(parameter.value(QStringLiteral("old")).toObject(),
                 (QJsonObject{{QStringLiteral("Device ID"), QStringLiteral("1")}}));
        QCOMPARE(parameter.value(QStringLiteral("new")).toObject(),
                 (QJsonObject{{QStringLiteral("Device ID"), QStringLiteral("8")}}));
        // A row's place carries its row number and a column field, while a parameter's carries an
        // element field.
        const QJsonObject row = changes.at(1).toObject();
        QCOMPARE(row.value(QStringLiteral("place")).toObject(),
                 (QJsonObject{{QStringLiteral("document"), QStringLiteral("var.xml")},
                              {QStringLiteral("row"), 2},
                              {QStringLiteral("field"), QStringLiteral("Address Word")},
                              {QStringLiteral("fieldKind"), QStringLiteral("column")}}));
        const QJsonObject added = changes.at(2).toObject();
        QCOMPARE(added.value(QStringLiteral("kind")).toString(), QStringLiteral("added"));
        QVERIFY(!added.contains(QStringLiteral("old")));
        QCOMPARE(added.value(QStringLiteral("new")).toObject().value(QStringLiteral("Address Word")).toString(),
                 QStringLiteral("3"));
        // A removed row has no row in its place. Its old position is given as oldRow instead, and
        // there is no "new".
        const QJsonObject removed = changes.at(3).toObject();
        QCOMPARE(removed.value(QStringLiteral("kind")).toString(), QStringLiteral("removed"));
        QCOMPARE(removed.value(QStringLiteral("oldRow")).toInt(), 3);
        QVERIFY(!removed.value(QStringLiteral("place")).toObject().contains(QStringLiteral("row")));
        QVERIFY(!removed.contains(QStringLiteral("new")));
        QCOMPARE(json.value(QStringLiteral("image")).toObject().value(QStringLiteral("identical")).toBool(), false);
    }

    // Against the image sent: what the device would get, from both images
    // decoded; a project unchanged since counts none.
    void CompareWithSentImage_WhatTheDeviceWouldGet()
    {
        const QTemporaryDir a;
        const QTemporaryDir b;
        // The image of the plain project stands for the one sent.
        const QByteArray sent = ComposedImage(WriteProject(a, {}));
        QList<Row> rows = StandardRows(4);
        rows[0] = WithAttribute(rows[0], QStringLiteral("Read_Write"), QStringLiteral("1"));
        const QString project =
            WriteProject(b, {PargenXml({{"Time_Out", "2000"}}), VarXml(rows), PdoXml({{"TP2_Dimension", "0"}})});

        // The sent image is decoded and compared with the project, giving document lines as for
        // two folders.
        const ProjectDiff diff = CompareWithSentImage(project, sent);

        QCOMPARE(DiffText(diff).section(QStringLiteral("image: "), 0, 0),
                 QStringLiteral("pargen.xml\n"
                                "  TimeOut (ms): 1000 -> 2000\n"
                                "var.xml\n"
                                "  $2000 row 1: Read/Write RO - Holding Register (Fun 3) -> RW - Holding Register (Fun "
                                "3,6)\n"
                                "  $2003 row 4: added: Address Device TCP 192.168.1.3, Address Word 3, Quantity 1, "
                                "Read/Write RO - Holding Register (Fun 3)\n"
                                "pdo.xml\n"
                                "  Transmit PDO 2: Dimension 8 bytes -> 2 bytes\n"));
        // Four changes: TimeOut, row 1, row 4 added and transmit PDO 2's dimension.
        QCOMPARE(CountChangesSinceSent(project, sent), 4);
        // Rewrites folder a with the plain documents, which compose the very image sent, so no
        // change is counted.
        QCOMPARE(CountChangesSinceSent(WriteProject(a, {}), sent), 0);
    }

    void CountChangesSinceSent_Unknown()
    {
        const QTemporaryDir a;
        const QString project = WriteProject(a, {});
        const QByteArray sent = ComposedImage(project);

        // -1 when the count cannot be known: a cut or empty image, or a var.xml that cannot be
        // read.
        QCOMPARE(CountChangesSinceSent(project, sent.left(100)), -1);
        QCOMPARE(CountChangesSinceSent(project, QByteArray()), -1);
        WriteFile(project + QStringLiteral("/var.xml"), "<C_TO_Customer_Protocol><row Index=\"1\"/>");
        QCOMPARE(CountChangesSinceSent(project, sent), -1);
    }
};

QTEST_GUILESS_MAIN(ProjectDiffTest)
#include "test_projectdiff.moc"
