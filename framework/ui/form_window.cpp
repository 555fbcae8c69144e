/*
 * Runs a form over one record buffer. addControls() makes the widgets on body(), bind() ties the
 * data controls to fields, and run() drives the window as a coroutine that waits for acted() and
 * turns each Action into a close check or a save. Text, memo and check controls write the buffer
 * as they change; date entries are only taken on focus-out or by take(), which parses them against
 * today. save() takes every control, runs the form's beforeSave() and saveOwnWay() steps, then
 * inserts or updates through the setup's managers. The copy kept by keepSavedCopy() is what
 * isChanged() compares with, and m_displaying keeps show() from writing back into the buffer.
 */
#include "ui/form_window.h"

#include "core/clock.h"
#include "core/fixed_text.h"
#include "core/procedure.h"
#include "core/thread.h"
#include "errors/builtin_messages.h"
#include "ui/date_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

// GCC 12 leaks a coroutine frame when co_await stands in a condition, so every awaited result
// here is taken into a local first.

namespace qly {

namespace {

constexpr int kDateEntryLength = 24; // the longest short date form with the year in full

// Flag fields hold "Y" when ticked and "N" when clear; show() and take() test for "Y" only, so any
// other value reads as clear.
QString yesNo(bool ticked)
{
    return ticked ? QStringLiteral("Y") : QStringLiteral("N");
}

// The buttons of both questions that run() and save() ask; Cancel is passed to ask() on its own as
// the default answer.
std::vector<MessageButton> yesNoCancel()
{
    return {MessageButton::Yes, MessageButton::No, MessageButton::Cancel};
}

// The default saveOwnWay() result: an already finished task, so save() goes on with the
// framework's own insert or update.
QCoro::Task<OwnSave> proceed()
{
    co_return OwnSave::Proceed;
}

} // namespace

// Snapshots the buffer and position of the table instance on thread; the instance must outlive
// this object, which holds a reference to it.
KeptRecord::KeptRecord(TableManager& table, Thread& thread)
    : m_instance(table.instance(thread)), m_state(m_instance.saveState())
{
}

// Restores the snapshot however the scope is left, so a report run meanwhile leaves the form's
// record and position as they were.
KeptRecord::~KeptRecord()
{
    m_instance.restoreState(m_state);
}

// m_buffer is declared before m_saved, so it is already set when m_saved copies it; run() takes
// the copy again through keepSavedCopy().
FormWindow::FormWindow(const WindowServices& services, FormSetup setup, Thread& thread,
                       Request request, QWidget* caller)
    : ProcedureWindow(services, thread, setup.procedure, request, caller, setup.design,
                      Sizing::Resizable),
      m_setup(std::move(setup)), m_buffer(&m_setup.table->buffer(thread)), m_saved(*m_buffer)
{
    // A name not found gives a negative index, and then fillToday() does nothing.
    if (!m_setup.todayField.isEmpty())
        m_todayField = m_buffer->layout().indexOf(m_setup.todayField);
    setHelpKeyword(m_setup.procedure);
    // Closing the dialog by any path records Ended; act() never overwrites Ended, so run() returns
    // Cancelled when it next wakes.
    connect(this, &QDialog::finished, this, [this] { act(Action::Ended); });
    // After the window's own status text: a memo with the focus shows its count instead.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Only a memo bound as text is counted; the limit shown is its field's width from the
        // layout.
        if (Binding* bound = bindingOf(now); bound && bound->kind == BoundKind::Text) {
            if (auto* memo = qobject_cast<QPlainTextEdit*>(now))
                countMemo(memo, m_buffer->layout().field(bound->field).width);
        }
    });
}

FormWindow::~FormWindow()
{
    // The controls outlive this part of the window: nothing they or the focus do reaches it.
    disconnect(m_focusWatch);
    // Each bound control and each memo's document had lambdas connected with this as context; both
    // sets are cut here.
    for (const Binding& bound : m_bound) {
        QObject::disconnect(bound.control, nullptr, this, nullptr);
        if (auto* memo = qobject_cast<QPlainTextEdit*>(bound.control))
            QObject::disconnect(memo->document(), nullptr, this, nullptr);
    }
}

