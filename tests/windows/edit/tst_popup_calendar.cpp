// The pop-up calendar driven by its keys, fields and cells: how each month fills the grid, which
// day is drawn sunken, the "Date Out Of Range" boxes at both ends of the calendar, what a click
// picks and the ways of leaving without a pick, and the window itself (names, layout, modality,
// centring).

#include "core/clock.h"
#include "core/dates.h"
#include "core/procedure.h"
#include "core/thread.h"
#include "support/scripted_presenter.h"
#include "support/task_runner.h"
#include "ui/dialog_units.h"
#include "ui/procedure_window.h"
#include "ui/qt_message_presenter.h"
#include "ui/screens.h"
#include "windows/edit/popup_calendar.h"

#include <optional>
#include <QDate>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace qly;
using namespace qly::test;

namespace {

using Pick = std::optional<DayCount>;

// The only screen OneScreen reports, 1024 by 768. QRect::center gives (511, 383) here, and
// isModalToItsCallerAndCentred measures the calendar's frame centre against that point.
const QRect kScreen(0, 0, 1024, 768);

// A screen source with one fixed screen, so where the calendar is placed depends on kScreen and
// not on the monitors of the machine running the tests.
class OneScreen final : public ScreenSource
{
public:
    QList<QRect> availableGeometries() const override { return {kScreen}; }
};

// Finds the calendar among the running procedure windows by its procedure name and returns the
// first match. Once the window has finished it returns nullptr, which is how the pick and leaving
// tests confirm the window closed.
ProcedureWindow* calendarWindow()
{
    for (ProcedureWindow* window : ProcedureWindow::runningWindows()) {
        if (window->procedure() == QLatin1String("PopupCalendar"))
            return window;
    }
    return nullptr;
}

template <class Control> Control* control(QWidget* window, const QString& name)
{
    // findChild searches every descendant by object name and returns nullptr when no child of that
    // type has the name. The QVERIFY checks after lookups rely on this.
    return window->findChild<Control*>(name);
}

// Cells are numbered 1 to 37 from the top left. Each has a clickable frame "?REGION<n>" and a day
// label "?STRING<n>" over it.
QWidget* region(QWidget* window, int cell)
{
    return control<QFrame>(window, QStringLiteral("?REGION%1").arg(cell));
}

// Returns the label text as drawn, including the leading space that single digits get after the
// first row. opensOnTodaysMonthWithoutAStartDate compares that text exactly.
QString cellText(QWidget* window, int cell)
{
    return control<QLabel>(window, QStringLiteral("?STRING%1").arg(cell))->text();
}

// The day number in each of the 37 cells, 0 for a blank one.
QList<int> grid(QWidget* window)
{
    // Cell n lands at index n - 1, so the list lines up with expectedGrid.
    QList<int> days;
    // trimmed() drops the padding space and toInt() yields 0 for an empty label, so " 9" becomes 9
    // and a blank cell becomes 0.
    for (int cell = 1; cell <= 37; ++cell)
        days.append(cellText(window, cell).trimmed().toInt());
    return days;
}

// The cells drawn sunken.
QList<int> sunkenCells(QWidget* window)
{
    // Collects 1-based cell numbers in ascending order; a correct calendar gives one cell or none.
    QList<int> cells;
    for (int cell = 1; cell <= 37; ++cell) {
        const auto* frame = control<QFrame>(window, QStringLiteral("?REGION%1").arg(cell));
        if (frame->frameShadow() == QFrame::Sunken)
            cells.append(cell);
    }
    return cells;
}

// Builds the 37 expected cell values: day d goes to zero-based index leading + d - 1 and every
// other cell stays 0. For May 2004, leading 6 and 31 days put the 1st at index 6 (cell 7) and the
// 31st at index 36 (cell 37), so leading + days must not exceed 37.
QList<int> expectedGrid(int leading, int days)
{
    QList<int> cells(37, 0);
    for (int day = 1; day <= days; ++day)
        cells[leading + day - 1] = day;
    return cells;
}

int field(QWidget* window, const char* name)
{
    // Reads the spin box's value, which the calendar resets to the month it moved to rather than
    // to what was typed.
    return control<QSpinBox>(window, QLatin1String(name))->value();
}

// Types text into a spin field and commits it with Enter, as a user does.
void typeInto(QWidget* window, const char* name, const QString& text)
{
    // Drives the field by keys so the calendar sees the same editing and commit that a user makes.
    auto* spin = control<QSpinBox>(window, QLatin1String(name));
    spin->setFocus();
    // Ctrl+A selects the field's current text so the typed text replaces it instead of being added
    // to it.
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, text);
    // Return commits the edit; until then the calendar has nothing to move to.
    QTest::keyClick(spin, Qt::Key_Return);
}

