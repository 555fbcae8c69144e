// A data file from before the search index gains it before the main window opens, behind a
// progress window that Esc and Cancel stop; a stopped or failed build leaves every note as it
// was, and the program opens without the index until the next start. An index found unsound
// (changed or damaged by another program) is built again the same way.

#include "app/program_steps.h"
#include "app/search_index_start.h"
#include "core/procedure.h"
#include "core/thread.h"
#include "data/note_managers.h"
#include "data/note_record.h"
#include "data/note_tables.h"
#include "store/data_file.h"
#include "store/faults.h"
#include "store/sql_text.h"
#include "store/table.h"
#include "support/foreign_lock.h"
#include "support/task_runner.h"
#include "support/temp_workdir.h"
#include "ui/procedure_window.h"
#include "ui/progress_window.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

using namespace qly;
using namespace qly::test;
using store::Access;
using store::DataFile;

namespace {

// Large enough that each build runs over several slices, so a test can hold it in the middle and
// watch its progress rise step by step.
constexpr qint64 kNotes = 3000;
constexpr qint64 kArchived = 1000;
constexpr qint64 kSlice = 250; // twelve slices of notes, then four of archived notes

struct Done
{
};

// Lets a TaskRunner<Done> drive the main routine and report when it ends.
QCoro::Task<Done> run(MainRoutineSteps& steps)
{
    co_await runMainRoutine(steps);
    co_return Done{};
}

// The data file path, resolved the same way the store resolves it for the notes table.
QString dataFile()
{
    return store::resolveDataFilePath(notesTableDef().dataFileName());
}

// Makes the data file with count notes in notes and archived in Arcnotes.
void fill(qint64 count, qint64 archived)
{
    Thread thread(QStringLiteral("fill"));
    // Fills notes first, then Arcnotes, each inside one transaction that is committed once at the
    // end.
    for (const auto& [def, n] :
         {std::pair{&notesTableDef(), count}, {&archiveTableDef(), archived}}) {
        store::Table table(*def);
        store::TableInstance& instance = table.on(thread);
        QVERIFY(instance.create());
        QVERIFY(instance.open(Access::ReadWrite));
        QVERIFY(instance.begin());
        for (qint64 i = 1; i <= n; ++i) {
            instance.clearBuffer();
            auto& note = static_cast<NoteRecord&>(instance.buffer());
            note.setTopic(QStringLiteral("Topic %1").arg(i));
            // Every memo contains "the quokka sanctuary", which the unsound-index test later
            // searches for.
            note.setMainMemo(QStringLiteral("the quokka sanctuary, visit %1").arg(i));
            QVERIFY(instance.insert());
        }
        QVERIFY(instance.commit());
    }
}

// The data file as the program wrote it before the search index: no index, schema version 1.
void dropSearchIndexes()
{
    store::Result<std::shared_ptr<DataFile>> opened = DataFile::open(dataFile(), Access::ReadWrite);
    QVERIFY(opened);
    DataFile& file = *opened.value();
    for (const store::TableDef* def : {&notesTableDef(), &archiveTableDef()}) {
        // Walks the parts backwards, dropping each one as a TRIGGER except the first, which is
        // dropped last as a TABLE; for parts [table, t1, t2] that is t2, t1, then the table.
        const std::vector<store::sql::IndexText> parts = store::sql::searchIndexOf(*def);
        for (auto part = parts.rbegin(); part != parts.rend(); ++part)
            QVERIFY(file.exec(QStringLiteral("DROP %1 %2")
                                  .arg(part + 1 == parts.rend() ? "TABLE" : "TRIGGER",
                                       store::sql::quoted(part->name))));
    }
    // Also removes the search entries in quillary_meta, so no leftover record says an index
    // exists.
    QVERIFY(file.exec(QStringLiteral("DELETE FROM quillary_meta WHERE key LIKE 'search:%'")));
    QVERIFY(file.exec(QStringLiteral("PRAGMA user_version = 1")));
}

// Whether the file has the table's index, as the next open would find it.
bool indexReady(const store::TableDef& def)
{
    // A fresh read-only open, so the answer reflects what is on disk and not state held by the
    // program.
    store::Result<std::shared_ptr<DataFile>> opened = DataFile::open(dataFile(), Access::ReadOnly);
    return opened && opened.value()->searchIndexReady(def);
}

// Gives -1 when the open or the count fails, so a comparison with the expected count fails instead
// of reading a missing value.
qint64 count(const store::TableDef& def)
{
    Thread thread(QStringLiteral("count"));
    store::Table table(def);
    if (!table.on(thread).open(Access::ReadOnly))
        return -1;
    const store::Result<qint64> n = table.on(thread).count();
    return n ? n.value() : -1;
}

ProcedureWindow* runningWindow(const QString& procedure)
{
    for (ProcedureWindow* window : ProcedureWindow::runningWindows()) {
        if (window->procedure() == procedure)
            return window;
    }
    return nullptr;
}

// Every progress window of the build that was shown, and what its thermometer showed.
class Watcher : public QObject
{
public:
    // Filters events for the whole application, so it sees the Show of any progress window; it has
    // to exist before the program starts.
    Watcher() { qApp->installEventFilter(this); }
    ~Watcher() override { qApp->removeEventFilter(this); }

