#pragma once
// quillary-data's sync commands, for a machine without a desktop and for scripts:
//
//   quillary-data sync setup SERVER USER [--create] [--password-file FILE]
//                                 finds the collections "Quillary" and "Quillary archive" on the
//                                 server (makes them with --create) and keeps them for this
//                                 data file
//   quillary-data sync show       the server, the user, the collections, the notes to send
//   quillary-data sync remove     forgets the server; the notes stay
//   quillary-data sync [--password-file FILE]
//                                 one sync: the server's changes here, then these there
//
// The password is read from FILE ("-": standard input), its first line; never from the command
// line, where other users could read it, and never written anywhere. The settings belong to the
// data file. While Quillary holds the data file the tool does not sync it: it says so and
// changes nothing.

#include <QStringList>

namespace qly {

// Its lines in the tool's usage text.
extern const char* const kSyncUsage;

// args: what follows "sync". Exit codes: 0 done, 1 failed, 2 wrong arguments.
int syncCommand(const QStringList& args);

} // namespace qly
