// Dates, fixed-width text and the per-thread context.

#include "core/dates.h"
#include "core/fixed_text.h"
#include "core/procedure.h"
#include "core/thread.h"

#include <memory>
#include <QDate>
#include <QTest>

using namespace qly;

// Covers three areas: date packing, fixed-width text, and the per-thread context with its
// procedures.
class CoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void packedDatesRead_data();
    void packedDatesRead();
    void dayCountsPack_data();
    void dayCountsPack();
    void everyDayRoundTrips();
    void qdateConversion();

    void fitText_data();
    void fitText();
    void comparisonsIgnoreTrailingBlanks();
    void codePointOrderBeyondTheBasicPlane();

    void threadLocalsAreDroppedByTheirOwner();
    void procedureNamesStackPerThread();
    void aScopeTakesOnlyItsOwnNameWhenScopesEndOutOfOrder();

    void awaitedSignalResumesOnALaterTurn();
    void aDestroyedSenderResumesWithoutResult();
    void spawnedProceduresAreCounted();
    void aProcedureOnANewThreadHasItForItsLifetime();
    void aThreadOutlivesTheProceduresThatStillHoldIt();
};

void CoreTest::packedDatesRead_data()
{
    QTest::addColumn<quint32>("packed");
    QTest::addColumn<int>("dayCount");

    // Packed dates hold year × 65536 + month × 256 + day. Day counts start at 1 on 29 December
    // 1800, so 1 January 1801 is day 4. Zero, the epoch itself, earlier dates and impossible dates
    // all read as 0.
    QTest::newRow("zero is no date") << packYmd(0, 0, 0) << 0;
    QTest::newRow("1 January 1801 is day 4") << packYmd(1801, 1, 1) << 4;
    QTest::newRow("29 December 1800 is day 1") << packYmd(1800, 12, 29) << 1;
    QTest::newRow("epoch itself is no date") << packYmd(1800, 12, 28) << 0;
    QTest::newRow("before the epoch is no date") << packYmd(1750, 6, 1) << 0;
    // Expected counts come from fromQDate rather than being written out. 2000 is a leap year
    // because it divides by 400; 1900 is not.
    QTest::newRow("29 February in a leap year")
        << packYmd(2024, 2, 29) << fromQDate(QDate(2024, 2, 29));
    QTest::newRow("29 February 2000 (divisible by 400)")
        << packYmd(2000, 2, 29) << fromQDate(QDate(2000, 2, 29));
    QTest::newRow("29 February 1900 is impossible") << packYmd(1900, 2, 29) << 0;
    QTest::newRow("29 February in a common year is impossible") << packYmd(2023, 2, 29) << 0;
    QTest::newRow("month 13 is impossible") << packYmd(2020, 13, 1) << 0;
    QTest::newRow("day 0 is impossible") << packYmd(2020, 5, 0) << 0;
    QTest::newRow("31 April is impossible") << packYmd(2020, 4, 31) << 0;
    QTest::newRow("31 December 9999 is the last day") << packYmd(9999, 12, 31) << lastDayCount();
    // Years past 9999 are clamped to the last day, even with out-of-range month and day fields,
    // rather than read as no date.
    QTest::newRow("year 10000 reads as the last day") << packYmd(10000, 1, 1) << lastDayCount();
    QTest::newRow("year 65535 reads as the last day") << packYmd(65535, 255, 255) << lastDayCount();
}

void CoreTest::packedDatesRead()
{
    QFETCH(quint32, packed);
    QFETCH(int, dayCount);
    QCOMPARE(unpackDate(packed), dayCount);
}

void CoreTest::dayCountsPack_data()
{
    QTest::addColumn<int>("dayCount");
    QTest::addColumn<quint32>("packed");

    // Packing also clamps. Zero and negative counts give 0, and counts past the last day give 31
    // December 9999.
    QTest::newRow("0 packs to 0") << 0 << 0u;
    QTest::newRow("negative packs to 0") << -5 << 0u;
    QTest::newRow("day 4") << 4 << packYmd(1801, 1, 1);
    QTest::newRow("29 February 2024")
        << fromQDate(QDate(2024, 2, 29)) << 2024u * 65536u + 2u * 256u + 29u;
    QTest::newRow("beyond the last day packs the last day")
        << lastDayCount() + 100 << packYmd(9999, 12, 31);
}

void CoreTest::dayCountsPack()
{
    QFETCH(int, dayCount);
    QFETCH(quint32, packed);
    QCOMPARE(packDate(dayCount), packed);
}

