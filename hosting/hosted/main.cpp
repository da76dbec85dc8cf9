// rallix-hosted: the hosted build of the game that each SSH session runs,
// as `play` (the game against the computer, which others may watch),
// `versus` (one side of a match between two people) or `watch`.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "command_line.hpp"
#include "exit_status.hpp"
#include "hub_join.hpp"
#include "play_session.hpp"
#include "program_entry.hpp"
#include "report/install.hpp"
#include "screen_texts.hpp"
#include "shell_less_owner.hpp"
#include "tui/terminal/console_session.hpp"
#include "tui/terminal/event_source.hpp"
#include "tui/terminal/signals.hpp"
#include "view_session.hpp"

namespace {

using hosted::Ending;
using hosted::SessionResult;

using TaskOutcome = program_entry::TaskOutcome<Ending>;

// Runs the play game on the session's console; options.idle is set here because the parser
// requires it for play.
asio::awaitable<TaskOutcome> play_on_console(const hosted::Options& options) {
  co_return co_await program_entry::on_console<Ending>(
      program_entry::the_session,
      [&options](tui::EventSource& events, tui::ConsoleSession& console, tui::Signals& signals) {
        return hosted::play(events, console, signals, *options.idle, options.hub_path);
      });
}

// Versus and watch take the console through a ShellLessOwner and show the server's views over the
// link join_hub returned.
asio::awaitable<TaskOutcome> show_views_on_console(const hosted::Options& options,
                                                   hosted::HubLink link) {
  // Any mode other than versus that reaches here is watch, since play returns earlier in
  // main_task.
  hosted::ViewScreen screen(options.mode == hosted::Mode::Versus ? hosted::ViewRole::Versus
                                                                 : hosted::ViewRole::Watch);
  co_return co_await program_entry::on_console<Ending>(
      [](tui::ConsoleSession& console) { return hosted::ShellLessOwner(console); },
      [&](tui::EventSource& events, tui::ConsoleSession& console, tui::Signals& signals) {
        return hosted::show_views(events, console, signals, link, screen, options.idle);
      });
}

// Reporting is installed first; if that fails, the task ends with its error before any mode runs.
asio::awaitable<TaskOutcome> main_task(const hosted::Options& options) {
  if (auto installed = report::install(); !installed) {
    co_return TaskOutcome{std::unexpected(std::move(installed.error())), std::nullopt};
  }
  if (options.mode == hosted::Mode::Play) {
    co_return co_await play_on_console(options);
  }
  // A session that needs the server finds it before it touches the terminal.
  auto joined = co_await hosted::join_hub(*options.hub_path);
  // A refusal becomes an ending without touching the terminal: Updating maps to ServerUpdating and
  // every other refusal to ServerUnavailable.
  if (!joined) {
    co_return TaskOutcome{joined.error() == hosted::JoinRefusal::Updating
                              ? Ending::ServerUpdating
                              : Ending::ServerUnavailable,
                          std::nullopt};
  }
  co_return co_await show_views_on_console(options, std::move(*joined));
}

int say(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  // Every line said here ends with an error, so the status is always EXIT_ERROR.
  return EXIT_ERROR;
}

int exit_status(const hosted::Options& options, Ending ending) {
  switch (ending) {
    case Ending::Left:
      return EXIT_SUCCESS;
    case Ending::Idle:
      // The idle ending line repeats the minutes as the host typed them.
      return say(hosted::idle_ending_line(*options.idle));
    case Ending::ServerStopped:
      return say(hosted::SERVER_STOPPED);
    case Ending::ServerUnavailable:
      return say(hosted::SERVER_UNAVAILABLE);
    case Ending::ServerUpdating:
      return say(hosted::SERVER_UPDATING);
  }
  // Reached only for a value outside the enum's named cases.
  return EXIT_ERROR;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::span<const char* const> command_line(argv, static_cast<std::size_t>(argc));
  // argv[0], the program's name, is skipped when present; an empty argv passes an empty list,
  // which the parser refuses as having no mode.
  const auto options = hosted::parse_command_line(command_line.subspan(argc > 0 ? 1 : 0));
  if (!options) {
    std::fprintf(stderr, "rallix-hosted: %s\n", options.error().c_str());
    // A bad command line exits with the usage status before reporting is installed or the terminal
    // is touched.
    return EXIT_USAGE;
  }
  // Panics are reported around the whole run, and each ending is turned into a status through
  // exit_status above.
  return program_entry::reporting_panics([&options] {
    return program_entry::exit_status(
        program_entry::run_to_end(main_task(*options)),
        [&options](Ending ending) { return exit_status(*options, ending); });
  });
}
