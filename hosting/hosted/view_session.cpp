#include "view_session.hpp"

#include <asio/experimental/deferred.hpp>
#include <asio/experimental/parallel_group.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <variant>

#include "input.hpp"

namespace hosted {
namespace {

// With no idle limit the timer still takes part in the wait, far off.
constexpr std::chrono::hours NO_DEADLINE{24};

// What the turn's input did to the session, if it ends it.
using TurnEnd = std::optional<SessionResult>;

// Takes every view the server has sent; the session ends when the link has.
TurnEnd take_views(HubLink& link, ViewScreen& screen) {
  for (;;) {
    const auto received = link.receive();
    if (!received || (*received && !screen.take(**received))) {
      return Ending::ServerStopped;
    }
    if (!*received) {
      return std::nullopt;
    }
  }
}

// Acts on every queued input item: keys go to the server, and a key press
// restarts the idle count.
TurnEnd take_items(tui::EventSource& events, HubLink& link, const ViewScreen& screen,
                   std::optional<IdleWatch>& idle) {
  while (const std::optional<tui::InputItem> item = events.try_next()) {
    if (std::holds_alternative<tui::EndOfInput>(*item)) {
      return std::unexpected(report::Report("the terminal's input ended"));
    }
    if (idle && key_press(*item) != nullptr) {
      idle->key_pressed(Clock::now());
    }
    const KeyAction action = screen.key_action(*item);
    if (std::holds_alternative<Leave>(action)) {
      return Ending::Left;
    }
    if (const auto* message = std::get_if<protocol::Message>(&action)) {
      link.send(*message);
    }
  }
  return std::nullopt;
}

}  // namespace

asio::awaitable<SessionResult> show_views(tui::EventSource& events, tui::ConsoleSession& console,
                                          tui::Signals& signals, HubLink& link, ViewScreen& screen,
                                          std::optional<IdleLimit> idle) {
  tui::Terminal& terminal = console.terminal();
  std::optional<IdleWatch> idle_watch;
  if (idle) {
    idle_watch.emplace(*idle, Clock::now());
  }
  SessionResult result = Ending::Left;
  {
    asio::steady_timer idle_timer(co_await asio::this_coro::executor);
    for (;;) {
      // An ending signal ends the session; the caller ends as the signal does.
      if (signals.termination()) {
        break;
      }
      // After a continue the console has taken itself back; the next frame is whole.
      console.poll_continue();
      TurnEnd end = take_views(link, screen);
      if (!end) {
        end = take_items(events, link, screen, idle_watch);
      }
      if (!end && idle_watch && idle_watch->expired(Clock::now())) {
        end = Ending::Idle;
      }
      if (end) {
        result = std::move(*end);
        break;
      }
      const auto drawn = terminal.draw([&screen](tui::Frame& frame) { screen.draw(frame); });
      if (!drawn) {
        result = std::unexpected(report::Report(drawn.error()));
        break;
      }
      idle_timer.expires_at(idle_watch ? idle_watch->deadline() : Clock::now() + NO_DEADLINE);
      co_await asio::experimental::make_parallel_group(
          events.wait_ready(), signals.wait(), link.wait_readable(),
          idle_timer.async_wait(asio::experimental::deferred))
          .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
    }
  }  // the idle timer is released here
  terminal.close();
  events.close();
  co_return result;
}

}  // namespace hosted
