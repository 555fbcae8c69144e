#pragma once
// The CalDAV tests' server (support/radicale_server.h), their phone, and waiting for a request.

#include "support/radicale_server.h"
#include "support/task_runner.h"

#include <QStringList>
#include <QTest>
#include <QUrl>

namespace qly::test {

// Runs the phone (phone.py, through Debian's python3-caldav) on the collection; its lines of
// output, or "failed".
QStringList phone(const QUrl& collection, const QStringList& arguments);

// The task's result, the event loop running meanwhile (a minute at most).
template <class T> T await(QCoro::Task<T> task)
{
    TaskRunner<T> runner(std::move(task));
    if (!QTest::qWaitFor([&runner] { return runner.done(); }, 60000))
        qFatal("a request to the server did not end");
    return runner.result();
}

} // namespace qly::test
