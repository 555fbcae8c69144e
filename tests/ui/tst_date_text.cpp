// Dates as the user reads and types them, in the United States' short form.

#include "ui/date_text.h"

#include <QDate>
#include <QLocale>
#include <QTest>

using namespace qly;

class DateTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function. It sets English (United States) as the default locale, so
    // the short form is month/day/two-digit year. Functions that change the default themselves are
    // still undone by cleanup.
    void init()
    {
        // Saved before the default is replaced; saving after would make cleanup restore English
        // (United States) instead of whatever was in force before.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Puts back the locale saved by init, including after a test function that failed part-way or
    // set its own default.
    void cleanup() { QLocale::setDefault(m_locale); }

    void typedDates_data();
    void typedDates();
    void typedDatesInOtherLocales_data();
    void typedDatesInOtherLocales();
    void shownDates();
    void entryDatesShowTheWholeYear_data();
    void entryDatesShowTheWholeYear();
    void theFormADateIsTypedIn_data();
    void theFormADateIsTypedIn();

private:
    // The default locale in force before the current test function, kept only for cleanup to
    // restore.
    QLocale m_locale;
};

// Each row has the typed text, the expected date and whether parsing must fail. A null date with
// refused false means the text parses to day 0, no date at all. With the reference day used in
// typedDates (2026-12-11), the rows expect two-digit years 46–99 to fall in the 1900s and 00–45 in
// the 2000s. For example, "1/1/46" gives 1946 and "12/31/45" gives 2045, a span of one hundred
// years from 1946 to 2045.
void DateTextTest::typedDates_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date"); // none: no date, or refused
    QTest::addColumn<bool>("refused");
    // Empty or blank text is accepted, not refused; it yields day 0 rather than no result.
    QTest::newRow("nothing: no date") << "" << QDate() << false;
    QTest::newRow("blanks: no date") << "   " << QDate() << false;
    QTest::newRow("two-digit year this century") << "12/20/26" << QDate(2026, 12, 20) << false;
    QTest::newRow("two-digit year last century") << "7/4/76" << QDate(1976, 7, 4) << false;
    QTest::newRow("the first of the hundred years") << "1/1/46" << QDate(1946, 1, 1) << false;
    QTest::newRow("the last of the hundred years") << "12/31/45" << QDate(2045, 12, 31) << false;
    QTest::newRow("leap day of 2000 in two digits") << "2/29/00" << QDate(2000, 2, 29) << false;
    // A four-digit year is taken as written, so years outside the two-digit window, such as 1850
    // and 2050, can still be entered.
    QTest::newRow("four-digit year") << "3/15/1850" << QDate(1850, 3, 15) << false;
    QTest::newRow("four-digit year past the two-digit window")
        << "1/1/2050" << QDate(2050, 1, 1) << false;
    QTest::newRow("the last year the calendar shows")
        << "12/15/2099" << QDate(2099, 12, 15) << false;
    QTest::newRow("blanks around") << " 1/2/27 " << QDate(2027, 1, 2) << false;
    // Refused rows cover a day that does not exist (2001 is not a leap year), an impossible month,
    // text that is not a date, and a year earlier than the first day accepted.
    QTest::newRow("no leap day in 2001") << "2/29/01" << QDate() << true;
    QTest::newRow("no month 13") << "13/45/26" << QDate() << true;
    QTest::newRow("words") << "tomorrow" << QDate() << true;
    QTest::newRow("before the first day") << "1/1/1700" << QDate() << true;
}

// The field order and separator come from the default locale: day first for en_GB and points for
// de_DE. Two-digit years still use the same window, so "70" gives 1970 and "26" gives 2026.
void DateTextTest::typedDatesInOtherLocales_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    QTest::newRow("en_GB single-digit day and month") << "en_GB"
                                                      << "1/6/2070" << QDate(2070, 6, 1);
    QTest::newRow("en_GB as the form shows it") << "en_GB"
                                                << "01/06/2070" << QDate(2070, 6, 1);
    QTest::newRow("en_GB two-digit year") << "en_GB"
                                          << "15/12/26" << QDate(2026, 12, 15);
    QTest::newRow("en_GB two-digit year last century") << "en_GB"
                                                       << "1/6/70" << QDate(1970, 6, 1);
    QTest::newRow("de_DE single digits, whole year") << "de_DE"
                                                     << "1.6.2070" << QDate(2070, 6, 1);
    QTest::newRow("de_DE as the list shows it") << "de_DE"
                                                << "15.12.26" << QDate(2026, 12, 15);
}

