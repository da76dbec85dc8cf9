#include "main_loop.hpp"

#include <asio/experimental/deferred.hpp>
#include <asio/experimental/parallel_group.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <optional>
#include <random>
#include <variant>

#include "first_ready.hpp"
#include "input.hpp"
#include "tick_schedule.hpp"
#include "ui.hpp"

namespace main_loop {
namespace {

// Waits until a tick is due or an input item is queued and says which one
// ends the wait; says neither when an ending signal or a continue needs the
// loop's attention.
// Waiting consumes nothing: the tick is taken and the item popped by the
// caller, so the source that lost keeps what it had.
asio::awaitable<std::optional<Source>> wait_for_first(const TickSchedule& schedule,
                                                      asio::steady_timer& timer,
                                                      tui::EventSource& events,
                                                      const tui::ConsoleSession& console,
                                                      tui::Signals& signals, std::mt19937& random) {
  for (;;) {
    // The time is read before a continue is looked for: a stop between the
    // two then shows as a continue, never as a tick the stop made due.
    const TickSchedule::Clock::time_point now = TickSchedule::Clock::now();
    if (signals.termination() || console.continue_pending()) {
      co_return std::nullopt;
    }
    const bool tick_due = schedule.is_due(now);
    if (const auto source = first_ready(tick_due, events.ready(), random)) {
      co_return *source;
    }
    timer.expires_at(schedule.next_due());
    // The first of the three to end cancels the others. Plain operations in
    // a parallel group, rather than coroutines raced with ||, keep this
    // wait, made every turn, cheap.
    co_await asio::experimental::make_parallel_group(timer.async_wait(asio::experimental::deferred),
                                                     events.wait_ready(), signals.wait())
        .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
  }
}

// The game alone, as the local program plays it.
class NoHooks final : public TurnHooks {};

}  // namespace

void TurnHooks::draw(const GameState& state, tui::Frame& frame) const {
  draw_screen(state, frame);
}

void TurnHooks::item_handled(const tui::InputItem& /*item*/) {}

bool TurnHooks::turn_ended(const GameState& /*state*/, Source /*source*/) {
  return true;
}

asio::awaitable<RunResult> run(tui::EventSource& events, GameState& state,
                               tui::ConsoleSession& console, tui::Signals& signals) {
  NoHooks none;
  co_return co_await run(events, state, console, signals, none);
}

asio::awaitable<RunResult> run(tui::EventSource& events, GameState& state,
                               tui::ConsoleSession& console, tui::Signals& signals,
                               TurnHooks& hooks) {
  tui::Terminal& terminal = console.terminal();
  RunResult result;
  {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    TickSchedule schedule(TickSchedule::Clock::now(), TICK_PERIOD);
    std::mt19937 random(std::random_device{}());
    while (state.running && !signals.termination()) {
      // The console has taken itself back, and the next frame redraws it whole.
      if (console.poll_continue()) {
        schedule.restart(TickSchedule::Clock::now());
      }
      const auto drawn =
          terminal.draw([&state, &hooks](tui::Frame& frame) { hooks.draw(state, frame); });
      if (!drawn) {
        result = std::unexpected(report::Report(drawn.error()));
        break;
      }
      const std::optional<Source> source =
          co_await wait_for_first(schedule, timer, events, console, signals, random);
      if (source == Source::Tick) {
        schedule.take();
        state.update();
      } else if (source == Source::Input) {
        const tui::InputItem item = *events.try_next();
        // Nothing can reach the game once the terminal has gone away.
        if (std::holds_alternative<tui::EndOfInput>(item)) {
          result = std::unexpected(report::Report("the terminal's input ended"));
          break;
        }
        handle_input_item(state, item);
        hooks.item_handled(item);
      }
      if (source && !hooks.turn_ended(state, *source)) {
        break;
      }
    }
  }  // the tick timer is released here
  terminal.close();
  events.close();
  co_return result;
}

}  // namespace main_loop
