/*
 * The query form's window: a Selection tab that edits the conditions and a Saved tab that keeps
 * them by name, over OK, Cancel and Clear. It works on its own copy of the form's conditions,
 * taken when it opens; adding, changing, deleting, clearing and loading change only that copy. An
 * editor of field, operator and value sits under the list, and m_edited records whether it holds a
 * change the user made that is not in the list yet. OK commits that change first, and a refused
 * date keeps the form open. Loading and deleting saved queries run as coroutines that hold guarded
 * pointers and check them again after each wait.
 */
#include "ui/query_form_window.h"

#include "core/clock.h"
#include "core/procedure.h"
#include "errors/program_messages.h"
#include "settings/saved_queries.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qly {

namespace {

// The window in dialog units: the two tabs over the three buttons.
// clang-format off
const ControlRow kTabs{{4, 4, 292, 162}, {.name = "?QBETABS"}};
// Dialog units, like kTabs: the buttons start at 136, 190 and 244, each 50 wide with 4 between, so
// the last ends at 294, inside the tabs' right edge of 4 + 292 = 296.
const ControlRow kOk{{136, 170, 50, 15}, {.name = "?OK", .text = "&OK", .statusText = "Narrow the list to what passes every condition"}};
const ControlRow kCancel{{190, 170, 50, 15}, {.name = "?CANCEL", .text = "&Cancel", .statusText = "Close the form and change nothing"}};
const ControlRow kClear{{244, 170, 50, 15}, {.name = "?CLEAR", .text = "C&lear", .statusText = "Take out every condition"}};
// clang-format on

// Digits and the separators of a date: anything else can not be typed into a date value.
const QRegularExpression& dateCharacters()
{
    // The validator has to match the whole text, so "12/25/2026" (ten characters) is accepted, and
    // a letter or an eleventh character is refused as it is typed; the ten agrees with the maximum
    // length fieldChosen gives date values.
    static const QRegularExpression characters(QStringLiteral("[0-9/.\\- ]{0,10}"));
    return characters;
}

// Makes a button on a tab page rather than on the window, so the page's layouts place it and no
// dialog-unit rectangle is needed.
QPushButton* button(QWidget* parent, const char* name, const char* text, const char* status)
{
    return makeControl<QPushButton>(parent, {.name = QLatin1String(name),
                                             .text = QLatin1String(text),
                                             .statusText = QLatin1String(status)});
}

// Declared here because loadSelected and deleteSaved spawn them before their definitions at the
// end of the file.
QCoro::Task<> loadSaved(QPointer<QueryFormWindow> window, QPointer<QueryForm> form, QString name);
QCoro::Task<> confirmDelete(QPointer<QueryFormWindow> window, QPointer<QueryForm> form,
                            MessagePresenter* presenter, QString name);

} // namespace

