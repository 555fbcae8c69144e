/*
 * Turns a query-by-example form's fields and conditions into list filters and keeps named queries
 * in the settings. Fields are added in order, and each condition names its field by index into
 * them, so every use checks that index and skips conditions that name no field. runQuery opens the
 * form window through ask(), stores the conditions it returns, records them as the most recent
 * query and applies them to the list's current order; runSavedQuery does the same with conditions
 * loaded by name. The coroutines hold QPointers to the form and the list and check them after
 * every await, since either may be deleted while a window or box is open.
 */
#include "ui/query_form.h"

#include "core/clock.h"
#include "core/procedure.h"
#include "core/thread.h"
#include "errors/builtin_messages.h"
#include "errors/error_manager.h"
#include "settings/saved_queries.h"
#include "ui/date_text.h"
#include "ui/list_window.h"
#include "ui/query_form_window.h"

#include <QAction>
#include <QDate>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>

namespace qly {

// ---- pictures ----

std::optional<QueryPicture> QueryPicture::parse(const QString& picture)
{
    // A text picture such as "@s20" gives a text field 20 wide; "@s0" matches but is refused
    // below.
    static const QRegularExpression text(QStringLiteral("^@[sS](\\d{1,4})$"));
    // A date picture such as "@d1" or "@d1b"; the trailing b sets blankWhenEmpty.
    static const QRegularExpression date(QStringLiteral("^@[dD](\\d{1,2})([bB]?)$"));
    if (const QRegularExpressionMatch match = text.match(picture); match.hasMatch()) {
        const int width = match.captured(1).toInt();
        if (width <= 0)
            return std::nullopt;
        return QueryPicture{.kind = Kind::Text, .width = width};
    }
    if (const QRegularExpressionMatch match = date.match(picture); match.hasMatch()) {
        return QueryPicture{.kind = Kind::Date,
                            .dateForm = match.captured(1).toInt(),
                            .blankWhenEmpty = !match.captured(2).isEmpty()};
    }
    return std::nullopt;
}

QString QueryPicture::dateText(DayCount day) const
{
    // A day count of zero or less means no date and shows as empty.
    if (day <= 0)
        return {};
    // Form 1 is always month/day/two-digit year; every other form follows the desktop's short date
    // form.
    if (dateForm == 1)
        return toQDate(day).toString(QStringLiteral("MM/dd/yy"));
    return shortDateText(day);
}

QString QueryPicture::typedForm() const
{
    return dateForm == 1 ? QStringLiteral("mm/dd/yy") : shortDateForm();
}

std::optional<DayCount> QueryPicture::readDate(const QString& text, DayCount today) const
{
    const QString typed = text.trimmed();
    // An empty entry reads as day 0, no date, which differs from nullopt, an entry that cannot be
    // read.
    if (typed.isEmpty())
        return DayCount(0);
    if (dateForm != 1)
        return parseShortDate(typed, today);
    static const QRegularExpression monthDayYear(
        QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})$"));
    const QRegularExpressionMatch match = monthDayYear.match(typed);
    if (!match.hasMatch())
        return std::nullopt;
    int year = match.captured(3).toInt();
    // If the first year of the window is 1944, a typed 05 becomes 1905, which is below 1944, so
    // 2005; a typed 50 stays 1950.
    if (match.capturedLength(3) == 2) {
        // As the short date form reads it: the hundred years from eighty before today's year.
        const int first = toQDate(today).year() - 80;
        year += first / 100 * 100;
        if (year < first)
            year += 100;
    }
    const QDate date(year, match.captured(1).toInt(), match.captured(2).toInt());
    // Month 13 or the 30th of February makes the date invalid, so nothing is read.
    if (!date.isValid())
        return std::nullopt;
    const DayCount day = fromQDate(date);
    // Day 0 is reserved for "no date", so a date that counts to zero or below is refused.
    return day > 0 ? std::optional<DayCount>(day) : std::nullopt;
}

