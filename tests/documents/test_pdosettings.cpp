/*
 * Checks how PDO settings map onto the PDO_Setting XML document and back. BuildPdoDocument writes
 * the document, WritePdoSettings and ReadPdoSettings go through a file, and
 * PdoSettingsFromDocument loads a parsed document into a PdoSettings passed by reference. Tests
 * start that target from WithLengths, with known lengths and a "stale" mnemonic, so leftovers show
 * what loading replaced. Sample supplies edge values a round trip must keep. The tests pin down
 * the loading rules: a missing file gives the defaults, a missing element stops PDOs 1 and 2 but
 * is read leniently in 3 and 4, and a bad document stops before any value is taken.
 */
#include "documents/pdosettings.h"
#include "documents/xmldocument.h"

#include "common/testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace trellim;
using trellim::fixtures::WriteFile;

namespace {

constexpr auto T = PdoDirection::Transmit;
constexpr auto R = PdoDirection::Receive;

// Returns "<missing>" for an absent element so a test can tell it apart from an element that is
// present with empty text.
QString Text(const XmlDocument& document, const QString& pdo, const QString& name)
{
    const QDomElement pdoElement = XmlDocument::FirstChildElement(document.FirstTopLevelElement("PDO_Setting"), pdo);
    const QDomElement element = XmlDocument::FirstChildElement(pdoElement, name);
    return element.isNull() ? QStringLiteral("<missing>") : XmlDocument::ElementText(element);
}

// Settings whose length selectors all sit at position 0, to see which ones loading reached.
PdoSettings WithLengths(int length)
{
    // Besides the lengths, the first word of every PDO gets the mnemonic "stale". A load that
    // reaches a PDO must overwrite it, and one that does not reach it leaves it in place.
    PdoSettings settings;
    for (auto* group : {&settings.Transmit, &settings.Receive}) {
        for (PdoCells& cells : *group) {
            cells.Length = length;
            cells.Words[0].Mnemonic = QStringLiteral("stale");
        }
    }
    return settings;
}

PdoSettings Sample()
{
    // Starts from the defaults and changes a few cells. The changes cover a non-ASCII mnemonic,
    // XML specials "<&>", a blank-only mnemonic, Selector -1, and lengths 0, -1 and 1; each must
    // come back exactly as written.
    PdoSettings settings = PdoDefaults();
    settings.Pdo(T, 1).Selector = 3;
    settings.Pdo(T, 1).Words[0] = {"192.168.1.125", "$FFFF", "0x10", QString::fromUtf8("Température")};
    settings.Pdo(T, 2).Words[3] = {"0.0.0.0", "65535", "", "  "};
    settings.Pdo(T, 2).Length = 0;
    settings.Pdo(T, 4).Words[1] = {"255.255.255.255", "", "7", "x"};
    settings.Pdo(R, 1).Selector = -1;
    settings.Pdo(R, 1).Words[2] = {"10.0.0.1", "31", "", QString::fromUtf8("温度 <&>")};
    settings.Pdo(R, 2).Length = -1;
    settings.Pdo(R, 4).Words[3] = {"", "12", "", "no device"};
    settings.Pdo(R, 4).Length = 1;
    return settings;
}

// One word of the settings and the cells it should hold.
struct WordCell {
    PdoDirection direction = T;
    int pdo = 1;
    int word = 1;
    PdoWordCells text;
};

} // namespace

// Needed so WordCell can be a QTest data column.
Q_DECLARE_METATYPE(WordCell)

class PdoSettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Word elements are built as direction letter, "P", PDO number, "_W", word number and field;
    // the length element ends in "_Dimension".
    void Names()
    {
        QCOMPARE(PdoWordElementName(T, 3, 2, PdoWordField::DeltaSend), QStringLiteral("TP3_W2_Delta_Send"));
        QCOMPARE(PdoWordElementName(R, 1, 5, PdoWordField::AddDevIpB4), QStringLiteral("RP1_W5_Add_Dev_IP_B4"));
        QCOMPARE(PdoLengthElementName(R, 4), QStringLiteral("RP4_Dimension"));
        QCOMPARE(PdoElementName(T, 2), QStringLiteral("Trasmite_PDO2"));
        QCOMPARE(PdoElementName(R, 3), QStringLiteral("Recive_PDO3"));
    }

    // The child counts follow from the layout. Transmit PDO1 has 8 words: words 1 to 4 carry 7
    // elements (four octets, Add_Data, Add_Mnemonic, Delta_Send) and words 5 to 8 carry 6. That
    // gives 4×7+4×6=52, plus ComboBox and Dimension, for 54. Receive words never carry Delta_Send,
    // so receive PDO1 is 8×6+2=50. PDOs 3 and 4 have 4 words, giving 30 and 26.
    void Write_NoInput_CompleteDocument()
    {
        XmlDocument document;

        BuildPdoDocument(document, PdoDefaults());

        const QDomElement root = document.FirstTopLevelElement("PDO_Setting");
        const QStringList pdos = {"Trasmite_PDO1", "Trasmite_PDO2", "Trasmite_PDO3", "Trasmite_PDO4",
                                  "Recive_PDO1",   "Recive_PDO2",   "Recive_PDO3",   "Recive_PDO4"};
        const QList<int> counts = {54, 54, 30, 30, 50, 50, 26, 26};
        QCOMPARE(XmlDocument::ChildCount(root), 8);
        int total = 0;
        for (int i = 0; i < 8; ++i) {
            const QDomNode pdo = XmlDocument::ChildAt(root, i);
            QCOMPARE(pdo.nodeName(), pdos[i]);
            QCOMPARE(XmlDocument::ChildCount(pdo), counts[i]);
            total += counts[i];
        }
        QCOMPARE(total, 320);
        // The transmit PDO1 selector defaults to "0", while Recive_PDO3's ComboBox exists but is
        // empty.
        QCOMPARE(Text(document, "Trasmite_PDO1", "ComboBox"), QStringLiteral("0"));
        QCOMPARE(Text(document, "Recive_PDO3", "ComboBox"), QString());
        QCOMPARE(Text(document, "Trasmite_PDO3", "TP3_W2_Delta_Send"), QStringLiteral("1000"));
        QCOMPARE(Text(document, "Recive_PDO4", "RP4_Dimension"), QStringLiteral("3"));
        QCOMPARE(Text(document, "Recive_PDO2", "RP2_W8_Add_Dev_IP_B3"), QStringLiteral("0"));
        QCOMPARE(Text(document, "Recive_PDO2", "RP2_W8_Add_Data"), QStringLiteral("0"));
        QCOMPARE(Text(document, "Recive_PDO2", "RP2_W8_Delta_Send"), QStringLiteral("<missing>"));
        QCOMPARE(Text(document, "Trasmite_PDO1", "TP1_W5_Delta_Send"), QStringLiteral("<missing>"));

        // In the defaults the first four words of transmit PDO1 are written as empty elements
        // while words 5 to 8 hold "0". Delta_Send defaults to 1000 throughout.
        const QByteArray bytes = document.ToBytes();
        QVERIFY(bytes.startsWith(
            "<PDO_Setting><Trasmite_PDO1><ComboBox>0</ComboBox><TP1_W1_Add_Dev_IP_B1/><TP1_W1_Add_Dev_IP_B2/>"
            "<TP1_W1_Add_Dev_IP_B3/><TP1_W1_Add_Dev_IP_B4/><TP1_W1_Add_Data/><TP1_W1_Add_Mnemonic/>"
            "<TP1_W1_Delta_Send>1000</TP1_W1_Delta_Send><TP1_W2_Add_Dev_IP_B1/>"));
        QVERIFY(bytes.contains(
            "<TP1_W4_Delta_Send>1000</TP1_W4_Delta_Send><TP1_W5_Add_Dev_IP_B1>0</TP1_W5_Add_Dev_IP_B1>"
            "<TP1_W5_Add_Dev_IP_B2>0</TP1_W5_Add_Dev_IP_B2><TP1_W5_Add_Dev_IP_B3>0</TP1_W5_Add_Dev_IP_B3>"
            "<TP1_W5_Add_Dev_IP_B4>0</TP1_W5_Add_Dev_IP_B4><TP1_W5_Add_Data>0</TP1_W5_Add_Data><TP1_W5_Add_Mnemonic/>"
            "<TP1_W6_Add_Dev_IP_B1>0"));
        QVERIFY(bytes.contains("<TP1_W8_Add_Mnemonic/><TP1_Dimension>3</TP1_Dimension></Trasmite_PDO1>"));
        QVERIFY(bytes.contains("<RP3_W4_Add_Mnemonic/><RP3_Dimension>3</RP3_Dimension></Recive_PDO3>"));
        QVERIFY(bytes.endsWith("<RP4_Dimension>3</RP4_Dimension></Recive_PDO4></PDO_Setting>"));
        // The document is written on one line, with no indentation or line breaks.
        QVERIFY(!bytes.contains('\n'));
    }

    void Write_CellsConverted()
    {
        PdoSettings settings = PdoDefaults();
        settings.Pdo(T, 1).Words[0].AddDev = QStringLiteral("$C0.$A8.$01.$7D");
        settings.Pdo(T, 1).Words[1].AddDev = QStringLiteral(" 10.0.0.1");
        settings.Pdo(T, 1).Words[0].AddData = QStringLiteral("$FFFF");
        settings.Pdo(T, 1).Selector = -1;
        settings.Pdo(T, 3).Selector = 2;
        settings.Pdo(R, 2).Length = -1;
        XmlDocument document;

        BuildPdoDocument(document, settings);

        QCOMPARE(Text(document, "Trasmite_PDO1", "TP1_W1_Add_Dev_IP_B1"), QStringLiteral("192"));
        QCOMPARE(Text(document, "Trasmite_PDO1", "TP1_W1_Add_Dev_IP_B3"), QStringLiteral("1"));
        QCOMPARE(Text(document, "Trasmite_PDO1", "TP1_W1_Add_Dev_IP_B4"), QStringLiteral("125"));
        QCOMPARE(Text(document, "Trasmite_PDO1", "TP1_W2_Add_Dev_IP_B1"), QStringLiteral("10"));
        QCOMPARE(Text(document, "Trasmite_PDO1", "TP1_W1_Add_Data"), QStringLiteral("$FFFF"));
        QCOMPARE(Text(document, "Trasmite_PDO1", "ComboBox"), QStringLiteral("-1"));
        // The selector of transmit PDO3 is not written: ComboBox stays empty even with Selector 2.
        QCOMPARE(Text(document, "Trasmite_PDO3", "ComboBox"), QString());
        QCOMPARE(Text(document, "Recive_PDO2", "RP2_Dimension"), QStringLiteral("-1"));
    }

    void WriteRead_RoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("pdo.xml");
        const PdoSettings written = Sample();
        // Starting from stale values means equality proves every cell and length was overwritten
        // by the load.
        PdoSettings read = WithLengths(0);

        WritePdoSettings(path, written);
        const PdoLoadResult result = ReadPdoSettings(path, read);

        // On failure, prints the stop message, if any, as the reason.
        QVERIFY2(result.Complete(), qPrintable(result.Stop ? result.Stop->Message : QString()));
        QCOMPARE(read, written);
    }

    // A missing file is not a failure: the load is complete and every PDO takes its default.
    // Transmit words get Delta Send "1000" and receive words get none.
    void Read_MissingFile_Defaults()
    {
        QTemporaryDir dir;
        PdoSettings settings = WithLengths(0);

        const PdoLoadResult result = ReadPdoSettings(dir.filePath("pdo.xml"), settings);

        QVERIFY(result.Complete());
        QCOMPARE(settings, PdoDefaults());
        QCOMPARE(settings.Pdo(T, 4).Words[3].DeltaSend, QStringLiteral("1000"));
        QCOMPARE(settings.Pdo(R, 1).Words[0].DeltaSend, QString());
    }

    void Read_Fixture_CellsAndSelectors()
    {
        PdoSettings settings = WithLengths(0);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pdo.xml"));
        fixtures::WriteFile(path, fixtures::PdoXml(fixtures::MixedPdoOverrides()));

        const PdoLoadResult result = ReadPdoSettings(path, settings);

        QVERIFY2(result.Complete(), qPrintable(result.Stop ? result.Stop->Message : QString()));
        QCOMPARE(settings.Pdo(T, 1).Words[0],
                 (PdoWordCells{"192.168.1.125", "$FFFF", "0x10", QString::fromUtf8("Température")}));
        QCOMPARE(settings.Pdo(T, 2).Words[2].AddDev, QStringLiteral("192.168.1.125"));
        QCOMPARE(settings.Pdo(T, 3).Words[3], (PdoWordCells{"10.1.2.3", "7", "", ""}));
        QCOMPARE(settings.Pdo(R, 1).Words[0], (PdoWordCells{"172.16.0.9", "0", "", QString::fromUtf8("Valve 温度")}));
        QCOMPARE(settings.Pdo(R, 3).Words[0].Mnemonic, QStringLiteral("r3"));
        // A selector or length text outside its range reads as -1, while a length that is no
        // number at all reads as 3, the default length.
        QCOMPARE(settings.Pdo(T, 1).Selector, 2);
        QCOMPARE(settings.Pdo(T, 2).Selector, -1); // "9"
        QCOMPARE(settings.Pdo(R, 1).Selector, 1);  // "$1"
        QCOMPARE(settings.Pdo(T, 1).Length, -1);   // "7"
        QCOMPARE(settings.Pdo(T, 4).Length, 3);    // "x"
        QCOMPARE(settings.Pdo(R, 2).Length, 2);    // "6" bytes
    }

    // One element taken out of a complete document: PDO 1 and 2 are strict, 3 and 4 lenient.
    // The cell column is the word the row looks at and what it reads as; a complete load reads
    // everything else as written, a stop leaves the PDOs after it unreached.
    void Read_MissingElement_data()
    {
        QTest::addColumn<QString>("pdo");
        QTest::addColumn<QString>("element");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<WordCell>("cell");

        // t1w1 is transmit PDO1 word 1 of Sample, expected unchanged. In stop rows it shows that
        // everything read before the stopping element was kept.
        const WordCell t1w1{T, 1, 1, Sample().Pdo(T, 1).Words[0]};
        QTest::newRow("TP1 Add_Data") << "Trasmite_PDO1"
                                      << "TP1_W2_Add_Data" << false << t1w1;
        QTest::newRow("TP2 Add_Mnemonic") << "Trasmite_PDO2"
                                          << "TP2_W4_Add_Mnemonic" << false << t1w1;
        QTest::newRow("RP2 octet B1") << "Recive_PDO2"
                                      << "RP2_W4_Add_Dev_IP_B1" << false << t1w1;
        QTest::newRow("RP1 ComboBox") << "Recive_PDO1"
                                      << "ComboBox" << false << t1w1;
        QTest::newRow("Trasmite_PDO2") << "PDO_Setting"
                                       << "Trasmite_PDO2" << false << t1w1;
        // Removing Recive_PDO2 stops after Recive_PDO1 was read, so receive PDO1 word 3 holds the
        // Sample's cells.
        QTest::newRow("Recive_PDO2, after Recive_PDO1")
            << "PDO_Setting"
            << "Recive_PDO2" << false << WordCell{R, 1, 3, Sample().Pdo(R, 1).Words[2]};
        // With B2 gone, the loader has already taken B1 as "192." when it stops, and the rest of
        // the word stays empty.
        QTest::newRow("TP1 octet B2 of an address: partial cell")
            << "Trasmite_PDO1"
            << "TP1_W1_Add_Dev_IP_B2" << false << WordCell{T, 1, 1, {"192.", "", "", ""}};
        // Word 3 of transmit PDO1 is empty in the Sample, so a missing B2 after an empty B1 is
        // tolerated and loading goes on.
        QTest::newRow("TP1 octet B2 after empty B1") << "Trasmite_PDO1"
                                                     << "TP1_W3_Add_Dev_IP_B2" << true << t1w1;
        QTest::newRow("TP2 Delta_Send") << "Trasmite_PDO2"
                                        << "TP2_W1_Delta_Send" << true << t1w1;
        // A missing Delta_Send is not an error; the cell reads the default 1000 instead of the
        // Sample's 0x10.
        QTest::newRow("TP1 Delta_Send reads 1000")
            << "Trasmite_PDO1"
            << "TP1_W1_Delta_Send" << true
            << WordCell{T, 1, 1, {"192.168.1.125", "$FFFF", "1000", QString::fromUtf8("Température")}};
        QTest::newRow("TP1 Dimension") << "Trasmite_PDO1"
                                       << "TP1_Dimension" << true << t1w1;
        QTest::newRow("TP3 Add_Data") << "Trasmite_PDO3"
                                      << "TP3_W2_Add_Data" << true << t1w1;
        QTest::newRow("TP3 ComboBox") << "Trasmite_PDO3"
                                      << "ComboBox" << true << t1w1;
        QTest::newRow("TP4 octet B2 of an address: partial cell, goes on")
            << "Trasmite_PDO4"
            << "TP4_W2_Add_Dev_IP_B2" << true << WordCell{T, 4, 2, {"255.", "", "7", "x"}};
        QTest::newRow("RP3 octet B1") << "Recive_PDO3"
                                      << "RP3_W1_Add_Dev_IP_B1" << true << t1w1;
        QTest::newRow("RP4 Add_Mnemonic") << "Recive_PDO4"
                                          << "RP4_W1_Add_Mnemonic" << true << t1w1;
        // A whole lenient PDO removed reads as its defaults.
        QTest::newRow("Trasmite_PDO4") << "PDO_Setting"
                                       << "Trasmite_PDO4" << true
                                       << WordCell{T, 4, 2, PdoDefaults().Pdo(T, 4).Words[1]};
        QTest::newRow("RP1 filler") << "Recive_PDO1"
                                    << "RP1_W6_Add_Data" << true << t1w1;
    }
    // Builds the Sample document and removes the named element; the QVERIFY makes sure the element
    // existed, so a row cannot pass by naming nothing. The parent is the root when the row's pdo
    // is "PDO_Setting".
    void Read_MissingElement()
    {
        QFETCH(QString, pdo);
        QFETCH(QString, element);
        QFETCH(bool, complete);
        QFETCH(WordCell, cell);
        XmlDocument document;
        BuildPdoDocument(document, Sample());
        QDomElement root = document.FirstTopLevelElement("PDO_Setting");
        QDomElement parent = pdo == u"PDO_Setting" ? root : XmlDocument::FirstChildElement(root, pdo);
        QVERIFY(!parent.removeChild(XmlDocument::FirstChildElement(parent, element)).isNull());
        PdoSettings settings = WithLengths(0);

        const PdoLoadResult result = PdoSettingsFromDocument(document, settings);

        QCOMPARE(result.Complete(), complete);
        QCOMPARE(settings.Pdo(cell.direction, cell.pdo).Words[cell.word - 1], cell.text);
        // For a complete load, the whole settings must equal the Sample with only the row's word
        // replaced by the expected cells.
        if (complete) {
            PdoSettings expected = Sample();
            expected.Pdo(cell.direction, cell.pdo).Words[cell.word - 1] = cell.text;
            QCOMPARE(settings, expected);
        } else {
            // A stop names the missing element, and receive PDO4 is never reached in any stop row
            // here.
            QVERIFY2(result.Stop->Message.contains(element), qPrintable(result.Stop->Message));
            QCOMPARE(settings.Pdo(R, 4), (PdoCells{{}, 0, 0})); // not reached: emptied, length kept
        }
    }

    // In a lenient PDO a missing Add_Data reads as empty, unlike a missing Delta_Send, which reads
    // 1000; the word's other cells still load.
    void Read_MissingElement_LenientValues()
    {
        XmlDocument document;
        BuildPdoDocument(document, Sample());
        QDomElement root = document.FirstTopLevelElement("PDO_Setting");
        root.removeChild(XmlDocument::FirstChildElement(root, "Trasmite_PDO4"));
        QDomElement rp4 = XmlDocument::FirstChildElement(root, "Recive_PDO4");
        rp4.removeChild(XmlDocument::FirstChildElement(rp4, "RP4_W4_Add_Data"));
        PdoSettings settings = WithLengths(0);

        QVERIFY(PdoSettingsFromDocument(document, settings).Complete());

        QCOMPARE(settings.Pdo(T, 4), PdoDefaults().Pdo(T, 4));
        QCOMPARE(settings.Pdo(R, 4).Words[3], (PdoWordCells{"", "", "", "no device"}));
    }

    void Read_BadDocument_StopsBeforeAnyValue_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("cause");

        // A parse failure reports the line it happened on.
        QTest::newRow("not well-formed") << QByteArray("<PDO_Setting>\n<Trasmite_PDO1>") << "\nLine: 2\n";
        QTest::newRow("no PDO_Setting") << QByteArray("<Other/>") << "PDO_Setting";
        // Each of these makes a ComboBox unreadable as an integer: text, nothing at all, or a
        // nested element.
        QTest::newRow("ComboBox not an integer")
            << QByteArray("<PDO_Setting><Trasmite_PDO1><ComboBox>aa</ComboBox></Trasmite_PDO1></PDO_Setting>")
            << "'aa'";
        QTest::newRow("empty ComboBox") << QByteArray(
            "<PDO_Setting><Trasmite_PDO1><ComboBox/></Trasmite_PDO1></PDO_Setting>")
                                        << "ComboBox";
        QTest::newRow("nested ComboBox") << QByteArray(
            "<PDO_Setting><Trasmite_PDO1><ComboBox><x/></ComboBox></Trasmite_PDO1></PDO_Setting>")
                                         << "ComboBox";
    }
    // WithLengths(1) gives a known length and selector to compare against.
    void Read_BadDocument_StopsBeforeAnyValue()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, cause);
        QTemporaryDir dir;
        const QString path = dir.filePath("pdo.xml");
        WriteFile(path, bytes);
        PdoSettings settings = WithLengths(1);

        const PdoLoadResult result = ReadPdoSettings(path, settings);

        QVERIFY(!result.Complete());
        QVERIFY2(result.Stop->Message.contains(cause), qPrintable(result.Stop->Message));
        // A bad document clears the words of every PDO but keeps every length and selector, so no
        // value from the file gets in.
        PdoSettings expected = WithLengths(1);
        for (auto* group : {&expected.Transmit, &expected.Receive})
            for (PdoCells& cells : *group)
                cells.Words = {};
        QCOMPARE(settings, expected);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(PdoSettingsTest)
#include "test_pdosettings.moc"
