#pragma once
// The heart of a report: reading the selected records of one table in a key's order and laying
// out one detail band for each, page by page. The progress window's timer drives it in batches
// (report_procedure.h); the command line and tests drive it straight through.
//
// A run reads through a table instance of its own: its position, filter and range are the run's
// alone, so a list or form on the calling Thread finds its table exactly as it left it. The
// records a key leaves out of its order (every key component empty) are never read.

#include "core/dates.h"
#include "report/page_builder.h"
#include "store/read.h"
#include "store/record.h"
#include "store/store_error.h"

#include <memory>
#include <optional>
#include <QString>

namespace qly::store {
class Table;
class TableInstance;
} // namespace qly::store

namespace qly::expr {
class View;
}

namespace qly::report {

// Which records of the key's order print.
struct Selection
{
    enum class Kind
    {
        All,    // every record of the key's order
        Range,  // those whose first key components equal the values's, compared as the key does
        Filter, // those for which the filter expression holds
    };
    Kind kind = Kind::All;
    std::shared_ptr<const Record> values = {}; // Range
    int components = 0;                        // Range
    QString filter = {};                       // Filter

    static Selection all() { return {}; }
    static Selection range(const Record& values, int components)
    {
        return {Kind::Range, std::make_shared<const Record>(values), components, {}};
    }
    static Selection filtered(QString filter) { return {Kind::Filter, {}, 0, std::move(filter)}; }
};

struct RunSource
{
    store::Table* table = nullptr;
    int key = 0;
    int progressField = 0; // the field the progress estimate follows: the key's first
    Selection selection = {};
    DayCount today = 0; // for filters that name today()
};

struct RunError
{
    enum class Kind
    {
        Store,  // the table could not be read
        Filter, // the filter is not an expression over the table
    };
    Kind kind = Kind::Store;
    store::StoreError store = {};
    QString filterText = {}; // for people: "unknown field sno:topics"
};

class ReportRun
{
public:
    // Without a sink the pages collect in the run; with one each goes to it when it is finished,
    // the last when the run reaches its end.
    explicit ReportRun(const ReportLayout& layout, PageSink sink = {},
                       Glyphs glyphs = Glyphs::Drop);
    ~ReportRun();
    ReportRun(const ReportRun&) = delete;
    ReportRun& operator=(const ReportRun&) = delete;

    // Readies the reading: the run's own instance of the table, the key's order, the selection.
    std::optional<RunError> open(const RunSource& source);

    // Reads and prints up to count records; how many were read, 0 at the end.
    store::Result<int> read(int count);
    bool atEnd() const { return m_atEnd; }

    qint64 printed() const { return m_printed; }
    // How far the run has got, 0 to 100, estimated from the progress field of the last record
    // read between its values in the selection's first and last records.
    int percent() const { return m_percent; }
    int pageCount() const { return m_pages.pageCount(); }
    const std::vector<Page>& pages() const { return m_pages.pages(); }
    std::vector<Page> takePages() { return m_pages.takePages(); }

private:
    void estimate(const Record& record);

    const ReportLayout& m_layout;
    PageBuilder m_pages;
    std::unique_ptr<store::TableInstance> m_reader;
    std::unique_ptr<expr::View> m_view;
    // What the run reads (the view's read, or a range of the key) and how far it has come.
    store::Read m_read;
    store::Position m_position;
    int m_progressField = 0;
    QString m_low;
    QString m_high;
    qint64 m_printed = 0;
    qint64 m_tableCount = 0;
    int m_percent = 0;
    bool m_atEnd = false;
};

// How far value lies from low to high, 0 to 100, comparing text as the key does (case
// ignored); 0 when low and high are the same.
int progressPercent(const QString& low, const QString& high, const QString& value);

} // namespace qly::report
