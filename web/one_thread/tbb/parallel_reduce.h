#pragma once

// tbb::parallel_reduce in its functional form, on the one thread a
// WebAssembly page has: the whole range is one block, reduced from the
// identity. The lab reduces only where the result does not depend on how
// the range is split (a largest value).

#include "tbb/blocked_range.h"

namespace tbb {

template <typename Value, typename Result, typename Body, typename Reduction>
Result parallel_reduce(const blocked_range<Value>& range, const Result& identity, const Body& body, const Reduction&)
{
    return body(range, identity);
}

} // namespace tbb