// The window keeps a guarded pointer to the form and copies its conditions, so Cancel leaves the
// form's own conditions as they were.
QueryFormWindow::QueryFormWindow(QueryForm& form, Thread& thread, QWidget* caller)
    : ProcedureWindow(form.services(), thread, form.procedureName(), Request::None, caller,
                      QSize(300, 190), Sizing::Resizable),
      m_form(&form), m_conditions(form.conditions())
{
    setWindowTitle(QLatin1String(kTitle));
    setHelpKeyword(form.helpKeyword());

    m_tabs = addControl<QTabWidget>(kTabs);
    auto* selection = new QWidget(m_tabs);
    auto* saved = new QWidget(m_tabs);
    m_tabs->addTab(selection, QStringLiteral("Selection Settings"));
    m_tabs->addTab(saved, QStringLiteral("Saved Selections"));
    // Both tabs must be built before the show and clear calls below, which use the buttons and
    // lists they create.
    buildSelectionTab(selection);
    buildSavedTab(saved);
    // Ctrl+Tab turns the page from any control on it (a field list would take the key as text
    // to search for).
    const auto turn = [this](int step) {
        // Adding count keeps the left side from going negative, since % of a negative number is
        // negative in C++: with two pages, on page 0 a step of -1 gives (0 - 1 + 2) % 2 = 1. Focus
        // then goes to the field box on page 0 and to the name box on page 1.
        m_tabs->setCurrentIndex((m_tabs->currentIndex() + step + m_tabs->count()) %
                                m_tabs->count());
        (m_tabs->currentIndex() == 0 ? static_cast<QWidget*>(m_field) : m_name)->setFocus();
    };
    // The shortcuts belong to the window, so they fire whichever child has focus.
    for (const QKeySequence& next :
         {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)})
        connect(new QShortcut(next, this), &QShortcut::activated, this, [turn] { turn(1); });
    for (const QKeySequence& previous : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                         QKeySequence(Qt::CTRL | Qt::Key_PageUp)})
        connect(new QShortcut(previous, this), &QShortcut::activated, this, [turn] { turn(-1); });

    auto* ok = addControl<QPushButton>(kOk);
    auto* cancel = addControl<QPushButton>(kCancel);
    auto* clear = addControl<QPushButton>(kClear);
    // OK is the default button, so Enter in the value box presses OK; the tab buttons are made
    // non-default so they do not take that role.
    ok->setDefault(true);
    // OK goes through takeAndClose so that a condition typed but not added still counts.
    connect(ok, &QPushButton::clicked, this, [this] { takeAndClose(); });
    closeWith(cancel, Response::Cancelled);
    // Clear empties only the copy and the editor; saved queries are not touched.
    connect(clear, &QPushButton::clicked, this, [this] {
        m_conditions.clear();
        clearEditor();
        showConditions();
        m_field->setFocus();
    });

    // Filling the list and names here leaves Change, Delete, Load and Delete Saved disabled until
    // something is selected; clearEditor also sets the value box up for the first field.
    showConditions();
    showSavedNames();
    clearEditor();
    m_field->setFocus();
}