void DateTextTest::typedDatesInOtherLocales()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    // Copies the default locale in force now, which is en_US from init, so it can be put back
    // right after the parse.
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    const std::optional<DayCount> day = parseShortDate(typed, fromQDate(QDate(2026, 12, 11)));
    // Restored before the checks, because a failing QVERIFY2 or QCOMPARE returns at once and would
    // otherwise leave the other locale as the default.
    QLocale::setDefault(before);
    QVERIFY2(day, qPrintable(typed));
    QCOMPARE(toQDate(*day), date);
}

// Each row is checked for one of three outcomes: refused text gives an empty optional, blank text
// gives an optional holding 0, and anything else gives a day that converts back to the expected
// date.
void DateTextTest::typedDates()
{
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QFETCH(bool, refused);
    const std::optional<DayCount> day = parseShortDate(typed, fromQDate(QDate(2026, 12, 11)));
    if (refused) {
        // On an unexpected success the message shows the day count that was wrongly produced (0 if
        // none).
        QVERIFY2(!day, qPrintable(QString::number(day.value_or(0))));
    } else if (date.isNull()) {
        // Compared with an optional holding 0, not with nullopt, because blank input is a
        // successful parse that carries no date.
        QCOMPARE(day, std::optional<DayCount>(0));
    } else {
        QVERIFY(day);
        QCOMPARE(toQDate(*day), date);
    }
}

// Uses the en_US default set by init. Day 0 shows as empty text, and the short form writes a
// two-digit year, as in "12/20/26".
void DateTextTest::shownDates()
{
    QCOMPARE(shortDateText(0), QString());
    QCOMPARE(shortDateText(fromQDate(QDate(2026, 12, 20))), QStringLiteral("12/20/26"));
    // What is shown reads back as the same day.
    const DayCount day = fromQDate(QDate(2004, 2, 29));
    // 2004-02-29 is shown with a two-digit year, and that year lies inside the window, so reading
    // the text back gives the same leap day.
    QCOMPARE(parseShortDate(shortDateText(day), fromQDate(QDate(2026, 12, 11))),
             std::optional<DayCount>(day));
}

// Entry text keeps the whole year, so dates outside the two-digit window (2070, 2099, 1850)
// survive a round trip. en_GB and de_DE also pad day and month to two digits.
void DateTextTest::entryDatesShowTheWholeYear_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("shown");
    QTest::newRow("United States, far ahead") << "en_US" << QDate(2070, 6, 1) << "6/1/2070";
    QTest::newRow("United States, the last year") << "en_US" << QDate(2099, 12, 15) << "12/15/2099";
    QTest::newRow("United States, long ago") << "en_US" << QDate(1850, 3, 15) << "3/15/1850";
    QTest::newRow("Britain") << "en_GB" << QDate(2050, 1, 1) << "01/01/2050";
    QTest::newRow("Germany") << "de_DE" << QDate(2070, 6, 1) << "01.06.2070";
}

// What an entry field shows reads back as the same day, whatever the century.
void DateTextTest::entryDatesShowTheWholeYear()
{
    QFETCH(QString, locale);
    QFETCH(QDate, date);
    QFETCH(QString, shown);
    // The default is not restored here; cleanup does that after the function.
    QLocale::setDefault(QLocale(locale));
    const DayCount day = fromQDate(date);
    QCOMPARE(dateEntryText(day), shown);
    // Day 0 gives empty text whatever the locale.
    QCOMPARE(dateEntryText(0), QString());
    QCOMPARE(parseShortDate(dateEntryText(day), fromQDate(QDate(2026, 12, 11))),
             std::optional<DayCount>(day));
}

// dateFormOf turns a QLocale format into the pattern shown to the user. d and M each become two
// letters (dd, mm), MMM becomes mmm, and year letters keep their count. For example, "M/d/yy"
// becomes "mm/dd/yy".
void DateTextTest::theFormADateIsTypedIn_data()
{
    QTest::addColumn<QString>("format"); // QLocale's
    QTest::addColumn<QString>("form");   // as the user is told
    QTest::newRow("United States: month first, padded") << "M/d/yy"
                                                        << "mm/dd/yy";
    QTest::newRow("Britain: day first, the whole year") << "dd/MM/yyyy"
                                                        << "dd/mm/yyyy";
    QTest::newRow("Germany: points") << "dd.MM.yy"
                                     << "dd.mm.yy";
    QTest::newRow("ISO: year first") << "yyyy-MM-dd"
                                     << "yyyy-mm-dd";
    QTest::newRow("a month name") << "d MMM yyyy"
                                  << "dd mmm yyyy";
}

void DateTextTest::theFormADateIsTypedIn()
{
    QFETCH(QString, format);
    QFETCH(QString, form);
    QCOMPARE(dateFormOf(format), form);
}

// Runs every test slot of this class with the given command-line arguments. It returns
// QTest::qExec's result, which is 0 when all tests pass.
int runDateTextTests(int argc, char** argv)
{
    DateTextTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_date_text.moc"