bool FormWindow::isChanged() const
{
    // sameValues compares field values, so a field edited and then put back counts as unchanged.
    return !m_buffer->sameValues(m_saved);
}

void FormWindow::keepSavedCopy()
{
    m_saved = *m_buffer;
}

void FormWindow::addControls(std::span<const FormControlRow> rows, IconSource icons)
{
    // Controls are made in the order of rows, which is also their tab order.
    for (const FormControlRow& row : rows) {
        switch (row.kind) {
        case FormControlKind::Prompt:
            addControl<QLabel>(row.row, icons);
            break;
        case FormControlKind::Entry:
            addControl<QLineEdit>(row.row, icons);
            break;
        case FormControlKind::Check:
            addControl<QCheckBox>(row.row, icons);
            break;
        case FormControlKind::Memo: {
            // Tab moves on instead of inserting a tab character.
            auto* memo = addControl<QPlainTextEdit>(row.row, icons);
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            memo->setTabChangesFocus(true);
            break;
        }
        case FormControlKind::Display:
            // A display label never takes the focus, which also keeps the buddy search below from
            // choosing it.
            addControl<QLabel>(row.row, icons)->setFocusPolicy(Qt::NoFocus);
            break;
        case FormControlKind::Button:
            addControl<QPushButton>(row.row, icons);
            break;
        }
    }
    // Each prompt leads to its control (Alt and the prompt's letter): "X:PROMPT" to "X", else to
    // the control laid out after it.
    const QList<QWidget*> made = body()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // made lists the direct children in child order, so made[at + 1] is the control made right
    // after the prompt.
    for (qsizetype at = 0; at < made.size(); ++at) {
        auto* prompt = qobject_cast<QLabel*>(made[at]);
        if (!prompt || !prompt->objectName().endsWith(QLatin1String(":PROMPT")))
            continue;
        // chopped(7) drops the seven characters of ":PROMPT": "?ARC:TOPIC:PROMPT" looks for
        // "?ARC:TOPIC".
        QWidget* buddy = body()->findChild<QWidget*>(prompt->objectName().chopped(7));
        // The fallback only takes a next control that can take the focus; with none, the buddy is
        // null and the prompt leads nowhere.
        if (!buddy && at + 1 < made.size() && made[at + 1]->focusPolicy() != Qt::NoFocus)
            buddy = made[at + 1];
        prompt->setBuddy(buddy);
    }
    // OK is the dialog's default button, so Enter clicks it; its click only records the action for
    // run() to act on.
    if (auto* ok = body()->findChild<QPushButton*>(m_setup.okButton)) {
        ok->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, [this] { act(Action::Ok); });
    }
    if (auto* cancel = body()->findChild<QPushButton*>(m_setup.cancelButton)) {
        cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
        // Cancel records the same Close action as reject(), so Esc, the close box and Cancel share
        // one close check.
        connect(cancel, &QPushButton::clicked, this, [this] { act(Action::Close); });
    }
    if (!m_setup.todayOnFocus.isEmpty()) {
        // Held in a QPointer, so the comparison in eventFilter() never matches a destroyed
        // control.
        m_todayOnFocus = body()->findChild<QWidget*>(m_setup.todayOnFocus);
        if (m_todayOnFocus)
            m_todayOnFocus->installEventFilter(this);
    }
}

void FormWindow::setBackgroundPicture(const QString& picture, PicturePainter paint)
{
    m_picture = picture;
    m_paintPicture = paint;
    // The filter lets eventFilter() paint the picture before body() paints itself; update()
    // repaints at once with the new picture.
    body()->installEventFilter(this);
    body()->update();
}

