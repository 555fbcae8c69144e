/*
 * Reads the command line in two passes, each with a fresh ProgramParser that knows the help and
 * version options, the menu option and the /CR argument. answerHelpOrVersion parses the raw
 * arguments, ignores any parse failure and only asks whether help or version was given.
 * refuseCommandLine parses what is left after Qt's own options, and turns a parse error or any
 * positional argument other than /CR into a status-2 answer. Both passes build their text through
 * helpText.
 */
#include "app/command_line.h"

#include "app/start_folder.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace qly {

namespace {

// The switch that opens the program on "Current Reminders", in any letter case.
const QString remindersSwitch = QStringLiteral("/CR");

struct ProgramParser
{
    QCommandLineParser parser;
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();

    ProgramParser()
    {
        parser.setApplicationDescription(QStringLiteral(
            "Keeps short notes and dated reminders. Started from a terminal, Quillary keeps its\n"
            "notes in the file QLY.db in the current folder."));
        // QCommandLineOption takes names without leading dashes, hence menuSwitch loses its first
        // two characters.
        parser.addOption(
            {QString::fromLatin1(menuSwitch).mid(2),
             QStringLiteral("Started from the desktop's menu: the notes live in\n"
                            "$XDG_DATA_HOME/quillary (else ~/.local/share/quillary).")});
        // The parser takes any positional value; this entry only shows /CR in the help, and
        // refuseCommandLine checks the values itself.
        parser.addPositionalArgument(remindersSwitch,
                                     QStringLiteral("Opens on \"Current Reminders\"."),
                                     QStringLiteral("[/CR]"));
    }
};

// The help text, its usage line naming the program as a user types it rather than by the path
// it was started from.
QString helpText(const QCommandLineParser& parser)
{
    QString text = parser.helpText();
    const QStringList arguments = QCoreApplication::arguments();
    // For example, a start as /usr/bin/quillary turns "Usage: /usr/bin/quillary" into "Usage:
    // quillary"; with no arguments the text stays as Qt wrote it.
    if (!arguments.isEmpty())
        text.replace(QStringLiteral("Usage: ") + arguments.first(),
                     QStringLiteral("Usage: quillary"));
    return text;
}

} // namespace

std::optional<CommandLineAnswer> answerHelpOrVersion(const QStringList& arguments)
{
    ProgramParser program;
    (void)program.parser.parse(arguments); // options Qt takes are unknown here, and do not matter
    // Help is checked first, so a line with both options prints only the help.
    if (program.parser.isSet(program.help))
        return CommandLineAnswer{helpText(program.parser), 0};
    if (program.parser.isSet(program.version)) {
        return CommandLineAnswer{QCoreApplication::applicationName() + u' ' +
                                     QCoreApplication::applicationVersion() + u'\n',
                                 0};
    }
    return std::nullopt;
}

std::optional<CommandLineAnswer> refuseCommandLine(const QStringList& arguments)
{
    ProgramParser program;
    QString problem;
    if (!program.parser.parse(arguments)) {
        problem = program.parser.errorText();
    } else {
        for (const QString& argument : program.parser.positionalArguments()) {
            // Only the first unknown argument is named; "/cr" passes like "/CR".
            if (argument.compare(remindersSwitch, Qt::CaseInsensitive) != 0) {
                problem = QStringLiteral("Unknown argument '%1'.").arg(argument);
                break;
            }
        }
    }
    if (problem.isEmpty())
        return std::nullopt;
    return CommandLineAnswer{
        QStringLiteral("quillary: %1\n\n%2").arg(problem, helpText(program.parser)), 2};
}

} // namespace qly
