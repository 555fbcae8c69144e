/*
 * Turns the store's numeric error codes into their display text and builds StoreError values that
 * carry both. describe() then picks what to show from the code and from whether an
 * operating-system code or text is present.
 */
#include "store/store_error.h"

namespace qly::store {

QString errorCodeText(int code)
{
    // A code the switch does not name falls through to a generic text, so code 7 gives "Error 7".
    // NoError gives an empty string.
    switch (code) {
    case NoError:
        return QString();
    case FileNotFound:
        return QStringLiteral("File Not Found");
    case AccessDenied:
        return QStringLiteral("Access Denied");
    case RecordNotAvailable:
        return QStringLiteral("Record Not Available");
    case CreatesDuplicateKey:
        return QStringLiteral("Creates Duplicate Key");
    case RecordIsAlreadyHeld:
        return QStringLiteral("Record Is Already Held");
    case KeyFileMustBeRebuilt:
        return QStringLiteral("Key File Must Be Rebuilt");
    case FileAlreadyOpen:
        return QStringLiteral("File Already Open");
    case NoCreateAttribute:
        return QStringLiteral("No Create Attribute");
    case RecordChangedByAnotherStation:
        return QStringLiteral("Record Changed By Another Station");
    case FileSystemError:
        return QStringLiteral("File System Error");
    }
    return QStringLiteral("Error %1").arg(code);
}

StoreError StoreError::of(int code, QString detail)
{
    // osCode stays 0 and osText stays empty, so describe() shows the store's own text and code:
    // of(AccessDenied) describes as "Access Denied (5)".
    return StoreError{code, errorCodeText(code), 0, QString(), std::move(detail)};
}

StoreError StoreError::fileSystem(int osCode, QString osText, QString detail)
{
    return StoreError{FileSystemError, errorCodeText(FileSystemError), osCode, std::move(osText),
                      std::move(detail)};
}

QString StoreError::describe() const
{
    // A refusal in our own words (a busy file, a newer version's file) has no code to show.
    if (code == FileSystemError && osCode == 0 && !osText.isEmpty())
        return osText;
    // With an OS code but no OS text, the store's own text stands in: fileSystem(28, "") describes
    // as "File System Error (28)".
    if (code == FileSystemError)
        return QStringLiteral("%1 (%2)").arg(osText.isEmpty() ? text : osText).arg(osCode);
    return QStringLiteral("%1 (%2)").arg(text).arg(code);
}

} // namespace qly::store
