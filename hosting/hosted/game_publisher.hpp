// A play game's side of watching: it keeps a link to the match server when
// it can, hears how many people watch the game, and while anyone does,
// sends the game's state once a tick when it changed.
//
// The game never waits for the server. The link is made without waiting
// and looked at once a tick without waiting; a state that finds the socket
// full waits in the link's one slot, where the next state replaces it. A
// server that is absent, slow, gone or restarted changes nothing in the
// game: it is tried again every RETRY_PERIOD, and meanwhile nobody watches.
#pragma once

#include <asio/any_io_executor.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "game.hpp"
#include "hub_link.hpp"
#include "hub_messages.hpp"
#include "idle_limit.hpp"

namespace hosted {

inline constexpr std::chrono::seconds RETRY_PERIOD{2};

class GamePublisher {
 public:
  // Tries the server at once, so that games join it in the order they start.
  GamePublisher(asio::any_io_executor executor, std::string hub_path, Clock::time_point now);

  // Once a tick, after the game's change: connects when due, takes what the
  // server said, and sends `state` when someone watches and it changed.
  void turn(const GameState& state, Clock::time_point now);

  // How many watch the game now: none while there is no link.
  std::uint16_t watchers() const { return watchers_; }

 private:
  void connect(Clock::time_point now);
  // Takes every message waiting; false once the link has ended.
  bool take_messages();
  void drop_link(Clock::time_point now);

  asio::any_io_executor executor_;
  std::string hub_path_;
  std::optional<HubLink> link_;
  Clock::time_point next_attempt_{};
  std::uint32_t game_id_ = 0;  // the server's name for this game, once welcomed
  std::uint16_t watchers_ = 0;
  std::optional<protocol::Snapshot> last_sent_;
};

}  // namespace hosted