bool QueryCondition::operator==(const QueryCondition& other) const
{
    // Text and day are both compared whatever the kind, so a leftover text on a date value still
    // counts.
    return field == other.field && op == other.op && value.kind == other.value.kind &&
           value.text == other.value.text && value.day == other.value.day;
}

// ---- the form ----

QueryForm::QueryForm(const WindowServices& services, QString family, ErrorManager* errors,
                     QObject* parent)
    : QObject(parent), m_services(services), m_family(std::move(family)), m_errors(errors)
{
}

QueryForm::~QueryForm() = default;

bool QueryForm::addField(const QString& expression, const QString& title, const QString& picture)
{
    const std::optional<QueryPicture> shown = QueryPicture::parse(picture);
    expr::Result<expr::Node> column = expr::parse(expression);
    // A field with a bad picture or an expression that does not parse is not added, so the next
    // field added takes that index.
    if (!shown || !column.ok())
        return false;
    m_fields.push_back({expression, title, *shown, std::move(column.value())});
    return true;
}

MessagePresenter* QueryForm::presenter() const
{
    // Without an error manager there is no presenter.
    return m_errors ? &m_errors->presenter() : nullptr;
}

QString QueryForm::procedureName() const
{
    // The family "Orders" gives "QBE-Orders", which names the window's procedure and its settings
    // section.
    return QStringLiteral("QBE-") + m_family;
}

void QueryForm::setQuickMenu(QIcon submenu, QIcon item)
{
    m_quickMenu = true;
    m_submenuIcon = std::move(submenu);
    m_itemIcon = std::move(item);
}

void QueryForm::setConditions(std::vector<QueryCondition> conditions)
{
    // Conditions that name no field are dropped here, so stored conditions always index m_fields.
    std::erase_if(conditions, [this](const QueryCondition& condition) {
        return condition.field < 0 || condition.field >= static_cast<int>(m_fields.size());
    });
    m_conditions = std::move(conditions);
}

std::optional<expr::Node> QueryForm::treeOf(const std::vector<QueryCondition>& conditions) const
{
    std::vector<expr::Condition> terms;
    for (const QueryCondition& condition : conditions) {
        if (condition.field < 0 || condition.field >= static_cast<int>(m_fields.size()))
            continue;
        terms.push_back({m_fields[size_t(condition.field)].column, condition.op, condition.value});
    }
    return expr::conditionsTree(terms);
}

QString QueryForm::filterOf(const std::vector<QueryCondition>& conditions) const
{
    const std::optional<expr::Node> tree = treeOf(conditions);
    // When there is no tree, the filter is the empty string.
    return tree ? expr::formatExpression(*tree) : QString();
}

QString QueryForm::valueText(const QueryCondition& condition) const
{
    if (condition.value.kind == expr::ConditionValue::Kind::Date) {
        const bool known =
            condition.field >= 0 && condition.field < static_cast<int>(m_fields.size());
        // A condition whose field is unknown uses the default date picture (form 0), that is, the
        // desktop's short date form.
        return known ? m_fields[size_t(condition.field)].picture.dateText(condition.value.day)
                     : QueryPicture{.kind = QueryPicture::Kind::Date}.dateText(condition.value.day);
    }
    return condition.value.text;
}

// ---- saved queries ----

std::optional<SavedQueries> QueryForm::savedQueries() const
{
    // Without a settings file nothing is kept: names are empty, save and remove return false, and
    // load gives nullopt.
    if (!m_services.settings)
        return std::nullopt;
    return SavedQueries(*m_services.settings, m_family);
}

std::vector<SavedCondition> QueryForm::toSaved(const std::vector<QueryCondition>& conditions) const
{
    std::vector<SavedCondition> saved;
    for (const QueryCondition& condition : conditions) {
        if (condition.field < 0 || condition.field >= static_cast<int>(m_fields.size()))
            continue;
        const bool date = condition.value.kind == expr::ConditionValue::Kind::Date;
        // Dates in a form no desktop setting changes.
        const QString value = !date ? condition.value.text
                              : condition.value.day > 0
                                  ? toQDate(condition.value.day).toString(Qt::ISODate)
                                  : QString();
        saved.push_back({m_fields[size_t(condition.field)].expression,
                         expr::conditionOpText(condition.op), value});
    }
    return saved;
}

