#include "windows/archive/update_snotes1.h"

#include "core/procedure.h"
#include "core/thread.h"
#include "data/note_managers.h"
#include "resources/icons.h"
#include "ui/dialog_units.h"
#include "ui/form_procedure.h"

#include <memory>
#include <QLineEdit>
#include <QPushButton>

namespace qly {

NoteRecord& archiveFormHistory()
{
    static NoteRecord history(NoteRecord::archiveLayout());
    return history;
}

namespace {

// The form's controls in tab order, as laid out (dialog units).
const FormControlRow kLayout[] = {
    {FormControlKind::Prompt, {{8, 8, 30, 10}, {.name = "?SNO:TOPIC:PROMPT", .text = "Topic:"}}},
    {FormControlKind::Entry,
     {{40, 6, 226, 13}, {.name = "?ARC:TOPIC", .toolTip = "Topic max length is 60 characters"}}},
    {FormControlKind::Button, {{124, 236, 60, 18}, {.name = "?OK", .text = "OK"}}},
    {FormControlKind::Button, {{188, 236, 60, 18}, {.name = "?CANCEL", .text = "Cancel"}}},
    {FormControlKind::Button,
     {{252, 236, 60, 18},
      {.name = "?PRINT", .text = "&Print", .toolTip = "Print information"},
      "printer.ico"}},
    {FormControlKind::Button, {{8, 236, 40, 18}, {.name = "?HELP", .text = "Help"}}},
    {FormControlKind::Prompt, {{8, 24, 22, 10}, {.name = "?STRING4", .text = "Date:"}}},
    {FormControlKind::Entry, {{32, 22, 64, 13}, {.name = "?ARC:NOTEDATE"}}},
    {FormControlKind::Prompt,
     {{106, 24, 58, 10}, {.name = "?SNO:REMINDERDATE:PROMPT", .text = "Reminder Date:"}}},
    {FormControlKind::Entry, {{166, 22, 64, 13}, {.name = "?ARC:REMINDERDATE"}}},
    {FormControlKind::Prompt, {{8, 40, 30, 10}, {.name = "?SNO:MAINMEMO:PROMPT", .text = "Memo:"}}},
    {FormControlKind::Memo, {{8, 50, 304, 180}, {.name = "?ARC:MAINMEMO"}}},
};

// The fields the controls edit; Ctrl+' brings back the last accepted archived note's value.
const BoundControl kBound[] = {
    {"?ARC:TOPIC", "ARC:TOPIC", BoundKind::Text, Recall::On},
    {"?ARC:NOTEDATE", "ARC:NOTEDATE", BoundKind::Date, Recall::On},
    {"?ARC:REMINDERDATE", "ARC:REMINDERDATE", BoundKind::Date, Recall::On},
    {"?ARC:MAINMEMO", "ARC:MAINMEMO", BoundKind::Text, Recall::On},
};

FormSetup archiveFormSetup()
{
    const NoteManagers& managers = noteManagers();
    FormSetup setup;
    setup.procedure = QStringLiteral("UpdateSNotes1");
    setup.design = QSize(320, 259);
    setup.table = managers.archive;
    setup.relation = managers.archiveRelation;
    setup.history = &archiveFormHistory();
    setup.inserts = Inserts::Refused;
    setup.changeCaption = QStringLiteral("Changing a Notes Record");
    setup.firstField = QStringLiteral("?SNO:TOPIC:PROMPT"); // the focus starts in the topic
    setup.todayField = QStringLiteral("ARC:NOTEDATE");      // on OK, when it is still empty
    return setup;
}

class ArchivedNoteForm final : public FormWindow
{
public:
    // printing: true while "&Print" runs; the procedure waits for it before its tables close.
    ArchivedNoteForm(const ArchiveServices& services, std::shared_ptr<bool> printing,
                     Thread& thread, Request request, QWidget* caller)
        : FormWindow(services.windows, archiveFormSetup(), thread, request, caller),
          m_services(services), m_printing(std::move(printing))
    {
        setWindowTitle(QStringLiteral("Update the ARCHIVED Notes File"));
        setFont(windowFont());
        setHelpKeyword(QStringLiteral("UpdateSNotes"));                    // the note form's topic
        setBackgroundPicture(QStringLiteral("notepad.bmp"), paintPicture); // ruled paper
        addControls(kLayout, iconFor);
        bind(kBound);
        for (const char* date : {"?ARC:NOTEDATE", "?ARC:REMINDERDATE"})
            control<QLineEdit>(date)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* help = control<QPushButton>("?HELP");
        help->hide();
        helpFrom(help);
        connect(control<QPushButton>("?PRINT"), &QPushButton::clicked, this,
                [this] { spawn(print(QPointer<ArchivedNoteForm>(this))); });
    }

private:
    // "&Print": every archived note, through the report on this thread. The report moves the
    // thread's Arcnotes buffer and position through the whole table; the form's record is put
    // back when it returns, so the form, and a later OK, go on with the note shown.
    static QCoro::Task<> print(QPointer<ArchivedNoteForm> form)
    {
        if (!form || *form->m_printing || !form->m_services.printArchived)
            co_return;
        (void)form->take(Refusal::Quiet);
        const std::shared_ptr<bool> printing = form->m_printing;
        *printing = true;
        const WindowProcedure report = form->m_services.printArchived;
        {
            const KeptRecord kept = form->keepRecord();
            const Response printed = co_await report(form->thread(), Request::None, form.data());
            (void)printed; // the form stays open whatever the report did
        }
        *printing = false;
    }

    ArchiveServices m_services;
    std::shared_ptr<bool> m_printing;
};

} // namespace

QCoro::Task<Response> updateSNotes1(ArchiveServices services, Thread& thread, Request request,
                                    QPointer<QWidget> caller)
{
    // A report started by "&Print" may still read the table when the form has gone (the program
    // is closing): the table closes once it has ended.
    const auto printing = std::make_shared<bool>(false);
    return runFormProcedure(
        archiveFormSetup(), thread, request,
        [services, printing, &thread, request, caller] {
            return new ArchivedNoteForm(services, printing, thread, request, caller.data());
        },
        [printing] { return *printing; });
}

} // namespace qly
