/*
 * Builds and runs the note edit form. noteFormSetup describes the notes table, its relations,
 * captions and the today-date rule. NoteForm, a FormWindow, lays out controls from kLayout, binds
 * record fields through kBound, and wires the calendar, Send Mail and GoToURL buttons. Each button
 * handler is a coroutine holding a QPointer to the form and checks it again after every co_await,
 * because the window can close while a box is up. saveOwnWay hands the save to archiveOnOk, and
 * updateSNotes gives runFormProcedure a factory for the form.
 */
#include "windows/edit/update_snotes.h"

#include "core/procedure.h"
#include "core/thread.h"
#include "data/note_managers.h"
#include "errors/program_messages.h"
#include "resources/icons.h"
#include "ui/dialog_units.h"
#include "ui/edit_commands.h"
#include "ui/form_procedure.h"
#include "ui/link_area.h"
#include "windows/edit/mail_actions.h"
#include "windows/edit/open_document.h"
#include "windows/edit/popup_calendar.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace qly {

NoteRecord& noteFormHistory()
{
    // A function-local static, built on the first call and kept until the program exits, so every
    // note form in the run recalls from the same record.
    static NoteRecord history;
    return history;
}

namespace {

// The edit menu's commands; buildMenuBar adds them to the menu bar along with the status line.
const EditCommand kEdit[] = {
    {"?COPY", "&Copy", "Use on highlighted text", EditAction::Copy},
    {"?PASTE", "&Paste", "", EditAction::Paste},
    {"?CUT", "C&ut", "Use on highlighted text", EditAction::Cut},
};

// The form's controls in tab order, as laid out (dialog units).
const FormControlRow kLayout[] = {
    {FormControlKind::Entry,
     {{40, 6, 226, 13}, {.name = "?SNO:TOPIC", .toolTip = "Topic max length is 60 characters"}}},
    {FormControlKind::Check, {{280, 7, 70, 12}, {.name = "?SNO:DONE", .text = "Done"}}},
    {FormControlKind::Prompt, {{8, 8, 30, 10}, {.name = "?SNO:TOPIC:PROMPT", .text = "Topic:"}}},
    {FormControlKind::Entry, {{166, 22, 64, 13}, {.name = "?SNO:REMINDERDATE"}}},
    {FormControlKind::Button,
     {{233, 21, 17, 15},
      {.name = "?POPCALENDAR", .toolTip = "Pop-up calendar", .helpKeyword = "Pop-up calendar"},
      "cal1.ico"}},
    {FormControlKind::Memo, {{8, 50, 349, 150}, {.name = "?SNO:MAINMEMO"}}},
    {FormControlKind::Prompt,
     {{8, 209, 56, 10}, {.name = "?SNO:EMAILADDRESS:PROMPT", .text = "Email Address:"}}},
    {FormControlKind::Entry, {{66, 207, 200, 13}, {.name = "?SNO:EMAILADDRESS"}}},
    {FormControlKind::Button,
     {{274, 206, 70, 15},
      {.name = "?BUTTON5", .text = "Send Mail", .toolTip = "Mails Note as EMAIL to this address"}}},
    {FormControlKind::Prompt, {{8, 227, 56, 10}, {.name = "?SNO:URL:PROMPT", .text = "URL:"}}},
    {FormControlKind::Entry, {{66, 225, 200, 13}, {.name = "?SNO:URL"}}},
    {FormControlKind::Button,
     {{274, 224, 70, 15},
      {.name = "?BUTTON6", .text = "GoToURL", .toolTip = "Starts default browser with this URL"}}},
    {FormControlKind::Check,
     {{8, 246, 120, 12},
      {.name = "?SNO:REMINDER", .text = "Archive This Record?", .helpKeyword = "Archive"}}},
    {FormControlKind::Button, {{196, 268, 62, 18}, {.name = "?OK", .text = "OK"}}},
    {FormControlKind::Button, {{264, 268, 62, 18}, {.name = "?CANCEL", .text = "Cancel"}}},
    {FormControlKind::Button, {{330, 268, 28, 18}, {.name = "?HELP", .text = "Help"}}},
    {FormControlKind::Prompt, {{8, 24, 22, 10}, {.name = "?STRING4", .text = "Date:"}}},
    {FormControlKind::Display, {{32, 24, 60, 10}, {.name = "?SNO:NOTEDATE"}}},
    {FormControlKind::Prompt,
     {{106, 24, 58, 10}, {.name = "?SNO:REMINDERDATE:PROMPT", .text = "Reminder Date:"}}},
    {FormControlKind::Prompt, {{8, 40, 30, 10}, {.name = "?SNO:MAINMEMO:PROMPT", .text = "Memo:"}}},
};

// The fields the controls edit; Ctrl+' brings back the last accepted note's value in seven.
const BoundControl kBound[] = {
    {"?SNO:TOPIC", "SNO:TOPIC", BoundKind::Text, Recall::On},
    {"?SNO:DONE", "SNO:DONE", BoundKind::Flag, Recall::On},
    {"?SNO:REMINDERDATE", "SNO:REMINDERDATE", BoundKind::Date, Recall::On},
    {"?SNO:MAINMEMO", "SNO:MAINMEMO", BoundKind::Text, Recall::On},
    {"?SNO:EMAILADDRESS", "SNO:EMAILADDRESS", BoundKind::Text, Recall::On},
    {"?SNO:URL", "SNO:URL", BoundKind::Text, Recall::On},
    {"?SNO:REMINDER", "SNO:REMINDER", BoundKind::Flag, Recall::On},
    {"?SNO:NOTEDATE", "SNO:NOTEDATE", BoundKind::Date},
};

// Builds a fresh setup on each call: the constructor uses one for the window and updateSNotes uses
// another for runFormProcedure.
FormSetup noteFormSetup()
{
    const NoteManagers& managers = noteManagers();
    FormSetup setup;
    setup.procedure = QStringLiteral("UpdateSNotes");
    setup.design = QSize(365, 293);
    setup.table = managers.notes;
    setup.relation = managers.notesRelation;
    setup.others = {managers.archiveRelation};
    // The setup keeps a pointer to the shared static record, not a copy of it, so it stays valid
    // for the whole run.
    setup.history = &noteFormHistory();
    setup.insertCaption = QStringLiteral("Adding a Notes Record");
    setup.changeCaption = QStringLiteral("Changing a Notes Record");
    setup.firstField = QStringLiteral("?SNO:TOPIC");
    // A new note takes today's date the first time it is edited; a note's date never changes.
    setup.todayField = QStringLiteral("SNO:NOTEDATE");
    setup.todayOnFocus = QStringLiteral("?SNO:TOPIC");
    return setup;
}

class NoteForm final : public FormWindow
{
public:
    // kBound refers to controls by the names kLayout gives them, so bind runs after addControls.
    NoteForm(const NoteFormServices& services, Thread& thread, Request request, QWidget* caller)
        : FormWindow(services.windows, noteFormSetup(), thread, request, caller),
          m_services(services)
    {
        setWindowTitle(QStringLiteral("Update the Notes File"));
        setFont(windowFont());
        setBackgroundPicture(QStringLiteral("notepad.bmp"), paintPicture); // ruled paper
        buildMenuBar();
        addControls(kLayout, iconFor);
        bind(kBound);
        // The Help button is hidden but is still handed to helpFrom.
        auto* help = control<QPushButton>("?HELP");
        help->hide();
        helpFrom(help);
        connect(control<QPushButton>("?POPCALENDAR"), &QPushButton::clicked, this,
                [this] { spawn(pickReminderDate(QPointer<NoteForm>(this))); });
        connect(control<QPushButton>("?BUTTON5"), &QPushButton::clicked, this,
                [this] { spawn(sendMail(QPointer<NoteForm>(this))); });
        // take's result is discarded, so the URL opens whether or not take refuses.
        connect(control<QPushButton>("?BUTTON6"), &QPushButton::clicked, this, [this] {
            (void)take(Refusal::Quiet);
            open(webLink(note()));
        });
    }

