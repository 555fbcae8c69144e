/*
 * Loads numbered message rows, fills their tokens from the recorded table error and the raising
 * Thread, and shows them through the presenter as each row's level says. addRows() builds the
 * table, and setTableError(), setField() and setCategory() set what the tokens read. raise() and
 * ask() capture all of it into the box text before their first await. Fatal rows hand control to
 * the terminator, which by default ends the process at once, while show() bypasses rows and tokens
 * and shows a program message box.
 */
#include "errors/error_manager.h"

#include "core/thread.h"
#include "errors/program_messages.h"

#include <cstdio>
#include <cstdlib>

namespace qly {

namespace {

// Tokens, longest first, so that %ErrorText is never read as %Error followed by "Text".
const QStringList& tokens()
{
    static const QStringList list = [] {
        QStringList names = {QStringLiteral("%File"),          QStringLiteral("%ErrorCode"),
                             QStringLiteral("%ErrorText"),     QStringLiteral("%Error"),
                             QStringLiteral("%FileErrorCode"), QStringLiteral("%FileError"),
                             QStringLiteral("%Message"),       QStringLiteral("%Field"),
                             QStringLiteral("%Procedure"),     QStringLiteral("%Category"),
                             QStringLiteral("%Previous")};
        // stable_sort keeps the written order among equal lengths: %FileErrorCode (14 characters)
        // is tried first, then %ErrorCode, %ErrorText, %FileError and %Procedure, and %File (5)
        // last, so "%FileErrorCode" is never read as %FileError or %File.
        std::stable_sort(names.begin(), names.end(),
                         [](const QString& a, const QString& b) { return a.size() > b.size(); });
        return names;
    }();
    return list;
}

// Boxes are built outside the coroutines: GCC 12 cannot keep braced lists across co_await.
MessageBoxSpec box(const Thread& thread, const QString& title, const QString& text,
                   MessageIcon icon, MessageButton first,
                   MessageButton second = MessageButton::None)
{
    MessageBoxSpec described;
    described.thread = &thread;
    described.title = title;
    described.text = text;
    described.icon = icon;
    // assign() drops the spec's own default Ok, so the box has exactly the buttons given, and the
    // first of them is always the default.
    described.buttons.assign(1, first);
    if (second != MessageButton::None)
        described.buttons.push_back(second);
    described.defaultButton = first;
    return described;
}

// Flushes every C stream, then leaves with _Exit, which runs no atexit handlers and no static
// destructors.
void endNow(int exitCode)
{
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

} // namespace

QString MessageBoxSpec::displayText() const
{
    QString shown = text;
    shown.replace(u'|', u'\n');
    return shown;
}

// An empty terminator falls back to endNow.
ErrorManager::ErrorManager(MessagePresenter& presenter, Terminator terminate)
    : m_presenter(presenter), m_terminate(terminate ? std::move(terminate) : Terminator(endNow))
{
}

void ErrorManager::addRows(const std::vector<MessageRow>& rows)
{
    for (const MessageRow& row : rows) {
        auto it = m_rows.find(row.number);
        if (it == m_rows.end()) {
            m_rows.emplace(row.number, Loaded{row, QString()});
        } else {
            // Only one step back is kept: loading a number three times leaves the second text as
            // %Previous.
            it->second.previous = it->second.row.text;
            it->second.row = row;
        }
    }
}

const MessageRow* ErrorManager::row(int number) const
{
    const auto it = m_rows.find(number);
    return it == m_rows.end() ? nullptr : &it->second.row;
}

QString ErrorManager::fill(const QString& text, const std::map<QString, QString>& values) const
{
    QString out;
    out.reserve(text.size());
    // Characters that start no token, including a lone %, are copied as they are; inserted values
    // are not scanned again, so a file name holding %Field stays literal.
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == u'%') {
            bool replaced = false;
            for (const QString& token : tokens()) {
                // Matched case-insensitively, so %errortext in a row's text is filled too.
                if (QStringView(text).sliced(i).startsWith(token, Qt::CaseInsensitive)) {
                    // values must hold every token of tokens(), as the map built by fillTokens()
                    // does.
                    out += values.at(token);
                    i += token.size();
                    replaced = true;
                    break;
                }
            }
            if (replaced)
                continue;
        }
        out += text[i++];
    }
    return out;
}

