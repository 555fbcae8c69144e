#include "expr/view.h"

#include "core/fixed_text.h"
#include "store/connection_setup.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace qly::expr {

namespace {

// Everything that reads through a view needs the filter functions on its connection.
const bool g_functionsRegistered = [] {
    store::addConnectionSetup(installSqlFunctions);
    return true;
}();

using store::Direction;
using store::Row;

// A search index query that finds at most this many records reads them by row id and sorts
// them; one that finds more reads the key's order and tests each record, and then matches are
// at least this common, so a page of them lies near. Both ways stay within a few thousand
// records per page at a million notes.
constexpr qint64 kMostCandidates = 4000;

// A comparison of one field with a literal, written field first: 5 < x reads as x > 5.
struct FieldCondition
{
    int field;
    CompareOp op;
    const Node* value;
};

// The field comparisons a filter's record must meet: those among the children of a top-level
// AND, or the whole filter.
void collectConditions(const Node& node, const RecordLayout& layout,
                       std::vector<FieldCondition>& out)
{
    if (node.kind == NodeKind::And) {
        for (const Node& child : node.children)
            collectConditions(child, layout, out);
        return;
    }
    if (node.kind != NodeKind::Compare)
        return;
    const Node& a = node.children[0];
    const Node& b = node.children[1];
    const bool fieldFirst = a.kind == NodeKind::Field;
    const Node& field = fieldFirst ? a : b;
    const Node& value = fieldFirst ? b : a;
    if (field.kind != NodeKind::Field ||
        (value.kind != NodeKind::Text && value.kind != NodeKind::Number))
        return;
    CompareOp op = node.op;
    if (!fieldFirst)
        op = op == CompareOp::Less             ? CompareOp::Greater
             : op == CompareOp::Greater        ? CompareOp::Less
             : op == CompareOp::LessOrEqual    ? CompareOp::GreaterOrEqual
             : op == CompareOp::GreaterOrEqual ? CompareOp::LessOrEqual
                                               : op;
    out.push_back({layout.indexOf(field.text), op, &value});
}

// A literal's value as a date compares it: a number, or 0 for blank text.
std::optional<double> dateLiteral(const Node& value)
{
    if (value.kind == NodeKind::Number)
        return value.number;
    if (value.kind == NodeKind::Text && withoutTrailingBlanks(value.text).isEmpty())
        return 0.0;
    return std::nullopt;
}

// The value the conditions pin field to with =, as the store compares it.
std::optional<store::SqlValue> pinnedValue(const std::vector<FieldCondition>& conditions, int field,
                                           FieldKind kind)
{
    for (const FieldCondition& c : conditions) {
        if (c.field != field || c.op != CompareOp::Equal)
            continue;
        if (kind == FieldKind::Text && c.value->kind == NodeKind::Text)
            return store::SqlValue(withoutTrailingBlanks(c.value->text).toString());
        const std::optional<double> day = dateLiteral(*c.value);
        if (kind == FieldKind::Date && day && *day == std::floor(*day))
            return store::SqlValue(static_cast<std::int64_t>(*day));
    }
    return std::nullopt;
}

// Whether one of the conditions makes term hold too.
bool implies(const std::vector<FieldCondition>& conditions, const store::SubsetTerm& term)
{
    for (const FieldCondition& c : conditions) {
        if (c.field != term.field)
            continue;
        if (const auto* text = std::get_if<QString>(&term.value)) {
            if (c.op == CompareOp::Equal && c.value->kind == NodeKind::Text &&
                withoutTrailingBlanks(c.value->text) == *text)
                return true;
        } else {
            const auto bound = static_cast<double>(std::get<std::int64_t>(term.value));
            const std::optional<double> literal = dateLiteral(*c.value);
            if (literal && term.op == store::SubsetTerm::Op::Greater &&
                c.op == CompareOp::Greater && *literal >= bound)
                return true;
            if (literal && term.op == store::SubsetTerm::Op::Equal && c.op == CompareOp::Equal &&
                *literal == bound)
                return true;
        }
    }
    return false;
}

// The text range of the first key component that holds every record whose field (the
// component) begins with the literal of a top-level BEGINS, as the key compares text: the range
// of the lower-case ASCII start of the literal, [start, start with its last character one
// higher). Upper-casing can make letters out of other characters (ı gives I, ß and ﬅ give S, ﬁ
// gives F, ẚ gives A and a mark), which the key does not sort among those letters: the start
// stops before them. Empty when no such start remains.
std::pair<QString, QString> beginsBounds(const Node& node, const RecordLayout& layout, int field)
{
    if (node.kind == NodeKind::And) {
        for (const Node& child : node.children) {
            if (auto bounds = beginsBounds(child, layout, field); !bounds.first.isEmpty())
                return bounds;
        }
        return {};
    }
    if (node.kind != NodeKind::Begins || node.children[1].kind != NodeKind::Text)
        return {};
    const Node* text = &node.children[0];
    const bool upper = text->kind == NodeKind::Upper && text->children.size() == 1;
    if (upper)
        text = &text->children[0];
    if (text->kind != NodeKind::Field || layout.indexOf(text->text) != field)
        return {};
    QString start;
    for (QChar c : withoutTrailingBlanks(node.children[1].text)) {
        const char16_t u = c.unicode();
        const bool plain = u >= 0x20 && u < 0x7f;
        if (!plain || (upper && (u == u'F' || u == u'I' || u == u'S' || (u >= u'a' && u <= u'z'))))
            break;
        start += c.toLower();
    }
    while (upper && start.endsWith(u'a'))
        start.chop(1);
    if (start.isEmpty())
        return {};
    QString before = start;
    before.back() = QChar(before.back().unicode() + 1);
    return {start, before};
}

// The filter texts (joined) and the tree as one bound filter: the texts parsed, the tree ANDed
// after them as it is. Positions in errors count in the joined texts, which come first.
Result<Filter> bindFilters(const QString& text, const std::optional<Node>& tree,
                           const RecordLayout& layout)
{
    if (!tree)
        return parseFilter(text, layout);
    if (text.isEmpty())
        return bind(*tree, layout);
    Result<Node> parsed = parse(text);
    if (!parsed.ok())
        return parsed.error();
    return bind(makeNode(NodeKind::And, {std::move(parsed.value()), *tree}), layout);
}

} // namespace

