// The report run and the three note reports: the batch rule, the pages each layout lays out,
// which notes each selection prints, Cancel, "No Records", the preview and PDF files.

#include "core/thread.h"
#include "data/note_managers.h"
#include "data/note_tables.h"
#include "data/note_transfer.h"
#include "errors/builtin_messages.h"
#include "report/batch_rule.h"
#include "report/page_render.h"
#include "report/page_store.h"
#include "report/page_view.h"
#include "report/previewer.h"
#include "report/report_run.h"
#include "reports/note_layouts.h"
#include "reports/note_reports.h"
#include "support/notes_world.h"
#include "support/scripted_presenter.h"
#include "support/task_runner.h"
#include "support/window_support.h"
#include "ui/progress_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPageSize>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace qly;
using namespace qly::report;
using namespace std::chrono_literals;

namespace {

// Fixed "today" for every test: init hands it to the notes world, and pagesOf passes it to the run
// as its current day, so nothing depends on the real clock.
const QDate kToday{2024, 3, 15};

// Turns a calendar date into the DayCount the note fields store; tests write dates this way so the
// printed form, for example 3/5/24 for day(2024, 3, 5), is easy to predict.
DayCount day(int y, int m, int d)
{
    return fromQDate(QDate(y, m, d));
}

// Builds one note in the live layout. The defaults give no reminder date (0, which prints as "  /
// /  "), an empty memo, done "N" and an empty reminder mark; callers override only the fields a
// case needs.
NoteRecord note(const QString& topic, DayCount noteDate, DayCount reminderDate = 0,
                const QString& memo = {}, const QString& done = QStringLiteral("N"),
                const QString& mark = {})
{
    NoteRecord n;
    n.setTopic(topic);
    n.setNoteDate(noteDate);
    n.setReminderDate(reminderDate);
    n.setMainMemo(memo);
    n.setDone(done);
    n.setReminder(mark);
    return n;
}

// Adds many notes in one transaction.
void storeMany(store::Table& table, const std::vector<NoteRecord>& notes)
{
    // Opens the table on a thread of its own and puts every insert between one begin and one
    // commit. A failing QVERIFY records the failure and leaves only this helper, so the calling
    // test goes on with whatever rows were stored and fails at its own checks.
    Thread writer(QStringLiteral("writer"));
    store::TableInstance& instance = table.on(writer);
    QVERIFY(instance.open(store::Access::ReadWrite).ok());
    QVERIFY(instance.begin().ok());
    for (const NoteRecord& n : notes) {
        // The buffer takes the whole note first; insert then writes that buffer as a new row, so
        // the order of the vector is the order of insertion.
        instance.buffer() = n;
        QVERIFY(instance.insert().ok());
    }
    QVERIFY(instance.commit().ok());
    instance.close();
}

// Keeps only the TextItem alternatives of the page's items, in the order the page holds them;
// lines, boxes and check marks are skipped.
std::vector<const TextItem*> texts(const Page& page)
{
    std::vector<const TextItem*> found;
    for (const PageItem& item : page.items) {
        if (const auto* text = std::get_if<TextItem>(&item))
            found.push_back(text);
    }
    return found;
}

// Returns the first text item whose string equals value exactly, or nullptr when none does. The
// match is case-sensitive, which lets the case-twin test tell "Bank" from "BANK".
const TextItem* textNamed(const Page& page, const QString& value)
{
    for (const TextItem* text : texts(page)) {
        if (text->text == value)
            return text;
    }
    return nullptr;
}

// Only visible top-level Previewer windows count. A preview that has been closed drops out of the
// list, so tests can wait for the count to become 1 and later check that it is empty.
QList<Previewer*> previewers()
{
    QList<Previewer*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* preview = qobject_cast<Previewer*>(widget); preview && preview->isVisible())
            found << preview;
    }
    return found;
}

// Readable and writable by the user, by nobody else.
bool privateToUser(const QString& path)
{
    // The mask gathers every group and other bit. The path passes only when none of those bits is
    // set and the owner can both read and write it; the owner's execute bit is not looked at.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    const QFile::Permissions permissions = QFile::permissions(path);
    return (permissions & others) == 0 &&
           permissions.testFlags(QFile::ReadOwner | QFile::WriteOwner);
}

// Runs pdftotext with -layout and "-" as its output, so the text comes back on standard output.
// When the tool does not finish within 30 s the result is an empty string, which fails the
// callers' isEmpty and contains checks.
QString pdfText(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Every word pdftotext finds, with its box in points.
struct PdfWord
{
    QString text;
    QRectF box;
};

// With -bbox, pdftotext writes markup in which every word sits in an element carrying xMin, yMin,
// xMax and yMax. The pattern captures the four numbers and the text, and words stay in the order
// they appear in the file. For example, xMin 72, yMin 100, xMax 90 and yMax 110 give a rectangle
// at (72, 100) that is 18 wide and 10 high. Text between the tags is kept as written, entities
// included.
std::vector<PdfWord> pdfWords(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!process.waitForFinished(30000))
        return {};
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<PdfWord> words;
    const QString xml = QString::fromUtf8(process.readAllStandardOutput());
    for (const QRegularExpressionMatch& m : word.globalMatch(xml)) {
        const QPointF from(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF to(m.captured(3).toDouble(), m.captured(4).toDouble());
        words.push_back({m.captured(5), QRectF(from, to)});
    }
    return words;
}

// The same item, field by field.
bool sameItem(const PageItem& a, const PageItem& b)
{
    // Comparing the variant index first means every later std::get on b reads the same alternative
    // as a, so it cannot throw.
    if (a.index() != b.index())
        return false;
    if (const auto* text = std::get_if<TextItem>(&a)) {
        const auto& other = std::get<TextItem>(b);
        // Text items match only when rectangle, string, style, alignment and clip mode all match,
        // so a page store that lost the bold flag or the alignment would fail here.
        return text->rect == other.rect && text->text == other.text && text->style == other.style &&
               text->align == other.align && text->clip == other.clip;
    }
    if (const auto* line = std::get_if<LineItem>(&a))
        return line->from == std::get<LineItem>(b).from && line->to == std::get<LineItem>(b).to;
    if (const auto* box = std::get_if<BoxItem>(&a))
        return box->rect == std::get<BoxItem>(b).rect && box->fill == std::get<BoxItem>(b).fill;
    // Text, line and box have been ruled out above, so a is read as a CheckItem; its rectangle and
    // its checked flag are compared.
    const auto& check = std::get<CheckItem>(a);
    return check.rect == std::get<CheckItem>(b).rect &&
           check.checked == std::get<CheckItem>(b).checked;
}

// Notes whose memos wrap, hold accents, blank lines and a word wider than the memo's box, and run
// over a page.
std::vector<NoteRecord> wrappingNotes()
{
    // The 400 groups of five words make one memo long enough to wrap over several lines and past a
    // page, with accented letters all through it. The other memos add CRLF line ends, blank lines,
    // leading spaces, trailing blank lines, and a 120-letter word that cannot fit the memo box.
    QStringList words;
    for (int i = 0; i < 400; ++i)
        words << QStringLiteral("café Müller naïve receipt %1").arg(i);
    return {note(QStringLiteral("Long memo"), day(2024, 3, 1), day(2024, 3, 5), words.join(u' ')),
            note(QStringLiteral("Paragraphs"), day(2024, 3, 2), 0,
                 QStringLiteral("first line\r\n\n  indented after a blank\n\n")),
            note(QStringLiteral("Wide word"), day(2024, 3, 3), day(2024, 4, 1),
                 QString(120, u'W') + QStringLiteral(" tail")),
            note(QStringLiteral("Ünïcode topic"), day(2024, 3, 4), 0, QStringLiteral("short"))};
}

} // namespace

