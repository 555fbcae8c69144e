// The list widget over a real data file: keys, the wheel and the scroll bar move the model's
// place and the widget shows it; dragging the thumb locates by topic; activation, Insert,
// Delete, the context menu and typed text go out as signals.

#include "data/note_record.h"
#include "store/faults.h"
#include "tst_list_fixture.h"
#include "ui/list_view.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace qly;
using namespace qly::test;

namespace {

// Three hundred notes, so most of the list lies off screen; the expected forms below count back
// from this, e.g. "-p" means kNotes - p.
constexpr int kNotes = 300;

// The number of the note on the first line the table view shows in full (at the end of the
// list the last row sits on the bottom edge, under part of the row before the screen).
int shownTopNumber(NoteList& list, ListView& view)
{
    const QTableView* rows = view.rows();
    // rowAt(0) is the model row under the viewport's top pixel, or -1 when no row is there.
    int row = rows->rowAt(0);
    // A row that starts above the viewport is only partly shown, so the first full line is the
    // next one. At the end of the list the last row sits on the bottom edge, which leaves the top
    // row cut.
    if (row >= 0 && rows->rowViewportPosition(row) < 0)
        ++row;
    // numberOf turns the model row into the note's place in the whole list, so it can be compared
    // with topNumber().
    return list.numberOf(row);
}

} // namespace

// Each test builds its own NoteList and ListView through open() or inline, and cleanup drops both,
// so no place or size carries over from one test to the next.
class ListViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void keysMoveTheListAndTheWidgetShowsIt_data();
    void keysMoveTheListAndTheWidgetShowsIt();
    void theWheelScrollsThreeLines();
    void theScreenHoldsAsManyRowsAsFit();
    void aScreenOfOneLineScrollsByTheWheel();
    void draggingTheThumbHalfwayLandsAmidTheTopics();
    void theBarsArrowsAndPageAreasMoveTheList();
    void activationInsertAndDeleteAreSignalled();
    void aRightClickHighlightsTheRowUnderTheMouse();
    void aClickBelowTheLastRowKeepsTheHighlight();
    void typedTextGoesToTheWindow();
    void anEmptyListActivatesNothing();
    void aFailedReadIsPassedOnToTheWindow();
    void aSlowSearchShowsItselfAndEscStopsIt();
    void theBarHasAThumbOnlyWhileRowsLieOffScreen_data();
    void theBarHasAThumbOnlyWhileRowsLieOffScreen();

private:
    void open(int notes);

    std::unique_ptr<NoteList> m_list;
    std::unique_ptr<ListView> m_view;
};

void ListViewTest::init() {}

void ListViewTest::cleanup()
{
    // The view was given the address of the list's model, so it goes before the list that owns
    // that model.
    m_view.reset();
    m_list.reset();
}

// Builds a list of the given number of notes with a 400 by 240 widget over it, fills the model
// from the top and waits until the widget is on screen. The page size is only checked once the
// widget is shown and sized.
void ListViewTest::open(int notes)
{
    m_list = std::make_unique<NoteList>(notes);
    QVERIFY(m_list->isValid());
    m_view = std::make_unique<ListView>(&m_list->model());
    m_view->setObjectName(QStringLiteral("?List"));
    m_view->resize(400, 240);
    QVERIFY(m_list->model().fillFromTop());
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // The model's page follows the rows the widget can show, so key and bar steps below are
    // measured in screen lines.
    QVERIFY(m_list->model().pageSize() == m_view->visibleRows());
    // More than three lines, so tests can click the third and fourth rows on screen and scroll
    // three lines by the wheel.
    QVERIFY(m_list->model().pageSize() > 3);
}

void ListViewTest::aClickBelowTheLastRowKeepsTheHighlight()
{
    // The buttons act on the highlighted note: a click on no row must not hide which one that is.
    open(3);
    QTableView* rows = m_view->rows();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      rows->visualRect(m_list->model().index(1, 0)).center());
    QCOMPARE(m_list->model().currentRow(), 1);
    // With three notes in a 240-high widget the bottom of the viewport is blank; the next line
    // proves the point hits no row.
    const QPoint below(10, rows->viewport()->height() - 5);
    QVERIFY(!rows->indexAt(below).isValid());
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(m_list->model().currentRow(), 1);
    QVERIFY(rows->selectionModel()->isRowSelected(1, {}));
    QVERIFY(rows->hasFocus());
}

