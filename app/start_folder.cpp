#include "app/start_folder.h"

#include "store/data_file.h"

#include <algorithm>
#include <cerrno>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace qly {

bool startedFromMenu(const QStringList& arguments)
{
    // The first argument is the program itself.
    return std::any_of(
        arguments.begin() + std::min<qsizetype>(1, arguments.size()), arguments.end(),
        [](const QString& argument) { return argument == QLatin1String(menuSwitch); });
}

QString menuDataFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/quillary"));
}

QString enterDataFolder(const QString& folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    // The folders to make, the outermost first. Notes are private: each is the user's alone.
    QStringList missing;
    for (QString at = path; !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    for (const QString& dir : missing) {
        if (::mkdir(QFile::encodeName(dir).constData(), S_IRWXU) != 0 && errno != EEXIST) {
            const int error = errno;
            return QStringLiteral("Quillary cannot make the folder for its notes, %1: %2.")
                .arg(dir, qt_error_string(error));
        }
    }
    if (::chdir(QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        return QStringLiteral("Quillary cannot work in the folder for its notes, %1: %2.")
            .arg(path, qt_error_string(error));
    }
    return QString();
}

QString prepareWorkingFolder(const QStringList& arguments)
{
    if (!startedFromMenu(arguments))
        return QString(); // a start from a terminal keeps its notes where it was started
    return enterDataFolder(menuDataFolder());
}

QString programBusName(const QString& dataFile, const QString& menuFolder)
{
    // Links followed, as the data file's lock follows them.
    const QString file = store::realDataFilePath(dataFile);
    if (QFileInfo(file).absolutePath() == QFileInfo(menuFolder).canonicalFilePath())
        return QLatin1String(programBusId);
    // A name's part holds letters, digits and '_' and begins with a letter.
    const QByteArray digest =
        QCryptographicHash::hash(file.toUtf8(), QCryptographicHash::Sha256).toHex().left(20);
    return QLatin1String(programBusId) + QStringLiteral(".File_") + QString::fromLatin1(digest);
}

bool enterMenuNotes()
{
    const QString folder = menuDataFolder();
    return QFileInfo(folder).isDir() && ::chdir(QFile::encodeName(folder).constData()) == 0;
}

QString helpFolder(const QString& programFolder, const QString& installedHelpFromBin)
{
    if (QFileInfo::exists(QDir(programFolder).filePath(QStringLiteral("notes.hlp"))))
        return programFolder;
    return QDir::cleanPath(QDir(programFolder).filePath(installedHelpFromBin));
}

} // namespace qly
