// The watchers of the load benchmark, spread over the games being played:
// each one switches with the arrow keys' letters (h and l) from the game
// it is shown first to a game of its own share, as a person picks a game.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "screen_reading.hpp"
#include "ssh_clients.hpp"

namespace bench {

class WatcherTour {
 public:
  // The watchers are clients of `clients` that keep a screen; the k-th of
  // them is to watch game k + 1, counted round the games there are.
  WatcherTour(SshClients& clients, const std::vector<std::size_t>& watchers);

  // What pump is told of each whole frame of a watcher, while it steers.
  SshClients::FrameSeen frame_seen();

  // Switches every watcher towards its game until all are there or
  // `until`; gives how many are.
  std::size_t steer(Clock::time_point until);

 private:
  struct Seat {
    std::optional<GameOfGames> shown;
    Clock::time_point next_at{};
  };

  void seen(std::size_t client);
  std::size_t target(std::size_t k, int count) const;
  // Presses the keys that take the k-th watcher closer to its game;
  // whether it was there already.
  bool step(std::size_t k, Clock::time_point now);

  SshClients& clients_;
  std::vector<std::size_t> watchers_;
  std::vector<Seat> seats_;  // by client index
  bool steering_ = false;
};

}  // namespace bench
