#include "sync/merge.h"

#include <functional>
#include <vector>

namespace qly::sync {

namespace {

// Each field: its flag, whether two versions agree on it, and copying it over.
struct FieldAccess
{
    TodoField field;
    std::function<bool(const TodoValues&, const TodoValues&)> same;
    std::function<void(TodoValues&, const TodoValues&)> take;
};

// Builds both lambdas from a pointer to member, so each field needs only its one line in fields().
template <class Member> FieldAccess access(TodoField field, Member TodoValues::*member)
{
    return {field,
            [member](const TodoValues& a, const TodoValues& b) { return a.*member == b.*member; },
            [member](TodoValues& to, const TodoValues& from) { to.*member = from.*member; }};
}

const std::vector<FieldAccess>& fields()
{
    // Built once, on the first call.
    static const std::vector<FieldAccess> all{
        access(TopicField, &TodoValues::topic),
        access(MemoField, &TodoValues::memo),
        access(NoteDateField, &TodoValues::noteDate),
        access(ReminderDateField, &TodoValues::reminderDate),
        access(DoneField, &TodoValues::done),
        access(UrlField, &TodoValues::url),
        access(EmailField, &TodoValues::email),
        access(ArchiveMarkField, &TodoValues::archiveMark),
    };
    return all;
}

} // namespace

TodoFields differingFields(const TodoValues& a, const TodoValues& b)
{
    TodoFields differ = 0;
    for (const FieldAccess& field : fields()) {
        if (!field.same(a, b))
            differ |= field.field;
    }
    return differ;
}

Merged mergeTodo(const TodoValues& agreed, const TodoValues& here, const TodoValues& there)
{
    Merged merged;
    // Starts from this side's values, so fields that are only sent or in conflict keep this side's
    // value.
    merged.values = here;
    for (const FieldAccess& field : fields()) {
        const bool changedHere = !field.same(here, agreed);
        const bool changedThere = !field.same(there, agreed);
        // Equal values need nothing, even when both sides changed them alike.
        if (field.same(here, there))
            continue;
        // Example: agreed topic "A", here "A", there "B" gives "B" and sets the topic flag in
        // toTake.
        if (changedThere && !changedHere) {
            field.take(merged.values, there);
            merged.toTake |= field.field;
        } else if (changedHere && !changedThere) {
            merged.toSend |= field.field;
        } else {
            merged.conflicts |= field.field; // this side's value stays; the server takes it
            merged.toSend |= field.field;
        }
    }
    if (merged.conflicts) {
        // The other side's whole note, not just the conflicting fields, with its topic marked,
        // e.g. "Conflict: Buy milk".
        TodoValues other = there;
        other.topic = QLatin1String(conflictMark) + there.topic;
        merged.otherVersion = other;
    }
    return merged;
}

} // namespace qly::sync
