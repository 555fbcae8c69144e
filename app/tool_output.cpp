/*
 * Shared by the tool's commands: one static error stream, and counts with their noun, singular
 * only for exactly 1.
 */
#include "app/tool_output.h"

namespace qly {

QTextStream& toolErrors()
{
    static QTextStream stream(stderr);
    return stream;
}

QString counted(qint64 count, const char* one, const char* many)
{
    return QString::number(count) + u' ' + QLatin1String(count == 1 ? one : many);
}

} // namespace qly