// Each test slot gets a fresh presenter, notes world and main thread from init, and cleanup takes
// them down again. The test slots drive the batch rule, page building, the report procedures and
// PDF output against those objects.
class ReportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void batchRule_data();
    void batchRule();
    void tickRule_data();
    void tickRule();
    void progressEstimate_data();
    void progressEstimate();

    void layoutPositions_data();
    void layoutPositions();
    void missingDatePrintsSeparatorsOnly();
    void queryLayoutTicksDoneNotes();
    void pageTwelveNumber();
    void memoLongerThanAPagePrintsInFull();
    void longTopicIsCutAtItsColumn();

    void selections_data();
    void selections();

    void printNoteUnderProcessPrintsHighlightedAndItsCaseTwins();
    void printNoteLeavesTheThreadsTableAsItWas();
    void noteOutsideTheKeyGivesNoRecords();
    void queryMatchingNothingGivesNoRecordsAndNoPreview();
    void badFilterIsReportedAndPrintsNothing();
    void cancelDiscardsThePages();
    void progressWindowIsShownWithItsControls();
    void previewSavesAPdf();

    void pdfOfEachLayout_data();
    void pdfOfEachLayout();
    void pdfCommandLineRefusals();
    void pdfDrawnFromMeasuredGlyphsMatchesDrawnTexts_data();
    void pdfDrawnFromMeasuredGlyphsMatchesDrawnTexts();
    void packedPagesUnpackAsBuilt();
    void previewShowsEveryPageOfALongReport();

    void previewScreenshots_data();
    void previewScreenshots();

private:
    // Records the messages the procedures show; titles() and shown() are read to check the "No
    // Records" and error cases. The world holds a reference to it, so it has to outlive the world.
    std::unique_ptr<test::ScriptedPresenter> m_presenter;
    std::unique_ptr<test::NotesWorld> m_world;
    std::unique_ptr<Thread> m_thread;

    // Report services built on the world's settings file and error sink. The BatchRule defaults
    // unless a test passes one with a short slice so that the run spans many ticks.
    ReportServices services(BatchRule rule = {})
    {
        ReportServices s;
        s.windows = WindowServices{&m_world->settings().file(), nullptr, nullptr};
        s.errors = &m_world->errors();
        s.rule = rule;
        return s;
    }
    std::vector<Page> pagesOf(NoteLayout layout, std::vector<NoteRecord> notes,
                              Selection selection = {}, bool archive = false);
};

void ReportTest::init()
{
    // The presenter is created first because the world is constructed with a reference to it.
    m_presenter = std::make_unique<test::ScriptedPresenter>();
    m_world = std::make_unique<test::NotesWorld>(kToday, *m_presenter);
    m_thread = std::make_unique<Thread>(QStringLiteral("main"));
}

void ReportTest::cleanup()
{
    // Windows close first so that no preview or progress window is left using the thread or world;
    // the objects are then released in the reverse order of init.
    QVERIFY(test::closeEveryWindow());
    m_thread.reset();
    m_world.reset();
    m_presenter.reset();
}

std::vector<Page> ReportTest::pagesOf(NoteLayout layout, std::vector<NoteRecord> notes,
                                      Selection selection, bool archive)
{
    // The archive report reads its own table, so for archive runs each note is copied by field
    // name into a record with the archive layout before it is stored.
    store::Table& table = archive ? *noteManagers().archiveTable : *noteManagers().notesTable;
    if (archive) {
        for (NoteRecord& n : notes) {
            NoteRecord copy(NoteRecord::archiveLayout());
            copy.copyFieldsByName(n);
            n = copy;
        }
    }
    // The notes are stored in the tables of the current world, so the same rows are seen by later
    // calls in the same test, such as writeNoteReportPdf.
    storeMany(table, notes);
    const auto design = noteLayout(layout);
    ReportRun run(*design);
    // The source names the table, the key for its kind (ArcSnot or SnoSnot), the
    // NoteRecord::Reminder field, the selection and today's day. An empty selection argument is
    // passed through as {}.
    RunSource source{&table, archive ? int(ArcSnot) : int(SnoSnot), NoteRecord::Reminder, selection,
                     m_world ? fromQDate(kToday) : 0};
    // When open's result tests true the run is treated as failed and the caller gets no pages; the
    // size checks in the tests then fail.
    if (run.open(source))
        return {};
    // Reads up to 100 notes per call until the run reports its end, all on the test's own thread
    // with no timer, so the pages are complete when takePages is called. A false result from read
    // ends with an empty vector as well.
    while (!run.atEnd()) {
        if (!run.read(100))
            return {};
    }
    return run.takePages();
}

// ---- the batch rule ----

void ReportTest::batchRule_data()
{
    // Each row gives a batch size and the time the tick has used so far, then the size expected
    // for the next batch and whether the tick should stop. From the rows: below 800 ms the size
    // doubles (8 at 499 ms becomes 16), from 500 ms the tick ends (8 at 500 ms becomes 16 and
    // ends), and from 800 ms the size stays (32 at 800 ms stays 32).
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("tickSoFar");
    QTest::addColumn<int>("nextSize");
    QTest::addColumn<bool>("tickEnds");
    QTest::newRow("quick first batch doubles, tick goes on") << 1 << 1 << 2 << false;
    QTest::newRow("0.49 s so far doubles and goes on") << 8 << 499 << 16 << false;
    QTest::newRow("half the slice ends the tick, still doubling") << 8 << 500 << 16 << true;
    QTest::newRow("0.79 s doubles, ends") << 32 << 799 << 64 << true;
    QTest::newRow("four fifths keeps the size") << 32 << 800 << 32 << true;
    QTest::newRow("1.2 s keeps the size") << 32 << 1200 << 32 << true;
    // A size of 1 << 30 is expected to stay 1 << 30 even though the tick is quick, because
    // doubling it would pass the largest int.
    QTest::newRow("huge size does not overflow") << (1 << 30) << 1 << (1 << 30) << false;
}