void QueryFormWindow::buildSelectionTab(QWidget* page)
{
    m_list = makeControl<QTreeWidget>(
        page, {.name = QStringLiteral("?QBECONDITIONS"),
               .statusText = QStringLiteral("The conditions every listed record passes")});
    m_list->setColumnCount(3);
    m_list->setHeaderLabels(
        {QStringLiteral("Field"), QStringLiteral("Operator"), QStringLiteral("Value")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setStretchLastSection(true);

    m_field = makeControl<QComboBox>(
        page, {.name = QStringLiteral("?QBEFIELD"), .statusText = QStringLiteral("The field")});
    // Items follow the form's field order, so a combo index is the field index that
    // QueryCondition::field stores.
    for (const QueryField& field : m_form->fields())
        m_field->addItem(field.title);
    m_operator = makeControl<QComboBox>(
        page, {.name = QStringLiteral("?QBEOPERATOR"),
               .statusText = QStringLiteral("How the field compares with the value")});
    // Each operator is kept as item data, so loadEditor finds the item by its operator and
    // editedCondition reads the operator back from the data, whatever the item order.
    for (const expr::ConditionOp op : expr::conditionOps())
        m_operator->addItem(expr::conditionOpText(op), int(op));
    m_value = makeControl<QLineEdit>(page, {.name = QStringLiteral("?QBEVALUE")});

    auto* fieldLabel = new QLabel(QStringLiteral("&Field:"), page);
    fieldLabel->setBuddy(m_field);
    auto* operatorLabel = new QLabel(QStringLiteral("O&perator:"), page);
    operatorLabel->setBuddy(m_operator);
    auto* valueLabel = new QLabel(QStringLiteral("&Value:"), page);
    valueLabel->setBuddy(m_value);

    auto* add = button(page, "?QBEADD", "&Add", "Add the condition to the list");
    m_change = button(page, "?QBECHANGE", "C&hange", "Put the edited condition in its place");
    m_delete = button(page, "?QBEDELETE", "&Delete", "Take the highlighted condition out");
    // Without this, focus on one of these buttons would make Enter press it instead of OK.
    for (QPushButton* pressed : {add, m_change, m_delete})
        pressed->setAutoDefault(false);

    auto* editor = new QGridLayout;
    editor->addWidget(fieldLabel, 0, 0);
    editor->addWidget(operatorLabel, 0, 1);
    editor->addWidget(valueLabel, 0, 2);
    editor->addWidget(m_field, 1, 0);
    editor->addWidget(m_operator, 1, 1);
    editor->addWidget(m_value, 1, 2);
    editor->setColumnStretch(0, 2);
    editor->setColumnStretch(1, 1);
    editor->setColumnStretch(2, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(add);
    buttons->addWidget(m_change);
    buttons->addWidget(m_delete);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_list, 1);
    layout->addLayout(editor);
    layout->addLayout(buttons);

    // A field or operator chosen is an edit of the condition taken from the list; for a new one
    // only a value typed is (OK with a field merely chosen adds nothing).
    connect(m_field, &QComboBox::activated, this, [this](int field) {
        fieldChosen(field);
        // For a new condition a chosen field alone is not an edit: only a selected row makes it
        // one.
        m_edited = m_edited || selectedRow() >= 0;
    });
    connect(m_operator, &QComboBox::activated, this,
            [this] { m_edited = m_edited || selectedRow() >= 0; });
    // textEdited, unlike textChanged, ignores setText and clear, so only typing marks the editor
    // as edited.
    connect(m_value, &QLineEdit::textEdited, this, [this] { m_edited = true; });
    // showConditions and clearEditor block this signal while they clear the selection, so it
    // reports only the user's selection.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { loadEditor(selectedRow()); });
    connect(add, &QPushButton::clicked, this, [this] { commitEdit(false); });
    connect(m_change, &QPushButton::clicked, this, [this] { commitEdit(true); });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        const int row = selectedRow();
        if (row < 0)
            return;
        // row comes from selectedRow, which is -1 or a valid index into the copy.
        m_conditions.erase(m_conditions.begin() + row);
        clearEditor();
        showConditions();
    });
}

void QueryFormWindow::buildSavedTab(QWidget* page)
{
    m_name = makeControl<QLineEdit>(
        page, {.name = QStringLiteral("?QBENAME"),
               .statusText = QStringLiteral("The name to save the conditions under")});
    // The box cannot take a name longer than SavedQueries allows.
    m_name->setMaxLength(SavedQueries::nameLimit);
    m_saved = makeControl<QListWidget>(page, {.name = QStringLiteral("?QBESAVED"),
                                              .statusText = QStringLiteral("The saved queries")});
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), page);
    nameLabel->setBuddy(m_name);
    auto* savedLabel = new QLabel(QStringLiteral("Saved &queries:"), page);
    savedLabel->setBuddy(m_saved);

    auto* save = button(page, "?QBESAVE", "&Save", "Save the conditions under the name");
    m_load = button(page, "?QBELOAD", "Loa&d", "Put the saved query's conditions in the form");
    m_deleteSaved = button(page, "?QBEDELETESAVED", "Dele&te", "Delete the saved query");
    for (QPushButton* pressed : {save, m_load, m_deleteSaved})
        pressed->setAutoDefault(false);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(save);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_load);
    buttons->addWidget(m_deleteSaved);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(nameRow);
    layout->addWidget(savedLabel);
    layout->addWidget(m_saved, 1);
    layout->addLayout(buttons);

    // The filter below catches Enter in the name box.
    m_name->installEventFilter(this);
    connect(save, &QPushButton::clicked, this, [this] { saveQuery(); });
    connect(m_load, &QPushButton::clicked, this, [this] { loadSelected(); });
    connect(m_deleteSaved, &QPushButton::clicked, this, [this] { deleteSaved(); });
    // Selecting a saved query copies its name into the box, so Save then writes over it; an empty
    // name, as when the list is cleared, disables Load and Delete.
    connect(m_saved, &QListWidget::currentTextChanged, this, [this](const QString& name) {
        if (!name.isEmpty())
            m_name->setText(name);
        m_load->setEnabled(!name.isEmpty());
        m_deleteSaved->setEnabled(!name.isEmpty());
    });
    // Double-click or Enter on a saved query loads it like the Load button.
    connect(m_saved, &QListWidget::itemActivated, this, [this] { loadSelected(); });
}