QStringList QueryForm::savedNames() const
{
    const std::optional<SavedQueries> saved = savedQueries();
    return saved ? saved->names() : QStringList();
}

bool QueryForm::save(const QString& name, const std::vector<QueryCondition>& conditions)
{
    // Trimmed again because the cut to nameLimit can end on a space.
    const QString kept = name.trimmed().left(SavedQueries::nameLimit).trimmed();
    std::optional<SavedQueries> saved = savedQueries();
    // Reserved names are refused here; recordMostRecent() writes the most recent query directly
    // through SavedQueries.
    if (!saved || kept.isEmpty() || SavedQueries::isReserved(kept))
        return false;
    return saved->save(kept, toSaved(conditions)) == SettingsStatus::Ok;
}

bool QueryForm::removeSaved(const QString& name)
{
    std::optional<SavedQueries> saved = savedQueries();
    if (!saved || name.isEmpty() || SavedQueries::isReserved(name))
        return false;
    return saved->remove(name) == SettingsStatus::Ok;
}

void QueryForm::recordMostRecent()
{
    // A failed write is not reported.
    if (std::optional<SavedQueries> saved = savedQueries())
        (void)saved->save(QLatin1String(SavedQueries::mostRecentName), toSaved(m_conditions));
}

QCoro::Task<std::optional<std::vector<QueryCondition>>> QueryForm::load(Thread& thread,
                                                                        QString name)
{
    const std::optional<SavedQueries> saved = savedQueries();
    const std::optional<std::vector<SavedCondition>> stored =
        saved ? saved->load(name) : std::nullopt;
    if (!stored)
        co_return std::nullopt;
    // What this form can take, and the columns of the rest, in order.
    std::vector<QueryCondition> taken;
    QStringList dropped;
    for (const SavedCondition& condition : *stored) {
        // Columns are matched to fields by expression, ignoring case, and the first match wins.
        const auto field =
            std::find_if(m_fields.begin(), m_fields.end(), [&condition](const QueryField& f) {
                return f.expression.compare(condition.column, Qt::CaseInsensitive) == 0;
            });
        const std::optional<expr::ConditionOp> op = expr::conditionOpFromText(condition.op);
        std::optional<expr::ConditionValue> value;
        if (field != m_fields.end() && field->picture.kind == QueryPicture::Kind::Date) {
            const QDate date = QDate::fromString(condition.value.trimmed(), Qt::ISODate);
            // An empty stored date loads as a date condition with no day.
            if (condition.value.trimmed().isEmpty())
                value = expr::ConditionValue{.kind = expr::ConditionValue::Kind::Date};
            else if (date.isValid() && fromQDate(date) > 0)
                value = expr::ConditionValue{.kind = expr::ConditionValue::Kind::Date,
                                             .day = fromQDate(date)};
        } else if (field != m_fields.end()) {
            // Stored text longer than the field is cut to the picture's width.
            value = expr::ConditionValue{.text = condition.value.left(field->picture.width)};
        }
        // A condition is dropped when its column matches no field, its operator text is not known,
        // or its date cannot be read or counts to zero or below.
        if (field == m_fields.end() || !op || !value) {
            dropped.append(condition.column);
            continue;
        }
        taken.push_back({int(field - m_fields.begin()), *op, *value});
    }
    // The form (this) may go while a box is shown: only locals from here on.
    ErrorManager* errors = m_errors;
    // One box per dropped column, each awaited in turn, with the answers ignored; without an error
    // manager no boxes are shown.
    for (const QString& column : dropped) {
        if (!errors)
            break;
        errors->setField(column);
        const Answer answer = co_await errors->raise(thread, msg::UnsupportedQbeColumn);
        (void)answer;
    }
    // The conditions that could be read are returned even when some were dropped.
    co_return taken;
}