void FormWindow::bind(std::span<const BoundControl> controls)
{
    const RecordLayout& layout = m_buffer->layout();
    for (const BoundControl& bound : controls) {
        QWidget* control = body()->findChild<QWidget*>(bound.control);
        const int field = layout.indexOf(bound.field);
        // A name that matches no control or no field asserts in debug builds and is skipped
        // otherwise.
        Q_ASSERT_X(control && field >= 0, "FormWindow::bind", qPrintable(bound.control));
        if (!control || field < 0)
            continue;
        // shown starts empty; show() fills it for a date entry.
        m_bound.push_back({control, field, bound.kind, bound.recall, {}});
        const int width = layout.field(field).width;

        // Text and flags write the buffer as they change, so it always holds what they show.
        if (auto* entry = qobject_cast<QLineEdit*>(control)) {
            // textEdited is not emitted by setText(), so the text show() puts in an entry never
            // writes back into the buffer.
            if (bound.kind == BoundKind::Text) {
                entry->setMaxLength(width);
                connect(entry, &QLineEdit::textEdited, this,
                        [this, field](const QString& text) { m_buffer->setText(field, text); });
            } else {
                // A date entry is taken only on focus-out (eventFilter) or by take(); its length
                // allows the full-year form.
                entry->setMaxLength(kDateEntryLength);
                entry->installEventFilter(this); // taken when left
            }
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
            // contentsChange carries where text went in and how much was added, which limitMemo()
            // needs to cut a paste at its own place.
            connect(memo->document(), &QTextDocument::contentsChange, this,
                    [this, memo, width](int position, int, int added) {
                        limitMemo(memo, width, position, added);
                    });
            connect(memo, &QPlainTextEdit::textChanged, this, [this, memo, field, width] {
                // show() sets m_displaying and blocks the memo's signals, so its own setPlainText
                // never writes back; the count only shows while the memo has the focus.
                if (m_displaying)
                    return;
                m_buffer->setText(field, memo->toPlainText());
                if (memo->hasFocus())
                    countMemo(memo, width);
            });
        } else if (auto* box = qobject_cast<QAbstractButton*>(control)) {
            // setChecked() in show() does emit toggled, so this test is what keeps a display from
            // writing "Y" or "N" into a blank field.
            connect(box, &QAbstractButton::toggled, this, [this, field](bool on) {
                if (!m_displaying)
                    m_buffer->setText(field, yesNo(on));
            });
        }

        // Recall needs a history record; the shortcut is scoped to its control, so Ctrl+' only
        // acts while that control has the focus.
        if (bound.recall == Recall::On && m_setup.history) {
            auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Apostrophe), control);
            key->setContext(Qt::WidgetShortcut);
            connect(key, &QShortcut::activated, this, [this, field, kind = bound.kind] {
                // Dates are copied as day counts and other kinds as text; displayField() then
                // shows the value in every control bound to the field.
                if (kind == BoundKind::Date)
                    m_buffer->setDate(field, m_setup.history->date(field));
                else
                    m_buffer->setText(field, m_setup.history->text(field));
                displayField(field);
            });
        }
    }
}

// A linear search; null for a widget that is not bound, such as a button getting the focus.
FormWindow::Binding* FormWindow::bindingOf(const QObject* control)
{
    for (Binding& bound : m_bound) {
        if (bound.control == control)
            return &bound;
    }
    return nullptr;
}

void FormWindow::show(Binding& bound)
{
    // m_displaying stays set for the whole write, so change handlers connected in bind() ignore
    // what show() puts into the control.
    m_displaying = true;
    const Record& record = *m_buffer;
    if (auto* entry = qobject_cast<QLineEdit*>(bound.control)) {
        if (bound.kind == BoundKind::Date) {
            // shown keeps the exact text put in the entry, which take() uses to tell an untouched
            // date from an edited one.
            bound.shown = dateEntryText(record.date(bound.field));
            entry->setText(bound.shown);
        } else {
            entry->setText(record.text(bound.field));
        }
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(bound.control)) {
        const QString text = record.text(bound.field);
        // An equal text is not set again, so a redisplay does not reset the memo's cursor.
        if (memo->toPlainText() != text) {
            const QSignalBlocker quiet(memo);
            memo->setPlainText(text);
        }
    } else if (auto* box = qobject_cast<QAbstractButton*>(bound.control)) {
        box->setChecked(record.text(bound.field) == QLatin1String("Y"));
    } else if (auto* label = qobject_cast<QLabel*>(bound.control)) {
        // A display label shows a date in the short form; an entry uses dateEntryText(), the form
        // with the year in full.
        label->setText(bound.kind == BoundKind::Date ? shortDateText(record.date(bound.field))
                                                     : record.text(bound.field));
    }
    m_displaying = false;
}

