#pragma once
// A form over one record of a table: the framework's half of every form procedure.
//
// A form procedure declares its controls as rows, binds the data controls to fields of its
// primary table's record buffer in a second table, and leaves the rest to the framework:
//
//   const FormControlRow kLayout[] = {
//       {FormControlKind::Entry, {{40, 6, 226, 13}, {.name = "?ARC:TOPIC"}}},
//       {FormControlKind::Memo, {{8, 50, 300, 150}, {.name = "?ARC:MAINMEMO"}}},
//       {FormControlKind::Button, {{196, 230, 62, 18}, {.name = "?OK", .text = "OK"}}}, ...};
//   const BoundControl kBound[] = {
//       {"?ARC:TOPIC", "ARC:TOPIC", FieldKind::Text, Recall::On}, ...};
//
// Its window is a FormWindow that makes them (addControls(kLayout, iconFor); bind(kBound)), and
// its procedure hands the setup and how its window is made to runFormProcedure()
// (ui/form_procedure.h).
//
// The framework shows the buffer in the controls and takes them back (every control, before a
// save, a close check or an action of the form's own), refuses a value that is not one (a beep;
// the control keeps the focus), keeps the saved copy the close check compares with, brings back
// a field of the last record accepted with OK on Ctrl+', deletes without showing the window on
// a delete request (after "Confirm Delete"), refuses inserts when told to ("Invalid Request"),
// saves through the primary table's managers with their messages ("Record Update Error" after a
// failed update: Yes tries again, No closes, Cancel stays) and asks "Save Record" when a changed
// record is closed. A form adds its own steps through beforeSave() (defaults filled in on OK)
// and saveOwnWay() (a save of its own, such as a move into another table, that may replace the
// framework's). A step that lets another procedure read the primary table meanwhile (a report)
// keeps the record with keepRecord(). The framework also fills in a date field that is still
// empty with today, draws a picture behind the controls, and finds a form's controls by name.
//
// Text fields stop at their field's width, a multi-line one too (a paste is cut where it goes
// in, with a beep, and the status line counts the characters). Editable dates show the year in
// full; a date the user did not edit keeps its exact value.

#include "tables/table_manager.h"
#include "ui/procedure_window.h"

#include <optional>
#include <span>
#include <utility>
#include <vector>

class QPainter;
class QPlainTextEdit;
class QRectF;

namespace qly {

// How a control of a form's layout is made.
enum class FormControlKind
{
    Prompt,  // a label; "X:PROMPT" is the prompt of control "X"
    Entry,   // a one-line entry field
    Check,   // a check box
    Memo,    // a multi-line text box with a vertical scroll bar
    Display, // display-only text that never takes the focus
    Button
};

struct FormControlRow
{
    FormControlKind kind;
    ControlRow row;
};

// What a bound control holds of its field.
enum class BoundKind
{
    Text, // an entry or a multi-line text box
    Date, // an entry (the short date form, the year in full) or display-only text
    Flag  // a check box: ticked "Y", clear "N"
};
enum class Recall
{
    Off,
    On // Ctrl+' brings back the field's value from the history record
};

struct BoundControl
{
    QString control; // object name: "?SNO:TOPIC"
    QString field;   // the field of the primary record: "SNO:TOPIC"
    BoundKind kind;
    Recall recall = Recall::Off;
};

enum class Inserts
{
    Allowed,
    Refused // "Invalid Request": the form cannot add a record
};

// What a form procedure tells the framework about itself.
struct FormSetup
{
    QString procedure;                    // its name, settings section and help keyword
    QSize design;                         // the window's size in dialog units, its smallest size
    TableManager* table = nullptr;        // the primary table: inserts, its buffer is edited
    RelationManager* relation = nullptr;  // the primary table: updates, deletes, open and close
    std::vector<RelationManager*> others; // opened before the primary table, closed after it
    Record* history = nullptr;            // the last record accepted with OK, kept for the run
    Inserts inserts = Inserts::Allowed;
    QString insertCaption; // the caption by request
    QString changeCaption;
    QString firstField; // the control focused at the start and after a failure
    // A date field that takes today while it is empty: on OK, and as soon as the control named
    // by todayOnFocus (if any) gets the focus. None: no field does.
    QString todayField;
    QString todayOnFocus;
    QString okButton = QStringLiteral("?OK");
    QString cancelButton = QStringLiteral("?CANCEL");
};

// Draws the picture a layout names into rect; false when there is no such picture (the
// program's resources).
using PicturePainter = bool (*)(QPainter& painter, const QString& name, const QRectF& rect);

// What a refused value does: Focus beeps and gives the control the focus back; Quiet only
// reports it (the close check, which then asks "Save Record").
enum class Refusal
{
    Focus,
    Quiet
};

// A save of a form's own (saveOwnWay()): Proceed lets the framework save as usual.
enum class OwnSave
{
    Proceed,
    Saved,
    Stay
};

// Puts the primary table's buffer and position on the form's thread back as they were when it
// goes: another procedure on the thread (a report) may read the table meanwhile.
class KeptRecord
{
public:
    KeptRecord(TableManager& table, Thread& thread);
    ~KeptRecord();
    KeptRecord(const KeptRecord&) = delete;
    KeptRecord& operator=(const KeptRecord&) = delete;

private:
    store::TableInstance& m_instance;
    store::SavedState m_state;
};

class FormWindow : public ProcedureWindow
{
    Q_OBJECT

public:
    FormWindow(const WindowServices& services, FormSetup setup, Thread& thread, Request request,
               QWidget* caller);
    ~FormWindow() override;