void click(QWidget* widget, Qt::MouseButton button)
{
    // Clicks at the widget's centre with no modifiers held.
    QTest::mouseClick(widget, button, {}, widget->rect().center());
}

// The ways leavingWithoutAPick leaves the calendar; each one must end the task with an empty pick
// and no window left.
enum class Leaving
{
    EscapeOnTheGrid,
    EscapeInTheYearField,
    RightButtonOnADay,
    RightButtonOnTheMonthField,
    CloseBox,
    WindowDeleted
};

// The '|' marks a line break. The scripted presenter records the text as written here, while
// theRangeBoxStaysUntilAnswered swaps '|' for '\n' to match a real QMessageBox.
const QString kBefore =
    QStringLiteral("You cannot use the calendar for|dates before the year 1801");
const QString kAfter = QStringLiteral("You cannot use the calendar for|dates after the year 2099");

} // namespace

// Registers Leaving with the meta-type system so that QTest::addColumn<Leaving> and QFETCH can
// carry it in test data.
Q_DECLARE_METATYPE(Leaving)

class PopupCalendarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void opensOnTodaysMonthWithoutAStartDate();
    void fillsTheMonth_data();
    void fillsTheMonth();
    void keysMoveByMonthAndYear_data();
    void keysMoveByMonthAndYear();
    void fieldsSetTheMonthAndYear_data();
    void fieldsSetTheMonthAndYear();
    void fieldArrowsStepLikeTyping();
    void theRangeBoxStaysUntilAnswered_data();
    void theRangeBoxStaysUntilAnswered();
    void sunkenDayFollowsTheStartDate_data();
    void sunkenDayFollowsTheStartDate();
    void clickingADayPicksIt_data();
    void clickingADayPicksIt();
    void clickingABlankCellDoesNothing();
    void leavingWithoutAPick_data();
    void leavingWithoutAPick();
    void windowHasItsControlsWhereTheDesignPutsThem();
    void isModalToItsCallerAndCentred();

private:
    // Starts the calendar on m_thread with start (an invalid QDate for none) and an optional
    // caller. Returns its window once exposed, or nullptr.
    ProcedureWindow* open(QDate start, QWidget* caller = nullptr);

    // 15 May 2004 falls on a Saturday, so May 2004 has six blank leading cells and the 15th is
    // cell 21.
    FixedClock m_clock{QDate(2004, 5, 15)};
    OneScreen m_screens;
    // Records each message box's spec instead of showing it, so range boxes can be checked without
    // answering them.
    ScriptedPresenter m_presenter;
    // Held in an optional so init can build a fresh thread for each test and cleanup can end it
    // after the task.
    std::optional<Thread> m_thread;
    // The running calendar task. Its result is the picked day count, or empty when the calendar is
    // left without a pick.
    std::optional<TaskRunner<Pick>> m_run;
};

void PopupCalendarTest::init()
{
    // Puts the clock back to the fixed day before installing it, so every test starts on 15 May
    // 2004.
    m_clock.set(QDate(2004, 5, 15));
    setClock(&m_clock);
    // Clears boxes recorded by earlier tests so that shown() holds only this test's boxes.
    m_presenter.clear();
    m_thread.emplace(QStringLiteral("main"));
}

void PopupCalendarTest::cleanup()
{
    // A window left open by a failed check.
    if (ProcedureWindow* window = calendarWindow())
        window->finish(Response::Cancelled);
    // The task must be done before m_run and m_thread are reset below, since it runs on that
    // thread.
    if (m_run)
        QTRY_VERIFY(m_run->done());
    // Waits for every procedure to end, so none carries into the next test.
    QTRY_COMPARE(liveProcedures(), 0); // the range boxes
    // The task is reset before the thread; in the other order the task would outlive the thread it
    // runs on.
    m_run.reset();
    m_thread.reset();
    // Uninstalls the fixed clock so it is not read after the test ends.
    setClock(nullptr);
}

ProcedureWindow* PopupCalendarTest::open(QDate start, QWidget* caller)
{
    // Only the screen source is given; with no settings file the window has no saved place to
    // read.
    const WindowServices services{nullptr, &m_screens, nullptr};
    // An invalid start date passes 0, and the calendar then opens on the clock's today. The caller
    // is wrapped in a QPointer so that deleting it leaves a null pointer instead of a dangling
    // one.
    m_run.emplace(popupCalendar(services, &m_presenter, *m_thread,
                                start.isValid() ? fromQDate(start) : 0, QPointer<QWidget>(caller)));
    ProcedureWindow* window = calendarWindow();
    // A window that never becomes exposed returns nullptr, so the caller's QVERIFY fails instead
    // of the checks running on a hidden window.
    if (window && !QTest::qWaitForWindowExposed(window))
        return nullptr;
    return window;
}

