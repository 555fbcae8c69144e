#pragma once
// One running Quillary per data file. A start whose data file a running Quillary already has
// open (on the same session bus) brings that program forward, on "Current Reminders" when it
// was asked to open there, and ends; a start on another data file runs on its own.
//
// The bus names: app/start_folder.h.

#include "app/start_folder.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace qly {

// What a start with arguments asks of a program already running: currentRemindersAction for
// "/CR", else nothing (to come forward).
QString startAction(const QStringList& arguments);
// The data file a start in the working folder opens, with links followed.
QString startDataFile();

// Brings the running program's main window forward for action (empty, or
// currentRemindersAction), with the launcher's token in platformData.
void bringProgramForward(const QString& action, const QVariantMap& platformData);

} // namespace qly
