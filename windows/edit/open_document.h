#pragma once
// Handing a text to the desktop to open: a "mailto:" link opens a new message in the mail
// program, a web address the browser, a file or folder path the program the desktop has for it.
//
// The text loses its trailing blanks and is cut to its first 255 characters. Then, in this order:
// a path from the root ("/", or "~/" for the home folder) opens as that file; a text that names
// an existing file or folder under the working folder opens as that file; a text with a scheme
// ("mailto:", "https:") is taken as it stands; anything else opens as a web address
// ("example.com/page" as "http://example.com/page"). Nothing is reported when the desktop
// cannot open it: it may say so itself.

#include <QString>
#include <QUrl>

namespace qly {

class DocumentOpener
{
public:
    virtual ~DocumentOpener() = default;
    virtual void openUrl(const QUrl& url) = 0;
};

// The desktop's: QDesktopServices.
class DesktopDocumentOpener final : public DocumentOpener
{
public:
    void openUrl(const QUrl& url) override;
};

inline constexpr int documentTextLimit = 255;

// What the text becomes for the desktop; an empty URL for an empty text.
QUrl documentUrl(const QString& text);

// Opens text through opener; the answer is not looked at.
void openDocument(DocumentOpener& opener, const QString& text);

} // namespace qly