// The thumb follows the note count: none with 0 notes or with 3 notes that all fit, and one with
// kNotes notes.
void ListViewTest::theBarHasAThumbOnlyWhileRowsLieOffScreen_data()
{
    QTest::addColumn<int>("notes");
    QTest::addColumn<bool>("thumb");
    QTest::newRow("no notes: nothing to scroll") << 0 << false;
    QTest::newRow("three notes, all on screen") << 3 << false;
    QTest::newRow("three hundred notes") << kNotes << true;
}

void ListViewTest::theBarHasAThumbOnlyWhileRowsLieOffScreen()
{
    QFETCH(int, notes);
    QFETCH(bool, thumb);
    m_list = std::make_unique<NoteList>(notes);
    QVERIFY(m_list->isValid());
    m_view = std::make_unique<ListView>(&m_list->model());
    m_view->resize(400, 240);
    QVERIFY(m_list->model().fillFromTop());
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // everyRowShown is the model's own view of whether a thumb is needed, so it must be the
    // opposite of thumb.
    QCOMPARE(m_list->model().everyRowShown(), !thumb);
    // Home, End and Up each move or re-read the list; after each the bar must still have a range
    // and be enabled only when rows lie off screen.
    for (const Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Up}) {
        QTest::keyClick(m_view->rows(), key);
        const QScrollBar* bar = m_view->scrollBar();
        QCOMPARE(bar->maximum() > bar->minimum(), thumb);
        QCOMPARE(bar->isEnabled(), thumb);
    }
}

void ListViewTest::keysMoveTheListAndTheWidgetShowsIt_data()
{
    QTest::addColumn<QList<int>>("keys");
    // Negative forms count from the end: with p = 10, "-2p -p-1" is top 280, current 289.
    QTest::addColumn<QString>("expected"); // "top current", with p for the page size
    QTest::newRow("Down") << QList<int>{Qt::Key_Down} << QStringLiteral("0 1");
    QTest::newRow("Page Down") << QList<int>{Qt::Key_PageDown} << QStringLiteral("p p");
    QTest::newRow("End") << QList<int>{Qt::Key_End} << QStringLiteral("-p -1");
    QTest::newRow("End then Page Up")
        << QList<int>{Qt::Key_End, Qt::Key_PageUp} << QStringLiteral("-2p -p-1");
    QTest::newRow("End then Home")
        << QList<int>{Qt::Key_End, Qt::Key_Home} << QStringLiteral("0 0");
    // Up from the first line shown scrolls the list back by one line, so top and current both
    // become p-1.
    QTest::newRow("Page Down then Up")
        << QList<int>{Qt::Key_PageDown, Qt::Key_Up} << QStringLiteral("p-1 p-1");
}

void ListViewTest::keysMoveTheListAndTheWidgetShowsIt()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, expected);
    open(kNotes);
    const int p = m_list->model().pageSize();
    // Turns one token of the expected text into a note number; any form not named above is taken
    // as "-p-1".
    const auto number = [p](const QString& text) {
        static const QHash<QString, int> forms{{QStringLiteral("0"), 0}, {QStringLiteral("1"), 1}};
        if (forms.contains(text))
            return forms[text];
        if (text == QLatin1String("p"))
            return p;
        if (text == QLatin1String("p-1"))
            return p - 1;
        if (text == QLatin1String("-p"))
            return kNotes - p;
        if (text == QLatin1String("-1"))
            return kNotes - 1;
        if (text == QLatin1String("-2p"))
            return kNotes - 2 * p;
        return kNotes - p - 1; // "-p-1"
    };
    const QStringList parts = expected.split(u' ');
    for (int key : keys)
        QTest::keyClick(m_view->rows(), Qt::Key(key));
    QCOMPARE(m_list->topNumber(), number(parts[0]));
    QCOMPARE(m_list->currentNumber(), number(parts[1]));
    // Checks the table as well as the model, so a place the model has moved to but the widget has
    // not scrolled to fails here.
    QCOMPARE(shownTopNumber(*m_list, *m_view), number(parts[0]));
    QVERIFY(!m_view->grab().isNull()); // the rows paint, indents and all
    // The table's current index and selection must follow the model's current row, not the row
    // last clicked.
    QCOMPARE(m_view->rows()->currentIndex().row(), m_list->model().currentRow());
    QVERIFY(m_view->rows()->selectionModel()->isRowSelected(m_list->model().currentRow(), {}));
}