    const FormSetup& setup() const { return m_setup; }
    Record& buffer() const { return *m_buffer; }
    const Record& savedCopy() const { return m_saved; }
    bool isChanged() const;
    // The buffer as primed: what the close check compares with.
    void keepSavedCopy();

    // Makes the controls of rows on body(), in tab order; icons come from icons. The OK button
    // becomes the default button; OK and Cancel get the desktop's tick and cross.
    void addControls(std::span<const FormControlRow> rows, IconSource icons);
    // Binds the controls made so far to their fields. Once, after addControls().
    void bind(std::span<const BoundControl> controls);
    // The control of the form named name ("?OK"), or nullptr.
    template <class Control> Control* control(const char* name) const
    {
        return body()->findChild<Control*>(QLatin1String(name));
    }
    // Draws picture behind the controls, filling the form's area, with paint.
    void setBackgroundPicture(const QString& picture, PicturePainter paint);

    // Shows the buffer in every bound control, or in the control of one field.
    void display();
    void displayField(int field);
    // Takes every bound control into the buffer; false when a value was refused.
    bool take(Refusal refusal);
    void focusFirst();
    KeptRecord keepRecord() { return KeptRecord(*m_setup.table, thread()); }

    // The framework's run of the window, from the primed buffer to the response: keeps the saved
    // copy, shows the buffer, opens the window and runs it until it closes.
    static QCoro::Task<Response> run(QPointer<FormWindow> form);

    void reject() override; // Esc, the close box: the close check

    // The form's actions, read by run().
    enum class Action
    {
        None,
        Ok,
        Close,
        Ended
    };
    Action takeAction() { return std::exchange(m_action, Action::None); }

Q_SIGNALS:
    void acted();

protected:
    // After the window has opened, before the first field gets the focus.
    virtual void opened() {}
    // On OK, after the controls were taken and before the history copy and the save.
    virtual void beforeSave() {}
    // On OK, before the framework's save: a save of the form's own.
    virtual QCoro::Task<OwnSave> saveOwnWay();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class SaveOutcome
    {
        Saved,
        Unchanged,
        Stay,    // a failure was reported: back to the form
        Refused, // a value was refused: its control has the focus
        Abandoned
    };
    static QCoro::Task<SaveOutcome> save(QPointer<FormWindow> form);

    struct Binding
    {
        QWidget* control;
        int field;
        BoundKind kind;
        Recall recall;
        QString shown; // a date entry's text as last shown
    };
    void act(Action action);
    void show(Binding& binding);
    bool take(Binding& binding, Refusal refusal);
    void refuse(QWidget* control);
    void limitMemo(QPlainTextEdit* memo, int width, int position, int added);
    void countMemo(QPlainTextEdit* memo, int width);
    Binding* bindingOf(const QObject* control);
    void fillToday();

    FormSetup m_setup;
    Record* m_buffer;
    Record m_saved;
    int m_todayField = -1;
    QPointer<QWidget> m_todayOnFocus;
    QString m_picture;
    PicturePainter m_paintPicture = nullptr;
    std::vector<Binding> m_bound;
    Action m_action = Action::None;
    bool m_displaying = false;
    QMetaObject::Connection m_focusWatch;
};

} // namespace qly