bool QueryFormWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the name saves under it; it does not close the form.
    if (watched == m_name && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            saveQuery();
            // Returning true consumes the key, so nothing else acts on that Enter.
            return true;
        }
    }
    return ProcedureWindow::eventFilter(watched, event);
}

// ---- conditions ----

void QueryFormWindow::showConditions()
{
    // Blocks itemSelectionChanged while the list is rebuilt, so loadEditor is not called with rows
    // that are going away.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const QueryCondition& condition : m_conditions) {
        // The index is not checked here: each condition in the copy must name a field the form
        // has.
        const QueryField& field = m_form->fields()[size_t(condition.field)];
        auto* item = new QTreeWidgetItem(m_list, {field.title, expr::conditionOpText(condition.op),
                                                  m_form->valueText(condition)});
        (void)item;
    }
    // After a rebuild no row is selected, so Change and Delete start disabled.
    m_list->setCurrentItem(nullptr);
    m_list->clearSelection();
    m_change->setEnabled(false);
    m_delete->setEnabled(false);
}

int QueryFormWindow::selectedRow() const
{
    QTreeWidgetItem* item = m_list->currentItem();
    // A current item can remain after clearSelection, so it counts only while it is also selected;
    // -1 means no row.
    return item && item->isSelected() ? m_list->indexOfTopLevelItem(item) : -1;
}

void QueryFormWindow::fieldChosen(int field)
{
    // clearEditor passes -1 when the form has no fields, and this returns without touching the
    // box.
    if (!m_form || field < 0 || field >= static_cast<int>(m_form->fields().size()))
        return;
    const QueryPicture& picture = m_form->fields()[size_t(field)].picture;
    const bool date = picture.kind == QueryPicture::Kind::Date;
    // Only date fields get a validator, so its presence tells which kind of field the box was last
    // set for.
    const bool wasDate = m_value->validator() != nullptr;
    if (date != wasDate)
        m_value->clear(); // text typed for the other kind of field does not fit
    // The old validator is deleted before the new one is set; each one is parented to the box.
    delete m_value->validator();
    m_value->setValidator(date ? new QRegularExpressionValidator(dateCharacters(), m_value)
                               : nullptr);
    // A text picture such as "@s60" gives 60.
    m_value->setMaxLength(date ? 10 : picture.width);
    // "12/11/26" could be either day first or month first: the form says which.
    const QString form = picture.typedForm();
    // Today's date written in the picture serves as the example the status tip shows.
    const QString example = picture.dateText(clock().todayCount());
    m_value->setPlaceholderText(date ? form : QString());
    m_value->setStatusTip(
        date ? QStringLiteral("A date as %1, such as %2; blank for no date").arg(form, example)
             : QStringLiteral("Up to %1 characters").arg(picture.width));
}

void QueryFormWindow::clearEditor()
{
    // Blocked so that clearing the selection does not load a row back into the editor.
    const QSignalBlocker quiet(m_list);
    m_list->clearSelection();
    m_list->setCurrentItem(nullptr);
    m_field->setCurrentIndex(m_field->count() > 0 ? 0 : -1);
    fieldChosen(m_field->currentIndex());
    m_operator->setCurrentIndex(0);
    m_value->clear();
    m_change->setEnabled(false);
    m_delete->setEnabled(false);
    m_edited = false;
}

