/*
 * Tests CheckGeneralParameters, which checks a GeneralParameters record and returns one Error
 * finding per broken rule, placed in pargen.xml and naming the offending element in Place.Field.
 * Defaults pass. A record with every field bad yields its findings in a fixed order with fixed
 * texts. The transmission-type rows walk the edges of the rule that depends on the Sync tick, and
 * gateway bytes are checked whatever the gateway tick says. Fields reduces a result to its element
 * names, so that the order can be compared as one list.
 */
#include "documents/generalparameterchecks.h"

#include <QTest>

using namespace trellim;

namespace {

// Keeps the findings' order, and gives an empty list when there are none.
QStringList Fields(const Findings& findings)
{
    QStringList fields;
    for (const Finding& finding : findings)
        fields.append(finding.Place.Field);
    return fields;
}

} // namespace

class GeneralParameterChecksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Defaults_Pass() { QCOMPARE(CheckGeneralParameters(GeneralParameterDefaults()), Findings()); }

    // Each text fails in its own way: "256" and "-1" are out of range, "abc" is not a number and
    // "1 " has a trailing blank. "$100" is 256 in hex, and "$FFFFFFFF" parses to -1. The single
    // transmission type 245 raises two findings, with the reserved one first.
    void EveryFieldBad_AllFindingsInCheckOrderWithTheirTexts()
    {
        GeneralParameters values;
        values.CanNsDelay = QString(); // empty counts as -1
        values.CanTpdoTransType = 245; // reserved, and below 252 without Sync
        values.TcpIp = {"256", "-1", "abc", "1 "};
        values.TcpSub = {"$100", "300", "x", "-5"};
        values.TcpGat = {"999", "$FFFFFFFF", " ", "0x1FF"};
        values.Port = "65536";
        values.TimeOut = "0";
        values.DelayTcpMr = "5001";

        const Findings findings = CheckGeneralParameters(values);

        QCOMPARE(Fields(findings),
                 (QStringList{"CAN_NS_Delay", "CAN_TPDO_TransType", "CAN_TPDO_TransType", "TCP_IP_1", "TCP_IP_2",
                              "TCP_IP_3", "TCP_IP_4", "TCP_SUB_1", "TCP_SUB_2", "TCP_SUB_3", "TCP_SUB_4", "TCP_GAT_1",
                              "TCP_GAT_2", "TCP_GAT_3", "TCP_GAT_4", "Port", "Time_Out", "Delay_TCP_MR"}));
        // Every finding is placed in pargen.xml and is an Error, whatever field it concerns.
        QStringList messages;
        for (const Finding& finding : findings) {
            QCOMPARE(finding.Place.Document, QStringLiteral("pargen.xml"));
            QCOMPARE(finding.Level, Severity::Error);
            messages.append(finding.Message);
        }
        // The texts are compared character for character, so any edit to a message breaks this
        // test.
        QCOMPARE(
            messages,
            (QStringList{"Delay Error!! The value have to be between 0 and 255 seconds.",
                         "Trasmission Type Error!! The values from 241 to 251 are reserved.",
                         "Trasmission Type Error!! If Sync is not checked the possible values are from 252 to 255.",
                         "IP 1 Error!! The value have to be between 0 and 255.",
                         "IP 2 Error!! The value have to be between 0 and 255.",
                         "IP 3 Error!! The value have to be between 0 and 255.",
                         "IP 4 Error!! The value have to be between 0 and 255.",
                         "SubNet Mask 1 Error!! The value have to be between 0 and 255.",
                         "SubNet Mask 2 Error!! The value have to be between 0 and 255.",
                         "SubNet Mask 3 Error!! The value have to be between 0 and 255.",
                         "SubNet Mask 4 Error!! The value have to be between 0 and 255.",
                         "Gateway 1 Error!! The value have to be between 0 and 255.",
                         "Gateway 2 Error!! The value have to be between 0 and 255.",
                         "Gateway 3 Error!! The value have to be between 0 and 255.",
                         "Gateway 4 Error!! The value have to be between 0 and 255.",
                         "Port Error!! The value have to be between 0 and 65535 seconds.",
                         "TimeOut Error!! The vaule have to be major of zero.",
                         "Delay TPDO ModReq Error!! The value have to be between 0 and 5000 ms."}));
    }

    // The rows probe each edge of the transmission-type rule. With Sync ticked, 0 to 240 and 252
    // pass, 241 to 251 are reserved, and 253 to 255 get the with-Sync text. Without Sync, only 252
    // to 255 pass, and 251 reports the reserved text first.
    void TransmissionType_data()
    {
        QTest::addColumn<bool>("sync");
        QTest::addColumn<int>("transType");
        QTest::addColumn<QString>("message"); // empty: passes

        const QString reserved = "Trasmission Type Error!! The values from 241 to 251 are reserved.";
        const QString withSync =
            "Trasmission Type Error!! If Sync is checked the possible values are from 0 to 240 and 252.";
        const QString withoutSync =
            "Trasmission Type Error!! If Sync is not checked the possible values are from 252 to 255.";
        QTest::newRow("sync 0") << true << 0 << QString();
        QTest::newRow("sync 240") << true << 240 << QString();
        QTest::newRow("sync 241") << true << 241 << reserved;
        QTest::newRow("sync 251") << true << 251 << reserved;
        QTest::newRow("sync 252") << true << 252 << QString();
        QTest::newRow("sync 253") << true << 253 << withSync;
        QTest::newRow("sync 255") << true << 255 << withSync;
        QTest::newRow("no sync 0") << false << 0 << withoutSync;
        QTest::newRow("no sync 251") << false << 251 << reserved;
        QTest::newRow("no sync 252") << false << 252 << QString();
        QTest::newRow("no sync 255") << false << 255 << QString();
    }

    // Only the first finding's message is compared, with an empty string standing for no finding.
    // The empty rows show that every other default-constructed field passes.
    void TransmissionType()
    {
        QFETCH(bool, sync);
        QFETCH(int, transType);
        QFETCH(QString, message);
        GeneralParameters values;
        values.CanTpdoSync = sync;
        values.CanTpdoTransType = transType;

        const Findings findings = CheckGeneralParameters(values);

        QCOMPARE(findings.isEmpty() ? QString() : findings.first().Message, message);
    }

    // With the gateway unticked, a byte of 256 in the fourth gateway part is still reported, and
    // it is the only finding.
    void GatewayAddress_CheckedEvenWhenGatewayNotUsed()
    {
        GeneralParameters values;
        values.EnableGat = false;
        values.TcpGat[3] = "256";

        QCOMPARE(Fields(CheckGeneralParameters(values)), QStringList{"TCP_GAT_4"});
    }
};

QTEST_GUILESS_MAIN(GeneralParameterChecksTest)
#include "test_generalparameterchecks.moc"
