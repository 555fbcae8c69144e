// quillary-data: exports, imports, checks and repairs the notes of the data file in the current
// folder, for backups, scripts and moving notes between machines.

#include "app/default_locale.h"
#include "app/reminder_commands.h"
#include "app/report_command.h"
#include "app/start_folder.h"
#include "app/sync_command.h"
#include "app/tool_output.h"
#include "data/note_tables.h"
#include "data/note_transfer.h"
#include "notify/printable_text.h"
#include "store/data_file.h"

#include <algorithm>
#include <cstdio>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>
#include <sys/stat.h>

namespace {

// Printed with the reminder and sync usages after it, to standard error on a usage error and to
// standard output for --help.
const char* kUsage =
    "usage: quillary-data export [--table notes|Arcnotes] [--key KEY [--order ORDER]] [--filter "
    "EXPR] [FILE]\n"
    "       quillary-data import [--table notes|Arcnotes] FILE\n"
    "       quillary-data check\n"
    "       quillary-data repair\n"
    "       quillary-data report printnote|printnote1|MultiNote [--filter EXPR] --pdf FILE\n"
    "       quillary-data --help | --version\n"
    "\n"
    "Works on the data file QLY.db in the current folder, or with --menu before the command on\n"
    "the notes of Quillary started from the menu ($XDG_DATA_HOME/quillary, else\n"
    "~/.local/share/quillary). Notes are JSON Lines, one note per\n"
    "line; export writes to standard output when no FILE is given, import reads standard input\n"
    "when FILE is \"-\". Export writes the notes in the order they were added, or in the order\n"
    "of --key (sno:SNOT, sno:mainkey, sno:allnotes, sno:Donyet; arc:SNOT, arc:allnotes), with\n"
    "an --order the key keeps (such as -sno:notedate on sno:Donyet), through a --filter such as\n"
    "\"sno:done='Y' and CONTAINS(UPPER(sno:TOPIC),'BANK')\".\n"
    "check looks at the whole file, keys and search indexes included, and changes nothing;\n"
    "repair (or check --repair) builds the keys and search indexes again from the notes. Import\n"
    "and repair need Quillary closed.\n"
    "\n"
    "Exit status: 0 done; 1 failed (or check found problems); 2 usage; 3 the notes were\n"
    "imported but the search index could not be built (Quillary builds it at its next start).\n";

// The import's notes went in, its search index did not.
constexpr int kImportedWithoutIndex = 3;

QTextStream& err()
{
    return qly::toolErrors();
}

// Long work on the data file (building a search index) told in steps of ten percent.
void tellProgress()
{
    // told starts at -10 so the first report, even at 0%, differs in tens and is printed. For
    // example, 250 of 1000 gives 25% and prints; 290 gives 29%, the same ten, and prints nothing;
    // 300 prints 30%. A total of zero counts as 100%.
    qly::store::DataFile::setProgressObserver(
        [told = -10](const QString& work, qint64 done, qint64 total) mutable {
            const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
            if (percent / 10 != told / 10) {
                told = percent;
                err() << work << ": " << percent << "%\n";
                err().flush();
            }
            return true;
        });
}

// Always exits with status 2, the usage status.
int usage()
{
    err() << kUsage << "\n" << qly::kReminderUsage << qly::kSyncUsage;
    err().flush();
    return 2;
}

// The table defaults to notes; error holds the last problem found while parsing.
struct Arguments
{
    const qly::store::TableDef* table = &qly::notesTableDef();
    qly::ExportSelection selection;
    QStringList rest;
    QString error;
};

// A missing value stops the parse at once, while an unknown table or option is recorded and the
// parse goes on, a later problem replacing an earlier one. Anything not starting with "--", "-"
// included, lands in rest in the given order.
Arguments parse(QStringList args)
{
    Arguments parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--table")) {
            if (i + 1 >= args.size()) {
                parsed.error = QStringLiteral("--table needs a table name");
                return parsed;
            }
            const QString name = args[++i];
            if (name.compare(QLatin1String("notes"), Qt::CaseInsensitive) == 0)
                parsed.table = &qly::notesTableDef();
            else if (name.compare(QLatin1String("Arcnotes"), Qt::CaseInsensitive) == 0)
                parsed.table = &qly::archiveTableDef();
            else
                parsed.error = QStringLiteral("unknown table \"%1\" (notes or Arcnotes)").arg(name);
        } else if (arg == QLatin1String("--key") || arg == QLatin1String("--order") ||
                   arg == QLatin1String("--filter")) {
            if (i + 1 >= args.size()) {
                parsed.error = QStringLiteral("%1 needs a value").arg(arg);
                return parsed;
            }
            // The option's value goes into whichever selection field it names; a repeated option
            // keeps its last value.
            QString& target = arg == QLatin1String("--key")     ? parsed.selection.key
                              : arg == QLatin1String("--order") ? parsed.selection.order
                                                                : parsed.selection.filter;
            target = args[++i];
        } else if (arg.startsWith(QLatin1String("--"))) {
            parsed.error = QStringLiteral("unknown option %1").arg(arg);
        } else {
            parsed.rest << arg;
        }
    }
    return parsed;
}

