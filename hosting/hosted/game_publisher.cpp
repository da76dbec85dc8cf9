/*
 * Drives a play game's link to the match server from the game's tick. turn reconnects when the
 * retry time has come, takes the server's messages, and publishes a snapshot only while the server
 * has given a game id and reports watchers. take_messages keeps game_id_ and watchers_ up to date.
 * drop_link clears both together with last_sent_, so a new link starts as if nobody watched and
 * nothing had been sent.
 */
#include "game_publisher.hpp"

#include <utility>
#include <variant>

#include "game_snapshot.hpp"

namespace hosted {

GamePublisher::GamePublisher(asio::any_io_executor executor, std::string hub_path,
                             Clock::time_point now)
    : executor_(std::move(executor)), hub_path_(std::move(hub_path)) {
  connect(now);
}

void GamePublisher::turn(const GameState& state, Clock::time_point now) {
  if (!link_ && now >= next_attempt_) {
    connect(now);
  }
  if (!link_) {
    return;
  }
  if (!take_messages()) {
    drop_link(now);
    return;
  }
  if (watchers_ == 0 || game_id_ == 0) {
    return;
  }
  const protocol::Snapshot snapshot = protocol::snapshot_of(state);
  // Only a changed snapshot goes out, so a still game sends its state once and then nothing.
  if (snapshot != last_sent_) {
    link_->send(protocol::Publish{.game_id = game_id_, .snapshot = snapshot});
    last_sent_ = snapshot;
  }
}

void GamePublisher::connect(Clock::time_point now) {
  auto link = HubLink::connect(executor_, hub_path_);
  if (!link) {
    // A failed connect is not an error for the game; the next try waits RETRY_PERIOD from now.
    next_attempt_ = now + RETRY_PERIOD;
    return;
  }
  link->send(protocol::Hello{});
  link_ = std::move(*link);
}

bool GamePublisher::take_messages() {
  for (;;) {
    const auto received = link_->receive();
    if (!received) {
      return false;
    }
    if (!*received) {
      return true;
    }
    if (const auto* welcome = std::get_if<protocol::Welcome>(&**received)) {
      // A server of another version closes the link after its Welcome.
      if (welcome->version != protocol::VERSION || welcome->game_id == 0) {
        // A wrong version or a zero game id ends the link like a close, and the retry period
        // follows.
        return false;
      }
      game_id_ = welcome->game_id;
    } else if (const auto* watchers = std::get_if<protocol::Watchers>(&**received)) {
      watchers_ = watchers->count;
      // Whoever comes to watch next gets the state at once.
      if (watchers_ == 0) {
        last_sent_.reset();
      }
    } else {
      return false;  // a view is for versus players and watchers only
    }
  }
}

void GamePublisher::drop_link(Clock::time_point now) {
  link_.reset();
  game_id_ = 0;
  watchers_ = 0;
  last_sent_.reset();
  next_attempt_ = now + RETRY_PERIOD;
}

}  // namespace hosted