void ReportTest::batchRule()
{
    QFETCH(int, size);
    QFETCH(int, tickSoFar);
    QFETCH(int, nextSize);
    QFETCH(bool, tickEnds);
    // A default-constructed rule is used, so these rows pin down the default slice and its
    // thresholds.
    const BatchRule::AfterBatch after = BatchRule{}.afterBatch(size, Milliseconds(tickSoFar));
    QCOMPARE(after.size, nextSize);
    QCOMPARE(after.tickEnds, tickEnds);
}

void ReportTest::tickRule_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("tickTook");
    QTest::addColumn<int>("nextSize");
    // After a whole tick the size stays as long as the tick took 1.5 s or less, and halves above
    // that. Halving uses integer division (5 becomes 2), and the size never drops below 1 (1 after
    // 5 s is still 1).
    QTest::newRow("a 1 s tick keeps the size") << 64 << 1000 << 64;
    QTest::newRow("exactly 1.5 s keeps the size") << 64 << 1500 << 64;
    QTest::newRow("over 1.5 s halves") << 64 << 1501 << 32;
    QTest::newRow("halving an odd size rounds down") << 5 << 2000 << 2;
    QTest::newRow("never below one") << 1 << 5000 << 1;
}

void ReportTest::tickRule()
{
    QFETCH(int, size);
    QFETCH(int, tickTook);
    QFETCH(int, nextSize);
    QCOMPARE(BatchRule{}.afterTick(size, Milliseconds(tickTook)), nextSize);
}

void ReportTest::progressEstimate_data()
{
    // The percent comes from where value lies between low and high as text, with case ignored.
    // When low and high are the same, 0 is expected instead of a division by an empty range.
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("percent");
    QTest::newRow("the first value is 0") << ""
                                          << "Y"
                                          << "" << 0;
    QTest::newRow("the last value is 100") << ""
                                           << "Y"
                                           << "Y" << 100;
    QTest::newRow("case is ignored") << ""
                                     << "Y"
                                     << "y" << 100;
    QTest::newRow("N lies most of the way to Y") << ""
                                                 << "Y"
                                                 << "N" << 87;
    QTest::newRow("one value all through says 0") << "N"
                                                  << "N"
                                                  << "N" << 0;
}

void ReportTest::progressEstimate()
{
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(QString, value);
    QFETCH(int, percent);
    QCOMPARE(progressPercent(low, high, value), percent);
}

// ---- pages ----

void ReportTest::layoutPositions_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("text");
    // A width of 0 means the test takes the item's natural width; a height of 0 leaves the height
    // unchecked in the same way.
    QTest::addColumn<QRect>("rect"); // width 0: natural width
    QTest::addColumn<bool>("bold");

    const int one = int(NoteLayout::OneNote);
    // Header at 1000, 1000; detail bands from 990, 1540; footer at 1000, 9000.
    QTest::newRow("one-note title") << one << "Quillary" << QRect(1000, 1020, 6000, 220) << true;
    QTest::newRow("one-note Topic") << one << "Topic" << QRect(1050, 1310, 1900, 170) << false;
    QTest::newRow("one-note Reminder")
        << one << "Reminder" << QRect(3050, 1310, 1900, 170) << false;
    QTest::newRow("one-note Note Date")
        << one << "Note Date" << QRect(5050, 1310, 1900, 170) << false;
    QTest::newRow("one-note topic") << one << "Bank call" << QRect(1040, 1590, 1900, 170) << false;
    // "Date:" and the reminder date have no fixed width, so only their top-left corners are
    // compared; "3/5/24" starts at (3813, 1582).
    QTest::newRow("one-note Date:") << one << "Date:" << QRect(3271, 1592, 0, 0) << false;
    QTest::newRow("one-note reminder date") << one << "3/5/24" << QRect(3813, 1582, 0, 0) << false;
    QTest::newRow("one-note note date") << one << "3/1/24" << QRect(5042, 1592, 1031, 167) << false;
    // Memo rows give only a left edge, a top and a width, because the height grows with the number
    // of wrapped lines.
    QTest::newRow("one-note memo") << one << "Call the bank" << QRect(1053, 1863, 5844, 0) << false;
    QTest::newRow("one-note page number")
        << one << "Page    1" << QRect(6250, 9030, 700, 135) << false;
    QTest::newRow("one-note footer")
        << one << "Quillary notes and reminders, version 4.01" << QRect(2594, 9021, 0, 0) << false;

    const int archived = int(NoteLayout::ArchivedNote);
    QTest::newRow("archived title")
        << archived << "Quillary: Archived Note" << QRect(1000, 1020, 6000, 220) << true;
    QTest::newRow("archived Date") << archived << "Date" << QRect(5050, 1310, 1900, 170) << false;
    QTest::newRow("archived topic")
        << archived << "Bank call" << QRect(1073, 1561, 1875, 208) << false;
    QTest::newRow("archived note date")
        << archived << "3/1/24" << QRect(5032, 1582, 1875, 208) << false;
    QTest::newRow("archived memo")
        << archived << "Call the bank" << QRect(1073, 1873, 5802, 0) << false;

    const int query = int(NoteLayout::Query);
    // Detail bands from 1010, 1720.
    QTest::newRow("query title") << query << "Quillary: MultiNote Report"
                                 << QRect(1000, 1020, 6000, 220) << true;
    QTest::newRow("query TOPIC") << query << "TOPIC" << QRect(1050, 1310, 1400, 170) << false;
    QTest::newRow("query DONE") << query << "DONE" << QRect(2552, 1313, 1400, 170) << false;
    QTest::newRow("query NOTEDATE") << query << "NOTEDATE" << QRect(4050, 1310, 1400, 170) << false;
    QTest::newRow("query REMINDERDATE")
        << query << "REMINDERDATE" << QRect(5550, 1310, 1400, 170) << false;
    QTest::newRow("query MAINMEMO") << query << "MAINMEMO" << QRect(1050, 1490, 1400, 170) << false;
    QTest::newRow("query topic") << query << "Bank call" << QRect(1060, 1770, 1400, 170) << false;
    QTest::newRow("query note date") << query << "3/1/24" << QRect(4060, 1770, 1400, 170) << false;
    QTest::newRow("query reminder date")
        << query << "3/5/24" << QRect(5560, 1770, 1400, 170) << false;
    QTest::newRow("query memo") << query << "Call the bank" << QRect(1020, 2033, 5906, 0) << false;
    QTest::newRow("query footer") << query << "Quillary notes and reminders, version 4.01"
                                  << QRect(1125, 9031, 0, 0) << false;
}