// With no start date the calendar shows the clock's month and sinks today's cell.
void PopupCalendarTest::opensOnTodaysMonthWithoutAStartDate()
{
    ProcedureWindow* window = open(QDate());
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("May 2004"));
    // Six leading blanks put the 1st in cell 7.
    QCOMPARE(cellText(window, 7), QStringLiteral("1"));
    // Single digits stand alone in the first row only.
    QCOMPARE(cellText(window, 8), QStringLiteral(" 2"));
    QCOMPARE(cellText(window, 14), QStringLiteral(" 8"));
    QCOMPARE(cellText(window, 15), QStringLiteral(" 9"));
    QCOMPARE(cellText(window, 16), QStringLiteral("10"));
    // Cell 21 is the 6 leading blanks plus the 15th.
    QCOMPARE(sunkenCells(window), QList<int>{21});
    QCOMPARE(field(window, "?MONTHNUMBER"), 5);
    QCOMPARE(field(window, "?YEARNUMBER"), 2004);

    // Escape on the window ends the task without a pick.
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(m_run->done());
    QCOMPARE(m_run->result(), Pick());
}

// leading is the weekday of the 1st, counted from Sunday as 0: 1 February 2009 is a Sunday (0) and
// 1 February 2000 a Tuesday (2). The February rows cover the leap rules: 2000 and 2004 have 29
// days, while 1900 and 2001 have 28.
void PopupCalendarTest::fillsTheMonth_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("leading");
    QTest::addColumn<int>("days");

    QTest::newRow("February 2009 fills cells 1 to 28")
        << QDate(2009, 2, 10) << "February 2009" << 0 << 28;
    QTest::newRow("May 2004 ends in cells 36 and 37")
        << QDate(2004, 5, 15) << "May 2004" << 6 << 31;
    QTest::newRow("February 2000 has 29 days") << QDate(2000, 2, 29) << "February 2000" << 2 << 29;
    QTest::newRow("February 2004 has 29 days") << QDate(2004, 2, 3) << "February 2004" << 0 << 29;
    QTest::newRow("February 1900 has 28 days") << QDate(1900, 2, 28) << "February 1900" << 4 << 28;
    QTest::newRow("February 2001 has 28 days") << QDate(2001, 2, 1) << "February 2001" << 4 << 28;
    QTest::newRow("April has 30 days") << QDate(2004, 4, 30) << "April 2004" << 4 << 30;
    // A start outside 1801 to 2099 opens on its own month without a range box; only a move checks
    // the range.
    QTest::newRow("a start in 1800 shows its month unchecked")
        << QDate(1800, 12, 29) << "December 1800" << 1 << 31;
    QTest::newRow("a start after 2099 shows its month unchecked")
        << QDate(2150, 7, 4) << "July 2150" << 3 << 31;
}

// Each month fills from cell leading + 1, and only the start day is sunken.
void PopupCalendarTest::fillsTheMonth()
{
    QFETCH(QDate, start);
    QFETCH(QString, caption);
    QFETCH(int, leading);
    QFETCH(int, days);

    ProcedureWindow* window = open(start);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), caption);
    QCOMPARE(grid(window), expectedGrid(leading, days));
    // The start day's cell is leading + day: 29 February 2000 is cell 2 + 29 = 31.
    QCOMPARE(sunkenCells(window), QList<int>{leading + start.day()});
    QCOMPARE(field(window, "?MONTHNUMBER"), start.month());
    QCOMPARE(field(window, "?YEARNUMBER"), start.year());
    QVERIFY(m_presenter.shown().empty()); // no range check on opening
}