    // Assumes the framework's buffer really is a NoteRecord; the cast is not checked.
    NoteRecord& note() const { return static_cast<NoteRecord&>(buffer()); }
    const NoteFormServices& services() const { return m_services; }

protected:
    // The hot areas over "Send Mail" and "GoToURL", once the window is up.
    void opened() override { layHotAreas(); }

    // A new QPointer is made on each call, so archiveOnOk can tell when the form is gone after
    // awaiting.
    QCoro::Task<OwnSave> saveOwnWay() override { return archiveOnOk(QPointer<NoteForm>(this)); }

private:
    void buildMenuBar()
    {
        auto* bar = new QMenuBar(this);
        bar->setObjectName(QStringLiteral("?MenuBar"));
        addEditCommands(bar, kEdit, statusLine());
        // Assumes the framework gave the window a QVBoxLayout; the cast is not checked.
        static_cast<QVBoxLayout*>(layout())->setMenuBar(bar);
    }

    // The two link areas over "Send Mail" and "GoToURL", beneath their buttons.
    void layHotAreas()
    {
        LinkArea::over(control<QPushButton>("?BUTTON5"), QStringLiteral("?HOTAREA1"),
                       [this] { open(mailAddressLink(note())); });
        LinkArea::over(control<QPushButton>("?BUTTON6"), QStringLiteral("?HOTAREA2"),
                       [this] { open(webLink(note())); });
    }

