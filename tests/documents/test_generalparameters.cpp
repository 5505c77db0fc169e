/*
 * Tests the pargen.xml model: the GeneralParameterFields table ties each element to a default
 * text, a label, a widget and a slot in the image's general block. The tests cover reading a
 * parsed document into GeneralParameters with a fallback rule per element, writing values back
 * byte for byte, and what ReadGeneralParameters reports for a missing or malformed file. FromBytes
 * parses bytes and converts them. WrittenText builds a fresh document from values, so each reading
 * rule is checked through the text that element gets when written.
 */
#include "documents/error.h"
#include "documents/generalparameters.h"
#include "documents/xmldocument.h"

#include "common/defaultpargen.h"
#include "common/testfiles.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>
#include <utility>

using namespace trellim;
using trellim::fixtures::ReadFile;
using trellim::fixtures::WriteFile;

namespace {

// Works on an in-memory document, so no file is touched.
GeneralParameters FromBytes(const QByteArray& bytes)
{
    XmlDocument document;
    document.LoadFromBytes(bytes);
    return GeneralParametersFromDocument(document);
}

// The text each element gets when values are written back.
QString WrittenText(const GeneralParameters& values, const QString& element)
{
    // Looks the element up as a direct child of the General_Parameter root of the built document.
    XmlDocument document;
    BuildGeneralParametersDocument(document, values);
    return XmlDocument::ElementText(
        XmlDocument::FirstChildElement(document.FirstTopLevelElement("General_Parameter"), element));
}

} // namespace

class GeneralParametersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The one table of pargen.xml agrees with the model's defaults and lays
    // the image's general block out without gaps.
    void Table_DefaultsOffsetsAndWidgets()
    {
        // Each table entry's default text must match the model defaults, and looking up its
        // element name must return that same entry. Entries with an ImageOffset below 25 must
        // follow one another without gaps, each starting where the previous width ended, and
        // together they must fill exactly 25; entries at 25 or above are skipped.
        const GeneralParameters defaults = GeneralParameterDefaults();
        int offset = 0;
        QSet<QString> widgets;
        for (const GeneralParameterField& field : GeneralParameterFields) {
            QCOMPARE(GeneralParameterText(defaults, field), QLatin1String(field.DefaultText));
            QCOMPARE(GeneralParameterFieldOf(QLatin1String(field.Element)), &field);
            widgets.insert(QLatin1String(field.Widget));
            if (field.ImageOffset < 25) {
                QCOMPARE(field.ImageOffset, offset);
                offset += field.ImageWidth;
            }
        }
        QCOMPARE(offset, 25);
        // Equal sizes mean no two entries share a widget. A name that is not a field, such as the
        // root, gives nullptr.
        QCOMPARE(widgets.size(), qsizetype(GeneralParameterFields.size()));
        QCOMPARE(GeneralParameterFieldOf(QStringLiteral("General_Parameter")), nullptr);
    }

    // The dialog and the report show these texts exactly; the bytes of an
    // address share their row's label.
    void Labels_AsTheDialogShowsThem()
    {
        // Labels are compared exactly, including the trailing blank after "Delay".
        const QList<std::pair<const char*, QString>> labels = {
            {"CAN_Dev_ID", "Device ID"},
            {"CAN_Baud", "Baud Rate"},
            {"CAN_Start", "Set Operational State at Start-Up"},
            {"CAN_Net_Start", "Network Start at Start-Up"},
            {"CAN_NS_Delay", "Delay "},
            {"CAN_TPDO_Sync", "Send TPDOs on SYNC"},
            {"CAN_TPDO_On_Change", "Send TPDOs on Change"},
            {"CAN_TPDO_TransType", "Transmission Type"},
            {"TCP_IP_1", "IP Address"},
            {"TCP_IP_4", "IP Address"},
            {"TCP_SUB_1", "SubNet Mask"},
            {"TCP_SUB_4", "SubNet Mask"},
            {"Time_Out", "TimeOut (ms)"},
            {"Port", "Port"},
            {"Enable_Gat", "Gateway"},
            {"TCP_GAT_1", "Gateway"},
            {"TCP_GAT_4", "Gateway"},
            {"Delay_TCP_MR", "Delay TPDO ModReq"},
        };
        for (const auto& [element, label] : labels)
            QCOMPARE(GeneralParameterLabel(element), label);
        // The static_assert needs GeneralParameterFieldNamed to work at compile time and places
        // Port at index 17. At run time an unknown name throws std::out_of_range, where
        // GeneralParameterFieldOf gives nullptr.
        static_assert(&GeneralParameterFieldNamed("Port") == &GeneralParameterFields[17]);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, GeneralParameterFieldNamed("General_Parameter"));
    }

    // The written file must equal kDefaultPargenBytes to the byte.
    void Write_Defaults_ExactBytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("pargen.xml");

        WriteGeneralParameters(path, GeneralParameterDefaults());

        QCOMPARE(ReadFile(path), kDefaultPargenBytes);
    }

    // Each row gives the children placed under General_Parameter, the element to inspect and the
    // text it is written back with. The device ID clamps 200 to 127 and turns zero or a non-number
    // into 1. Baud values outside the list become -1, but text that is not a number becomes 0. A
    // tick is set only by the value 1, in any accepted integer form.
    void Read_ElementRules_data()
    {
        QTest::addColumn<QByteArray>("children");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("written");

        QTest::newRow("dev id above range") << QByteArray("<CAN_Dev_ID>200</CAN_Dev_ID>") << "CAN_Dev_ID"
                                            << "127";
        QTest::newRow("dev id zero") << QByteArray("<CAN_Dev_ID>0</CAN_Dev_ID>") << "CAN_Dev_ID"
                                     << "1";
        QTest::newRow("dev id not a number") << QByteArray("<CAN_Dev_ID>abc</CAN_Dev_ID>") << "CAN_Dev_ID"
                                             << "1";
        QTest::newRow("dev id hex") << QByteArray("<CAN_Dev_ID>$7F</CAN_Dev_ID>") << "CAN_Dev_ID"
                                    << "127";
        QTest::newRow("baud out of list") << QByteArray("<CAN_Baud>9</CAN_Baud>") << "CAN_Baud"
                                          << "-1";
        QTest::newRow("baud negative") << QByteArray("<CAN_Baud>-1</CAN_Baud>") << "CAN_Baud"
                                       << "-1";
        QTest::newRow("baud not a number") << QByteArray("<CAN_Baud>fast</CAN_Baud>") << "CAN_Baud"
                                           << "0";
        QTest::newRow("baud last") << QByteArray("<CAN_Baud>7</CAN_Baud>") << "CAN_Baud"
                                   << "7";
        QTest::newRow("tick 2 clears") << QByteArray("<CAN_Start>2</CAN_Start>") << "CAN_Start"
                                       << "0";
        QTest::newRow("tick hex 1") << QByteArray("<CAN_Net_Start>$1</CAN_Net_Start>") << "CAN_Net_Start"
                                    << "1";
        QTest::newRow("tick text clears") << QByteArray("<Enable_Gat>yes</Enable_Gat>") << "Enable_Gat"
                                          << "0";
        QTest::newRow("tick 1") << QByteArray("<CAN_TPDO_On_Change> 1</CAN_TPDO_On_Change>") << "CAN_TPDO_On_Change"
                                << "1";
        // A missing or unreadable transmission type depends on the Sync tick found anywhere in the
        // file, even later: 1 when ticked, 255 when not. Out-of-range numbers clamp, 300 to 255
        // and -3 to 0.
        QTest::newRow("transtype missing, sync ticked")
            << QByteArray("<CAN_TPDO_Sync>1</CAN_TPDO_Sync>") << "CAN_TPDO_TransType"
            << "1";
        QTest::newRow("transtype bad, sync ticked later in file")
            << QByteArray("<CAN_TPDO_TransType>x</CAN_TPDO_TransType><CAN_TPDO_Sync>1</CAN_TPDO_Sync>")
            << "CAN_TPDO_TransType"
            << "1";
        QTest::newRow("transtype missing, no sync") << QByteArray() << "CAN_TPDO_TransType"
                                                    << "255";
        QTest::newRow("transtype above range")
            << QByteArray("<CAN_TPDO_TransType>300</CAN_TPDO_TransType>") << "CAN_TPDO_TransType"
            << "255";
        QTest::newRow("transtype below range")
            << QByteArray("<CAN_TPDO_TransType>-3</CAN_TPDO_TransType>") << "CAN_TPDO_TransType"
            << "0";
        // An empty Port stays empty, while a missing one takes 502; a missing Time_Out takes 1000.
        // Address bytes and the delay are kept exactly as typed, blanks and hex prefixes included.
        QTest::newRow("empty port stays empty") << QByteArray("<Port/>") << "Port"
                                                << "";
        QTest::newRow("missing port") << QByteArray("<Time_Out>5</Time_Out>") << "Port"
                                      << "502";
        QTest::newRow("missing time-out") << QByteArray("<Port>503</Port>") << "Time_Out"
                                          << "1000";
        QTest::newRow("hex IP kept as typed") << QByteArray("<TCP_IP_1>$0A</TCP_IP_1>") << "TCP_IP_1"
                                              << "$0A";
        QTest::newRow("blank kept") << QByteArray("<TCP_GAT_4> 7</TCP_GAT_4>") << "TCP_GAT_4"
                                    << " 7";
        QTest::newRow("unchecked text kept") << QByteArray("<CAN_NS_Delay>soon</CAN_NS_Delay>") << "CAN_NS_Delay"
                                             << "soon";
        // An element that holds child elements is read as its default, even if it also holds a
        // number.
        QTest::newRow("nested elements fall back") << QByteArray("<TCP_SUB_4><x/></TCP_SUB_4>") << "TCP_SUB_4"
                                                   << "0";
        QTest::newRow("nested dev id falls back") << QByteArray("<CAN_Dev_ID>5<x/></CAN_Dev_ID>") << "CAN_Dev_ID"
                                                  << "1";
        // Only the first of repeated elements counts, and unknown elements and element order are
        // ignored.
        QTest::newRow("first match wins") << QByteArray("<Port>1</Port><Port>2</Port>") << "Port"
                                          << "1";
        QTest::newRow("any order, others ignored")
            << QByteArray("<Other>9</Other><Delay_TCP_MR>7</Delay_TCP_MR><CAN_Dev_ID>3</CAN_Dev_ID>") << "Delay_TCP_MR"
            << "7";
    }
    void Read_ElementRules()
    {
        QFETCH(QByteArray, children);
        QFETCH(QString, element);
        QFETCH(QString, written);

        const GeneralParameters values = FromBytes("<General_Parameter>" + children + "</General_Parameter>");

        QCOMPARE(WrittenText(values, element), written);
    }

    // A root with no children gives every default. A root of any other name is ignored entirely,
    // so its Port is not read.
    void Read_EmptyOrOtherRoot_GivesDefaults()
    {
        QCOMPARE(FromBytes("<General_Parameter/>"), GeneralParameterDefaults());
        // Only the root by name counts; a declaration or comment before it is ignored.
        QCOMPARE(
            FromBytes("<?xml version=\"1.0\"?><!-- x --><General_Parameter><Port>1</Port></General_Parameter>").Port,
            QStringLiteral("1"));
        QCOMPARE(FromBytes("<Parameters><Port>1</Port></Parameters>"), GeneralParameterDefaults());
    }

    // A missing file reports FileFound false and leaves the caller's values, here a typed Port,
    // untouched.
    void Read_MissingFile_LeavesValues()
    {
        QTemporaryDir dir;
        GeneralParameters values;
        values.Port = QStringLiteral("typed");

        QVERIFY(!ReadGeneralParameters(dir.filePath("pargen.xml"), values).FileFound);

        QCOMPARE(values.Port, QStringLiteral("typed"));
    }

    void Read_NotWellFormed_StopsWithParserTextAndLeavesValues()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("pargen.xml");
        WriteFile(path, "<General_Parameter>\n<Port>1</Port>\n");
        GeneralParameters values = GeneralParameterDefaults();

        const GeneralParametersRead read = ReadGeneralParameters(path, values);

        QVERIFY(read.FileFound);
        QVERIFY(read.Stop);
        QVERIFY2(read.Stop->Message.contains("\nLine: 3\n"), qPrintable(read.Stop->Message));
        QCOMPARE(values, GeneralParameterDefaults());
    }

    // The values sit at edges the reader must not alter: device ID 127, baud 7, transmission type
    // 0 with Sync ticked and an empty Port. Texts in hex, with a leading blank or with a 0x prefix
    // are included too. Reading the file back into a default-constructed record must give them all
    // unchanged.
    void WriteRead_RoundTrip()
    {
        GeneralParameters values;
        values.CanDevId = 127;
        values.CanBaud = 7;
        values.CanStart = true;
        values.CanNetStart = true;
        values.CanNsDelay = QStringLiteral("0x10");
        values.CanTpdoSync = true;
        values.CanTpdoOnChange = true;
        values.CanTpdoTransType = 0;
        values.TcpIp = {"10", " 0", "$00", "1"};
        values.TcpSub = {"255", "255", "0", "0"};
        values.TimeOut = QStringLiteral("1");
        values.Port = QString();
        values.EnableGat = true;
        values.TcpGat = {"10", "0", "0", "254"};
        values.DelayTcpMr = QStringLiteral("5000");
        QTemporaryDir dir;
        const QString path = dir.filePath("pargen.xml");
        GeneralParameters read;

        WriteGeneralParameters(path, values);
        QVERIFY(ReadGeneralParameters(path, read).FileFound);

        QCOMPARE(read, values);
    }
};

QTEST_GUILESS_MAIN(GeneralParametersTest)
#include "test_generalparameters.moc"
