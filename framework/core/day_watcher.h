#pragma once
// Notices the day turning while the program runs: at midnight, and when the wall clock jumps
// (the machine woke from sleep, the user set the clock, the time zone changed). Whoever shows
// "today" listens to dayTurned: the open lists read their rows again, the reminders of the new
// day are summed up.
//
// A timer set for the clock's next midnight fires then. A timer does not count the time the
// machine slept, and the wall clock may be set at any moment, so a check every minute compares
// the wall clock with where it should stand by the time that has passed; when the two differ,
// the midnight timer is set again from the clock. Every check also compares the clock's day
// with the day last seen, so each turn is told once, however it was noticed.
//
// The time comes from the program's clock (core/clock.h), so tests drive midnight and jumps by
// moving a fixed clock and calling check(). The watcher never shows anything.
//
//   auto* watcher = new DayWatcher(this);
//   connect(watcher, &DayWatcher::dayTurned, this, [this](QDate) { refillLists(); });

#include <chrono>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace qly {

class DayWatcher final : public QObject
{
    Q_OBJECT

public:
    // How often the wall clock is compared with the time that has passed.
    static constexpr std::chrono::seconds kCheckEvery{60};
    // A difference beyond this between the two is a jump of the wall clock.
    static constexpr std::chrono::seconds kJump{5};

    explicit DayWatcher(QObject* parent = nullptr);

    // The day last seen.
    QDate day() const { return m_day; }
    // What the minute's check does: a jump of the wall clock sets the midnight timer again, and
    // a day other than the one last seen is told.
    void check();

Q_SIGNALS:
    // The clock's day is no longer the one last seen (usually the next; after a long sleep or a
    // clock set back, any other).
    void dayTurned(QDate today);

private:
    void armMidnight();
    void compareDays();

    QTimer m_midnight;
    QTimer m_minute;
    QDate m_day;
    QDateTime m_lastSeen;      // the wall clock at the last check
    QElapsedTimer m_sinceSeen; // the time that has passed since, by the steady clock
};

} // namespace qly
