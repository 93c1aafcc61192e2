#pragma once

// SIGINT, SIGTERM and SIGHUP end a lab run cleanly: the handler only records
// the signal; the march and the result set look at it at safe points, undo
// what is not finished, and the program then ends by that same signal so that
// its caller sees it.

namespace lab {

void catch_interrupting_signals();

// The signal that arrived, or 0.
int interrupting_signal();

// Restores the default disposition and raises the recorded signal again.
[[noreturn]] void end_by_interrupting_signal();

} // namespace lab
