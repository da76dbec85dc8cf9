// What taking the console over and giving it back does the same way on every
// platform: game mode entered and left as one list of steps with their undos
// (setup.cpp), the panic hook that restores the console, and the messages of
// the two failures.
#pragma once

#include <system_error>

#include "tui/terminal/backend.hpp"

namespace tui::detail {

// The platform's game mode (game_mode.hpp) entered, and left: by every way
// out but the normal exit while the terminal object may still hide the
// cursor (async-signal-safe), or by the normal exit once it has shown it.
IoResult<> enter_game_mode();
IoResult<> leave_game_mode() noexcept;
IoResult<> leave_game_mode_after_closing() noexcept;

// Puts a hook that gives the console back in front of the installed one.
void install_restoring_hook();

// The set-up's failure: a panic with "failed to initialize terminal: " and the error.
[[noreturn]] void fail_to_initialize(std::error_code error);

// The restore's failure, if `left` is one: a line on standard error, never more.
void report_restore_failure(const IoResult<>& left) noexcept;

}  // namespace tui::detail
