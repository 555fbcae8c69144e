#pragma once
// How many records a report run reads at a time. The run reads on its progress window's timer,
// with a time slice of one second:
//
//   - a run starts with batches of one record;
//   - each tick reads batches of the current size; after each batch the size doubles if the tick
//     has so far taken less than four fifths of the slice, and the tick ends once it has taken
//     half the slice or more;
//   - after a tick that took more than one and a half slices the size halves, never below one.
//
// Pure functions of sizes and times, so the rule is tested from a table of cases. The run never
// holds the event loop for a whole batch: it hands control back between pieces of a batch, so
// the window repaints and Cancel is seen however large the batches grow.

#include <chrono>

namespace qly::report {

using Milliseconds = std::chrono::milliseconds;

struct BatchRule
{
    Milliseconds slice{1000};

    struct AfterBatch
    {
        int size;      // the size of the next batch
        bool tickEnds; // the tick has taken half the slice or more
    };
    // After a batch of size, when the tick has taken tickSoFar.
    AfterBatch afterBatch(int size, Milliseconds tickSoFar) const;
    // After a tick that took tickTook, having left the size at size.
    int afterTick(int size, Milliseconds tickTook) const;

    static constexpr int kFirstSize = 1;
};

} // namespace qly::report