void ReportTest::layoutPositions()
{
    QFETCH(int, layout);
    QFETCH(QString, text);
    QFETCH(QRect, rect);
    QFETCH(bool, bold);
    // Every layout gets the same single note: topic "Bank call", note date 3/1/24, reminder
    // 3/5/24, memo "Call the bank". The archive table is used only for the archived layout.
    const std::vector<Page> pages =
        pagesOf(NoteLayout(layout),
                {note(QStringLiteral("Bank call"), day(2024, 3, 1), day(2024, 3, 5),
                      QStringLiteral("Call the bank"))},
                {}, NoteLayout(layout) == NoteLayout::ArchivedNote);
    QCOMPARE(pages.size(), size_t(1));
    const TextItem* item = textNamed(pages[0], text);
    QVERIFY2(item, qPrintable(text));
    // The top-left corner is always compared. Width and height are compared only when the row
    // gives them, but every item must still have a positive size.
    QCOMPARE(item->rect.topLeft(), rect.topLeft());
    if (rect.width() > 0)
        QCOMPARE(item->rect.width(), rect.width());
    if (rect.height() > 0)
        QCOMPARE(item->rect.height(), rect.height());
    QVERIFY(item->rect.width() > 0 && item->rect.height() > 0);
    QCOMPARE(item->style.bold, bold);
    // The footer is told apart by position alone: with top 9031 the query footer counts as footer
    // and must be 8 points, while the query memo at 2033 must be 10.
    const bool footer = item->rect.top() >= 9000;
    QCOMPARE(item->style.pointSize, footer ? 8 : 10);
}

void ReportTest::missingDatePrintsSeparatorsOnly()
{
    // A zero day count prints only the separators, spaced where the digits would go.
    QCOMPARE(printedDate(0), QStringLiteral("  /  /  "));
    const std::vector<Page> pages =
        pagesOf(NoteLayout::OneNote, {note(QStringLiteral("No reminder"), day(2024, 3, 1))});
    const TextItem* date = nullptr;
    for (const TextItem* text : texts(pages.at(0))) {
        // Looks the date up by position, using the corner where the "3/5/24" row of
        // layoutPositions puts a reminder date.
        if (text->rect.topLeft() == QPoint(3813, 1582))
            date = text;
    }
    QVERIFY(date);
    QCOMPARE(date->text, QStringLiteral("  /  /  "));
    // The header's grey box and column lines are there too.
    bool box = false;
    int lines = 0;
    for (const PageItem& item : pages[0].items) {
        if (const auto* b = std::get_if<BoxItem>(&item))
            box = b->rect == QRect(1000, 1260, 6000, 280) && b->fill == QColor(0xC0, 0xC0, 0xC0);
        // Exactly one line may start at (3000, 1260), and it has to run straight down to the
        // bottom of the header band at 1540.
        if (const auto* l = std::get_if<LineItem>(&item); l && l->from == QPoint(3000, 1260)) {
            ++lines;
            QCOMPARE(l->to, QPoint(3000, 1540));
        }
    }
    QVERIFY(box);
    QCOMPARE(lines, 1);
}

void ReportTest::queryLayoutTicksDoneNotes()
{
    const std::vector<Page> pages =
        pagesOf(NoteLayout::Query,
                {note(QStringLiteral("A done"), day(2024, 3, 1), 0, {}, QStringLiteral("Y")),
                 note(QStringLiteral("B open"), day(2024, 3, 2), 0, {}, QStringLiteral("N"))});
    // Check items are collected in page order, so the first belongs to "A done" and the second to
    // "B open".
    std::vector<CheckItem> checks;
    for (const PageItem& item : pages.at(0).items) {
        if (const auto* check = std::get_if<CheckItem>(&item))
            checks.push_back(*check);
    }
    QCOMPARE(checks.size(), size_t(2));
    QCOMPARE(checks[0].rect, QRect(2562, 1772, 1400, 170));
    QVERIFY(checks[0].checked);
    // The second note's check mark sits 531 lower, at 2303, the step from one memo-less query row
    // to the next.
    QCOMPARE(checks[1].rect.top(), 1772 + 531);
    QVERIFY(!checks[1].checked);
}

void ReportTest::pageTwelveNumber()
{
    // Page numbers are padded to one width: "Page    1" and "Page   12" are both nine characters
    // long.
    QCOMPARE(printedPageNumber(12), QStringLiteral("Page   12"));
    // 13 notes of one line fit a page of the one-note layout (7458 / 542).
    std::vector<NoteRecord> notes;
    // 13 × 12 = 156 one-line notes fill exactly twelve pages at 13 a page, so the last note, "Note
    // 155", must be on page 12. The zero padding gives every topic the same width.
    for (int i = 0; i < 13 * 12; ++i)
        notes.push_back(
            note(QStringLiteral("Note %1").arg(i, 3, 10, QChar(u'0')), day(2024, 1, 1)));
    const std::vector<Page> pages = pagesOf(NoteLayout::OneNote, notes);
    QCOMPARE(pages.size(), size_t(12));
    const TextItem* number = textNamed(pages[11], QStringLiteral("Page   12"));
    QVERIFY(number);
    QCOMPARE(number->rect, QRect(6250, 9030, 700, 135));
    QVERIFY(textNamed(pages[11], QStringLiteral("Note 155")));
}

void ReportTest::memoLongerThanAPagePrintsInFull()
{
    QStringList memoLines;
    // 120 memo lines are far more than one page holds in any of the layouts, so the memo has to
    // continue onto the next page.
    for (int i = 1; i <= 120; ++i)
        memoLines << QStringLiteral("memo line %1").arg(i);
    const QString memo = memoLines.join(u'\n');
    for (NoteLayout layout : {NoteLayout::OneNote, NoteLayout::ArchivedNote, NoteLayout::Query}) {
        const std::vector<Page> pages =
            pagesOf(layout,
                    {note(QStringLiteral("A first"), day(2024, 1, 1), 0, QStringLiteral("short")),
                     note(QStringLiteral("B long"), day(2024, 1, 2), 0, memo),
                     note(QStringLiteral("C last"), day(2024, 1, 3), 0, QStringLiteral("tail"))},
                    {}, layout == NoteLayout::ArchivedNote);
        QVERIFY(pages.size() >= 2);
        QStringList printed;
        for (const Page& page : pages) {
            for (const TextItem* text : texts(page)) {
                // The lines are collected across all pages; comparing them with memoLines proves
                // no line was dropped, repeated or reordered at a page break.
                if (text->text.startsWith(QLatin1String("memo line")))
                    printed << text->text;
                // Nothing runs into the footer or off the body.
                if (text->rect.top() < 9000)
                    QVERIFY2(text->rect.bottom() < 9000, qPrintable(text->text));
            }
        }
        QCOMPARE(printed, memoLines);
        QVERIFY(textNamed(pages.back(), QStringLiteral("tail")));
        // Clear the tables for the next layout.
        m_world.reset();
        m_world = std::make_unique<test::NotesWorld>(kToday, *m_presenter);
    }
}