void CoreTest::everyDayRoundTrips()
{
    // Every day from 1801 to well past 2100: pack and read back, and agree with QDate.
    const QDate first(1800, 12, 29);
    // Days 1 to 119999 run from 29 December 1800 into 2129. Each day is checked twice: it must
    // read back as itself, and it must match QDate's year, month and day.
    for (DayCount day = 1; day < 120000; ++day) {
        const PackedDate packed = packDate(day);
        if (unpackDate(packed) != day)
            QFAIL(qPrintable(QStringLiteral("day %1 packed as %2 reads back as %3")
                                 .arg(day)
                                 .arg(packed)
                                 .arg(unpackDate(packed))));
        // Subtracts one because day 1 is first itself.
        const QDate date = first.addDays(day - 1);
        if (packed != packYmd(date.year(), static_cast<unsigned>(date.month()),
                              static_cast<unsigned>(date.day())))
            QFAIL(qPrintable(QStringLiteral("day %1 is %2 but packed as %3")
                                 .arg(day)
                                 .arg(date.toString(Qt::ISODate))
                                 .arg(packed)));
    }
    // The loop stops before the last day, so the round trip at the very end is checked here.
    QCOMPARE(unpackDate(packDate(lastDayCount())), lastDayCount());
}

void CoreTest::qdateConversion()
{
    QCOMPARE(fromQDate(QDate(1801, 1, 1)), 4);
    QCOMPARE(toQDate(4), QDate(1801, 1, 1));
    // Day 0 and an invalid QDate map onto each other.
    QVERIFY(!toQDate(0).isValid());
    QCOMPARE(fromQDate(QDate()), 0);
    QCOMPARE(toQDate(fromQDate(QDate(2026, 12, 11))), QDate(2026, 12, 11));
}

void CoreTest::fitText_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("fitted");

    // Widths count code points, not bytes or UTF-16 units. In the clef row, 59 letters plus one
    // clef make 60 code points but 61 UTF-16 units. The second clef is dropped whole.
    const QString sixty(60, u'a');
    QTest::newRow("short value kept") << QStringLiteral("Milk") << 60 << QStringLiteral("Milk");
    QTest::newRow("trailing blanks dropped")
        << QStringLiteral("Milk   ") << 60 << QStringLiteral("Milk");
    QTest::newRow("leading blanks kept")
        << QStringLiteral("  Milk") << 60 << QStringLiteral("  Milk");
    QTest::newRow("61 characters cut to 60") << sixty + u'b' << 60 << sixty;
    QTest::newRow("cut counts characters, not bytes")
        << QString(70, QChar(0x00c9)) << 60 << QString(60, QChar(0x00c9));
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    QTest::newRow("a character beyond the basic plane is never cut in half")
        << QString(59, u'a') + clef + clef << 60 << QString(59, u'a') + clef;
    QTest::newRow("one-character field") << QStringLiteral("Yes") << 1 << QStringLiteral("Y");
    QTest::newRow("blank value is empty") << QStringLiteral("     ") << 5 << QString();
}

void CoreTest::fitText()
{
    QFETCH(QString, value);
    QFETCH(int, width);
    QFETCH(QString, fitted);
    QCOMPARE(qly::fitText(value, width), fitted);
    // padText must give exactly width code points. Trimming its trailing blanks must give back
    // fitText's result, so padding and fitting always agree.
    const QString padded = padText(value, width);
    QCOMPARE(codePointCount(padded), qsizetype{width});
    QCOMPARE(withoutTrailingBlanks(padded).toString(), fitted);
}

void CoreTest::comparisonsIgnoreTrailingBlanks()
{
    // Only trailing blanks are ignored. A leading blank or a difference in case still makes two
    // texts differ.
    QVERIFY(sameText(u"Milk", u"Milk   "));
    QVERIFY(!sameText(u"Milk", u" Milk"));
    QVERIFY(!sameText(u"milk", u"Milk"));
    QCOMPARE(compareText(u"abc  ", u"abc"), 0);
    QVERIFY(compareText(u"abc", u"abd") < 0);
    // A shorter prefix sorts before the longer text.
    QVERIFY(compareText(u"ab", u"abc") < 0);
}

void CoreTest::codePointOrderBeyondTheBasicPlane()
{
    // UTF-16 puts U+1F600 (surrogates) before U+FF21; code point order puts it after.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    QVERIFY(compareText(emoji, QString(QChar(0xff21))) > 0);
    QVERIFY(compareText(QString(QChar(0xff21)), emoji) < 0);
}

namespace {
// Counts its live instances through m_alive, so the test can see when a thread local is made and
// when it is destroyed.
struct Counter : ThreadLocal
{
    explicit Counter(int* alive) : m_alive(alive) { ++*m_alive; }
    ~Counter() override { --*m_alive; }
    int* m_alive;
    int value = 0;
};
} // namespace

