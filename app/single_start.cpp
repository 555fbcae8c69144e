/*
 * Answers the single-instance check: startAction turns a start's arguments into its request to the
 * running program, startDataFile names the data file by its real path, and bringProgramForward
 * uses the launcher's token before showing the main window.
 */
#include "app/single_start.h"

#include "app/reminder_service.h"
#include "data/note_tables.h"
#include "notify/application_bus.h"
#include "store/data_file.h"
#include "windows/notes/main_window.h"

namespace qly {

QString startAction(const QStringList& arguments)
{
    return opensOnReminders(arguments) ? QLatin1String(currentRemindersAction) : QString();
}

QString startDataFile()
{
    return store::realDataFilePath(store::resolveDataFilePath(notesTableDef().dataFileName()));
}

void bringProgramForward(const QString& action, const QVariantMap& platformData)
{
    ApplicationBus::useActivationToken(platformData);
    (void)showMainWindow(action == QLatin1String(currentRemindersAction));
}

} // namespace qly