void QueryFormWindow::loadEditor(int row)
{
    m_change->setEnabled(row >= 0);
    m_delete->setEnabled(row >= 0);
    if (row < 0)
        return;
    // row is a valid index here, because the early return above handles -1.
    const QueryCondition& condition = m_conditions[size_t(row)];
    m_field->setCurrentIndex(condition.field);
    fieldChosen(condition.field);
    m_operator->setCurrentIndex(m_operator->findData(int(condition.op)));
    // A date is shown as the picture writes it and read back through readDate when committed.
    m_value->setText(m_form->valueText(condition));
    m_edited = false;
}

// Builds the condition the editor holds. Text is cut to the picture's width; a date is read with
// readDate, and a blank box gives day 0. A text that is not a date moves to the first tab, selects
// the value and refuses, and the editor is left as it was.
std::optional<QueryCondition> QueryFormWindow::editedCondition()
{
    const int field = m_field->currentIndex();
    if (!m_form || field < 0 || field >= static_cast<int>(m_form->fields().size()))
        return std::nullopt;
    QueryCondition condition;
    condition.field = field;
    condition.op = expr::ConditionOp(m_operator->currentData().toInt());
    const QueryPicture& picture = m_form->fields()[size_t(field)].picture;
    if (picture.kind == QueryPicture::Kind::Text) {
        condition.value.text = m_value->text().left(picture.width);
        return condition;
    }
    const std::optional<DayCount> day = picture.readDate(m_value->text(), clock().todayCount());
    if (!day) {
        m_tabs->setCurrentIndex(0);
        m_value->setFocus();
        m_value->selectAll();
        refuse(QStringLiteral("\"%1\" is not a date. Type it as %2, such as %3, or leave it blank "
                              "for no date.")
                   .arg(m_value->text().trimmed(), picture.typedForm(),
                        picture.dateText(clock().todayCount())));
        return std::nullopt;
    }
    // Only the kind and day are set, so the value's other members keep their defaults.
    condition.value = {.kind = expr::ConditionValue::Kind::Date, .day = *day};
    return condition;
}

// Writes the editor's condition into the copy: over the selected row for Change, at the end for
// Add. Change with no row selected does nothing and returns true, so callers go on. False only
// when editedCondition refuses the value.
bool QueryFormWindow::commitEdit(bool change)
{
    const int row = selectedRow();
    if (change && row < 0)
        return true;
    const std::optional<QueryCondition> condition = editedCondition();
    if (!condition)
        return false;
    if (change)
        m_conditions[size_t(row)] = *condition;
    else
        m_conditions.push_back(*condition);
    showConditions();
    clearEditor();
    m_field->setFocus();
    // Clears a message left by an earlier refusal.
    statusLine()->clearMessage();
    return true;
}

// Replaces the whole copy, as a loaded query does, and goes back to the Selection tab to show it.
void QueryFormWindow::takeConditions(std::vector<QueryCondition> conditions)
{
    m_conditions = std::move(conditions);
    clearEditor();
    showConditions();
    m_tabs->setCurrentIndex(0);
    m_field->setFocus();
}

void QueryFormWindow::takeAndClose()
{
    // What the user typed and did not add yet is part of the query.
    if (m_edited && !commitEdit(selectedRow() >= 0))
        return;
    finish(Response::Completed);
}

void QueryFormWindow::refuse(const QString& why)
{
    // The reason goes to the status line, with no box to close.
    QApplication::beep();
    statusLine()->showMessage(why);
}

// ---- saved queries ----

void QueryFormWindow::showSavedNames(const QString& current)
{
    m_saved->clear();
    if (m_form)
        m_saved->addItems(m_form->savedNames());
    // After a save, current is the new name, so it is selected again in the refreshed list.
    const QList<QListWidgetItem*> found = m_saved->findItems(current, Qt::MatchExactly);
    if (!current.isEmpty() && !found.isEmpty())
        m_saved->setCurrentItem(found.front());
    // Load and Delete are usable only while a saved query is selected.
    m_load->setEnabled(m_saved->currentItem() != nullptr);
    m_deleteSaved->setEnabled(m_saved->currentItem() != nullptr);
}

