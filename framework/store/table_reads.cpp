// TableInstance's reads in key order: the SQL of a page for a Read from a Position (keyset
// pagination, one seek into the index per part), the walk under a limit, the search index's
// candidates, and the record-at-a-time reads of the instance's own order.

#include "store/collation.h"
#include "store/faults.h"
#include "store/sql_text.h"
#include "store/table.h"

#include <QStringList>
#include <sqlite3.h>

namespace qly::store {

namespace {

// SQL written for more shapes than this (filters typed again and again) is written afresh.
constexpr qsizetype kMostCachedSql = 512;

} // namespace

// ---- the instance's own order and position ----

void TableInstance::setOrder(int key)
{
    // The position belongs to the old order's values, so a new order starts again from its
    // beginning (or end, reading backward).
    m_order = key;
    m_position = {};
}

void TableInstance::setPosition(int components)
{
    // Takes the first components values from the instance's own record buffer, so the caller fills
    // the buffer before positioning.
    setPosition(*m_buffer, components);
}

void TableInstance::setPosition(const Record& values, int components)
{
    // In table order there are no key values to seek by, so the position is reset to unbounded and
    // a read starts from the first (or last) row.
    if (m_order < 0) {
        setOrder(-1);
        return;
    }
    m_position = Position::at(m_def, m_order, values, components);
}

void TableInstance::setPositionAfter(const Row& row)
{
    // A read in either direction starts just past this row, with its row id deciding among records
    // whose order values are equal.
    m_position = Position::after(m_def, m_order, row);
}

Result<std::vector<Row>> TableInstance::readPage(Direction direction, int count)
{
    // The position is passed by reference and moves past the last row read, so repeated calls page
    // on through the order.
    return readPage(ownRead(), m_position, direction, count);
}

QStringList TableInstance::readQueries(Direction direction) const
{
    return readQueries(ownRead(), m_position, direction);
}

// Reads a page of one record. At the end it returns false and leaves the buffer and the current
// row as they were.
Result<bool> TableInstance::readOne(Direction direction)
{
    Result<std::vector<Row>> page = readPage(direction, 1);
    if (!page)
        return page.error();
    if (page.value().empty())
        return false;
    // Row id and record of the record read become the instance's current ones.
    m_current = page.value().front().id;
    *m_buffer = std::move(page.value().front().record);
    return true;
}

Result<bool> TableInstance::next()
{
    return readOne(Direction::Forward);
}

Result<bool> TableInstance::previous()
{
    return readOne(Direction::Backward);
}

// ---- the search index ----

void TableInstance::refreshSearch()
{
    // Only ever turns the search index off; once the file reports it unusable, reads here go
    // without it until something else marks it ready.
    if (m_searchReady && !m_file->searchIndexUsable(m_def))
        m_searchReady = false;
}

void TableInstance::dropSearch()
{
    m_file->searchIndexDamaged(m_def);
    m_searchReady = false;
}

// Counts search candidates for the match but stops at the limit: with a limit of 100 and 5000
// candidates the answer is 100, so the count never costs more than the limit.
Result<qint64> TableInstance::countSearchCandidates(const QString& match, qint64 limit)
{
    if (Status open = requireOpen(); !open)
        return open.error();
    refreshSearch();
    // Without a usable search index there is no candidate list to count, and the caller gets
    // RecordNotAvailable for the table.
    if (!m_searchReady)
        return StoreError::of(RecordNotAvailable, m_def.storeName);
    Result<Statement> stmt = m_file->prepare(
        QStringLiteral("SELECT count(*) FROM (%1 LIMIT ?)").arg(sql::searchCandidates(m_def)));
    if (!stmt)
        return stmt.error();
    // The match is bound first and the limit second, as the limit's placeholder follows the whole
    // candidates query.
    stmt.value().bind(1, match);
    stmt.value().bind(2, std::int64_t{limit});
    const int rc = sqlite3_step(stmt.value().get());
    if (rc != SQLITE_ROW) {
        const StoreError error = m_file->errorFrom(rc, m_def.storeName);
        if (DataFile::isSearchIndexDamage(error))
            dropSearch(); // the caller reads without it, as without an index
        return error;
    }
    return qint64{sqlite3_column_int64(stmt.value().get(), 0)};
}

// ---- pages ----

TableInstance::Side TableInstance::positionSide(const Read& read, const Position& position)
{
    // Returns where the position lies against the read's range: Before it, Inside it, or After it,
    // in ascending key terms.
    if (position.kind == Position::Kind::Unbounded || position.values.empty())
        return Side::Inside;
    // A bound range covers the first key component only, and only a text value there is compared.
    // With boundFrom "b" and boundBefore "d", a position at "a" is Before, "c" Inside and "d"
    // After.
    if (!read.boundBefore.isEmpty() && read.order >= 0) {
        if (const auto* at = std::get_if<QString>(&position.values.front())) {
            if (collate(*at, read.boundFrom) < 0)
                return Side::Before;
            if (collate(*at, read.boundBefore) >= 0)
                return Side::After;
        }
        return Side::Inside;
    }
    // Fixed range values are compared component by component; the first that differs decides. With
    // range {5} and a position at {7, "x"} the result is After.
    if (read.range.empty())
        return Side::Inside;
    const size_t n = std::min(read.range.size(), position.values.size());
    for (size_t i = 0; i < n; ++i) {
        const SqlValue& at = position.values[i];
        const SqlValue& bound = read.range[i];
        int c = 0;
        if (const auto* a = std::get_if<QString>(&at); a && std::holds_alternative<QString>(bound))
            c = collate(*a, std::get<QString>(bound));
        else if (const auto* x = std::get_if<std::int64_t>(&at);
                 x && std::holds_alternative<std::int64_t>(bound))
            c = *x < std::get<std::int64_t>(bound) ? -1
                                                   : (*x > std::get<std::int64_t>(bound) ? 1 : 0);
        if (c != 0)
            return c < 0 ? Side::Before : Side::After;
    }
    return Side::Inside;
}

TableInstance::Bounds TableInstance::boundsStated(const PageRead& page, Part part)
{
    // Only a FromPosition part with no position states both bounds; every other part starts at a
    // position inside the range.
    const bool positioned =
        part != Part::FromPosition || page.position.kind != Position::Kind::Unbounded;
    if (!positioned)
        return Bounds::Both;
    // Forward reads move towards boundBefore (Upper), backward reads towards boundFrom (Lower).
    return page.direction == Direction::Forward ? Bounds::Upper : Bounds::Lower;
}

// Writes the SQL of one part of a page. Its placeholders must come in the order readInto binds
// them: filter (when walking), range, bounds, position, filter (otherwise), search text, limit.
QString TableInstance::readSql(const PageRead& page, Part part, int level) const
{
    const Read& read = page.read;
    const Position& position = page.position;
    const bool forward = page.direction == Direction::Forward;
    QString from = sql::tableName(m_def);
    QStringList terms;
    QString orderBy;
    // Table order: rows by row id, continuing past the position's row when there is one.
    if (read.order < 0) {
        if (position.kind == Position::Kind::After)
            terms << (forward ? QStringLiteral("rowid > ?") : QStringLiteral("rowid < ?"));
        orderBy = forward ? QStringLiteral("rowid") : QStringLiteral("rowid DESC");
    } else {
        const KeyDef& key = m_def.keys.at(static_cast<size_t>(read.order));
        const std::vector<OrderPart> parts = key.orderParts();
        const auto column = [this](int field) {
            return sql::quoted(m_def.layout->columnName(field));
        };
        // Whether "after" means greater for this column in this direction.
        const auto after = [forward](const OrderPart& p) {
            // Ascending read forward, or descending read backward, makes "after" greater; the
            // other two pairings make it smaller.
            return (p.order == SortOrder::Ascending) == forward ? QStringLiteral(" > ?")
                                                                : QStringLiteral(" < ?");
        };
        terms << sql::keyPresent(m_def, key);
        if (searching(read)) {
            // Driven by the candidates' row ids, then sorted: never a walk through the key's
            // index testing each record against them.
            from += QStringLiteral(" NOT INDEXED");
        } else if (read.subset >= 0) {
            // The subset's terms are repeated in WHERE because SQLite refuses INDEXED BY a partial
            // index unless the query's conditions imply the index's own.
            const KeySubset& subset = key.subsets.at(static_cast<size_t>(read.subset));
            from += QStringLiteral(" INDEXED BY ") +
                    sql::quoted(sql::subsetIndexName(m_def, key, subset));
            terms << sql::subsetTerms(m_def, subset);
        }
        // The fixed range values pin the leading key components by equality.
        for (size_t i = 0; i < read.range.size() && i < key.components.size(); ++i)
            terms << column(key.components[i]) + QStringLiteral(" = ?");
        // From a position (readPage keeps it inside the bounds) only the bound read towards: with
        // both, SQLite may start at the other and step through every record up to the position.
        if (!read.boundBefore.isEmpty()) {
            if (boundsStated(page, part) != Bounds::Upper)
                terms << column(key.components.front()) + QStringLiteral(" >= ?");
            if (boundsStated(page, part) != Bounds::Lower)
                terms << column(key.components.front()) + QStringLiteral(" < ?");
        }
        // Reading backward reverses every column of the key's order.
        orderBy = sql::orderBy(m_def, key, !forward);
        switch (part) {
        case Part::FromPosition:
            // A seek compares the first n key columns as one row value and is inclusive: seeking
            // to ("smi") also returns records equal to it.
            if (position.kind == Position::Kind::Seek) {
                const auto n = static_cast<int>(position.values.size());
                terms << QStringLiteral("(%1) %2 (%3)")
                             .arg(sql::keyColumns(m_def, key, n), forward ? u">=" : u"<=",
                                  QStringList(n, QStringLiteral("?")).join(u','));
            }
            break;
        // Records whose order values all equal the position's, past its row in row-id order: the
        // rest of the group of duplicates.
        case Part::RestOfGroup:
            for (const OrderPart& p : parts)
                terms << column(p.field) + QStringLiteral(" = ?");
            terms << (forward ? QStringLiteral("rowid > ?") : QStringLiteral("rowid < ?"));
            break;
        // Columns before the level stay equal to the position; the level's column moves strictly
        // past it. With order parts (due, title) at (5, "b"), level 1 gives due = 5 AND title >
        // "b", level 0 gives due > 5.
        case Part::Beyond:
            for (int i = 0; i < level; ++i)
                terms << column(parts[static_cast<size_t>(i)].field) + QStringLiteral(" = ?");
            terms << column(parts[static_cast<size_t>(level)].field) +
                         after(parts[static_cast<size_t>(level)]);
            break;
        }
    }
    QString columns = sql::selectColumns(m_def);
    if (page.walking()) {
        // The row id, the order's values (to read on from where the walk stops) and whether the
        // record passes: what the key's index holds needs no look at the record itself, which
        // is read afterwards by row id for the records that pass.
        QStringList walked{QStringLiteral("rowid")};
        // Columns 1 onward are the order's values in orderParts order; readInto reads them back
        // from those positions when the walk stops.
        if (read.order >= 0) {
            for (const OrderPart& ordered :
                 m_def.keys.at(static_cast<size_t>(read.order)).orderParts())
                walked << sql::quoted(m_def.layout->columnName(ordered.field));
        }
        // The filter becomes the last column, so its placeholders precede every WHERE placeholder.
        walked << u'(' + read.filter + u')';
        columns = walked.join(u',');
    } else if (!read.filter.isEmpty()) {
        terms << u'(' + read.filter + u')';
    }
    // The candidates come last in WHERE, so the search text is bound after the filter values.
    if (searching(read))
        terms << QStringLiteral("rowid IN (") + sql::searchCandidates(m_def) + u')';
    return QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT ?")
        .arg(columns, from,
             terms.isEmpty() ? QString()
                             : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND ")),
             orderBy);
}

// Lists the SQL a read from this position uses: one query, or for an After position in key order
// the rest of the group then one Beyond query per level, from the last column to the first.
QStringList TableInstance::readQueries(const Read& read, const Position& position,
                                       Direction direction) const
{
    const PageRead page{read, position, direction};
    if (read.order < 0 || position.kind != Position::Kind::After)
        return {readSql(page, Part::FromPosition, 0)};
    QStringList queries{readSql(page, Part::RestOfGroup, 0)};
    for (int level = static_cast<int>(position.values.size()) - 1; level >= 0; --level)
        queries << readSql(page, Part::Beyond, level);
    return queries;
}

const QString& TableInstance::cachedReadSql(const PageRead& page, Part part, int level)
{
    const Read& read = page.read;
    // The shape holds everything that changes the SQL text and nothing that is only bound; the
    // subset counts only in key order, where readSql uses it.
    const SqlShape shape{read.filter,
                         read.order,
                         read.range.size(),
                         !read.boundBefore.isEmpty(),
                         read.order >= 0 ? read.subset : -1,
                         searching(read),
                         page.walking(),
                         page.position.kind,
                         page.position.values.size(),
                         page.direction,
                         part,
                         level};
    auto it = m_sqlCache.find(shape);
    if (it == m_sqlCache.end()) {
        // Past 512 shapes the whole cache is dropped rather than trimmed.
        if (m_sqlCache.size() >= kMostCachedSql)
            m_sqlCache.clear();
        it = m_sqlCache.insert(shape, readSql(page, part, level));
    }
    // The returned reference is used at once by readInto; a later insert can clear or rehash the
    // cache.
    return *it;
}

// Appends to rows rather than replacing them, so the parts of one page add up. Binding order has
// to stay in step with readSql.
Status TableInstance::readInto(std::vector<Row>& rows, const PageRead& page, Part part, int level,
                               int count)
{
    const Read& read = page.read;
    const Position& position = page.position;
    Result<Statement> stmt = m_file->prepare(cachedReadSql(page, part, level));
    if (!stmt)
        return stmt.error();
    int index = 1;
    // A walk has the filter among its columns, which come before the conditions.
    if (page.walking()) {
        stmt.value().bindAll(index, read.filterValues);
        index += static_cast<int>(read.filterValues.size());
    }
    // Range values and bounds are only written in key order, so they are only bound there.
    if (read.order >= 0) {
        stmt.value().bindAll(index, read.range);
        index += static_cast<int>(read.range.size());
        if (!read.boundBefore.isEmpty()) {
            if (boundsStated(page, part) != Bounds::Upper)
                stmt.value().bind(index++, read.boundFrom);
            if (boundsStated(page, part) != Bounds::Lower)
                stmt.value().bind(index++, read.boundBefore);
        }
    }
    switch (part) {
    case Part::FromPosition:
        if (position.kind == Position::Kind::Seek) {
            stmt.value().bindAll(index, position.values);
            index += static_cast<int>(position.values.size());
        } else if (position.kind == Position::Kind::After) { // table order
            stmt.value().bind(index++, std::int64_t{position.row});
        }
        break;
    // Every order value of the position, then its row id for the rowid comparison.
    case Part::RestOfGroup:
        stmt.value().bindAll(index, position.values);
        index += static_cast<int>(position.values.size());
        stmt.value().bind(index++, std::int64_t{position.row});
        break;
    case Part::Beyond:
        // The level equal values plus the one value that must be passed: level + 1 in all.
        for (int i = 0; i <= level; ++i)
            stmt.value().bind(index++, position.values[static_cast<size_t>(i)]);
        break;
    }
    if (!page.walking()) {
        stmt.value().bindAll(index, read.filterValues);
        index += static_cast<int>(read.filterValues.size());
    }
    // The search text precedes only the limit.
    if (searching(read))
        stmt.value().bind(index++, read.search);
    sqlite3_stmt* statement = stmt.value().get();
    if (!page.walking()) {
        // A plain read lets SQLite stop after count rows.
        stmt.value().bind(index, std::int64_t{count});
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            // The first selected column is the row id; the record's fields follow.
            Row row{sqlite3_column_int64(statement, 0), Record(*m_def.layout)};
            readRecord(statement, row.record);
            rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE)
            return m_file->errorFrom(rc, m_def.storeName);
        return {};
    }

