#include <csignal>

#include "console/game_mode.hpp"
#include "console/setup.hpp"
#include "system/io.hpp"

namespace tui::detail {
namespace {

// A console that went away must come back from a draw as an error, not end
// the process with a signal.
IoResult<> ignore_broken_pipe() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (::sigaction(SIGPIPE, &ignore, nullptr) != 0) {
    return std::unexpected(last_error());
  }
  return {};
}

// A crash must not leave the shell in raw mode on the alternate screen. The
// handler runs in a broken process: the undos are the same as on every way
// out, and make only async-signal-safe calls. Nothing is reported.
extern "C" void restore_on_fatal_signal(int signal) {
  static_cast<void>(leave_game_mode());
  // The handler was reset to the default action on entry, and the signal
  // is not blocked inside it, so this ends the process as the signal would.
  ::raise(signal);
}

IoResult<> restore_on_fatal_signals() {
  struct sigaction restoring {};
  restoring.sa_handler = restore_on_fatal_signal;
  restoring.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&restoring.sa_mask);
  for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    if (::sigaction(signal, &restoring, nullptr) != 0) {
      return std::unexpected(last_error());
    }
  }
  return {};
}

}  // namespace

IoResult<> prepare_process() {
  if (IoResult<> ignored = ignore_broken_pipe(); !ignored) {
    return ignored;
  }
  return restore_on_fatal_signals();
}

}  // namespace tui::detail
