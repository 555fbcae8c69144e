// Merging a note changed on both sides: one field on each side, the same change on both, and
// both changing one field differently, where neither edit may be lost.

#include "sync/merge.h"

#include <QTest>

using namespace qly;
using namespace qly::sync;

namespace {

TodoValues agreed()
{
    TodoValues values;
    values.topic = QStringLiteral("Pay rent");
    values.memo = QStringLiteral("Before the 15th");
    values.reminderDate = fromQDate(QDate(2026, 12, 14));
    values.noteDate = fromQDate(QDate(2026, 12, 1));
    return values;
}

} // namespace

class MergeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fieldByField_data();
    void fieldByField();
};

void MergeTest::fieldByField_data()
{
    QTest::addColumn<TodoValues>("here");
    QTest::addColumn<TodoValues>("there");
    QTest::addColumn<TodoValues>("expected");
    QTest::addColumn<uint>("toSend");
    QTest::addColumn<uint>("toTake");
    QTest::addColumn<uint>("conflicts");

    const TodoValues base = agreed();
    TodoValues topicHere = base;
    topicHere.topic = QStringLiteral("Pay rent now");
    TodoValues doneThere = base;
    doneThere.done = true;
    TodoValues both = topicHere;
    both.done = true;
    QTest::newRow("different fields on each side")
        << topicHere << doneThere << both << uint(TopicField) << uint(DoneField) << 0u;
    QTest::newRow("the same change on both sides")
        << doneThere << doneThere << doneThere << 0u << 0u << 0u;
    QTest::newRow("nothing changed") << base << base << base << 0u << 0u << 0u;
    TodoValues memoThere = base;
    memoThere.memo = QStringLiteral("Landlord called");
    TodoValues memoHere = base;
    memoHere.memo = QStringLiteral("Paid by card");
    QTest::newRow("one field changed differently: this side's stays")
        << memoHere << memoThere << memoHere << uint(MemoField) << 0u << uint(MemoField);
    TodoValues clearedThere = base;
    clearedThere.reminderDate = 0;
    QTest::newRow("a date cleared on the other side")
        << base << clearedThere << clearedThere << 0u << uint(ReminderDateField) << 0u;
}

void MergeTest::fieldByField()
{
    QFETCH(TodoValues, here);
    QFETCH(TodoValues, there);
    QFETCH(TodoValues, expected);
    QFETCH(uint, toSend);
    QFETCH(uint, toTake);
    QFETCH(uint, conflicts);
    const Merged merged = mergeTodo(agreed(), here, there);
    QCOMPARE(merged.values, expected);
    QCOMPARE(merged.toSend, toSend);
    QCOMPARE(merged.toTake, toTake);
    QCOMPARE(merged.conflicts, conflicts);
    QCOMPARE(merged.otherVersion.has_value(), conflicts != 0);
    if (merged.otherVersion) {
        // The other side's edit is kept whole, in a note marked as the conflict.
        TodoValues other = there;
        other.topic = QStringLiteral("Conflict: ") + there.topic;
        QCOMPARE(*merged.otherVersion, other);
    }
    QCOMPARE(differingFields(merged.values, here) & ~toTake, 0u);
}

int runMergeTests(int argc, char** argv)
{
    MergeTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_merge.moc"
