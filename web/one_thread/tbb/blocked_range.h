#pragma once

// tbb::blocked_range as the lab uses it, for a build on one thread: the whole
// range is one block.

#include <cstddef>

namespace tbb {

template <typename Value>
class blocked_range {
public:
    blocked_range(Value begin, Value end, std::size_t = 1) : begin_(begin), end_(end) {}
    Value begin() const { return begin_; }
    Value end() const { return end_; }

private:
    Value begin_;
    Value end_;
};

} // namespace tbb
