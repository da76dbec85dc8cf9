/*
 * Sets the console up for the game and keeps it usable across job-control stops. `init` installs a
 * restoring hook, prepares the process, enters game mode and builds a Terminal on an AnsiBackend.
 * A failure in preparing, entering game mode or creating the Terminal goes to
 * `fail_to_initialize`. A session built from a bare Terminal has Modes::Others and leaves console
 * modes alone. Two copies of the continue count record what has been taken back and what has been
 * reported. A continue after any stop forces a full redraw and is reported once.
 */
#include "tui/terminal/console_session.hpp"

#include <memory>
#include <utility>

#include "console/game_mode.hpp"
#include "console/job_control.hpp"
#include "console/setup.hpp"
#include "tui/terminal/ansi_backend.hpp"

namespace tui {

ConsoleSession init() {
  detail::install_restoring_hook();
  if (IoResult<> prepared = detail::prepare_process(); !prepared) {
    detail::fail_to_initialize(prepared.error());
  }
  if (IoResult<> entered = detail::enter_game_mode(); !entered) {
    detail::fail_to_initialize(entered.error());
  }
  detail::send_queries();
  const ConsoleHandles handles = detail::console_handles();
  const LineFeeds line_feeds =
      detail::line_feed_keeps_column() ? LineFeeds::KeepColumn : LineFeeds::ReturnCarriage;
  IoResult<Terminal> terminal =
      Terminal::create(std::make_unique<AnsiBackend>(handles.output, handles.screen, line_feeds));
  if (!terminal) {
    detail::fail_to_initialize(terminal.error());
  }
  return ConsoleSession(std::move(*terminal), ConsoleSession::Modes::Ours, handles);
}

ConsoleSession::ConsoleSession(Terminal terminal)
    : ConsoleSession(std::move(terminal), Modes::Others, ConsoleHandles{}) {}

// Both counters start at the current count, so continues from before the session are neither taken
// back nor reported.
ConsoleSession::ConsoleSession(Terminal terminal, Modes modes, ConsoleHandles handles)
    : terminal_(std::move(terminal)),
      modes_(modes),
      handles_(handles),
      continues_taken_back_(detail::continue_count()),
      continues_reported_(continues_taken_back_) {}

void ConsoleSession::keyboard_protocol_answered() {
  if (modes_ == Modes::Ours) {
    detail::keyboard_protocol_answered();
  }
}

void ConsoleSession::device_attributes_answered() noexcept {
  if (modes_ == Modes::Ours) {
    detail::answers_read();
  }
}

void ConsoleSession::suspend() {
  // When the shell cannot continue the process, suspending does nothing.
  if (!detail::shell_can_continue()) {
    return;
  }
  if (modes_ == Modes::Ours) {
    detail::report_restore_failure(detail::leave_game_mode());
  }
  detail::stop_as_job();
  take_back();
}

// The console was someone else's while the process was stopped.
void ConsoleSession::take_back() {
  continues_taken_back_ = detail::continue_count();
  if (modes_ == Modes::Ours) {
    static_cast<void>(detail::enter_game_mode());
  }
  terminal_.force_full_redraw();
}

bool ConsoleSession::continue_pending() const {
  return detail::continue_count() != continues_reported_;
}

// A stop by SIGSTOP cannot be caught, so any continue may follow one.
bool ConsoleSession::poll_continue() {
  const std::uint32_t continues = detail::continue_count();
  if (continues != continues_taken_back_) {
    take_back();
  }
  // Returns true when the count moved since the last report, and records the new count. With 3
  // reported and the count at 4, it returns true once, then false.
  return std::exchange(continues_reported_, continues) != continues;
}

void ConsoleSession::restore() noexcept {
  if (modes_ == Modes::Ours) {
    detail::report_restore_failure(detail::leave_game_mode_after_closing());
  }
}

}  // namespace tui
