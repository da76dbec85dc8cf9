// The clients of a load run, the players first and then the watchers, and
// what drives them: the matches' players or the watchers' tour.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "load_figures.hpp"
#include "load_options.hpp"
#include "server_sample.hpp"
#include "ssh_clients.hpp"
#include "versus_play.hpp"
#include "watcher_tour.hpp"

namespace bench {

class Load {
 public:
  // Throws std::runtime_error when the options' accounts do not exist.
  explicit Load(const LoadOptions& options);

  SshClients& clients() { return clients_; }
  const std::vector<std::size_t>& players() const { return players_; }
  const std::vector<std::size_t>& watchers() const { return watchers_; }
  void drive_versus(std::unique_ptr<VersusPlay> versus) { versus_ = std::move(versus); }
  void drive_watchers(std::unique_ptr<WatcherTour> tour) { tour_ = std::move(tour); }

  // What pump tells of the frames of clients with a screen: the driver's.
  SshClients::FrameSeen seen() const;

  // Starts `count` players (or watchers) of `account` at the options' rate,
  // then lets the last ones log in and draw their first frames.
  void connect(const std::string& account, int count, bool screen, bool watchers);

  // What the server side and the clients have spent so far.
  Moment moment() const;

 private:
  const LoadOptions& options_;
  ServerRoles roles_;
  SshClients clients_;
  std::vector<std::size_t> players_;
  std::vector<std::size_t> watchers_;
  std::unique_ptr<VersusPlay> versus_;
  std::unique_ptr<WatcherTour> tour_;
};

// The indices that the next `count` clients will have.
std::vector<std::size_t> next_indices(std::size_t first, int count);

}  // namespace bench
