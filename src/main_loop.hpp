// The main loop: draw a frame, wait for the first of the next tick and the
// next input item, handle it, and turn again.
#pragma once

#include <asio/awaitable.hpp>
#include <expected>

#include "first_ready.hpp"
#include "game.hpp"
#include "report/report.hpp"
#include "tui/input/events.hpp"
#include "tui/screen/frame.hpp"
#include "tui/terminal/console_session.hpp"
#include "tui/terminal/event_source.hpp"
#include "tui/terminal/signals.hpp"

namespace main_loop {

using RunResult = std::expected<void, report::Report>;

// What a program that runs the game adds to its turns. The game itself adds
// nothing; a hosted game ends a player who stops pressing keys, names its
// watchers in the title and publishes its state, on the loop's own thread.
class TurnHooks {
 public:
  // Builds each frame; by default the game's own picture.
  virtual void draw(const GameState& state, tui::Frame& frame) const;
  // Told of each input item once the game has handled it.
  virtual void item_handled(const tui::InputItem& item);
  // After each turn, whose `source` was a tick or an item: false ends the
  // loop as a quit key does.
  virtual bool turn_ended(const GameState& state, Source source);

 protected:
  TurnHooks() = default;
  TurnHooks(const TurnHooks&) = default;
  TurnHooks& operator=(const TurnHooks&) = default;
  ~TurnHooks() = default;
};

// Runs until a quit key clears `running` or an ending signal comes (success),
// or a frame cannot be drawn or the terminal's input ends (the report of
// that failure), drawing on the console's terminal object. Before returning
// it releases the tick timer, then closes the terminal object, then the
// event source. After a stop and continue, the ticks start afresh from that
// moment: none missed while stopped is played. The parts stay the caller's,
// so that what the loop did can be looked at after it returns.
asio::awaitable<RunResult> run(tui::EventSource& events, GameState& state,
                               tui::ConsoleSession& console, tui::Signals& signals);

// The same loop with `hooks` added: it may also end, with success, when
// turn_ended says so.
asio::awaitable<RunResult> run(tui::EventSource& events, GameState& state,
                               tui::ConsoleSession& console, tui::Signals& signals,
                               TurnHooks& hooks);

}  // namespace main_loop