// target picks the control that gets the key, since arrow keys in a spin field still move the
// calendar by a month rather than stepping the field.
void PopupCalendarTest::keysMoveByMonthAndYear_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("target"); // the control the key is pressed in
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("box"); // the range box's text, empty for none

    const QDate may2004(2004, 5, 15);
    QTest::newRow("Left is a month back") << may2004 << int(Qt::Key_Left) << "?REGION9"
                                          << "April 2004" << QString();
    QTest::newRow("Up in the month field is a month back, not a step")
        << may2004 << int(Qt::Key_Up) << "?MONTHNUMBER"
        << "April 2004" << QString();
    QTest::newRow("Right is a month on") << may2004 << int(Qt::Key_Right) << "?YEARNUMBER"
                                         << "June 2004" << QString();
    QTest::newRow("Down in the year field is a month on, not a step")
        << may2004 << int(Qt::Key_Down) << "?YEARNUMBER"
        << "June 2004" << QString();
    QTest::newRow("Page Up is a year back") << may2004 << int(Qt::Key_PageUp) << "?MONTHNUMBER"
                                            << "May 2003" << QString();
    QTest::newRow("Page Down is a year on") << may2004 << int(Qt::Key_PageDown) << "?REGION1"
                                            << "May 2005" << QString();
    QTest::newRow("Right on December 2004 is January 2005")
        << QDate(2004, 12, 1) << int(Qt::Key_Right) << "?REGION1"
        << "January 2005" << QString();
    QTest::newRow("Left on January 2004 is December 2003")
        << QDate(2004, 1, 1) << int(Qt::Key_Left) << "?REGION1"
        << "December 2003" << QString();
    // At the ends of the range the month still wraps but the year is held. Right from December
    // 2099 shows January 2099, and Left from January 1801 shows December 1801, each with a box.
    QTest::newRow("Right on December 2099 stays in 2099 with a box")
        << QDate(2099, 12, 15) << int(Qt::Key_Right) << "?REGION1"
        << "January 2099" << kAfter;
    QTest::newRow("Left on January 1801 stays in 1801 with a box")
        << QDate(1801, 1, 15) << int(Qt::Key_Left) << "?REGION1"
        << "December 1801" << kBefore;
    QTest::newRow("Page Up in 1801 keeps the month with a box")
        << QDate(1801, 6, 15) << int(Qt::Key_PageUp) << "?REGION1"
        << "June 1801" << kBefore;
    // Page Down from 2150 is pulled back to 2099 with a box, not moved on to 2151.
    QTest::newRow("Page Down from a start after 2099 comes back to 2099")
        << QDate(2150, 7, 4) << int(Qt::Key_PageDown) << "?REGION1"
        << "July 2099" << kAfter;
}

// Presses one key, then checks that the caption, fields and grid agree on the month shown and that
// the expected box, if any, was the one shown.
void PopupCalendarTest::keysMoveByMonthAndYear()
{
    QFETCH(QDate, start);
    QFETCH(int, key);
    QFETCH(QString, target);
    QFETCH(QString, caption);
    QFETCH(QString, box);

    ProcedureWindow* window = open(start);
    QVERIFY(window);
    QWidget* pressedIn = control<QWidget>(window, target);
    QVERIFY(pressedIn);
    // The key column is stored as an int, so it is cast back to Qt::Key here.
    QTest::keyClick(pressedIn, Qt::Key(key));

    QCOMPARE(window->windowTitle(), caption);
    QVERIFY(window->isVisible()); // the calendar stays open, under any box
    // Recovering the shown month from the caption lets one set of checks cover every row's month.
    const QDate shown = QDate::fromString(caption, QStringLiteral("MMMM yyyy"));
    QCOMPARE(field(window, "?MONTHNUMBER"), shown.month());
    QCOMPARE(field(window, "?YEARNUMBER"), shown.year());
    // dayOfWeek() runs from 1 (Monday) to 7 (Sunday), so % 7 makes Sunday 0 as the grid does. 1
    // April 2004 is a Thursday, giving 4, with 30 days.
    QCOMPARE(grid(window), expectedGrid(QDate(shown.year(), shown.month(), 1).dayOfWeek() % 7,
                                        shown.daysInMonth()));
    if (box.isEmpty()) {
        QVERIFY(m_presenter.shown().empty());
        return;
    }
    // QTRY waits because the box may be reported after the key event returns; exactly one box is
    // expected.
    QTRY_COMPARE(m_presenter.shown().size(), std::size_t(1));
    const MessageBoxSpec& shownBox = m_presenter.shown().front();
    QCOMPARE(shownBox.title, QStringLiteral("Date Out Of Range"));
    QCOMPARE(shownBox.text, box);
    QCOMPARE(shownBox.icon, MessageIcon::Information);
    QCOMPARE(shownBox.buttons, std::vector<MessageButton>{MessageButton::Ok});
    QCOMPARE(shownBox.defaultButton, MessageButton::Ok);
}

