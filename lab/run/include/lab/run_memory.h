#pragma once

// Whether a run's memory can be had, asked before the run starts on every
// front, so that a run too large for the machine or for the process's
// address-space limit is refused at once, saying why, rather than failing
// part way or being killed.

#include "lab/fault.h"

#include <cstddef>

namespace lab {

// Nothing where `bytes` fit the memory the machine has available now (the
// kernel's MemAvailable, not its whole memory) and what an address-space
// limit (ulimit -v) leaves once the process and the march's threads have
// their share; otherwise why not: "cannot run: the run needs 5000 MB of
// memory and this machine has 4000 MB available". The fault names no option.
or_fault<void> check_run_memory(std::size_t bytes);

} // namespace lab