    Walk& walk = *page.walk;
    // The SQL limit is what the walk may still look at: with 1000 allowed and 940 walked, 60. With
    // no record limit it is -1, which SQLite takes as no limit.
    const qint64 left = walk.limit.records > 0 ? walk.limit.records - walk.walked : -1;
    stmt.value().bind(index, std::int64_t{left});
    // The filter's result is the last column.
    const int passes = sqlite3_column_count(statement) - 1;
    // Rows may already hold earlier parts' records, so the target counts from what is there.
    const size_t wanted = rows.size() + static_cast<size_t>(count);
    int rc = SQLITE_DONE;
    while (rows.size() < wanted && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
        ++walk.walked;
        // Only records that pass are read in full, by row id.
        if (sqlite3_column_int(statement, passes) != 0) {
            Row row{sqlite3_column_int64(statement, 0), Record(*m_def.layout)};
            if (Status fetched = readRow(row); !fetched)
                return fetched;
            rows.push_back(std::move(row));
        }
        // The clock is asked now and then: it costs more than a record does.
        const bool outOfRecords = walk.walked == walk.limit.records;
        const bool outOfTime = walk.limit.deadline && walk.walked % 16 == 0 &&
                               std::chrono::steady_clock::now() >= *walk.limit.deadline;
        // A stop counts only while the page is still short. The stopping record need not pass; its
        // row id and order values are kept so the next read continues after it rather than walking
        // it again.
        if ((outOfRecords || outOfTime) && rows.size() < wanted) {
            Row at{sqlite3_column_int64(statement, 0), Record(*m_def.layout)};
            if (read.order >= 0) {
                const std::vector<OrderPart> parts =
                    m_def.keys.at(static_cast<size_t>(read.order)).orderParts();
                for (size_t i = 0; i < parts.size(); ++i)
                    readColumn(statement, static_cast<int>(i) + 1, parts[i].field, at.record);
            }
            walk.stoppedAt = std::move(at);
            return {};
        }
    }
    // Leaving the loop with a full page leaves rc at SQLITE_ROW, which is no error.
    if (rows.size() < wanted && rc != SQLITE_DONE)
        return m_file->errorFrom(rc, m_def.storeName);
    return {};
}

