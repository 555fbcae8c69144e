#include "core/owner_only_file.h"

#include <cerrno>
#include <cstring>
#include <QSaveFile>
#include <sys/stat.h>

namespace qly {

QString openOwnerOnly(QSaveFile& file)
{
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // On the descriptor, before the new file takes the name.
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return why;
    }
    return QString();
}

} // namespace qly