void QueryFormWindow::saveQuery()
{
    if (!m_form)
        return;
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        m_name->setFocus();
        refuse(QStringLiteral("Type a name to save the conditions under."));
        return;
    }
    // Checked before the pending edit is committed, so a refused name leaves the editor as it is.
    if (SavedQueries::isReserved(name)) {
        m_name->setFocus();
        m_name->selectAll();
        refuse(QStringLiteral("\"%1\" is kept for the most recent query: choose another name.")
                   .arg(name));
        return;
    }
    // A pending edit is committed first so the saved query holds it; a refused date stops the
    // save.
    if (m_edited && !commitEdit(selectedRow() >= 0))
        return;
    // Empty and reserved names are already ruled out, so false here is taken as the file not being
    // written.
    if (!m_form->save(name, m_conditions)) {
        refuse(QStringLiteral("The query could not be saved: the settings file cannot be "
                              "written."));
        return;
    }
    showSavedNames(name);
    statusLine()->showMessage(QStringLiteral("Saved as \"%1\".").arg(name));
}

void QueryFormWindow::loadSelected()
{
    const QListWidgetItem* item = m_saved->currentItem();
    if (!item) {
        refuse(QStringLiteral("Choose a saved query to load."));
        return;
    }
    // The guarded pointer lets loadSaved see whether the window closed while the form was loading,
    // which can raise "Unsupported QBE Column" and wait on it.
    spawn(loadSaved(QPointer<QueryFormWindow>(this), m_form, item->text()));
}

void QueryFormWindow::deleteSaved()
{
    const QListWidgetItem* item = m_saved->currentItem();
    if (!item || !m_form)
        return;
    // presenter is none when the form has no error manager; confirmDelete then deletes without
    // asking.
    spawn(
        confirmDelete(QPointer<QueryFormWindow>(this), m_form, m_form->presenter(), item->text()));
}

namespace {

QCoro::Task<> loadSaved(QPointer<QueryFormWindow> window, QPointer<QueryForm> form, QString name)
{
    if (!window || !form)
        co_return;
    // The window can close during the wait, so it is checked again before it is used.
    std::optional<std::vector<QueryCondition>> loaded = co_await form->load(window->thread(), name);
    if (!window)
        co_return;
    // Nothing back means no saved query of that name exists now.
    if (!loaded) {
        window->refuse(QStringLiteral("There is no saved query \"%1\" any more.").arg(name));
        co_return;
    }
    window->takeConditions(std::move(*loaded));
    window->statusLine()->showMessage(QStringLiteral("Loaded \"%1\".").arg(name));
}

QCoro::Task<> confirmDelete(QPointer<QueryFormWindow> window, QPointer<QueryForm> form,
                            MessagePresenter* presenter, QString name)
{
    if (!window || !form)
        co_return;
    if (presenter) {
        const QStringList named{name};
        // Only Yes deletes; the window and form are checked again because either can close while
        // the box is shown.
        const MessageButton answer = co_await showProgramMessage(
            *presenter, window->thread(), ProgramMessage::DeleteSavedQuery, named);
        if (answer != MessageButton::Yes || !window || !form)
            co_return;
    }
    // false means the settings file could not be written.
    if (!form->removeSaved(name)) {
        window->refuse(QStringLiteral("The query could not be deleted: the settings file cannot "
                                      "be written."));
        co_return;
    }
    // The list is rebuilt so that the deleted name no longer appears.
    window->reloadSavedNames();
    window->statusLine()->showMessage(QStringLiteral("Deleted \"%1\".").arg(name));
}

} // namespace

} // namespace qly
