#include "app/program_steps.h"

#include "app/reminder_service.h"
#include "app/start_folder.h"
#include "core/thread.h"
#include "data/note_managers.h"
#include "errors/builtin_messages.h"
#include "errors/error_manager.h"
#include "reports/note_reports.h"
#include "resources/icons.h"
#include "settings/settings_file.h"
#include "ui/help_window.h"
#include "ui/procedure_window.h"
#include "ui/qt_message_presenter.h"
#include "ui/screens.h"
#include "ui/shutdown.h"
#include "windows/archive/browse_arc.h"
#include "windows/edit/open_document.h"
#include "windows/edit/update_snotes.h"
#include "windows/notes/main_window.h"

#include <QApplication>
#include <QPrinter>

namespace qly {

ProgramSteps::ProgramSteps(Thread& mainThread)
    : m_thread(mainThread), m_documents(std::make_unique<DesktopDocumentOpener>())
{
}

// Made when first asked for: a printer reaches for the print system (its plug-in, the print
// server), which the start need not wait for.
QPrinter* ProgramSteps::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    return m_printer.get();
}

ProgramSteps::~ProgramSteps() = default;

void ProgramSteps::nameHelpFile(const QString& fileName)
{
    // Only the name is recorded; the help book opens it when asked, from beside the program in a
    // build folder or from the installed data folder.
    m_helpFileName = fileName;
    m_help = std::make_unique<HelpBook>(
        helpFolder(QCoreApplication::applicationDirPath(), QStringLiteral(QUILLARY_HELP_FROM_BIN)));
}

void ProgramSteps::initErrorManager()
{
    m_presenter = std::make_unique<QtMessagePresenter>();
    m_errors = std::make_unique<ErrorManager>(*m_presenter);
    m_errors->addRows(builtinMessages());
    m_errors->setCategory(builtinCategory());
}

void ProgramSteps::setUpTableManagers()
{
    setUpNoteManagers(*m_errors);
}

void ProgramSteps::openSettings(const QString& fileName)
{
    m_settings = std::make_unique<SettingsFile>();
    m_settings->open(fileName); // a missing or unreadable file simply gives the defaults
    m_screens = std::make_unique<SystemScreens>();
}

QCoro::Task<> ProgramSteps::runMainWindow()
{
    // A data file from before the search index gains it here, with a window the user can stop,
    // rather than in the tables' first open, with none: the program would look frozen.
    (void)co_await buildSearchIndexes(findSearchIndexWork(noteSearchIndexTables()),
                                      WindowServices{nullptr, m_screens.get(), nullptr}, m_thread,
                                      programIcon(), m_searchIndex);
    MainServices services;
    services.windows = WindowServices{m_settings.get(), m_screens.get(), m_help.get()};
    services.presenter = m_presenter.get();
    services.documents = m_documents.get();
    services.printer = [this] { return printer(); };
    services.supportAddress = QStringLiteral(QUILLARY_SUPPORT_ADDRESS);
    services.opensOnReminders = opensOnReminders(QApplication::arguments());
    const NoteFormServices form{services.windows, services.presenter, services.documents};
    services.procedures.updateNote = [form](Thread& thread, Request request,
                                            QPointer<QWidget> caller) {
        return updateSNotes(form, thread, request, caller);
    };
    report::ReportServices reports;
    reports.windows = services.windows;
    reports.errors = m_errors.get();
    reports.printer = [this] { return printer(); }; // the main window's setup reaches the reports
    reports.icon = programIcon();
    services.procedures.printNote = [reports](Thread& thread, Request request,
                                              QPointer<QWidget> caller) {
        return printNote(reports, thread, request, caller);
    };
    services.procedures.printFindBy = [reports](Thread& thread, QString filter,
                                                QPointer<QWidget> caller) {
        return multiNote(reports, thread, std::move(filter), caller);
    };
    // "View Archive": one more archive window on a Thread of its own, with its report.
    ArchiveServices archive;
    archive.windows = services.windows;
    archive.printArchived = [reports](Thread& thread, Request request, QPointer<QWidget> caller) {
        return printNote1(reports, thread, request, caller);
    };
    services.procedures.viewArchive = [archive] { startArchive(archive); };
    // While the main window runs: the reminders due are summed up now and at every turn of
    // the day, when the lists read again.
    ReminderService reminders;
    reminders.startAfterFirstPaint();
    const Response response = co_await mainNotes(services, m_thread, Request::None, nullptr);
    (void)response; // the program ends however the window closed
    // Windows still open on other threads close now, before the services go.
    co_await closeEveryProcedure();
}

void ProgramSteps::closeSettings()
{
    if (m_settings)
        m_settings->close();
    m_settings.reset();
}

void ProgramSteps::tearDownTableManagers()
{
    tearDownNoteManagers();
}

void ProgramSteps::releaseErrorManager()
{
    m_errors.reset();
    m_presenter.reset();
}

} // namespace qly