void ReportTest::longTopicIsCutAtItsColumn()
{
    // Sixty W's are wider than the topic column, so the topic is expected to be clipped at its
    // box, whose width stays at the column's 1900.
    const QString topic(60, u'W');
    const std::vector<Page> pages = pagesOf(NoteLayout::OneNote, {note(topic, day(2024, 1, 1))});
    const TextItem* item = textNamed(pages.at(0), topic);
    QVERIFY(item);
    QCOMPARE(item->clip, Clip::AtBox);
    QCOMPARE(item->rect.width(), 1900);
}

// ---- selections ----

void ReportTest::selections_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("topics");
    // The expected order is not the order of insertion (gamma, Beta, alpha, Marked). The row with
    // an empty topic and no date never appears, even with no filter.
    QTest::newRow("no filter: every note of the key, in key order")
        << "" << QStringList{"alpha", "Beta", "gamma", "Marked"};
    QTest::newRow("done notes") << "sno:done='Y'" << QStringList{"Beta"};
    // Only "gamma" has a reminder date, so it is the only note that passes the comparison with the
    // empty string.
    QTest::newRow("reminders only") << "sno:reminderdate > ''" << QStringList{"gamma"};
    QTest::newRow("nothing matches") << "sno:topic='zzz'" << QStringList{};
}

void ReportTest::selections()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, topics);
    const std::vector<Page> pages =
        pagesOf(NoteLayout::Query,
                {note(QStringLiteral("gamma"), day(2024, 1, 1), day(2024, 4, 1)),
                 note(QStringLiteral("Beta"), day(2024, 1, 2), 0, {}, QStringLiteral("Y")),
                 note(QStringLiteral("alpha"), day(2024, 1, 3)),
                 note(QStringLiteral("Marked"), day(2024, 1, 4), 0, {}, QStringLiteral("N"),
                      QStringLiteral("Y")),
                 note(QString(), 0)}, // all three key fields empty: never printed
                filter.isEmpty() ? Selection::all() : Selection::filtered(filter));
    QStringList printed;
    for (const Page& page : pages) {
        for (const TextItem* text : texts(page)) {
            // Topics are read from the query layout's topic column (left edge 1060), below the
            // header (top past 1720) and above the footer, so header labels and the footer are not
            // counted.
            if (text->rect.left() == 1060 && text->rect.top() > 1720 && text->rect.top() < 9000)
                printed << text->text;
        }
    }
    QCOMPARE(printed, topics);
}

// ---- the report procedures ----

void ReportTest::printNoteUnderProcessPrintsHighlightedAndItsCaseTwins()
{
    // The three notes "Bank", "BANK" and the second "Bank" differ only in case or in date. The
    // buffer's topic "bank" matches all three when case is ignored, but only the first two share
    // its reminder date of 3/5/24, so the page should show "Bank" and "BANK" with 3/5/24 and
    // neither 3/6/24 nor "Other".
    storeMany(*noteManagers().notesTable,
              {note(QStringLiteral("Bank"), day(2024, 1, 1), day(2024, 3, 5)),
               note(QStringLiteral("BANK"), day(2024, 1, 2), day(2024, 3, 5)),
               note(QStringLiteral("Bank"), day(2024, 1, 3), day(2024, 3, 6)),
               note(QStringLiteral("Other"), day(2024, 1, 4), day(2024, 3, 5))});
    notesBuffer(*m_thread) = note(QStringLiteral("bank"), day(2024, 1, 1), day(2024, 3, 5));
    // Request::Process prints the note held in the thread's buffer; the runner keeps the procedure
    // going while QTRY waits for its windows.
    test::TaskRunner<Response> runner(printNote(services(), *m_thread, Request::Process, nullptr));
    QTRY_COMPARE(previewers().size(), 1);
    // No progress window showed for the whole run.
    QVERIFY(test::windowsOf(QStringLiteral("printnote")).isEmpty());
    Previewer* preview = previewers().front();
    QCOMPARE(preview->pages().size(), size_t(1));
    QVERIFY(textNamed(preview->pages()[0], QStringLiteral("Bank")));
    QVERIFY(textNamed(preview->pages()[0], QStringLiteral("BANK")));
    QVERIFY(!textNamed(preview->pages()[0], QStringLiteral("Other")));
    QVERIFY(textNamed(preview->pages()[0], QStringLiteral("3/5/24")));
    QVERIFY(!textNamed(preview->pages()[0], QStringLiteral("3/6/24")));
    QVERIFY(QApplication::overrideCursor() ==
            nullptr); // the wait cursor went when the preview opened
    // Closing through the preview's own action ends the procedure; it completes without any
    // message being shown.
    preview->findChild<QAction*>(QStringLiteral("?PREVIEW:CLOSE"))->trigger();
    QTRY_VERIFY(runner.done());
    QCOMPARE(runner.result(), Response::Completed);
    QVERIFY(m_presenter->shown().empty());
}

void ReportTest::printNoteLeavesTheThreadsTableAsItWas()
{
    storeMany(*noteManagers().notesTable, {note(QStringLiteral("a"), day(2024, 1, 1)),
                                           note(QStringLiteral("b"), day(2024, 1, 2)),
                                           note(QStringLiteral("c"), day(2024, 1, 3))});
    TableManager& manager = *noteManagers().notes;
    // The manager's instance on this thread is positioned on "b" before the report runs, and its
    // saved state is the baseline for the checks afterwards.
    manager.open(*m_thread);
    test::TaskRunner<bool> opened(manager.use(*m_thread));
    QTRY_VERIFY(opened.done());
    store::TableInstance& notes = manager.instance(*m_thread);
    notes.setOrder(SnoMainKey);
    QVERIFY(notes.next().value());
    QVERIFY(notes.next().value()); // on "b"
    const store::SavedState before = notes.saveState();

    test::TaskRunner<Response> runner(printNote(services(), *m_thread, Request::None, nullptr));
    QTRY_COMPARE(previewers().size(), 1);
    QCOMPARE(previewers().front()->pages().size(), size_t(1));
    previewers().front()->finish(Response::Completed);
    QTRY_VERIFY(runner.done());

    const store::SavedState after = notes.saveState();
    // Buffer values, current record, order and row position must all come back unchanged. The next
    // call returning "c" shows that reading still continues from "b".
    QVERIFY(after.buffer.sameValues(before.buffer));
    QCOMPARE(after.current, before.current);
    QCOMPARE(after.order, before.order);
    QCOMPARE(after.positionRow, before.positionRow);
    QVERIFY(notes.next().value());
    QCOMPARE(static_cast<NoteRecord&>(notes.buffer()).topic(), QStringLiteral("c"));
    manager.close(*m_thread);
}