    int shown = 0;
    QList<int> percents;
    QStringList messages; // the line under the thermometer at each step

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* window = qobject_cast<ProgressWindow*>(object);
        // m_watched makes a window count once even if it is shown again.
        if (window && event->type() == QEvent::Show && !m_watched.contains(window)) {
            m_watched << window;
            ++shown;
            auto* bar = window->findChild<QProgressBar*>(QStringLiteral("?PROGRESS:THERMOMETER"));
            auto* line = window->findChild<QLabel*>(QStringLiteral("?PROGRESS:USERSTRING"));
            // Records each thermometer value together with the text of the line below it at that
            // moment; the connection ends when the Watcher is destroyed.
            connect(bar, &QProgressBar::valueChanged, this, [this, line](int value) {
                percents << value;
                messages << line->text();
            });
        }
        // Returns false, so every event still reaches its target.
        return false;
    }

private:
    QList<QObject*> m_watched;
};

} // namespace

class SearchIndexStartTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void whatTheStartFindsToBuild_data();
    void whatTheStartFindsToBuild();
    void anOlderFileGainsTheIndexBehindAWindow();
    void aStoppedOrFailedBuildLeavesTheNotesAndTheProgramOpens_data();
    void aStoppedOrFailedBuildLeavesTheNotesAndTheProgramOpens();
    void noWindowWhenTheIndexIsReady();
    void anUnsoundIndexIsBuiltAgainBehindTheWindow_data();
    void anUnsoundIndexIsBuiltAgainBehindTheWindow();

private:
    // Runs the program's main routine in the test's folder until the main window is up.
    void startProgram(SearchIndexOptions options);
    void closeProgram();

    // Held through unique_ptr so that init and cleanup can make a fresh set for each test function
    // and each row.
    std::unique_ptr<TempWorkdir> m_folder;
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<Thread> m_thread;
    std::unique_ptr<ProgramSteps> m_steps;
    std::unique_ptr<TaskRunner<Done>> m_routine;
    // The build waits at the slice a test holds it: it tells m_reached, then waits for m_held.
    QSemaphore m_reached;
    QSemaphore m_held;
    // Signals m_reached and waits up to 60 seconds for m_held, so a test that never releases it
    // delays the build but does not hang it forever.
    void holdHere()
    {
        m_reached.release();
        (void)m_held.tryAcquire(1, 60'000);
    }
};

void SearchIndexStartTest::init()
{
    m_folder = std::make_unique<TempWorkdir>();
    m_config = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
    m_thread = std::make_unique<Thread>(QStringLiteral("main"));
    m_steps = std::make_unique<ProgramSteps>(*m_thread);
    // Sets the build's slice size for the test; cleanup puts it back to 0.
    DataFile::setSearchBuildSlice(kSlice);
    (void)m_held.tryAcquire(m_held.available()); // what an earlier test left
    (void)m_reached.tryAcquire(m_reached.available());
}

void SearchIndexStartTest::cleanup()
{
    // Wakes any build still waiting in holdHere, so the close below can finish.
    m_held.release(1000); // a failed test must not leave the build waiting
    if (m_routine && !m_routine->done())
        closeProgram();
    // The routine is destroyed before the steps and thread it uses; the config and working folders
    // go last.
    m_routine.reset();
    m_steps.reset();
    m_thread.reset();
    store::Faults::disarmAll();
    DataFile::setSearchBuildSlice(0);
    DataFile::resumeSearchIndexes();
    qunsetenv("XDG_CONFIG_HOME");
    m_config.reset();
    m_folder.reset();
}