Result<std::vector<Row>> TableInstance::readPage(const Read& read, Position& position,
                                                 Direction direction, int count)
{
    // An empty walk limit: pages are read with the filter in WHERE, never walked.
    Result<Slice> slice = readSlice(read, position, direction, count, WalkLimit{});
    if (!slice)
        return slice.error();
    return std::move(slice.value().rows);
}

Result<Slice> TableInstance::readSlice(const Read& read, Position& position, Direction direction,
                                       int count, const WalkLimit& limit)
{
    if (Status open = requireOpen(); !open)
        return open.error();
    if (auto fault = Faults::take(Operation::Read))
        return *fault;
    // Without search there is no index to fall back from, so one try decides.
    if (!searching(read))
        return readSliceOnce(read, position, direction, count, limit);
    // Checked first so an index already known unusable is not tried.
    refreshSearch();
    Result<Slice> slice = readSliceOnce(read, position, direction, count, limit);
    // When searching is off here the first try already went without the index, and its error
    // stands.
    if (slice || !searching(read))
        return slice;
    // The read failed through the index: read without it (the filter alone says what passes).
    // When that works the index was at fault, and it is not used again: never a short answer,
    // and never the same error twice.
    m_searchReady = false;
    // The failed try left the position unchanged, since readSliceOnce moves it only on success, so
    // the retry starts from the same place.
    Result<Slice> plain = readSliceOnce(read, position, direction, count, limit);
    if (!plain) {
        // Both reads failed, so the index stays in use and the first error is returned.
        m_searchReady = true; // not the index's fault
        return slice;
    }
    dropSearch();
    return plain;
}

