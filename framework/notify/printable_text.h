#pragma once
// Text someone else wrote (a note's topic, a name read from a file) shown on one line outside a
// window: on a terminal or in a desktop notification's body. A terminal obeys the control
// characters it is sent (escape sequences clear the screen or retitle the window), and a line
// break in a topic would begin a line that is not one; so each control character shows as a
// visible escape ("\u001b") and each line break or tab as one blank. Every other character is
// kept as it is.
//
//   out << printableLine(topic) << '\n';

#include <QString>
#include <QStringView>

namespace qly {

QString printableLine(QStringView text);

} // namespace qly
