/*
 * Holds the helpers every subcommand uses: Print writes UTF-8 text to a stream, PathArgument
 * adjusts path separators, and Subcommand wraps a QCommandLineParser. The caller adds options and
 * a description through parser(), then calls Parse once, which registers the positionals, parses,
 * answers --help and checks the positional count. Usage errors print the reason and the help text
 * with the subcommand's name and return 2.
 */
#include "subcommand.h"

#include "workspace/folders.h"

#include <QCoreApplication>

namespace trellim::cli {

void Print(std::FILE* stream, const QString& text)
{
    // No line end is added, and fputs stops at the first NUL in the UTF-8 bytes.
    std::fputs(text.toUtf8().constData(), stream);
}

QString PathArgument(const QString& argument)
{
#ifdef Q_OS_WIN
    return WithNativeSeparators(argument);
#else
    return argument;
#endif
}

Subcommand::Subcommand(const QStringList& arguments)
    : arguments_(arguments),
      name_(arguments.value(0, QStringLiteral("trellim-cli"))),
      help_(QStringList{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."))
{
    // Not addHelpOption(): its --help-all is only handled by process().
    parser_.addOption(help_);
}

std::optional<int> Subcommand::Parse(const QString& positionalName, const QString& positionalHelp)
{
    return Parse({{positionalName, positionalHelp}});
}

std::optional<int> Subcommand::Parse(const QList<std::pair<QString, QString>>& positionals)
{
    return Parse(positionals, positionals.size());
}

std::optional<int> Subcommand::Parse(const QList<std::pair<QString, QString>>& positionals, qsizetype required)
{
    for (const auto& [name, help] : positionals)
        parser_.addPositionalArgument(name, help);
    // QCommandLineParser::parse ignores the first element as the program name, which is why
    // arguments[0] is the command's name.
    if (!parser_.parse(arguments_))
        return UsageError(parser_.errorText());
    if (parser_.isSet(help_)) {
        Print(stdout, HelpText());
        return 0;
    }
    const QStringList given = parser_.positionalArguments();
    // With two positionals required and one given, the message names the second: "missing
    // FILE.csv".
    if (given.size() < required)
        return UsageError(QStringLiteral("missing ") + positionals.at(given.size()).first);
    if (given.size() > positionals.size())
        return UsageError(QStringLiteral("unexpected argument '%1'").arg(given.at(positionals.size())));
    // Stored only on success, so Positional() and Positionals() are valid only after a Parse that
    // returned nullopt.
    positionals_ = given;
    return std::nullopt;
}

int Subcommand::UsageError(const QString& reason) const
{
    Print(stderr, QStringLiteral("%1: %2\n\n%3").arg(name_, reason, HelpText()));
    return 2;
}

std::optional<QString> Subcommand::ExistingProjectFolder(const QString& argument) const
{
    const QString folder = PathArgument(argument);
    if (!FolderExists(folder)) {
        Print(stderr, QStringLiteral("%1: the project folder \"%2\" does not exist\n").arg(name_, folder));
        return std::nullopt;
    }
    return folder;
}

QString Subcommand::HelpText() const
{
    if (!fixedHelp_.isEmpty())
        return fixedHelp_;
    // The parser names the program after the process; the subcommand
    // belongs in the usage line too.
    QString text = parser_.helpText();
    const QString program = QCoreApplication::arguments().value(0);
    const QString usage = QStringLiteral("Usage: ");
    // The parser's usage line starts with the process path, e.g. "Usage: /usr/bin/trellim-cli";
    // that path is replaced by name_, which gives "Usage: trellim-cli sdo import".
    if (!program.isEmpty() && text.startsWith(usage + program))
        text.replace(usage.size(), program.size(), name_);
    return text;
}

} // namespace trellim::cli
