#include "app/tool_output.h"

namespace qly {

QTextStream& toolErrors()
{
    static QTextStream stream(stderr);
    return stream;
}

} // namespace qly