void CoreTest::threadLocalsAreDroppedByTheirOwner()
{
    int alive = 0;
    // Only its address matters. It is the key under which locals are stored on every Thread.
    const int owner = 0;
    const std::function<std::unique_ptr<Counter>()> make = [&alive] {
        return std::make_unique<Counter>(&alive);
    };
    {
        Thread first(QStringLiteral("first"));
        Thread second(QStringLiteral("second"));
        first.local<Counter>(&owner, make).value = 1;
        second.local<Counter>(&owner, make).value = 2;
        QCOMPARE(first.local<Counter>(&owner, make).value, 1);
        QCOMPARE(second.local<Counter>(&owner, make).value, 2);
        QCOMPARE(alive, 2);
        // Drops the owner's locals on every Thread at once, here taking alive from 2 to 0.
        Thread::dropLocalsOf(&owner);
        QCOMPARE(alive, 0);
        QVERIFY(!first.findLocal(&owner));
        first.local<Counter>(&owner, make);
        QCOMPARE(alive, 1);
    }
    QCOMPARE(alive, 0);
}

void CoreTest::procedureNamesStackPerThread()
{
    Thread main(QStringLiteral("main"));
    Thread about(QStringLiteral("about"));
    {
        // Each ProcedureScope pushes a name onto its own Thread while it lives. A Thread with no
        // scope reports an empty QString.
        const ProcedureScope mainWindow(main, QStringLiteral("Main"));
        {
            const ProcedureScope form(main, QStringLiteral("UpdateSNotes"));
            const ProcedureScope aboutWindow(about, QStringLiteral("about"));
            QCOMPARE(main.procedure(), QStringLiteral("UpdateSNotes"));
            QCOMPARE(about.procedure(), QStringLiteral("about"));
        }
        QCOMPARE(main.procedure(), QStringLiteral("Main"));
        QCOMPARE(about.procedure(), QString());
    }
    QCOMPARE(main.procedure(), QString());
}

void CoreTest::aScopeTakesOnlyItsOwnNameWhenScopesEndOutOfOrder()
{
    // Two procedures of one Thread interleave: a box the list raised on its own is still open
    // when a form called after it closes, and the other way round.
    Thread main(QStringLiteral("main"));
    // Two scopes are open on main, then ended in the order they started rather than the reverse.
    const ProcedureScope mainWindow(main, QStringLiteral("Main"));
    auto box = std::make_unique<ProcedureScope>(main, QStringLiteral("BoxOwner"));
    auto form = std::make_unique<ProcedureScope>(main, QStringLiteral("UpdateSNotes"));
    // Removing BoxOwner takes out only its own entry, so the scope opened after it stays the
    // current procedure.
    box.reset(); // ends first, though it started first
    QCOMPARE(main.procedure(), QStringLiteral("UpdateSNotes"));
    form.reset();
    QCOMPARE(main.procedure(), QStringLiteral("Main"));
}

namespace {
class Window : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void finished(int result);
};

// Stores 1 when the signal fired and 0 when awaitSignal ended without it, as with a deleted
// sender. It also copies *emitting at the moment of resuming, which shows whether it resumed
// inside the emission.
QCoro::Task<> waitFor(Window* window, int* outcome, bool* insideEmit, const bool* emitting)
{
    const bool fired = co_await awaitSignal(window, &Window::finished);
    *insideEmit = *emitting;
    *outcome = fired ? 1 : 0;
}
// A record of what namedProcedure saw while running, filled before its first suspension.
struct OnThread
{
    Thread* thread = nullptr;
    QString threadName;
    QString procedureWhileRunning;
    std::vector<Thread*> threadsWhileRunning;
    bool finished = false;
};

// Runs up to its co_await as soon as it is started. That is why the test can read seen right after
// startOnNewThread returns. The scope keeps "about" on the Thread until the coroutine ends.
QCoro::Task<> namedProcedure(Window* window, Thread& thread, OnThread* seen)
{
    const ProcedureScope named(thread, QStringLiteral("about"));
    seen->thread = &thread;
    seen->threadName = thread.name();
    seen->procedureWhileRunning = thread.procedure();
    seen->threadsWhileRunning = Thread::all();
    co_await awaitSignal(window, &Window::finished);
    seen->finished = true;
}
// A list that starts a form and ends before the form has closed its tables: the form still
// holds the Thread when its starter is gone.
QCoro::Task<> formOutlivingItsList(Window* form, Thread& thread, bool* formDone)
{
    // Pairs with release below. In between, the Thread has to survive even after the list that
    // started this form has finished.
    thread.hold(); // the form's open tables
    co_await awaitSignal(form, &Window::finished);
    (void)thread.name(); // closing its tables touches the Thread
    thread.release();
    *formDone = true;
}

QCoro::Task<> listStartingAForm(Window* list, Window* form, Thread& thread, bool* formDone)
{
    // The form runs detached, so the list can wait for its own signal and finish first.
    spawn(formOutlivingItsList(form, thread, formDone));
    co_await awaitSignal(list, &Window::finished);
}
} // namespace

