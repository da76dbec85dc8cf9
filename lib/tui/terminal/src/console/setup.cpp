#include "console/setup.hpp"

#include <array>
#include <cstdio>
#include <span>
#include <string>
#include <utility>

#include "console/game_mode.hpp"
#include "error_text/error_text.hpp"
#include "panic/panic.hpp"

namespace tui::detail {
namespace {

// One step of game mode and its undo. Plain function pointers over plain
// data: a handler of fatal signals runs the same undos, so each one writes
// fixed byte strings and makes only async-signal-safe calls.
struct ModeStep {
  IoResult<> (*enter)();
  IoResult<> (*leave)();
  // Showing the cursor is the terminal object's job on a normal exit, with
  // a failure line of its own; every other way out runs it as this step.
  bool closing_the_terminal_object_undoes = false;
};

// A step with nothing to do on the way in.
IoResult<> nothing_to_enter() {
  return {};
}

// Whether the terminal object is still open when game mode is left.
enum class TerminalObject : bool { Open, Closed };

// The steps of game mode, the input mode first: see leave_steps for the
// order of the undos. The list is the same on every platform; each
// platform's modes.cpp takes and gives back the modes its own way.
// The cursor is hidden by every frame, so only its undo does anything.
constexpr std::array<ModeStep, 3> GAME_MODE{{
    {enable_raw_mode, disable_raw_mode},
    {nothing_to_enter, show_cursor, true},
    {enter_alternate_screen, leave_alternate_screen},
}};

// Runs the steps in order and stops at the first failure.
IoResult<> enter_steps(std::span<const ModeStep> steps) {
  for (const ModeStep& step : steps) {
    if (IoResult<> done = step.enter(); !done) {
      return done;
    }
  }
  return {};
}

// Leaving does not undo only what entering got through: it runs every undo,
// since each one is harmless where its step never ran and a failed or
// interrupted set-up cannot be trusted to know how far it got. The undos run
// in the list's order, not in reverse, because the input mode is what leaves
// a shell unusable when it is not given back, so it goes first; a failing
// undo stops the ones after it. Async-signal-safe.
IoResult<> leave_steps(std::span<const ModeStep> steps, TerminalObject terminal) noexcept {
  for (const ModeStep& step : steps) {
    if (step.closing_the_terminal_object_undoes && terminal == TerminalObject::Closed) {
      continue;
    }
    if (IoResult<> done = step.leave(); !done) {
      return done;
    }
  }
  return {};
}

}  // namespace

IoResult<> enter_game_mode() {
  return enter_steps(GAME_MODE);
}

IoResult<> leave_game_mode() noexcept {
  return leave_steps(GAME_MODE, TerminalObject::Open);
}

IoResult<> leave_game_mode_after_closing() noexcept {
  return leave_steps(GAME_MODE, TerminalObject::Closed);
}

void install_restoring_hook() {
  panic::Hook previous = panic::take_hook();
  panic::set_hook([previous = std::move(previous)](const panic::PanicInfo& info) {
    report_restore_failure(leave_game_mode());
    if (previous) {
      previous(info);
    }
  });
}

void fail_to_initialize(std::error_code error) {
  panic::panic("failed to initialize terminal: " + error_text::describe(error));
}

void report_restore_failure(const IoResult<>& left) noexcept {
  if (left) {
    return;
  }
  try {
    std::fprintf(stderr, "Failed to restore terminal: %s\n",
                 error_text::describe(left.error()).c_str());
  } catch (...) {
    std::fputs("Failed to restore terminal\n", stderr);
  }
}

}  // namespace tui::detail
