/*
 * Hands out the program's clock: a clock a test installed through setClock when one is set,
 * otherwise one shared system clock made on first use.
 */
#include "core/clock.h"

namespace qly {

namespace {
const Clock* g_clock = nullptr;
}

QDate SystemClock::today() const
{
    return QDate::currentDate();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

const Clock& clock()
{
    static const SystemClock system;
    return g_clock ? *g_clock : system;
}

void setClock(const Clock* c)
{
    g_clock = c;
}

} // namespace qly
