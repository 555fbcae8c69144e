#pragma once
// Remembers the day something was last done for each of several things (each named by a key),
// so that it is done once a day however many programs ask: the running program at start and at
// midnight, a timer's command while it is closed.
//
// The days are kept in a small file of their own, one line per key, written whole; a lock file
// beside it lets one program at a time look and write. The file and its folder are made
// readable by the user only. Where the file cannot be read or written the stamp keeps nothing
// and every claim is granted: something shown once too often is better than never.
//
//   DailyStamp stamp(DailyStamp::stateFile(QStringLiteral("quillary"),
//   QStringLiteral("notified"))); if (stamp.claim(dataFile, today) && !show())
//       stamp.release(dataFile, today); // not done after all: another try may do it

#include <QDate>
#include <QString>

namespace qly {

class DailyStamp
{
public:
    explicit DailyStamp(QString filePath);

    // $XDG_STATE_HOME/<folder>/<name>, or ~/.local/state/<folder>/<name> without that variable
    // (or with a relative path in it).
    static QString stateFile(const QString& folder, const QString& name);

    const QString& filePath() const { return m_path; }
    // Whether key has been claimed for day.
    bool holds(const QString& key, QDate day) const;
    // Claims key for day: true, and day kept for key, when it was not claimed for day yet.
    bool claim(const QString& key, QDate day);
    // Takes back a claim of key for day that came to nothing.
    void release(const QString& key, QDate day);

private:
    QString m_path;
};

} // namespace qly