// A typed month outside 1 to 12 moves the calendar by one month only: 0 and -5 both go back to
// December 2003, and 13 and 40 both go on to January 2005. A typed year is clamped to 1801 or 2099
// with a box.
void PopupCalendarTest::fieldsSetTheMonthAndYear_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("box");

    // On May 2004.
    QTest::newRow("month 7") << "?MONTHNUMBER"
                             << "7"
                             << "July 2004" << QString();
    QTest::newRow("month 0 is December of the year before") << "?MONTHNUMBER"
                                                            << "0"
                                                            << "December 2003" << QString();
    QTest::newRow("month -5 is December of the year before too") << "?MONTHNUMBER"
                                                                 << "-5"
                                                                 << "December 2003" << QString();
    QTest::newRow("month 13 is January of the next year") << "?MONTHNUMBER"
                                                          << "13"
                                                          << "January 2005" << QString();
    QTest::newRow("month 40 is only one step on: January of the next year")
        << "?MONTHNUMBER"
        << "40"
        << "January 2005" << QString();
    QTest::newRow("year 2010") << "?YEARNUMBER"
                               << "2010"
                               << "May 2010" << QString();
    QTest::newRow("year 1700 is 1801 with a box") << "?YEARNUMBER"
                                                  << "1700"
                                                  << "May 1801" << kBefore;
    QTest::newRow("year 123456 is 2099 with a box") << "?YEARNUMBER"
                                                    << "123456"
                                                    << "May 2099" << kAfter;
}

// Starts on May 2004, types into the named field and checks where the calendar went.
void PopupCalendarTest::fieldsSetTheMonthAndYear()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, typed);
    QFETCH(QString, caption);
    QFETCH(QString, box);

    ProcedureWindow* window = open(QDate(2004, 5, 15));
    QVERIFY(window);
    // toLatin1() yields a temporary that lives to the end of this statement, long enough for
    // typeInto to use the pointer.
    typeInto(window, fieldName.toLatin1().constData(), typed);

    QCOMPARE(window->windowTitle(), caption);
    const QDate shown = QDate::fromString(caption, QStringLiteral("MMMM yyyy"));
    // The fields show where the calendar went, not what was typed.
    QCOMPARE(field(window, "?MONTHNUMBER"), shown.month());
    QCOMPARE(field(window, "?YEARNUMBER"), shown.year());
    QCOMPARE(grid(window), expectedGrid(QDate(shown.year(), shown.month(), 1).dayOfWeek() % 7,
                                        shown.daysInMonth()));
    // Compares the full list of box texts, so a second box fails the test just as a missing one
    // does.
    QStringList texts;
    for (const MessageBoxSpec& shownBox : m_presenter.shown())
        texts << shownBox.text;
    QCOMPARE(texts, box.isEmpty() ? QStringList() : QStringList{box});
}

// Spin arrows follow the same rule as a typed value. Stepping the month past 12 from December 2004
// moves to January 2005, and stepping the year back then moves to January 2004.
void PopupCalendarTest::fieldArrowsStepLikeTyping()
{
    ProcedureWindow* window = open(QDate(2004, 12, 15));
    QVERIFY(window);
    auto* month = control<QSpinBox>(window, QStringLiteral("?MONTHNUMBER"));
    auto* year = control<QSpinBox>(window, QStringLiteral("?YEARNUMBER"));
    month->stepBy(1);
    QCOMPARE(window->windowTitle(), QStringLiteral("January 2005"));
    QCOMPARE(month->value(), 1);
    year->stepBy(-1);
    QCOMPARE(window->windowTitle(), QStringLiteral("January 2004"));
    QCOMPARE(year->value(), 2004);
    // Both steps stay within 1801 to 2099, so no box appears.
    QVERIFY(m_presenter.shown().empty());
}

// Each row commits an out-of-range year with a different key. Enter on the keypad carries
// KeypadModifier, as a real keypad press does.
void PopupCalendarTest::theRangeBoxStaysUntilAnswered_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    const QString before = QString(kBefore).replace(u'|', u'\n');
    const QString after = QString(kAfter).replace(u'|', u'\n');
    QTest::newRow("1700 and Return")
        << "1700" << int(Qt::Key_Return) << int(Qt::NoModifier) << "May 1801" << before;
    QTest::newRow("3000 and Return")
        << "3000" << int(Qt::Key_Return) << int(Qt::NoModifier) << "May 2099" << after;
    QTest::newRow("1700 and Enter on the keypad")
        << "1700" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "May 1801" << before;
    QTest::newRow("3000 and Tab") << "3000" << int(Qt::Key_Tab) << int(Qt::NoModifier) << "May 2099"
                                  << after;
}

