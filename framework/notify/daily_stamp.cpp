/*
 * Keeps, for each key, the last day it was claimed, in a text file of one line per key guarded by
 * a lock file beside it. readDays parses the file into a map; writeDays rewrites the whole file
 * owner-only. claim and release each lock, read, change one key and write back, while holds reads
 * without locking.
 */
#include "notify/daily_stamp.h"

#include "core/owner_only_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QSaveFile>
#include <QUrl>

namespace qly {

namespace {

using Days = QMap<QString, QDate>;

// "YYYY-MM-DD <key, percent-encoded>" per line; lines that do not read so are dropped.
Days readDays(const QString& path)
{
    Days days;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return days;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        const qsizetype space = line.indexOf(' ');
        // A space at position 0 or no space at all means there is no date before the key, so the
        // line is skipped.
        if (space <= 0)
            continue;
        const QDate day = QDate::fromString(QString::fromLatin1(line.left(space)), Qt::ISODate);
        // Keys are percent-decoded, so a key with spaces or line breaks survives the round trip; a
        // later line for the same key replaces an earlier one.
        if (day.isValid())
            days.insert(QUrl::fromPercentEncoding(line.mid(space + 1)), day);
    }
    return days;
}

bool writeDays(const QString& path, const Days& days)
{
    QSaveFile file(path);
    if (!openOwnerOnly(file).isEmpty())
        return false;
    for (auto it = days.begin(); it != days.end(); ++it)
        file.write(it.value().toString(Qt::ISODate).toLatin1() + ' ' +
                   QUrl::toPercentEncoding(it.key()) + '\n');
    return file.commit();
}

bool makeFolderFor(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // A folder that already exists keeps its permissions; only a folder made here is set to
    // owner-only.
    if (QFileInfo::exists(folder))
        return true;
    if (!QDir().mkpath(folder))
        return false;
    return QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner);
}

} // namespace

DailyStamp::DailyStamp(QString filePath) : m_path(std::move(filePath)) {}

QString DailyStamp::stateFile(const QString& folder, const QString& name)
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + u'/' + folder + u'/' + name;
}

bool DailyStamp::holds(const QString& key, QDate day) const
{
    return readDays(m_path).value(key) == day;
}

bool DailyStamp::claim(const QString& key, QDate day)
{
    if (!makeFolderFor(m_path))
        return true;
    QLockFile lock(m_path + QStringLiteral(".lock"));
    // Waits up to two seconds; a lock still held then grants the claim rather than blocking.
    if (!lock.tryLock(2000))
        return true;
    Days days = readDays(m_path);
    if (days.value(key) == day)
        return false;
    days.insert(key, day);
    (void)writeDays(m_path, days); // kept or not, this claim is granted
    return true;
}

void DailyStamp::release(const QString& key, QDate day)
{
    QLockFile lock(m_path + QStringLiteral(".lock"));
    if (!lock.tryLock(2000))
        return;
    Days days = readDays(m_path);
    // Only a claim for the same day is removed, so a late release of yesterday's claim cannot
    // erase today's.
    if (days.value(key) != day)
        return;
    days.remove(key);
    (void)writeDays(m_path, days);
}

} // namespace qly
