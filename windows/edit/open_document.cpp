#include "windows/edit/open_document.h"

#include "core/fixed_text.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace qly {

void DesktopDocumentOpener::openUrl(const QUrl& url)
{
    (void)QDesktopServices::openUrl(url); // the desktop reports its own failures
}

namespace {

bool hasScheme(const QString& target)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(target).hasMatch();
}

// "~" and "~/..." name the user's home folder; "~name" is left as it is.
QString withHomeExpanded(const QString& target)
{
    if (target == u'~')
        return QDir::homePath();
    if (target.startsWith(QLatin1String("~/")))
        return QDir::homePath() + target.sliced(1);
    return target;
}

} // namespace

QUrl documentUrl(const QString& text)
{
    const QString target = fitText(withoutTrailingBlanks(text), documentTextLimit);
    if (target.isEmpty())
        return {};
    const QString path = withHomeExpanded(target);
    // A path from the root is a file whether or not it is there now; the desktop says so if not.
    if (QDir::isAbsolutePath(path))
        return QUrl::fromLocalFile(QDir::cleanPath(path));
    const QFileInfo relative(QDir::current(), path);
    if (relative.exists())
        return QUrl::fromLocalFile(relative.absoluteFilePath());
    if (hasScheme(target))
        return QUrl(target, QUrl::TolerantMode);
    return QUrl::fromUserInput(target); // what is left reads as a web address
}

void openDocument(DocumentOpener& opener, const QString& text)
{
    opener.openUrl(documentUrl(text));
}

} // namespace qly
