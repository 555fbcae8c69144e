#pragma once
// Merging a note changed on both sides since the two last agreed: field by field against that
// agreed version (a three-way merge). A field changed on one side only takes that side's value;
// a field both sides changed alike is simply the same; a field both changed differently keeps
// this side's value in the note, and the other side's version of the whole note is kept as a
// note of its own, its topic marked as a conflict, so that neither edit is lost.

#include "sync/todo_mapping.h"

#include <optional>

namespace qly::sync {

// The text put before the topic of the other side's version of a note in conflict.
inline constexpr const char* conflictMark = "Conflict: ";

struct Merged
{
    TodoValues values;        // what both sides hold once merged
    TodoFields toSend = 0;    // the fields the server does not hold yet
    TodoFields toTake = 0;    // the fields this side does not hold yet
    TodoFields conflicts = 0; // changed differently on both sides
    // The other side's version, to be kept as a note of its own, when there were conflicts.
    std::optional<TodoValues> otherVersion = std::nullopt;
};

Merged mergeTodo(const TodoValues& agreed, const TodoValues& here, const TodoValues& there);

// The fields in which a and b differ.
TodoFields differingFields(const TodoValues& a, const TodoValues& b);

} // namespace qly::sync
