// The list window made from its setup: its controls, its list and its run.

#include "ui/list_setup.h"

#include "core/procedure.h"
#include "expr/view.h"
#include "tables/table_manager.h"
#include "ui/dialog_units.h"
#include "ui/list_view.h"
#include "ui/list_window.h"
#include "ui/resizer.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTableView>

namespace qly {

// Builds the query form from its setup row. The quick menu is set only when the query names a menu
// icon, and both of its icons are empty when no icon source is given. The fields are added in the
// order the query lists them.
QueryForm* makeQueryForm(const WindowServices& services, const ListQuery& query, IconSource icons,
                         ErrorManager& errors, QObject* parent)
{
    // The form reports to the error manager passed in, and parent owns it under Qt's parent–child
    // rules, so the caller never deletes it.
    auto* form = new QueryForm(services, query.family, &errors, parent);
    if (!query.menuIcon.isEmpty())
        form->setQuickMenu(icons ? icons(query.menuIcon) : QIcon(),
                           icons ? icons(query.itemIcon) : QIcon());
    form->setStart(query.start);
    form->setHelpKeyword(query.helpKeyword);
    for (const QueryFieldRow& field : query.fields) {
        const bool added = form->addField(QLatin1String(field.expression),
                                          QLatin1String(field.title), QLatin1String(field.picture));
        Q_ASSERT(added); // the fields are the program's own
        (void)added;
    }
    return form;
}

// ---- the list window made from its setup ----

ListWindow::ListWindow(const WindowServices& services, ListSetup setup, Thread& thread,
                       Request request, QWidget* caller)
    : ProcedureWindow(services, thread, setup.procedure, request, caller, setup.design,
                      setup.sizing),
      m_setup(std::move(setup)), m_manager(&m_setup.relation->table())
{
    setWindowTitle(m_setup.caption);
    setFont(windowFont());
    setHelpKeyword(m_setup.helpKeyword);
    // addControls records the tabs and the buttons by role. The list itself is not made here but
    // later, in setUpList, once the table is usable.
    addControls();
    wireButtons();
    // The query form exists only when the setup has a query. Its applied signal does nothing here
    // but hand focus back to the list.
    if (m_setup.query) {
        m_query = makeQueryForm(services, *m_setup.query, m_setup.icons, m_manager->errors(), this);
        m_query->attachTo(*this);
        connect(m_query, &QueryForm::applied, this, [this] { queryApplied(); });
    }
}

ListWindow::~ListWindow()
{
    // The list reads through the model and the views: it goes first.
    delete m_list;
    // The model is reset before the views are cleared, since the model holds a pointer to one of
    // them.
    m_model.reset();
    m_views.clear();
}

// The window comes as a QPointer because it may be destroyed while the coroutine waits. It is
// checked before anything is opened and again after the table's use completes. The relation is
// closed whether or not the table became usable, so each open is matched by a close. The response
// stays Cancelled unless the window actually ran.
QCoro::Task<Response> ListWindow::run(QPointer<ListWindow> window)
{
    if (!window)
        co_return Response::Cancelled;
    RelationManager& relation = *window->setup().relation;
    Thread& thread = window->thread();
    relation.open(thread);
    const bool usable = co_await relation.table().use(thread);
    Response response = Response::Cancelled;
    if (usable && window) {
        // Order matters: the list needs the usable table, and opened() shows the first tab and
        // focuses the list that setUpList made.
        window->setUpList();
        window->start();
        window->opened();
        response = co_await runWindow(window.data());
    }
    relation.close(thread);
    co_return response;
}

// Controls are made in the setup's order. Help and Close buttons are wired on the spot; the other
// roles are only stored in m_buttons; List rows are skipped.
void ListWindow::addControls()
{
    const IconSource icons = m_setup.icons;
    for (const ListControlRow& control : m_setup.controls) {
        const ControlRow& row = control.row;
        switch (control.kind) {
        case ListControlKind::Prompt:
            addControl<QLabel>(row);
            break;
        case ListControlKind::Entry:
            addControl<QLineEdit>(row);
            break;
        case ListControlKind::Tabs:
            m_tabs = addControl<QTabBar>(row);
            m_tabs->setExpanding(false);
            m_tabs->setUsesScrollButtons(false);
            m_tabs->setElideMode(Qt::ElideNone);
            m_tabs->setDrawBase(false);
            for (const ListTab& tab : m_setup.tabs) {
                const int index = m_tabs->addTab(QString::fromLatin1(tab.caption));
                m_tabs->setTabToolTip(index, QString::fromLatin1(tab.toolTip));
            }
            // The tab bar as a whole carries only the first tab's help keyword.
            if (!m_setup.tabs.empty())
                qly::setHelpKeyword(m_tabs, QString::fromLatin1(m_setup.tabs[0].helpKeyword));
            connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { showTab(index); });
            break;
        case ListControlKind::List:
            break; // once the table is usable
        case ListControlKind::Button: {
            auto* button = addControl<QPushButton>(row, icons);
            switch (control.role) {
            case ListRole::Insert:
                m_buttons.insert = button;
                break;
            case ListRole::Change:
                m_buttons.change = button;
                break;
            case ListRole::Delete:
                m_buttons.remove = button;
                break;
            case ListRole::Print:
                m_buttons.print = button;
                break;
            case ListRole::Select:
                m_buttons.select = button;
                break;
            case ListRole::Query:
                m_buttons.query = button;
                break;
            case ListRole::Help:
                button->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
                helpFrom(button);
                break;
            case ListRole::Close:
                closeWith(button, Response::Cancelled);
                break;
            case ListRole::None:
                break;
            }
            break;
        }
        }
    }
}

