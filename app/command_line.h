#pragma once
// The program's command line, as every desktop program reads one:
//
//   quillary [--menu] [/CR]        runs the program
//   quillary --help | --version    prints and ends, before any window or file is made
//
// Anything else is refused with the usage, ending with status 2. Qt's own options (-platform,
// -style, ...) are taken out by the application object before the program reads the rest;
// --help and --version are answered before that object exists, so that they need no display.

#include <optional>
#include <QString>
#include <QStringList>

namespace qly {

// What the command line asks of this start: to run (no answer), or to print a text and end.
struct CommandLineAnswer
{
    QString text;   // for standard output when status is 0, else for standard error
    int status = 0; // 0 for --help and --version, 2 for a command line that cannot be read
};

// --help or --version anywhere on the command line: their text. Reads the arguments as they
// were given, Qt's own options included; needs an application object of any kind.
std::optional<CommandLineAnswer> answerHelpOrVersion(const QStringList& arguments);

// The arguments left once Qt has taken its own: nothing when the program may run, else the
// refusal and the usage.
std::optional<CommandLineAnswer> refuseCommandLine(const QStringList& arguments);

} // namespace qly
