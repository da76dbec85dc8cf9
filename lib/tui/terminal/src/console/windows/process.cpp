#include <windows.h>

#include <csignal>

#include "console/game_mode.hpp"
#include "console/setup.hpp"

namespace tui::detail {
namespace {

// A crash must not leave the console without line input on the alternate
// screen. The process is broken here: the undos are those of every way out,
// plain console calls on the saved state, and nothing is reported.
void restore_after_crash() {
  static_cast<void>(leave_game_mode());
}

LONG WINAPI restore_on_unhandled_exception(EXCEPTION_POINTERS*) {
  restore_after_crash();
  return EXCEPTION_CONTINUE_SEARCH;  // Windows goes on to end the process as it would
}

extern "C" void restore_on_abort(int signal) {
  restore_after_crash();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

// A console that went away fails a write with an error already: there is
// no SIGPIPE to ignore.
IoResult<> prepare_process() {
  ::SetUnhandledExceptionFilter(restore_on_unhandled_exception);
  std::signal(SIGABRT, restore_on_abort);
  return {};
}

}  // namespace tui::detail
