/*
 * Checks CheckPdoSettings, which looks over a PdoSettings and returns Findings. Each test starts
 * from a blank setting, writes cells through Cell, and compares what comes back. For a failing
 * cell the test checks the message, the place (document "pdo.xml", direction, PDO, word and field)
 * and the Error severity. OneCell runs single-cell cases through the address, Add Data and Delta
 * Send limits. The other tests cover three things: the defaults pass, a receive Delta Send is not
 * looked at, and findings come out in a fixed walk order whatever order the cells were written in.
 */
#include "documents/pdochecks.h"

#include <QTest>

using namespace trellim;

namespace {

// Short aliases so the data rows stay on one line each.
constexpr auto T = PdoDirection::Transmit;
constexpr auto R = PdoDirection::Receive;

// The %1 takes the offending cell text. Every message is this text, kData or kDelta behind a
// prefix "Error in Transmit PDOn!! " or "Error in Recive PDOn!! ", trailing space included.
const QString kAddress = QStringLiteral("Address Device TCP [%1] must be a valid TCP IP Address (Ex. 192.168.1.125). ");
const QString kData = QStringLiteral("Address Data must be between 0 and $FFFF. ");
const QString kDelta = QStringLiteral("Value of Delta Send must be between 0 and $FFFF. ");

// A setting where every cell is empty, Delta Send included.
PdoSettings Blank()
{
    return PdoSettings{};
}

// Returns a reference into settings so a test can assign the cell directly. word counts from 1, so
// word 3 is Words[2]. Any column that is none of the three constants falls through to Mnemonic,
// which is how the "Mnemonic" rows reach it.
QString& Cell(PdoSettings& settings, PdoDirection direction, int pdo, int word, const QString& column)
{
    PdoWordCells& cells = settings.Pdo(direction, pdo).Words[static_cast<std::size_t>(word - 1)];
    if (column == PdoAddDevColumn)
        return cells.AddDev;
    if (column == PdoAddDataColumn)
        return cells.AddData;
    if (column == PdoDeltaSendColumn)
        return cells.DeltaSend;
    return cells.Mnemonic;
}

} // namespace

// Lets PdoDirection travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(trellim::PdoDirection)

class PdoChecksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void OneCell_data()
    {
        QTest::addColumn<PdoDirection>("direction");
        QTest::addColumn<int>("pdo");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message"); // empty: the cell passes

        QTest::newRow("address missing a part") << T << 2 << PdoAddDevColumn << "192.168.1"
                                                << "Error in Transmit PDO2!! " + kAddress.arg("192.168.1");
        QTest::newRow("octet 256") << R << 1 << PdoAddDevColumn << "256.1.1.1"
                                   << "Error in Recive PDO1!! " + kAddress.arg("256.1.1.1");
        QTest::newRow("five parts") << T << 4 << PdoAddDevColumn << "1.2.3.4.5"
                                    << "Error in Transmit PDO4!! " + kAddress.arg("1.2.3.4.5");
        QTest::newRow("lowest address") << T << 1 << PdoAddDevColumn << "0.0.0.0"
                                        << "";
        QTest::newRow("highest address") << R << 4 << PdoAddDevColumn << "255.255.255.255"
                                         << "";
        // Octets written in $ hex are accepted too; the address written this way is the same one
        // as 192.168.1.125.
        QTest::newRow("hexadecimal octets") << T << 1 << PdoAddDevColumn << "$C0.$A8.$01.$7D"
                                            << "";
        // 65536 is one past $FFFF (65535), so it fails while 65535 and $FFFF pass. The trailing
        // blank in "31 " is not trimmed, so that text fails as well.
        QTest::newRow("add data 65536") << R << 3 << PdoAddDataColumn << "65536"
                                        << "Error in Recive PDO3!! " + kData;
        QTest::newRow("add data $FFFF") << R << 3 << PdoAddDataColumn << "$FFFF"
                                        << "";
        QTest::newRow("add data 65535") << T << 3 << PdoAddDataColumn << "65535"
                                        << "";
        QTest::newRow("add data 0") << T << 3 << PdoAddDataColumn << "0"
                                    << "";
        QTest::newRow("add data -1") << T << 3 << PdoAddDataColumn << "-1"
                                     << "Error in Transmit PDO3!! " + kData;
        QTest::newRow("add data trailing blank") << R << 2 << PdoAddDataColumn << "31 "
                                                 << "Error in Recive PDO2!! " + kData;
        QTest::newRow("add data $FFFFFFFF") << T << 1 << PdoAddDataColumn << "$FFFFFFFF"
                                            << "Error in Transmit PDO1!! " + kData;
        QTest::newRow("delta send -1") << T << 1 << PdoDeltaSendColumn << "-1"
                                       << "Error in Transmit PDO1!! " + kDelta;
        QTest::newRow("delta send text") << T << 4 << PdoDeltaSendColumn << "fast"
                                         << "Error in Transmit PDO4!! " + kDelta;
        // The 0x prefix is read for Delta Send: 0x10 (16) passes.
        QTest::newRow("delta send 0x10") << T << 4 << PdoDeltaSendColumn << "0x10"
                                         << "";
        // Mnemonic text is not checked in either direction, whatever it holds.
        QTest::newRow("receive mnemonic is free") << R << 1 << QString("Mnemonic") << "not a number"
                                                  << "";
        QTest::newRow("transmit mnemonic is free") << T << 1 << QString("Mnemonic") << "$$$"
                                                   << "";
    }

    // Always writes word 3, which is why the finding's Word is compared with 3.
    void OneCell()
    {
        QFETCH(PdoDirection, direction);
        QFETCH(int, pdo);
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, message);
        PdoSettings settings = Blank();
        Cell(settings, direction, pdo, 3, column) = text;

        const Findings findings = CheckPdoSettings(settings);

        // An empty expected message means no finding at all, so every blank cell around the
        // written one must pass too.
        if (message.isEmpty()) {
            QCOMPARE(findings, Findings());
            return;
        }
        // A failing cell must give exactly one finding, not one per rule it breaks.
        QCOMPARE(findings.size(), 1);
        const Finding& finding = findings.first();
        QCOMPARE(finding.Message, message);
        QCOMPARE(finding.Place.Document, QStringLiteral("pdo.xml"));
        QCOMPARE(finding.Place.Direction, direction);
        QCOMPARE(finding.Place.Pdo, pdo);
        QCOMPARE(finding.Place.Word, 3);
        QCOMPARE(finding.Place.Field, column);
        QCOMPARE(finding.Level, Severity::Error);
    }

    void Defaults_Pass() { QCOMPARE(CheckPdoSettings(PdoDefaults()), Findings()); }

    // A receive word keeps no Delta Send; whatever the value holds is not looked at.
    void ReceiveDeltaSend_NotChecked()
    {
        PdoSettings settings = Blank();
        // The same "-1" in a transmit word fails (row "delta send -1").
        settings.Pdo(R, 2).Words[0].DeltaSend = QStringLiteral("-1");

        QCOMPARE(CheckPdoSettings(settings), Findings());
    }

    // The six bad cells are written out of order on purpose. The expected list shows the walk:
    // transmit before receive, then by PDO and word, and within a word Add Dev, Add Data, Delta
    // Send.
    void AllFaults_InCheckOrder()
    {
        PdoSettings settings = Blank();
        Cell(settings, R, 1, 1, PdoAddDevColumn) = "x";
        Cell(settings, T, 4, 4, PdoAddDataColumn) = "70000";
        Cell(settings, T, 1, 2, PdoDeltaSendColumn) = "-5";
        Cell(settings, T, 1, 2, PdoAddDataColumn) = "-5";
        Cell(settings, T, 1, 2, PdoAddDevColumn) = "1.2.3";
        // $10000 is 65536, one past the Delta Send limit.
        Cell(settings, T, 1, 1, PdoDeltaSendColumn) = "$10000";

        const Findings findings = CheckPdoSettings(settings);

        QStringList places;
        for (const Finding& finding : findings)
            places.append(QStringLiteral("%1 %2 %3 %4")
                              .arg(finding.Place.Direction == T ? "T" : "R")
                              .arg(finding.Place.Pdo)
                              .arg(finding.Place.Word)
                              .arg(finding.Place.Field));
        // Receive PDO1 comes last, after transmit PDO4, even though it was written first.
        QCOMPARE(places, (QStringList{"T 1 1 Delta Send", "T 1 2 Add Dev", "T 1 2 Add Data", "T 1 2 Delta Send",
                                      "T 4 4 Add Data", "R 1 1 Add Dev"}));
        QCOMPARE(findings.first().Message, "Error in Transmit PDO1!! " + kDelta);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(PdoChecksTest)
#include "test_pdochecks.moc"