void ListViewTest::theWheelScrollsThreeLines()
{
    open(kNotes);
    QWidget* viewport = m_view->rows()->viewport();
    const QPoint at = viewport->rect().center();
    // An angle delta of -120 is one standard notch of the wheel, downward.
    QWheelEvent down(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &down);
    QCOMPARE(m_list->topNumber(), ListView::kWheelLines);
    QCOMPARE(shownTopNumber(*m_list, *m_view), ListView::kWheelLines);
    // The wheel moves the highlight with the top line, so current equals top after the scroll.
    QCOMPARE(m_list->currentNumber(), ListView::kWheelLines);
}

void ListViewTest::theScreenHoldsAsManyRowsAsFit()
{
    open(kNotes);
    const int before = m_list->model().pageSize();
    m_view->resize(400, 480);
    // The new size reaches the model through events, so the test waits for the page to grow.
    QTRY_VERIFY(m_list->model().pageSize() > before);
    QCOMPARE(m_list->model().pageSize(), m_view->visibleRows());
    QTest::keyClick(m_view->rows(), Qt::Key_End);
    QCOMPARE(m_list->topNumber(), kNotes - m_list->model().pageSize());
    // The model holds no more than kPagesHeld pages of rows, however large a page becomes.
    QVERIFY(m_list->model().rowCount() <= ListModel::kPagesHeld * m_list->model().pageSize());
}

void ListViewTest::aScreenOfOneLineScrollsByTheWheel()
{
    open(kNotes);
    m_view->resize(400, m_view->height()); // the width decides whether a horizontal bar shows
    // Rows tall enough that one and a half of them are more than the scroll bar's least height.
    m_view->rows()->verticalHeader()->setDefaultSectionSize(50);
    const int rowHeight = m_view->rows()->verticalHeader()->defaultSectionSize();
    // Everything in the widget but the viewport, such as header and borders, so the resize below
    // leaves room for exactly one full row and half of another.
    const int frame = m_view->height() - m_view->rows()->viewport()->height();
    m_view->resize(400, frame + rowHeight + rowHeight / 2);
    // One and a half rows show only one whole row, so the page shrinks to a single line.
    QTRY_COMPARE(m_list->model().pageSize(), 1);
    QWidget* viewport = m_view->rows()->viewport();
    const QPoint at = viewport->rect().center();
    // A delta of -240 is two notches, so the list moves 2 * kWheelLines notes.
    QWheelEvent down(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &down);
    QCOMPARE(m_list->topNumber(), 2 * ListView::kWheelLines);
    QCOMPARE(m_list->currentNumber(), 2 * ListView::kWheelLines);
    QCOMPARE(m_view->rows()->currentIndex().row(), m_list->model().currentRow());
    QCOMPARE(shownTopNumber(*m_list, *m_view), m_list->topNumber());
    // With a page of one line, the kPagesHeld limit means no more than kPagesHeld rows are held.
    QVERIFY(m_list->model().rowCount() <= ListModel::kPagesHeld);
}

void ListViewTest::draggingTheThumbHalfwayLandsAmidTheTopics()
{
    open(kNotes);
    QScrollBar* bar = m_view->scrollBar();
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), ListView::kScrollRange);
    QCOMPARE(bar->value(), 0);
    // Pressing, moving and releasing the slider stands for a drag of the thumb; the place is
    // checked only after the release.
    bar->setSliderDown(true);
    bar->setSliderPosition(ListView::kScrollRange / 2);
    bar->setSliderDown(false);
    const QString topic =
        m_list->model().entry(m_list->model().topRow())->record.text(NoteRecord::Topic);
    // Halfway along the bar locates by topic, so the top note's topic starts with m or n.
    QVERIFY2(topic.startsWith(u'm') || topic.startsWith(u'n'), qPrintable(topic));
    QCOMPARE(shownTopNumber(*m_list, *m_view), m_list->topNumber());
    // After landing, the bar shows the place actually reached, within a fiftieth of its range of
    // the half mark.
    QVERIFY(std::abs(bar->value() - ListView::kScrollRange / 2) <= ListView::kScrollRange / 50);

    bar->setSliderDown(true);
    bar->setSliderPosition(ListView::kScrollRange);
    bar->setSliderDown(false);
    QCOMPARE(m_list->currentNumber(), kNotes - 1);
    QCOMPARE(bar->value(), ListView::kScrollRange);
}

