#pragma once
// Files that hold what the user wrote (exports, printed pages, what the program keeps of them)
// are nobody else's business. QSaveFile writes a new file and renames it over the old one, but
// gives the new file the old one's mode (a new one the umask's): opened through here, the new
// file is readable and writable by its owner alone, whatever it replaces.
//
//   QSaveFile file(path);
//   if (const QString why = openOwnerOnly(file); !why.isEmpty())
//       return QStringLiteral("cannot write %1: %2").arg(path, why);
//   ... write ...; file.commit();

#include <QString>

class QSaveFile;

namespace qly {

// Opens file for writing, owner-only. Why it could not, for people; empty when it is open.
QString openOwnerOnly(QSaveFile& file);

} // namespace qly
