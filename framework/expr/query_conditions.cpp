/*
 * Turns the query form's conditions into filter trees, and maps its operators to and from their
 * shown text. The kOps table drives all three text functions, so its order is the order
 * conditionOps() offers. conditionsTree() builds each term through conditionNode(), which takes
 * its literal from conditionLiteral() and its comparison from compareOf().
 */
#include "expr/query_conditions.h"

#include "expr/semantics.h"

#include <array>

namespace qly::expr {

namespace {

struct OpText
{
    ConditionOp op;
    const char* text;
};

// Entry order is the order conditionOps() returns. Lookups compare the whole text with case
// ignored, so "not =" parses as NotEqual.
constexpr std::array<OpText, 6> kOps{{
    {ConditionOp::Contains, "Contains"},
    {ConditionOp::Begins, "Begins"},
    {ConditionOp::NotEqual, "NOT ="},
    {ConditionOp::Equal, "="},
    {ConditionOp::LessOrEqual, "<="},
    {ConditionOp::GreaterOrEqual, ">="},
}};

// Only the comparing operators reach this. Contains and Begins are handled before it, and Equal
// falls to the default.
CompareOp compareOf(ConditionOp op)
{
    switch (op) {
    case ConditionOp::NotEqual:
        return CompareOp::NotEqual;
    case ConditionOp::LessOrEqual:
        return CompareOp::LessOrEqual;
    case ConditionOp::GreaterOrEqual:
        return CompareOp::GreaterOrEqual;
    default:
        return CompareOp::Equal;
    }
}

} // namespace

QString conditionOpText(ConditionOp op)
{
    for (const OpText& entry : kOps) {
        if (entry.op == op)
            return QString::fromLatin1(entry.text);
    }
    // An operator missing from kOps gives an empty text.
    return {};
}

std::optional<ConditionOp> conditionOpFromText(const QString& text)
{
    for (const OpText& entry : kOps) {
        if (text.compare(QLatin1String(entry.text), Qt::CaseInsensitive) == 0)
            return entry.op;
    }
    return std::nullopt;
}

const std::vector<ConditionOp>& conditionOps()
{
    // Built once, on the first call, from kOps, so the list stays in step with the table.
    static const std::vector<ConditionOp> ops = [] {
        std::vector<ConditionOp> all;
        for (const OpText& entry : kOps)
            all.push_back(entry.op);
        return all;
    }();
    return ops;
}

bool isUpperColumn(const Node& column)
{
    return column.kind == NodeKind::Upper;
}

Node conditionLiteral(const Node& column, const ConditionValue& value)
{
    // A date ignores the column and becomes its day count, 0 when no date is set.
    if (value.kind == ConditionValue::Kind::Date)
        return numberNode(value.day);
    return textNode(isUpperColumn(column) ? upperText(value.text) : value.text);
}

Node conditionNode(const Condition& condition)
{
    Node literal = conditionLiteral(condition.column, condition.value);
    switch (condition.op) {
    case ConditionOp::Contains:
        return makeNode(NodeKind::Contains, {condition.column, std::move(literal)});
    case ConditionOp::Begins:
        return makeNode(NodeKind::Begins, {condition.column, std::move(literal)});
    default:
        return compareNode(condition.column, compareOf(condition.op), std::move(literal));
    }
}

std::optional<Node> conditionsTree(const std::vector<Condition>& conditions)
{
    if (conditions.empty())
        return std::nullopt;
    // A single condition stands alone rather than as a one-term AND.
    if (conditions.size() == 1)
        return conditionNode(conditions.front());
    std::vector<Node> terms;
    terms.reserve(conditions.size());
    for (const Condition& condition : conditions)
        terms.push_back(conditionNode(condition));
    return makeNode(NodeKind::And, std::move(terms));
}

} // namespace qly::expr
