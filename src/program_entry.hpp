// What each of the game's programs does around its main task, one way: the
// runtime of one thread it runs on, the exit status of how the task ended,
// and the panic report of an exception that escaped or of std::terminate.
#pragma once

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/this_coro.hpp>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "exit_status.hpp"
#include "report/render.hpp"
#include "report/report.hpp"
#include "tui/terminal/console_session.hpp"
#include "tui/terminal/event_source.hpp"
#include "tui/terminal/signals.hpp"

namespace program_entry {

// How a main task ended: its result, and the signal that asked it to end.
// g++ 12 at -O3 warns, wrongly, that destroying the copy that Asio's
// completion handler holds may free the vector of a Report that was never
// made: the result's flag tells which member is alive, and the optimiser
// loses track of it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
template <class Value>
struct TaskOutcome {
  std::expected<Value, report::Report> result;
  std::optional<int> termination;
};
#pragma GCC diagnostic pop

// Takes the console over, runs `body(events, console, signals)` to its end,
// and gives the console back, in that order, one way for every program. The
// event source and the signals report to `owner_of(console)`: the console
// session itself, or an owner that stands in front of it.
template <class Value, class OwnerOf, class Body>
asio::awaitable<TaskOutcome<Value>> on_console(OwnerOf owner_of, Body body) {
  const asio::any_io_executor executor = co_await asio::this_coro::executor;
  tui::ConsoleSession console = tui::init();
  decltype(auto) owner = owner_of(console);
  tui::EventSource events = tui::EventSource::open(executor, owner);
  tui::Signals signals(executor, owner);
  std::expected<Value, report::Report> result = co_await body(events, console, signals);
  console.restore();
  co_return TaskOutcome<Value>{std::move(result), signals.termination()};
}

// The console session as its own owner.
inline tui::ConsoleSession& the_session(tui::ConsoleSession& console) {
  return console;
}

// The runtime: one Asio reactor, run on the main thread. A failure to make
// it is a panic with "Failed building the Runtime: " and the cause.
std::unique_ptr<asio::io_context> build_runtime();

// Runs `task` to its end on the runtime; an exception it threw is thrown again.
template <class Outcome>
Outcome run_to_end(asio::awaitable<Outcome> task) {
  const std::unique_ptr<asio::io_context> runtime = build_runtime();
  std::optional<Outcome> outcome;
  std::exception_ptr escaped;
  asio::co_spawn(*runtime, std::move(task), [&](std::exception_ptr error, Outcome ended) {
    escaped = error;
    outcome = std::move(ended);
  });
  runtime->run();
  if (escaped) {
    std::rethrow_exception(escaped);
  }
  return std::move(*outcome);
}

// The exit status of `outcome`: an error report is printed on standard
// error (status 1); an ending signal ends the process as that signal would;
// otherwise `status_of` the result's value says.
template <class Value, class StatusOf>
int exit_status(const TaskOutcome<Value>& outcome, StatusOf status_of) {
  if (!outcome.result) {
    report::print_error(outcome.result.error());
    return EXIT_ERROR;
  }
  if (outcome.termination) {
    tui::end_as_signal(*outcome.termination);
  }
  if constexpr (std::is_void_v<Value>) {
    return status_of();
  } else {
    return status_of(*outcome.result);
  }
}

// Runs `body` and gives its status; a panic, an exception that escaped it
// and std::terminate are reported as panics (exit status 101).
int reporting_panics(const std::function<int()>& body);

}  // namespace program_entry
