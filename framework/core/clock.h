#pragma once
// The one source of "today". Reminders depend on it, so tests replace it with a fixed clock.

#include "core/dates.h"

#include <QDate>
#include <QDateTime>

namespace qly {

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDate today() const = 0;
    // The wall-clock time, by which the day watcher times midnight. A clock that knows only the
    // day stands at its noon.
    virtual QDateTime now() const { return QDateTime(today(), QTime(12, 0)); }
    DayCount todayCount() const { return fromQDate(today()); }
};

class SystemClock final : public Clock
{
public:
    QDate today() const override;
    QDateTime now() const override;
};

// A clock that stands still until a test moves it: at noon of the day it is given, or at the
// moment set.
class FixedClock final : public Clock
{
public:
    explicit FixedClock(QDate day) : m_now(day, QTime(12, 0)) {}
    QDate today() const override { return m_now.date(); }
    QDateTime now() const override { return m_now; }
    // Another day at the same time of day.
    void set(QDate day) { m_now.setDate(day); }
    void setNow(const QDateTime& now) { m_now = now; }

private:
    QDateTime m_now;
};

// The program's clock; the system clock unless a test installed another.
const Clock& clock();
// Installs a clock (nullptr restores the system clock). The caller keeps ownership.
void setClock(const Clock* clock);

} // namespace qly
