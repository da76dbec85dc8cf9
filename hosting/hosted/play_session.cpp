#include "play_session.hpp"

#include <asio/this_coro.hpp>
#include <utility>

#include "game.hpp"
#include "game_publisher.hpp"
#include "input.hpp"
#include "main_loop.hpp"
#include "screen_texts.hpp"
#include "ui.hpp"

namespace hosted {
namespace {

// What hosting adds to the game's turns.
class HostedTurns final : public main_loop::TurnHooks {
 public:
  HostedTurns(const IdleLimit& idle, std::optional<GamePublisher> publisher)
      : idle_(idle, Clock::now()), publisher_(std::move(publisher)) {}

  void draw(const GameState& state, tui::Frame& frame) const override {
    draw_screen(state, frame, watching_note(publisher_ ? publisher_->watchers() : 0));
  }

  void item_handled(const tui::InputItem& item) override {
    if (key_press(item) != nullptr) {
      idle_.key_pressed(Clock::now());
    }
  }

  bool turn_ended(const GameState& state, main_loop::Source source) override {
    const Clock::time_point now = Clock::now();
    if (idle_.expired(now)) {
      idle_ended_ = true;
      return false;
    }
    // The server reads a watched game once a tick: a state sent for every
    // key would only use up the rate it allows, and a paste would exceed it.
    if (publisher_ && source == main_loop::Source::Tick) {
      publisher_->turn(state, now);
    }
    return true;
  }

  bool idle_ended() const { return idle_ended_; }

 private:
  IdleWatch idle_;
  std::optional<GamePublisher> publisher_;
  bool idle_ended_ = false;
};

}  // namespace

asio::awaitable<SessionResult> play(tui::EventSource& events, tui::ConsoleSession& console,
                                    tui::Signals& signals, const IdleLimit& idle,
                                    std::optional<std::string> hub_path) {
  std::optional<GamePublisher> publisher;
  if (hub_path) {
    publisher.emplace(co_await asio::this_coro::executor, std::move(*hub_path), Clock::now());
  }
  HostedTurns turns(idle, std::move(publisher));
  GameState state;
  const main_loop::RunResult result =
      co_await main_loop::run(events, state, console, signals, turns);
  if (!result) {
    co_return std::unexpected(result.error());
  }
  co_return turns.idle_ended() ? Ending::Idle : Ending::Left;
}

}  // namespace hosted