void FormWindow::display()
{
    for (Binding& bound : m_bound)
        show(bound);
}

void FormWindow::displayField(int field)
{
    for (Binding& bound : m_bound) {
        if (bound.field == field)
            show(bound);
    }
}

// Returns false only for a date entry whose text does not parse; every other control is always
// taken.
bool FormWindow::take(Binding& bound, Refusal refusal)
{
    Record& record = *m_buffer;
    if (auto* entry = qobject_cast<QLineEdit*>(bound.control)) {
        if (bound.kind != BoundKind::Date) {
            // sameText decides whether to write, so an equal text leaves the field untouched.
            if (!sameText(entry->text(), record.text(bound.field)))
                record.setText(bound.field, entry->text());
            return true;
        }
        if (entry->text() == bound.shown) // not edited: the date keeps its exact value
            return true;
        // parseShortDate() gets today's day count along with the text; an empty result means the
        // text is not a date.
        const std::optional<DayCount> day = parseShortDate(entry->text(), clock().todayCount());
        if (!day) {
            // A quiet refusal leaves the focus alone and only reports false.
            if (refusal == Refusal::Focus)
                refuse(entry);
            return false;
        }
        record.setDate(bound.field, *day);
        // Showing the parsed date rewrites the entry in the standard form and updates shown, so a
        // second take finds it unedited.
        show(bound);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(bound.control)) {
        if (!sameText(memo->toPlainText(), record.text(bound.field)))
            record.setText(bound.field, memo->toPlainText());
    } else if (auto* box = qobject_cast<QAbstractButton*>(bound.control)) {
        // A box never touched keeps the field as it was (blank stays blank).
        if (box->isChecked() != (record.text(bound.field) == QLatin1String("Y")))
            record.setText(bound.field, yesNo(box->isChecked()));
    }
    return true;
}

bool FormWindow::take(Refusal refusal)
{
    // Every binding is taken even after a refusal, so later controls still reach the buffer; only
    // the first refused one beeps and gets the focus.
    bool taken = true;
    for (Binding& bound : m_bound) {
        if (!take(bound, refusal) && taken) {
            taken = false;
            refusal = Refusal::Quiet; // one beep, the first refused control
        }
    }
    return taken;
}

// A beep, and the control takes the focus back once the focus change under way (to OK, say)
// is over.
void FormWindow::refuse(QWidget* control)
{
    QApplication::beep();
    // A zero-delay timer with control as its context runs after the current focus change and is
    // dropped if the control is destroyed first.
    QTimer::singleShot(0, control, [control] {
        control->setFocus();
        if (auto* entry = qobject_cast<QLineEdit*>(control))
            entry->selectAll();
    });
}

// Text that would make the memo longer than its field is cut where it went in, a whole
// character at a time, so that the user sees where it stopped.
void FormWindow::limitMemo(QPlainTextEdit* memo, int width, int position, int added)
{
    // Deletions, and changes made while show() runs, are never cut.
    if (m_displaying || added <= 0)
        return;
    const QString text = memo->toPlainText();
    // Lengths count code points, not UTF-16 units, the same measure as countMemo().
    qsizetype excess = codePointCount(text) - width;
    if (excess <= 0)
        return;
    // end is clamped to the text in case the reported range runs past it.
    const int end = std::min<int>(position + added, static_cast<int>(text.size()));
    int cut = end;
    // Walks back from the end of the insertion, one code point per step and never past its start,
    // taking a surrogate pair as one. Inserting "abc" at 8 into a 10-wide memo holding 9 code
    // points gives excess 2, end 11 and cut 9, so "bc" goes and "a" stays.
    while (excess > 0 && cut > position) {
        --cut;
        if (cut > position && text.at(cut).isLowSurrogate() && text.at(cut - 1).isHighSurrogate())
            --cut;
        --excess;
    }
    QTextCursor cursor(memo->document());
    cursor.setPosition(cut);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    // Joining the previous edit block merges the cut into the edit that added the text, so one
    // undo takes back both.
    cursor.joinPreviousEditBlock();
    cursor.removeSelectedText();
    cursor.endEditBlock();
    QApplication::beep();
}

