#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <utility>

namespace trellim::cli {

void Print(std::FILE* stream, const QString& text);

// A file or folder named on the command line, as the system takes it. On
// Windows "/" and "\\" both separate folders and become "\\"; elsewhere a
// backslash is an ordinary character of a file name and the argument stays
// as given.
QString PathArgument(const QString& argument);

// What every subcommand shares: -h/--help, a fixed number of positional
// arguments, and usage errors that print the reason and the help and exit
// with 2.
class Subcommand {
public:
    // arguments[0] is the command's name as typed ("trellim-cli compose").
    explicit Subcommand(const QStringList& arguments);

    // Add the command's own options and description here before Parse().
    QCommandLineParser& parser() { return parser_; }
    // A fixed help text instead of the one the parser builds.
    void SetHelpText(const QString& text) { fixedHelp_ = text; }

    // Returns the exit code to end with at once (0 after --help, 2 after a
    // usage error), or nullopt when the command goes on with Positional().
    std::optional<int> Parse(const QString& positionalName, const QString& positionalHelp);
    // As Parse, for a command that takes several positional arguments, each
    // a name and its help, all required; Positionals() holds them in order.
    std::optional<int> Parse(const QList<std::pair<QString, QString>>& positionals);
    // As Parse, with the positionals after the first `required` optional:
    // Positionals() holds those given.
    std::optional<int> Parse(const QList<std::pair<QString, QString>>& positionals, qsizetype required);

    const QString& Name() const { return name_; }
    const QString& Positional() const { return positionals_.first(); }
    const QStringList& Positionals() const { return positionals_; }
    int UsageError(const QString& reason) const;
    // The project folder named by argument, as PathArgument gives it; nullopt,
    // after saying so on standard error, when there is no such folder.
    std::optional<QString> ExistingProjectFolder(const QString& argument) const;
    QString HelpText() const;

private:
    QStringList arguments_;
    QString name_;
    QCommandLineParser parser_;
    QCommandLineOption help_;
    QString fixedHelp_;
    QStringList positionals_;
};

} // namespace trellim::cli
