// Quillary: notes and dated reminders.

#include "app/command_line.h"
#include "app/default_locale.h"
#include "app/main_routine.h"
#include "app/program_steps.h"
#include "app/single_start.h"
#include "app/start_folder.h"
#include "core/thread.h"
#include "notify/application_bus.h"
#include "ui/list_model.h"

#include <cstdio>
#include <QApplication>
#include <qcoro/qcorotask.h>
#include <QMessageBox>

namespace {
QCoro::Task<> runProgram(qly::ProgramSteps& steps, QApplication& app)
{
    co_await qly::runMainRoutine(steps);
    app.quit();
}

void nameTheProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("Quillary"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLARY_VERSION));
}

int print(const qly::CommandLineAnswer& answer)
{
    std::fputs(answer.text.toLocal8Bit().constData(), answer.status == 0 ? stdout : stderr);
    return answer.status;
}
} // namespace

int main(int argc, char** argv)
{
    {
        // --help and --version need no display, and make no window and no file.
        const QCoreApplication plain(argc, argv);
        nameTheProgram();
        if (const std::optional<qly::CommandLineAnswer> answer =
                qly::answerHelpOrVersion(QCoreApplication::arguments()))
            return print(*answer);
    }
    QApplication app(argc, argv);
    nameTheProgram();
    if (const std::optional<qly::CommandLineAnswer> refused =
            qly::refuseCommandLine(QApplication::arguments()))
        return print(*refused);
    QApplication::setQuitOnLastWindowClosed(false); // the main routine decides when to end
    qly::useProgramLocale();
    // From the desktop's menu the notes live in the user's data folder, not wherever the menu
    // happened to start the program.
    const QString problem = qly::prepareWorkingFolder(QApplication::arguments());
    if (!problem.isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral("Quillary"), problem);
        return 1;
    }
    // A Quillary already running on these notes comes forward instead, and this start ends.
    qly::ApplicationBus bus(QDBusConnection::sessionBus(),
                            qly::programBusName(qly::startDataFile(), qly::menuDataFolder()));
    if (!bus.hold()) {
        if (bus.askHolder(qly::startAction(QApplication::arguments()),
                          qly::ApplicationBus::platformDataOfThisStart()))
            return 0;
        // No answer: the data file's lock decides, as without a bus.
    }
    QObject::connect(&bus, &qly::ApplicationBus::activated, &bus, &qly::bringProgramForward);
    // A list whose filter must walk far for its matches reads on in moments this long, between
    // which the window repaints and takes keys.
    qly::ListModel::setDefaultSlice(std::chrono::milliseconds(20));
    qly::Thread mainThread(QStringLiteral("main"));
    qly::ProgramSteps steps(mainThread);
    [[maybe_unused]] QCoro::Task<> program = runProgram(steps, app);
    return QApplication::exec();
}
