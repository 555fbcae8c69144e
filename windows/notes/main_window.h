#pragma once
// The main notes window, procedure "Main": the notes under four tabs, each with its own order
// and filter, type-ahead by topic, and the buttons that start every other window. The list and
// its buttons, keys and menu are the list window's; Main adds the tabs, the topic field and its
// check, the menu bar, the support mail and the printer setup.
//
// Start-up runs it once with no request and the program ends when it closes. Its own topic
// check runs a second copy in select mode, as a pick list: that copy ends Completed with the
// chosen note in the thread's notes buffer, or Cancelled. A copy run with the view request lists
// the notes and calls nothing.
//
// The windows it starts that are built elsewhere (the note form, the one-note report, the query
// report, the archive window) reach it as NoteProcedures; one that is missing leaves its button
// in place, enabled as it would be, starting nothing.
//
// "Find By..." (and the list menu's "&Query") asks the query form (note_query.h) and sets the
// query of the current tab; each tab keeps its own. "Print Find By's" takes what the list shows,
// the tab's filter and its query as one text (the query string), when it gets the focus and
// again when it is pressed, and hands it whole to the query report; with nothing to hand it
// says "No query string to print, Please run query First.".
//
// A copy that could only open the notes read-only (another copy has them) says so in its
// caption.

#include "core/dates.h"
#include "core/request.h"
#include "ui/list_window.h"

#include <functional>
#include <QPointer>
#include <QString>
#include <QStringList>

class QPrinter;

namespace qly {

class DocumentOpener;
class MessagePresenter;
class Thread;

// A window run on the caller's thread with a request while the caller waits.
using NoteProcedure = WindowProcedure;
// The query report, run on the caller's thread over the notes that pass filter.
using QueryReport = std::function<QCoro::Task<Response>(Thread&, QString, QPointer<QWidget>)>;

struct NoteProcedures
{
    NoteProcedure updateNote;          // the note form: insert, change or delete the buffer's note
    NoteProcedure printNote;           // the one-note report: process the buffer's note
    QueryReport printFindBy;           // the query report ("Print Find By's")
    std::function<void()> viewArchive; // the archive window, on its own thread
};

struct MainServices
{
    WindowServices windows;
    MessagePresenter* presenter = nullptr; // the About window's information box
    DocumentOpener* documents = nullptr;   // "Email Support"; none: nothing opens
    // "&Printer Setup"'s printer, made when first asked for; none: the command does nothing.
    std::function<QPrinter*()> printer;
    QString supportAddress;        // behind "mailto:"
    bool opensOnReminders = false; // "/CR" on the command line
    NoteProcedures procedures;
};

// Whether the command line asks to open on "Current Reminders": "/CR" in any case.
bool opensOnReminders(const QStringList& arguments);

// "mailto:" + address + "?subject=QLY4".
QString supportMailLink(const QString& address);

// The icon before a reminder date: 1 (the check mark) from any past day up to and including
// today + 3, 0 after that and when there is no date. Whether the note is done plays no part.
int reminderIcon(DayCount reminderDate, DayCount today);

// The type-ahead text holds at most this many characters.
inline constexpr int typeAheadLimit = ListWindow::kSearchLimit;

// Runs Main on thread with request (None, Select or View), modal to caller when there is one.
QCoro::Task<Response> mainNotes(MainServices services, Thread& thread, Request request,
                                QPointer<QWidget> caller);

// The main window the program started with (run with no request), while it runs; none when
// there is no such window. A pick-list copy is never it.
ListWindow* runningMain();

// Brings the running main window to the front, on "Current Reminders" when onCurrentReminders.
// A window standing modal over it comes to the front instead, and the tab stays as it is. False
// when no main window runs.
bool showRunningMain(bool onCurrentReminders);

// The running main window to the front on "Current Reminders": showRunningMain(true).
bool showCurrentReminders();

} // namespace qly
