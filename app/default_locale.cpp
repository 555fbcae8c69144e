/*
 * Replaces a C locale with United States English as QLocale's default.
 */
#include "app/default_locale.h"

#include <QLocale>

namespace qly {

void useProgramLocale()
{
    if (QLocale().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

} // namespace qly
