#pragma once

// The two forms of tbb::parallel_for the lab calls, on the one thread a
// WebAssembly page has. Every task of the lab's parallel loops computes
// values of its own, so a loop in index order gives the same bits.

#include "tbb/blocked_range.h"

namespace tbb {

template <typename Index, typename Body>
void parallel_for(Index first, Index last, const Body& body)
{
    for (Index i = first; i < last; ++i)
        body(i);
}

template <typename Value, typename Body>
void parallel_for(const blocked_range<Value>& range, const Body& body)
{
    body(range);
}

} // namespace tbb