void CoreTest::aThreadOutlivesTheProceduresThatStillHoldIt()
{
    // Other tests may leave Threads alive, so the test compares against this snapshot rather than
    // against empty.
    const std::vector<Thread*> before = Thread::all();
    Window list;
    Window form;
    bool formDone = false;
    startOnNewThread(QStringLiteral("BrowseARC"), [&list, &form, &formDone](Thread& thread) {
        return listStartingAForm(&list, &form, thread, &formDone);
    });
    QCOMPARE(Thread::all().size(), before.size() + 1);
    Q_EMIT list.finished(0);
    // Gives the list time to resume and finish on a later turn of the event loop. The Thread count
    // stays one higher because the form still holds the Thread.
    QTest::qWait(50);
    QCOMPARE(Thread::all().size(), before.size() + 1); // the form still holds it
    Q_EMIT form.finished(0);
    QTRY_VERIFY(formDone);
    // When the form releases its hold and ends, no procedure remains, and the Thread is gone too.
    QTRY_COMPARE(liveProcedures(), 0);
    QCOMPARE(Thread::all(), before);
}

void CoreTest::aProcedureOnANewThreadHasItForItsLifetime()
{
    Thread main(QStringLiteral("main"));
    const std::vector<Thread*> before = Thread::all();
    Window window;
    OnThread seen;
    startOnNewThread(QStringLiteral("about"), [&window, &seen](Thread& thread) {
        return namedProcedure(&window, thread, &seen);
    });
    // Started at once, detached: the starter does not wait.
    QVERIFY(seen.thread);
    QCOMPARE(seen.threadName, QStringLiteral("about"));
    // A new Thread, not the one already in use on this stack.
    QVERIFY(seen.thread != &main);
    QCOMPARE(seen.procedureWhileRunning, QStringLiteral("about"));
    QCOMPARE(seen.threadsWhileRunning.size(), before.size() + 1);
    QCOMPARE(Thread::all().size(), before.size() + 1);
    QCOMPARE(liveProcedures(), 1);
    // The "about" scope sits on the new Thread only, leaving main's procedure names untouched.
    QCOMPARE(main.procedure(), QString());

    Q_EMIT window.finished(0);
    QTRY_VERIFY(seen.finished);
    QTRY_COMPARE(liveProcedures(), 0);
    QCOMPARE(Thread::all(), before); // the Thread went with its procedure
}

void CoreTest::awaitedSignalResumesOnALaterTurn()
{
    Window window;
    int outcome = -1;
    // Starts true so the test can see the coroutine write false.
    bool insideEmit = true;
    bool emitting = false;
    spawn(waitFor(&window, &outcome, &insideEmit, &emitting));
    QCOMPARE(outcome, -1);
    emitting = true;
    Q_EMIT window.finished(1);
    emitting = false;
    QCOMPARE(outcome, -1); // not resumed from inside the emission
    QTRY_COMPARE(outcome, 1);
    QVERIFY(!insideEmit);
}

void CoreTest::aDestroyedSenderResumesWithoutResult()
{
    // Made on the heap so it can be deleted while awaited. The deletion ends the wait with no
    // result, giving outcome 0.
    auto* window = new Window;
    int outcome = -1;
    bool insideEmit = false;
    const bool emitting = false;
    spawn(waitFor(window, &outcome, &insideEmit, &emitting));
    delete window;
    QTRY_COMPARE(outcome, 0);
}

void CoreTest::spawnedProceduresAreCounted()
{
    // Waits for procedures left running by earlier tests, so the counts below start from zero.
    QTRY_COMPARE(liveProcedures(), 0);
    int finishedCalls = 0;
    // The callback runs only when the count reaches zero. Going from 2 to 1 leaves finishedCalls
    // at 0, and going from 1 to 0 makes it 1.
    onAllProceduresFinished([&finishedCalls] { ++finishedCalls; });
    Window first;
    Window second;
    int a = -1;
    int b = -1;
    bool ignored = false;
    const bool emitting = false;
    spawn(waitFor(&first, &a, &ignored, &emitting));
    spawn(waitFor(&second, &b, &ignored, &emitting));
    QCOMPARE(liveProcedures(), 2);
    Q_EMIT first.finished(0);
    QTRY_COMPARE(liveProcedures(), 1);
    QCOMPARE(finishedCalls, 0);
    Q_EMIT second.finished(0);
    QTRY_COMPARE(liveProcedures(), 0);
    QCOMPARE(finishedCalls, 1);
    // Clears the callback, so no later finish calls a lambda that holds a reference to this
    // function's local.
    onAllProceduresFinished({});
}

QTEST_GUILESS_MAIN(CoreTest)
#include "tst_core.moc"
