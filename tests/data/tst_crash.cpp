// The data file under kill -9: a child process imports notes, or saves them one by one through
// the note managers, and is killed at a random moment. After every kill the file must pass
// "quillary-data check", hold all of an import or none of it, and hold every note whose save had
// returned. The seed is fixed, so a failure repeats; the figures are printed.
//
// The same executable is the child: "--import FILE TAG" or "--save TAG".

#include "data/note_managers.h"
#include "data/note_tables.h"
#include "data/note_transfer.h"
#include "errors/builtin_messages.h"
#include "store/table.h"
#include "support/scripted_presenter.h"
#include "support/task_runner.h"
#include "support/temp_workdir.h"

#include <csignal>
#include <cstdio>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <random>

using namespace qly;

namespace {

// Notes in each import file; an import round is whole only when exactly this many notes with its
// tag come back in the export.
constexpr int kImportSize = 600;
// The loop stops once this many children were really killed, or after three times as many rounds.
constexpr int kKills = 24;
constexpr unsigned kSeed = 20241212;

// Child for --import: exits 3 when the file cannot be opened, 1 when importTable fails and 0 when
// it succeeds.
int importChild(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return 3;
    return importTable(notesTableDef(), in).ok() ? 0 : 1;
}

// Drives a coroutine to its end in the child, which runs no event loop of its own: it pumps
// events, sleeping until more arrive, until the runner is done.
template <class T> T finish(QCoro::Task<T> task)
{
    test::TaskRunner<T> runner(std::move(task));
    while (!runner.done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return runner.result();
}

// Saves notes "TAG n" for ever, saying on stdout which saves have returned.
int saveChild(const QString& tag)
{
    test::ScriptedPresenter presenter;
    // A fatal error ends the child at once with its code through std::_Exit, so no destructors or
    // atexit handlers run.
    ErrorManager errors(presenter, [](int code) { std::_Exit(code); });
    errors.addRows(builtinMessages());
    setUpNoteManagers(errors);
    Thread thread(QStringLiteral("main"));
    noteManagers().notesRelation->open(thread);
    // The loop never ends on its own: the child stops only by returning 1 when a prime or insert
    // fails, or by the parent's SIGKILL.
    for (int n = 0;; ++n) {
        if (!finish(noteManagers().notes->primeRecord(thread)))
            return 1;
        notesBuffer(thread).setTopic(QStringLiteral("%1 %2").arg(tag).arg(n));
        notesBuffer(thread).setMainMemo(QString(400, u'm'));
        if (!finish(noteManagers().notes->insert(thread)))
            return 1;
        // Printed only after insert returned true, and flushed at once: whatever is still in the
        // stdio buffer is lost to SIGKILL, and the parent would never count that save.
        std::printf("%s %d\n", qPrintable(tag), n);
        std::fflush(stdout);
    }
}

} // namespace

class CrashTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedWritersLoseNothingAcknowledged();

private:
    QProcess* start(const QStringList& args);
    int runTool(const QStringList& args, QByteArray* out = nullptr);
};

// Separate channels keep stderr out of the stdout that the parent parses as acknowledgements.
QProcess* CrashTest::start(const QStringList& args)
{
    auto* child = new QProcess(this);
    child->setProcessChannelMode(QProcess::SeparateChannels);
    child->start(QCoreApplication::applicationFilePath(), args);
    child->waitForStarted();
    return child;
}

