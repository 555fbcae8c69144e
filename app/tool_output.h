#pragma once
// What the data tool's commands share when they write: one stream for messages (so that the
// commands' messages keep their order), and an export written to standard output or, whole or
// not at all, to a file.

#include "core/owner_only_file.h"
#include "notify/printable_text.h"

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QTextStream>

namespace qly {

// Standard error, for every command of the tool.
QTextStream& toolErrors();

// A count with its noun: "1 note", "2 notes".
QString counted(qint64 count, const char* one, const char* many);

// The names of the things an export counts, one and many.
struct Noun
{
    const char* one;
    const char* many;
};

// Writes with write(device) to standard output when file is empty, else to file, which then
// either holds all of it, as a new file readable by its owner only, or is left as it was. write
// returns an outcome with ok(), error and count; what names the things counted in the closing
// line ({"note", "notes"}). Returns the tool's exit status.
template <class Write> int writeExport(const QString& file, Noun what, Write write)
{
    QTextStream& err = toolErrors();
    if (file.isEmpty()) {
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly))
            return 1;
        const auto outcome = write(out);
        if (!outcome.ok()) {
            err << "quillary-data: " << printableLine(outcome.error) << '\n';
            return 1;
        }
        return 0;
    }
    QSaveFile out(file);
    if (const QString why = openOwnerOnly(out); !why.isEmpty()) {
        err << "quillary-data: cannot write " << out.fileName() << ": " << why << '\n';
        return 1;
    }
    const auto outcome = write(out);
    if (!outcome.ok()) {
        out.cancelWriting();
        err << "quillary-data: " << printableLine(outcome.error) << '\n';
        return 1;
    }
    if (!out.commit()) {
        err << "quillary-data: cannot write " << out.fileName() << ": " << out.errorString()
            << '\n';
        return 1;
    }
    err << "exported " << counted(outcome.count, what.one, what.many) << " to " << out.fileName()
        << '\n';
    return 0;
}

} // namespace qly
