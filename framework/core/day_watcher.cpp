#include "core/day_watcher.h"

#include "core/clock.h"

#include <cstdlib>

namespace qly {

namespace {
// Fired a little after midnight, so that the clock surely reads the new day.
constexpr qint64 kAfterMidnightMs = 200;
} // namespace

DayWatcher::DayWatcher(QObject* parent) : QObject(parent)
{
    m_day = clock().today();
    m_lastSeen = clock().now();
    m_sinceSeen.start();
    m_midnight.setSingleShot(true);
    m_midnight.setTimerType(Qt::PreciseTimer);
    connect(&m_midnight, &QTimer::timeout, this, [this] {
        compareDays();
        armMidnight(); // early by a hair, it fires again at once; else for the next midnight
    });
    m_minute.setInterval(kCheckEvery);
    connect(&m_minute, &QTimer::timeout, this, [this] { check(); });
    m_minute.start();
    armMidnight();
}

void DayWatcher::check()
{
    const QDateTime now = clock().now();
    const QDateTime expected = m_lastSeen.addMSecs(m_sinceSeen.elapsed());
    if (std::llabs(expected.msecsTo(now)) > std::chrono::milliseconds(kJump).count())
        armMidnight();
    m_lastSeen = now;
    m_sinceSeen.restart();
    compareDays();
}

void DayWatcher::armMidnight()
{
    const QDateTime now = clock().now();
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
    // A day without a midnight (a time-zone change at 0:00) still ends within a day.
    const qint64 wait =
        midnight.isValid() ? std::max<qint64>(0, now.msecsTo(midnight)) : 86'400'000;
    m_midnight.start(static_cast<int>(std::min<qint64>(wait + kAfterMidnightMs, 86'400'000)));
}

void DayWatcher::compareDays()
{
    const QDate today = clock().today();
    if (today == m_day || !today.isValid())
        return;
    m_day = today;
    Q_EMIT dayTurned(today);
}

} // namespace qly