// The options are given to the steps before the routine starts, since it reads them when it builds
// the index.
void SearchIndexStartTest::startProgram(SearchIndexOptions options)
{
    m_steps->setSearchIndexOptions(std::move(options));
    m_routine = std::make_unique<TaskRunner<Done>>(run(*m_steps));
}

// Waits for the main window first, because a build still running keeps it from opening.
void SearchIndexStartTest::closeProgram()
{
    QTRY_VERIFY(runningWindow(QStringLiteral("Main")));
    runningWindow(QStringLiteral("Main"))
        ->findChild<QPushButton*>(QStringLiteral("?CLOSE"))
        ->click();
    QTRY_VERIFY(m_routine->done());
}

void SearchIndexStartTest::whatTheStartFindsToBuild_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("tables");

    QTest::newRow("a file from before the index: both tables") << "older" << 2;
    QTest::newRow("the index ready: nothing") << "ready" << 0;
    QTest::newRow("a first start, no file yet: nothing") << "none" << 0;
    QTest::newRow("another copy holds the file: nothing, its open says so") << "held" << 0;
    QTest::newRow("a read-only file: nothing, its open says so") << "read-only" << 0;
}

// Only "none" starts without a data file, and only "ready" keeps the indexes; "read-only" and
// "held" start from an older file.
void SearchIndexStartTest::whatTheStartFindsToBuild()
{
    QFETCH(QString, file);
    QFETCH(int, tables);

    if (file != QLatin1String("none"))
        fill(20, 10);
    if (file != QLatin1String("none") && file != QLatin1String("ready"))
        dropSearchIndexes();
    if (file == QLatin1String("read-only"))
        QVERIFY(QFile::setPermissions(dataFile(), QFile::ReadOwner));
    std::unique_ptr<ForeignWriteLock> other;
    if (file == QLatin1String("held"))
        other = std::make_unique<ForeignWriteLock>(dataFile());

    const SearchIndexWork work = findSearchIndexWork(noteSearchIndexTables());
    QCOMPARE(int(work.tables.size()), tables);
    if (tables == 2) {
        QCOMPARE(work.tables[0].def, &notesTableDef());
        // Sizes are the row counts of the tables, listed in the same order as tables.
        QCOMPARE(work.sizes, (std::vector<qint64>{20, 10}));
    }
}

void SearchIndexStartTest::anOlderFileGainsTheIndexBehindAWindow()
{
    fill(kNotes, kArchived);
    dropSearchIndexes();
    Watcher watcher;
    bool heldOnce = false;
    // std::exchange returns false only on the first call, so the build stops only at its first
    // slice.
    startProgram({std::chrono::milliseconds(0), [this, &heldOnce] {
                      if (!std::exchange(heldOnce, true))
                          holdHere(); // until the window has been looked at
                  }});

    ProcedureWindow* window = nullptr;
    QTRY_VERIFY((window = runningWindow(kSearchIndexProcedure)) != nullptr);
    // A token in m_reached means the build is waiting in holdHere, so the window is inspected in
    // the middle of the build.
    QTRY_VERIFY(m_reached.available() > 0);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Progress..."));
    QVERIFY(!window->windowIcon().isNull());
    auto* cancel = window->findChild<QPushButton*>(QStringLiteral("?PROGRESS:CANCEL"));
    QVERIFY(cancel && cancel->isDefault() && cancel->isEnabled());
    // The main window does not open while the build runs.
    QVERIFY(!runningWindow(QStringLiteral("Main"))); // nothing else runs meanwhile
    m_held.release();

    QTRY_VERIFY(runningWindow(QStringLiteral("Main")));
    // A single progress window covers both tables.
    QCOMPARE(watcher.shown, 1);
    QVERIFY(!runningWindow(kSearchIndexProcedure));
    QVERIFY(!watcher.percents.isEmpty());
    QCOMPARE(watcher.percents.last(), 100);
    // The percentages never fall and end at 100.
    QVERIFY(std::is_sorted(watcher.percents.begin(), watcher.percents.end()));
    QVERIFY(
        watcher.messages.contains(QStringLiteral("Preparing your notes for fast searching...")));
    // The archive is built last, so its line is the final one shown.
    QCOMPARE(watcher.messages.last(),
             QStringLiteral("Preparing your archived notes for fast searching..."));
    // The tables opened on the index just built, without building anything more.
    QVERIFY(noteManagers().notes->instance(*m_thread).searchReady());
    closeProgram();

    QVERIFY(indexReady(notesTableDef()));
    QVERIFY(indexReady(archiveTableDef()));
    QCOMPARE(count(notesTableDef()), kNotes);
    QCOMPARE(count(archiveTableDef()), kArchived);
}

