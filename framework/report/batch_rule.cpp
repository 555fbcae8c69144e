#include "report/batch_rule.h"

#include <limits>

namespace qly::report {

BatchRule::AfterBatch BatchRule::afterBatch(int size, Milliseconds tickSoFar) const
{
    int next = size;
    // Four fifths of the slice; doubling stops short of overflowing.
    if (tickSoFar * 5 < slice * 4 && size <= std::numeric_limits<int>::max() / 2)
        next = size * 2;
    return {next, tickSoFar * 2 >= slice};
}

int BatchRule::afterTick(int size, Milliseconds tickTook) const
{
    if (tickTook * 2 > slice * 3)
        return size / 2 > 0 ? size / 2 : 1;
    return size;
}

} // namespace qly::report