void ListViewTest::theBarsArrowsAndPageAreasMoveTheList()
{
    open(kNotes);
    QScrollBar* bar = m_view->scrollBar();
    const int p = m_list->model().pageSize();
    // A page step moves the top by one page, p notes, and a single step by one note.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(m_list->topNumber(), p);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(m_list->topNumber(), p + 1);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(m_list->currentNumber(), kNotes - 1);
    QCOMPARE(bar->value(), ListView::kScrollRange);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QCOMPARE(m_list->currentNumber(), 0);
    QCOMPARE(bar->value(), 0);
}

void ListViewTest::activationInsertAndDeleteAreSignalled()
{
    open(kNotes);
    QSignalSpy activated(m_view.get(), &ListView::rowActivated);
    QSignalSpy inserts(m_view.get(), &ListView::insertPressed);
    QSignalSpy deletes(m_view.get(), &ListView::deletePressed);
    QTest::keyClick(m_view->rows(), Qt::Key_Return);
    // Enter with Control still activates, so Return and Ctrl+Enter give two activations.
    QTest::keyClick(m_view->rows(), Qt::Key_Enter, Qt::ControlModifier);
    QCOMPARE(activated.count(), 2);
    QTest::keyClick(m_view->rows(), Qt::Key_Insert);
    QTest::keyClick(m_view->rows(), Qt::Key_Delete);
    QCOMPARE(inserts.count(), 1);
    QCOMPARE(deletes.count(), 1);

    QTableView* rows = m_view->rows();
    const QPoint third =
        rows->visualRect(m_list->model().index(m_list->model().topRow() + 2, 0)).center();
    // The click makes the third row current and the double click activates it: one more
    // activation, three in all.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, third);
    QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, third);
    QCOMPARE(activated.count(), 3);
    // open() leaves note 0 at the top, so the third row on screen is note 2.
    QCOMPARE(m_list->currentNumber(), 2);
}

void ListViewTest::aRightClickHighlightsTheRowUnderTheMouse()
{
    open(kNotes);
    QSignalSpy menus(m_view.get(), &ListView::contextMenuRequested);
    QTableView* rows = m_view->rows();
    const QPoint fourth =
        rows->visualRect(m_list->model().index(m_list->model().topRow() + 3, 0)).center();
    // The context menu event is sent straight to the viewport at the fourth row's centre, so the
    // highlight moves to note 3 before the menu is asked for.
    QContextMenuEvent event(QContextMenuEvent::Mouse, fourth,
                            rows->viewport()->mapToGlobal(fourth));
    QApplication::sendEvent(rows->viewport(), &event);
    QCOMPARE(menus.count(), 1);
    QCOMPARE(m_list->currentNumber(), 3);
    QCOMPARE(rows->currentIndex().row(), m_list->model().currentRow());
}

void ListViewTest::typedTextGoesToTheWindow()
{
    open(kNotes);
    QSignalSpy typed(m_view.get(), &ListView::textTyped);
    // Each typed character goes out as its own signal, in the order typed.
    QTest::keyClicks(m_view->rows(), QStringLiteral("Mb"));
    QCOMPARE(typed.count(), 2);
    QCOMPARE(typed.at(0).at(0).toString(), QStringLiteral("M"));
    QCOMPARE(typed.at(1).at(0).toString(), QStringLiteral("b"));
    QTest::keyClick(m_view->rows(), Qt::Key_Backspace);
    QCOMPARE(typed.count(), 3);
    // Backspace is passed on as the text "\b", for the window to act on.
    QCOMPARE(typed.at(2).at(0).toString(), QStringLiteral("\b"));
    QCOMPARE(m_list->currentNumber(), 0); // the window decides where typing goes
}

