/*
 * Reads the selected records of one table through a table instance and view of its own, lays each
 * out as a detail band in a PageBuilder and keeps a progress estimate. open() must come first: it
 * sets up the reader, the view, a filter or key range, and reads the last record backward to fix
 * the high end of the estimate. read() then pages forward, taking the low end from the first
 * record it prints. estimate() turns the latest record's progress field into a percentage that
 * never goes down.
 */
#include "report/report_run.h"

#include "expr/view.h"
#include "store/table.h"

#include <algorithm>
#include <cmath>

namespace qly::report {

namespace {

// The text's first characters as a fraction of the way through the code points, upper-cased.
double textPlace(const QString& text)
{
    const QString upper = text.toUpper();
    double place = 0;
    double scale = 1;
    // Each of the first four UTF-16 units is a base-65536 digit, with missing ones counting as
    // zero: "B" gives 66/65536, between "A" at 65/65536 and "C" at 67/65536.
    for (qsizetype i = 0; i < 4; ++i) {
        scale /= 65536.0;
        place += (i < upper.size() ? upper[i].unicode() : 0) * scale;
    }
    return place;
}

QString fieldText(const Record& record, int field)
{
    // A date becomes its number zero-padded to ten digits, so text order follows number order:
    // 45000 gives "0000045000".
    if (record.layout().field(field).kind == FieldKind::Date)
        return QString::number(record.date(field)).rightJustified(10, u'0');
    return record.text(field);
}

} // namespace

int progressPercent(const QString& low, const QString& high, const QString& value)
{
    const double from = textPlace(low);
    const double to = textPlace(high);
    // A high that does not lie above low, equal ends included, gives 0 instead of dividing by a
    // zero or negative span.
    if (to <= from)
        return 0;
    const double share = (textPlace(value) - from) / (to - from);
    // With low "A", high "C" and value "B" the share is 0.5, giving 50; values outside the span
    // clamp to 0 or 100.
    return std::clamp(static_cast<int>(std::floor(share * 100)), 0, 100);
}

ReportRun::ReportRun(const ReportLayout& layout, PageSink sink, Glyphs glyphs)
    : m_layout(layout), m_pages(layout, std::move(sink), glyphs)
{
}

ReportRun::~ReportRun()
{
    m_view.reset(); // before the instance it reads
}

std::optional<RunError> ReportRun::open(const RunSource& source)
{
    const store::TableDef& def = source.table->def();
    auto buffer = def.makeRecord ? def.makeRecord() : std::make_unique<Record>(*def.layout);
    m_reader = std::make_unique<store::TableInstance>(*source.table, std::move(buffer));
    // Read-only: the data file the program has open is shared as it is, and the command line
    // reads without keeping other programs from writing.
    if (store::Status opened = m_reader->open(store::Access::ReadOnly); !opened)
        return RunError{RunError::Kind::Store, opened.error()};
    m_progressField = source.progressField;

    m_view = std::make_unique<expr::View>(*m_reader, source.key);
    if (source.selection.kind == Selection::Kind::Filter)
        m_view->setFilters({source.selection.filter});
    if (std::optional<expr::Error> error = m_view->open(source.today))
        return RunError{RunError::Kind::Filter, {}, error->message};
    m_read = m_view->read();
    // A range replaces the view's read with key values taken from the selection's record for its
    // first components, dates as integers and other fields as text.
    if (source.selection.kind == Selection::Kind::Range) {
        const store::KeyDef& key = def.keys.at(static_cast<size_t>(source.key));
        store::SqlValues values;
        const Record& from = *source.selection.values;
        for (int i = 0; i < source.selection.components; ++i) {
            const int field = key.components.at(static_cast<size_t>(i));
            if (def.layout->field(field).kind == FieldKind::Date)
                values.push_back(std::int64_t{from.date(field)});
            else
                values.push_back(from.text(field));
        }
        m_read.range = std::move(values);
    }

    // The progress estimate runs from the first record's value to the last's.
    store::Position end;
    // Reading one row backward from a fresh position gives the selection's last record; an empty
    // selection leaves the high end empty.
    store::Result<std::vector<store::Row>> last =
        m_reader->readPage(m_read, end, store::Direction::Backward, 1);
    if (!last)
        return RunError{RunError::Kind::Store, last.error()};
    if (!last.value().empty())
        m_high = fieldText(last.value().front().record, m_progressField);
    store::Result<qint64> count = m_reader->count();
    // A failed count reads as 0, which turns off the share-of-table fallback in estimate().
    m_tableCount = count ? count.value() : 0;
    return std::nullopt;
}

store::Result<int> ReportRun::read(int count)
{
    if (m_atEnd || !m_reader)
        return 0;
    store::Result<std::vector<store::Row>> rows =
        m_reader->readPage(m_read, m_position, store::Direction::Forward, count);
    if (!rows)
        return rows.error();
    // An empty page marks the end: the last page is finished, progress becomes 100 and later calls
    // return 0 at once.
    if (rows.value().empty()) {
        m_atEnd = true;
        m_pages.finish();
        m_percent = 100;
        return 0;
    }
    for (const store::Row& row : rows.value()) {
        if (m_printed == 0)
            m_low = fieldText(row.record, m_progressField);
        m_pages.addDetail(m_layout.detail(row.record));
        ++m_printed;
    }
    estimate(rows.value().back().record);
    return static_cast<int>(rows.value().size());
}

void ReportRun::estimate(const Record& record)
{
    int percent = progressPercent(m_low, m_high, fieldText(record, m_progressField));
    // A field that is the same all through says nothing; the share of the table read does.
    if (QString::compare(m_low, m_high, Qt::CaseInsensitive) == 0 && m_tableCount > 0)
        percent = static_cast<int>(std::min<qint64>(99, m_printed * 100 / m_tableCount));
    // Taking the maximum keeps the bar from moving backwards.
    m_percent = std::max(m_percent, percent);
}

} // namespace qly::report
