#pragma once
// A real CalDAV server for a test or a benchmark alone: Radicale on a free port of this machine,
// with its collections in a temporary folder and one user, "alice" with the password "secret".
// Started and stopped from the caller's thread; it never runs an event loop.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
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

} // namespace qly::test
