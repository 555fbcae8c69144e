#pragma once
// The query form's window, "Make Selections (F1 for Help)", run by QueryForm::ask() over a copy
// of the form's conditions. Internal to framework/ui; tests drive it by its controls' names:
//
//   tab "Selection Settings": ?QBECONDITIONS (the conditions: field, operator, value), the
//     editor ?QBEFIELD (by title), ?QBEOPERATOR, ?QBEVALUE (in the field's picture), and
//     ?QBEADD "&Add", ?QBECHANGE "C&hange", ?QBEDELETE "&Delete";
//   tab "Saved Selections": ?QBENAME (up to 50 characters), ?QBESAVED (the saved queries),
//     ?QBESAVE "&Save", ?QBELOAD "Loa&d", ?QBEDELETESAVED "Dele&te";
//   ?OK "&OK", ?CANCEL "&Cancel", ?CLEAR "C&lear" (every condition goes).
//
// What is typed into the editor and not yet added is not lost: OK, and saving, add it first (or
// change the condition it was taken from). A value that does not fit its picture (a date that
// is not one) is refused there and then: the form stays open with the value selected and the
// status line saying why.

#include "ui/procedure_window.h"
#include "ui/query_form.h"

#include <optional>
#include <QPointer>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace qly {

class QueryFormWindow final : public ProcedureWindow
{
    Q_OBJECT

public:
    static constexpr const char* kTitle = "Make Selections (F1 for Help)";

    QueryFormWindow(QueryForm& form, Thread& thread, QWidget* caller);

    const std::vector<QueryCondition>& conditions() const { return m_conditions; }
    // Shows conditions (loaded from a saved query) on the first tab.
    void takeConditions(std::vector<QueryCondition> conditions);
    // Says why something was refused, in the status line, and rings.
    void refuse(const QString& why);
    void reloadSavedNames() { showSavedNames(); }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSelectionTab(QWidget* page);
    void buildSavedTab(QWidget* page);
    void showConditions();
    void showSavedNames(const QString& current = {});
    void fieldChosen(int field);
    // The editor's condition; nothing (refused) when its value does not fit the picture.
    std::optional<QueryCondition> editedCondition();
    void clearEditor();
    void loadEditor(int row);
    int selectedRow() const;
    // Adds the edited condition, or changes the selected one; false when refused.
    bool commitEdit(bool change);
    // OK: what the editor holds pending is added first.
    void takeAndClose();
    void saveQuery();
    void loadSelected();
    void deleteSaved();

    QPointer<QueryForm> m_form;
    std::vector<QueryCondition> m_conditions;
    bool m_edited = false; // the editor holds something not yet added or changed

    QTabWidget* m_tabs = nullptr;
    QTreeWidget* m_list = nullptr;
    QComboBox* m_field = nullptr;
    QComboBox* m_operator = nullptr;
    QLineEdit* m_value = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_delete = nullptr;
    QLineEdit* m_name = nullptr;
    QListWidget* m_saved = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_deleteSaved = nullptr;
};

} // namespace qly
