#pragma once
// A real CalDAV server for the test alone: Radicale on a free port of this machine, with its
// collections in a temporary folder and one user, "alice" with the password "secret".

#include "support/task_runner.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace qly::test {

class RadicaleServer
{
public:
    static constexpr const char* user = "alice";
    static constexpr const char* password = "secret";

    RadicaleServer();
    ~RadicaleServer();
    RadicaleServer(const RadicaleServer&) = delete;
    RadicaleServer& operator=(const RadicaleServer&) = delete;

    // Starts it (again, on the same port and folder); false when it did not answer.
    bool start();
    void stop();
    // http://127.0.0.1:port/
    QUrl address() const;
    // Why the server could not be had; empty when it runs.
    const QString& problem() const { return m_problem; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_problem;
};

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
