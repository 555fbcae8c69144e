#pragma once
// The query form: "Make Selections (F1 for Help)", where the user narrows a list with
// conditions on the fields a window offers, and keeps queries by name.
//
// A window configures one QueryForm with a settings family and its fields (an expression such as
// UPPER(sno:TOPIC), the title the form shows, and the picture values are shown and typed in),
// in order, and attaches it to its list:
//
//   auto* query = new QueryForm(services, QStringLiteral("Main"), &errors, window);
//   query->addField(QStringLiteral("UPPER(sno:TOPIC)"), QStringLiteral("1: Topic"), "@s60");
//   query->setStart(QueryStart::Empty);
//   query->setQuickMenu(iconFor("QkQBE.ico"), iconFor("QkLoad.ico"));
//   query->attachTo(*window);  // its query button and "&Query" now ask; the menu lists queries
//
// Asking opens the form (its place kept under "QBE-" + family) over a copy of the conditions;
// OK takes them, Cancel changes nothing. Conditions become one filter tree: each
// UPPER(field) op value with the value as a literal (expr/query_conditions.h), joined with AND,
// which the list's view binds as it is; it is written as text only to be shown or printed.
// OK records the conditions as the most recent query ("tsMRU"); the user's saved queries live
// under the family in the settings file (settings/saved_queries.h), shared by every window of
// the family. A saved query that names a column this form does not offer loses that condition,
// with "Unsupported QBE Column".
//
// A date typed in a date picture that is not a date is refused in the form, never turned into
// a condition.

#include "core/dates.h"
#include "expr/query_conditions.h"
#include "ui/procedure_window.h"

#include <optional>
#include <qcoro/qcorotask.h>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

namespace qly {

class ErrorManager;
class ListWindow;
class MessagePresenter;
class SavedQueries;
struct SavedCondition;
class Thread;

// How a field's value is shown and typed: "@s60" text of up to 60 characters, "@D1B" a date as
// month/day/two-digit year (blank when empty), "@D17" the desktop's short date form.
struct QueryPicture
{
    enum class Kind
    {
        Text,
        Date
    };
    Kind kind = Kind::Text;
    int width = 255; // text only
    int dateForm = 17;
    bool blankWhenEmpty = true;

    // Nothing for a picture that is neither.
    static std::optional<QueryPicture> parse(const QString& picture);

    // A date as the picture shows it ("12/25/26"); blank for no date.
    QString dateText(DayCount day) const;
    // How a date is typed in the picture, told to the user: "mm/dd/yy" for month/day/year
    // whatever the desktop's settings, else the desktop's short form ("dd/mm/yyyy").
    QString typedForm() const;
    // The date typed; 0 for a blank text; nothing when text is not a date. A two-digit year
    // falls in the hundred years from eighty years before today's.
    std::optional<DayCount> readDate(const QString& text, DayCount today) const;
};

struct QueryField
{
    QString expression; // UPPER(sno:TOPIC)
    QString title;      // "1: Topic"
    QueryPicture picture;
    expr::Node column; // the expression, parsed
};

// One condition the user set: a field (its index in the form), an operator, a value.
struct QueryCondition
{
    int field = 0;
    expr::ConditionOp op = expr::ConditionOp::Contains;
    expr::ConditionValue value;
    bool operator==(const QueryCondition& other) const;
};

// Whether the form opens on empty conditions or on those of its last query.
enum class QueryStart
{
    Empty,
    LastConditions
};

class QueryForm : public QObject
{
    Q_OBJECT

public:
    // errors: raises "Unsupported QBE Column"; none: such conditions are dropped silently.
    QueryForm(const WindowServices& services, QString family, ErrorManager* errors,
              QObject* parent = nullptr);
    ~QueryForm() override;