// Returns -1 when the tool did not exit normally, so a crash fails like any non-zero code.
int CrashTest::runTool(const QStringList& args, QByteArray* out)
{
    QProcess tool;
    tool.start(QStringLiteral(QUILLARY_DATA_TOOL), args);
    tool.waitForFinished(30000);
    if (out)
        *out = tool.readAllStandardOutput();
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

void CrashTest::killedWritersLoseNothingAcknowledged()
{
    test::TempWorkdir dir;
    QVERIFY(dir.isValid());
    std::mt19937 random(kSeed);
    int kills = 0, imports = 0, saves = 0, damaged = 0, lost = 0, halfImports = 0;
    int wholeImports = 0;
    QSet<QString> acknowledged;
    QMap<QString, int> importTags; // tag -> notes that import adds

    // How long an import takes here, to kill within it.
    const auto writeImport = [&](const QString& tag) {
        // Topics run from "TAG 0" to "TAG 599", each with a 200-character memo; an empty path is
        // returned when the file cannot be created.
        QFile file(dir.filePath(tag + QStringLiteral(".jsonl")));
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        for (int i = 0; i < kImportSize; ++i)
            file.write(QStringLiteral("{\"topic\":\"%1 %2\",\"mainmemo\":\"%3\"}\n")
                           .arg(tag)
                           .arg(i)
                           .arg(QString(200, u'x'))
                           .toUtf8());
        return file.fileName();
    };
    QElapsedTimer timer;
    timer.start();
    {
        // The warm-up import runs to completion and is timed; it leaves 600 notes tagged "warm" in
        // the file.
        QProcess* first = start({QStringLiteral("--import"), writeImport(QStringLiteral("warm")),
                                 QStringLiteral("warm")});
        QVERIFY(first->waitForFinished(30000));
        QCOMPARE(first->exitCode(), 0);
        importTags.insert(QStringLiteral("warm"), kImportSize);
    }
    // At least 20 ms; with a 500 ms warm-up an import is killed after 0 to 450 ms, so most kills
    // land while it is still running.
    const int importMs = std::max(20, int(timer.elapsed()));

    QElapsedTimer run;
    run.start();
    for (int round = 0; kills < kKills && round < 3 * kKills; ++round) {
        // Rounds 0 and 1 import, round 2 saves, rounds 3 and 4 import, and so on.
        const bool importing = round % 3 != 2; // two imports, then a save run
        const QString tag = QStringLiteral("r%1").arg(round);
        QProcess* child = nullptr;
        int delay = 0;
        if (importing) {
            child = start({QStringLiteral("--import"), writeImport(tag), tag});
            delay = std::uniform_int_distribution<int>(0, importMs * 9 / 10)(random);
            importTags.insert(tag, kImportSize);
            ++imports;
        } else {
            child = start({QStringLiteral("--save"), tag});
            // A save child has no natural end, so it is still running when this delay expires
            // unless a save failed.
            delay = std::uniform_int_distribution<int>(30, 400)(random);
            ++saves;
        }
        QTest::qWait(delay);
        // A child that has ended has no id any more (and kill(0) would hit this process group).
        const qint64 pid = child->processId();
        // An import that already finished makes a round without a kill.
        if (pid > 0 && child->state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            ++kills;
        }
        // Once the child is reaped, its stdout holds every line it flushed before dying, one per
        // acknowledged save.
        child->waitForFinished(10000);
        for (const QByteArray& line : child->readAllStandardOutput().split('\n')) {
            if (!line.isEmpty())
                acknowledged.insert(QString::fromUtf8(line));
        }
        delete child;

        // A failed check, or a failed export below, counts as damage and skips this round's
        // comparisons.
        if (runTool({QStringLiteral("check")}) != 0) {
            ++damaged;
            continue;
        }
        QByteArray exported;
        if (runTool({QStringLiteral("export")}, &exported) != 0) {
            ++damaged;
            continue;
        }
        QSet<QString> topics;
        QMap<QString, int> perTag;
        for (const QByteArray& line : exported.split('\n')) {
            if (line.isEmpty())
                continue;
            NoteRecord note;
            // A true return means the line did not parse.
            if (recordFromJsonLine(line, note)) {
                ++damaged;
                break;
            }
            topics.insert(note.topic());
            // Counts notes by the first word of the topic: "r4 17" counts toward "r4".
            ++perTag[note.topic().section(u' ', 0, 0)];
        }
        for (const QString& topic : std::as_const(acknowledged))
            lost += topics.contains(topic) ? 0 : 1;
        // Only saves found now stay in the set, so a note that goes missing is counted in one
        // round only.
        acknowledged.intersect(topics); // counted once
        if (importing) {
            // None of the 600 means the kill came before the import committed, all of them means
            // after; anything between is a half import.
            const int found = perTag.value(tag);
            if (found == kImportSize)
                ++wholeImports;
            else if (found != 0)
                ++halfImports;
        }
    }
    qInfo("crash test (seed %u): %d kills (%d imports, %d save runs) in %lld ms; %d damaged files, "
          "%d lost notes, %d half imports, %d imports complete before the kill, %lld saves "
          "acknowledged",
          kSeed, kills, imports, saves, static_cast<long long>(run.elapsed()), damaged, lost,
          halfImports, wholeImports, static_cast<long long>(acknowledged.size()));
    QCOMPARE(damaged, 0);
    QCOMPARE(lost, 0);
    QCOMPARE(halfImports, 0);
    // Fewer than 20 real kills would mean too many children finished first.
    QVERIFY(kills >= 20);
}

// A child role needs at least three arguments; the import child ignores the tag.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("--import"))
        return importChild(args[2]);
    if (args.size() >= 3 && args[1] == QLatin1String("--save"))
        return saveChild(args[2]);
    CrashTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crash.moc"