void SearchIndexStartTest::aStoppedOrFailedBuildLeavesTheNotesAndTheProgramOpens_data()
{
    // With kSlice 250 there are twelve slices of notes, so slice 1 is in the notes and slice 13 is
    // the first slice of the archive.
    QTest::addColumn<int>("holdAtSlice"); // 0: none
    QTest::addColumn<int>("key");         // pressed in the held window; 0: a full disk instead
    QTest::addColumn<bool>("notesIndexed");
    QTest::addColumn<bool>("archiveIndexed");

    QTest::newRow("Esc while the notes are prepared: neither table indexed")
        << 1 << int(Qt::Key_Escape) << false << false;
    QTest::newRow("Cancel (space) while the archive is prepared: the notes keep theirs")
        << 13 << int(Qt::Key_Space) << true << false;
    QTest::newRow("a full disk while the notes are prepared: the archive still gains its own")
        << 0 << 0 << false << true;
}

void SearchIndexStartTest::aStoppedOrFailedBuildLeavesTheNotesAndTheProgramOpens()
{
    QFETCH(int, holdAtSlice);
    QFETCH(int, key);
    QFETCH(bool, notesIndexed);
    QFETCH(bool, archiveIndexed);

    fill(kNotes, kArchived);
    dropSearchIndexes();
    // The fault stays armed until it is reset after the program closes.
    std::optional<store::ScopedFault> full;
    if (key == 0)
        full.emplace(store::Operation::BuildSearchIndex,
                     store::StoreError::fileSystem(28, QStringLiteral("No space left on device")));
    // Counts every slice callback across both tables; captured by reference, so it must outlive
    // the build, which it does because the program is closed before the test returns.
    int slices = 0;
    startProgram({std::chrono::milliseconds(0), [this, &slices, holdAtSlice] {
                      if (++slices == holdAtSlice)
                          holdHere();
                  }});

    if (key != 0) {
        QWidget* window = nullptr;
        QTRY_VERIFY((window = runningWindow(kSearchIndexProcedure)) != nullptr);
        QTRY_VERIFY(m_reached.available() > 0);
        auto* cancel = window->findChild<QPushButton*>(QStringLiteral("?PROGRESS:CANCEL"));
        // Space presses the focused button, while Esc is sent to the window itself.
        if (key == Qt::Key_Space)
            cancel->setFocus();
        QTest::keyClick(key == Qt::Key_Space ? static_cast<QWidget*>(cancel) : window,
                        Qt::Key(key));
        // Stopping takes a moment (the rollback): the window says so and stays till then.
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("?PROGRESS:USERSTRING"))->text(),
                 QStringLiteral("Stopping..."));
        QVERIFY(!cancel->isEnabled());
        QVERIFY(window->isVisible());
        // Lets the build go on into its rollback.
        m_held.release();
    }

    // The program goes on, without the index where it was stopped or failed: its open does not
    // start the build again.
    QTRY_VERIFY(runningWindow(QStringLiteral("Main")));
    QVERIFY(!runningWindow(kSearchIndexProcedure));
    QCOMPARE(noteManagers().notes->instance(*m_thread).searchReady(), notesIndexed);
    // Stopping the build loses none of the notes.
    QCOMPARE(noteManagers().notes->instance(*m_thread).count().value(), kNotes);
    closeProgram();
    // Lifted so that the build further down can succeed.
    full.reset();

    QCOMPARE(indexReady(notesTableDef()), notesIndexed);
    QCOMPARE(indexReady(archiveTableDef()), archiveIndexed);
    QCOMPARE(count(notesTableDef()), kNotes);
    QCOMPARE(count(archiveTableDef()), kArchived);

    // The next start tries again, and the file's rolled-back build leaves nothing in the way.
    DataFile::resumeSearchIndexes();
    const SearchIndexWork again = findSearchIndexWork(noteSearchIndexTables());
    // Esc leaves 2 tables to build, while Cancel and the full disk each leave 1.
    QCOMPARE(int(again.tables.size()), int(!notesIndexed) + int(!archiveIndexed));
    // Calls the build directly, with empty options and no icon, without going through the main
    // routine.
    TaskRunner<SearchIndexOutcome> rebuilt(buildSearchIndexes(again, {}, *m_thread, QIcon()));
    QTRY_VERIFY(rebuilt.done());
    QCOMPARE(rebuilt.result(), SearchIndexOutcome::Built);
    QVERIFY(indexReady(notesTableDef()));
    QVERIFY(indexReady(archiveTableDef()));
}

