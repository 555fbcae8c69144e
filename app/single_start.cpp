#include "app/single_start.h"

#include "app/reminder_service.h"
#include "data/note_tables.h"
#include "notify/application_bus.h"
#include "store/data_file.h"
#include "windows/notes/main_window.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace qly {

namespace {

// The path with every link followed, also for a file not made yet.
QString realPath(const QString& path)
{
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? file.absoluteFilePath() : folder + u'/' + file.fileName();
}

} // namespace

QString startAction(const QStringList& arguments)
{
    return opensOnReminders(arguments) ? QLatin1String(currentRemindersAction) : QString();
}

QString startDataFile()
{
    return realPath(store::resolveDataFilePath(notesTableDef().dataFileName()));
}

QString programBusName(const QString& dataFile, const QString& menuFolder)
{
    const QString file = realPath(dataFile);
    if (QFileInfo(file).absolutePath() == realPath(menuFolder))
        return QLatin1String(programBusId);
    // A name's part holds letters, digits and '_' and begins with a letter.
    const QByteArray digest =
        QCryptographicHash::hash(file.toUtf8(), QCryptographicHash::Sha256).toHex().left(20);
    return QLatin1String(programBusId) + QStringLiteral(".File_") + QString::fromLatin1(digest);
}

void bringProgramForward(const QString& action, const QVariantMap& platformData)
{
    ApplicationBus::useActivationToken(platformData);
    (void)showMainWindow(action == QLatin1String(currentRemindersAction));
}

} // namespace qly