void ListViewTest::anEmptyListActivatesNothing()
{
    open(0);
    QSignalSpy activated(m_view.get(), &ListView::rowActivated);
    QSignalSpy inserts(m_view.get(), &ListView::insertPressed);
    // On an empty list the movement keys and Return find no row, so nothing is activated and no
    // row becomes current.
    for (int key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home, Qt::Key_Return})
        QTest::keyClick(m_view->rows(), Qt::Key(key));
    QTest::keyClick(m_view->rows(), Qt::Key_Insert);
    QCOMPARE(activated.count(), 0);
    // Insert is still signalled with no rows, since it needs no highlighted note.
    QCOMPARE(inserts.count(), 1);
    QCOMPARE(m_list->model().currentRow(), -1);
    QVERIFY(!m_view->rows()->currentIndex().isValid());
    QCOMPARE(m_view->scrollBar()->value(), 0);
}

void ListViewTest::aFailedReadIsPassedOnToTheWindow()
{
    open(kNotes);
    QSignalSpy failures(m_view.get(), &ListView::readFailed);
    {
        // The read fails with AccessDenied only while this scope lasts; End is pressed inside it.
        const store::ScopedFault broken(store::Operation::Read,
                                        store::StoreError::of(store::AccessDenied), 0);
        QTest::keyClick(m_view->rows(), Qt::Key_End);
    }
    QCOMPARE(failures.count(), 1);
    QCOMPARE(failures.front().front().value<store::StoreError>().code, int(store::AccessDenied));
    // The failed read leaves the list where it was, at note 0.
    QCOMPARE(m_list->currentNumber(), 0);
    // With the fault gone, the same key now reaches the last note.
    QTest::keyClick(m_view->rows(), Qt::Key_End);
    QCOMPARE(m_list->currentNumber(), kNotes - 1);
}

void ListViewTest::aSlowSearchShowsItselfAndEscStopsIt()
{
    open(kNotes);
    ListModel& model = m_list->model();
    // Three notes in the list's 300 have "77" in the topic; each step walks one note.
    m_list->view().setFilters({QStringLiteral("CONTAINS(sno:TOPIC,'77')")});
    // open returns an error value that is false on success.
    QVERIFY(!m_list->view().open(fromQDate(QDate(2026, 12, 11))));
    // A time slice of zero with one note per step makes every search step visible between events.
    model.setSlice(std::chrono::milliseconds(0), 1);
    auto* note = m_view->findChild<QLabel*>(QStringLiteral("?SEARCHING"));
    QVERIFY(note);
    QVERIFY(!note->isVisible());

    QTest::keyClick(m_view->rows(), Qt::Key_Home);
    QVERIFY(model.searching());
    QVERIFY(note->isVisible());
    QVERIFY(m_view->rows()->viewport()->rect().contains(note->geometry()));
    // While searching, a label inside the viewport and a busy cursor show the search is under way.
    QCOMPARE(m_view->rows()->viewport()->cursor().shape(), Qt::BusyCursor);

    // Esc stops the search and is not passed on to the window.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(m_view->rows(), &esc);
    // An accepted Esc is not passed on to the window.
    QVERIFY(esc.isAccepted());
    QVERIFY(!model.searching());
    QVERIFY(!note->isVisible());
    const int held = model.rowCount();
    // After Esc the search does not go on in the background, so the held rows stay the same.
    QTest::qWait(20);
    QCOMPARE(model.rowCount(), held);

    // A key goes on with it, and the notes found come on screen.
    QTest::keyClick(m_view->rows(), Qt::Key_Down);
    // Any key resumes the search; the test waits until it ends with the three notes found and note
    // 77 first on screen.
    QTRY_VERIFY(!model.searching());
    QVERIFY(!note->isVisible());
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(shownTopNumber(*m_list, *m_view), 77);

    // Esc with no search going on is the window's.
    QKeyEvent idle(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(m_view->rows(), &idle);
    // With no search going on, the view leaves Esc unaccepted so that it reaches the window.
    QVERIFY(!idle.isAccepted());
}

int runListViewTests(int argc, char** argv)
{
    // Runs every slot of ListViewTest with the given arguments and returns QTest's result, which
    // is zero when all pass.
    ListViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_list_view.moc"