void ReportTest::noteOutsideTheKeyGivesNoRecords()
{
    // The stored note and the buffer both have an empty topic, so the procedure finds nothing to
    // print and reports "No Records" instead of opening a preview.
    storeMany(*noteManagers().notesTable, {note(QString(), day(2024, 1, 1))});
    notesBuffer(*m_thread) = note(QString(), day(2024, 1, 1));
    test::TaskRunner<Response> runner(printNote(services(), *m_thread, Request::Process, nullptr));
    QTRY_VERIFY(runner.done());
    QCOMPARE(runner.result(), Response::Cancelled);
    QCOMPARE(m_presenter->titles(), QStringList{QStringLiteral("No Records")});
    QCOMPARE(m_presenter->shown().front().text,
             QStringLiteral("There are no records available to process."));
    QVERIFY(previewers().isEmpty());
}

void ReportTest::queryMatchingNothingGivesNoRecordsAndNoPreview()
{
    // The only stored note has done "N", so the filter done='Y' matches nothing. The procedure
    // ends Cancelled with "No Records", and neither a preview nor a progress window is left
    // behind.
    storeMany(*noteManagers().notesTable, {note(QStringLiteral("a"), day(2024, 1, 1))});
    test::TaskRunner<Response> runner(
        multiNote(services(), *m_thread, QStringLiteral("sno:done='Y'"), nullptr));
    QTRY_VERIFY(runner.done());
    QCOMPARE(runner.result(), Response::Cancelled);
    QCOMPARE(m_presenter->titles(), QStringList{QStringLiteral("No Records")});
    QVERIFY(previewers().isEmpty());
    QVERIFY(test::windowsOf(QStringLiteral("MultiNote")).isEmpty());
}

void ReportTest::badFilterIsReportedAndPrintsNothing()
{
    storeMany(*noteManagers().notesTable, {note(QStringLiteral("a"), day(2024, 1, 1))});
    // A field the table does not have makes opening the view fail; the procedure reports it under
    // "View Open Error" and ends Cancelled.
    test::TaskRunner<Response> runner(
        multiNote(services(), *m_thread, QStringLiteral("sno:nosuchfield='Y'"), nullptr));
    QTRY_VERIFY(runner.done());
    QCOMPARE(runner.result(), Response::Cancelled);
    QCOMPARE(m_presenter->titles(), QStringList{QStringLiteral("View Open Error")});
    QVERIFY(previewers().isEmpty());
}

void ReportTest::cancelDiscardsThePages()
{
    std::vector<NoteRecord> notes;
    // 3000 notes with a 1 ms slice keep the run going over many ticks, so Cancel arrives while
    // pages are still being built.
    for (int i = 0; i < 3000; ++i)
        notes.push_back(note(QStringLiteral("Note %1").arg(i), day(2024, 1, 1)));
    storeMany(*noteManagers().notesTable, notes);
    // A tiny slice: every tick reads a few notes, so the run is still going when Cancel comes.
    test::TaskRunner<Response> runner(multiNote(services(BatchRule{Milliseconds(1)}), *m_thread,
                                                QStringLiteral("sno:done='N'"), nullptr));
    QTRY_COMPARE(test::windowsOf(QStringLiteral("MultiNote")).size(), 1);
    ProcedureWindow* window = test::windowsOf(QStringLiteral("MultiNote")).front();
    auto* percent = test::control<QLabel>(window, "?PROGRESS:PCTTEXT");
    // A non-empty percent label shows that at least one tick has finished before Cancel is
    // clicked.
    QTRY_VERIFY(!percent->text().isEmpty());
    QTest::mouseClick(test::control<QPushButton>(window, "?PROGRESS:CANCEL"), Qt::LeftButton);
    QTRY_VERIFY(runner.done());
    // After Cancel there is no preview and no message: the pages built so far are thrown away.
    QCOMPARE(runner.result(), Response::Cancelled);
    QVERIFY(previewers().isEmpty());
    QVERIFY(m_presenter->shown().empty());
}

void ReportTest::progressWindowIsShownWithItsControls()
{
    storeMany(*noteManagers().notesTable, {note(QStringLiteral("a"), day(2024, 1, 1))});
    // With the 1 ms slice, the progress window is expected even for a single note, before the
    // preview opens.
    test::TaskRunner<Response> runner(multiNote(services(BatchRule{Milliseconds(1)}), *m_thread,
                                                QStringLiteral("sno:done='N'"), nullptr));
    QTRY_COMPARE(test::windowsOf(QStringLiteral("MultiNote")).size(), 1);
    ProcedureWindow* window = test::windowsOf(QStringLiteral("MultiNote")).front();
    QCOMPARE(window->windowTitle(), QStringLiteral("Progress..."));
    QVERIFY(window->isVisible());
    QVERIFY(test::control<QWidget>(window, "?PROGRESS:THERMOMETER"));
    QCOMPARE(test::control<QLabel>(window, "?PROGRESS:USERSTRING")->text(), QString());
    QCOMPARE(test::control<QPushButton>(window, "?PROGRESS:CANCEL")->text(),
             QStringLiteral("Cancel"));
    QTRY_COMPARE(previewers().size(), 1);
    // When the preview opens, the progress window has already gone.
    QVERIFY(test::windowsOf(QStringLiteral("MultiNote")).isEmpty());
    previewers().front()->finish(Response::Completed);
    QTRY_VERIFY(runner.done());
    QCOMPARE(runner.result(), Response::Completed);
}

void ReportTest::previewSavesAPdf()
{
    storeMany(*noteManagers().notesTable, {note(QStringLiteral("Saved topic"), day(2024, 1, 1))});
    test::TaskRunner<Response> runner(printNote(services(), *m_thread, Request::None, nullptr));
    QTRY_COMPARE(previewers().size(), 1);
    Previewer* preview = previewers().front();
    // The PDF action opens a file dialog on the preview, so the test waits until it exists and is
    // visible before choosing a file.
    preview->findChild<QAction*>(QStringLiteral("?PREVIEW:PDF"))->trigger();
    QFileDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = preview->findChild<QFileDialog*>(QStringLiteral("?PREVIEW:PDFDIALOG"))) &&
                dialog->isVisible());
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("saved.pdf"));
    dialog->selectFile(path);
    // accept is called by name through the meta-object system, which works because QDialog::accept
    // is a slot; the save then runs as if the user had confirmed.
    QMetaObject::invokeMethod(dialog, "accept");
    QTRY_VERIFY(QFile::exists(path));
    // The saved file must be readable and writable only by its owner.
    QVERIFY(privateToUser(path));
    QVERIFY(pdfText(path).contains(QLatin1String("Saved topic")));
    preview->finish(Response::Completed);
    QTRY_VERIFY(runner.done());
}

// ---- PDF files ----