// With the program's own boxes: the key that commits the year must not also answer the box.
void PopupCalendarTest::theRangeBoxStaysUntilAnswered()
{
    // Uses QtMessagePresenter, so the box is a real QMessageBox that a stray key press could
    // close.
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QtMessagePresenter boxes;
    const WindowServices services{nullptr, &m_screens, nullptr};
    m_run.emplace(popupCalendar(services, &boxes, *m_thread, fromQDate(QDate(2004, 5, 15)),
                                QPointer<QWidget>()));
    ProcedureWindow* window = calendarWindow();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* year = control<QSpinBox>(window, QStringLiteral("?YEARNUMBER"));
    year->setFocus();
    QTest::keyClick(year, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(year, typed);
    QTest::keyClick(year, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(window->windowTitle(), caption);

    QCoreApplication::processEvents(); // a box the same key answered would be gone by now
    QMessageBox* box = window->findChild<QMessageBox*>();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), QStringLiteral("Date Out Of Range"));
    QCOMPARE(box->text(), text);
    // Answering with the default button must leave the calendar running on the clamped year.
    box->defaultButton()->click();
    QTRY_VERIFY(!window->findChild<QMessageBox*>());
    QVERIFY(window->isRunning());
    // caption.right(4) is the year shown: "May 1801" gives 1801.
    QCOMPARE(field(window, "?YEARNUMBER"), caption.right(4).toInt());
}

// The start day keeps its number across moves and is sunken only in months that have that day; it
// is never moved to a shorter month's last day. 31 January sinks nothing in February or April, but
// the 31st is sunken again in March.
void PopupCalendarTest::sunkenDayFollowsTheStartDate_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("sunkenDay"); // 0 for none

    const QDate leapDay(2004, 2, 29);
    // For the leap day, 2005 has no 29 February while 2008 does.
    QTest::newRow("29 February 2004 a year on: nothing sunken in February 2005")
        << leapDay << int(Qt::Key_PageDown) << 1 << "February 2005" << 0;
    QTest::newRow("29 February 2004 four years on: the 29th sunken in February 2008")
        << leapDay << int(Qt::Key_PageDown) << 4 << "February 2008" << 29;
    QTest::newRow("31 January a month on: nothing sunken in February")
        << QDate(2004, 1, 31) << int(Qt::Key_Right) << 1 << "February 2004" << 0;
    QTest::newRow("31 January two months on: the 31st sunken in March")
        << QDate(2004, 1, 31) << int(Qt::Key_Right) << 2 << "March 2004" << 31;
    QTest::newRow("31 January three months on: nothing sunken in April")
        << QDate(2004, 1, 31) << int(Qt::Key_Right) << 3 << "April 2004" << 0;
    QTest::newRow("the 15th stays sunken in another month")
        << QDate(2004, 5, 15) << int(Qt::Key_Left) << 1 << "April 2004" << 15;
}

// Presses key the given number of times on the window, then finds which cell, if any, is sunken.
void PopupCalendarTest::sunkenDayFollowsTheStartDate()
{
    QFETCH(QDate, start);
    QFETCH(int, key);
    QFETCH(int, presses);
    QFETCH(QString, caption);
    QFETCH(int, sunkenDay);

    ProcedureWindow* window = open(start);
    QVERIFY(window);
    for (int press = 0; press < presses; ++press)
        QTest::keyClick(window, Qt::Key(key));
    QCOMPARE(window->windowTitle(), caption);
    const QList<int> days = grid(window);
    // indexOf gives the zero-based position of the day, so + 1 is its cell. The 15th in April 2004
    // (leading 4) is index 18, which is cell 19.
    QCOMPARE(sunkenCells(window),
             sunkenDay ? QList<int>{int(days.indexOf(sunkenDay)) + 1} : QList<int>());
}

// When key is set it is pressed before the click, so the pick comes from a month other than the
// start's.
void PopupCalendarTest::clickingADayPicksIt_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<int>("key"); // pressed once before the click, 0 for none
    QTest::addColumn<int>("day"); // the number on the cell clicked
    QTest::addColumn<QDate>("picked");

    QTest::newRow("the cell with 8 is 8 May 2004")
        << QDate(2004, 5, 15) << 0 << 8 << QDate(2004, 5, 8);
    QTest::newRow("the 31st in the last cell is 31 May 2004")
        << QDate(2004, 5, 15) << 0 << 31 << QDate(2004, 5, 31);
    QTest::newRow("the 1st in the first cell is 1 February 2009")
        << QDate(2009, 2, 10) << 0 << 1 << QDate(2009, 2, 1);
    // The pick uses the month shown, not the start month.
    QTest::newRow("the cell with 8 a year on is 8 May 2005, of the month shown")
        << QDate(2004, 5, 15) << int(Qt::Key_PageDown) << 8 << QDate(2005, 5, 8);
    QTest::newRow("the cell with 8 a month back is 8 April 2004")
        << QDate(2004, 5, 15) << int(Qt::Key_Left) << 8 << QDate(2004, 4, 8);
}