// ---- asking and the list ----

QCoro::Task<bool> QueryForm::ask(Thread& thread, QPointer<QWidget> caller)
{
    QPointer<QueryForm> self(this);
    OwnedWindow<QueryFormWindow> window(new QueryFormWindow(*this, thread, caller.data()));
    const Response response = co_await runWindow(window.get());
    // Cancelling, or the form or window being deleted during the await, leaves the stored
    // conditions as they were.
    if (!self || !window || response != Response::Completed)
        co_return false;
    self->m_conditions = window->conditions();
    self->recordMostRecent();
    co_return true;
}

void QueryForm::apply(ListWindow& window, const std::vector<QueryCondition>& conditions)
{
    // Only the list's current order gets the tree; that order is then shown and applied() is
    // emitted with it.
    const int order = window.order();
    window.setQueryTree(order, treeOf(conditions));
    window.showOrder(order);
    Q_EMIT applied(order);
}

void QueryForm::attachTo(ListWindow& window)
{
    const QPointer<ListWindow> list(&window);
    const QPointer<QueryForm> form(this);
    if (QPushButton* button = window.buttons().query) {
        // spawn() runs the query detached; the QPointers let it stop if the form or list goes
        // first.
        connect(button, &QPushButton::clicked, this, [form, list] { spawn(runQuery(form, list)); });
    }
    if (!m_quickMenu)
        return;
    // The entries come from the saved names at the moment the callback runs, so a query saved
    // later also appears.
    window.setQueryMenuEntries([form, list](QMenu& menu) {
        if (!form || !list)
            return;
        const QStringList names = form->savedNames();
        // With no saved queries, no View submenu is added.
        if (names.isEmpty())
            return;
        QMenu* view = menu.addMenu(form->m_submenuIcon, QStringLiteral("View"));
        view->setObjectName(QStringLiteral("?MENUVIEW"));
        for (const QString& name : names) {
            QString text = name;
            text.replace(u'&', QStringLiteral("&&")); // a name is no mnemonic
            QAction* action = view->addAction(form->m_itemIcon, text);
            action->setObjectName(QStringLiteral("?MENUVIEW:") + name);
            connect(action, &QAction::triggered, form,
                    [form, list, name] { spawn(runSavedQuery(form, list, name)); });
        }
        view->addSeparator();
        QAction* clear = view->addAction(form->m_itemIcon, QStringLiteral("C&lear"));
        clear->setObjectName(QStringLiteral("?MENUCLEARQUERY"));
        // Clear applies no conditions to the list but leaves the form's conditions and the most
        // recent query as they are.
        connect(clear, &QAction::triggered, form, [form, list] {
            if (form && list)
                form->apply(*list, {});
        });
    });
}

QCoro::Task<> runQuery(QPointer<QueryForm> form, QPointer<ListWindow> window)
{
    if (!form || !window)
        co_return;
    // An Empty start clears the conditions before the window opens; otherwise the last conditions
    // are shown again.
    if (form->start() == QueryStart::Empty)
        form->clearConditions();
    const bool taken = co_await form->ask(window->thread(), QPointer<QWidget>(window.data()));
    // Checked again because the form or list may have been deleted while the window was open.
    if (taken && form && window)
        form->apply(*window, form->conditions());
}

QCoro::Task<> runSavedQuery(QPointer<QueryForm> form, QPointer<ListWindow> window, QString name)
{
    if (!form || !window)
        co_return;
    const std::optional<std::vector<QueryCondition>> loaded =
        co_await form->load(window->thread(), name);
    // An unknown name, missing settings, or a deleted form or list stops here, and nothing is
    // applied.
    if (!loaded || !form || !window)
        co_return;
    // The query chosen is the query applied: its conditions, not the cleared ones.
    form->setConditions(*loaded);
    form->recordMostRecent();
    form->apply(*window, form->conditions());
}

} // namespace qly