void ReportTest::pdfOfEachLayout_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // The report name picks the layout: "printnote" for one note, "printnote1" for the archived
    // note, "MultiNote" for the query. MultiNote needs a filter, and topic <> 'zzz' matches the
    // note. The 80-line memo pushes each report onto a second page, hence "Page 1" and "Page 2".
    QTest::newRow("printnote") << "printnote"
                               << "" << QStringList{"Quillary",  "Topic", "Reminder", "Note Date",
                                                    "Bank call", "Date:", "3/5/24",   "3/1/24",
                                                    "Page 1",    "Page 2"};
    QTest::newRow("printnote1") << "printnote1"
                                << "" << QStringList{"Quillary: Archived Note",
                                                     "Topic",
                                                     "Date",
                                                     "Bank call",
                                                     "3/1/24",
                                                     "Page 1",
                                                     "Page 2"};
    QTest::newRow("MultiNote") << "MultiNote"
                               << "sno:topic <> 'zzz'"
                               << QStringList{"Quillary: MultiNote Report",
                                              "TOPIC",
                                              "DONE",
                                              "NOTEDATE",
                                              "REMINDERDATE",
                                              "MAINMEMO",
                                              "Bank call",
                                              "3/5/24",
                                              "3/1/24",
                                              "Page 1",
                                              "Page 2"};
}

void ReportTest::pdfOfEachLayout()
{
    QFETCH(QString, report);
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QStringList memo;
    for (int i = 1; i <= 80; ++i)
        memo << QStringLiteral("memo line %1").arg(i);
    std::vector<NoteRecord> notes{
        note(QStringLiteral("Bank call"), day(2024, 3, 1), day(2024, 3, 5), memo.join(u'\n'))};
    // "printnote1" reads the archive table, so the note is first copied into a record with the
    // archive layout.
    if (report == QLatin1String("printnote1")) {
        NoteRecord archived(NoteRecord::archiveLayout());
        archived.copyFieldsByName(notes[0]);
        storeMany(*noteManagers().archiveTable, {archived});
    } else {
        storeMany(*noteManagers().notesTable, notes);
    }
    const QString path = QDir::current().absoluteFilePath(report + QStringLiteral(".pdf"));
    const PdfReportOutcome outcome =
        writeNoteReportPdf(report, filter, path, QPageSize(QPageSize::Letter));
    QVERIFY2(outcome.kind == PdfReportOutcome::Kind::Written, qPrintable(outcome.error));
    QVERIFY(privateToUser(path));
    QString text = pdfText(path);
    QVERIFY(!text.isEmpty());
    // Runs of spaces are collapsed to one, so both the -layout output and the padded "Page    1"
    // can be matched as "Page 1".
    text.replace(QRegularExpression(QStringLiteral("[ ]+")), QStringLiteral(" "));
    for (const QString& wanted : expected)
        QVERIFY2(text.contains(wanted), qPrintable(wanted));
    for (const QString& line : memo)
        QVERIFY2(text.contains(line + u'\n'), qPrintable(line));
}

void ReportTest::pdfCommandLineRefusals()
{
    storeMany(*noteManagers().notesTable, {note(QStringLiteral("a"), day(2024, 1, 1))});
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("none.pdf"));
    const QPageSize letter(QPageSize::Letter);
    // A filter that matches nothing gives NoRecords and creates no file.
    QCOMPARE(writeNoteReportPdf(QStringLiteral("MultiNote"), QStringLiteral("sno:done='Y'"), path,
                                letter)
                 .kind,
             PdfReportOutcome::Kind::NoRecords);
    QVERIFY(!QFile::exists(path));
    const PdfReportOutcome bad =
        writeNoteReportPdf(QStringLiteral("MultiNote"), QStringLiteral("sno:done="), path, letter);
    QCOMPARE(bad.kind, PdfReportOutcome::Kind::Failed);
    QVERIFY(bad.error.startsWith(QLatin1String("bad filter")));
    // MultiNote refuses an empty filter, and an unknown report name also fails; the final check
    // shows that none of these calls left a file behind.
    QCOMPARE(writeNoteReportPdf(QStringLiteral("MultiNote"), QString(), path, letter).kind,
             PdfReportOutcome::Kind::Failed);
    QCOMPARE(writeNoteReportPdf(QStringLiteral("nosuch"), QString(), path, letter).kind,
             PdfReportOutcome::Kind::Failed);
    QVERIFY(!QFile::exists(path));
}

void ReportTest::pdfDrawnFromMeasuredGlyphsMatchesDrawnTexts_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("filter");
    QTest::newRow("printnote") << "printnote"
                               << "";
    QTest::newRow("printnote1") << "printnote1"
                                << "";
    // topic <> '' matches every note from wrappingNotes, because all of them have a topic, so the
    // query gets the same notes as pagesOf's default selection.
    QTest::newRow("MultiNote") << "MultiNote"
                               << "sno:topic <> ''";
}

void ReportTest::pdfDrawnFromMeasuredGlyphsMatchesDrawnTexts()
{
    // The command line's file, drawn page by page from the glyphs the lines were measured with,
    // reads back word for word and place for place as the same pages drawn from their texts.
    QFETCH(QString, report);
    QFETCH(QString, filter);
    const bool archive = report == QLatin1String("printnote1");
    const NoteLayout layout = archive                                ? NoteLayout::ArchivedNote
                              : report == QLatin1String("MultiNote") ? NoteLayout::Query
                                                                     : NoteLayout::OneNote;
    // pagesOf also stores the notes, so the command-line writer below reads the same rows from the
    // same table.
    const std::vector<Page> pages = pagesOf(layout, wrappingNotes(), {}, archive);
    QVERIFY(pages.size() >= 2);
    const QString drawn = QDir::current().absoluteFilePath(QStringLiteral("texts.pdf"));
    // writePdf takes a page count and a function that returns page i; an empty string means the
    // file was written.
    QCOMPARE(writePdf({int(pages.size()), [&pages](int i) { return pages[size_t(i)]; }},
                      QPageSize(QPageSize::Letter), drawn, report),
             QString());
    const QString streamed = QDir::current().absoluteFilePath(QStringLiteral("glyphs.pdf"));
    const PdfReportOutcome outcome =
        writeNoteReportPdf(report, filter, streamed, QPageSize(QPageSize::Letter));
    QVERIFY2(outcome.kind == PdfReportOutcome::Kind::Written, qPrintable(outcome.error));
    // Both files must have the same number of pages before their words are compared.
    QCOMPARE(outcome.pages, int(pages.size()));

    const std::vector<PdfWord> expected = pdfWords(drawn);
    const std::vector<PdfWord> found = pdfWords(streamed);
    // Requiring more than 500 words keeps the comparison from passing on nearly empty files; the
    // long memo alone holds 2000 words.
    QVERIFY(expected.size() > 500);
    QCOMPARE(found.size(), expected.size());
    // Words are paired by index in file order, so a word that was moved, split or merged shifts
    // every later pair and fails.
    for (size_t i = 0; i < found.size(); ++i) {
        QCOMPARE(found[i].text, expected[i].text);
        const QRectF& a = found[i].box;
        const QRectF& b = expected[i].box;
        const qreal apart =
            std::max({std::abs(a.left() - b.left()), std::abs(a.top() - b.top()),
                      std::abs(a.right() - b.right()), std::abs(a.bottom() - b.bottom())});
        // The two boxes may differ by less than 0.001 point on each edge.
        QVERIFY2(apart < 0.001, qPrintable(found[i].text));
    }
}