View::View(store::TableInstance& table, int key) : m_table(table), m_key(key), m_read{.order = key}
{
    (void)g_functionsRegistered;
}

std::optional<Error> View::setAppendedOrder(QStringView order)
{
    const store::TableDef& def = m_table.def();
    const RecordLayout& layout = *def.layout;
    if (m_key < 0) {
        if (order.trimmed().isEmpty())
            return std::nullopt;
        return Error{ErrorCode::UnexpectedToken, 0,
                     QStringLiteral("the order the notes were added in takes no appended order")};
    }
    const store::KeyDef& key = def.keys.at(static_cast<size_t>(m_key));
    size_t nextTail = 0;
    qsizetype position = 0;
    for (QStringView part : order.split(u',')) {
        const qsizetype at = position;
        position += part.size() + 1;
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        store::SortOrder direction = store::SortOrder::Ascending;
        if (part.startsWith(u'-') || part.startsWith(u'+')) {
            direction =
                part.startsWith(u'-') ? store::SortOrder::Descending : store::SortOrder::Ascending;
            part = part.sliced(1).trimmed();
        }
        const int field = layout.indexOf(part);
        if (field < 0)
            return Error{ErrorCode::UnknownField, at, QStringLiteral("unknown field %1").arg(part)};
        // Already a component of the key: equal key values have equal values here.
        if (std::find(key.components.begin(), key.components.end(), field) != key.components.end())
            continue;
        if (nextTail < key.tail.size() && key.tail[nextTail].field == field &&
            key.tail[nextTail].order == direction) {
            ++nextTail;
            continue;
        }
        return Error{ErrorCode::UnexpectedToken, at,
                     QStringLiteral("key %1 does not keep the order %2")
                         .arg(key.description, part.toString())};
    }
    return std::nullopt;
}

QString View::joinFilters(const QStringList& filters)
{
    QStringList parts;
    for (const QString& filter : filters) {
        if (!filter.trimmed().isEmpty())
            parts << u'(' + filter + u')';
    }
    return parts.join(QStringLiteral(" AND "));
}

QString View::effectiveFilter() const
{
    if (!m_filterTree)
        return joinFilters(m_filters);
    QStringList filters = m_filters;
    filters << formatExpression(*m_filterTree);
    return joinFilters(filters);
}

