#pragma once
// The CalDAV tests' server (support/radicale_server.h), their phone, and waiting for a request.

#include "support/radicale_server.h"
#include "support/task_runner.h"
#include "sync/caldav_client.h"

#include <QStringList>
#include <QTest>
#include <QUrl>

namespace qly::test {

// Runs the phone (phone.py, through Debian's python3-caldav) on the collection; its lines of
// output, or "failed".
QStringList phone(const QUrl& collection, const QStringList& arguments);

// A client of the server as its user, with the right password unless told another.
sync::CalDavClient userClient(QNetworkAccessManager& network, const RadicaleServer& server,
                              const QString& password = QLatin1String(RadicaleServer::password));

// Makes the collection of to-dos "Quillary" at slug in the user's calendar home; an empty URL
// when the server would not.
QUrl makeTodoCollection(sync::CalDavClient& client, const QString& slug);

// The task's result, the event loop running meanwhile (a minute at most).
template <class T> T await(QCoro::Task<T> task)
{
    TaskRunner<T> runner(std::move(task));
    if (!QTest::qWaitFor([&runner] { return runner.done(); }, 60000))
        qFatal("a request to the server did not end");
    return runner.result();
}

} // namespace qly::test
