#include "settings/settings_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>

namespace qly {

namespace {

// The INI writer keeps keys outside any group in [General]; reading that section back goes
// through the top level.
const QString generalSection = QStringLiteral("General");

// The file holds saved queries: it is readable and writable by its owner only.
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool validName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\');
}

QString fullKey(const QString& section, const QString& key)
{
    return section == generalSection ? key : section + u'/' + key;
}

struct FileStamp
{
    qint64 size = 0;
    QDateTime modified;
    bool operator==(const FileStamp&) const = default;
};

// Files found with bad lines in this process, as they were then.
QHash<QString, FileStamp>& filesWithBadLines()
{
    static QHash<QString, FileStamp> files;
    return files;
}

std::optional<QString> textOf(const QVariant& stored)
{
    if (!stored.isValid())
        return std::nullopt;
    // An unquoted value holding commas, as a hand-edited file may have, reads as a list.
    if (stored.typeId() == QMetaType::QStringList)
        return stored.toStringList().join(QStringLiteral(", "));
    if (stored.typeId() == QMetaType::QString || stored.canConvert<QString>())
        return stored.toString();
    return std::nullopt;
}

} // namespace

QString SettingsFile::folder()
{
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString base = !configHome.isEmpty() && QDir::isAbsolutePath(configHome)
                             ? configHome
                             : QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/quillary"));
}

QString SettingsFile::pathOf(const QString& fileName)
{
    return folder() + u'/' + fileName;
}

SettingsFile::SettingsFile() = default;

SettingsFile::~SettingsFile()
{
    close();
}

SettingsStatus SettingsFile::open(const QString& fileName)
{
    close();
    m_path = pathOf(fileName);
    m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    // Reads the file now, so that status() tells how that went. The reader skips a line it
    // cannot read and goes on with the next.
    m_settings->childGroups();
    m_keepAside = m_settings->status() == QSettings::FormatError;

    // The INI reader parses a path once per process and reuses what it made of it while the
    // file is unchanged, and then reports no error. Remember which files had bad lines.
    const QFileInfo file(m_path);
    const FileStamp stamp{file.size(), file.lastModified()};
    auto known = filesWithBadLines().find(m_path);
    if (m_keepAside)
        filesWithBadLines().insert(m_path, stamp);
    else if (known != filesWithBadLines().end() && *known == stamp)
        m_keepAside = true;
    else if (known != filesWithBadLines().end())
        filesWithBadLines().erase(known);
    return m_keepAside ? SettingsStatus::LinesSkipped : SettingsStatus::Ok;
}

std::optional<QString> SettingsFile::find(const QString& section, const QString& key) const
{
    if (!m_settings || !validName(section) || !validName(key))
        return std::nullopt;
    return textOf(m_settings->value(fullKey(section, key)));
}

QString SettingsFile::value(const QString& section, const QString& key,
                            const QString& fallback) const
{
    return find(section, key).value_or(fallback);
}

SettingsStatus SettingsFile::prepareWrite(const QString& section)
{
    if (!m_settings)
        return SettingsStatus::NotOpen;
    if (!validName(section))
        return SettingsStatus::InvalidName;
    if (m_keepAside) {
        // The next write rewrites the file without its bad lines: they are kept elsewhere
        // first.
        if (!keepFileWithBadLinesAside())
            return SettingsStatus::WriteFailed;
        m_keepAside = false;
        filesWithBadLines().remove(m_path);
    }
    return SettingsStatus::Ok;
}

bool SettingsFile::keepFileWithBadLinesAside() const
{
    if (!QFileInfo::exists(m_path))
        return true;
    const QString aside = m_path + QLatin1String(keptAsideSuffix);
    if (QFileInfo::exists(aside) && !QFile::remove(aside))
        return false;
    // A copy: the file itself stays as the reader last saw it, so that what it read is what
    // is written back.
    if (!QFile::copy(m_path, aside))
        return false;
    QFile::setPermissions(aside, ownerOnly);
    return true;
}

void SettingsFile::protectFile() const
{
    // The file is made the user's alone before anything is written into it; later writes
    // replace it keeping its permissions, which are set again afterwards all the same.
    const QFileInfo file(m_path);
    if (file.exists()) {
        QFile::setPermissions(m_path, ownerOnly);
        return;
    }
    if (!QDir().mkpath(file.absolutePath()))
        return; // the write that follows fails and says so
    QFile made(m_path);
    if (made.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
        made.close();
}

SettingsStatus SettingsFile::setValue(const QString& section, const QString& key,
                                      const QString& value)
{
    if (!validName(key))
        return SettingsStatus::InvalidName;
    const SettingsStatus status = prepareWrite(section);
    if (status == SettingsStatus::Ok) {
        m_settings->setValue(fullKey(section, key), value);
        m_changed = true;
    }
    return status;
}

SettingsStatus SettingsFile::remove(const QString& section, const QString& key)
{
    if (!validName(key))
        return SettingsStatus::InvalidName;
    const SettingsStatus status = prepareWrite(section);
    if (status == SettingsStatus::Ok) {
        m_settings->remove(fullKey(section, key));
        m_changed = true;
    }
    return status;
}

SettingsStatus SettingsFile::removeSection(const QString& section)
{
    const SettingsStatus status = prepareWrite(section);
    if (status != SettingsStatus::Ok)
        return status;
    if (section == generalSection) {
        for (const QString& key : m_settings->childKeys())
            m_settings->remove(key);
    } else {
        m_settings->remove(section);
    }
    m_changed = true;
    return status;
}

QStringList SettingsFile::sections() const
{
    if (!m_settings)
        return {};
    QStringList names = m_settings->childGroups();
    if (!m_settings->childKeys().isEmpty() && !names.contains(generalSection))
        names.append(generalSection);
    return names;
}

QStringList SettingsFile::keys(const QString& section) const
{
    if (!m_settings || !validName(section))
        return {};
    if (section == generalSection)
        return m_settings->childKeys();
    m_settings->beginGroup(section);
    QStringList names = m_settings->childKeys();
    m_settings->endGroup();
    return names;
}

SettingsStatus SettingsFile::flush()
{
    if (!m_settings)
        return SettingsStatus::NotOpen;
    if (m_changed)
        protectFile();
    m_settings->sync();
    // A format error here only repeats what open() found in the text being replaced.
    if (m_settings->status() == QSettings::AccessError)
        return SettingsStatus::WriteFailed;
    if (m_changed && QFileInfo::exists(m_path))
        QFile::setPermissions(m_path, ownerOnly);
    m_changed = false;
    return SettingsStatus::Ok;
}

SettingsStatus SettingsFile::close()
{
    if (!m_settings)
        return SettingsStatus::Ok;
    const SettingsStatus status = flush();
    m_settings.reset();
    m_keepAside = false;
    m_changed = false;
    return status;
}

} // namespace qly
