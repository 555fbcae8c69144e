#include "ui/date_text.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

namespace qly {

namespace {

// Which of the short form's day, month and year fields is the year, counting from 0; -1 when
// the form has no year.
int yearField(const QString& format)
{
    static const QRegularExpression fields(QStringLiteral("d+|M+|y+"));
    int index = 0;
    for (auto it = fields.globalMatch(format); it.hasNext(); ++index) {
        if (it.next().captured().startsWith(u'y'))
            return index;
    }
    return -1;
}

// The short form with a two-digit year written in four digits.
QString withWholeYear(QString format)
{
    static const QRegularExpression twoDigits(QStringLiteral("(?<!y)yy(?!y)"));
    return format.replace(twoDigits, QStringLiteral("yyyy"));
}

// The short form as it is read from the keyboard: the day and month in one or two digits, the
// year in four, whatever the locale shows.
QString entryFormat(QString format)
{
    static const QRegularExpression day(QStringLiteral("(?<!d)dd(?!d)"));
    static const QRegularExpression month(QStringLiteral("(?<!M)MM(?!M)"));
    format.replace(day, QStringLiteral("d")).replace(month, QStringLiteral("M"));
    return withWholeYear(format);
}

} // namespace

QString shortDateText(DayCount day)
{
    return day > 0 ? QLocale().toString(toQDate(day), QLocale::ShortFormat) : QString();
}

QString widestShortDate()
{
    QString widest;
    for (int month = 1; month <= 12; ++month) {
        const QString text = shortDateText(fromQDate(QDate(2088, month, 28)));
        if (text.size() > widest.size())
            widest = text;
    }
    return widest;
}

QString dateEntryText(DayCount day)
{
    const QLocale locale;
    return day > 0 ? locale.toString(toQDate(day),
                                     withWholeYear(locale.dateFormat(QLocale::ShortFormat)))
                   : QString();
}

std::optional<DayCount> parseShortDate(const QString& text, DayCount today)
{
    QString typed = text.trimmed();
    if (typed.isEmpty())
        return DayCount(0);
    const QLocale locale;
    const QString format = entryFormat(locale.dateFormat(QLocale::ShortFormat));
    // A year typed in one or two digits falls in the hundred years from eighty years before
    // today's, so "2/29/00" is a leap day.
    static const QRegularExpression numbers(QStringLiteral("\\d+"));
    int index = 0;
    const int year = yearField(format);
    for (auto it = numbers.globalMatch(typed); it.hasNext(); ++index) {
        const QRegularExpressionMatch number = it.next();
        if (index != year)
            continue;
        if (number.capturedLength() <= 2) {
            const int first = toQDate(today).year() - 80;
            int whole = number.captured().toInt() + first / 100 * 100;
            if (whole < first)
                whole += 100;
            typed.replace(number.capturedStart(), number.capturedLength(), QString::number(whole));
        }
        break;
    }
    const QDate date = locale.toDate(typed, format);
    if (!date.isValid())
        return std::nullopt;
    const DayCount day = fromQDate(date);
    if (day <= 0)
        return std::nullopt;
    return day;
}

QString dateFormOf(const QString& format)
{
    // The day and month in two places whatever the format pads, the year as written.
    static const QRegularExpression fields(QStringLiteral("d+|M+|y+"));
    QString form;
    qsizetype from = 0;
    for (auto it = fields.globalMatch(format); it.hasNext();) {
        const QRegularExpressionMatch field = it.next();
        form += format.mid(from, field.capturedStart() - from);
        const QString letters = field.captured();
        if (letters.startsWith(u'y'))
            form += letters.size() <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        else if (letters.size() <= 2)
            form += letters.startsWith(u'd') ? QStringLiteral("dd") : QStringLiteral("mm");
        else
            form += letters.toLower(); // a name: "mmm"
        from = field.capturedEnd();
    }
    return form + format.mid(from);
}

QString shortDateForm()
{
    return dateFormOf(QLocale().dateFormat(QLocale::ShortFormat));
}

} // namespace qly