ListView* ListWindow::setUpList()
{
    const auto listRow = std::find_if(
        m_setup.controls.begin(), m_setup.controls.end(),
        [](const ListControlRow& control) { return control.kind == ListControlKind::List; });
    // A second call, a setup without a List control or one without orders returns m_list as it
    // stands (null unless already made).
    if (m_list || listRow == m_setup.controls.end() || m_setup.orders.empty())
        return m_list;
    store::TableInstance& instance = table();
    // Each order gets its own view and an empty slot in m_queries, keeping the two vectors index
    // for index. The model starts on the first order's view.
    for (const ListOrder& order : m_setup.orders) {
        auto view = std::make_unique<expr::View>(instance, order.key);
        // The orders are the program's own; one its key does not keep is left out.
        (void)view->setAppendedOrder(order.appendedOrder);
        m_views.push_back(std::move(view));
        m_queries.emplace_back();
    }
    m_model = std::make_unique<ListModel>(*m_views.front(), m_setup.columns);
    m_list = new ListView(m_model.get(), body());
    describeControl(m_list, listRow->row.text);
    resizer()->addControl(m_list, listRow->row.design);
    if (m_setup.scrollsSideways)
        m_list->rows()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->show();

    // Activating a row goes to the Select button while the window is selecting, and to Change
    // otherwise.
    connect(m_list, &ListView::rowActivated, this,
            [this] { pressIfEnabled(isSelecting() ? m_buttons.select : m_buttons.change); });
    connect(m_list, &ListView::insertPressed, this, [this] { pressIfEnabled(m_buttons.insert); });
    connect(m_list, &ListView::deletePressed, this, [this] { pressIfEnabled(m_buttons.remove); });
    connect(m_list, &ListView::contextMenuRequested, this,
            [this](QPoint at) { openContextMenu(at); });
    connect(m_list, &ListView::textTyped, this, [this](const QString& text) { typed(text); });
    connect(m_list, &ListView::readFailed, this,
            [this](const store::StoreError& error) { reportReadFailure(error); });
    // Each placeChanged from the model re-evaluates the buttons. The direct call covers the state
    // before any move.
    connect(m_model.get(), &ListModel::placeChanged, this, [this] { updateButtons(); });
    updateButtons();

    // The tab chain follows the setup's control order, with the list's own row among them.
    std::vector<const ControlRow*> chain;
    for (const ListControlRow& control : m_setup.controls)
        chain.push_back(&control.row);
    setTabChain(chain);
    return m_list;
}

void ListWindow::opened()
{
    if (m_setup.windowIcon)
        setWindowIcon(m_setup.windowIcon());
    // When there are no tabs, or the first tab is already current, setting the index would emit no
    // currentChanged, so showTab is called directly. Otherwise the signal connected in addControls
    // calls it.
    const int first = firstTab();
    if (!m_tabs || m_tabs->currentIndex() == first)
        showTab(first);
    else
        m_tabs->setCurrentIndex(first); // shows it
    if (m_list)
        m_list->setFocus();
}

void ListWindow::queryApplied()
{
    // The list may not exist when the table never became usable, hence the check.
    if (m_list)
        m_list->setFocus();
}

} // namespace qly
