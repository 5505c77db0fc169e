// Every command form trellim-cli lists in its usage, with every option its
// own help lists, is also in the man page, the bash completion and the
// README's command section: a command or option added to the program and
// forgotten in one of them fails here.

#include "common/clirun.h"
#include "common/testfiles.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using trellim::clitest::RunCli;

namespace {

const QString kSourceDir = QStringLiteral(TRELLIM_TEST_DATA "/../..");

QString SourceFile(const QString& path)
{
    return QString::fromUtf8(trellim::fixtures::ReadFile(kSourceDir + u'/' + path));
}

// A form as its usage line starts: "check", "sdo export".
struct Form {
    QString Name;  // "sdo"
    QString Text;  // "sdo export"
    QString Usage; // its synopsis lines in the usage, summaries left out
};

// The forms of the usage's "Commands:" section. A synopsis starts in column
// 2 and its continuation lines are indented a little further; its summary
// follows after a run of spaces or on lines of its own, indented far.
QList<Form> FormsOfUsage(const QString& usage)
{
    QList<Form> forms;
    const QStringList lines =
        usage.section(QStringLiteral("Commands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0).split(u'\n');
    static const QRegularExpression start(QStringLiteral("^  ([a-z]+)((?: [a-z][a-z-]*)?)(?: |$)"));
    static const QRegularExpression summary(QStringLiteral("(?<=\\S) {3,}.*$"));
    static const QRegularExpression summaryOnly(QStringLiteral("^ {20}"));
    for (const QString& line : lines) {
        if (summaryOnly.match(line).hasMatch())
            continue;
        const QString synopsis = QString(line).remove(summary);
        const auto match = start.match(line);
        if (match.hasMatch()) {
            forms.append({match.captured(1), match.captured(1) + match.captured(2), synopsis});
        } else if (!forms.isEmpty()) {
            forms.last().Usage += u'\n' + synopsis;
        }
    }
    return forms;
}

// The long options of a command's own help, --help left out.
QStringList OptionsOfHelp(const QString& help)
{
    QStringList options;
    static const QRegularExpression option(QStringLiteral("^  (?:-[a-z], )?(--[a-z-]+)"));
    for (const QString& line : help.section(QStringLiteral("Options:\n"), 1).split(u'\n')) {
        const auto match = option.match(line);
        if (match.hasMatch() && match.captured(1) != u"--help")
            options << match.captured(1);
    }
    return options;
}

bool HasWord(const QString& text, const QString& word)
{
    return text.contains(
        QRegularExpression(QStringLiteral("(?<![\\w-])%1(?![\\w-])").arg(QRegularExpression::escape(word))));
}

// The man page's entry of a form: from its tag (.BI "sdo export " ...) to the
// next command's tag or section.
QString ManEntry(const QString& page, const Form& form, const QList<Form>& forms)
{
    const QStringList lines = page.split(u'\n');
    const auto isTag = [](const QString& line, const Form& f) {
        return line.startsWith(QStringLiteral(".BI \"%1 ").arg(f.Text))
               || line.startsWith(QStringLiteral(".B \"%1 ").arg(f.Text));
    };
    QString entry;
    bool inside = false;
    for (const QString& line : lines) {
        if (inside
            && (line.startsWith(QStringLiteral(".SH"))
                || std::any_of(forms.begin(), forms.end(), [&](const Form& f) { return isTag(line, f); })))
            break;
        if (isTag(line, form))
            inside = true;
        if (inside)
            entry += line + u'\n';
    }
    return entry;
}

// The completion's branch for a command in the case that offers options:
// from "name)" (or "a | name)") to the next branch.
QString CompletionBranch(const QString& script, const QString& name)
{
    const QString cases = script.section(QStringLiteral("local options="), 1).section(QStringLiteral("esac"), 0, 0);
    static const QRegularExpression label(QStringLiteral("^        ([a-z |]+)\\)"));
    QString branch;
    bool inside = false;
    for (const QString& line : cases.split(u'\n')) {
        const auto match = label.match(line);
        if (match.hasMatch()) {
            const QStringList names = match.captured(1).split(u'|');
            inside = std::any_of(names.begin(), names.end(), [&](const QString& n) { return n.trimmed() == name; });
        }
        if (inside)
            branch += line + u'\n';
    }
    return branch;
}

// The README's synopsis of a form: its first line "    trellim-cli FORM ..."
// in the command section and the lines that continue it, indented further.
QString ReadmeSynopsis(const QString& readme, const Form& form)
{
    const QString section =
        readme.section(QStringLiteral("\n## Command line\n"), 1).section(QStringLiteral("\n## "), 0, 0);
    const QStringList lines = section.split(u'\n');
    const QString start = QStringLiteral("    trellim-cli ") + form.Text;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i) != start && !lines.at(i).startsWith(start + u' '))
            continue;
        QString synopsis = lines.at(i);
        while (i + 1 < lines.size() && lines.at(i + 1).startsWith(QStringLiteral("     "))
               && !lines.at(i + 1).startsWith(QStringLiteral("    trellim-cli")))
            synopsis += u'\n' + lines.at(++i);
        return synopsis;
    }
    return {};
}

} // namespace