// Shows the code-point count against the field's width on the status line, in the measure
// limitMemo() cuts by.
void FormWindow::countMemo(QPlainTextEdit* memo, int width)
{
    statusLine()->showMessage(
        tr("%1 of %2 characters").arg(codePointCount(memo->toPlainText())).arg(width));
}

// The today field while it is still empty: a new record's date is the day it was written.
void FormWindow::fillToday()
{
    // A nonzero day count means the field was already set and is left alone; display() redraws
    // every control, since the date may be bound to more than one.
    if (m_todayField < 0 || m_buffer->date(m_todayField) != 0)
        return;
    m_buffer->setDate(m_todayField, clock().todayCount());
    display();
}

void FormWindow::focusFirst()
{
    if (m_setup.firstField.isEmpty())
        return; // none named: the focus stays where the window put it
    QWidget* first = body()->findChild<QWidget*>(m_setup.firstField);
    // A prompt has no focus of its own, so the buddy set in addControls() takes it; a name that
    // finds nothing leaves the focus where it is.
    if (auto* prompt = qobject_cast<QLabel*>(first); prompt && prompt->buddy())
        first = prompt->buddy(); // a prompt first: its control
    if (first)
        first->setFocus();
}

// Once Ended is recorded it sticks; acted() is still emitted for every action, so a waiting run()
// always wakes.
void FormWindow::act(Action action)
{
    if (m_action != Action::Ended)
        m_action = action;
    Q_EMIT acted();
}

// Replaces QDialog's closing with the Close action, so Esc and the close box go through run()'s
// close check instead of closing at once.
void FormWindow::reject()
{
    act(Action::Close);
}

QCoro::Task<OwnSave> FormWindow::saveOwnWay()
{
    return proceed();
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == body() && event->type() == QEvent::Paint && m_paintPicture) {
        QPainter painter(body());
        m_paintPicture(painter, m_picture, body()->rect());
        // Returning false lets body() paint its own contents over the picture.
        return false;
    }
    if (event->type() == QEvent::FocusIn && watched == m_todayOnFocus)
        fillToday(); // as soon as the control is reached
    // While the window runs, a date entry is taken as the focus leaves it, with a Focus refusal
    // that beeps and brings the focus back.
    if (event->type() == QEvent::FocusOut && isRunning()) {
        if (Binding* bound = bindingOf(watched); bound && bound->kind == BoundKind::Date)
            (void)take(*bound, Refusal::Focus);
    }
    return ProcedureWindow::eventFilter(watched, event);
}