int exportCommand(const Arguments& args)
{
    // At most one FILE, and --order only together with --key.
    if (args.rest.size() > 1 || (!args.selection.order.isEmpty() && args.selection.key.isEmpty()))
        return usage();
    // value(0) gives an empty name when no FILE was given.
    return qly::writeExport(args.rest.value(0), {"note", "notes"}, [&args](QIODevice& out) {
        return qly::exportTable(*args.table, out, args.selection);
    });
}

int importCommand(const Arguments& args)
{
    // Exactly one FILE, with no --key or --filter.
    if (args.rest.size() != 1 || !args.selection.key.isEmpty() || !args.selection.filter.isEmpty())
        return usage();
    QFile in;
    const bool fromStdin = args.rest.front() == QLatin1String("-");
    // The comma operator sets the file name and then opens it, so both cases end in one open
    // result.
    const bool opened = fromStdin
                            ? in.open(stdin, QIODevice::ReadOnly)
                            : (in.setFileName(args.rest.front()), in.open(QIODevice::ReadOnly));
    if (!opened) {
        err() << "quillary-data: cannot read " << args.rest.front() << ": " << in.errorString()
              << '\n';
        return 1;
    }
    // A data file from before the search index (or with one found unsound) gains it when the
    // table opens for the import: a minute for a million notes, told in steps of ten percent
    // rather than in silence.
    tellProgress();
    const qly::TransferOutcome outcome = qly::importTable(*args.table, in);
    // The observer is removed at once, so later work on the data file prints no progress.
    qly::store::DataFile::setProgressObserver({});
    if (!outcome.ok()) {
        err() << "quillary-data: " << args.rest.front() << ": " << qly::printableLine(outcome.error)
              << "; nothing was imported\n";
        return 1;
    }
    err() << "imported " << qly::counted(outcome.count, "note", "notes") << " into "
          << args.table->tableName() << '\n';
    if (!outcome.searchIndexError.isEmpty()) {
        // The progress may have reached 100%: the failure came after (at the commit).
        err() << "quillary-data: the search index of " << args.table->tableName()
              << " could not be built (" << outcome.searchIndexError << "). The "
              << qly::counted(outcome.count, "note", "notes")
              << (outcome.count == 1 ? " imported is" : " imported are")
              << " in all the same; searching them reads every note until "
                 "the index is built, which Quillary tries at its next start, or run "
                 "\"quillary-data repair\" when the cause is mended\n";
        return kImportedWithoutIndex;
    }
    return 0;
}

int checkCommand(const Arguments& args)
{
    if (!args.rest.isEmpty() || !args.selection.key.isEmpty() || !args.selection.filter.isEmpty())
        return usage();
    QString error;
    // error means the check could not run at all; problems are what it found in a file it could
    // read.
    const QStringList problems =
        qly::checkDataFile({&qly::notesTableDef(), &qly::archiveTableDef()}, &error);
    if (!error.isEmpty()) {
        err() << "quillary-data: " << qly::printableLine(error) << '\n';
        return 1;
    }
    for (const QString& problem : problems)
        err() << qly::printableLine(problem) << '\n';
    if (!problems.isEmpty()) {
        err() << "quillary-data: \"quillary-data repair\" (with Quillary closed) builds the keys "
                 "and search indexes again from the notes, and says what it could not mend\n";
        return 1;
    }
    // "ok" goes to standard output only when nothing was found.
    QTextStream(stdout) << "ok\n";
    return 0;
}

