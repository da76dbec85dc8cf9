// Process entry and the main task: start-up and shut-down in their fixed
// order, and the exit status.
#include <cstdlib>
#include <optional>
#include <span>

#include "command_line.hpp"
#include "game.hpp"
#include "main_loop.hpp"
#include "program_entry.hpp"
#include "report/install.hpp"
#include "tui/terminal/console_session.hpp"
#include "tui/terminal/event_source.hpp"
#include "tui/terminal/signals.hpp"

namespace {

using TaskOutcome = program_entry::TaskOutcome<void>;

asio::awaitable<TaskOutcome> main_task() {
  if (auto installed = report::install(); !installed) {
    co_return TaskOutcome{std::unexpected(std::move(installed.error())), std::nullopt};
  }
  GameState state;
  co_return co_await program_entry::on_console<void>(
      program_entry::the_session,
      [&state](tui::EventSource& events, tui::ConsoleSession& console, tui::Signals& signals) {
        return main_loop::run(events, state, console, signals);
      });
}

}  // namespace

int main(int argc, char* argv[]) {
  // Asked for help or the version, the game answers and leaves the terminal alone. The
  // program's own name comes first, unless whoever started it left even that out.
  const std::span<char*> command_line(argv, static_cast<std::size_t>(argc));
  if (const std::optional<int> answered =
          answer_command_line(command_line.subspan(command_line.empty() ? 0 : 1))) {
    return *answered;
  }
  return program_entry::reporting_panics([] {
    return program_entry::exit_status(program_entry::run_to_end(main_task()),
                                      [] { return EXIT_SUCCESS; });
  });
}
