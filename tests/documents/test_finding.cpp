// The place of a finding and its renderings: the compiler-style line a
// terminal gets, the sentence a message box gets and the JSON object; the
// rules' codes.

#include "documents/finding.h"
#include "documents/findingjson.h"
#include "documents/xmlparseerror.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace trellim;

// Registering both types with the meta-type system lets the data functions below use them as QTest
// columns and read them back with QFETCH.
Q_DECLARE_METATYPE(trellim::FindingPlace)
Q_DECLARE_METATYPE(trellim::Finding)

class FindingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a place with its compiler-style line and its message-box sentence, all for
    // the message "m". The element and column names given to a place appear in neither text.
    // Receive PDO 4 reads as "RP4" in the line but as "Receive PDO 5" in the sentence. Transmit
    // PDO 2 word 3 keeps its numbers in both forms: "TP2_W3" and "Transmit PDO 2 word 3".
    void Formatters_EveryKindOfPlace_data()
    {
        QTest::addColumn<FindingPlace>("place");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("box");

        const FindingPlace var = FindingPlace::In(QStringLiteral("var.xml"));
        const FindingPlace pdo = FindingPlace::In(QStringLiteral("pdo.xml"));
        QTest::newRow("document") << FindingPlace::In(QStringLiteral("pargen.xml")).AtElement(QStringLiteral("Port"))
                                  << "pargen.xml: error: m"
                                  << "pargen.xml: m";
        QTest::newRow("row") << var.AtRow(3).AtColumn(QStringLiteral("Quantity")) << "var.xml:3: error: m"
                             << "var.xml row 3: m";
        QTest::newRow("transmit word") << pdo.AtPdo(PdoDirection::Transmit, 2, 3) << "pdo.xml:TP2_W3: error: m"
                                       << "pdo.xml Transmit PDO 2 word 3: m";
        QTest::newRow("receive PDO") << pdo.AtPdo(PdoDirection::Receive, 4) << "pdo.xml:RP4: error: m"
                                     << "pdo.xml Receive PDO 5: m";
    }

    // The rule is None in every row, since only the place shapes these texts. FindingError must
    // carry exactly the message-box sentence as its message.
    void Formatters_EveryKindOfPlace()
    {
        QFETCH(FindingPlace, place);
        QFETCH(QString, line);
        QFETCH(QString, box);
        const Finding finding(Severity::Error, FindingRule::None, place, QStringLiteral("m"));

        QCOMPARE(FindingLine(finding), line);
        QCOMPARE(MessageBoxText(finding), box);
        QCOMPARE(FindingError(finding).message(), box);
    }

    // A row with no document adds no prefix, so the sentence is the message alone.
    void MessageBoxText_NoDocument_MessageAlone()
    {
        QCOMPARE(
            MessageBoxText(Finding(Severity::Error, FindingRule::None, FindingPlace().AtRow(2), QStringLiteral("m"))),
            QStringLiteral("m"));
    }

    // Each line break folds into a single space together with the blanks after it, and the
    // trailing break is dropped, so a multi-line parser text stays on one terminal line. Warning
    // severity writes "warning:" where an error writes "error:".
    void FindingLine_ParserTextOnOneLine_WarningSeverity()
    {
        const Finding finding(Severity::Warning, FindingRule::XmlParse, FindingPlace::In(QStringLiteral("pargen.xml")),
                              QStringLiteral("Premature end of document.\nLine: 1\n  <General_Parameter>\n"));

        QCOMPARE(FindingLine(finding),
                 QStringLiteral("pargen.xml: warning: Premature end of document. Line: 1 <General_Parameter>"));
    }

    // Each At method names the field and also sets its kind; an empty name leaves the kind None.
    void Place_FieldKinds()
    {
        const FindingPlace var = FindingPlace::In(QStringLiteral("var.xml"));

        QCOMPARE(var.AtColumn(QStringLiteral("Quantity")).Kind, FieldKind::Column);
        QCOMPARE(var.AtAttribute(QStringLiteral("Quantity")).Kind, FieldKind::Attribute);
        QCOMPARE(var.AtElement(QStringLiteral("Port")).Kind, FieldKind::Element);
        QCOMPARE(var.AtAttribute(QString()).Kind, FieldKind::None);
    }

    // Tools match findings by these codes: each rule has its own, in one form.
    void RuleCodes_DistinctAndDotted()
    {
        QSet<QString> codes;
        // The loop walks every enum value from just after None up to ProbeRead. A code such as
        // "xml.element-missing" fits the pattern: lower-case letters, a dot, then groups of
        // lower-case letters or digits joined by hyphens. The set catches any code used twice.
        for (int i = static_cast<int>(FindingRule::None) + 1; i <= static_cast<int>(FindingRule::ProbeRead); ++i) {
            const QString code = FindingRuleCode(static_cast<FindingRule>(i));
            QVERIFY2(QRegularExpression(QStringLiteral("^[a-z]+\\.[a-z0-9]+(-[a-z0-9]+)*$")).match(code).hasMatch(),
                     qPrintable(QStringLiteral("rule %1: '%2'").arg(i).arg(code)));
            QVERIFY2(!codes.contains(code), qPrintable(code));
            codes.insert(code);
        }
        // None has no code, which is why the loop starts after it.
        QCOMPARE(FindingRuleCode(FindingRule::None), QString());
    }

    // A parse error keeps its text and gives its line and column to the place;
    // any other reading error is a file error at the place as given.
    void ReadFailure_ParseErrorOrOther()
    {
        const FindingPlace pargen = FindingPlace::In(QStringLiteral("pargen.xml"));
        const XmlParseError parse(
            XmlParseProblem{QStringLiteral("Premature end of document."), 3, 7, QStringLiteral("<a>")});

        QCOMPARE(ReadFailure(pargen, parse), Finding(Severity::Error, FindingRule::XmlParse, pargen.AtLine(3, 7),
                                                     QStringLiteral("Premature end of document.\nLine: 3\n<a>")));
        // A plain Error becomes a FileRead finding and keeps both its message and the place as
        // given.
        QCOMPARE(ReadFailure(pargen, Error(QStringLiteral("Cannot open file."))),
                 Finding(Severity::Error, FindingRule::FileRead, pargen, QStringLiteral("Cannot open file.")));
    }

    // Each row gives a finding and the exact JSON object expected for it. Keys appear only for the
    // parts of the place that are set, so a finding with no place has just rule, severity and
    // message.
    void FindingJson_OnePlaceShape_data()
    {
        QTest::addColumn<Finding>("finding");
        QTest::addColumn<QJsonObject>("expected");

        const FindingPlace var = FindingPlace::In(QStringLiteral("var.xml"));
        const FindingPlace pdo = FindingPlace::In(QStringLiteral("pdo.xml"));
        QTest::newRow("row and column") << Finding(
            Severity::Error, FindingRule::SdoQuantity, var.AtRow(3).AtColumn(QStringLiteral("Quantity")),
            QStringLiteral("m")) << QJsonObject{{"document", "var.xml"},  {"row", 3},
                                                {"field", "Quantity"},    {"fieldKind", "column"},
                                                {"rule", "sdo.quantity"}, {"severity", "error"},
                                                {"message", "m"}};
        // Receive PDO 3 is captioned "Receive PDO 4" wherever the tool names it.
        QTest::newRow("PDO word and element")
            << Finding(Severity::Warning, FindingRule::XmlElementMissing,
                       pdo.AtPdo(PdoDirection::Receive, 3, 2).AtElement(QStringLiteral("RP3_W2_Add_Data")),
                       QStringLiteral("m"))
            << QJsonObject{{"document", "pdo.xml"},      {"pdo", "Receive PDO 4"}, {"word", 2},
                           {"field", "RP3_W2_Add_Data"}, {"fieldKind", "element"}, {"rule", "xml.element-missing"},
                           {"severity", "warning"},      {"message", "m"}};
        // The place's line and column become numeric keys, and the message is folded onto one line
        // as in the terminal form.
        QTest::newRow("parse error, message on one line")
            << Finding(Severity::Error, FindingRule::XmlParse, var.AtLine(2, 5), QStringLiteral("r\nLine: 2\n<a>"))
            << QJsonObject{{"document", "var.xml"}, {"line", 2},           {"column", 5},
                           {"rule", "xml.parse"},   {"severity", "error"}, {"message", "r Line: 2 <a>"}};
        QTest::newRow("whole project") << Finding(
            Severity::Error, FindingRule::ProjectFolder, FindingPlace(),
            QStringLiteral("m")) << QJsonObject{{"rule", "project.folder"}, {"severity", "error"}, {"message", "m"}};
    }

    void FindingJson_OnePlaceShape()
    {
        QFETCH(Finding, finding);
        QFETCH(QJsonObject, expected);

        QCOMPARE(FindingJson(finding), expected);
    }
};

// A GUI-less main runs the slots without creating a widget application.
QTEST_GUILESS_MAIN(FindingTest)
#include "test_finding.moc"
