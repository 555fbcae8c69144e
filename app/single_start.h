#pragma once
// One running Quillary per data file. A start whose data file a running Quillary already has
// open (on the same session bus) brings that program forward, on "Current Reminders" when it
// was asked to open there, and ends; a start on another data file runs on its own.
//
// The program of the menu's notes ($XDG_DATA_HOME/quillary) holds the program's own bus name,
// which the desktop entry names for the desktop to activate; a program on any other data file
// holds that name followed by a part made from the data file's path.

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace qly {

inline constexpr const char* programBusId = "io.github.quillary.Quillary";
// The desktop entry's action that opens on "Current Reminders".
inline constexpr const char* currentRemindersAction = "current-reminders";

// What a start with arguments asks of a program already running: currentRemindersAction for
// "/CR", else nothing (to come forward).
QString startAction(const QStringList& arguments);
// The data file a start in the working folder opens, with links followed.
QString startDataFile();
// The bus name of the program that has dataFile open; menuFolder is where menu starts keep
// their notes.
QString programBusName(const QString& dataFile, const QString& menuFolder);

// Brings the running program's main window forward for action (empty, or
// currentRemindersAction), with the launcher's token in platformData.
void bringProgramForward(const QString& action, const QVariantMap& platformData);

} // namespace qly
