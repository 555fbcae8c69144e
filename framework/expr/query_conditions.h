#pragma once
// The query form's conditions as a filter tree: each condition "column operator value" becomes
// a term (CONTAINS(column, value), BEGINS(column, value) or column op value), and the terms are
// joined with AND. The tree goes to the list's view as it is; formatExpression() writes it only
// where it is shown or printed. The value is always one literal node, so whatever the user typed
// (quotes, parentheses, AND, OR) stays a literal and is never pasted into filter text.
//
// A column is an expression such as UPPER(sno:TOPIC). When it is UPPER(...) a text value is
// upper-cased by the very rule UPPER() follows, so "Contains o'brien" finds "O'Brien".
//
// Called by the query form (framework/ui). Never throws; a column that does not parse is an
// error value.

#include "core/dates.h"
#include "expr/expression.h"

#include <optional>
#include <QString>
#include <QStringList>
#include <vector>

namespace qly::expr {

// The query form's operators, in the order it offers them.
enum class ConditionOp
{
    Contains,
    Begins,
    NotEqual,
    Equal,
    LessOrEqual,
    GreaterOrEqual
};

// "Contains", "Begins", "NOT =", "=", "<=", ">=".
QString conditionOpText(ConditionOp op);
std::optional<ConditionOp> conditionOpFromText(const QString& text);
const std::vector<ConditionOp>& conditionOps();

// The value of a condition: a text as typed, or a date as its day count (0: no date).
struct ConditionValue
{
    enum class Kind
    {
        Text,
        Date
    };
    Kind kind = Kind::Text;
    QString text = {};
    DayCount day = 0;
};

// One condition: a parsed column, an operator and a value.
struct Condition
{
    Node column;
    ConditionOp op = ConditionOp::Equal;
    ConditionValue value;
};

// Whether column is UPPER(...) at its root.
bool isUpperColumn(const Node& column);

// The literal node for value compared with column: text upper-cased when the column is
// UPPER(...), a date as its day count.
Node conditionLiteral(const Node& column, const ConditionValue& value);

// One condition as a tree.
Node conditionNode(const Condition& condition);

// Every condition joined with AND (a single one alone); nothing without conditions.
std::optional<Node> conditionsTree(const std::vector<Condition>& conditions);

} // namespace qly::expr
