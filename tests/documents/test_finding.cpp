// The place of a finding and its two renderings: the compiler-style line a
// terminal gets and the sentence a message box gets.

#include "documents/finding.h"

#include <QTest>

using namespace trellim;

Q_DECLARE_METATYPE(trellim::FindingPlace)

class FindingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Formatters_EveryKindOfPlace_data()
    {
        QTest::addColumn<FindingPlace>("place");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("box");

        const FindingPlace var = FindingPlace::In(QStringLiteral("var.xml"));
        const FindingPlace pdo = FindingPlace::In(QStringLiteral("pdo.xml"));
        QTest::newRow("document") << FindingPlace::In(QStringLiteral("pargen.xml")).AtElement(QStringLiteral("Port"))
                                  << "pargen.xml: error: m" << "pargen.xml: m";
        QTest::newRow("row") << var.AtRow(3).AtColumn(QStringLiteral("Quantity")) << "var.xml:3: error: m"
                             << "var.xml row 3: m";
        QTest::newRow("transmit word") << pdo.AtPdo(PdoDirection::Transmit, 2, 3) << "pdo.xml:TP2_W3: error: m"
                                       << "pdo.xml transmit PDO 2 word 3: m";
        QTest::newRow("receive PDO") << pdo.AtPdo(PdoDirection::Receive, 4) << "pdo.xml:RP4: error: m"
                                     << "pdo.xml receive PDO 4: m";
    }

    void Formatters_EveryKindOfPlace()
    {
        QFETCH(FindingPlace, place);
        QFETCH(QString, line);
        QFETCH(QString, box);
        const Finding finding(Severity::Error, place, QStringLiteral("m"));

        QCOMPARE(FindingLine(finding), line);
        QCOMPARE(MessageBoxText(finding), box);
        QCOMPARE(FindingError(finding).message(), box);
    }

    void MessageBoxText_NoDocument_MessageAlone()
    {
        QCOMPARE(MessageBoxText(Finding(Severity::Error, FindingPlace().AtRow(2), QStringLiteral("m"))), QStringLiteral("m"));
    }

    void FindingLine_ParserTextOnOneLine_WarningSeverity()
    {
        const Finding finding(Severity::Warning, FindingPlace::In(QStringLiteral("pargen.xml")),
                              QStringLiteral("Premature end of document.\nLine: 1\n  <General_Parameter>\n"));

        QCOMPARE(FindingLine(finding),
                 QStringLiteral("pargen.xml: warning: Premature end of document. Line: 1 <General_Parameter>"));
    }

    void Place_FieldKinds()
    {
        const FindingPlace var = FindingPlace::In(QStringLiteral("var.xml"));

        QCOMPARE(var.AtColumn(QStringLiteral("Quantity")).Kind, FieldKind::Column);
        QCOMPARE(var.AtAttribute(QStringLiteral("Quantity")).Kind, FieldKind::Attribute);
        QCOMPARE(var.AtElement(QStringLiteral("Port")).Kind, FieldKind::Element);
        QCOMPARE(var.AtAttribute(QString()).Kind, FieldKind::None);
    }
};

QTEST_GUILESS_MAIN(FindingTest)
#include "test_finding.moc"