int repairCommand(const Arguments& args)
{
    if (!args.rest.isEmpty() || !args.selection.key.isEmpty() || !args.selection.filter.isEmpty())
        return usage();
    tellProgress();
    const qly::RepairOutcome outcome =
        qly::repairDataFile({&qly::notesTableDef(), &qly::archiveTableDef()});
    qly::store::DataFile::setProgressObserver({});
    // Rebuilt keys and indexes are listed even when an error follows.
    for (const QString& rebuilt : outcome.rebuilt)
        err() << "built " << rebuilt << " again\n";
    if (!outcome.error.isEmpty()) {
        err() << "quillary-data: " << qly::printableLine(outcome.error) << '\n';
        return 1;
    }
    // What repair could not mend; the exit is still 1.
    if (!outcome.remaining.isEmpty()) {
        for (const QString& problem : outcome.remaining)
            err() << qly::printableLine(problem) << '\n';
        err() << "quillary-data: these problems are in the notes themselves, which indexes "
                 "cannot mend: restore QLY.db from a backup, or export what can be read\n";
        return 1;
    }
    QTextStream(stdout) << "ok\n";
    return 0;
}

// Quillary has not been started from the menu yet: no notes, so nothing is due.
int noMenuNotes(const char* command)
{
    err() << "quillary-data: no notes yet in " << qly::menuDataFolder()
          << " (Quillary makes the folder on its first start from the menu)\n";
    // For "due" an absent menu folder simply means nothing is due, so it ends with 0; every other
    // command fails with 1.
    return qstrcmp(command, "due") == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Exports and reports hold every note: nothing the tool makes is readable by other users.
    ::umask(077);
    qly::useProgramLocale(); // reports print dates as the program shows them
    // The options before the command; the command reads what follows it.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    // Options after the first positional argument stay positional, so the command gets them: in
    // "export --table Arcnotes", both "--table" and "Arcnotes" are left to the command.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption menu(QString::fromLatin1(qly::menuSwitch).mid(2));
    parser.addOption(menu);
    // Only an unknown option before the command fails here.
    if (!parser.parse(arguments)) {
        err() << "quillary-data: " << qly::printableLine(parser.errorText()) << '\n';
        return usage();
    }
    if (parser.isSet(help)) {
        QTextStream(stdout) << kUsage << '\n' << qly::kReminderUsage << qly::kSyncUsage;
        return 0;
    }
    if (parser.isSet(version)) {
        QTextStream(stdout) << "quillary-data " << QUILLARY_VERSION << '\n';
        return 0;
    }
    const QStringList commandLine = parser.positionalArguments();
    // --menu: the notes of Quillary started from the desktop's menu, from any folder.
    if (parser.isSet(menu) && !qly::enterMenuNotes())
        return noMenuNotes(commandLine.value(0).toLocal8Bit().constData());
    // From here on argv holds the program and the command's line alone.
    const int options = argc - 1 - int(commandLine.size());
    std::copy(argv + 1 + options, argv + argc, argv + 1);
    argc -= options;
    // The report command takes argc and argv as trimmed, to make an application of its own.
    if (argc > 1 && qstrcmp(argv[1], "report") == 0)
        return qly::reportCommand(argc, argv); // needs fonts: a GUI application of its own
    // Made only after the trimming, so app.arguments() holds the program name and the command's
    // line alone.
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.isEmpty())
        return usage();
    const QString first = args.takeFirst();
    // Reminders: those due now (and their notification), every one as a calendar.
    if (first == QLatin1String("due"))
        return qly::dueCommand(args);
    if (first == QLatin1String("sync"))
        return qly::syncCommand(args);
    // An export that asks for a format goes to the calendar export; a plain export goes on to the
    // table below.
    if (first == QLatin1String("export") && qly::asksForFormat(args))
        return qly::calendarExportCommand(args);
    // "check --repair" is "repair".
    QString command = first;
    // removeAll takes every "--repair" out, so repairCommand sees no leftover arguments.
    if (command == QLatin1String("check") && args.removeAll(QStringLiteral("--repair")) > 0)
        command = QStringLiteral("repair");
    using Command = int (*)(const Arguments&);
    static const std::pair<const char*, Command> commands[] = {
        {"export", exportCommand},
        {"import", importCommand},
        {"check", checkCommand},
        {"repair", repairCommand},
    };
    // The match is exact and case-sensitive.
    const auto found =
        std::find_if(std::begin(commands), std::end(commands),
                     [&command](const auto& c) { return command == QLatin1String(c.first); });
    if (found == std::end(commands)) {
        err() << "quillary-data: unknown command \"" << qly::printableLine(command) << "\"\n";
        return usage();
    }
    // The command is found before its options are parsed, so an unknown command is reported ahead
    // of any option problem.
    const Arguments parsed = parse(args);
    if (!parsed.error.isEmpty()) {
        err() << "quillary-data: " << parsed.error << '\n';
        return usage();
    }
    return found->second(parsed);
}
