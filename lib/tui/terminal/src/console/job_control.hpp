// Job control, as far as the console's owner takes part in it: a stop that
// only a shell can end, and the count of continues. Windows has no job
// control: there nothing stops and nothing continues.
#pragma once

#include <cstdint>

namespace tui::detail {

// Whether a stop could ever be continued: some process in the session but
// outside the process group (a shell with job control) waits on it. In an
// orphaned process group (run straight under tmux, or as an SSH session's
// command) nobody can, and the kernel drops stop signals there.
bool shell_can_continue();

// Stops the process with SIGTSTP's own default action, as the terminal
// driver would for Ctrl+Z outside raw mode, so the shell sees an ordinary
// job stop; returns once the process continues.
void stop_as_job();

// How many times the process has continued from a stop while continues are
// counted; always 0 on Windows.
std::uint32_t continue_count() noexcept;

// Counts continues from now on, and writes a byte to `wake` (a pipe's
// write end, or -1 for none) at each: a continue must be seen the moment the
// process runs again, before the loop takes one more overdue tick, so a
// handler of SIGCONT counts it, and the byte wakes a reactor that sleeps.
void count_continues(int wake);
// Stops counting; SIGCONT's handler before count_continues is back.
void stop_counting_continues();

}  // namespace tui::detail
