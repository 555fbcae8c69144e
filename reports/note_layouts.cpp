/*
 * Defines the three printed note layouts and the text helpers they print with. Each layout gives
 * page geometry, a page header, a footer and a detail band per note. Rects are x, y, width, height
 * in the report's integer units, and each detail band has a fixed-height part with a GrowingText
 * memo below it. noteLayout() picks the layout, falling back to the query layout. printedDate()
 * prints a missing date as the locale's short format with a blank for each digit.
 */
#include "reports/note_layouts.h"

#include "data/note_record.h"
#include "ui/date_text.h"

#include <QLocale>

namespace qly {

namespace {

using report::Align;
using report::Band;
using report::BoxItem;
using report::CheckItem;
using report::Clip;
using report::GrowingText;
using report::LineItem;
using report::PageGeometry;
using report::TextItem;
using report::TextStyle;
using F = NoteRecord::Field;

const TextStyle kBold{10, true};
const TextStyle kFooterFont{8, false};
const QColor kLightGrey(0xC0, 0xC0, 0xC0);

// Text placed in rect and never clipped; only the topic is clipped to its box.
TextItem text(QRect rect, QString value, Align align = Align::Left, TextStyle style = {})
{
    return TextItem{rect, std::move(value), style, align, Clip::No};
}

// A text of its natural size at x, y.
TextItem textAt(int x, int y, QString value, TextStyle style = {})
{
    return TextItem{QRect(x, y, 0, 0), std::move(value), style, Align::Left, Clip::No};
}

// Clip::AtBox keeps a long topic inside its column.
TextItem topic(QRect rect, const Record& record)
{
    return TextItem{rect, record.text(F::Topic), {}, Align::Left, Clip::AtBox};
}

LineItem vertical(int x, int top, int bottom)
{
    return LineItem{{x, top}, {x, bottom}};
}

// A band 219 high, with the program line at makerAt and the page number at x 5250.
Band footer(QPoint makerAt, int page)
{
    return Band{
        219,
        {textAt(makerAt.x(), makerAt.y(), QStringLiteral("Quillary ") + makerLine(), kFooterFont),
         TextItem{{5250, 30, 700, 135}, printedPageNumber(page), kFooterFont}}};
}

// The header of the one-note and archived-note layouts: the title, the grey box, the two column
// lines and the labels.
Band noteHeader(const QString& title, const QString& middle, const QString& right)
{
    // The band is 542 high, the header height in the one-note and archived geometries. The grey
    // box runs from 260 to 540, and the lines at 2000 and 4000 split it into three 2000-wide
    // columns.
    Band band{542,
              {text({0, 20, 6000, 220}, title, Align::Center, kBold),
               BoxItem{{0, 260, 6000, 280}, kLightGrey}, vertical(2000, 260, 540),
               vertical(4000, 260, 540), text({50, 310, 1900, 170}, QStringLiteral("Topic"))}};
    // An empty middle label leaves the middle column blank, as the archived layout has it.
    if (!middle.isEmpty())
        band.items.push_back(text({2050, 310, 1900, 170}, middle));
    band.items.push_back(text({4050, 310, 1900, 170}, right));
    return band;
}

class OneNoteLayout final : public report::ReportLayout
{
public:
    PageGeometry geometry() const override
    {
        // Header, body and footer rects, then -10. The body starts at 1540, two above the header's
        // end at 1542, and runs to 8998, just above the footer at 9000.
        return {{1000, 1000, 6000, 542}, {1000, 1540, 6000, 7458}, {1000, 9000, 6000, 219}, -10};
    }
    Band pageHeader() const override
    {
        return noteHeader(QStringLiteral("Quillary"), QStringLiteral("Reminder"),
                          QStringLiteral("Note Date"));
    }
    Band pageFooter(int page) const override { return footer({1594, 21}, page); }
    Band detail(const Record& note) const override
    {
        // The column lines stop at 280, where the rule under the note's line runs, and the memo
        // grows from 323 below it.
        return Band{542,
                    {vertical(2000, 0, 280), vertical(4000, 0, 280),
                     topic({50, 50, 1900, 170}, note), textAt(2281, 52, QStringLiteral("Date:")),
                     textAt(2823, 42, printedDate(note.date(F::ReminderDate))),
                     text({4052, 52, 1031, 167}, printedDate(note.date(F::NoteDate))),
                     LineItem{{50, 280}, {5950, 280}}},
                    GrowingText{{63, 323, 5844, 167}, note.text(F::MainMemo)}};
    }
};

class ArchivedNoteLayout final : public report::ReportLayout
{
public:
    PageGeometry geometry() const override
    {
        // The same geometry as the one-note layout, so only the header and detail differ.
        return {{1000, 1000, 6000, 542}, {1000, 1540, 6000, 7458}, {1000, 9000, 6000, 219}, -10};
    }
    Band pageHeader() const override
    {
        return noteHeader(QStringLiteral("Quillary: Archived Note"), QString(),
                          QStringLiteral("Date"));
    }
    Band pageFooter(int page) const override { return footer({1594, 21}, page); }
    Band detail(const Record& note) const override
    {
        // The archived note's reminder date is not printed.
        return Band{583,
                    {vertical(2000, 0, 280), vertical(4000, 0, 280),
                     topic({83, 21, 1875, 208}, note),
                     text({4042, 42, 1875, 208}, printedDate(note.date(F::NoteDate)), Align::Right),
                     LineItem{{50, 280}, {5950, 280}}},
                    GrowingText{{83, 333, 5802, 198}, note.text(F::MainMemo)}};
    }
};

class QueryLayout final : public report::ReportLayout
{
public:
    PageGeometry geometry() const override
    {
        // The header is 719 high and the body runs from 1720 through 9001, then 10 where the note
        // layouts give -10.
        return {{1000, 1000, 6000, 719}, {1000, 1720, 6000, 7281}, {1000, 9000, 6000, 219}, 10};
    }
    Band pageHeader() const override
    {
        // Four columns of 1500, split by lines at 1500, 3000 and 4500, with the memo's label on a
        // second row at 490.
        return Band{719,
                    {text({0, 20, 6000, 220}, QStringLiteral("Quillary: MultiNote Report"),
                          Align::Center, kBold),
                     BoxItem{{0, 260, 6000, 460}, kLightGrey}, vertical(1500, 260, 720),
                     vertical(3000, 260, 720), vertical(4500, 260, 720),
                     text({50, 310, 1400, 170}, QStringLiteral("TOPIC")),
                     text({1552, 313, 1400, 170}, QStringLiteral("DONE")),
                     text({3050, 310, 1400, 170}, QStringLiteral("NOTEDATE")),
                     text({4550, 310, 1400, 170}, QStringLiteral("REMINDERDATE")),
                     text({50, 490, 1400, 170}, QStringLiteral("MAINMEMO"))}};
    }
    Band pageFooter(int page) const override { return footer({125, 31}, page); }
    Band detail(const Record& note) const override
    {
        // The band's design also holds two 8-mil squares and a rule well below its height,
        // where the next note prints: they are left out rather than drawn through it.
        return Band{
            531,
            {topic({50, 50, 1400, 170}, note),
             CheckItem{{1552, 52, 1400, 170}, note.text(F::Done) == QLatin1String("Y")},
             text({3050, 50, 1400, 170}, printedDate(note.date(F::NoteDate)), Align::Right),
             text({4550, 50, 1400, 170}, printedDate(note.date(F::ReminderDate)), Align::Right)},
            GrowingText{{10, 313, 5906, 177}, note.text(F::MainMemo)}};
    }
};

} // namespace

std::shared_ptr<const report::ReportLayout> noteLayout(NoteLayout layout)
{
    // Query breaks to the shared return, so any value that is not a listed enumerator also gets
    // the query layout.
    switch (layout) {
    case NoteLayout::OneNote:
        return std::make_shared<OneNoteLayout>();
    case NoteLayout::ArchivedNote:
        return std::make_shared<ArchivedNoteLayout>();
    case NoteLayout::Query:
        break;
    }
    return std::make_shared<QueryLayout>();
}

QString printedDate(DayCount day)
{
    // A day of 0 or less means there is no date.
    if (day > 0)
        return shortDateText(day);
    // The short form with a blank for every digit: "  /  /  " for MM/dd/yy or M/d/yy.
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    QString blank;
    // Walks the format in runs of one letter. Runs of d, M or y up to two long become two blanks,
    // and longer runs keep their length. Quote marks are dropped and everything else is copied, so
    // M/d/yyyy gives two blanks, a slash, two blanks, a slash and four blanks.
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        if (c == u'd' || c == u'M' || c == u'y')
            blank += QString(run <= 2 ? 2 : run, u' ');
        else if (c != u'\'')
            blank += QString(run, c);
        i += run;
    }
    return blank;
}

QString printedPageNumber(int page)
{
    // The page number is right-justified in four places, so page 7 gives "Page    7".
    return QStringLiteral("Page ") + QString::number(page).rightJustified(4, u' ');
}

QString makerLine()
{
    return QStringLiteral("notes and reminders, version %1").arg(QStringLiteral("4.01"));
}

} // namespace qly