// Every co_await below is followed by a check of form, since the window may be gone when the
// coroutine resumes.
QCoro::Task<FormWindow::SaveOutcome> FormWindow::save(QPointer<FormWindow> form)
{
    if (!form)
        co_return SaveOutcome::Stay;
    if (!form->take(Refusal::Focus))
        co_return SaveOutcome::Refused;
    form->fillToday();
    form->beforeSave();
    // Setup, thread and request are copied before the first suspension, so the insert and update
    // below do not read them through the form.
    const FormSetup setup = form->setup();
    Thread& thread = form->thread();
    const Request request = form->request();
    // The history record takes the buffer's values before the save, so Ctrl+' later recalls what
    // this OK accepted.
    if (setup.history)
        static_cast<Record&>(*setup.history) = form->buffer();

    QCoro::Task<OwnSave> own = form->saveOwnWay();
    const OwnSave step = co_await std::move(own);
    if (!form)
        co_return SaveOutcome::Stay;
    if (step == OwnSave::Saved)
        co_return SaveOutcome::Saved;
    if (step == OwnSave::Stay)
        co_return SaveOutcome::Stay;

    // An insert is stored whether or not any field changed; a failed insert goes back to the form.
    if (request == Request::Insert) {
        const bool added = co_await setup.table->insert(thread);
        co_return added ? SaveOutcome::Saved : SaveOutcome::Stay;
    }
    // An update with no change since the saved copy skips the relation manager and closes as
    // cancelled.
    if (!form->isChanged())
        co_return SaveOutcome::Unchanged;
    for (;;) {
        const bool updated = co_await setup.relation->update(thread);
        if (updated)
            co_return SaveOutcome::Saved;
        if (!form)
            co_return SaveOutcome::Stay;
        // Yes goes round the loop and tries the update again.
        const MessageButton again = co_await setup.table->errors().ask(
            thread, msg::RecordUpdateError, yesNoCancel(), MessageButton::Cancel);
        if (!form || !form->isRunning())
            co_return SaveOutcome::Stay;
        if (again == MessageButton::No)
            co_return SaveOutcome::Abandoned;
        if (again != MessageButton::Yes)
            co_return SaveOutcome::Stay;
    }
}

// Primes and shows the window, then loops: each acted() signal becomes an action, and a close or
// an OK may end the run with a response. Every wake checks the QPointer and isRunning(), since the
// window may have closed meanwhile.
QCoro::Task<Response> FormWindow::run(QPointer<FormWindow> form)
{
    if (!form)
        co_return Response::Cancelled;
    form->keepSavedCopy();
    form->display();
    form->start();
    // A reference into the form, read before the next suspension.
    const QString& caption = form->request() == Request::Insert ? form->m_setup.insertCaption
                                                                : form->m_setup.changeCaption;
    if (!caption.isEmpty())
        form->setWindowTitle(caption);
    form->opened();
    form->focusFirst();
    for (;;) {
        if (!form || !form->isRunning())
            co_return Response::Cancelled;
        // A false result from the wait ends the run as cancelled.
        const bool acted = co_await awaitSignal(form.data(), &FormWindow::acted);
        if (!acted || !form || !form->isRunning())
            co_return Response::Cancelled;
        // takeAction() resets the action to None, so a later acted() without a new act() finds
        // nothing to do.
        Action action = form->takeAction();
        if (action == Action::Ended)
            co_return Response::Cancelled;
        if (action == Action::Close) {
            // Whatever is still being typed counts: a value that cannot be taken is a change.
            const bool taken = form->take(Refusal::Quiet);
            if (taken && !form->isChanged()) {
                form->finish(Response::Cancelled);
                co_return Response::Cancelled;
            }
            const MessageButton answer = co_await form->m_setup.table->errors().ask(
                form->thread(), msg::SaveRecord, yesNoCancel(), MessageButton::Cancel);
            if (!form || !form->isRunning())
                co_return Response::Cancelled;
            if (answer == MessageButton::No) {
                form->finish(Response::Cancelled);
                co_return Response::Cancelled;
            }
            if (answer != MessageButton::Yes) {
                // Cancel on the question goes back to the form at its first field.
                form->focusFirst();
                continue;
            }
            action = Action::Ok; // Yes saves as OK does
        }
        if (action != Action::Ok)
            continue;
        const SaveOutcome outcome = co_await save(form);
        if (!form || !form->isRunning())
            co_return Response::Cancelled;
        switch (outcome) {
        // refuse() has already given the refused control the focus, so focusFirst() is not called
        // here.
        case SaveOutcome::Refused:
            continue;
        case SaveOutcome::Stay:
            form->focusFirst();
            continue;
        case SaveOutcome::Saved:
            form->finish(Response::Completed);
            co_return Response::Completed;
        // Nothing to store, or the user gave up after a failed update: the window closes as
        // cancelled.
        case SaveOutcome::Unchanged:
        case SaveOutcome::Abandoned:
            form->finish(Response::Cancelled);
            co_return Response::Cancelled;
        }
    }
}

} // namespace qly
