// Game mode as each platform takes it, and the rest of what the console
// session asks of the platform: defined in posix/ and windows/, in
// modes.cpp (the console's modes, and what is saved to give them back) and
// process.cpp (what the process needs before it takes the console).
//
// What is saved is process-wide plain data, filled in before anyone could
// need it: every way out, a panic on any thread and a fatal signal among
// them, gives the console back from it.
#pragma once

#include "tui/terminal/backend.hpp"
#include "tui/terminal/console_handle.hpp"

namespace tui::detail {

// Raw input, and line input, echo and Ctrl+C back (whatever they were
// before) with the mode the game found otherwise; answers to the start-up
// queries still due are read away first, while the input is raw.
IoResult<> enable_raw_mode();
IoResult<> disable_raw_mode();
// The alternate screen with what belongs to it (the keyboard flags, the
// output mode that reads the sequences), and back to the normal screen on a
// page erased of the game's picture. Entering twice enters once.
IoResult<> enter_alternate_screen();
IoResult<> leave_alternate_screen();
IoResult<> show_cursor();

// The console's handles, opened by the first step of game mode; NO_CONSOLE
// for the input and the screen before.
ConsoleHandles console_handles();

// Whether a line feed only moves down on the console, as game mode left it.
bool line_feed_keeps_column();

// Asks the terminal, without waiting, what it speaks: the answers arrive as
// input. Nothing is asked on Windows.
void send_queries();

// The terminal speaks the kitty keyboard protocol: its flags are pushed now
// if the game has the alternate screen, and on every entering after.
void keyboard_protocol_answered();

// The last answer owed has been read: giving the console back waits for
// nothing more.
void answers_read() noexcept;

// Before game mode: a console that went away comes back from a write as an
// error rather than a signal, and a crash gives the console back.
IoResult<> prepare_process();

}  // namespace tui::detail