// Clicks the cell carrying day and expects that date of the month on screen as the result, with
// the window gone.
void PopupCalendarTest::clickingADayPicksIt()
{
    QFETCH(QDate, start);
    QFETCH(int, key);
    QFETCH(int, day);
    QFETCH(QDate, picked);

    ProcedureWindow* window = open(start);
    QVERIFY(window);
    if (key)
        QTest::keyClick(window, Qt::Key(key));
    // indexOf returns -1 for a day that is not in the grid, which makes cell 0 and fails the next
    // check. Blank cells hold 0 and never match a day.
    const qsizetype cell = grid(window).indexOf(day) + 1;
    QVERIFY(cell > 0);
    click(region(window, int(cell)), Qt::LeftButton);
    QTRY_VERIFY(m_run->done());
    QCOMPARE(m_run->result(), Pick(fromQDate(picked)));
    QVERIFY(!calendarWindow());
}

void PopupCalendarTest::clickingABlankCellDoesNothing()
{
    // Cells 1 to 6 are blank in May 2004.
    ProcedureWindow* window = open(QDate(2004, 5, 15));
    QVERIFY(window);
    QVERIFY(cellText(window, 6).isEmpty());
    click(region(window, 6), Qt::LeftButton);
    // Gives a wrongly taken pick time to reach the task before checking that none did.
    QTest::qWait(50);
    QVERIFY(!m_run->done());
    QVERIFY(window->isRunning());
    QCOMPARE(window->windowTitle(), QStringLiteral("May 2004"));

    // Ends the calendar from the test, since no pick came, and expects an empty result.
    window->finish(Response::Cancelled);
    QTRY_VERIFY(m_run->done());
    QCOMPARE(m_run->result(), Pick());
}

void PopupCalendarTest::leavingWithoutAPick_data()
{
    QTest::addColumn<Leaving>("leaving");

    QTest::newRow("Esc on the grid") << Leaving::EscapeOnTheGrid;
    QTest::newRow("Esc in the year field") << Leaving::EscapeInTheYearField;
    QTest::newRow("the right button on a day") << Leaving::RightButtonOnADay;
    QTest::newRow("the right button on the month field") << Leaving::RightButtonOnTheMonthField;
    QTest::newRow("the close box") << Leaving::CloseBox;
    QTest::newRow("the window deleted by its caller") << Leaving::WindowDeleted;
}

void PopupCalendarTest::leavingWithoutAPick()
{
    QFETCH(Leaving, leaving);

    ProcedureWindow* window = open(QDate(2004, 5, 15));
    QVERIFY(window);
    switch (leaving) {
    case Leaving::EscapeOnTheGrid:
        // Cell 20 holds the 14th in May 2004 (leading 6), a real day.
        QTest::keyClick(region(window, 20), Qt::Key_Escape);
        break;
    case Leaving::EscapeInTheYearField:
        QTest::keyClick(control<QSpinBox>(window, QStringLiteral("?YEARNUMBER")), Qt::Key_Escape);
        break;
    case Leaving::RightButtonOnADay:
        // The right button on a real day must leave the calendar instead of picking the 14th.
        click(region(window, 20), Qt::RightButton);
        break;
    case Leaving::RightButtonOnTheMonthField:
        click(control<QSpinBox>(window, QStringLiteral("?MONTHNUMBER")), Qt::RightButton);
        break;
    case Leaving::CloseBox:
        window->close();
        break;
    // Deleting the window from outside must still finish the task, with no pick.
    case Leaving::WindowDeleted:
        delete window;
        break;
    }
    QTRY_VERIFY(m_run->done());
    QCOMPARE(m_run->result(), Pick());
    QVERIFY(!calendarWindow());
}

