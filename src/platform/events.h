#pragma once

namespace varnex {

// Runs pending events (timers, clicks) and returns.
void DoEvents();

// Closes every window so that each unload handler runs, then ends the process with exit
// code 0. Does not return.
[[noreturn]] void EndProgram();

}  // namespace varnex