void SearchIndexStartTest::noWindowWhenTheIndexIsReady()
{
    fill(kNotes, kArchived);
    Watcher watcher;
    // An empty callback, since nothing needs holding here.
    startProgram({std::chrono::milliseconds(0), {}});
    QTRY_VERIFY(runningWindow(QStringLiteral("Main")));
    QCOMPARE(watcher.shown, 0);
    QVERIFY(noteManagers().notes->instance(*m_thread).searchReady());
    closeProgram();
}

void SearchIndexStartTest::anUnsoundIndexIsBuiltAgainBehindTheWindow_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("rows of the look-up table deleted: searches would find too little")
        << QStringLiteral("DELETE FROM notes_search_idx WHERE pgno % 2 = 0");
    QTest::newRow("the configuration deleted: the index cannot even be opened")
        << QStringLiteral("DELETE FROM notes_search_config");
    QTest::newRow("a note's entry swapped for other text")
        << QStringLiteral("INSERT INTO notes_search(notes_search, rowid, topic, mainmemo, url, "
                          "emailaddress) SELECT 'delete', rowid, upper(topic), upper(mainmemo), "
                          "'', '' FROM notes WHERE rowid = 7; INSERT INTO notes_search(rowid, "
                          "topic, mainmemo, url, emailaddress) VALUES (7, 'X', 'Y', '', '')");
}

// The damage goes through sqlite3 directly, outside the program's DataFile.
void SearchIndexStartTest::anUnsoundIndexIsBuiltAgainBehindTheWindow()
{
    QFETCH(QString, damage);
    fill(kNotes, kArchived);
    {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(dataFile()).constData(), &db,
                                 SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        // sqlite3_exec runs several statements in one string, as the third row needs, and the
        // error text is read before the connection is closed.
        const int rc = sqlite3_exec(db, damage.toUtf8().constData(), nullptr, nullptr, nullptr);
        const QString error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        QVERIFY2(rc == SQLITE_OK, qPrintable(error));
    }
    // Only the notes index is damaged, so only notes is found to need building.
    QVERIFY(!indexReady(notesTableDef()));
    QVERIFY(indexReady(archiveTableDef()));
    const SearchIndexWork work = findSearchIndexWork(noteSearchIndexTables());
    QCOMPARE(int(work.tables.size()), 1);
    QCOMPARE(work.tables[0].def, &notesTableDef());

    Watcher watcher;
    startProgram({std::chrono::milliseconds(0), {}});
    QTRY_VERIFY(runningWindow(QStringLiteral("Main")));
    QCOMPARE(watcher.shown, 1);
    QCOMPARE(watcher.percents.last(), 100);
    store::TableInstance& notes = noteManagers().notes->instance(*m_thread);
    QVERIFY(notes.searchReady());
    // Every note holds "quokka sanctuary": the index finds them all again.
    QCOMPARE(
        notes
            .countSearchCandidates(QStringLiteral("{mainmemo} : (\"QUO\" AND \"KKA\")"), kNotes + 1)
            .value(),
        kNotes);
    // The rebuilt index reports no problems.
    QVERIFY(notes.file()->searchIndexProblems(notesTableDef()).isEmpty());
    closeProgram();
    QVERIFY(indexReady(notesTableDef()));
}

// Q_OBJECT in this .cpp file needs the moc output included here.
QTEST_MAIN(SearchIndexStartTest)
#include "tst_search_index_start.moc"