class CliDocumentationTest : public QObject {
    Q_OBJECT

private:
    QList<Form> forms_;

private Q_SLOTS:
    void initTestCase()
    {
        const auto help = RunCli({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        forms_ = FormsOfUsage(QString::fromUtf8(help.out));
        // Guards the parsing: every command of the program is found.
        QStringList names;
        for (const Form& form : forms_)
            names << form.Text;
        QCOMPARE(names, (QStringList{"check", "compose", "diff", "dump", "eds", "map", "new", "probe", "report",
                                     "sdo export", "sdo import", "sdo import-map"}));
    }

    void EveryForm_InManPageCompletionAndReadme_WithEveryOption()
    {
        const QString manPage = SourceFile(QStringLiteral("dist/man/trellim-cli.1.in"));
        const QString completion = SourceFile(QStringLiteral("dist/completion/trellim-cli"));
        const QString readme = SourceFile(QStringLiteral("README.md"));
        QVERIFY(!manPage.isEmpty() && !completion.isEmpty() && !readme.isEmpty());
        const QString completedCommands =
            completion.section(QStringLiteral("local commands=\""), 1).section(u'"', 0, 0);

        QStringList optionsSeen;
        for (const Form& form : forms_) {
            const QString place = QStringLiteral("form '%1': ").arg(form.Text);
            const auto help = RunCli(form.Text.split(u' ') << QStringLiteral("--help"));
            QVERIFY2(help.exitCode == 0, qPrintable(place + "its --help fails"));
            const QStringList options = OptionsOfHelp(QString::fromUtf8(help.out));
            optionsSeen += options;

            const QString manEntry = ManEntry(manPage, form, forms_);
            QVERIFY2(!manEntry.isEmpty(), qPrintable(place + "no entry in the man page's COMMANDS"));
            const QString branch = CompletionBranch(completion, form.Name);
            QVERIFY2(HasWord(completedCommands, form.Name), qPrintable(place + "not among the completion's commands"));
            if (form.Text != form.Name)
                QVERIFY2(HasWord(branch, form.Text.section(u' ', 1)),
                         qPrintable(place + "its action is not completed"));
            const QString readmeSynopsis = ReadmeSynopsis(readme, form);
            QVERIFY2(!readmeSynopsis.isEmpty(), qPrintable(place + "no synopsis in the README's command section"));

            for (const QString& option : options) {
                const QString what = place + option + QStringLiteral(" is missing from ");
                QVERIFY2(HasWord(form.Usage, option), qPrintable(what + "the usage"));
                QVERIFY2(manEntry.contains(QString(option).replace(u'-', QStringLiteral("\\-"))),
                         qPrintable(what + "the man page"));
                QVERIFY2(HasWord(branch, option), qPrintable(what + "the completion"));
                QVERIFY2(HasWord(readmeSynopsis, option), qPrintable(what + "the README"));
            }
        }
        // Guards the parsing of the commands' help.
        QVERIFY(optionsSeen.contains(QStringLiteral("--output")) && optionsSeen.contains(QStringLiteral("--json")));
    }
};

QTEST_GUILESS_MAIN(CliDocumentationTest)
#include "test_cli_documentation.moc"