void ReportTest::packedPagesUnpackAsBuilt()
{
    std::vector<Page> built;
    for (NoteLayout layout : {NoteLayout::OneNote, NoteLayout::ArchivedNote, NoteLayout::Query}) {
        std::vector<NoteRecord> notes = wrappingNotes();
        // The extra note with done "Y" gives the query pages a checked CheckItem, so check items
        // are packed as well.
        notes.push_back(note(QStringLiteral("Done"), day(2024, 3, 9), 0, {}, QStringLiteral("Y")));
        for (Page& page : pagesOf(layout, notes, {}, layout == NoteLayout::ArchivedNote))
            built.push_back(std::move(page));
        // A new world clears the tables, so each layout builds from only its own notes.
        m_world.reset();
        m_world = std::make_unique<test::NotesWorld>(kToday, *m_presenter);
    }
    // Positions far off the paper and below it pack too.
    built.push_back(Page{{TextItem{QRect(-70000, 2000000, 0, -5),
                                   QStringLiteral("x"),
                                   {8, true},
                                   Align::Right,
                                   Clip::AtBox},
                          LineItem{{-1, 0}, {1 << 30, -(1 << 30)}},
                          BoxItem{QRect(1, 2, 3, 4), QColor(10, 20, 30, 40)}}});
    PageStore store;
    for (const Page& page : built)
        store.append(page);
    // The store must hold one entry for each page appended, and every item must come back equal,
    // field by field and in the same order.
    QCOMPARE(store.count(), int(built.size()));
    const std::vector<Page> unpacked = store.all();
    for (size_t p = 0; p < built.size(); ++p) {
        QCOMPARE(unpacked[p].items.size(), built[p].items.size());
        for (size_t i = 0; i < built[p].items.size(); ++i)
            QVERIFY2(sameItem(unpacked[p].items[i], built[p].items[i]),
                     qPrintable(QStringLiteral("page %1 item %2").arg(p).arg(i)));
    }
}

void ReportTest::previewShowsEveryPageOfALongReport()
{
    // 13 notes a page: four pages.
    std::vector<NoteRecord> notes;
    // 40 notes at 13 a page fill three pages and leave one note, "Note 39", for a fourth.
    for (int i = 0; i < 13 * 3 + 1; ++i)
        notes.push_back(
            note(QStringLiteral("Note %1").arg(i, 2, 10, QChar(u'0')), day(2024, 1, 1)));
    storeMany(*noteManagers().notesTable, notes);
    test::TaskRunner<Response> runner(printNote(services(), *m_thread, Request::None, nullptr));
    QTRY_COMPARE(previewers().size(), 1);
    Previewer* preview = previewers().front();
    QCOMPARE(preview->pageStore().count(), 4);
    QVERIFY(textNamed(preview->pages()[3], QStringLiteral("Note 39")));
    preview->resize(900, 760);
    auto* label = preview->findChild<QLabel*>(QStringLiteral("?PREVIEW:PAGE"));
    const auto go = [preview](const char* name) {
        preview->findChild<QAction*>(QLatin1String(name))->trigger();
    };
    // The label text has a space on each side. The first value is waited for, while later ones are
    // checked right after each action.
    QTRY_COMPARE(label->text(), QStringLiteral(" Page 1 of 4 "));
    go("?PREVIEW:LAST");
    QCOMPARE(label->text(), QStringLiteral(" Page 4 of 4 "));
    go("?PREVIEW:PREVIOUS");
    QCOMPARE(label->text(), QStringLiteral(" Page 3 of 4 "));
    go("?PREVIEW:FIRST");
    QCOMPARE(label->text(), QStringLiteral(" Page 1 of 4 "));
    // The page in sight is drawn: dark text on the white paper.
    go("?PREVIEW:FITWIDTH");
    const QImage shown = preview->preview()->viewport()->grab().toImage();
    int dark = 0;
    // Every second pixel in both directions, a quarter of the image, is sampled. More than 100
    // samples with a grey value below 60 show that text was actually drawn on the page.
    for (int y = 0; y < shown.height(); y += 2) {
        for (int x = 0; x < shown.width(); x += 2)
            dark += qGray(shown.pixel(x, y)) < 60 ? 1 : 0;
    }
    QVERIFY(dark > 100);
    preview->finish(Response::Completed);
    QTRY_VERIFY(runner.done());
}

// ---- screenshots for the documentation, taken only when asked for ----

void ReportTest::previewScreenshots_data()
{
    QTest::addColumn<QString>("report");
    QTest::newRow("printnote") << "printnote";
    QTest::newRow("printnote1") << "printnote1";
    QTest::newRow("MultiNote") << "MultiNote";
}

void ReportTest::previewScreenshots()
{
    const QString folder = qEnvironmentVariable("QLY_SCREENSHOT_DIR");
    // Without the folder variable set the test is skipped, so ordinary runs write no images.
    if (folder.isEmpty())
        QSKIP("QLY_SCREENSHOT_DIR names the folder for the preview screenshots");
    QFETCH(QString, report);
    for (const store::TableDef* def : {&notesTableDef(), &archiveTableDef()}) {
        // Each table gets a new QFile, so each import reads the sample file from its beginning.
        QFile sample(QStringLiteral(QLY_SAMPLE_NOTES));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        QVERIFY(importTable(*def, sample).ok());
    }
    // The three procedures are started by different calls, so the runner is built in place in
    // whichever branch applies.
    std::optional<test::TaskRunner<Response>> runner;
    if (report == QLatin1String("printnote"))
        runner.emplace(printNote(services(), *m_thread, Request::None, nullptr));
    else if (report == QLatin1String("printnote1"))
        runner.emplace(printNote1(services(), *m_thread, Request::None, nullptr));
    else
        runner.emplace(multiNote(services(), *m_thread, QStringLiteral("sno:done='N'"), nullptr));
    QTRY_COMPARE(previewers().size(), 1);
    Previewer* preview = previewers().front();
    preview->resize(900, 760);
    preview->findChild<QAction*>(QStringLiteral("?PREVIEW:FITWIDTH"))->trigger();
    // The wait gives the event loop time to lay out and paint the fit-width view before it is
    // grabbed.
    QTest::qWait(200);
    QVERIFY(
        preview->grab().save(QDir(folder).filePath(QStringLiteral("preview-%1.png").arg(report))));
    preview->finish(Response::Completed);
    QTRY_VERIFY(runner->done());
}

// QTEST_MAIN creates the application the preview and progress windows need, then runs every test
// slot. The moc include is needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(ReportTest)
#include "tst_report.moc"