    // Without a DocumentOpener in the services, links are silently not opened.
    void open(const QString& link)
    {
        if (m_services.documents)
            openDocument(*m_services.documents, link);
    }

    static QCoro::Task<> pickReminderDate(QPointer<NoteForm> form);
    static QCoro::Task<> sendMail(QPointer<NoteForm> form);
    static QCoro::Task<OwnSave> archiveOnOk(QPointer<NoteForm> form);

    NoteFormServices m_services;
};

// If take refuses, the calendar is never shown. The note's current reminder date is the calendar's
// starting point.
QCoro::Task<> NoteForm::pickReminderDate(QPointer<NoteForm> form)
{
    if (!form || !form->take(Refusal::Focus))
        co_return;
    const NoteFormServices services = form->services();
    const std::optional<DayCount> picked =
        co_await popupCalendar(services.windows, services.presenter, form->thread(),
                               form->note().reminderDate(), QPointer<QWidget>(form.data()));
    // The form may have closed while the calendar was open; the buffer must not be touched then.
    if (!form)
        co_return;
    if (picked) // leaving without a pick keeps the date the note had
        form->note().setReminderDate(*picked);
    // Runs whether or not a date was picked, so the control always shows the buffer's date.
    form->displayField(NoteRecord::ReminderDate);
}

// With no presenter, the notice is skipped and the mail opens straight away.
QCoro::Task<> NoteForm::sendMail(QPointer<NoteForm> form)
{
    if (!form)
        co_return;
    (void)form->take(Refusal::Quiet);
    if (MessagePresenter* presenter = form->services().presenter) {
        const MessageButton pressed =
            co_await showProgramMessage(*presenter, form->thread(), ProgramMessage::SendMailNotice);
        (void)pressed; // the box only informs
        // The form may have been closed while the notice was shown.
        if (!form)
            co_return;
    }
    // The mail link opens first; the clipboard then receives the text built from the same note.
    form->open(mailLink(form->note()));
    QApplication::clipboard()->setText(clipboardText(form->note()));
}

// The "Stop" box for an archive copy that could not be stored: Abort ends the program, Ignore
// goes on to save the note as it is.
QCoro::Task<bool> ignoreFailedArchiveCopy(Thread& thread, store::StoreError error)
{
    // The box belongs to the archive table's error manager, not the form's.
    ErrorManager& errors = noteManagers().archive->errors();
    const QStringList failure{error.describe()};
    const MessageButton pressed =
        co_await errors.show(thread, ProgramMessage::ArchiveCopyRefused, failure);
    // Any button other than Ignore ends the program through terminate and returns false.
    if (pressed == MessageButton::Ignore)
        co_return true;
    errors.terminate(3);
    co_return false;
}

// "Archive This Record?" ticked on OK: the note moves into the archive instead of being saved.
QCoro::Task<OwnSave> NoteForm::archiveOnOk(QPointer<NoteForm> form)
{
    // Only an exact "Y" in the reminder field, bound to the "Archive This Record?" box, starts the
    // move. An empty or any other value returns Proceed, so the form saves normally.
    if (!form || form->note().reminder() != QLatin1String("Y"))
        co_return OwnSave::Proceed;
    // An insert request moves the note as New, because a new note never entered notes; any other
    // request moves it as Stored.
    const ArchiveMoveOutcome moved = co_await moveToArchive(
        form->thread(), form->request() == Request::Insert ? NoteOrigin::New : NoteOrigin::Stored);
    // If the form closed during the move, Stay is returned whatever the move's outcome.
    if (!form)
        co_return OwnSave::Stay;
    if (moved.ok())
        co_return OwnSave::Saved;
    // An OpenFailed step skips the Stop box and falls through to Proceed. Any other failed step
    // shows the box; Abort ends the program and returns Stay.
    if (moved.failedStep != ArchiveMoveStep::OpenFailed) {
        const bool ignored = co_await ignoreFailedArchiveCopy(form->thread(), moved.error);
        if (!ignored || !form)
            co_return OwnSave::Stay;
    }
    co_return OwnSave::Proceed; // ignored: the note is saved as it is, its mark with it
}

} // namespace

// The factory captures thread by reference, so thread must outlive every call runFormProcedure
// makes to it. caller.data() is null if the caller has already closed.
QCoro::Task<Response> updateSNotes(NoteFormServices services, Thread& thread, Request request,
                                   QPointer<QWidget> caller)
{
    return runFormProcedure(noteFormSetup(), thread, request, [services, &thread, request, caller] {
        return new NoteForm(services, thread, request, caller.data());
    });
}

} // namespace qly
