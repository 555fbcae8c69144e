#pragma once
// Where the program works and finds its help.
//
// Started from a terminal, Quillary keeps its notes (QLY.db) in the folder it was started in.
// Started from the desktop's menu it works in $XDG_DATA_HOME/quillary (when that variable holds
// an absolute path), else ~/.local/share/quillary, made readable by the user alone on first
// start. The menu entry says so with the switch "--menu" on the command line; a user has no
// need to type it, and "/CR" keeps its meaning beside it.
//
// The help file notes.hlp sits beside the program in a build folder; an installed program finds
// it in its data folder (share/quillary beside bin/).

#include <QString>
#include <QStringList>

namespace qly {

inline constexpr const char* menuSwitch = "--menu";

bool startedFromMenu(const QStringList& arguments);

// $XDG_DATA_HOME/quillary, or ~/.local/share/quillary when the variable is unset, empty or
// relative.
QString menuDataFolder();

// Makes folder the working folder, first making it (and any missing folder above it) with mode
// 0700 when it does not exist. An existing folder is used as it is. Returns what went wrong, for
// the user, or an empty text; on failure the working folder stays as it was.
QString enterDataFolder(const QString& folder);

// The start-up step before the main routine: a menu start enters menuDataFolder(); any other
// start keeps the working folder. What went wrong, or an empty text.
QString prepareWorkingFolder(const QStringList& arguments);

// One running Quillary per data file, found on the session bus by name: the program of the
// menu's notes holds the program's own name, which the desktop entry names for the desktop to
// activate; a program on any other data file holds that name followed by a part made from the
// data file's path.
inline constexpr const char* programBusId = "io.github.quillary.Quillary";
// The desktop entry's action that opens on "Current Reminders".
inline constexpr const char* currentRemindersAction = "current-reminders";
// The bus name of the program that has dataFile open; menuFolder is where menu starts keep
// their notes.
QString programBusName(const QString& dataFile, const QString& menuFolder);

// The data tool's "--menu": enters menuDataFolder() without making it. False when it is not
// there (Quillary has not yet been started from the menu) or cannot be entered.
bool enterMenuNotes();

// The folder to look for notes.hlp in: programFolder when the file is there, else the installed
// data folder relative to it (installedHelpFromBin, such as "../share/quillary").
QString helpFolder(const QString& programFolder, const QString& installedHelpFromBin);

} // namespace qly