    // ---- configuration ----
    // Adds a field; false (and nothing added) when expression is no filter term or picture is
    // not one the form knows.
    bool addField(const QString& expression, const QString& title, const QString& picture);
    const std::vector<QueryField>& fields() const { return m_fields; }
    const QString& family() const { return m_family; }
    const WindowServices& services() const { return m_services; }
    // Where the form's own boxes are shown; none without an error manager.
    MessagePresenter* presenter() const;
    // "QBE-" + family: the form's procedure name and its settings section.
    QString procedureName() const;
    void setHelpKeyword(const QString& keyword) { m_helpKeyword = keyword; }
    const QString& helpKeyword() const { return m_helpKeyword; }
    void setStart(QueryStart start) { m_start = start; }
    QueryStart start() const { return m_start; }
    // Turns the quick-query menu on, with the submenu's icon and its items'.
    void setQuickMenu(QIcon submenu, QIcon item);
    bool hasQuickMenu() const { return m_quickMenu; }

    // ---- conditions ----
    const std::vector<QueryCondition>& conditions() const { return m_conditions; }
    void setConditions(std::vector<QueryCondition> conditions);
    void clearConditions() { m_conditions.clear(); }
    // The conditions as one filter tree; none without conditions.
    std::optional<expr::Node> treeOf(const std::vector<QueryCondition>& conditions) const;
    // The same written as filter text; empty without conditions.
    QString filter() const { return filterOf(m_conditions); }
    QString filterOf(const std::vector<QueryCondition>& conditions) const;
    // A condition's value as the form shows it.
    QString valueText(const QueryCondition& condition) const;

    // ---- saved queries ----
    // The names the user saved (never "tsMRU"); none without a settings file.
    QStringList savedNames() const;
    // Saves conditions under name (cut at 50 characters, trimmed); false when the name is
    // empty or reserved, or the file could not be written.
    bool save(const QString& name, const std::vector<QueryCondition>& conditions);
    bool removeSaved(const QString& name);
    // The conditions saved under name, each that this form cannot take dropped with
    // "Unsupported QBE Column" raised on thread; nothing when there is no such query.
    QCoro::Task<std::optional<std::vector<QueryCondition>>> load(Thread& thread, QString name);
    // Records the conditions as the most recent query, "tsMRU".
    void recordMostRecent();

    // ---- asking ----
    // Opens the form over the conditions, modal to caller; true on OK, when conditions() then
    // holds what the user set (and is the most recent query). Cancel changes nothing.
    QCoro::Task<bool> ask(Thread& thread, QPointer<QWidget> caller);

    // Makes window's query button and its menu's "&Query" ask (after clearing the conditions
    // when the form starts empty) and, on OK, set the query of the window's current order and
    // read the list again; with the quick menu on, the menu lists the saved queries.
    void attachTo(ListWindow& window);

    // The query of window's current order: its conditions applied as the order's query tree
    // (none: the query removed), the list read again from the top.
    void apply(ListWindow& window, const std::vector<QueryCondition>& conditions);

Q_SIGNALS:
    // A query was set on (or removed from) order of the window attached.
    void applied(int order);

private:
    std::optional<SavedQueries> savedQueries() const;
    std::vector<SavedCondition> toSaved(const std::vector<QueryCondition>& conditions) const;

    WindowServices m_services;
    QString m_family;
    ErrorManager* m_errors;
    std::vector<QueryField> m_fields;
    std::vector<QueryCondition> m_conditions;
    QString m_helpKeyword;
    QueryStart m_start = QueryStart::Empty;
    bool m_quickMenu = false;
    QIcon m_submenuIcon;
    QIcon m_itemIcon;
};

// Runs the form's query on window: asks, and on OK applies.
QCoro::Task<> runQuery(QPointer<QueryForm> form, QPointer<ListWindow> window);
// Applies the saved query name on window without showing the form.
QCoro::Task<> runSavedQuery(QPointer<QueryForm> form, QPointer<ListWindow> window, QString name);

} // namespace qly