std::optional<Error> View::open(DayCount today)
{
    const QString text = joinFilters(m_filters);
    if (!m_hasParsed || text != m_parsedText || m_filterTree != m_parsedTree) {
        m_parsedText = text;
        m_parsedTree = m_filterTree;
        m_hasParsed = true;
        m_compiled.reset();
        m_parsed.reset();
        if (!text.isEmpty() || m_filterTree)
            m_parsed.emplace(bindFilters(text, m_filterTree, *m_table.def().layout));
    }
    m_position = {};
    m_filter.reset();
    m_read = store::Read{.order = m_key};
    // A filter that does not parse reads nothing: a query typed wrong must never list or print
    // every note.
    m_readsNothing = m_parsed && !m_parsed->ok();
    if (m_readsNothing)
        return m_parsed->error();
    if (!m_parsed)
        return std::nullopt;
    const Filter& filter = m_parsed->value();
    if (m_compiled)
        m_compiled->bindToday(today);
    else
        m_compiled = filter.toSql(today);
    store::Read read{.order = m_key, .filter = m_compiled->sql, .filterValues = m_compiled->values};

    // Leading key components the filter pins to a value become the range of the read: the index
    // is sought to them. They compare as the index does (case ignored for text), so the range
    // holds a superset of what the exact condition picks, and the exact condition stays.
    if (m_key >= 0) {
        const RecordLayout& layout = *m_table.def().layout;
        const store::KeyDef& key = m_table.def().keys.at(static_cast<size_t>(m_key));
        std::vector<FieldCondition> conditions;
        collectConditions(filter.tree(), layout, conditions);

        for (int component : key.components) {
            const std::optional<store::SqlValue> pinned =
                pinnedValue(conditions, component, layout.field(component).kind);
            if (!pinned)
                break;
            read.range.push_back(*pinned);
        }
        // "Begins" on the key's first component, a text: the index is sought to the range.
        if (read.range.empty() && layout.field(key.components.front()).kind == FieldKind::Text)
            std::tie(read.boundFrom, read.boundBefore) =
                beginsBounds(filter.tree(), layout, key.components.front());

        // A filter that asks for every condition of one of the key's subsets reads the subset's
        // smaller index: the reminders list never looks at notes that are not reminders.
        for (size_t i = 0; i < key.subsets.size(); ++i) {
            const auto& terms = key.subsets[i].terms;
            if (std::all_of(terms.begin(), terms.end(), [&](const store::SubsetTerm& term) {
                    return implies(conditions, term);
                })) {
                read.subset = static_cast<int>(i);
                break;
            }
        }
    }
    // Substring conditions the search index can answer: when it finds few records, the read
    // goes through just those.
    if (m_table.searchReady()) {
        QString match = filter.searchMatch(m_table.def());
        if (!match.isEmpty()) {
            const store::Result<qint64> found =
                m_table.countSearchCandidates(match, kMostCandidates + 1);
            if (found && found.value() <= kMostCandidates)
                read.search = std::move(match);
        }
    }
    m_filter = filter;
    m_read = std::move(read);
    return std::nullopt;
}

store::Result<std::vector<Row>> View::first(int count)
{
    if (m_readsNothing)
        return std::vector<Row>();
    m_position = {};
    return m_table.readPage(m_read, m_position, Direction::Forward, count);
}

store::Result<std::vector<Row>> View::last(int count)
{
    if (m_readsNothing)
        return std::vector<Row>();
    m_position = {};
    return m_table.readPage(m_read, m_position, Direction::Backward, count);
}

store::Result<std::vector<Row>> View::next(int count)
{
    if (m_readsNothing)
        return std::vector<Row>();
    return m_table.readPage(m_read, m_position, Direction::Forward, count);
}

store::Result<std::vector<Row>> View::previous(int count)
{
    if (m_readsNothing)
        return std::vector<Row>();
    return m_table.readPage(m_read, m_position, Direction::Backward, count);
}

store::Result<std::vector<Row>> View::locate(const Record& values, int components, int count)
{
    if (m_readsNothing)
        return std::vector<Row>();
    m_position = store::Position::at(m_table.def(), m_key, values, components);
    return m_table.readPage(m_read, m_position, Direction::Forward, count);
}

store::Result<std::vector<Row>> View::after(const Row& row, Direction direction, int count)
{
    if (m_readsNothing)
        return std::vector<Row>();
    m_position = store::Position::after(m_table.def(), m_key, row);
    return m_table.readPage(m_read, m_position, direction, count);
}

store::Result<store::Slice> View::slice(const Row* from, Direction direction, int count,
                                        const store::WalkLimit& limit)
{
    if (m_readsNothing)
        return store::Slice{};
    m_position = from ? store::Position::after(m_table.def(), m_key, *from) : store::Position{};
    return m_table.readSlice(m_read, m_position, direction, count, limit);
}

store::Result<store::Slice> View::locateSlice(const Record& values, int components, int count,
                                              const store::WalkLimit& limit)
{
    if (m_readsNothing)
        return store::Slice{};
    m_position = store::Position::at(m_table.def(), m_key, values, components);
    return m_table.readSlice(m_read, m_position, Direction::Forward, count, limit);
}

bool View::passes(const Record& record, DayCount today) const
{
    if (m_readsNothing)
        return false;
    return !m_filter || m_filter->matches(record, today);
}

} // namespace qly::expr
