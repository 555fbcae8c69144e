#include "windows/notes/note_query.h"

#include "errors/program_messages.h"
#include "resources/icons.h"
#include "ui/query_form.h"

namespace qly {

const std::array<NoteQueryField, 6>& noteQueryFields()
{
    static const std::array<NoteQueryField, 6> fields{{
        {"4: Reminder Date", "UPPER(sno:REMINDERDATE)", "@D1B"},
        {"3: Memo Body", "UPPER(sno:MAINMEMO)", "@s60"},
        {"2: Note Date", "UPPER(sno:NOTEDATE)", "@D1B"},
        {"1: Topic", "UPPER(sno:TOPIC)", "@s60"},
        {"5: Email Address", "UPPER(sno:EmailAddress)", "@s60"},
        {"6: Web Address", "UPPER(sno:URL)", "@s60"},
    }};
    return fields;
}

QueryForm* makeNoteQueryForm(const WindowServices& services, ErrorManager& errors, QObject* parent)
{
    auto* form = new QueryForm(services, QStringLiteral("Main"), &errors, parent);
    form->setQuickMenu(iconFor(QStringLiteral("QkQBE.ico")), iconFor(QStringLiteral("QkLoad.ico")));
    form->setStart(QueryStart::Empty);
    form->setHelpKeyword(QStringLiteral("Find By"));
    for (const NoteQueryField& field : noteQueryFields()) {
        const bool added = form->addField(QLatin1String(field.expression),
                                          QLatin1String(field.title), QLatin1String(field.picture));
        Q_ASSERT(added);
        (void)added;
    }
    return form;
}

QString noQueryStringText()
{
    return programMessage(ProgramMessage::NoQueryStringToPrint).text;
}

} // namespace qly