// Checks the window's name, its fixed size and 8-point font, each sampled control's design
// rectangle, that all controls show inside the body, the labels, and the weekday headings.
void PopupCalendarTest::windowHasItsControlsWhereTheDesignPutsThem()
{
    ProcedureWindow* window = open(QDate(2004, 5, 15));
    QVERIFY(window);
    QCOMPARE(window->objectName(), QStringLiteral("PopupCalendar"));
    QCOMPARE(window->sizing(), Sizing::Fixed);
    QCOMPARE(QFontInfo(window->font()).pointSize(), 8);

    // Design rectangles are in dialog units of the window's font. DialogUnits converts them to
    // pixels, so the expected geometry follows the font.
    const DialogUnits units(window->font());
    QCOMPARE(window->body()->size(), units.size(QSize(121, 80)));

    struct Placed
    {
        const char* name;
        QRect design;
    };
    // A sample of the layout: the panels, both fields and the corner cells with their labels.
    // Cells are 12 units apart, so cell 7 sits at 3 + 6 × 12 = 75, and cell 37 is second in the
    // last row at x 15.
    const Placed placed[] = {
        {"?PANEL1", QRect(0, 0, 121, 12)},      {"?PANEL3", QRect(89, 15, 32, 29)},
        {"?PANEL2", QRect(89, 48, 32, 29)},     {"?MONTHNUMBER", QRect(93, 27, 24, 12)},
        {"?YEARNUMBER", QRect(93, 60, 24, 12)}, {"?REGION1", QRect(3, 15, 10, 10)},
        {"?REGION7", QRect(75, 15, 10, 10)},    {"?REGION37", QRect(15, 70, 10, 10)},
        {"?STRING1", QRect(1, 16, 10, 10)},     {"?STRING37", QRect(13, 71, 10, 10)},
    };
    for (const Placed& one : placed) {
        auto* widget = control<QWidget>(window, QLatin1String(one.name));
        QVERIFY2(widget, one.name);
        QCOMPARE(widget->geometry(), units.rect(one.design));
    }

    // Every named control must exist, be visible, and have its top-left corner and centre inside
    // the body.
    QStringList names = {"?PANEL1",      "?PANEL2",     "?PANEL3",    "?STRINGMONTH",
                         "?MONTHNUMBER", "?STRINGYEAR", "?YEARNUMBER"};
    for (int cell = 1; cell <= 37; ++cell)
        names << QStringLiteral("?REGION%1").arg(cell) << QStringLiteral("?STRING%1").arg(cell);
    // The bottom row's day numbers reach one unit below the grid, where the body clips them.
    const QRect inside = window->body()->rect();
    for (const QString& name : names) {
        auto* widget = control<QWidget>(window, name);
        QVERIFY2(widget, qPrintable(name));
        QVERIFY2(widget->isVisible(), qPrintable(name));
        QVERIFY2(inside.contains(widget->geometry().topLeft()), qPrintable(name));
        QVERIFY2(inside.contains(widget->geometry().center()), qPrintable(name));
    }
    QCOMPARE(control<QLabel>(window, QStringLiteral("?STRINGMONTH"))->text(),
             QStringLiteral("Month"));
    QCOMPARE(control<QLabel>(window, QStringLiteral("?STRINGYEAR"))->text(),
             QStringLiteral("Year"));

    // Labels without a name are taken as the weekday headings, in the order findChildren returns
    // them.
    QStringList headings;
    for (const QLabel* label : window->body()->findChildren<QLabel*>()) {
        if (label->objectName().isEmpty())
            headings << label->text();
    }
    QCOMPARE(headings, (QStringList{"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"}));

    // The day number overlaps its cell but must leave the clicks to it.
    QWidget* cell = region(window, 14);
    // childAt returns the top-most child at a point while passing over children that let mouse
    // events through, so the frame, not its label, must be returned.
    QCOMPARE(window->body()->childAt(cell->geometry().center()), cell);
}

// The caller is placed well away from the screen centre, so a calendar centred over the caller
// would fail the offset check.
void PopupCalendarTest::isModalToItsCallerAndCentred()
{
    QWidget caller;
    caller.setGeometry(10, 10, 200, 150);
    caller.show();
    QVERIFY(QTest::qWaitForWindowExposed(&caller));

    ProcedureWindow* window = open(QDate(2004, 5, 15), &caller);
    QVERIFY(window);
    QCOMPARE(window->parentWidget(), &caller);
    // WindowModal blocks input to the caller's window hierarchy while the calendar is open.
    QCOMPARE(window->windowModality(), Qt::WindowModal);
    QVERIFY(window->isVisible());
    // A Manhattan distance of at most 2 allows for rounding in the centre; kScreen.center() is
    // (511, 383).
    const QPoint offset = window->frameGeometry().center() - kScreen.center();
    QVERIFY2(offset.manhattanLength() <= 2, "centred on the screen, not over its caller");

    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(m_run->done());
}

// Runs every private slot of the class through QTest::qExec, whose return is non-zero when a test
// fails.
int runPopupCalendarTests(int argc, char** argv)
{
    PopupCalendarTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_popup_calendar.moc"
