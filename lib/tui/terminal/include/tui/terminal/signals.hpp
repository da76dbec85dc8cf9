// The signals a program that owns the console must answer: requests to end
// (SIGTERM, SIGHUP, SIGINT, SIGQUIT) and job control (SIGTSTP, SIGCONT).
//
// They are caught on the Asio reactor, not in a signal handler, and only
// reported. An ending signal is recorded for the main loop to finish on. A
// stop asked for from outside (SIGTSTP) goes to the console's owner, which
// gives the console back and stops. A continue is counted the moment the
// process runs again, by a handler of its own, and wakes the loop, which
// learns of it from the console's owner (ConsoleSession::poll_continue).
#pragma once

#include <asio/any_io_executor.hpp>
#include <memory>
#include <optional>

#include "tui/terminal/console_owner.hpp"
#include "tui/terminal/wake_up.hpp"

namespace tui {

class Signals {
 public:
  // Ending signals and continues: a stop keeps its default action.
  explicit Signals(const asio::any_io_executor& executor);
  // The same, and a stop asked for from outside goes to `owner`, which must
  // outlive these signals.
  Signals(const asio::any_io_executor& executor, ConsoleOwner& owner);
  Signals(Signals&&) noexcept = default;
  Signals& operator=(Signals&&) noexcept = default;
  Signals(const Signals&) = delete;
  Signals& operator=(const Signals&) = delete;
  ~Signals();

  // The first ending signal received, if any.
  [[nodiscard]] std::optional<int> termination() const;

  // Ends when an ending signal came or the process continued from a stop,
  // or when it is cancelled.
  WakeUp wait();

  // Stops catching these signals: their default actions are back.
  void close();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Ends the process as `signal` does by default, for a program that caught it
// to shut down first. Falls back to the shell's 128 + signal status.
[[noreturn]] void end_as_signal(int signal);

}  // namespace tui