Result<Slice> TableInstance::readSliceOnce(const Read& read, Position& position,
                                           Direction direction, int count, const WalkLimit& limit)
{
    Slice slice;
    std::vector<Row>& rows = slice.rows;
    // Nothing to read for a zero or negative count or an absent table; the position stays where it
    // was.
    if (count <= 0 || m_absent)
        return slice;
    rows.reserve(static_cast<size_t>(count));
    const Side side = positionSide(read, position);
    const bool forward = direction == Direction::Forward;
    // Reading forward from after the range, or backward from before it, finds nothing.
    if ((side == Side::After && forward) || (side == Side::Before && !forward))
        return slice; // the whole range lies behind the position
    Walk walk{limit, 0, {}};
    // A walk needs a limit to stop at and a filter to test; a search read is driven by candidates
    // and is never walked.
    const bool walks = limit.limits() && !read.filter.isEmpty() && !searching(read);
    const PageRead page{read, position, direction, walks ? &walk : nullptr};
    const auto readAll = [&]() -> Status {
        // A position before the range, read forward (or after it, read backward), is replaced by
        // an unbounded one, and the range is read from its near end with both bounds.
        if (side != Side::Inside) {
            // The whole range lies ahead: read it from its start (or end).
            const Position unbounded;
            const PageRead fromEnd{read, unbounded, direction, page.walk};
            return readInto(rows, fromEnd, Part::FromPosition, 0, count);
        }
        if (read.order >= 0 && position.kind == Position::Kind::After) {
            // The rest of the group of equal order values, then beyond it one column at a time
            // from the last: each query is a seek into the index, never a walk through
            // duplicates. Levels inside the range's fixed components cannot hold anything in the
            // range.
            if (Status done = readInto(rows, page, Part::RestOfGroup, 0, count); !done)
                return done;
            const int fixed = static_cast<int>(read.range.size());
            // Levels stop at the fixed range components, once the page is full, or once the walk
            // has stopped.
            for (int level = static_cast<int>(position.values.size()) - 1;
                 level >= fixed && static_cast<int>(rows.size()) < count && !walk.stoppedAt;
                 --level) {
                // Each level asks only for what is still missing, so the page never holds more
                // than count rows.
                if (Status done = readInto(rows, page, Part::Beyond, level,
                                           count - static_cast<int>(rows.size()));
                    !done)
                    return done;
            }
            return {};
        }
        // A seek, an unbounded position or a table-order position is one query.
        return readInto(rows, page, Part::FromPosition, 0, count);
    };
    if (const Status done = readAll(); !done)
        return done.error();
    if (walk.stoppedAt) {
        // After a stopped walk the next read continues past the last record looked at, even if it
        // did not pass.
        position = Position::after(m_def, read.order, *walk.stoppedAt);
        slice.stoppedAt = std::move(walk.stoppedAt);
    } else if (!rows.empty()) {
        // With no rows and no stop the position stays put.
        position = Position::after(m_def, read.order, rows.back());
    }
    return slice;
}

} // namespace qly::store
