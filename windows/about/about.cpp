/*
 * Builds and runs the About window, a fixed-size procedure window whose controls are laid out in
 * dialog units in tab order: a default Close button, a flat icon button that opens a
 * build-information box, the product name and version labels, and a read-only statement. about()
 * owns one window and awaits its response. startAbout() runs it on a new thread and drops the
 * response. The project name lives in one function-local static: setProjectName() stores it fitted
 * to projectNameWidth, and projectName() reads it back padded to that width for
 * buildInformation().
 */
#include "windows/about/about.h"

#include "core/fixed_text.h"
#include "core/procedure.h"
#include "core/thread.h"
#include "errors/message_presenter.h"
#include "resources/icons.h"
#include "ui/dialog_units.h"

#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qly {

namespace {

// The single stored project name. As a function-local static it is built on first call, so
// setProjectName() and projectName() share it whatever order they run in.
QString& sharedProjectName()
{
    static QString name;
    return name;
}

// Colour of the product-name label's text.
const QColor fuchsia(255, 0, 255);

QFont productNameFont()
{
    QFont font(QStringLiteral("Liberation Sans"), 14);
    font.setBold(true);
    font.setItalic(true);
    return font;
}

// Sends the build-information box through the presenter, tied to the About window's thread.
QCoro::Task<> showBuildInformation(MessagePresenter* presenter, const Thread* thread)
{
    MessageBoxSpec box = buildInformation();
    box.thread = thread; // over this About window, whichever window is active
    const MessageButton pressed = co_await presenter->present(std::move(box));
    (void)pressed; // the box only informs
}

class AboutWindow final : public ProcedureWindow
{
public:
    // The design size is 185 by 92 dialog units and Sizing::Fixed keeps it. The window is opened
    // with no request and no caller widget.
    AboutWindow(const WindowServices& services, MessagePresenter* presenter, Thread& thread)
        : ProcedureWindow(services, thread, QStringLiteral("about"), Request::None, nullptr,
                          QSize(185, 92), Sizing::Fixed)
    {
        setWindowTitle(QStringLiteral("About Quillary"));
        setFont(windowFont());
        setWindowIcon(programIcon());
        setHelpKeyword(QStringLiteral("about"));

        // In tab order.
        auto* close =
            addControl<QPushButton>(QRect(104, 72, 50, 14), {.name = QStringLiteral("?CLOSE"),
                                                             .text = QStringLiteral("Close")});
        // Close is the default button, and closeWith() ties it to the Cancelled response.
        close->setDefault(true);
        closeWith(close, Response::Cancelled);

        auto* info = addControl<QPushButton>(
            QRect(8, 6, 26, 24),
            {.name = QStringLiteral("?INFO"), .toolTip = QStringLiteral("Build information")});
        info->setIcon(programIcon());
        info->setIconSize(QSize(32, 32));
        info->setFlat(true);
        // Capturing this is tied to the window's lifetime through connect's context object, so the
        // lambda is dropped with the window.
        connect(info, &QPushButton::clicked, this, [this, presenter] {
            // A null presenter leaves the icon button doing nothing when clicked.
            if (presenter)
                spawn(showBuildInformation(presenter, &this->thread()));
        });

        auto* product =
            addControl<QLabel>(QRect(42, 6, 136, 16), {.name = QStringLiteral("?PRODUCT"),
                                                       .text = QStringLiteral("Quillary")});
        product->setFont(productNameFont());
        // QLabel draws its text in the palette's WindowText role, so the colour goes into a copy
        // of the palette that is then set back on the label.
        QPalette colours = product->palette();
        colours.setColor(QPalette::WindowText, fuchsia);
        product->setPalette(colours);

        addControl<QLabel>(QRect(42, 22, 136, 10), {.name = QStringLiteral("?VERSION"),
                                                    .text = QStringLiteral("Version 4.01")});

        // The statement is given no label text; its words go in through setPlainText below.
        auto* statement = addControl<QPlainTextEdit>(QRect(8, 34, 170, 34),
                                                     {.name = QStringLiteral("?STATEMENT")});
        statement->setPlainText(
            QStringLiteral("Designed and written by the Quillary developers for keeping short "
                           "notes and dated reminders. All rights reserved."));
        // Read-only with NoFocus, so tabbing skips it. With no frame and no viewport fill, the
        // window background shows through and the text reads like a label.
        statement->setReadOnly(true);
        statement->setFocusPolicy(Qt::NoFocus);
        statement->setFrameShape(QFrame::NoFrame);
        statement->viewport()->setAutoFillBackground(false);
    }
};

// Wrapper so a detached start has a coroutine to run; the window's response is discarded.
QCoro::Task<> aboutDetached(WindowServices services, MessagePresenter* presenter, Thread& thread)
{
    const Response response = co_await about(services, presenter, thread);
    (void)response; // nobody waits for it
}

} // namespace

void setProjectName(const QString& name)
{
    // The name is stored already fitted to projectNameWidth, so later reads only have to pad it.
    sharedProjectName() = fitText(name, projectNameWidth);
}

QString projectName()
{
    // The name comes back padded to projectNameWidth, so the "App:" field of the build box keeps
    // one width.
    return padText(sharedProjectName(), projectNameWidth);
}

// The text joins its parts with "|" as "App: <name>|Date: <day>|Build: <number>". The box has no
// icon and a single OK button, which is also the default.
MessageBoxSpec buildInformation()
{
    MessageBoxSpec box;
    box.title = QStringLiteral("Info:");
    box.icon = MessageIcon::None;
    box.buttons = {MessageButton::Ok};
    box.defaultButton = MessageButton::Ok;
    // The build day count is turned into a QDate and written in the current locale's short date
    // format.
    const QString day = QLocale().toString(toQDate(buildDay), QLocale::ShortFormat);
    box.text = QStringLiteral("App: ") + projectName() + QStringLiteral("|Date: ") + day +
               QStringLiteral("|Build: ") + QString::number(buildNumber);
    return box;
}

QCoro::Task<Response> about(WindowServices services, MessagePresenter* presenter, Thread& thread)
{
    // OwnedWindow holds the window across the co_await below, so the window outlives the wait for
    // its response.
    OwnedWindow<AboutWindow> window(new AboutWindow(services, presenter, thread));
    const Response response = co_await runWindow(window.get());
    co_return response;
}

void startAbout(WindowServices services, MessagePresenter* presenter)
{
    // The services and presenter are captured by value, so the lambda keeps its own copies for the
    // new thread.
    startOnNewThread(QStringLiteral("about"), [services, presenter](Thread& thread) {
        return aboutDetached(services, presenter, thread);
    });
}

} // namespace qly