QString ErrorManager::fillTokens(const Thread& thread, const MessageRow& row,
                                 const QString& message) const
{
    const TableErrorContext& c = m_context;
    // %ErrorText is the text with its code, such as "Disk full (12)"; when errorCode is 90, the
    // file error's text and code stand in instead, such as "Locked (5)".
    const QString errorText =
        c.errorCode == 90 ? QStringLiteral("%1 (%2)").arg(c.fileErrorText).arg(c.fileErrorCode)
                          : QStringLiteral("%1 (%2)").arg(c.errorText).arg(c.errorCode);
    // %Previous comes from the loaded entry of the row's number and is empty when that number was
    // never loaded.
    const auto loaded = m_rows.find(row.number);
    const std::map<QString, QString> values = {
        {QStringLiteral("%File"), c.file},
        {QStringLiteral("%ErrorCode"), QString::number(c.errorCode)},
        {QStringLiteral("%ErrorText"), errorText},
        {QStringLiteral("%Error"), c.errorText},
        {QStringLiteral("%FileErrorCode"), QString::number(c.fileErrorCode)},
        {QStringLiteral("%FileError"), c.fileErrorText},
        {QStringLiteral("%Message"), message},
        {QStringLiteral("%Field"), m_field},
        {QStringLiteral("%Procedure"), thread.procedure()},
        {QStringLiteral("%Category"), m_category},
        {QStringLiteral("%Previous"), loaded == m_rows.end() ? QString() : loaded->second.previous},
    };
    return fill(row.text, values);
}

QCoro::Task<Answer> ErrorManager::raise(const Thread& thread, int number, QString message)
{
    const MessageRow* found = row(number);
    if (!found)
        co_return Answer::Continue; // the program raises only rows it has
    // Everything the box shows is taken now, before anything else can change the situation.
    const MessageRow shownRow = *found;
    const QString text = fillTokens(thread, shownRow, message);

    switch (shownRow.level) {
    case Harmless:
        co_return Answer::Continue;
    case Question:
    case QuestionToo: {
        MessageBoxSpec question = box(thread, shownRow.title, text, MessageIcon::Question,
                                      MessageButton::Yes, MessageButton::No);
        const MessageButton pressed = co_await m_presenter.present(std::move(question));
        // Any button but Yes cancels, including a box closed by Esc, which the presenter answers
        // with No.
        co_return pressed == MessageButton::Yes ? Answer::Continue : Answer::Cancel;
    }
    case Notice: {
        MessageBoxSpec notice =
            box(thread, shownRow.title, text, MessageIcon::Exclamation, MessageButton::Ok);
        co_await m_presenter.present(std::move(notice));
        co_return Answer::NoticeGiven;
    }
    default: { // fatal, program faults and every other level
        MessageBoxSpec fatal = box(thread, shownRow.title, text + QLatin1String(kFatalSuffix),
                                   MessageIcon::Exclamation, MessageButton::Ok);
        co_await m_presenter.present(std::move(fatal));
        MessageBoxSpec halt = box(thread, QStringLiteral("Halt"), shownRow.title, MessageIcon::Stop,
                                  MessageButton::Ok);
        co_await m_presenter.present(std::move(halt));
        // Exit code 3; Ended reaches the caller only when the terminator returns, as a recording
        // one in tests does.
        m_terminate(3);
        co_return Answer::Ended;
    }
    }
}

QCoro::Task<MessageButton> ErrorManager::ask(const Thread& thread, int number,
                                             std::vector<MessageButton> buttons,
                                             MessageButton defaultButton)
{
    const MessageRow* found = row(number);
    // An unknown number shows nothing and answers with the default the caller gave.
    if (!found)
        co_return defaultButton;
    const MessageRow shownRow = *found;
    // The row's level is not consulted and %Message is left empty; the one-button list that box()
    // makes is replaced by the caller's buttons and default.
    MessageBoxSpec question = box(thread, shownRow.title, fillTokens(thread, shownRow, QString()),
                                  MessageIcon::Question, MessageButton::None);
    question.buttons = std::move(buttons);
    question.defaultButton = defaultButton;
    co_return co_await m_presenter.present(std::move(question));
}

QCoro::Task<MessageButton> ErrorManager::show(const Thread& thread, ProgramMessage key,
                                              QStringList values)
{
    // Goes straight to showProgramMessage() with this manager's presenter; no row, token or
    // recorded table error is involved.
    return showProgramMessage(m_presenter, thread, key, std::move(values));
}

} // namespace qly
