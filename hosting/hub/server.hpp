// rallix-hub's server: the listening socket, the connections, and the tick
// of the matches, on one asio::io_context on one thread. The connection
// code only moves packets and enforces each connection's bounds; what the
// messages mean is the Hub's.
#pragma once

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <cstddef>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "connection.hpp"
#include "hub.hpp"
#include "outbox.hpp"
#include "server_options.hpp"
#include "tick_schedule.hpp"

namespace hub {

class Server final : private Outbox {
 public:
  Server(asio::io_context& io, ServerOptions options, MatchLog log);
  ~Server() override;
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Listens at `path` (see listen_at) and accepts there from then on.
  std::expected<void, std::string> listen(const std::string& path);

  // Serves a connected socket whose peer has `role`, as an accepted one is
  // (the cap on connections included). Takes ownership of `fd`.
  void adopt(int fd, Role role, std::string label);

  // Ends every connection, logs the matches it cut short, stops listening
  // and removes the socket. The io_context then runs out of work.
  void stop();

  std::size_t connections() const { return connections_.size(); }

 private:
  void send(PeerId peer, const protocol::Message& message) override;
  void publishing(PeerId peer, bool every_tick) override;

  void wait_for_connections();
  void accept_some();
  void accept_one(int fd);
  void wait_readable(PeerId peer);
  void read_some(PeerId peer);
  void serve_parked();
  bool handle(PeerId peer, Connection& connection, std::span<const std::uint8_t> packet);
  bool greet(PeerId peer, Connection& connection, const protocol::Message& message);
  void offer(PeerId peer, Connection& connection, const protocol::Packet& packet);
  void flush(PeerId peer);
  void end(PeerId peer, const std::string& why);
  void end_later(PeerId peer, const std::string& why);
  void start_ticks();
  void wait_tick();
  void take_tick();

  asio::io_context& io_;
  const ServerOptions options_;
  Hub hub_;
  std::map<PeerId, std::unique_ptr<Connection>> connections_;
  std::set<PeerId> parked_;  // read and flushed on the tick (Connection::park)
  PeerId last_peer_ = 0;
  std::optional<asio::posix::stream_descriptor> listener_;
  std::string path_;
  asio::steady_timer accept_pause_;
  asio::steady_timer tick_timer_;
  std::optional<TickSchedule> schedule_;
  bool ticking_ = false;
  bool stopped_ = false;
};

}  // namespace hub
